"""Shared set-up of the module's tests: the built command-line program, and records made
both ways (a parameter file the CLI reads, the same assignments through Record.set)."""

import json
import os
import subprocess
from pathlib import Path

import pytest

import phasewright as pw

CLI = os.environ.get("PHASEWRIGHT_CLI", "")
SOURCE_DIR = Path(os.environ.get("PHASEWRIGHT_SOURCE_DIR", Path(__file__).resolve().parents[2]))

# Loop configurations, by name: the `set` assignments made on the defaults.
CONFIGS = {
    "lpll-exor-passive-2nd": [],
    "dpll-pfd": ["category=DPLL", "detector=PFD"],
    "lpll-active-pi": ["filter=active-pi"],
    "lpll-3rd-order": ["order=3"],
    "lpll-3rd-order-real-poles": ["poles=real", "order=3"],
    "dpll-jk-active-lead-lag": ["category=DPLL", "detector=JK", "filter=active-lead-lag"],
    "adpll": ["category=ADPLL"],
}


class CliRecord:
    """A parameter file in a temporary folder, and the CLI run on it."""

    def __init__(self, folder: Path, assignments: list[str]):
        self.folder = folder
        self.file = folder / "PARAMS.TXT"
        self.run("init")
        if assignments:
            self.run("set", *assignments)

    def run(self, *args: str, check: bool = True) -> subprocess.CompletedProcess:
        r = subprocess.run([CLI, "--params", str(self.file), *args], cwd=self.folder,
                           capture_output=True, text=True)
        if check:
            assert r.returncode == 0, f"{args}: {r.stderr}"
        return r

    def json(self, *args: str):
        return json.loads(self.run(*args, "--json").stdout)


@pytest.fixture
def cli_record(tmp_path, request):
    if not CLI or not Path(CLI).exists():
        pytest.fail("PHASEWRIGHT_CLI names no built phasewright-cli")
    return lambda assignments: CliRecord(tmp_path, assignments)


def python_record(assignments: list[str]) -> pw.Record:
    rec = pw.defaults()
    if assignments:
        rec.set_items(dict(a.split("=", 1) for a in assignments))
    return rec

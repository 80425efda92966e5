"""Refusals raise phasewright.Error with the program's message (the CLI's for the same record),
records stay unchanged on a refused assignment, and a batch stops on Ctrl-C."""

import os
import signal
import subprocess
import sys
import textwrap

import numpy as np
import pytest

import phasewright as pw
from conftest import CONFIGS


# Each case: the record's assignments, the CLI's command, and the same call from Python.
REFUSALS = {
    "adpll-has-no-filter-design": (CONFIGS["adpll"], ["design", "--json"],
                                   lambda r: pw.design(r)),
    "adpll-has-no-transfer-function-design": (CONFIGS["adpll"], ["design", "--tf", "--json"],
                                              lambda r: pw.transfer_functions(r)),
    "adpll-has-no-noise-budget": (CONFIGS["adpll"], ["noise", "--ref", "-140"],
                                  lambda r: pw.noise(r, ref=-140)),
    "adpll-has-no-components": (CONFIGS["adpll"], ["components", "--json"],
                                lambda r: pw.components(r)),
    "lpll-has-no-adpll-design": ([], ["adpll"], lambda r: pw.adpll(r)),
    "bode-fmin-not-a-number": ([], ["bode", "--fmin", "abc"],
                               lambda r: pw.bode(r, fmin="abc")),
    "bode-fmin-above-fmax": ([], ["bode", "--fmin", "1e6", "--fmax", "10"],
                             lambda r: pw.bode(r, fmin="1e6", fmax="10")),
    "sweep-unknown-key": ([], ["sweep", "Nonsense=1:2:2"],
                          lambda r: pw.sweep(r, ["Nonsense=1:2:2"])),
    "sweep-key-twice": ([], ["sweep", "Kd=1:2:2", "Kd=1:3:2"],
                        lambda r: pw.sweep(r, ["Kd=1:2:2", "Kd=1:3:2"])),
    "sweep-unknown-measure": ([], ["sweep", "Kd=1:2:2", "--measure", "speed"],
                              lambda r: pw.sweep(r, ["Kd=1:2:2"], measures="speed")),
}


@pytest.mark.parametrize("name", REFUSALS)
def test_refusals_carry_the_programs_message(cli_record, name):
    assignments, args, call = REFUSALS[name]
    cli = cli_record(assignments)
    r = cli.run(*args, check=False)
    assert r.returncode != 0
    with pytest.raises(pw.Error) as e:
        call(pw.load(cli.file))
    # Where Python names an option by its argument, the CLI says --option.
    message = str(e.value).replace(": measures: ", ": --measure: ")
    assert message and message in r.stderr, (message, r.stderr)


# The budget's refusals name the module's arguments where the CLI names its options.
NOISE_REFUSALS = {
    "no-source": ({}, "no noise source: give ref, vco_level with vco_offset, pd_floor"),
    "vco-without-offset": ({"vco_level": -100}, "vco_level and vco_offset give the VCO"),
    "detector-two-ways": ({"pd_floor": -150, "pd_fom": -220}, "pd_floor and pd_fom"),
    "level-out-of-range": ({"ref": 400}, "ref: the level must lie between"),
    "band-backwards": ({"ref": -140, "band": (10, 5)}, "band: the band must end above its start"),
}


@pytest.mark.parametrize("name", NOISE_REFUSALS)
def test_noise_refusals_name_the_arguments(name):
    args, text = NOISE_REFUSALS[name]
    with pytest.raises(pw.Error, match=text):
        pw.noise(pw.defaults(), **args)


SET_REFUSALS = {
    "not-a-number": ({"Kd": "abc"}, "Kd: Invalid floating format"),
    "unknown-key": ({"Nonsense": "1"}, "Nonsense"),
}


@pytest.mark.parametrize("name", SET_REFUSALS)
def test_a_refused_assignment_leaves_the_record(cli_record, name):
    items, text = SET_REFUSALS[name]
    cli = cli_record([])
    r = cli.run("set", *[f"{k}={v}" for k, v in items.items()], check=False)
    assert r.returncode != 0
    rec = pw.defaults()
    before = [rec[k] for k in pw.keys()]
    # A good assignment before the bad one is not kept either.
    with pytest.raises(pw.Error, match=text):
        rec.set_items({"K0": "99000", **items})
    assert [rec[k] for k in pw.keys()] == before


def test_load_of_a_damaged_or_missing_file_raises(tmp_path):
    with pytest.raises(pw.Error, match="no such parameter file"):
        pw.load(tmp_path / "absent.txt")
    damaged = tmp_path / "DAMAGED.TXT"
    damaged.write_bytes(b"1\r\n0\r\n")
    with pytest.raises(pw.Error, match=r"DAMAGED\.TXT:\d+: "):
        pw.load(damaged)


def test_set_items_and_getitem_round_trip():
    rec = pw.defaults()
    other = rec.copy()
    rec["Kd"] = 0.75
    notes = rec.set(K0="120000", order="3")
    assert notes == {}
    assert rec["Kd"] == "0.75" and rec["K0"] == "120000" and rec["ConfigPLLOrder3"] == "1"
    assert other["Kd"] != "0.75"  # the copy is independent
    with pytest.raises(KeyError):
        rec["Nonsense"]


def test_montecarlo_results_do_not_depend_on_the_threads():
    rec = pw.defaults()
    one = pw.montecarlo(rec, runs=16, seed=3, jobs=1)["rows"]
    many = pw.montecarlo(rec, runs=16, seed=3, jobs=4)["rows"]
    assert one.tobytes() == many.tobytes()
    # Different seeds give different noise, so the rows differ.
    other = pw.montecarlo(rec, runs=16, seed=4, jobs=4)["rows"]
    assert not np.array_equal(one["final_frequency_error_hz"], other["final_frequency_error_hz"])


def test_ctrl_c_stops_a_batch_with_keyboard_interrupt():
    child = textwrap.dedent("""
        import sys, phasewright as pw
        print("started", flush=True)
        pw.montecarlo(pw.defaults(), runs=1000000, time="0.01")
        print("finished", flush=True)
    """)
    p = subprocess.Popen([sys.executable, "-c", child], stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, text=True, env=os.environ.copy())
    assert p.stdout.readline().strip() == "started"
    # Give the runs a moment to be under way, then interrupt as a terminal would.
    try:
        p.wait(timeout=1.0)
    except subprocess.TimeoutExpired:
        pass
    p.send_signal(signal.SIGINT)
    out, err = p.communicate(timeout=120)
    assert "finished" not in out
    assert "KeyboardInterrupt" in err

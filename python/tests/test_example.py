"""The worked example of docs/ runs headless and writes its picture; the Bode data agree with
scipy.signal evaluating the exported coefficients (an independent evaluation)."""

import os
import subprocess
import sys

import numpy as np
import pytest
from scipy import signal

import phasewright as pw
from conftest import CONFIGS, SOURCE_DIR, python_record


def test_example_writes_its_png(tmp_path):
    png = tmp_path / "example.png"
    env = dict(os.environ, MPLBACKEND="Agg")
    r = subprocess.run([sys.executable, str(SOURCE_DIR / "docs" / "python_example.py"), str(png)],
                       cwd=tmp_path, env=env, capture_output=True, text=True, timeout=300)
    assert r.returncode == 0, r.stderr
    assert png.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    assert "runs locked" in r.stdout and f"wrote {png}" in r.stdout


@pytest.mark.parametrize("name", [k for k in CONFIGS if k != "adpll"])
def test_bode_agrees_with_scipy_on_the_coefficients(name):
    rec = python_record(CONFIGS[name])
    bode = pw.bode(rec)
    tf = pw.transfer_functions(rec)
    w = 2 * np.pi * bode["f_hz"].astype(float)
    for loop, db in (("open_loop_g", "open_loop_db"), ("closed_loop_h", "closed_loop_db")):
        _, mag, _ = signal.bode(signal.lti(tf[loop]["num"], tf[loop]["den"]), w)
        # float32 magnitudes: agreement to a thousandth of a dB.
        np.testing.assert_allclose(bode[db], mag, atol=1e-3, err_msg=loop)

"""A worked example of the phasewright Python module, notebook style: design a loop, compare
its Bode plot with scipy.signal's from the exported coefficients, run a Monte Carlo of the
lock time and draw its histogram.

Run it with the module importable (installed, or PYTHONPATH=build/python):
    /usr/bin/python3 docs/python_example.py [OUTPUT.png]
It writes the figure to OUTPUT.png (default: python-example.png in the current folder).
"""

import sys

import matplotlib

matplotlib.use("Agg")  # headless: the figure goes to a file
import matplotlib.pyplot as plt
import numpy as np
from scipy import signal

import phasewright as pw

out = sys.argv[1] if len(sys.argv) > 1 else "python-example.png"

# %% 1. A second-order LPLL with a passive lead-lag filter, designed for f3db = 5 kHz.
rec = pw.defaults()
rec.set(category="LPLL", order="2", filter="passive-lead-lag")
# store=True keeps the designed entries in the record, as the dialog's "Done" would.
pw.design(rec, calc_filter=True, store=True)
figures = pw.design(rec)["figures"]
print(f"f3db {figures['f3db_hz']:.1f} Hz, phase margin {figures['phase_margin_deg']:.1f} deg, "
      f"zeta {figures['zeta']:.3f}")

# %% 2. The Bode plot of the program against scipy.signal on the exported G(s) and H(s).
bode = pw.bode(rec)
tf = pw.transfer_functions(rec)
w = 2 * np.pi * bode["f_hz"].astype(float)
_, open_mag, open_phase = signal.bode(signal.lti(tf["open_loop_g"]["num"], tf["open_loop_g"]["den"]), w)
_, closed_mag, _ = signal.bode(signal.lti(tf["closed_loop_h"]["num"], tf["closed_loop_h"]["den"]), w)
worst = np.max(np.abs(open_mag - bode["open_loop_db"]))
print(f"open loop: largest difference to scipy.signal {worst:.2e} dB")

# %% 3. 200 noisy runs, each from its own seed, on every core.
mc = pw.montecarlo(rec, runs=200, seed=1)
lock = mc["rows"]["lock_time_s"]
locked = lock[~np.isnan(lock)]
summary = mc["summary"][0]["lock_time_s"]
print(f"{len(locked)} of {len(lock)} runs locked; lock time mean {summary['mean'] * 1e3:.3f} ms, "
      f"p95 {summary['p95'] * 1e3:.3f} ms")

# %% 4. The figure.
fig, (ax_mag, ax_hist) = plt.subplots(1, 2, figsize=(11, 4.2))
ax_mag.semilogx(bode["f_hz"], bode["open_loop_db"], lw=2.5, label="open loop (phasewright)")
ax_mag.semilogx(bode["f_hz"], open_mag, "k--", lw=1, label="open loop (scipy.signal)")
ax_mag.semilogx(bode["f_hz"], bode["closed_loop_db"], lw=2.5, label="closed loop (phasewright)")
ax_mag.semilogx(bode["f_hz"], closed_mag, "k:", lw=1, label="closed loop (scipy.signal)")
ax_mag.axvline(figures["f3db_hz"], color="grey", lw=0.8)
ax_mag.set(xlabel="f [Hz]", ylabel="|G|, |H| [dB]",
           title=f"Bode, phase margin {figures['phase_margin_deg']:.1f} deg")
ax_mag.grid(True, which="both", alpha=0.3)
ax_mag.legend(fontsize=8)
ax_hist.hist(locked * 1e3, bins=25, color="tab:green", edgecolor="black")
ax_hist.set(xlabel="lock time [ms]", ylabel="runs",
            title=f"Monte Carlo, {len(lock)} runs with noise")
fig.tight_layout()
fig.savefig(out, dpi=90)
print(f"wrote {out}")

"""Phasewright's core from Python: PLL records, design, Bode data, transfer functions,
simulation runs, sweeps and Monte Carlo batches, with NumPy arrays in and out.

    import phasewright as pw
    rec = pw.load("PARAMS.TXT")          # or pw.defaults()
    rec.set(Kd="0.8")
    pw.design(rec)["figures"]["phase_margin_deg"]
    run = pw.simulate(rec)
    mc = pw.montecarlo(rec, runs=200)
    mc["rows"]["lock_time_s"]

Every refusal raises phasewright.Error with the program's own message.
"""

from ._phasewright import (  # noqa: F401
    Error,
    Record,
    adpll,
    bode,
    components,
    defaults,
    design,
    keys,
    load,
    montecarlo,
    noise,
    simulate,
    sweep,
    transfer_functions,
)

__all__ = [
    "Error",
    "Record",
    "adpll",
    "bode",
    "components",
    "defaults",
    "design",
    "keys",
    "load",
    "montecarlo",
    "noise",
    "simulate",
    "sweep",
    "transfer_functions",
]

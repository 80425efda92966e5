"""The module against the command-line program on the same records: every figure key by key,
the arrays bit for bit (or, where the CLI prints rounded text, text for text)."""

import csv
import io
import math

import numpy as np
import pytest

import phasewright as pw
from conftest import CONFIGS, python_record

LDPLL = {k: v for k, v in CONFIGS.items() if k != "adpll"}


def same_json(py, cli, where="") -> None:
    """Python's value equals the CLI's JSON exactly: same keys in the same order, numbers
    equal as doubles (the CLI writes doubles so that they read back exactly)."""
    if isinstance(cli, dict):
        assert isinstance(py, dict), where
        assert list(py.keys()) == list(cli.keys()), where
        for k in cli:
            same_json(py[k], cli[k], f"{where}.{k}")
    elif isinstance(cli, list):
        assert len(py) == len(cli), where
        for i, (a, b) in enumerate(zip(py, cli)):
            same_json(a, b, f"{where}[{i}]")
    elif isinstance(cli, bool) or cli is None or isinstance(cli, str):
        assert py == cli and type(py) is type(cli), where
    else:
        assert float(py) == float(cli), f"{where}: {py!r} != {cli!r}"


@pytest.mark.parametrize("name", CONFIGS)
def test_record_items_equal_the_files_after_set(cli_record, name, tmp_path):
    cli = cli_record(CONFIGS[name])
    rec = python_record(CONFIGS[name])
    shown = dict(line.split(" = ", 1) for line in cli.run("show").stdout.splitlines()
                 if " = " in line)
    for key in pw.keys():
        assert rec[key] == shown[key], key
    # Saved from Python, the file is the CLI's byte for byte, and loads back the same.
    out = tmp_path / "SAVED.TXT"
    rec.save(out)
    assert out.read_bytes() == cli.file.read_bytes()
    back = pw.load(out)
    assert [back[k] for k in pw.keys()] == [rec[k] for k in pw.keys()]


@pytest.mark.parametrize("calc_filter", [False, True], ids=["frequency", "calc-filter"])
@pytest.mark.parametrize("name", LDPLL)
def test_design_equals_design_json(cli_record, name, calc_filter):
    cli = cli_record(CONFIGS[name])
    args = ["design"] + (["--calc-filter"] if calc_filter else [])
    same_json(pw.design(pw.load(cli.file), calc_filter=calc_filter), cli.json(*args))


@pytest.mark.parametrize("name", LDPLL)
def test_transfer_functions_equal_design_tf_json(cli_record, name):
    cli = cli_record(CONFIGS[name])
    want = cli.json("design", "--tf")["designed"]
    got = pw.transfer_functions(pw.load(cli.file))
    assert list(got) == list(want)
    for f in want:
        for part in ("num", "den"):
            np.testing.assert_array_equal(got[f][part], np.array(want[f][part], dtype=float))
        # Zeros, poles and gain describe the same function as the coefficients.
        s = 1j * 2 * np.pi * np.array([10.0, 1e3, 1e5])
        by_zpk = got[f]["gain"] * np.prod(s[:, None] - got[f]["zeros"][None, :], axis=1) / \
            np.prod(s[:, None] - got[f]["poles"][None, :], axis=1)
        by_tf = np.polyval(got[f]["num"], s) / np.polyval(got[f]["den"], s)
        np.testing.assert_allclose(by_zpk, by_tf, rtol=1e-9)


def read_csv(text: str):
    lines = [l for l in text.splitlines() if not l.startswith("#")]
    rows = list(csv.reader(io.StringIO("\n".join(lines))))
    return rows[0], rows[1:]


@pytest.mark.parametrize("name", CONFIGS)
def test_bode_equals_bode_json_bit_for_bit(cli_record, name):
    cli = cli_record(CONFIGS[name])
    want = cli.json("bode")
    got = pw.bode(pw.load(cli.file))
    columns = ["f_hz", "open_loop_db", "open_loop_deg", "closed_loop_db", "closed_loop_deg"]
    points = want["points"]
    assert len(points) == len(got["f_hz"]) > 0
    assert all(list(p) == columns for p in points)
    # The JSON prints each float32 value in full (a double holds it exactly), so the arrays must
    # hold the very same bits, not merely six digits alike.
    for col in columns:
        assert got[col].dtype == np.float32
        text = np.array([p[col] for p in points], dtype=np.float64)
        assert np.array_equal(text.astype(np.float32).astype(np.float64), text), col
        np.testing.assert_array_equal(got[col].view(np.uint32),
                                      text.astype(np.float32).view(np.uint32), err_msg=col)
    # The axis limits are those of `bode --json`, under its keys.
    limits = {k: v for k, v in want.items() if k != "points"}
    same_json({k: got[k] for k in limits}, limits)


@pytest.mark.parametrize("name", CONFIGS)
def test_bode_csv_has_the_json_columns(cli_record, name):
    cli = cli_record(CONFIGS[name])
    head, rows = read_csv(cli.run("bode", "--csv", "-").stdout)
    got = pw.bode(pw.load(cli.file))
    columns = ["f_hz", "open_loop_db", "open_loop_deg", "closed_loop_db", "closed_loop_deg"]
    assert [h.lower() for h in head] == columns
    assert len(rows) == len(got["f_hz"])
    # The CSV rounds to six significant digits of the same values.
    for j, col in enumerate(columns):
        text = np.array([float(r[j]) for r in rows])
        np.testing.assert_allclose(got[col].astype(float), text, rtol=5e-6, atol=1e-30, err_msg=col)


@pytest.mark.parametrize("args", [{}, {"noise": True, "seed": 7}, {"phi_step": True},
                                  {"lock_tol": 20.0}],
                         ids=["f-step", "noise-seed-7", "phi-step", "lock-tol-20"])
@pytest.mark.parametrize("name", CONFIGS)
def test_simulate_equals_simulate_csv_and_json(cli_record, name, args, tmp_path):
    cli = cli_record(CONFIGS[name])
    flags = (["--noise", "--seed", str(args["seed"])] if args.get("noise") else []) + \
        (["--phi-step"] if args.get("phi_step") else []) + \
        (["--lock-tol", str(args["lock_tol"])] if args.get("lock_tol") else [])
    trace = tmp_path / "trace.csv"
    cli.run("simulate", *flags, "--csv", str(trace), "--linear")
    want_json = cli.json("simulate", *flags)
    got = pw.simulate(pw.load(cli.file), linear=True, **args)
    same_json({"figures": got["figures"], "measures": got["measures"]}, want_json)
    head, rows = read_csv(trace.read_text())
    keys = [k for k in got if k not in ("figures", "measures")]
    assert [k.lower() for k in keys] == [h.lower() for h in head]
    # %.9g of a float reads back as that float: bit for bit.
    t = np.array([float(r[0]) for r in rows])
    np.testing.assert_allclose(got["t_s"], t, rtol=1e-8, atol=0)
    for j, k in enumerate(keys[1:], start=1):
        want = np.array([float(r[j]) for r in rows], dtype=np.float32)
        assert got[k].dtype == np.float32
        np.testing.assert_array_equal(got[k].view(np.uint32), want.view(np.uint32))


def same_rows(got, want, keys, measures):
    assert len(got["rows"]) == len(want["rows"])
    for g, w in zip(got["rows"], want["rows"]):
        for f in ("index", "point", "run", "seed"):
            assert int(g[f]) == w[f], f
        for k in keys:
            assert float(g[k]) == float(w[k]), k
        for m in measures:
            v = float(g[m])
            assert (None if math.isnan(v) else v) == w[m], m
        assert bool(g["ok"]) == (w["status"] == "ok")
    for g, w in zip(got["summary"], want["summary"]):
        w = {k: (float(v) if k in keys else v) for k, v in w.items()}
        same_json(g, w)


MEASURES = ["lock_time_s", "cycle_slips", "final_frequency_error_hz", "phase_error_rms_deg",
            "locked"]


@pytest.mark.parametrize("name", CONFIGS)
def test_montecarlo_equals_montecarlo_json(cli_record, name):
    cli = cli_record(CONFIGS[name])
    want = cli.json("montecarlo", "--runs", "12", "--seed", "5")
    got = pw.montecarlo(pw.load(cli.file), runs=12, seed=5)
    same_rows(got, want, [], MEASURES)


@pytest.mark.parametrize("name", ["lpll-exor-passive-2nd", "dpll-pfd"])
def test_sweep_equals_sweep_json(cli_record, name):
    cli = cli_record(CONFIGS[name])
    want = cli.json("sweep", "Kd=0.5:1.5:3", "df=500:4000:2:log", "--runs", "2",
                    "--measure", "lock-time,locked")
    got = pw.sweep(pw.load(cli.file), ["Kd=0.5:1.5:3", "df=500:4000:2:log"], runs=2,
                   measures="lock-time,locked")
    same_rows(got, want, ["Kd", "df"], ["lock_time_s", "locked"])
    assert got["rows"].dtype.names == ("index", "point", "run", "seed", "Kd", "df",
                                       "lock_time_s", "locked", "ok")


@pytest.mark.parametrize("name", LDPLL)
def test_components_equal_components_json(cli_record, name):
    cli = cli_record(CONFIGS[name])
    want = cli.json("components")
    got = pw.components(pw.load(cli.file))
    # The module gives the parts; the CLI goes on with the loop as built and tolerances.
    assert list(want)[:len(got)] == list(got)
    same_json(got, {k: want[k] for k in got})
    assert got["values"], "a filter with no parts"


@pytest.mark.parametrize("calc_params", [False, True], ids=["frequency", "calc-params"])
@pytest.mark.parametrize("detector", ["EXOR", "JK"])
def test_adpll_equals_adpll_lines(cli_record, detector, calc_params):
    cli = cli_record(CONFIGS["adpll"] + [f"adpll-detector={detector}"])
    out = cli.run("adpll", *(["--calc-params"] if calc_params else [])).stdout
    want = {k: v.removesuffix(" Hz") for k, v in (l.split(": ", 1) for l in out.splitlines())}
    got = pw.adpll(pw.load(cli.file), calc_params=calc_params)
    assert {k: got[k] for k in want} == want
    assert float(got["fH"]) == pytest.approx(float(got["fh_hz"]), abs=0.05)
    assert float(got["f3db"]) == pytest.approx(float(got["f3db_hz"]), abs=0.05)


# Noise sources as the CLI's options and as the module's arguments.
NOISE_SOURCES = {
    "ref-vco-pd": (["--ref", "-140", "--vco-level", "-100", "--vco-offset", "10000",
                    "--vco-corner", "1000", "--vco-floor", "-160", "--pd-floor", "-150"],
                   dict(ref=-140, vco_level=-100, vco_offset=10000, vco_corner=1000,
                        vco_floor=-160, pd_floor=-150)),
    "vco-band-grid": (["--vco-level", "-90", "--vco-offset", "1e5", "--band", "100:1e6",
                       "--from", "10", "--to", "1e7", "--points", "61"],
                      dict(vco_level=-90, vco_offset=1e5, band=(100, 1e6), from_hz=10,
                           to_hz=1e7, points=61)),
    "pd-fom-fref-temperature": (["--pd-fom", "-220", "--fref", "1e6", "--temperature", "350",
                                 "--opamp-noise", "5", "--opamp-corner", "100"],
                                dict(pd_fom=-220, fref=1e6, temperature=350, opamp_noise=5,
                                     opamp_corner=100)),
}


@pytest.mark.parametrize("sources", NOISE_SOURCES)
@pytest.mark.parametrize("name", ["lpll-exor-passive-2nd", "lpll-active-pi", "dpll-pfd",
                                  "lpll-3rd-order"])
def test_noise_equals_noise_json_and_csv(cli_record, name, sources):
    cli = cli_record(CONFIGS[name])
    options, args = NOISE_SOURCES[sources]
    want = cli.json("noise", *options)
    got = pw.noise(pw.load(cli.file), **args)
    curves = got.pop("curves")
    same_json(got, want)
    head, rows = read_csv(cli.run("noise", *options, "--csv", "-").stdout)
    assert list(curves) == head
    # %g of the double both ways; an empty field where a density is zero.
    for j, col in enumerate(head):
        assert [f"{v:g}" if np.isfinite(v) else "" for v in curves[col]] == [r[j] for r in rows], col


@pytest.mark.parametrize("name", LDPLL)
def test_design_store_keeps_what_design_save_keeps(cli_record, name, tmp_path):
    cli = cli_record(CONFIGS[name])
    rec = pw.load(cli.file)
    before = cli.file.read_bytes()
    cli.run("design", "--calc-filter", "--save")
    assert cli.file.read_bytes() != before, "the design changed nothing to compare"
    pw.design(rec, calc_filter=True, store=True)
    rec.save(tmp_path / "STORED.TXT")
    assert (tmp_path / "STORED.TXT").read_bytes() == cli.file.read_bytes()
    # And the figures of the stored design are the CLI's on its saved file.
    same_json(pw.design(rec), cli.json("design"))


@pytest.mark.parametrize("fh", ["20000", "1000"])
def test_adpll_store_keeps_what_adpll_save_keeps(cli_record, fh, tmp_path):
    cli = cli_record(CONFIGS["adpll"] + [f"fH={fh}"])
    rec = pw.load(cli.file)
    before = cli.file.read_bytes()
    cli.run("adpll", "--calc-params", "--save")
    assert cli.file.read_bytes() != before, "the design changed nothing to compare"
    pw.adpll(rec, calc_params=True, store=True)
    rec.save(tmp_path / "STORED.TXT")
    assert (tmp_path / "STORED.TXT").read_bytes() == cli.file.read_bytes()

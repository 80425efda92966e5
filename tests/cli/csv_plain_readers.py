#!/usr/bin/env python3
"""Every CSV the command line writes is read by a plain reader: csv.DictReader takes the first
line as the names, and every name carries its unit; every field after it is a number. With
numpy installed, numpy.genfromtxt(..., names=True) reads the same columns. Also checks that
--csv - leaves stdout to the CSV alone (the summary on stderr) and that --csv FILE writes the
same rows to the file.

usage: csv_plain_readers.py PHASEWRIGHT_CLI
"""
import csv
import io
import math
import os
import subprocess
import sys
import tempfile

CLI = sys.argv[1]

# (name, command, the header's columns as they must start)
CASES = [
    ("bode", ["bode", "--points", "20"],
     ["f_Hz", "open_loop_dB", "open_loop_deg", "closed_loop_dB", "closed_loop_deg"]),
    ("noise", ["noise", "--ref", "-140", "--vco-level", "-100", "--vco-offset", "1e5",
               "--points", "9"], ["offset_hz", "ref", "vco"]),
    ("simulate", ["simulate", "--time", "0.002"], ["t_s"]),
]

failures = []


def fail(case, text):
    failures.append(f"{case}: {text}")


def run(folder, args):
    return subprocess.run([CLI] + args, cwd=folder, capture_output=True, text=True)


def check_rows(case, text, header):
    rows = list(csv.reader(io.StringIO(text)))
    if not rows:
        fail(case, "no rows")
        return
    names = rows[0]
    if names[:len(header)] != header:
        fail(case, f"header {names} does not start with {header}")
    for name in names:
        if not name or name[0] == "#" or not (name[0].isalpha()):
            fail(case, f"column name {name!r} is not a name")
    for k, row in enumerate(rows[1:], start=2):
        if len(row) != len(names):
            fail(case, f"line {k} has {len(row)} fields for {len(names)} names")
            break
        for field in row:
            try:
                float(field)
            except ValueError:
                fail(case, f"line {k}: {field!r} is not a number")
                return
    if len(rows) < 3:
        fail(case, f"only {len(rows) - 1} data rows")
    try:
        import numpy
    except ImportError:
        return
    data = numpy.genfromtxt(io.StringIO(text), delimiter=",", names=True)
    if list(data.dtype.names)[:len(header)] != header:
        fail(case, f"numpy names {data.dtype.names}")
    if not all(math.isfinite(v) for v in data[header[0]]):
        fail(case, "numpy read a value that is not a number")


with tempfile.TemporaryDirectory() as folder:
    if run(folder, ["init"]).returncode != 0:
        sys.exit("init failed")
    for case, command, header in CASES:
        piped = run(folder, command + ["--csv", "-"])
        if piped.returncode != 0:
            fail(case, f"--csv - exit {piped.returncode}: {piped.stderr}")
            continue
        check_rows(case, piped.stdout, header)
        # The summary the command prints beside the CSV goes to stderr with -.
        if not piped.stderr.strip():
            fail(case, "--csv -: the summary lines are not on stderr")
        bare = run(folder, command + ["--csv"])
        if bare.returncode != 0 or bare.stdout != piped.stdout:
            fail(case, "--csv alone does not write the same rows to stdout as --csv -")
        to_file = run(folder, command + ["--csv", "out.csv"])
        if to_file.returncode != 0:
            fail(case, f"--csv out.csv exit {to_file.returncode}: {to_file.stderr}")
            continue
        with open(os.path.join(folder, "out.csv"), newline="") as f:
            written = f.read()
        if written != piped.stdout:
            fail(case, "the file's rows differ from the rows on stdout")
        if os.path.exists(os.path.join(folder, "-")):
            fail(case, "a file named - was written")
        if not to_file.stdout.strip():
            fail(case, "--csv FILE: the summary lines are not on stdout")

for f in failures:
    print(f)
print(f"csv_plain_readers: {len(CASES)} commands, {len(failures)} failures")
sys.exit(1 if failures else 0)

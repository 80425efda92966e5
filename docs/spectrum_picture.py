#!/usr/bin/env python3
"""Draws a run's phase-noise spectrum over its budget as SVG, from the CSV that
`phasewright-cli simulate ... --spectrum FILE` writes (offset_hz, simulated_dbc_hz,
budget_total_dbc_hz, budget_<source>_dbc_hz ...), the bins averaged in groups of 1/50
decade. Standard library only.

    phasewright-cli init && phasewright-cli set SimulnSamp=16 && phasewright-cli set Simuldf=0
    phasewright-cli simulate --ref -110 --vco-level -100 --vco-offset 1e4 --time 4 \
        --spectrum noise-spectrum.csv
    python3 docs/spectrum_picture.py noise-spectrum.csv docs/screenshots/simulated-spectrum.svg
"""
import csv
import math
import sys

W, H = 720, 440
LEFT, RIGHT, TOP, BOTTOM = 70, 20, 30, 50
# The phase-noise window's colours: contributors in its order, the total black.
COLOURS = ["#ff0000", "#008000", "#0000ff", "#ff8000", "#800080"]


def main(src, dst):
    with open(src, newline="") as f:
        rows = list(csv.reader(f))
    names, data = rows[0], [[float(v) if v else math.nan for v in r] for r in rows[1:]]
    # The bins in groups of 1/50 decade, each group's mean power: the picture shows the
    # spectrum, not every bin's scatter, and stays small.
    groups = {}
    for r in data:
        groups.setdefault(round(math.log10(r[0]) * 50), []).append(r)
    data = []
    for _, g in sorted(groups.items()):
        row = [sum(r[0] for r in g) / len(g)]
        for i in range(1, len(names)):
            p = [10 ** (r[i] / 10) for r in g if math.isfinite(r[i])]
            row.append(10 * math.log10(sum(p) / len(p)) if p else math.nan)
        data.append(row)
    cols = {n: [r[i] for r in data] for i, n in enumerate(names)}
    f = cols["offset_hz"]
    levels = [v for n in names[1:] for v in cols[n] if math.isfinite(v)]
    top = math.ceil(max(levels) / 10) * 10
    bottom = max(math.floor(min(levels) / 10) * 10, top - 80)
    lo = math.floor(math.log10(f[0]))
    hi = math.ceil(math.log10(f[-1]))

    def x(v):
        return LEFT + (math.log10(v) - lo) / (hi - lo) * (W - LEFT - RIGHT)

    def y(v):
        v = min(max(v, bottom), top)
        return TOP + (top - v) / (top - bottom) * (H - TOP - BOTTOM)

    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{H}" '
           f'font-family="Arial" font-size="12">',
           f'<rect width="{W}" height="{H}" fill="white"/>']
    for d in range(lo, hi + 1):
        for m in range(1, 10):
            if d == hi and m > 1:
                break
            xv = x(m * 10.0 ** d)
            out.append(f'<line x1="{xv:.1f}" y1="{TOP}" x2="{xv:.1f}" y2="{H - BOTTOM}" '
                       f'stroke="#c0c0c0" stroke-width="{1.5 if m == 1 else 0.5}"/>')
        out.append(f'<text x="{x(10.0 ** d):.1f}" y="{H - BOTTOM + 16}" '
                   f'text-anchor="middle">1e{d}</text>')
    for db in range(int(bottom), int(top) + 1, 10):
        out.append(f'<line x1="{LEFT}" y1="{y(db):.1f}" x2="{W - RIGHT}" y2="{y(db):.1f}" '
                   f'stroke="#c0c0c0" stroke-width="0.5"/>')
        out.append(f'<text x="{LEFT - 6}" y="{y(db) + 4:.1f}" text-anchor="end">{db}</text>')
    out.append(f'<text x="{(W + LEFT) / 2}" y="{H - 12}" text-anchor="middle">offset [Hz]</text>')
    out.append(f'<text x="{LEFT}" y="{TOP - 10}">L(f) [dBc/Hz]</text>')

    def polyline(values, colour, width):
        pts = " ".join(f"{x(a):.1f},{y(b):.1f}" for a, b in zip(f, values) if math.isfinite(b))
        out.append(f'<polyline points="{pts}" fill="none" stroke="{colour}" '
                   f'stroke-width="{width}"/>')

    key = [("simulated (Welch)", "#909090")]
    polyline(cols["simulated_dbc_hz"], "#909090", 1)
    sources = [n for n in names if n.startswith("budget_") and n != "budget_total_dbc_hz"]
    for i, n in enumerate(sources):
        polyline(cols[n], COLOURS[i % len(COLOURS)], 1)
        key.append((n[len("budget_"):-len("_dbc_hz")], COLOURS[i % len(COLOURS)]))
    polyline(cols["budget_total_dbc_hz"], "black", 2)
    key.append(("budget total", "black"))
    for i, (text, colour) in enumerate(key):
        out.append(f'<text x="{W - RIGHT - 150}" y="{TOP + 18 + 16 * i}" '
                   f'fill="{colour}">{text}</text>')
    out.append("</svg>")
    with open(dst, "w") as fo:
        fo.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])

#!/usr/bin/python3
"""Designs the six symmetric low-pass FIR kernels of the resamplers and writes
Source/ResamplerKernels.cpp.

Each kernel is pinned by its length, coefficient sum, first and centre
coefficients, its -6 dB point and its stop-band level (the largest gain from
the stop-band edge up to half the oversampled rate, relative to DC). The -6 dB
point is read on a grid of 0.0005 cycles per sample: it is the first grid
frequency at which the gain is below -6 dB, so the design puts the crossing
inside the grid cell just before it. The free coefficients come from a linear
programme: the pinned figures are equality constraints, the stop band and the
shape of the transition are inequalities, and the objective keeps the pass band
as flat as possible. kernel8 has a single free value once its sum is fixed;
it is solved directly for its stop-band level. The two kernels the
polyphase upsampler uses with nine taps also keep the sums of their polyphase
branches (without the last coefficient, which that upsampler never reads)
within a narrow band, so that a constant input gives a flat output.

Run with Debian's Python (python3-numpy, python3-scipy): /usr/bin/python3 scripts/design_kernels.py
"""

import os
import sys

import numpy as np
from scipy.optimize import brentq, linprog

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "Source", "ResamplerKernels.cpp")

# name, length, sum, first, centre, -6 dB point, stop level (dB), stop edge,
# upsampler check (factor, branch gain, low, high) or None
KERNELS = [
    ("kernel64", 64, 1.045994, 0.0027792268, 0.097769395, 0.0475, -32.6, 0.061, None),
    ("kernel73a", 73, 0.978730, 0.005936983, 0.119140886, 0.0600, -21.7, 0.069, None),
    ("kernel73", 73, 1.050602, -0.0010696658, 0.10309156, 0.0505, -38.6, 0.0655,
     (8, 10.0 * 0.49496302, 0.6497, 0.6523)),
    ("kernel32", 32, 0.470223, -0.0045733196, 0.10998302, 0.1180, -19.4, 0.1365, None),
    ("kernel37", 37, 0.974171, -0.011313507, 0.21127146, 0.1050, -25.4, 0.123,
     (4, 10.0 * 0.49496302, 1.208, 1.238)),
    ("kernel8", 8, 1.092225, -0.046746183, 0.3612727, 0.1840, -23.8, 0.2775, None),
]

MINUS_6DB = 10.0 ** (-6.0 / 20.0)
GRID = 0.0005


def basis(n, freqs):
    """Rows map the full coefficient vector to the zero-phase amplitude."""
    k = np.arange(n)
    centre = (n - 1) / 2.0
    return np.cos(2.0 * np.pi * np.outer(freqs, k - centre))


def design_one_free(n, total, first, centre, stop_db, f_stop):
    """Length 8: [h0, a, b, c, c, b, a, h0] with a + b fixed by the sum."""
    pair = total / 2.0 - first - centre
    stop = np.linspace(f_stop, 0.5, 20001)

    def kernel(a):
        return np.array([first, a, pair - a, centre, centre, pair - a, a, first])

    def level(a):
        h = kernel(a)
        return 20.0 * np.log10(np.abs(basis(n, stop) @ h).max() / h.sum()) - stop_db

    # The stop band is deepest near a = 0.03; take the root on the side whose
    # -6 dB point is the higher one.
    a = brentq(level, 0.0, 0.03)
    return kernel(a).astype(np.float32)


def design(name, n, total, first, centre, f6, stop_db, f_stop, upsampler):
    if n == 8:
        return design_one_free(n, total, first, centre, stop_db, f_stop)

    half = (n + 1) // 2
    # Map half coefficients to the full symmetric vector.
    expand = np.zeros((n, half))
    for i in range(n):
        expand[i, min(i, n - 1 - i)] = 1.0

    fixed = {0: first, half - 1: centre}
    free = [i for i in range(half) if i not in fixed]
    fixed_vec = np.zeros(half)
    for i, v in fixed.items():
        fixed_vec[i] = v

    def amp_rows(freqs):
        rows = basis(n, np.atleast_1d(freqs)) @ expand
        return rows[:, free], rows @ fixed_vec

    nf = len(free)
    delta = 10.0 ** (stop_db / 20.0)
    # Variables: free coefficients, then t (pass-band deviation bound).
    A_eq, b_eq, A_ub, b_ub = [], [], [], []

    def eq(row, const, value):
        A_eq.append(np.append(row, 0.0))
        b_eq.append(value - const)

    def le(row, const, value, t_coef=0.0):
        A_ub.append(np.append(row, t_coef))
        b_ub.append(value - const)

    r, c = amp_rows(0.0)
    eq(r[0], c[0], total)
    # Crossing within (f6 - GRID, f6), clear of both grid points.
    r, c = amp_rows(f6 - GRID + 0.1 * GRID)
    le(-r[0], -c[0], -MINUS_6DB * total)
    r, c = amp_rows(f6 - 0.1 * GRID)
    le(r[0], c[0], MINUS_6DB * total)
    r, c = amp_rows(f_stop)
    eq(r[0], c[0], delta * total)

    stop = np.linspace(f_stop, 0.5, 3000)[1:]
    r, c = amp_rows(stop)
    for i in range(len(stop)):
        le(r[i], c[i], delta * total * 0.9995)
        le(-r[i], -c[i], delta * total * 0.9995)

    # A single crossing of the -6 dB level between DC and the stop band.
    below = np.linspace(0.0, f6 - GRID, 400)[:-1]
    r, c = amp_rows(below)
    for i in range(len(below)):
        le(-r[i], -c[i], -MINUS_6DB * total * 1.0005)
    trans = np.linspace(f6, f_stop, 200)[:-1]
    r, c = amp_rows(trans)
    for i in range(len(trans)):
        le(r[i], c[i], MINUS_6DB * total * 0.9995)
        le(-r[i], -c[i], -delta * total)

    # Pass band as flat as the rest allows: |A(f) - sum| <= t up to as far
    # below the -6 dB point as the stop-band edge lies above it.
    passband = np.linspace(0.0, f6 - (f_stop - f6), 300)
    r, c = amp_rows(passband)
    for i in range(len(passband)):
        le(r[i], c[i], total, -1.0)
        le(-r[i], -c[i], -total, -1.0)

    if upsampler is not None:
        factor, gain, lo, hi = upsampler
        full = expand  # full coefficient i from half vector
        for branch in range(factor):
            idx = [branch + k * factor for k in range(n // factor)]
            row = gain * full[idx].sum(axis=0)
            le(row[free], row @ fixed_vec, hi)
            le(-row[free], -(row @ fixed_vec), -lo)

    cost = np.zeros(nf + 1)
    cost[-1] = 1.0
    bounds = [(-1.0, 1.0)] * nf + [(0.0, None)]
    res = linprog(cost, A_ub=np.array(A_ub), b_ub=np.array(b_ub), A_eq=np.array(A_eq),
                  b_eq=np.array(b_eq), bounds=bounds, method="highs")
    if res.status != 0:
        sys.exit(f"{name}: no design within the figures ({res.message})")

    print(f"{name}: pass-band deviation {20 * np.log10(1 + res.x[-1] / total):.3f} dB", file=sys.stderr)
    h_half = fixed_vec.copy()
    h_half[free] = res.x[:nf]
    h = (expand @ h_half).astype(np.float32)
    # Exact pinned values after rounding to single precision.
    h[0] = h[-1] = np.float32(first)
    h[half - 1] = h[n - half] = np.float32(centre)
    return h


def measure(h):
    n = len(h)
    f = np.linspace(0.0, 0.5, 200001)
    a = np.abs(basis(n, f) @ h.astype(np.float64))
    a /= a[0]
    return f, a


def cpp_float(v):
    s = np.format_float_scientific(np.float32(v), unique=True, trim="-", exp_digits=1)
    return s + "f"


def main():
    lines = [
        "// Generated by scripts/design_kernels.py; edit the script, not this file.",
        "",
        '#include "ResamplerKernels.h"',
        "",
        "namespace ResamplerKernels",
        "{",
    ]
    for entry in KERNELS:
        name, n = entry[0], entry[1]
        h = design(*entry)
        f, a = measure(h)
        grid = np.arange(0.0, 0.5 + GRID / 2, GRID)
        ga = np.abs(basis(n, grid) @ h.astype(np.float64)) / float(h.astype(np.float64).sum())
        f6 = grid[np.argmax(ga < MINUS_6DB)]
        stop = 20 * np.log10(a[f >= entry[7]].max())
        print(f"{name}: sum {h.astype(np.float64).sum():.7f} -6 dB at {f6:.5f} "
              f"stop {stop:.2f} dB", file=sys.stderr)
        lines.append(f"const std::array<float, {n}> {name} {{ {{")
        for i in range(0, n, 4):
            lines.append("    " + ", ".join(cpp_float(v) for v in h[i:i + 4]) + ",")
        lines.append("} };")
        lines.append("")
    lines[-1:] = ["} // namespace ResamplerKernels", ""]
    with open(OUT, "w") as fh:
        fh.write("\n".join(lines))


if __name__ == "__main__":
    main()

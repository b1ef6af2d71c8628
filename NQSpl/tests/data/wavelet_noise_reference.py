#!/usr/bin/env python3
"""Reference for the wavelet noise estimate, written straight from its algorithm description.

Writes wavelet_noise_fixture.txt: for each case its samples (float32 values) and the estimate. Run it from any
folder; it needs only the standard library. The transform uses the alignment of the platform's wavelet step:
approximation a[m] = sum_k c[k] x[(2m + k + 2 - K/2) mod n], detail d[m] = sum_k (-1)^k c[K-1-k] x[same index],
both filters divided by sqrt(2) (low-pass sum 1), each level rounded to single precision as the engine stores it.
"""
import math
import os
import random
import struct


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


R3 = math.sqrt(3.0)
# Orthonormal order-2 Daubechies low-pass filter (sum sqrt 2).
DAUB4 = [(1 + R3) / (4 * math.sqrt(2)), (3 + R3) / (4 * math.sqrt(2)), (3 - R3) / (4 * math.sqrt(2)),
         (1 - R3) / (4 * math.sqrt(2))]
FLT_MIN = 1.1754943508222875e-38
MAD = 1.4814814814814814


def level(x, n, c):
    k_count = len(c)
    hi = [(-1) ** k * c[k_count - 1 - k] for k in range(k_count)]
    norm = f32(1 / math.sqrt(2))
    out = list(x)
    for m in range(n // 2):
        s = d = 0.0
        for k in range(k_count):
            v = x[(2 * m + k + 2 - k_count // 2) % n]
            s += c[k] * v
            d += hi[k] * v
        out[m] = f32(f32(s) * norm)
        out[n // 2 + m] = f32(f32(d) * norm)
    return out


def decompose(buf):
    out = list(buf)
    n = len(buf)
    while n >= 4:
        out = level(out, n, DAUB4)
        n //= 2
    return out


def fit_histogram(coef, sigma):
    bins = [0.0] * 9
    inv = f32(1 / sigma)
    for c in coef:
        pos = f32(f32(f32(c * inv) * 4) + 4.5)
        if 0 <= pos < 9:
            bins[int(pos)] += 1
    m = 4.0
    sx2 = sx4 = sy = sy2 = sx2y = 0.0
    for k in range(5, 9):
        x = (k - 4) * 0.25
        y = math.log(bins[k] if bins[k] != 0 else 1.0)
        sx2 += x * x
        sx4 += x ** 4
        sy += y
        sy2 += y * y
        sx2y += x * x * y
    den = m * sx4 - sx2 * sx2
    b = f32((m * sx2y - sx2 * sy) / den)
    a = (sx4 * sy - sx2 * sx2y) / den
    sse = sy2 - a * sy - b * sx2y
    sst = sy2 - sy * sy / m
    r2 = 1 - sse / sst if sst > 0 else 0.0
    if b >= 0 or r2 <= 0:
        return 0.0, r2
    return sigma * math.sqrt(-1 / (2 * b)) / (r2 + FLT_MIN), r2 + FLT_MIN


def noise(samples):
    n = len(samples)
    if n < 4:
        raise ValueError("the reference covers n >= 4")
    size, levels = 4, 2
    while size < n:
        size *= 2
        levels += 1
    buf = [f32(v) for v in samples] + [0.0] * (size - n)
    for i in range(size - n):
        buf[size - 1 - i] = f32(samples[i])
    out = decompose(buf)
    factor = f32(math.sqrt(2))
    for lv in range(1, levels - 1):
        for i in range(size >> lv, size >> (lv - 1)):
            out[i] = f32(out[i] * factor)
        factor = f32(factor * f32(math.sqrt(2)))
    coef = out[1:]

    def trimmed(limit):
        picked = [c for c in coef if FLT_MIN < c <= limit]
        return MAD * sum(picked) / len(picked) if picked else 0.0

    s0 = trimmed(math.inf)
    s1 = trimmed(3 * s0) if s0 > 0 else 0.0
    if s1 <= 0:
        return 0.0
    fitted, quality = fit_histogram(coef, f32(s1))
    return fitted if fitted > 0 and quality > 0.5 else s1


def cases():
    rng = random.Random(20)
    yield "white", [50 + rng.gauss(0, 2) for _ in range(1000)]
    peaks = []
    for i in range(4096):
        x = (i % 700) - 350
        peaks.append(300 * math.exp(-x * x / 180.0) + rng.gauss(0, 5))
    yield "peaks", peaks
    yield "ramp", [0.25 * i + rng.gauss(0, 0.5) for i in range(777)]
    yield "short", [1, 4, 2, 8, 5]
    yield "spikes", [rng.gauss(0, 1) + (50 if rng.random() < 0.02 else 0) for _ in range(300)]


def main():
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "wavelet_noise_fixture.txt")
    with open(path, "w") as f:
        f.write("# Made by wavelet_noise_reference.py: case <name> <count> <noise>, then the samples.\n")
        for name, values in cases():
            values = [f32(v) for v in values]
            f.write("case %s %d %.17g\n" % (name, len(values), noise(values)))
            for i in range(0, len(values), 8):
                f.write(" ".join("%.9g" % v for v in values[i:i + 8]) + "\n")


if __name__ == "__main__":
    main()

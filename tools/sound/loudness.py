#!/usr/bin/env python3
"""Loudness of the game's sounds: integrated loudness after ITU-R BS.1770-4, in LUFS.

Method: the clip is K-weighted (the standard's high-shelf pre-filter and RLB high-pass, both
designed for the clip's own sample rate), cut into 400 ms blocks with 75 % overlap, and the mean
square of the blocks that pass the absolute gate (-70 LUFS) and then the relative gate (10 LU
below the mean of the blocks above the absolute gate) gives the loudness. A clip shorter than one
block is measured as a single block over its whole length. Mono: one channel, weight 1.

Targets, by what a clip is for (window: target +- TOLERANCE LU):
  music    -16 LUFS  background music and the intro loop
  effects  -14 LUFS  one-shot effects: shots, hits, kills, gifts, jingles, UI
  calls    -24 LUFS  the looping calls an enemy makes while it is shown (several play at once,
                     under the effects)

Usage: loudness.py [ASSETS_DIR]   prints every clip's loudness and peak and whether it is inside
its window; exits 1 when one is not. OGG files are decoded with oggdec (vorbis-tools), scores
rendered by score.py.
synth.py imports this module to normalise what it writes.
"""

import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

TARGETS = {"music": -16.0, "effects": -14.0, "calls": -24.0}
TOLERANCE = 1.0  # LU either side of the target
PEAK_CEILING = 10 ** (-1.0 / 20)  # -1 dBFS: room for the encoder's overshoot

ROOT = "AudioClips/Quillmark"


def kind_of(resource):
    """The loudness class of a clip, from its resource path below AudioClips/Quillmark."""
    if "/BackgroundMusics/" in resource:
        return "music"
    if "/Enemies/Display/" in resource:
        return "calls"
    return "effects"


# ---------------------------------------------------------------- K-weighting
def _biquad(samples, b, a):
    b0, b1, b2 = b
    _, a1, a2 = a
    out = [0.0] * len(samples)
    x1 = x2 = y1 = y2 = 0.0
    for i, x in enumerate(samples):
        y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1 = x1, x
        y2, y1 = y1, y
        out[i] = y
    return out


def _k_filters(rate):
    """The two K-weighting stages for `rate`, from the analogue prototypes of BS.1770."""
    # Stage 1: high shelf, +4 dB above about 1.7 kHz (the head's effect).
    f0, gain_db, q = 1681.974450955533, 3.999843853973347, 0.7071752369554196
    k = math.tan(math.pi * f0 / rate)
    vh = 10 ** (gain_db / 20)
    vb = vh ** 0.4996667741545416
    a0 = 1 + k / q + k * k
    shelf_b = ((vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0)
    shelf_a = (1.0, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0)
    # Stage 2: RLB high-pass at about 38 Hz.
    f0, q = 38.13547087602444, 0.5003270373238773
    k = math.tan(math.pi * f0 / rate)
    a0 = 1 + k / q + k * k
    hp_b = (1.0, -2.0, 1.0)
    hp_a = (1.0, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0)
    return (shelf_b, shelf_a), (hp_b, hp_a)


def _lufs(mean_square):
    return -0.691 + 10 * math.log10(mean_square) if mean_square > 0 else float("-inf")


def integrated_loudness(samples, rate):
    """Integrated loudness of mono `samples` (floats, full scale 1.0) in LUFS; -inf for silence."""
    (sb, sa), (hb, ha) = _k_filters(rate)
    y = _biquad(_biquad(samples, sb, sa), hb, ha)
    n = len(y)
    if n == 0:
        return float("-inf")
    block = int(0.4 * rate)
    if n < block:
        return _lufs(sum(v * v for v in y) / n)
    step = block // 4
    # Running sums of squares make each block's mean square one subtraction.
    acc = [0.0] * (n + 1)
    for i, v in enumerate(y):
        acc[i + 1] = acc[i] + v * v
    blocks = [(acc[s + block] - acc[s]) / block for s in range(0, n - block + 1, step)]
    above = [z for z in blocks if _lufs(z) > -70.0]
    if not above:
        return float("-inf")
    relative = _lufs(sum(above) / len(above)) - 10.0
    gated = [z for z in above if _lufs(z) > relative]
    return _lufs(sum(gated) / len(gated))


def peak(samples):
    return max((abs(v) for v in samples), default=0.0)


def normalise(samples, rate, target):
    """`samples` scaled to `target` LUFS. Where that would push a peak past -1 dBFS the peaks are
    rounded off by a soft limiter and the level is set again (loudness scales with the gain, so
    only a limited round needs a new measurement)."""
    return normalise_steps(samples, rate, target)[0]


def normalise_steps(samples, rate, target):
    """`normalise`, also giving the steps it took: ["gain", g] and ["limit", c] (c * tanh(x / c)),
    so a score can repeat them on the samples the game renders."""
    out = list(samples)
    steps = []
    for _ in range(6):
        level = integrated_loudness(out, rate)
        if level == float("-inf"):
            return out, steps
        gain = 10 ** ((target - level) / 20)
        out = [v * gain for v in out]
        steps.append(["gain", gain])
        if peak(out) <= PEAK_CEILING:
            return out, steps
        # tanh knee: the quiet part passes almost unchanged, peaks approach the ceiling.
        c = PEAK_CEILING
        out = [c * math.tanh(v / c) for v in out]
        steps.append(["limit", c])
    return out, steps


# ---------------------------------------------------------------- reading clips
def read_wav(path):
    with wave.open(path, "rb") as w:
        channels, width, rate, frames = w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes()
        data = w.readframes(frames)
    if width != 2:
        raise ValueError(f"{path}: only 16-bit PCM is measured")
    values = struct.unpack("<%dh" % (len(data) // 2), data)
    if channels > 1:  # the game's clips are mono; a stereo clip is measured on its mix
        values = [sum(values[i:i + channels]) / channels for i in range(0, len(values), channels)]
    return [v / 32768.0 for v in values], rate


def read_clip(path):
    if path.endswith(".wav"):
        return read_wav(path)
    if path.endswith(".score"):
        import score  # beside this file; renders the notes as the game does

        return [v / 32768.0 for v in score.render(score.load(path))], score.RATE
    if not shutil.which("oggdec"):
        raise RuntimeError("oggdec (vorbis-tools) is needed to measure " + path)
    with tempfile.TemporaryDirectory() as td:
        tmp = os.path.join(td, "x.wav")
        subprocess.run(["oggdec", "-Q", "-o", tmp, path], check=True)
        return read_wav(tmp)


def main():
    assets = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "assets")
    folder = os.path.join(assets, ROOT)
    rows = []
    for dirpath, _, files in os.walk(folder):
        for f in files:
            if f.endswith((".wav", ".ogg", ".score")):
                path = os.path.join(dirpath, f)
                rows.append(os.path.relpath(path, assets))
    if not rows:
        print(f"loudness: no clips under {folder}", file=sys.stderr)
        return 1
    print("BS.1770 integrated loudness (K-weighted, gated); window = target +- %.1f LU" % TOLERANCE)
    print(f"{'clip':<52} {'class':<8} {'length s':>8} {'LUFS':>7} {'target':>7} {'peak dBFS':>9}  ok")
    bad = 0
    for rel in sorted(rows):
        samples, rate = read_clip(os.path.join(assets, rel))
        kind = kind_of("/" + rel.replace(os.sep, "/"))
        level = integrated_loudness(samples, rate)
        target = TARGETS[kind]
        pk = peak(samples)
        pk_db = 20 * math.log10(pk) if pk > 0 else float("-inf")
        ok = abs(level - target) <= TOLERANCE
        bad += 0 if ok else 1
        print(f"{rel:<52} {kind:<8} {len(samples) / rate:>8.2f} {level:>7.1f} {target:>7.1f} {pk_db:>9.1f}  "
              f"{'yes' if ok else 'NO'}")
    print(f"loudness: {len(rows)} clips, {len(rows) - bad} inside their window, {bad} outside")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())

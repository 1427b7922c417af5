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

True peak: the clip oversampled to at least 176 kHz (BS.1770-4 Annex 2, a windowed-sinc
interpolator), its largest magnitude; every clip must stay at or under -1 dBTP, so resampling to
the device's rate or decoding an OGG never clips.

Usage: loudness.py [ASSETS_DIR]   prints every clip's loudness, sample peak and true peak and
whether it is inside its window and under the true-peak ceiling; exits 1 when one is not. OGG files are decoded with oggdec (vorbis-tools), scores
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


# ---------------------------------------------------------------- true peak
TRUE_PEAK_CEILING = PEAK_CEILING  # -1 dBTP: what a resampler or a decoder may still reconstruct
_TAPS = 12  # input samples either side of an interpolated point


def _phase_filters(factor):
    """The interpolation filters of a `factor`-times oversampler: for each phase p (the point p /
    factor of the way from one input sample to the next) the weights of the input samples from
    -_TAPS + 1 to _TAPS around it. Windowed sinc (Blackman), cut off at the input's Nyquist."""
    filters = []
    for p in range(factor):
        t0 = p / factor
        h = []
        for k in range(-_TAPS + 1, _TAPS + 1):
            x = k - t0  # distance from the interpolated point, in input samples
            sinc = 1.0 if x == 0 else math.sin(math.pi * x) / (math.pi * x)
            u = (x + _TAPS) / (2 * _TAPS)  # 0..1 across the window
            window = 0.42 - 0.5 * math.cos(2 * math.pi * u) + 0.08 * math.cos(4 * math.pi * u)
            h.append(sinc * window)
        filters.append(h)
    return filters


def true_peak(samples, rate):
    """The peak of the signal the samples stand for (ITU-R BS.1770-4 Annex 2): the clip
    oversampled to at least 176 kHz and the largest magnitude of the result, full scale 1.0.
    Exact for the filter, and quick: a point is only interpolated where the samples around it could
    reach the largest value found so far (each result is bounded by the largest neighbour times the
    filter's absolute sum)."""
    factor = max(4, math.ceil(176400 / rate))
    filters = _phase_filters(factor)[1:]  # phase 0 is the sample itself
    gain = max(sum(abs(w) for w in h) for h in filters)
    n = len(samples)
    best = peak(samples)
    pad = [0.0] * _TAPS
    x = pad + list(samples) + pad
    # The largest magnitude of each window of 2 * _TAPS input samples (a sliding maximum).
    from collections import deque
    width = 2 * _TAPS
    window_max = [0.0] * (len(x) - width + 1)
    q = deque()
    for i, v in enumerate(x):
        a = abs(v)
        while q and abs(x[q[-1]]) <= a:
            q.pop()
        q.append(i)
        if q[0] <= i - width:
            q.popleft()
        if i >= width - 1:
            window_max[i - width + 1] = abs(x[q[0]])
    for i in range(n):  # the points between samples[i] and samples[i + 1]
        if window_max[i + 1] * gain <= best:
            continue
        seg = x[i + 1:i + 1 + width]
        for h in filters:
            y = abs(sum(w * s for w, s in zip(h, seg)))
            if y > best:
                best = y
    return best


def normalise(samples, rate, target):
    """`samples` scaled to `target` LUFS. Where that would push the true peak (between samples
    too) past -1 dBTP the peaks are rounded off by a soft limiter and the level is set again
    (loudness scales with the gain, so only a limited round needs a new measurement)."""
    return normalise_steps(samples, rate, target)[0]


def normalise_steps(samples, rate, target):
    """`normalise`, also giving the steps it took: ["gain", g] and ["limit", c] (c * tanh(x / c)),
    so a score can repeat them on the samples the game renders."""
    out = list(samples)
    steps = []
    for _ in range(8):
        level = integrated_loudness(out, rate)
        if level == float("-inf"):
            return out, steps
        gain = 10 ** ((target - level) / 20)
        out = [v * gain for v in out]
        steps.append(["gain", gain])
        sample_peak, tp = peak(out), true_peak(out, rate)
        if tp <= TRUE_PEAK_CEILING:
            return out, steps
        # tanh knee: the quiet part passes almost unchanged, peaks approach the knee. The knee sits
        # below the ceiling by the clip's overshoot between samples, so its true peak stays under.
        c = PEAK_CEILING * min(1.0, sample_peak / tp)
        out = [c * math.tanh(v / c) for v in out]
        steps.append(["limit", c])
    tp = true_peak(out, rate)
    if tp > TRUE_PEAK_CEILING:  # still over after the rounds: a little under the target instead
        gain = TRUE_PEAK_CEILING / tp
        out = [v * gain for v in out]
        steps.append(["gain", gain])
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
    print(f"{'clip':<52} {'class':<8} {'length s':>8} {'LUFS':>7} {'target':>7} {'peak dBFS':>9} {'dBTP':>6}  ok")
    bad = 0
    for rel in sorted(rows):
        samples, rate = read_clip(os.path.join(assets, rel))
        kind = kind_of("/" + rel.replace(os.sep, "/"))
        level = integrated_loudness(samples, rate)
        target = TARGETS[kind]
        pk = peak(samples)
        pk_db = 20 * math.log10(pk) if pk > 0 else float("-inf")
        tp = true_peak(samples, rate)
        tp_db = 20 * math.log10(tp) if tp > 0 else float("-inf")
        # A clip is off when its loudness leaves the window or its true peak passes -1 dBTP
        # (a resampler or decoder would clip it).
        ok = abs(level - target) <= TOLERANCE and tp <= TRUE_PEAK_CEILING * (1 + 1e-9)
        bad += 0 if ok else 1
        print(f"{rel:<52} {kind:<8} {len(samples) / rate:>8.2f} {level:>7.1f} {target:>7.1f} {pk_db:>9.1f} "
              f"{tp_db:>6.1f}  {'yes' if ok else 'NO'}")
    print(f"loudness: {len(rows)} clips, {len(rows) - bad} inside their window and under -1 dBTP, {bad} off")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())

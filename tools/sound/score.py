#!/usr/bin/env python3
"""Scores: music kept as the notes the synthesiser plays instead of as recorded samples.

A score is a small JSON file (`.score`) that the game renders to 16-bit mono samples when it
loads the clip, so a minute of music costs a few kilobytes to download instead of hundreds. The
game's renderer (src/engine/audio/score.cpp) does exactly what `render` below does, in the same
order of operations, so both give the same samples (within one step where the two maths
libraries round a sine or an exponential differently). The loop is summed in float (32-bit) in
both, rounded to float at each sum. The game also drops values below 1e-280 to zero as they
arise, so no denormal number slows it; no sample can show that.

File:
  {"format": "tarrowby-score", "version": 1, "rate": 22050, "samples": N,
   "patches": [...], "events": [[start, patch, value], ...], "post": [[op, x], ...]}
- `samples`: the loop's length; sound running past the end wraps to the start.
- a patch is one of
    {"type": "tone", "wave": "sine|square|pulse|tri|saw", "dur": s, "vol": v, "a": s, "d": s, "s": level, "r": s}
    {"type": "noise", "dur": s, "vol": v, "decay": per_s, "lowpass": 0..1}
    {"type": "kick", "vol": v}
- an event starts a patch at sample `start`; `value` is the MIDI note of a tone and the seed of
  a noise (unused by a kick). Events are summed in file order.
- `post` runs over the summed loop in order: ["gain", g] multiplies, ["limit", c] is the soft
  limiter c * tanh(x / c). The result is quantised to int(x * 32767), clamped to +-32767.
"""

import array
import json
import math

RATE = 22050
TAU = 2 * math.pi
WAVES = ("sine", "square", "pulse", "tri", "saw")


def midi(n):
    return 440.0 * 2 ** ((n - 69) / 12)


SINE_SIZE = 4096
# One turn of a sine, read with linear steps between entries (within 1e-7 of the sine, and much
# cheaper than computing it per sample).
SINE = [math.sin(TAU * i / SINE_SIZE) for i in range(SINE_SIZE + 1)]


def _osc(wave, p):
    """One sample of `wave` at phase p, 0 <= p < 1."""
    if wave == "sine":
        x = p * SINE_SIZE
        i = int(x)
        return SINE[i] + (SINE[i + 1] - SINE[i]) * (x - i)
    if wave == "square":
        return 1.0 if p < 0.5 else -1.0
    if wave == "pulse":
        return 1.0 if p < 0.25 else -1.0
    if wave == "tri":
        return 4 * p - 1 if p < 0.5 else 3 - 4 * p
    return 2 * p - 1  # saw


def adsr(t, dur, a, d, s, r):
    if t < a:
        return t / a
    if t < a + d:
        return 1 - (1 - s) * (t - a) / d
    if t < dur:
        return s
    if t < dur + r:
        return s * (1 - (t - dur) / r)
    return 0.0


def _noise_source(seed):
    """xorshift32: the same numbers in Python and in the game, for any seed."""
    x = (seed * 2654435761 + 0x9E3779B9) & 0xFFFFFFFF or 1

    def next_uniform():
        nonlocal x
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        return -1.0 + 2.0 * (x / 4294967296.0)

    return next_uniform


def event_samples(patch, value):
    """The samples one event adds, from its start."""
    kind = patch["type"]
    out = []
    if kind == "tone":
        freq, dur, r = midi(value), patch["dur"], patch["r"]
        wave, vol, a, d, s = patch["wave"], patch["vol"], patch["a"], patch["d"], patch["s"]
        step = freq / RATE
        ph = 0.0
        for i in range(int((dur + r) * RATE)):
            t = i / RATE
            ph += step
            if ph >= 1.0:
                ph -= math.floor(ph)
            out.append(_osc(wave, ph) * adsr(t, dur, a, d, s, r) * vol)
    elif kind == "noise":
        uniform = _noise_source(value)
        vol, decay, lowpass = patch["vol"], patch["decay"], patch["lowpass"]
        y = 0.0
        for i in range(int(patch["dur"] * RATE)):
            t = i / RATE
            y += lowpass * (uniform() - y)
            out.append(y * math.exp(-decay * t) * vol)
    elif kind == "kick":
        vol = patch["vol"]
        ph = 0.0
        for i in range(int(0.22 * RATE)):
            t = i / RATE
            ph += (50 + 110 * math.exp(-t * 30)) / RATE
            out.append(math.sin(TAU * ph) * math.exp(-t * 14) * vol)
    else:
        raise ValueError(kind)
    return out


class Score:
    """A loop being written: patches are shared by every event that plays them."""

    def __init__(self, seconds):
        self.samples = int(seconds * RATE)
        self.patches = []
        self._patch_index = {}
        self.events = []
        self.post = []

    def patch(self, **fields):
        key = json.dumps(fields, sort_keys=True)
        if key not in self._patch_index:
            self._patch_index[key] = len(self.patches)
            self.patches.append(dict(fields))
        return self._patch_index[key]

    def _start(self, start):
        return int(start * RATE) % self.samples  # a note past the end sounds from the loop's start

    def tone(self, start, note, wave, dur, vol, a, d, s, r):
        self.events.append([self._start(start), self.patch(type="tone", wave=wave, dur=dur, vol=vol, a=a, d=d, s=s, r=r),
                            note])

    def noise(self, start, seed, dur, vol, decay, lowpass):
        self.events.append([self._start(start), self.patch(type="noise", dur=dur, vol=vol, decay=decay, lowpass=lowpass),
                            seed])

    def kick(self, start, vol):
        self.events.append([self._start(start), self.patch(type="kick", vol=vol), 0])

    def to_json(self):
        return {"format": "tarrowby-score", "version": 1, "rate": RATE, "samples": self.samples,
                "patches": self.patches, "events": self.events, "post": self.post}


# The smallest normal float: a sum of the mix below it is stored as zero (see `mix`).
FLOAT_MIN = 2.0 ** -126


def mix(score):
    """The events summed into the loop, before `post`. The loop is kept in float (32-bit), as the
    game keeps it: each sum is computed in double and rounded to float as it is stored, and a sum
    below FLOAT_MIN is stored as a zero (of its sign), so the game never sums a denormal float."""
    n = score.samples
    buf = array.array("f", bytes(4 * n))
    for start, p, value in score.events:
        for k, v in enumerate(event_samples(score.patches[p], value)):
            j = (start + k) % n
            s = buf[j] + v
            buf[j] = s if abs(s) >= FLOAT_MIN else 0.0 * s
    return list(buf)


def apply_post(buf, post):
    for op, x in post:
        if op == "gain":
            buf = [v * x for v in buf]
        elif op == "limit":
            buf = [x * math.tanh(v / x) for v in buf]
        else:
            raise ValueError(op)
    return buf


def quantise(buf):
    return [max(-32767, min(32767, int(v * 32767))) for v in buf]


def render(score):
    """The 16-bit samples the game plays for `score`."""
    return quantise(apply_post(mix(score), score.post))


def load(path):
    with open(path, encoding="utf-8") as f:
        j = json.load(f)
    s = Score(0)
    s.samples, s.patches, s.events, s.post = j["samples"], j["patches"], j["events"], j["post"]
    return s


def write(path, score):
    with open(path, "w", encoding="utf-8") as f:
        json.dump(score.to_json(), f, separators=(",", ":"))
        f.write("\n")


if __name__ == "__main__":
    import struct
    import sys

    if len(sys.argv) != 4 or sys.argv[1] != "--render":
        print("usage: score.py --render SCORE OUT.s16   (16-bit little-endian mono samples)", file=sys.stderr)
        sys.exit(2)
    pcm = render(load(sys.argv[2]))
    with open(sys.argv[3], "wb") as f:
        f.write(struct.pack("<%dh" % len(pcm), *pcm))

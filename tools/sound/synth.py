#!/usr/bin/env python3
"""Synthesizes every sound of the game with the standard library only.

Short effects are written as WAV (16-bit mono, 22050 Hz). The looping enemy
sounds are encoded to OGG Vorbis with oggenc (or sox) when one of them is
installed, else kept as WAV; the game accepts either under the same resource
path. Music is written as scores (score.py: the notes, rendered by the game
when it loads them), a few kilobytes for a minute of music. Everything is
deterministic (seeded random).

Every clip is normalised to the integrated loudness of its class before it is written
(loudness.py: music -16 LUFS, effects -14, enemy calls -24); `loudness.py ASSETS_DIR`
measures the written files again.

Usage: synth.py ASSETS_DIR [--wav-only]
"""

import math
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import loudness  # noqa: E402  (beside this file)
import score  # noqa: E402

RATE = 22050
TAU = 2 * math.pi
ROOT = "AudioClips/Quillmark"


# ---------------------------------------------------------------- waveforms
def osc(kind, phase):
    p = phase % 1.0
    if kind == "sine":
        return math.sin(TAU * p)
    if kind == "square":
        return 1.0 if p < 0.5 else -1.0
    if kind == "pulse":
        return 1.0 if p < 0.25 else -1.0
    if kind == "tri":
        return 4 * p - 1 if p < 0.5 else 3 - 4 * p
    if kind == "saw":
        return 2 * p - 1
    raise ValueError(kind)


# The effects use the scores' pitch and envelope (score.py), so both sound alike.
midi = score.midi
adsr = score.adsr


class Track:
    """A mono buffer; with loop=True, sound running past the end wraps to the start."""

    def __init__(self, seconds, loop=False):
        self.n = int(seconds * RATE)
        self.buf = [0.0] * self.n
        self.loop = loop

    def add(self, start, samples, gain=1.0):
        i0 = int(start * RATE)
        for k, v in enumerate(samples):
            i = i0 + k
            if i >= self.n:
                if not self.loop:
                    break
                i %= self.n
            self.buf[i] += v * gain

    def normalize(self, peak):
        m = max(1e-9, max(abs(v) for v in self.buf))
        k = peak / m
        self.buf = [v * k for v in self.buf]
        return self


def tone(freq, dur, kind="square", vol=1.0, a=0.01, d=0.08, s=0.6, r=0.08, vib=0.0, slide=None):
    out = []
    ph = 0.0
    total = dur + r
    for i in range(int(total * RATE)):
        t = i / RATE
        f_ = freq if slide is None else freq + (slide - freq) * min(1.0, t / max(dur, 1e-6))
        if vib:
            f_ *= 1 + vib * math.sin(TAU * 5.5 * t)
        ph += f_ / RATE
        out.append(osc(kind, ph) * adsr(t, dur, a, d, s, r) * vol)
    return out


def noise(dur, vol=1.0, decay=30.0, seed=1, lowpass=1.0):
    rnd = random.Random(seed)
    out, y = [], 0.0
    for i in range(int(dur * RATE)):
        t = i / RATE
        y += lowpass * (rnd.uniform(-1, 1) - y)
        out.append(y * math.exp(-decay * t) * vol)
    return out


def kick(vol=1.0):
    out, ph = [], 0.0
    for i in range(int(0.22 * RATE)):
        t = i / RATE
        ph += (50 + 110 * math.exp(-t * 30)) / RATE
        out.append(math.sin(TAU * ph) * math.exp(-t * 14) * vol)
    return out


def write_wav(path, samples):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", max(-32767, min(32767, int(v * 32767)))) for v in samples))


# ---------------------------------------------------------------- music
SCALES = {"major": [0, 2, 4, 5, 7, 9, 11], "minor": [0, 2, 3, 5, 7, 8, 10], "mixo": [0, 2, 4, 5, 7, 9, 10]}


def chord_notes(root, quality):
    return [root, root + (3 if quality == "m" else 4), root + 7]


def song(key, scale, bpm, progression, lead="square", bass="tri", seed=1, swing=0.0, drums=True,
         lead_vol=0.5, echo=0.0, bell=False, min_seconds=62.0):
    """A loop of eight-bar sections, long enough (`min_seconds`) that a level rarely hears it
    twice: A, A with a varied tune, B on the progression turned by two chords, a break without
    drums and with a new tune, then A again; more sections repeat the pattern with new tunes.
    Written as a score (the notes), which the game renders when it loads the clip."""
    beat = 60.0 / bpm
    bar = 4 * beat
    bars = 8 * math.ceil(min_seconds / bar / 8)
    sc_ = score.Score(bars * bar)
    sc = SCALES[scale]

    def motif_for(s):
        rnd = random.Random(seed * 101 + s)
        out = []
        for _ in range(8):
            out.append(None if rnd.random() < 0.22 else rnd.choice([0, 1, 2, 2, 3, 4, 4, 5, 6]))
        return out

    # (motif seed, progression shift, drums) per section
    plan = [(0, 0, drums), (1, 0, drums), (2, 2, drums), (3, 1, False), (0, 0, drums)]
    sections = [plan[i % len(plan)] for i in range(bars // 8)]
    sections = [(m + 10 * (i // len(plan)) if i >= len(plan) else m, p, d) for i, (m, p, d) in enumerate(sections)]
    motifs = {}
    for b in range(bars):
        mseed, shift, with_drums = sections[b // 8]
        motif = motifs.setdefault(mseed, motif_for(mseed))
        root, qual = progression[(b + shift) % len(progression)]
        ch = chord_notes(key + root, qual)
        t0 = b * bar
        # bass: root on 1 and 3, fifth on 2 and 4
        for q in range(4):
            n = ch[0] - 24 if q % 2 == 0 else ch[2] - 24
            sc_.tone(t0 + q * beat, n, bass, beat * 0.8, 0.55 if with_drums else 0.4, 0.005, 0.05, 0.7, 0.05)
        # pad: soft chord on each half bar
        for h in range(2):
            for n in ch:
                sc_.tone(t0 + h * 2 * beat, n, "tri", beat * 1.8, 0.09, 0.06, 0.2, 0.6, 0.2)
        # lead: eighth notes from the motif, moved to fit the chord
        for step in range(8):
            deg = motif[(step + (b % 2) * 8 // 2) % 8]
            if deg is None:
                continue
            if b % 4 == 3 and step >= 6:
                deg = 0  # phrase end lands on the tonic of the chord
            n = key + 12 + sc[deg % 7]
            # snap to the nearest chord tone on strong steps
            if step % 2 == 0:
                cands = [c + 12 * o for c in ch for o in (0, 1)]
                n = min(cands, key=lambda c: abs(c - n))
            st = t0 + step * beat / 2 + (swing * beat / 2 if step % 2 else 0)
            kind = "sine" if bell or not with_drums else lead
            env = (0.003, 0.25, 0.0, 0.25) if bell or not with_drums else (0.008, 0.07, 0.55, 0.06)
            sc_.tone(st, n, kind, beat * 0.42, lead_vol, *env)
            if echo:
                sc_.tone(st + beat * 0.75, n, kind, beat * 0.42, lead_vol * echo, *env)
        if with_drums:
            for q in range(4):
                if q in (0, 2):
                    sc_.kick(t0 + q * beat, 0.8)
                else:
                    sc_.noise(t0 + q * beat, b * 7 + q, 0.16, 0.45, 22, 0.6)
                for e in range(2):
                    sc_.noise(t0 + q * beat + e * beat / 2, b * 31 + q * 3 + e, 0.04, 0.18, 90, 1.0)
    return sc_


def finish_score(sc_, res):
    """The score's level: the peak at 0.8, then the loudness of its class, as `emit` does for
    samples; the steps are stored so the game's render arrives at the same samples."""
    mixed = score.mix(sc_)
    k = 0.8 / max(1e-9, max(abs(v) for v in mixed))
    _, steps = loudness.normalise_steps([v * k for v in mixed], RATE,
                                        loudness.TARGETS[loudness.kind_of("/" + res)])
    sc_.post = [["gain", k]] + steps
    return sc_


def happy_birthday():
    """The first line of the traditional tune on a music box: it plays whenever a cake gift
    appears, so it stays a short cue (about 2.5 s)."""
    beat = 0.3
    notes = [(67, .75), (67, .25), (69, 1), (67, 1), (72, 1), (71, 2)]
    total = sum(d for _, d in notes) * beat + 0.6
    tr = Track(total)
    t = 0.05
    for n, d in notes:
        tr.add(t, tone(midi(n), d * beat * 0.9, "sine", 0.6, 0.003, 0.3, 0.15, 0.4))
        tr.add(t, tone(midi(n + 12), d * beat * 0.5, "sine", 0.18, 0.003, 0.15, 0.0, 0.2))
        t += d * beat
    return tr.normalize(0.75).buf


# ---------------------------------------------------------------- effects
def fx_shoot():
    return [a + b for a, b in zip(tone(900, 0.16, "square", 0.35, 0.002, 0.05, 0.4, 0.03, slide=260),
                                  noise(0.19, 0.5, 28, 2, 0.5))]


def fx_hit():
    tr = Track(0.3)
    tr.add(0, tone(520, 0.08, "square", 0.5, 0.001, 0.04, 0.3, 0.05, slide=1300))
    tr.add(0, noise(0.08, 0.6, 60, 3, 0.9))
    tr.add(0.06, tone(1300, 0.09, "tri", 0.5, 0.001, 0.05, 0.3, 0.08))
    return tr.normalize(0.8).buf


# Each gun's own shot and hit, so the five feel unlike each other; the shared pair above stays
# for a gun whose record names none.
def lowpassed(samples, k):
    out, y = [], 0.0
    for v in samples:
        y += k * (v - y)
        out.append(y)
    return out


def fx_sling_shoot():
    """The rubber lets go: a short snap and a light whip of air."""
    tr = Track(0.22)
    tr.add(0, noise(0.06, 0.7, 50, 51, 0.45))
    tr.add(0, tone(320, 0.09, "tri", 0.7, 0.002, 0.04, 0.5, 0.05, slide=140))
    tr.add(0.02, noise(0.18, 0.4, 14, 52, 0.3))
    return tr.normalize(0.8).buf


def fx_sling_hit():
    """A pebble on a target: a dry knock with a little bounce."""
    tr = Track(0.2)
    tr.add(0, noise(0.04, 0.45, 80, 53, 0.4))
    tr.add(0, tone(600, 0.08, "sine", 0.8, 0.003, 0.04, 0.75, 0.04, slide=380))
    tr.add(0.08, tone(760, 0.07, "sine", 0.6, 0.003, 0.03, 0.7, 0.04, slide=520))
    return tr.normalize(0.8).buf


def fx_bow_shoot():
    """The string twangs and the arrow hisses away."""
    tr = Track(0.4)
    for h, g in ((1, 0.7), (2, 0.3), (3, 0.15)):
        tr.add(0, tone(196 * h, 0.02, "sine", g, 0.001, 0.25, 0.0, 0.25, vib=0.01))
    hiss = noise(0.3, 0.3, 9, 54, 0.8)
    tr.add(0.01, [v * min(1.0, 30 * i / len(hiss)) for i, v in enumerate(hiss)])
    return tr.normalize(0.8).buf


def fx_bow_hit():
    """The arrow sticks: a woody thunk."""
    tr = Track(0.3)
    tr.add(0, noise(0.03, 0.6, 100, 55, 0.4))
    tr.add(0, tone(240, 0.1, "tri", 0.8, 0.002, 0.05, 0.5, 0.08, slide=150))
    tr.add(0.005, tone(1100, 0.02, "sine", 0.25, 0.001, 0.02, 0.0, 0.03))
    return tr.normalize(0.8).buf


def fx_cannon_shoot():
    """A deep boom with smoke: the heaviest of the guns."""
    tr = Track(0.6)
    out, ph = [], 0.0
    for i in range(int(0.45 * RATE)):
        t = i / RATE
        ph += (45 + 120 * math.exp(-t * 25)) / RATE
        out.append(math.sin(TAU * ph) * math.exp(-t * 7))
    tr.add(0, out, 0.9)
    tr.add(0, lowpassed(noise(0.5, 1.0, 8, 56, 1.0), 0.12), 1.2)
    tr.add(0, noise(0.03, 0.4, 90, 57, 0.4))
    return tr.normalize(0.8).buf


def fx_cannon_hit():
    """The ball bursts the target: a round thump and rumble."""
    tr = Track(0.5)
    tr.add(0, kick(0.9))
    tr.add(0, lowpassed(noise(0.4, 1.0, 10, 58, 1.0), 0.2), 1.0)
    return tr.normalize(0.8).buf


def fx_rocket_shoot():
    """Ignition and a rising whoosh."""
    tr = Track(0.55)
    rush = lowpassed(noise(0.5, 1.0, 0, 59, 1.0), 0.25)
    n = len(rush)
    tr.add(0, [v * math.sin(math.pi * i / n) ** 0.7 for i, v in enumerate(rush)], 0.9)
    tr.add(0, tone(160, 0.4, "saw", 0.25, 0.02, 0.1, 0.7, 0.08, slide=620))
    return tr.normalize(0.8).buf


def fx_rocket_hit():
    """A bang with crackling sparks after it."""
    tr = Track(0.5)
    tr.add(0, lowpassed(noise(0.25, 1.0, 12, 60, 1.0), 0.3))
    rnd = random.Random(61)
    for k in range(6):
        tr.add(0.06 + k * 0.045 + rnd.uniform(0, 0.02), noise(0.02, 0.45, 120, 62 + k, 0.45))
    return tr.normalize(0.8).buf


def fx_missile_shoot():
    """A quick, high zip: the lightest and fastest."""
    tr = Track(0.25)
    tr.add(0, tone(700, 0.12, "tri", 0.6, 0.001, 0.04, 0.6, 0.03, slide=1900))
    tr.add(0, noise(0.14, 0.35, 25, 63, 0.6))
    return tr.normalize(0.8).buf


def fx_missile_hit():
    """A bright electric crack."""
    tr = Track(0.3)
    tr.add(0, tone(1500, 0.12, "tri", 0.6, 0.001, 0.03, 0.5, 0.05, slide=300, vib=0.05))
    tr.add(0, noise(0.08, 0.6, 45, 64, 0.7))
    return tr.normalize(0.8).buf


GUN_SOUNDS = {
    "sling": (fx_sling_shoot, fx_sling_hit), "bow": (fx_bow_shoot, fx_bow_hit),
    "cannon": (fx_cannon_shoot, fx_cannon_hit), "rocket": (fx_rocket_shoot, fx_rocket_hit),
    "missile": (fx_missile_shoot, fx_missile_hit),
}


def arpeggio(notes, step, kind="tri", vol=0.5, hold=0.12, tail=0.3):
    tr = Track(len(notes) * step + hold + tail)
    for i, n in enumerate(notes):
        tr.add(i * step, tone(midi(n), hold, kind, vol, 0.003, 0.06, 0.5, 0.15))
    return tr.normalize(0.75).buf


def fx_sad():
    tr = Track(1.2)
    tr.add(0, tone(midi(67), 0.3, "square", 0.4, 0.01, 0.1, 0.6, 0.05, vib=0.01))
    tr.add(0.35, tone(midi(66), 0.3, "square", 0.4, 0.01, 0.1, 0.6, 0.05, vib=0.01))
    tr.add(0.7, tone(midi(65), 0.4, "square", 0.4, 0.01, 0.1, 0.6, 0.1, vib=0.03, slide=midi(62)))
    return tr.normalize(0.6).buf


def fx_complete():
    tr = Track(2.2)
    for i, n in enumerate((60, 64, 67, 72)):
        tr.add(i * 0.11, tone(midi(n), 0.1, "square", 0.4, 0.003, 0.05, 0.5, 0.05))
    for n in (72, 76, 79):
        tr.add(0.5, tone(midi(n), 1.1, "tri", 0.35, 0.01, 0.3, 0.6, 0.5))
    tr.add(0.5, tone(midi(84), 0.9, "square", 0.18, 0.01, 0.2, 0.5, 0.4, vib=0.006))
    tr.add(0.5, noise(0.5, 0.2, 6, 9, 1.0))
    return tr.normalize(0.8).buf


def fx_click():
    return [a + b for a, b in zip(tone(1500, 0.02, "sine", 0.6, 0.001, 0.01, 0.3, 0.02),
                                  noise(0.03, 0.3, 120, 4, 1.0))]


def fx_countdown():
    return tone(880, 0.09, "square", 0.35, 0.002, 0.03, 0.6, 0.05)


# enemy sounds: quiet loops, mostly silence, a short call at the start
def loop_with(call_samples, length):
    tr = Track(length, loop=True)
    tr.add(0.05, call_samples)
    return tr.normalize(0.28).buf


def call_chirp():
    tr = Track(0.5)
    tr.add(0, tone(2200, 0.06, "sine", 0.6, 0.002, 0.02, 0.6, 0.02, slide=3200))
    tr.add(0.12, tone(2400, 0.07, "sine", 0.6, 0.002, 0.02, 0.6, 0.02, slide=3400))
    return tr.buf


def call_buzz():
    out = tone(190, 0.6, "saw", 0.5, 0.08, 0.1, 0.8, 0.15)
    return [v * (0.6 + 0.4 * math.sin(TAU * 22 * i / RATE)) for i, v in enumerate(out)]


def call_flutter():
    tr = Track(0.6)
    for k in range(5):
        tr.add(k * 0.1, noise(0.05, 0.5, 50, 20 + k, 0.3))
    return tr.buf


def call_squeak():
    return tone(900, 0.18, "tri", 0.6, 0.01, 0.05, 0.7, 0.05, slide=1500, vib=0.02)


def call_whoosh():
    out = noise(0.9, 1.0, 0, 5, 0.08)
    n = len(out)
    return [v * math.sin(math.pi * i / n) for i, v in enumerate(out)]


def call_bubbles():
    tr = Track(0.8)
    rnd = random.Random(8)
    for k in range(4):
        f0 = rnd.uniform(500, 900)
        tr.add(k * 0.15 + rnd.uniform(0, 0.05), tone(f0, 0.05, "sine", 0.6, 0.002, 0.02, 0.5, 0.02, slide=f0 * 2.2))
    return tr.buf


def call_click():
    tr = Track(0.4)
    for k in range(3):
        tr.add(k * 0.09, noise(0.02, 0.8, 150, 30 + k, 1.0))
    return tr.buf


def call_wooo():
    return tone(330, 0.9, "sine", 0.6, 0.2, 0.1, 0.8, 0.3, vib=0.03, slide=260)


def call_hoot():
    tr = Track(0.9)
    tr.add(0, tone(420, 0.18, "sine", 0.6, 0.04, 0.05, 0.8, 0.08, slide=380))
    tr.add(0.35, tone(400, 0.3, "sine", 0.6, 0.04, 0.05, 0.8, 0.1, slide=340))
    return tr.buf


def call_twinkle():
    tr = Track(0.8)
    for k, n in enumerate((88, 91, 95)):
        tr.add(k * 0.09, tone(midi(n), 0.05, "sine", 0.5, 0.002, 0.2, 0.0, 0.25))
    return tr.buf


def call_beep():
    tr = Track(0.6)
    for k, f0 in enumerate((1200, 900, 1500)):
        tr.add(k * 0.12, tone(f0, 0.07, "square", 0.35, 0.002, 0.02, 0.7, 0.02))
    return tr.buf


def die_pop():
    tr = Track(0.35)
    tr.add(0, noise(0.06, 0.9, 70, 41, 1.0))
    tr.add(0, tone(700, 0.06, "sine", 0.7, 0.001, 0.03, 0.4, 0.05, slide=200))
    return tr.normalize(0.75).buf


def die_splash():
    out = noise(0.45, 0.9, 8, 42, 0.25)
    return [v + 0.3 * math.sin(TAU * (300 + 900 * i / len(out)) * i / RATE) * math.exp(-10 * i / RATE)
            for i, v in enumerate(out)]


def die_poof():
    out = noise(0.35, 1.0, 10, 43, 0.12)
    n = len(out)
    return [v * min(1.0, 12 * i / n) for i, v in enumerate(out)]


def die_zap():
    return tone(1800, 0.22, "square", 0.4, 0.002, 0.05, 0.6, 0.05, slide=150)


def die_boing():
    return tone(220, 0.3, "tri", 0.6, 0.005, 0.05, 0.7, 0.1, vib=0.08, slide=520)


# ---------------------------------------------------------------- output
def encode_ogg(wav_path, ogg_path):
    if shutil.which("oggenc"):
        r = subprocess.run(["oggenc", "-Q", "-q", "2", "--serial", "1", "-o", ogg_path, wav_path])
        return r.returncode == 0
    if shutil.which("sox"):
        r = subprocess.run(["sox", wav_path, "-C", "2", ogg_path], stderr=subprocess.DEVNULL)
        return r.returncode == 0
    return False


def emit_score(assets, res, sc_):
    base = os.path.join(assets, res)
    for ext in (".wav", ".ogg", ".score"):
        if os.path.exists(base + ext):
            os.remove(base + ext)
    os.makedirs(os.path.dirname(base), exist_ok=True)
    score.write(base + ".score", finish_score(sc_, res))


def emit(assets, res, samples, ogg, wav_only):
    samples = loudness.normalise(samples, RATE, loudness.TARGETS[loudness.kind_of("/" + res)])
    base = os.path.join(assets, res)
    for ext in (".wav", ".ogg", ".score"):
        if os.path.exists(base + ext):
            os.remove(base + ext)
    if ogg and not wav_only:
        with tempfile.TemporaryDirectory() as td:
            tmp = os.path.join(td, "x.wav")
            write_wav(tmp, samples)
            os.makedirs(os.path.dirname(base), exist_ok=True)
            if encode_ogg(tmp, base + ".ogg"):
                return
    write_wav(base + ".wav", samples)


def main():
    assets = sys.argv[1]
    wav_only = "--wav-only" in sys.argv
    music = {
        "BackgroundMusics/daft_cat": song(55, "mixo", 124, [(0, ""), (-2, ""), (5, ""), (0, "")], "pulse", "square",
                                          seed=4, swing=0.25, lead_vol=0.45),
        "BackgroundMusics/meadow_theme": song(60, "major", 140, [(0, ""), (7, ""), (9, "m"), (5, "")], "square",
                                              seed=11, lead_vol=0.42),
        "BackgroundMusics/reef_theme": song(53, "major", 108, [(0, ""), (9, "m"), (5, ""), (7, "")], "sine",
                                            seed=23, drums=True, lead_vol=0.5, echo=0.35, bell=True),
        "BackgroundMusics/woods_theme": song(57, "minor", 118, [(0, "m"), (8, ""), (3, ""), (7, "")], "tri",
                                             seed=37, swing=0.15, lead_vol=0.55, echo=0.3),
        "BackgroundMusics/sky_theme": song(62, "major", 150, [(0, ""), (7, ""), (9, "m"), (5, "")], "pulse",
                                           seed=51, lead_vol=0.4),
    }
    loops = {
        "Enemies/Display/chirp": loop_with(call_chirp(), 2.6), "Enemies/Display/buzz": loop_with(call_buzz(), 2.4),
        "Enemies/Display/flutter": loop_with(call_flutter(), 2.8), "Enemies/Display/squeak": loop_with(call_squeak(), 3.0),
        "Enemies/Display/whoosh": loop_with(call_whoosh(), 3.2), "Enemies/Display/bubbles": loop_with(call_bubbles(), 2.6),
        "Enemies/Display/click": loop_with(call_click(), 2.2), "Enemies/Display/wooo": loop_with(call_wooo(), 3.4),
        "Enemies/Display/hoot": loop_with(call_hoot(), 3.2), "Enemies/Display/twinkle": loop_with(call_twinkle(), 2.8),
        "Enemies/Display/beep": loop_with(call_beep(), 2.6),
    }
    shots = {
        "Guns/gun_shoot": fx_shoot(), "Guns/gun_hit": fx_hit(),
        "Gifs/gif-fun": arpeggio([72, 76, 79, 84, 88], 0.06, "tri", 0.5, 0.08, 0.25),
        "Gifs/gif-sad": fx_sad(), "Gifs/level-complete": fx_complete(),
        "UI/button_click": fx_click(), "UI/countdown": fx_countdown(),
        "Enemies/Die/pop": die_pop(), "Enemies/Die/splash": die_splash(), "Enemies/Die/poof": die_poof(),
        "Enemies/Die/zap": die_zap(), "Enemies/Die/boing": die_boing(),
    }
    for gid, (shoot, hit) in GUN_SOUNDS.items():
        shots[f"Guns/{gid}_shoot"] = shoot()
        shots[f"Guns/{gid}_hit"] = hit()
    for name, s in music.items():
        emit_score(assets, f"{ROOT}/{name}", s)
    for name, s in loops.items():
        emit(assets, f"{ROOT}/{name}", s, True, wav_only)
    # the birthday cue is compressed like the music
    emit(assets, f"{ROOT}/Gifs/happy-birthday", happy_birthday(), True, wav_only)
    for name, s in shots.items():
        emit(assets, f"{ROOT}/{name}", s, False, wav_only)
    print(f"sound: {len(music)} music loops, {len(loops)} enemy loops, {len(shots) + 1} effects")


if __name__ == "__main__":
    main()

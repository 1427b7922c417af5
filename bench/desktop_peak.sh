#!/usr/bin/env bash
# Peak memory of the Release game in a window over the golden play-through (logo, selection, a
# level, its result): bench/desktop_peak.py samples the process and splits off the mapped libraries
# of software GL. With --heaptrack the run is also recorded by heaptrack (slower) and the heap at its
# peak is split into what software GL allocates for itself and what the game does.
# Needs a display (e.g. DISPLAY=:99 with an Xvfb); builds build/release when missing.
# Usage: bench/desktop_peak.sh [RUNS] [--heaptrack]
set -euo pipefail
cd "$(dirname "$0")/.."
[[ -n ${DISPLAY:-}${WAYLAND_DISPLAY:-} ]] || { echo "desktop_peak: needs a display (DISPLAY=:99 with an Xvfb)" >&2; exit 1; }
if [[ ! -x build/release/tarrowby ]]; then
  cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DTARROWBY_SANITIZE=OFF > /dev/null
  cmake --build build/release -j4 --target tarrowby
fi
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
runs=1 heaptrack=0
for arg in "$@"; do
  if [[ $arg == --heaptrack ]]; then heaptrack=1; else runs=$arg; fi
done
game=(build/release/tarrowby --window 1280x720 --seed 1 --data-dir "$data"
  --script tests/scenarios/golden/first_level.script)
for ((run = 1; run <= runs; run++)); do
  rm -rf "${data:?}"/*
  python3 bench/desktop_peak.py -- "${game[@]}"
done
if ((heaptrack)); then
  rm -rf "${data:?}"/*
  heaptrack -o "$data/run" "${game[@]}" > /dev/null 2>&1
  python3 bench/desktop_peak.py --heaptrack "$data"/run.*
fi

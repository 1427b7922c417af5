#!/usr/bin/env python3
"""Peak memory of a desktop run in a window: runs the command after `--`, reads its
/proc/PID/smaps every 40 ms and prints the largest resident set seen, split into the mapped
libraries of software GL (Mesa's swrast/gallium, LLVM, GLX), the process heap and the rest.
Memory software GL allocates for itself (texture copies, compiled shaders) is in the heap; with
--heaptrack FILE (a heaptrack recording of the same run) the heap at its own peak is split too,
by whether its largest allocation sites are in software GL or in the game.
Usage: bench/desktop_peak.py -- COMMAND [ARGS...]
       bench/desktop_peak.py --heaptrack FILE.zst"""
import collections
import re
import subprocess
import sys
import tempfile
import time

GL_LIBRARY = re.compile(r"swrast|gallium|LLVM|libGLX|libGL\.|libglapi|libEGL|libdrm|libgbm")
MAPPING = re.compile(r"^[0-9a-f]+-[0-9a-f]+ ")


def sample(pid):
    groups = collections.Counter()
    name = ""
    with open(f"/proc/{pid}/smaps") as smaps:
        for line in smaps:
            if MAPPING.match(line):
                parts = line.split(None, 5)
                name = parts[5].strip() if len(parts) > 5 else ""
            elif line.startswith("Rss:"):
                kb = int(line.split()[1])
                if GL_LIBRARY.search(name):
                    groups["software GL libraries"] += kb
                elif name == "[heap]":
                    groups["heap"] += kb
                else:
                    groups["other"] += kb
    return groups


def split_heap(recording):
    """The heap at its peak from a heaptrack recording: (total, software GL's, the game's) in MB."""
    text = subprocess.run(["heaptrack_print", "-f", recording, "--print-peaks", "1", "--print-allocators", "0",
                           "--print-temporary", "0", "--print-leaks", "0", "-n", "1000", "-s", "0"],
                          capture_output=True, text=True, check=True).stdout
    units = {"": 1 / 1048576, "K": 1 / 1024, "M": 1, "G": 1024}
    size = r"([0-9.]+)([KMG]?)"
    lines = text.splitlines()
    gl = game = 0.0
    for i, line in enumerate(lines):
        m = re.match(size + r" peak memory consumed over", line)
        if not m or i + 2 >= len(lines):
            continue
        mb = float(m.group(1)) * units[m.group(2)]
        site, module = lines[i + 1], lines[i + 2]
        # Unnamed sites in no known module are code software GL compiled at run time.
        if GL_LIBRARY.search(module) or ("??" in module and site.startswith("0x")):
            gl += mb
        else:
            game += mb
    total = re.search(r"peak heap memory consumption: " + size, text)
    return float(total.group(1)) * units[total.group(2)], gl, game


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--heaptrack":
        total, gl, game = split_heap(sys.argv[2])
        print(f"heap peak {total:.1f} MB: software GL's own {gl:.1f} MB, the game's {game:.1f} MB")
        return
    if "--" not in sys.argv:
        sys.exit(__doc__)
    command = sys.argv[sys.argv.index("--") + 1:]
    started = time.monotonic()
    log = tempfile.TemporaryFile(mode="w+")
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=log)
    peak, at = collections.Counter(), 0.0
    while process.poll() is None:
        try:
            groups = sample(process.pid)
        except (FileNotFoundError, ProcessLookupError):
            break
        if sum(groups.values()) > sum(peak.values()):
            peak, at = groups, time.monotonic() - started
        time.sleep(0.04)
    if process.wait() != 0:
        log.seek(0)
        sys.stderr.write(log.read()[-4000:])
        sys.exit(f"desktop_peak: the run failed (exit {process.returncode})")
    total = sum(peak.values()) / 1024
    gl = peak["software GL libraries"] / 1024
    print(f"peak resident {total:.1f} MB at {at:.1f} s: software GL libraries {gl:.1f} MB, "
          f"heap {peak['heap'] / 1024:.1f} MB, other {peak['other'] / 1024:.1f} MB; "
          f"without the GL libraries {total - gl:.1f} MB")


if __name__ == "__main__":
    main()

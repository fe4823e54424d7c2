#!/usr/bin/env python3
"""Times shell commands in turn (A B C A B C ...) and prints the median wall time of each
and its ratio to the first, so that one run's ratios hold while the machine's speed drifts.
Every timed command starts after a sync, with nothing of the one before waiting to be written.
Also the peak resident memory of each command (the largest of its runs, the command and the
children it waited for). With TIMEIT_LOG set, appends "ROW<tab>NAME<tab>MS<tab>PEAK_MB" lines to
that file (ROW from TIMEIT_ROW)."""
import os
import statistics
import subprocess
import sys
import time


def main():
    runs = int(sys.argv[1])
    pairs = sys.argv[2:]
    names, commands = pairs[0::2], pairs[1::2]
    times = [[] for _ in commands]
    peaks = [0 for _ in commands]
    for i, cmd in enumerate(commands):  # warm-up, also checks that each works
        r = subprocess.run(cmd, shell=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if r.returncode != 0:
            print(f"  {names[i]}: FAILED ({r.stderr.decode().strip()[:200]})")
            times[i] = None
    for _ in range(runs):
        for i, cmd in enumerate(commands):
            if times[i] is None:
                continue
            # Writes a command left in the cache go to disk before the next one is timed, so
            # that no tool pays for another's write-back.
            os.sync()
            start = time.perf_counter()
            child = subprocess.Popen(cmd, shell=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            _, _, usage = os.wait4(child.pid, 0)
            times[i].append(time.perf_counter() - start)
            peaks[i] = max(peaks[i], usage.ru_maxrss // 1024)
    base = statistics.median(times[0]) if times[0] else None
    for name, t, peak in zip(names, times, peaks):
        if not t:
            continue
        m = statistics.median(t)
        ratio = f"{m / base:6.2f}" if base else "   n/a"
        print(f"  {name:<28} median {m * 1000:8.1f} ms   ratio to ravlo {ratio}   peak {peak} MB")
        log = os.environ.get("TIMEIT_LOG")  # one line per tool for a summary table
        if log:
            with open(log, "a") as f:
                f.write(f"{os.environ.get('TIMEIT_ROW', '')}\t{name}\t{m * 1000:.1f}\t{peak}\n")


if __name__ == "__main__":
    main()

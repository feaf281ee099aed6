#!/usr/bin/env python3
"""Checks that no case of the scaling benchmark grows faster than its input.

Runs drusk-scaling (or reads its JSON output) and, for each case, compares the CPU time at each
size with the time at the size ten times smaller: ten times the input may cost about ten times
the time (up to --slack times that: the largest inputs no longer fit the caches), never the
hundred times that a quadratic path would. Each size counts with the least time of its
repetitions, the one that other work on the machine disturbed least. The cases that weigh a set
on a hostile file (rss_per_byte: the resident memory of a fresh process beyond one on the
smallest file, per byte of the file) must stay within --memory-bound bytes per byte at every
size of at least --weighed-from bytes, where a page or two no longer decide the figure; each size
counts with the most of its repetitions. Exits 1 when a step costs more or a set takes more
memory. Standard library only.
"""

import argparse
import collections
import json
import subprocess
import sys


def load(args):
    if args.json:
        with open(args.json, encoding="utf-8") as source:
            return json.load(source)
    command = [args.benchmark, "--benchmark_format=json",
               f"--benchmark_repetitions={args.repetitions}"] + args.benchmark_args
    return json.loads(subprocess.run(command, check=True, stdout=subprocess.PIPE).stdout)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--benchmark", default="build/bench/bench/drusk-scaling")
    parser.add_argument("--json", help="read this output of drusk-scaling instead of running it")
    parser.add_argument("--slack", type=float, default=2.0,
                        help="how much more than proportional one step may cost")
    parser.add_argument("--repetitions", type=int, default=3)
    parser.add_argument("--memory-bound", type=float, default=20.0,
                        help="the most resident memory a set may take per byte of its file")
    parser.add_argument("--weighed-from", type=int, default=1_000_000,
                        help="the least file size, in bytes, whose memory is held to the bound")
    parser.add_argument("benchmark_args", nargs="*", help="passed on to drusk-scaling")
    args = parser.parse_args()

    series = collections.defaultdict(dict)
    memory = collections.defaultdict(dict)
    for run in load(args)["benchmarks"]:
        if run.get("run_type") != "iteration":
            continue
        name, _, size = run["name"].partition("/")
        times = series[name]
        times[int(size)] = min(times.get(int(size), run["cpu_time"]), run["cpu_time"])
        if "rss_per_byte" in run:
            weights = memory[name]
            weights[int(size)] = max(weights.get(int(size), 0.0), run["rss_per_byte"])

    failed = check_times(series, args.slack)
    failed |= check_memory(memory, args.memory_bound, args.weighed_from)
    sys.exit(1 if failed else 0)


def check_times(series, slack):
    """Prints each step of each case; true when one grows faster than its input allows."""
    failed = False
    print(f"{'case':26} {'size':>9} {'cpu ms':>10} {'x input':>8} {'x time':>8}  verdict")
    for name, times in series.items():
        sizes = sorted(times)
        for smaller, larger in zip(sizes, sizes[1:]):
            growth = larger / smaller
            cost = times[larger] / times[smaller]
            ok = cost <= growth * slack
            failed |= not ok
            print(f"{name:26} {larger:9d} {times[larger]:10.3f} {growth:8.0f} {cost:8.2f}  "
                  f"{'ok' if ok else 'SUPERLINEAR'}")
    return failed


def check_memory(memory, bound, weighed_from):
    """Prints the memory per byte of each weighed case; true when one passes the bound."""
    failed = False
    if memory:
        print(f"\n{'case':26} {'size':>9} {'rss/byte':>9}  verdict (bound {bound:g})")
    for name, weights in memory.items():
        for size in sorted(weights):
            held = size >= weighed_from
            within = not held or weights[size] <= bound
            failed |= not within
            verdict = ("ok" if within else "TOO MUCH") if held else "not held (small)"
            print(f"{name:26} {size:9d} {weights[size]:9.1f}  {verdict}")
    return failed


if __name__ == "__main__":
    main()

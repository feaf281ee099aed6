#!/usr/bin/env python3
"""Checks that no case of the scaling benchmark grows faster than its input.

Runs drusk-scaling (or reads its JSON output) and, for each case, compares the CPU time at each
size with the time at the size ten times smaller: ten times the input may cost about ten times
the time (up to --slack times that: the largest inputs no longer fit the caches), never the
hundred times that a quadratic path would. Each size counts with the least time of its
repetitions, the one that other work on the machine disturbed least. Exits 1 when a step costs
more. Standard library only.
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
    parser.add_argument("benchmark_args", nargs="*", help="passed on to drusk-scaling")
    args = parser.parse_args()

    series = collections.defaultdict(dict)
    for run in load(args)["benchmarks"]:
        if run.get("run_type") != "iteration":
            continue
        name, _, size = run["name"].partition("/")
        times = series[name]
        times[int(size)] = min(times.get(int(size), run["cpu_time"]), run["cpu_time"])

    failed = False
    print(f"{'case':26} {'size':>9} {'cpu ms':>10} {'x input':>8} {'x time':>8}  verdict")
    for name, times in series.items():
        sizes = sorted(times)
        for smaller, larger in zip(sizes, sizes[1:]):
            growth = larger / smaller
            cost = times[larger] / times[smaller]
            ok = cost <= growth * args.slack
            failed |= not ok
            print(f"{name:26} {larger:9d} {times[larger]:10.3f} {growth:8.0f} {cost:8.2f}  "
                  f"{'ok' if ok else 'SUPERLINEAR'}")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()

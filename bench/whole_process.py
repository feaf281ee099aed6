#!/usr/bin/env python3
"""Times whole invocations of drusk-control against the lower bound of one invocation.

Both programs run on the same scratch copy of a realistic board, inside it as their root (they
read fixed paths), in alternation: each pair times one run of each, the order swapped from pair
to pair, and the result is the median of the per-pair ratios, so that the machine's drifting
speed cancels out. Also reports user-space instructions (callgrind, on the test-only rooted
build, since valgrind cannot follow a program into another root), peak resident memory and the
size of the binary, each against its target, and the page faults of each program (tool/bound),
which cost about 20 µs each in a virtual machine and so often matter more than instructions.
Standard library only; needs root or unprivileged user namespaces (it re-runs itself under
`unshare --map-root-user` then).
"""

import argparse
import itertools
import json
import os
import re
import resource  # noqa: F401  os.wait4 needs it, and it cannot be imported inside the root
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

# (name, command-lines of drusk-control, arguments of the lower bound, kind).
# A set that stores the value already there writes nothing, so a set case alternates between
# two command-lines that each change the files; the lower bound always writes. A set's lower
# bound replaces the same files as the command: set-pinout writes the pin-out state file too,
# set-i2c-fast-mode the control file too. "OVERLAYS" stands for the line that the command leaves
# in the boot environment file. The unchanged set stores the value that the set case before it
# leaves (its first run puts it there), so it writes nothing and its bound is a get.
CASES = [
    ("get-console", [["get-console"]], ["get", "console"], "get"),
    ("get-custom-port 1", [["get-custom-port", "1"]], ["get", "custom_pinout"], "get"),
    ("set-console", [["set-console", "ttyS0"], ["set-console", "ttyS1"]],
     ["set", "console", "ttyS0"], "set"),
    ("set-console, unchanged", [["set-console", "ttyS0"]], ["get", "console"], "unchanged"),
    ("set-pinout 2", [["set-pinout", "2"], ["set-pinout", "3"]],
     ["set", "overlays", "OVERLAYS", "/etc/drusk-control/drusk-pinout"], "set"),
    ("set-i2c-fast-mode 2 true", [["set-i2c-fast-mode", "2", "true"],
                                  ["set-i2c-fast-mode", "2", "false"]],
     ["set", "overlays", "OVERLAYS", "/etc/drusk-control/drusk-control.yml"], "set"),
]

TARGETS = {"get": 1.25, "set": 1.10, "unchanged": 1.10}
MAX_GET_INSTRUCTIONS = 250_000
MAX_BINARY_BYTES = 1_500_000
MAX_RSS_KIB = 2048

ENV_PATH = "boot/druskEnv.txt"
CONTROL_PATH = "etc/drusk-control/drusk-control.yml"

# What a board's boot environment holds beside the keys that drusk-control edits.
EXTRA_ENV = """\
# Root file system and kernel command line.
rootflags=noatime,commit=600
extraargs=cma=256M net.ifnames=0 coherent_pool=2M
extraboardargs=
fdtfile=drusk/drusk-board-v2.dtb
fdt_overlay_dir=/boot/dtb/drusk/overlay
user_overlays=
param_spidev_spi_bus=1
param_spidev_spi_cs=0
param_spidev_max_freq=10000000
param_uart3_rtscts=false
# USB and storage.
usbquirks=0x0bda:0x8153:k
docker_optimizations=on
disp_mode=1920x1080p60
earlycon=on
initrd_addr=0x6000000
kernel_addr=0x4000000
fdt_addr=0x4080000
ramdisk=uInitrd
kernel=Image
boot_partition=1
rootfs_partition=2
watchdog=on
watchdog_timeout=16
"""

EXTRA_PINOUTS = [
    "uart3 spi1 pwm1",
    "spi1 spi2 i2c2",
    "uart2 i2c2 i2c3 pwm2",
    "can0 uart3 spi1",
    "pwm1 pwm2 pwm3",
]


def enlarge(root):
    """Makes the example board as large as a real one: more keys, more pin-outs and ports."""
    with open(os.path.join(root, ENV_PATH), "a", encoding="utf-8") as env:
        env.write(EXTRA_ENV)
    with open(os.path.join(root, CONTROL_PATH), encoding="utf-8") as control:
        text = control.read()
    extra = "".join(f"    - {item}\n" for item in EXTRA_PINOUTS)
    text = text.replace("custom_pinout:\n", extra + "custom_pinout:\n", 1)
    text = text.replace("i2c_fast_mode:\n", '    - pwm2\n    - ""\n    - can0\ni2c_fast_mode:\n', 1)
    with open(os.path.join(root, CONTROL_PATH), "w", encoding="utf-8") as control:
        control.write(text)


def overlays_line(root):
    with open(os.path.join(root, ENV_PATH), encoding="utf-8") as env:
        for line in env:
            if line.startswith("overlays="):
                return line[len("overlays="):].rstrip("\n")
    raise SystemExit("the boot environment file lost its overlays line")


def spawn(argv, stdout_fd):
    """Runs argv to its end; returns wall and CPU nanoseconds."""
    start = time.perf_counter_ns()
    pid = os.posix_spawn(argv[0], argv, {}, file_actions=[(os.POSIX_SPAWN_DUP2, stdout_fd, 1)])
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter_ns() - start
    if status != 0:
        raise SystemExit(f"{' '.join(argv)} failed with status {status}")
    return wall, round((usage.ru_utime + usage.ru_stime) * 1e9)


def memory(argv, stdout_fd):
    """Peak resident memory in KiB and page faults of one run of argv, through /peak-rss."""
    read_end, write_end = os.pipe()
    pid = os.posix_spawn("/peak-rss", ["/peak-rss"] + argv, {}, file_actions=[
        (os.POSIX_SPAWN_DUP2, stdout_fd, 1), (os.POSIX_SPAWN_DUP2, write_end, 2)])
    os.close(write_end)
    text = os.read(read_end, 100)
    os.close(read_end)
    _, status = os.waitpid(pid, 0)
    if status != 0:
        raise SystemExit(f"{' '.join(argv)} failed with status {status}")
    rss, faults = text.split()
    return int(rss), int(faults)


def measure_in_root(root, pairs, warmup, report):
    """Runs in a child that has made `root` its root; writes the samples as JSON to `report`."""
    devnull = os.open(os.devnull, os.O_WRONLY)
    os.chroot(root)
    os.chdir("/")
    results = []
    for name, tool_variants, bound_args, kind in CASES:
        # Each run of a set case takes the next command-line, so that each changes the files.
        tools = itertools.cycle([["/drusk-control"] + variant for variant in tool_variants])
        for _ in range(warmup):
            spawn(next(tools), devnull)
        overlays = overlays_line("/")
        bound = ["/lower-bound"] + [overlays if a == "OVERLAYS" else a for a in bound_args]
        for _ in range(warmup):
            spawn(bound, devnull)
        # Peak memory is the largest of five runs, page faults their median.
        runs = [[memory(next(tools), devnull) for _ in range(5)],
                [memory(bound, devnull) for _ in range(5)]]
        rss = [max(run[0] for run in five) for five in runs]
        faults = [statistics.median(run[1] for run in five) for five in runs]
        samples = []
        for i in range(pairs):
            tool = next(tools)
            if i % 2 == 0:
                t, b = spawn(tool, devnull), spawn(bound, devnull)
            else:
                b, t = spawn(bound, devnull), spawn(tool, devnull)
            samples.append((t, b))
        results.append({"name": name, "kind": kind, "samples": samples, "rss_kib": rss,
                        "faults": faults})
    with os.fdopen(report, "wb") as out:
        out.write(json.dumps(results).encode())


def run_timing(root, pairs, warmup):
    read_end, write_end = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(read_end)
        try:
            measure_in_root(root, pairs, warmup, write_end)
            os._exit(0)
        except BaseException as error:  # report and leave the child, never return into main
            print(f"timing failed: {error}", file=sys.stderr)
            os._exit(1)
    os.close(write_end)
    chunks = []
    while chunk := os.read(read_end, 1 << 20):
        chunks.append(chunk)
    _, status = os.waitpid(pid, 0)
    if status != 0:
        raise SystemExit("timing failed")
    return json.loads(b"".join(chunks))


def instructions(argv):
    """User-space instructions of one run under callgrind, or None without valgrind."""
    if shutil.which("valgrind") is None:
        return None
    done = subprocess.run(
        ["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + argv,
        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=True)
    found = re.search(r"Collected : (\d+)", done.stderr)
    return int(found.group(1)) if found else None


def check_outputs(root):
    """The lower bound must print what drusk-control prints, or it is no bound for it."""
    for name, tool_variants, bound_args, kind in CASES:
        if kind != "get":
            continue
        tool = subprocess.run(["chroot", root, "/drusk-control"] + tool_variants[0],
                              capture_output=True, check=True).stdout
        bound = subprocess.run(["chroot", root, "/lower-bound"] + bound_args,
                               capture_output=True, check=True).stdout
        if tool != bound:
            raise SystemExit(f"{name}: drusk-control printed {tool!r}, the lower bound {bound!r}")


def verdict(ok):
    return "met" if ok else "NOT met"


def report(results, counts, size, out):
    rows = []
    print(f"{'case':26} {'tool µs':>9} {'bound µs':>9} {'ratio':>6} {'cpu ratio':>9} "
          f"{'faults':>7} {'target':>7}  verdict", file=out)
    peak = bound_peak = 0
    for case in results:
        samples = case["samples"]
        ratio = statistics.median(t[0] / b[0] for t, b in samples)
        # The system charges CPU time in whole clock ticks, so only sums over many runs compare.
        cpu_ratio = sum(t[1] for t, _ in samples) / max(1, sum(b[1] for _, b in samples))
        tool_us = statistics.median(t[0] for t, _ in samples) / 1000
        bound_us = statistics.median(b[0] for _, b in samples) / 1000
        peak = max(peak, case["rss_kib"][0])
        bound_peak = max(bound_peak, case["rss_kib"][1])
        target = TARGETS[case["kind"]]
        faults = "{:.0f}/{:.0f}".format(*case["faults"])
        print(f"{case['name']:26} {tool_us:9.0f} {bound_us:9.0f} {ratio:6.3f} {cpu_ratio:9.3f} "
              f"{faults:>7} {target:7.2f}  {verdict(ratio <= target)}", file=out)
        rows.append({"case": case["name"], "ratio": ratio, "cpu_ratio": cpu_ratio,
                     "tool_us": tool_us, "bound_us": bound_us, "faults": case["faults"],
                     "target": target})
    print(file=out)
    for name, (tool, bound) in counts.items():
        if tool is None:
            print(f"instructions {name}: valgrind or the rooted build is missing", file=out)
            continue
        kind = "get" if name.startswith("get") else "set"
        limit = f"target {MAX_GET_INSTRUCTIONS}, {verdict(tool <= MAX_GET_INSTRUCTIONS)}" \
            if kind == "get" else "no target"
        print(f"instructions {name:26} {tool:9d} (lower bound {bound}; {limit})", file=out)
    print(f"peak resident memory         {peak:9d} KiB (lower bound {bound_peak} KiB; target "
          f"{MAX_RSS_KIB} KiB, {verdict(peak <= MAX_RSS_KIB)})", file=out)
    print(f"binary size                  {size:9d} bytes (target {MAX_BINARY_BYTES}, "
          f"{verdict(size <= MAX_BINARY_BYTES)})", file=out)
    return {"cases": rows, "instructions": counts, "peak_rss_kib": peak, "binary_bytes": size}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", required=True, help="the installed drusk-control")
    parser.add_argument("--lower-bound", required=True, help="the static lower-bound program")
    parser.add_argument("--peak-rss", required=True, help="the static peak-rss program")
    parser.add_argument("--rooted", help="drusk-control-rooted of the same build, for callgrind")
    parser.add_argument("--board", default=os.path.join(os.path.dirname(__file__), "..",
                                                        "examples", "board"))
    parser.add_argument("--pairs", type=int, default=300)
    parser.add_argument("--warmup", type=int, default=20)
    parser.add_argument("--json", help="also write the results to this file")
    args = parser.parse_args()

    if os.geteuid() != 0:
        os.execvp("unshare", ["unshare", "--map-root-user", sys.executable] + sys.argv)

    scratch = tempfile.mkdtemp(prefix="drusk-bench-")
    try:
        shutil.copytree(args.board, scratch, dirs_exist_ok=True)
        enlarge(scratch)
        # A board has /run, where set commands take the lock that keeps runs from overlapping.
        os.makedirs(os.path.join(scratch, "run"), exist_ok=True)
        shutil.copy2(args.tool, os.path.join(scratch, "drusk-control"))
        shutil.copy2(args.lower_bound, os.path.join(scratch, "lower-bound"))
        shutil.copy2(args.peak_rss, os.path.join(scratch, "peak-rss"))
        check_outputs(scratch)
        counts = {}
        for name, tool_variants, bound_args, kind in CASES:
            tool = instructions([args.rooted, scratch] + tool_variants[0]) if args.rooted else None
            bound_args = [overlays_line(scratch) if a == "OVERLAYS" else a for a in bound_args]
            bound_args = [os.path.join(scratch, a[1:]) if a.startswith("/") else a
                          for a in bound_args]
            bound = instructions([args.lower_bound, "--root", scratch] + bound_args)
            counts[name] = (tool, bound)
        results = run_timing(scratch, args.pairs, args.warmup)
    finally:
        shutil.rmtree(scratch)
    summary = report(results, counts, os.path.getsize(args.tool), sys.stdout)
    if args.json:
        with open(args.json, "w", encoding="utf-8") as out:
            json.dump(summary, out, indent=1)


if __name__ == "__main__":
    main()

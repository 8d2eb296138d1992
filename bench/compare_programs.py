#!/usr/bin/env python3
"""Times app/perfect beside the reference programs of this folder.

Each round runs the program and then every reference once, one after the
other, so that all of them see the same load on the machine; every output must
be byte for byte the program's.  The table gives the median wall time of each
over the rounds and the ratio program / reference (above 1: the program is
slower), and the same for CPU time (user + system of the child), which other
work on a shared machine disturbs less.

With --side-by-side each round instead runs the program and one reference at
the same time, both pinned to the same CPU, once for every reference: the two
take turns on it every few milliseconds, so both see the same load from the
rest of the machine (on a shared machine a run can take twice as long in one
spell as in another), and the ratio of their CPU times is taken in each round.
The table then gives the median CPU times and the medians of those ratios.

    bench/compare_programs.py                      # 3 rounds, without gmpxx
    bench/compare_programs.py --rounds 1
    bench/compare_programs.py --all                # also gmpxx (minutes a run)
    bench/compare_programs.py --skip gmp
    bench/compare_programs.py --side-by-side --rounds 5
    bench/compare_programs.py --side-by-side --cpu 3

The programs come from the bench build (cmake --preset bench && cmake --build
--preset bench); --build-dir points elsewhere.
"""

import argparse
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# name -> (path in the build directory, description)
REFERENCES = {
    "uint64": ("bench/reference_uint64", "plain uint64_t"),
    "gmp": ("bench/reference_gmp", "GMP C interface, in place"),
    "gmpxx": ("bench/reference_gmpxx", "mpz_class, natural operators"),
}
SLOW = {"gmpxx"}
PROGRAM = "app/perfect"
EXPECTED_LINES = 1520


def child_cpu_seconds():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def run(path):
    """Runs path once; returns (wall seconds, CPU seconds, stdout bytes)."""
    cpu_before = child_cpu_seconds()
    start = time.perf_counter()
    completed = subprocess.run([path], stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    elapsed = time.perf_counter() - start
    cpu = child_cpu_seconds() - cpu_before
    if completed.returncode != 0:
        sys.exit(f"{path} exited with status {completed.returncode}:\n{completed.stderr.decode(errors='replace')}")
    return elapsed, cpu, completed.stdout


def run_pinned(path, cpu, results, key):
    """Runs path on CPU cpu and stores (wall seconds, CPU seconds, stdout
    bytes) in results[key], or the error text if it fails.  Meant for a thread
    of its own, so that two programs run at once."""
    with tempfile.TemporaryFile() as errors:
        start = time.perf_counter()
        process = subprocess.Popen(["taskset", "-c", str(cpu), path], stdout=subprocess.PIPE, stderr=errors)
        output = process.stdout.read()
        process.stdout.close()
        # wait4 reaps the child with its own resource use, which
        # getrusage(RUSAGE_CHILDREN) would mix with the other program's.
        _, status, usage = os.wait4(process.pid, 0)
        elapsed = time.perf_counter() - start
        process.returncode = os.waitstatus_to_exitcode(status)
        if process.returncode != 0:
            errors.seek(0)
            results[key] = f"{path} exited with status {process.returncode}:\n" + errors.read().decode(errors="replace")
            return
    results[key] = (elapsed, usage.ru_utime + usage.ru_stime, output)


def run_side_by_side(program, reference, cpu):
    """Runs both at once on CPU cpu; returns {"program": ..., "reference":
    ...}, each (wall, CPU, stdout) as run() gives them."""
    results = {}
    threads = [threading.Thread(target=run_pinned, args=(path, cpu, results, key))
               for key, path in (("program", program), ("reference", reference))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for outcome in results.values():
        if isinstance(outcome, str):
            sys.exit(outcome)
    return results


def first_difference(expected, actual):
    a = expected.decode(errors="replace").splitlines()
    b = actual.decode(errors="replace").splitlines()
    for number, (x, y) in enumerate(zip(a, b), start=1):
        if x != y:
            return f"line {number}: expected {x!r}, got {y!r}"
    return f"{len(a)} lines expected, {len(b)} given"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rounds", type=int, default=3, help="rounds of runs (default 3)")
    parser.add_argument("--skip", action="append", default=[], choices=sorted(REFERENCES),
                        help="leave out a reference (repeatable)")
    parser.add_argument("--all", action="store_true", help="include the slow references (%s)" % ", ".join(sorted(SLOW)))
    parser.add_argument("--build-dir", default=os.path.join(REPO, "build", "bench"),
                        help="build directory of the bench preset (default build/bench)")
    parser.add_argument("--side-by-side", action="store_true",
                        help="run the program and each reference at the same time, on one CPU")
    parser.add_argument("--cpu", type=int, help="the CPU for --side-by-side (default: the first this process may use)")
    args = parser.parse_args()
    if args.rounds < 1:
        parser.error("--rounds must be at least 1")
    allowed = sorted(os.sched_getaffinity(0))
    if args.cpu is not None and not args.side_by_side:
        parser.error("--cpu goes with --side-by-side")
    if args.cpu is not None and args.cpu not in allowed:
        parser.error(f"--cpu must be one of {allowed}")
    if args.side_by_side and shutil.which("taskset") is None:
        parser.error("--side-by-side needs taskset (util-linux)")
    cpu_number = allowed[0] if args.cpu is None else args.cpu

    skipped = set(args.skip) | (set() if args.all else SLOW)
    chosen = [name for name in REFERENCES if name not in skipped]
    paths = {"program": os.path.join(args.build_dir, PROGRAM)}
    for name in chosen:
        paths[name] = os.path.join(args.build_dir, REFERENCES[name][0])
    for name, path in paths.items():
        if not os.access(path, os.X_OK):
            sys.exit(f"{path} not found: build the bench preset first "
                     "(cmake --preset bench && cmake --build --preset bench)")

    expected = None

    def check(round_number, name, output):
        nonlocal expected
        if expected is None:  # the program's first run
            expected = output
            lines = output.count(b"\n")
            if lines != EXPECTED_LINES:
                print(f"warning: the program printed {lines} lines, not {EXPECTED_LINES}", file=sys.stderr)
        if output != expected:
            sys.exit(f"round {round_number}: output of {name} differs from the program's first run: "
                     + first_difference(expected, output))

    def report(round_number, name, elapsed, cpu, note=""):
        print(f"round {round_number}: {name:8} {elapsed:8.2f} s wall {cpu:8.2f} s CPU{note}", file=sys.stderr, flush=True)

    times = {name: [] for name in paths}
    cpu_times = {name: [] for name in paths}
    ratios = {name: [] for name in chosen}  # side by side: program / reference CPU time of each round
    for round_number in range(1, args.rounds + 1):
        if not args.side_by_side:
            for name, path in paths.items():
                elapsed, cpu, output = run(path)
                check(round_number, name, output)
                times[name].append(elapsed)
                cpu_times[name].append(cpu)
                report(round_number, name, elapsed, cpu)
            continue
        for name in chosen:
            results = run_side_by_side(paths["program"], paths[name], cpu_number)
            for key, label in (("program", "program"), ("reference", name)):
                elapsed, cpu, output = results[key]
                check(round_number, label, output)
                times[label].append(elapsed)
                cpu_times[label].append(cpu)
                report(round_number, label, elapsed, cpu, f" (CPU {cpu_number}, shared)")
            ratios[name].append(results["program"][1] / results["reference"][1])

    wall = {name: statistics.median(values) for name, values in times.items()}
    cpu = {name: statistics.median(values) for name, values in cpu_times.items()}
    rounds = f"{args.rounds} round{'s' if args.rounds != 1 else ''}"
    if not args.side_by_side:
        print(f"| program ({rounds}, medians) | wall | program / this | CPU | program / this (CPU) |")
        print("|---|---:|---:|---:|---:|")
        print(f"| app/perfect (InfInt) | {wall['program']:.2f} s | 1.00 | {cpu['program']:.2f} s | 1.00 |")
        for name in chosen:
            print(f"| {name}: {REFERENCES[name][1]} | {wall[name]:.2f} s | {wall['program'] / wall[name]:.2f} "
                  f"| {cpu[name]:.2f} s | {cpu['program'] / cpu[name]:.2f} |")
    else:
        print(f"| program ({rounds} side by side on CPU {cpu_number}, medians) | CPU | program / this (CPU), "
              "by round |")
        print("|---|---:|---:|")
        print(f"| app/perfect (InfInt) | {cpu['program']:.2f} s | 1.00 |")
        for name in chosen:
            by_round = ", ".join(f"{value:.2f}" for value in ratios[name])
            print(f"| {name}: {REFERENCES[name][1]} | {cpu[name]:.2f} s | {statistics.median(ratios[name]):.2f} "
                  f"({by_round}) |")
    if skipped:
        print(f"\nLeft out: {', '.join(sorted(skipped))}. All outputs identical to the program's.")
    else:
        print("\nAll outputs identical to the program's.")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Times app/perfect beside the reference programs of this folder.

Each round runs the program and then every reference once, one after the
other, so that all of them see the same load on the machine; every output must
be byte for byte the program's.  The table gives the median wall time of each
over the rounds and the ratio program / reference (above 1: the program is
slower), and the same for CPU time (user + system of the child), which other
work on a shared machine disturbs less.

    bench/compare_programs.py                      # 3 rounds, without gmpxx
    bench/compare_programs.py --rounds 1
    bench/compare_programs.py --all                # also gmpxx (minutes a run)
    bench/compare_programs.py --skip gmp

The programs come from the bench build (cmake --preset bench && cmake --build
--preset bench); --build-dir points elsewhere.
"""

import argparse
import os
import resource
import statistics
import subprocess
import sys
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
    args = parser.parse_args()
    if args.rounds < 1:
        parser.error("--rounds must be at least 1")

    skipped = set(args.skip) | (set() if args.all else SLOW)
    chosen = [name for name in REFERENCES if name not in skipped]
    paths = {"program": os.path.join(args.build_dir, PROGRAM)}
    for name in chosen:
        paths[name] = os.path.join(args.build_dir, REFERENCES[name][0])
    for name, path in paths.items():
        if not os.access(path, os.X_OK):
            sys.exit(f"{path} not found: build the bench preset first "
                     "(cmake --preset bench && cmake --build --preset bench)")

    times = {name: [] for name in paths}
    cpu_times = {name: [] for name in paths}
    expected = None
    for round_number in range(1, args.rounds + 1):
        for name, path in paths.items():
            elapsed, cpu, output = run(path)
            if name == "program":
                if expected is None:
                    expected = output
                    lines = output.count(b"\n")
                    if lines != EXPECTED_LINES:
                        print(f"warning: the program printed {lines} lines, not {EXPECTED_LINES}", file=sys.stderr)
            if output != expected:
                sys.exit(f"round {round_number}: output of {name} differs from the program's first run: "
                         + first_difference(expected, output))
            times[name].append(elapsed)
            cpu_times[name].append(cpu)
            print(f"round {round_number}: {name:8} {elapsed:8.2f} s wall {cpu:8.2f} s CPU", file=sys.stderr, flush=True)

    wall = {name: statistics.median(values) for name, values in times.items()}
    cpu = {name: statistics.median(values) for name, values in cpu_times.items()}
    rounds = f"{args.rounds} round{'s' if args.rounds != 1 else ''}"
    print(f"| program ({rounds}, medians) | wall | program / this | CPU | program / this (CPU) |")
    print("|---|---:|---:|---:|---:|")
    print(f"| app/perfect (InfInt) | {wall['program']:.2f} s | 1.00 | {cpu['program']:.2f} s | 1.00 |")
    for name in chosen:
        print(f"| {name}: {REFERENCES[name][1]} | {wall[name]:.2f} s | {wall['program'] / wall[name]:.2f} "
              f"| {cpu[name]:.2f} s | {cpu['program'] / cpu[name]:.2f} |")
    if skipped:
        print(f"\nLeft out: {', '.join(sorted(skipped))}. All outputs identical to the program's.")
    else:
        print("\nAll outputs identical to the program's.")


if __name__ == "__main__":
    main()

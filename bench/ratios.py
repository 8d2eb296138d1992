#!/usr/bin/env python3
"""Turns a Google Benchmark JSON run into a markdown table of ratios.

Benchmarks are named BM_<operation>/<variant>/<size>.  For every operation and
size the table gives the subject variant's time and its time divided by each
other variant's time: a ratio above 1 means the subject is slower.

    bench/ratios.py bigint.json                 # InfInt/mpz, InfInt/mpzclass
    bench/ratios.py run1.json run2.json run3.json   # the means of three runs
    bench/ratios.py --subject N4 limb.json      # N4/N6, N4/N8

With the default subject InfInt, rows are flagged where InfInt is slower than
mpz_class at up to 4 limbs, or slower than 4x mpz for multiplication and
division (Mul, MulInt, MulSmall, Div, Mod) at up to 100 limbs.

CPU time is used by default (less disturbed by other work on a shared
machine); --real uses wall time.  With --benchmark_repetitions the median of
the repetitions is used.  Given several runs, each ratio is the mean of the
runs' ratios, and the time the mean of their times.
"""

import argparse
import json
import statistics
import sys

UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}

MULDIV = {"BM_Mul", "BM_MulInt", "BM_MulSmall", "BM_Div", "BM_Mod"}


def load(path, field):
    with open(path, encoding="utf-8") if path != "-" else sys.stdin as stream:
        data = json.load(stream)
    samples = {}  # (operation, variant, size) -> [ns]
    medians = {}
    order = []
    for run in data.get("benchmarks", []):
        if run.get("error_occurred"):
            continue
        name = run.get("run_name", run["name"])
        parts = name.split("/")
        if len(parts) < 3:
            continue
        key = (parts[0], parts[1], parts[2])
        value = run[field] * UNIT_NS[run.get("time_unit", "ns")]
        if key not in samples and key not in medians:
            order.append(key)
        if run.get("run_type") == "aggregate":
            if run.get("aggregate_name") == "median":
                medians[key] = value
            continue
        samples.setdefault(key, []).append(value)
    times = {key: medians[key] if key in medians else statistics.median(samples[key]) for key in order
             if key in medians or key in samples}
    return times, order, data.get("context", {})


def format_time(ns):
    if ns >= 1e6:
        return f"{ns / 1e6:.2f} ms"
    if ns >= 1e3:
        return f"{ns / 1e3:.2f} us"
    return f"{ns:.1f} ns"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("json", nargs="+",
                        help="output of --benchmark_out=FILE --benchmark_out_format=json ('-' for stdin)")
    parser.add_argument("--subject", default="InfInt", help="the variant whose ratios are shown (default InfInt)")
    parser.add_argument("--real", action="store_true", help="use wall time instead of CPU time")
    args = parser.parse_args()

    runs = [load(path, "real_time" if args.real else "cpu_time") for path in args.json]
    order = [key for key in runs[0][1] if all(key in run[0] for run in runs)]
    context = runs[0][2]

    variants = []
    rows = []
    for operation, variant, size in order:
        if variant != args.subject and variant not in variants:
            variants.append(variant)
        if (operation, size) not in rows:
            rows.append((operation, size))

    flags_apply = args.subject == "InfInt"
    header = ["operation", "size", args.subject] + [f"{args.subject}/{v}" for v in variants]
    if flags_apply:
        header.append("flag")
    print("| " + " | ".join(header) + " |")
    print("|" + "|".join(["---"] * 2 + ["---:"] * (len(header) - 2 - flags_apply) + ["---"] * flags_apply) + "|")
    flagged = 0
    for operation, size in rows:
        subjects = [run[0].get((operation, args.subject, size)) for run in runs]
        if None in subjects:
            continue
        cells = [operation.removeprefix("BM_"), size, format_time(statistics.mean(subjects))]
        ratios = {}
        for variant in variants:
            others = [run[0].get((operation, variant, size)) for run in runs]
            if None in others or 0 in others:
                cells.append("-")
            else:
                ratios[variant] = statistics.mean(s / o for s, o in zip(subjects, others))
                cells.append(f"{ratios[variant]:.2f}")
        if flags_apply:
            notes = []
            limbs = int(size) if size.isdigit() else 0
            if limbs <= 4 and ratios.get("mpzclass", 0) > 1:
                notes.append("slower than mpz_class")
            if operation in MULDIV and limbs <= 100 and ratios.get("mpz", 0) > 4:
                notes.append("over 4x mpz")
            flagged += bool(notes)
            cells.append("**" + "; ".join(notes) + "**" if notes else "")
        print("| " + " | ".join(cells) + " |")

    host = context.get("host_name", "?")
    cpus = context.get("num_cpus", "?")
    mhz = context.get("mhz_per_cpu", "?")
    print()
    runs_text = "one run" if len(runs) == 1 else f"the mean of {len(runs)} runs"
    print(f"{'real' if args.real else 'CPU'} time per pass; {runs_text} on {host} ({cpus} CPUs, {mhz} MHz).")
    extra = {k: v for k, v in context.items() if k.startswith("sizeof")}
    for key, value in extra.items():
        print(f"{key} = {value} bytes")
    if flags_apply:
        print(f"{flagged} row(s) flagged.")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Two builds of one benchmark run in turn, the order alternating from pair
to pair: for every output line "WHAT: NUMBER ms" the medians of each build's
figures and of the paired ratios A / B.

    bench/paired_figures.py PAIRS A/bench B/bench ARGS...
"""
import re
import statistics
import subprocess
import sys

LINE = re.compile(r"^(.*): ([0-9.]+) ms$")


def figures(program, args):
    out = subprocess.run([program, *args], capture_output=True, text=True, check=True).stdout
    return [(m.group(1), float(m.group(2))) for m in map(LINE.match, out.splitlines()) if m]


def main():
    pairs, a, b, args = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4:]
    runs = {a: [], b: []}
    for p in range(pairs):
        for program in (a, b) if p % 2 == 0 else (b, a):
            runs[program].append(figures(program, args))
    print(f"A = {a}, B = {b}, {pairs} pairs")
    for row, (name, _) in enumerate(runs[a][0]):
        xs = [run[row][1] for run in runs[a]]
        ys = [run[row][1] for run in runs[b]]
        ratios = [x / y for x, y in zip(xs, ys) if y > 0]
        print(f"{name:<36} A {statistics.median(xs):9.3f} ms  B {statistics.median(ys):9.3f} ms"
              f"  A / B {statistics.median(ratios):.2f}")


if __name__ == "__main__":
    main()

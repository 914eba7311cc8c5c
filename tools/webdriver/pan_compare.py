#!/usr/bin/python3
"""The pan bench's pans (page_bench.PAN_CASES) in two or more builds of the program, side by side:

    pan_compare.py <timeline-tool> <work folder> <runs> <name>=<program> <name>=<program> ...

Each run times every pan once in each program, the programs alternated (A B A B ...), so that
whatever else the machine runs falls on them alike; one and the same script drives them all, so a
difference is the program's. Per pan and program, as the median of the runs with their range: the
idle frame measured in the same page before the load, the mean frame of the worst round, the two's
ratio (the bench's "mean frame, times the idle frame"), the web process's CPU time per frame
panning beside the same for the idle frame (steadier than frame times on a loaded machine), and the
fresh pages the web process touched per frame beside the idle frame's (what a frame repainted, the
same however loaded the machine is); and the painter's script time per step, sideways and up or
down.
Run under Xvfb as scripts/bench.sh runs page_bench.py; a benchmark, not a test.
"""

import os
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import page_bench  # noqa: E402


def figures_of(pan, fit):
    rounds = pan["rounds"]
    idle = page_bench.mean(pan["floor"])
    # The painter's time per step, the steps sideways apart from those up or down.
    half = [page_bench.sideways_steps(r, fit) for r in rounds]
    sideways = [t for r, h in zip(rounds, half) for t in r["painted"][:h]]
    up_down = [t for r, h in zip(rounds, half) for t in r["painted"][h:]]
    frame = max(page_bench.mean(r["frames"]) for r in rounds)
    return {
        "idle": idle,
        "frame": frame,
        "ratio": frame / idle,
        "cpu": page_bench.mean([r["cpu"]["web process"] for r in rounds]),
        "idle cpu": pan["floor cpu"]["web process"],
        "pages": page_bench.mean([r["pages"] for r in rounds]),
        "idle pages": pan["floor pages"],
        "paint sideways": page_bench.mean(sideways),
        "paint up or down": page_bench.mean(up_down) if up_down else None,
        "fewest": page_bench.fewest_event_elements(rounds, fit),
    }


def spread(values, digits):
    return f"{statistics.median(values):.{digits}f} ({min(values):.{digits}f}-{max(values):.{digits}f})"


def main():
    if len(sys.argv) < 6 or not sys.argv[3].isdigit() or any("=" not in a for a in sys.argv[4:]):
        sys.exit(__doc__)
    tool, folder, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
    builds = [tuple(a.split("=", 1)) for a in sys.argv[4:]]
    results = {(case[1], name): [] for case in page_bench.PAN_CASES for name, _ in builds}
    for run in range(runs):
        for case in page_bench.PAN_CASES:
            for name, program in builds:
                one = figures_of(page_bench.pan_case(program, tool, folder, case), case[3])
                results[(case[1], name)].append(one)
                print(
                    f"run {run + 1}, {case[1]}, {name}: idle {one['idle']:.1f} ms, mean frame {one['frame']:.1f} ms "
                    f"({one['ratio']:.2f}x idle), web process CPU per frame {one['cpu']:.1f} ms (idle {one['idle cpu']:.1f} ms), "
                    f"fresh pages per frame {one['pages']:.0f} (idle {one['idle pages']:.0f}), fewest event elements "
                    f"{'in the fitted view ' if case[3] else ''}{one['fewest']}",
                    flush=True,
                )
    print()
    print(
        "| pan | build | idle frame (ms) | mean frame (ms) | times the idle frame | web process CPU per frame, "
        "panning / idle (ms) | fresh pages per frame, panning / idle |"
    )
    print("|---|---|---|---|---|---|---|")
    for case in page_bench.PAN_CASES:
        for name, _ in builds:
            rows = results[(case[1], name)]
            print(
                f"| {case[1]} | {name} | {spread([r['idle'] for r in rows], 1)} | {spread([r['frame'] for r in rows], 1)} | "
                f"{spread([r['ratio'] for r in rows], 2)} | {spread([r['cpu'] for r in rows], 1)} / "
                f"{spread([r['idle cpu'] for r in rows], 1)} | {spread([r['pages'] for r in rows], 0)} / "
                f"{spread([r['idle pages'] for r in rows], 0)} |"
            )
    print()
    print("| pan | build | painter's script per step sideways (ms) | up or down (ms) |")
    print("|---|---|---|---|")
    for case in page_bench.PAN_CASES:
        for name, _ in builds:
            rows = results[(case[1], name)]
            down = [r["paint up or down"] for r in rows if r["paint up or down"] is not None]
            print(f"| {case[1]} | {name} | {spread([r['paint sideways'] for r in rows], 2)} | {spread(down, 2) if down else '-'} |")
    print(f"\n{runs} runs, each build in turn within each run; medians with the range in brackets.")
    with open("/proc/loadavg", encoding="ascii") as load:
        print(f"load average {' '.join(load.read().split()[:3])} on {os.cpu_count()} cores")


if __name__ == "__main__":
    main()

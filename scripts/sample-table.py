#!/usr/bin/env python3
"""Runs samples for their whole horizon and prints a table of what they did.

Usage: sample-table.py PROGRAM SAMPLE... [--class N]... [--readme README]

Each sample runs in out/<sample>/ (a fresh copy of samples/<sample>/, as
`make run` does). The table gives, per sample, the trips completed (run
summary of runerr.out), the vehicles still en route at the end and, per
completed trip, the mean delay, stops and
fuel (summary.out, average statistics, all classes). Each --class N adds a
table that gives the same figures for class N alone (its trips from the
total statistics), with its fuel per 100 km. With --readme the tables
replace the lines between "<!-- table -->" and "<!-- /table -->" in that
file.
"""
import pathlib
import re
import shutil
import subprocess
import sys

TOP = pathlib.Path(__file__).resolve().parent.parent


def run(program, sample):
    src = TOP / "samples" / sample
    work = TOP / "out" / sample
    shutil.rmtree(work, ignore_errors=True)
    shutil.copytree(src, work)
    master = next(work.glob("*.master")).name
    status = subprocess.run([program, "--master", master], cwd=work,
                            stdout=subprocess.DEVNULL).returncode
    return work, status


def rows_of(block, column):
    """Row number -> value of one column (1-5 a class, 6 all classes)."""
    rows = {}
    for line in block.splitlines():
        parts = line.split()
        if len(parts) >= 7 and parts[0].isdigit():
            rows[int(parts[0])] = float(parts[column])
    return rows


def figures(work, cls=None):
    log = (work / "runerr.out").read_text(errors="replace")
    done = re.findall(r"Total trips completed\s*:\s*(\d+)", log)
    left = re.findall(r"Current vehicles en-route\s*:\s*(\d+)", log)
    summary = (work / "output" / "summary.out").read_text(errors="replace")
    total, avg = summary.split("Average Statistics", 1)
    rows = rows_of(avg, cls if cls else 6)
    trips = int(done[-1]) if done else 0
    if cls:
        trips = int(rows_of(total, cls).get(1, 0.0))
    km = rows.get(3, 0.0)
    return {
        "trips": trips,
        "left": int(left[-1]) if left else 0,
        "delay": rows.get(8, 0.0),
        "stops": rows.get(5, 0.0),
        "fuel": rows.get(12, 0.0),
        "per100": 100.0 * rows.get(12, 0.0) / km if km > 0 else 0.0,
    }


def main(argv):
    args = argv[1:]
    readme = None
    if "--readme" in args:
        i = args.index("--readme")
        readme = pathlib.Path(args[i + 1])
        del args[i:i + 2]
    classes = []
    while "--class" in args:
        i = args.index("--class")
        classes.append(int(args[i + 1]))
        del args[i:i + 2]
    if len(args) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    program = str(pathlib.Path(args[0]).resolve())
    lines = ["| Sample | Trips completed | En route at the end | Mean delay (s/trip) | "
             "Stops per trip | Fuel (l/trip) |", "|---|---:|---:|---:|---:|---:|"]
    own = {cls: [f"| Sample | Class {cls} trips | Mean delay (s/trip) | Stops per trip | "
                 "Fuel (l/trip) | Fuel (l/100 km) |", "|---|---:|---:|---:|---:|---:|"]
           for cls in classes}
    for sample in args[1:]:
        work, status = run(program, sample)
        f = figures(work)
        note = "" if status == 0 else f" (exit status {status})"
        lines.append(f"| `{sample}`{note} | {f['trips']} | {f['left']} | {f['delay']:.1f} | "
                     f"{f['stops']:.2f} | {f['fuel']:.3f} |")
        for cls in classes:
            c = figures(work, cls)
            own[cls].append(f"| `{sample}`{note} | {c['trips']} | {c['delay']:.1f} | "
                            f"{c['stops']:.2f} | {c['fuel']:.3f} | {c['per100']:.2f} |")
    table = "\n".join(lines)
    for cls in classes:
        table += "\n\nClass %d alone:\n\n" % cls + "\n".join(own[cls])
    print(table)
    if readme is not None:
        text = readme.read_text()
        new = re.sub(r"(<!-- table -->\n).*?(<!-- /table -->)",
                     lambda m: m.group(1) + table + "\n" + m.group(2), text, flags=re.S)
        readme.write_text(new)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

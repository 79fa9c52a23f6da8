#!/usr/bin/env python3
"""Checks that the folders of core/ include one another only down the layers.

  check-layers.py [SOURCE_DIR]

The layers, from the bottom up, are listed in LAYERS; a folder may include
its own files and those of any folder below it. An include of a folder
higher up is an upward include: the few that remain are listed in ALLOWED,
each with its reason in docs/architecture.md. Fails (status 1, one line per
fault) on an upward include not in ALLOWED, on an ALLOWED entry that is no
longer there (so the list only shrinks), and on a folder of core/ that has no
layer.
"""
import os
import re
import sys

import source_check

LAYERS = [
    "platform",
    "io",
    "model",
    "base",
    "network",
    "routing",
    "demand",
    "control",
    "energy",
    "cooperative",
    "movement",
    "reports",
    "display",
    "driver",
    "not_run",
]

# (including file, included header): the upward includes that stay, each
# named with its reason in docs/architecture.md.
ALLOWED = {
    ("core/demand/vehicle_types.cpp", "core/energy/fuel_models.h"),
    ("core/energy/fuel_accounting.cpp", "core/movement/trip_completion.h"),
    ("core/routing/assignment.cpp", "core/reports/reports.h"),
    ("core/movement/link_transfer.cpp", "core/display/display.h"),
    ("core/movement/link_transfer.cpp", "core/reports/reports.h"),
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"(core/([\w]+)/[\w/.]+)"', re.M)


def faults(root, allowed=ALLOWED):
    rank = {name: i for i, name in enumerate(LAYERS)}
    out, seen = [], set()
    core = os.path.join(root, "core")
    for folder in sorted(os.listdir(core)):
        if os.path.isdir(os.path.join(core, folder)) and folder not in rank:
            out.append(f"core/{folder}: a folder without a layer (add it to LAYERS)")
    for folder, _, files in sorted(os.walk(core)):
        for f in sorted(files):
            if not f.endswith((".h", ".cpp")):
                continue
            path = os.path.join(folder, f)
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            own = rel.split("/")[1]
            with open(path, encoding="utf-8", errors="replace") as fh:
                text = fh.read()
            for m in INCLUDE.finditer(text):
                header, target = m.group(1), m.group(2)
                if target not in rank or own not in rank or rank[target] <= rank[own]:
                    continue
                if (rel, header) in allowed:
                    seen.add((rel, header))
                    continue
                line = text.count("\n", 0, m.start()) + 1
                out.append(f"{rel}:{line}: {own} includes {header}, a layer above it")
    for rel, header in sorted(allowed - seen):
        out.append(f"{rel} no longer includes {header}: take it off ALLOWED and the docs")
    return out


def main():
    return source_check.run(
        faults,
        lambda n: f"{n} includes against the layers",
        f"core/ includes down the layers, but for the {len(ALLOWED)} named upward includes",
    )


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Checks that every error code of core/ is listed in docs/outputs/errors.md.

  check-error-codes.py [SOURCE_DIR] [--least N] [--expect FILE]

A code is a whole number of six or seven digits standing alone in a .cpp or
.h file of core/ (not part of a name, a decimal or a longer number: a
letter, "_" or "'" joins a number to a word, a point only between digits),
or a reader's stop "ERROR 1020" to "ERROR 1023". Fails (status 1, one line
per fault) when
  - a code of core/ is not listed in docs/outputs/errors.md;
  - the page lists a code core/ does not hold;
  - a number of NOT_CODES (six or seven digits that are no code: table
    sizes, sentinels, unit factors, digits of the stop and ramp-meter state
    codes) is no longer in core/;
  - fewer than --least codes (200 by default) are found in core/, or no
    reader stop: the reading of the codes is broken, not the page.
"""
import os
import re
import sys

import source_check

PAGE = "docs/outputs/errors.md"
NOT_CODES = {
    "100000": "stop code: class barred by the phase; a ramp-meter state digit",
    "1000000": "microseconds a second",
    "2000000": "stop code: the amber ends before the stop line",
    "320000": "demand records",
    "379999": "network slots handed out",
    "380000": "vehicles on the network at once",
    "480000": "entries of the link vehicle lists",
    "500000": "ramp-meter state digit",
    "559999": "trips a run may hold",
    "560000": "trip table entries",
    "600000": "ramp-meter state digit",
    "604800": "one week: a ban never lifted",
    "700000": "ramp-meter state digit",
    "864000": "a day in ticks: no arrival",
    "999990": "waiting clock above which a vehicle is not waiting",
    "999999": "not waiting; no end of the demand window",
    "9999999": "a pause box already shown; the widest seven-digit field",
}
LEAST_CODES = 200
NUMBER = re.compile(r"\d+")


def joins(text, i, before):
    c = text[i]
    if c == ".":
        return i > 0 and text[i - 1].isdigit() if before else i + 1 < len(text) and text[i + 1].isdigit()
    return c.isalpha() or c in "_'"


def codes_in(text, where, out):
    """Adds the codes of text to out, each with where it was first seen."""
    for m in NUMBER.finditer(text):
        i, j = m.start(), m.end()
        alone = (i == 0 or not joins(text, i - 1, True)) and (j == len(text) or not joins(text, j, False))
        n = m.group(0)
        line = text.count("\n", 0, i) + 1
        if alone and len(n) in (6, 7):
            out.setdefault(n, f"{where}:{line}")
        elif alone and len(n) == 4 and text[max(0, i - 6) : i] == "ERROR ":
            out.setdefault("ERROR " + n, f"{where}:{line}")


def faults(root, args=None):
    not_codes = NOT_CODES
    if args is not None and args.not_codes:
        with open(args.not_codes, encoding="utf-8") as fh:
            not_codes = {line.split()[0]: line for line in fh if line.strip() and not line.startswith("#")}
    least = args.least if args is not None else LEAST_CODES
    in_source, listed = {}, {}
    for folder, dirs, files in os.walk(os.path.join(root, "core")):
        dirs.sort()
        for f in sorted(files):
            if f.endswith((".cpp", ".h")):
                path = os.path.join(folder, f)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                with open(path, encoding="utf-8", errors="replace") as fh:
                    codes_in(fh.read(), rel, in_source)
    out = []
    for n in sorted(not_codes):
        if in_source.pop(n, None) is None:
            out.append(f"{n} is no longer in core/: take it off NOT_CODES")
    with open(os.path.join(root, PAGE), encoding="utf-8") as fh:
        codes_in(fh.read(), PAGE, listed)
    if len(in_source) < least or not any(c.startswith("ERROR ") for c in in_source):
        out.append(f"only {len(in_source)} codes in core/, and reader stops among them: "
                   f"{any(c.startswith('ERROR ') for c in in_source)}; the reading of the codes is broken")
    for code, where in sorted(in_source.items()):
        if code not in listed:
            out.append(f"{where}: {code} is not listed in {PAGE} (a number that is no code goes into NOT_CODES)")
    for code, where in sorted(listed.items()):
        if code not in in_source:
            out.append(f"{where}: {code} is listed but core/ does not hold it")
    return out


def options(parser):
    parser.add_argument("--least", type=int, default=LEAST_CODES, metavar="N",
                        help="the fewest codes core/ may hold before the reading counts as broken")
    parser.add_argument("--not-codes", metavar="FILE",
                        help="the numbers that are no code, one a line, instead of NOT_CODES")


def main():
    return source_check.run(
        faults,
        lambda n: f"{n} error codes not listed where they belong",
        f"every error code of core/ is listed in {PAGE}, and every code listed there is one",
        options,
    )


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Checks that the folders of core/ include one another only down the layers.

  check-layers.py [SOURCE_DIR] [--compiler CXX] [--allowed FILE] [--expect FILE]

The include graph is the compiler's, not a reading of the text: every file of
core/ is run through the preprocessor of CXX (the CXX variable, else c++) in
one translation unit, and each live #include directive of each file is
followed to the file the compiler opens for it. So an include written
relative to the file (../), between angle brackets or through a macro counts
like any other, and one inside #if 0 does not. A file the compiler does not
open again (it was read before and is included once) is found on the
compiler's search path: the including file's folder for a quoted name, then
SOURCE_DIR.

What the compiler reads depends on the build: an include under #if, #ifdef
or #ifndef (VELM_CHECKED, __OPTIMIZE__, __clang__, ...) is read by some
builds and not by others, and the preprocessor here sees one build at most.
So no file of the tree may be included under a condition in core/: such an
include is a fault whichever way the condition goes, and so is an include
through a macro under one (its file cannot be told). A header's include
guard and a group under a plain #if 0 are no conditions. Every file of
core/ is read for them, whatever its name ends in: a .inc or .def file that
a source includes brings its own includes along.

The layers, from the bottom up, are listed in LAYERS; a folder may include
its own files and those of any folder below it, and nothing of the source
tree outside core/ (frontend/, apps/, tests/, ...). An include of a folder
higher up is an upward include: the few that remain are listed in ALLOWED,
each with its reason in docs/architecture.md. Fails (status 1, one line per
fault) on an upward include not in ALLOWED, on an include of a file outside
core/, on an include of a file of the tree under a condition, on an
ALLOWED entry that is no longer there (so the list only shrinks), on a folder of core/ that has no layer, and when the preprocessor
fails.
"""
import os
import re
import subprocess
import sys
import tempfile

import cxx_lexer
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

# A line marker of the preprocessor: # LINE "FILE" FLAGS (1 enters FILE, 2
# returns to it), and a directive -dI prints as the compiler read it, with
# any macro expanded (clang adds a comment after it).
MARKER = re.compile(r'^# (\d+) "((?:[^"\\]|\\.)*)"((?: \d)*)$')
DIRECTIVE = re.compile(r'^#\s*include(?:_next)?\s*(?:"([^"]*)"|<([^>]*)>)')


class Tree:
    """The files of SOURCE_DIR as the checks name them (core/movement/x.h)."""

    def __init__(self, root):
        self.root = os.path.realpath(root)

    def name(self, path):
        """Path relative to the tree, or None outside it."""
        rel = os.path.relpath(os.path.realpath(path), self.root)
        return None if rel.startswith("..") else rel.replace(os.sep, "/")

    def files(self):
        """Every file of core/."""
        core = os.path.join(self.root, "core")
        for folder, dirs, files in os.walk(core):
            dirs.sort()
            for f in sorted(files):
                yield os.path.join(folder, f)

    def sources(self):
        """The headers and sources of core/, each of which the compiler reads
        on its own."""
        return (path for path in self.files() if path.endswith((".h", ".cpp")))


def unescape(name):
    return name.replace("\\\\", "\\").replace('\\"', '"')


def find_on_path(tree, including, quoted, spelled):
    """The file the compiler opens for #include SPELLED in INCLUDING."""
    dirs = ([os.path.dirname(including)] if quoted else []) + [tree.root]
    for d in dirs:
        path = os.path.normpath(os.path.join(d, spelled))
        if os.path.isfile(path):
            return path
    return None  # a system header


def includes(tree, compiler):
    """(including file, line, included file) of every include of core/ the
    preprocessor read, both named within the tree (the included file None for
    a system header), and its complaint (None when it ran to the end)."""
    sources = list(tree.sources())
    with tempfile.NamedTemporaryFile("w", suffix=".cpp", delete=False) as unit:
        for path in sources:
            unit.write(f'#include "{path}"\n')
    try:
        run = subprocess.run(
            [compiler, "-std=c++20", "-E", "-dI", f"-I{tree.root}", unit.name],
            capture_output=True,
            text=True,
            errors="replace",
        )
    finally:
        os.unlink(unit.name)
    # What it read before a failure (a header it cannot find, say) still counts.
    failure = None if run.returncode == 0 else run.stderr.strip() or f"{compiler} failed"

    found = []
    stack = []  # [file, line of the next output line]
    pending = None  # a directive waiting to see whether it opens a file

    def settle():
        nonlocal pending
        if pending:
            path, line, quoted, spelled = pending
            target = find_on_path(tree, path, quoted, spelled)
            found.append((path, line, target))
        pending = None

    for text in run.stdout.splitlines():
        m = MARKER.match(text)
        if m:
            line, path, flags = int(m.group(1)), unescape(m.group(2)), m.group(3).split()
            if "1" in flags:
                if pending:
                    found.append((pending[0], pending[1], path))
                    pending = None
                stack.append([path, line])
            elif "2" in flags:
                settle()
                while stack and stack[-1][0] != path:
                    stack.pop()
                if stack:
                    stack[-1][1] = line
            elif stack:
                stack[-1][1] = line
            continue
        d = DIRECTIVE.match(text)
        if d and stack:
            settle()
            quoted = d.group(1) is not None
            pending = (stack[-1][0], stack[-1][1], quoted, d.group(1) if quoted else d.group(2))
        if stack:
            stack[-1][1] += 1
    settle()

    named = []
    for path, line, target in found:
        rel = tree.name(path)
        if rel is None or not rel.startswith("core/"):
            continue
        named.append((rel, line, tree.name(target) if target else None))
    return named, failure


def conditional_includes(tree):
    """(file, line, condition) of every include of a file of the tree, or
    through a macro, that sits under a preprocessor condition in any file of
    core/."""
    found = []
    for path in tree.files():
        with open(path, encoding="utf-8", errors="replace") as fh:
            found_in = cxx_lexer.directives(fh.read())
        rel = tree.name(path)
        # A header's guard: #ifndef X, #define X first, its #endif last.
        names = [(name, rest.split()[0] if rest.split() else "") for _l, name, rest in found_in]
        guarded = (len(names) >= 3 and names[0][0] == "ifndef" and names[1] == ("define", names[0][1])
                   and names[-1][0] == "endif")
        groups = []  # [condition, dead] of each open group
        for k, (line, name, rest) in enumerate(found_in):
            if guarded and k in (0, 1, len(found_in) - 1):
                continue
            if name in ("if", "ifdef", "ifndef"):
                groups.append([f"#{name} {rest}", name == "if" and rest == "0"])
            elif name in ("elif", "else") and groups:
                groups[-1] = [f"#{name} {rest}".rstrip() + f" (of {groups[-1][0]})", False]
            elif name == "endif" and groups:
                groups.pop()
            elif name in ("include", "include_next") and groups and not any(d for _c, d in groups):
                m = re.match(r'"([^"]*)"|<([^>]*)>', rest)
                target = find_on_path(tree, path, m.group(1) is not None, m.group(1) or m.group(2)) if m else None
                if not m or target is not None:
                    found.append((rel, line, groups[-1][0], rest))
    return found


def read_allowed(path):
    """ALLOWED from a file: one upward include a line, "FILE HEADER"."""
    with open(path, encoding="utf-8") as fh:
        return {tuple(line.split()) for line in fh if line.strip() and not line.startswith("#")}


def faults(root, args):
    allowed = read_allowed(args.allowed) if args.allowed else ALLOWED
    tree = Tree(root)
    rank = {name: i for i, name in enumerate(LAYERS)}
    out, seen = [], set()
    core = os.path.join(tree.root, "core")
    for folder in sorted(os.listdir(core)):
        if os.path.isdir(os.path.join(core, folder)) and folder not in rank:
            out.append(f"core/{folder}: a folder without a layer (add it to LAYERS)")
    found, failure = includes(tree, args.compiler)
    if failure:
        out.append(f"the preprocessor failed: {failure}")
    conditional = set()
    for rel, line, condition, spelled in conditional_includes(tree):
        conditional.add((rel, line))
        out.append(f"{rel}:{line}: includes {spelled} under {condition}: some builds read it, the check"
                   " cannot tell which")
    folders = set()
    for rel, line, header in sorted(set(found)):
        if header is None:
            continue
        if (rel, line) in conditional:
            continue  # what this build reads of it is no answer for the others
        if not header.startswith("core/"):
            out.append(f"{rel}:{line}: core includes {header}, outside core/")
            continue
        own, target = rel.split("/")[1], header.split("/")[1]
        if own != target:
            folders.add((own, target))
        if target not in rank or own not in rank or rank[target] <= rank[own]:
            continue
        if (rel, header) in allowed:
            seen.add((rel, header))
            continue
        out.append(f"{rel}:{line}: {own} includes {header}, a layer above it")
    for rel, header in sorted(allowed - seen if not failure else set()):
        out.append(f"{rel} no longer includes {header}: take it off ALLOWED and the docs")
    if args.graph:
        for own, target in sorted(folders):
            print(f"core/{own} -> core/{target}")
    args.folder_links = len(folders)
    return out


def options(parser):
    parser.add_argument("--compiler", default=os.environ.get("CXX", "c++"),
                        help="the compiler whose preprocessor reads the tree")
    parser.add_argument("--allowed", metavar="FILE",
                        help="the upward includes that stay, instead of ALLOWED")
    parser.add_argument("--graph", action="store_true",
                        help="also list every folder of core/ that includes another")


def main():
    return source_check.run(
        faults,
        lambda n: f"{n} includes against the layers",
        lambda args: f"core/ includes down the layers, but for the {len(ALLOWED)} named upward"
        f" includes ({args.folder_links} folder-to-folder dependencies)",
        options,
    )


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Checks that every shared name and unit number of core/ has one home.

  check-shared-names.py [SOURCE_DIR]

Fails (status 1, one line per fault) when
  - a constexpr name k... is defined in two files of core/: the second
    definition belongs in the header of the first, or under its own name;
  - a file unit number (an integer constexpr named kUnit... or ...Unit) is
    declared anywhere but core/io/units.h, the register of unit numbers, or a
    unit is opened, read or written by a bare number.
"""
import os
import re
import sys

import source_check

REGISTRY = "core/io/units.h"
UNIT_CALLS = r"(?:open_read|open_write|is_open|is_input|\bin|\bout|\bline|\bclose)"


def strip_comments(text):
    """The text with comments and the insides of strings blanked, lines kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif text.startswith('R"', i):
            m = re.match(r'R"([^(]*)\(', text[i:])
            end = text.find(")" + m.group(1) + '"', i) if m else -1
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append('""' + "\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def top_level(decl):
    """The declaration with everything inside brackets removed."""
    out, depth = [], 0
    for c in decl:
        if c in "([{":
            depth += 1
            if depth == 1:
                out.append(c)
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                out.append(c)
        elif depth == 0:
            out.append(c)
    return "".join(out)


def brace_kind(head):
    """What a brace opens, from the text since the statement before it."""
    head = head.strip()
    if re.search(r"(^|\s)namespace(\s+[\w:]+)?$", head) or re.search(r'extern\s+"?C?"?$', head):
        return "namespace"
    if re.search(r"\b(struct|class|union|enum)\b", head) and "(" not in head:
        return "class"
    return "block"


def definitions(text):
    """(name, type, line) of every constexpr name k... defined at namespace
    scope: names inside a function or a class are that function's or class's
    own."""
    found = []
    stack, start = [], 0
    for m in re.finditer(r"[{};]|\bconstexpr\b", text):
        tok = m.group(0)
        if tok == "{":
            stack.append(brace_kind(text[start : m.start()]))
            start = m.end()
        elif tok == "}":
            if stack:
                stack.pop()
            start = m.end()
        elif tok == ";":
            start = m.end()
        elif all(k == "namespace" for k in stack):
            end = text.find(";", m.end())
            decl = top_level(text[m.end() : end if end >= 0 else len(text)])
            line = text.count("\n", 0, m.start()) + 1
            kind = re.match(r"\s*(?:(?:static|inline|const)\s+)*([\w:<>]+)", decl)
            for name in re.finditer(r"(?:^|[\s*&,])(k[A-Z]\w*)\s*(?:\[\w*\])?\s*(?:=|\{)", decl):
                found.append((name.group(1), kind.group(1) if kind else "", line))
    return found


def faults(root):
    homes = {}
    out = []
    for folder, _, files in sorted(os.walk(os.path.join(root, "core"))):
        for f in sorted(files):
            if not f.endswith((".h", ".cpp")):
                continue
            path = os.path.join(folder, f)
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            with open(path, encoding="utf-8", errors="replace") as fh:
                text = strip_comments(fh.read())
            for name, kind, line in definitions(text):
                homes.setdefault(name, {}).setdefault(rel, line)
                is_unit = re.match(r"kUnit[A-Z]|k\w*Unit$", name) and kind in ("int", "long")
                if is_unit and rel != REGISTRY:
                    out.append(f"{rel}:{line}: unit number {name} declared outside {REGISTRY}")
            for m in re.finditer(UNIT_CALLS + r"\(\s*\d+\s*[,)]", text):
                line = text.count("\n", 0, m.start()) + 1
                out.append(f"{rel}:{line}: a unit given by a bare number: {m.group(0)}")
    for name, where in sorted(homes.items()):
        if len(where) > 1:
            files = ", ".join(f"{f}:{line}" for f, line in sorted(where.items()))
            out.append(f"{name} is defined in {len(where)} files: {files}")
    return out


def main():
    return source_check.run(
        faults,
        lambda n: f"{n} shared names or unit numbers without one home",
        "every constexpr name and unit number of core/ has one home",
    )


if __name__ == "__main__":
    sys.exit(main())

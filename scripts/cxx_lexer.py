#!/usr/bin/env python3
"""The C++ lexer the source checks share: where comments, literals and
preprocessor directives are in a file of the tree.

  cxx_lexer.py FILE [--expect BLANKED]

prints FILE as the checks read it (blank(): comments and the insides of
literals made blanks, every line break kept), or, with --expect, compares
that with the file BLANKED (status 1 and the first line that differs).

It reads what the tree writes, in the way the compiler reads it: a comment
runs to the end of its line (over a line that ends in a backslash) or to the
first */, whatever comment marks or quotes it holds, and a comment mark in a
literal is text; a raw string R"tag( ... )tag" (also LR, uR, UR, u8R) runs to
its own closing tag over any quotes and lines; a quote inside a number is a
digit separator (1'000, 0x7f'ff), and one after the prefix L, u, U or u8
opens a character literal; a backslash escapes the next character of a
literal. Trigraphs and a backslash-newline inside a token are not read.
"""
import re
import sys

PREFIXES = {"L", "u", "U", "u8"}  # of character and string literals
RAW_PREFIXES = {"R", "LR", "uR", "UR", "u8R"}
IDENT = re.compile(r"[A-Za-z_]\w*")
# A preprocessing number: a digit (or a point and a digit), then digits,
# letters, points, exponent signs and digit separators.
NUMBER = re.compile(r"\.?\d(?:[eEpP][+-]|'[0-9A-Za-z_]|[0-9A-Za-z_.])*")


def _literal_end(text, i, quote):
    """Index after the literal whose opening quote is at i (the line's end
    when it is not closed there)."""
    n = len(text)
    j = i + 1
    while j < n and text[j] != quote and text[j] != "\n":
        j += 2 if text[j] == "\\" else 1
    return j + 1 if j < n and text[j] == quote else min(j, n)


def _line_comment_end(text, i):
    """Index of the line break that ends the comment starting at i."""
    n = len(text)
    j = i
    while True:
        j = text.find("\n", j)
        if j < 0:
            return n
        if text[j - 1] == "\\" or (text[j - 1] == "\r" and text[j - 2] == "\\"):
            j += 1  # continued on the next line
            continue
        return j


def tokens(text):
    """(kind, start, end) of the comments and literals of text, in order:
    kind is "comment", "string", "char" or "raw" (a raw string); a literal's
    span includes its prefix and quotes. Everything between is code."""
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == "/" and text.startswith("//", i):
            j = _line_comment_end(text, i)
            yield "comment", i, j
            i = j
        elif c == "/" and text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            yield "comment", i, j
            i = j
        elif c == '"' or c == "'":
            j = _literal_end(text, i, c)
            yield ("string" if c == '"' else "char"), i, j
            i = j
        elif c.isdigit() or (c == "." and text[i + 1 : i + 2].isdigit()):
            i = NUMBER.match(text, i).end()
        elif c.isalpha() or c == "_":
            m = IDENT.match(text, i)
            word, j = m.group(0), m.end()
            nxt = text[j : j + 1]
            if word in RAW_PREFIXES and nxt == '"':
                d = re.match(r'"([^()\\\s]{0,16})\(', text[j:])
                if d:
                    close = text.find(")" + d.group(1) + '"', j + d.end())
                    end = n if close < 0 else close + len(d.group(1)) + 2
                    yield "raw", i, end
                    i = end
                    continue
            if word in PREFIXES and nxt in ('"', "'"):
                end = _literal_end(text, j, nxt)
                yield ("string" if nxt == '"' else "char"), i, end
                i = end
                continue
            i = j
        else:
            i += 1


def _blanks(s):
    return re.sub(r"[^\n]", " ", s)


def blank(text, literals=True):
    """The text with its comments made blanks and, with `literals`, the
    insides of its literals too (their prefix and quotes kept); every other
    character, and every line break, stays where it was."""
    out, at = [], 0
    for kind, start, end in tokens(text):
        out.append(text[at:start])
        piece = text[start:end]
        if kind == "comment":
            out.append(_blanks(piece))
        elif not literals:
            out.append(piece)
        elif kind == "raw":
            q = piece.index('"')
            out.append(piece[: q + 1] + _blanks(piece[q + 1 : -1]) + piece[-1:])
        else:
            q = min(k for k in (piece.find('"'), piece.find("'")) if k >= 0)
            closed = len(piece) > q + 1 and piece[-1] == piece[q]
            inside = piece[q + 1 : -1] if closed else piece[q + 1 :]
            out.append(piece[: q + 1] + _blanks(inside) + (piece[-1] if closed else ""))
        at = end
    out.append(text[at:])
    return "".join(out)


def directives(text):
    """(line, name, rest) of every preprocessor directive of text, line
    counted from 1: `name` the directive's word (include, if, define, ...;
    "" for a lone #), `rest` what follows it with continued lines joined and
    comments made blanks (its literals kept, so an include's name reads)."""
    code = blank(text, literals=False)
    lines = code.split("\n")
    found, i = [], 0
    while i < len(lines):
        first = i
        line = lines[i]
        if line.lstrip().startswith("#"):
            parts = [line]
            while parts[-1].rstrip("\r").endswith("\\") and i + 1 < len(lines):
                parts[-1] = parts[-1].rstrip("\r")[:-1]
                i += 1
                parts.append(lines[i])
            body = " ".join(parts).lstrip()[1:].strip()
            m = re.match(r"(\w*)\s*(.*)$", body, re.S)
            found.append((first + 1, m.group(1), m.group(2).strip()))
        i += 1
    return found


def blank_directives(text):
    """The text with every preprocessor directive (and its continued lines)
    made empty lines, line breaks kept."""
    lines = text.split("\n")
    for line, _name, _rest in directives(text):
        i = line - 1
        while True:
            cont = lines[i].rstrip("\r").endswith("\\")
            lines[i] = ""
            if not cont or i + 1 >= len(lines):
                break
            i += 1
    return "\n".join(lines)


def main():
    import argparse

    parser = argparse.ArgumentParser()
    parser.add_argument("file")
    parser.add_argument("--expect", metavar="BLANKED", help="the file as blank() must give it")
    args = parser.parse_args()
    with open(args.file, encoding="utf-8", errors="replace") as fh:
        got = blank(fh.read())
    if not args.expect:
        sys.stdout.write(got)
        return 0
    with open(args.expect, encoding="utf-8") as fh:
        want = fh.read()
    if got == want:
        print(f"{args.file} reads as {args.expect}")
        return 0
    for k, (g, w) in enumerate(zip(got.split("\n"), want.split("\n")), 1):
        if g != w:
            print(f"line {k} reads\n  {g!r}\nwhere {args.expect} has\n  {w!r}")
            break
    else:
        print(f"{args.file} reads to {got.count(chr(10)) + 1} lines, {args.expect} has {want.count(chr(10)) + 1}")
    return 1


if __name__ == "__main__":
    sys.exit(main())

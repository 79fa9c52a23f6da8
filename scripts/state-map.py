#!/usr/bin/env python3
"""Who writes and who reads each table of the run state.

    python3 scripts/state-map.py > docs/state-map.md
    python3 scripts/state-map.py --check docs/state-map.md

The run state is Sim (core/model/sim.h): one member per topic struct
(mod_link4 link4), each struct of core/model/*.h holding tables (Array1 ..
Array4, RowArray2, BlockArray1, MarkedArray1, TreeTable, Texts, TripMatrix,
FuelCoefTable, std::array and plain arrays) and scalars. The script lists
every member of every topic struct as the code names it, s.<member>.<name>,
then reads every .cpp and .h of core/ outside core/model and core/not_run and
sorts each place a member is named into a write or a read by that file.

A use is a write when
  - the member, or an entry of it (indexed, then through any fields of the
    entry), is assigned: =, +=, -=, *=, /=, %=, |=, &=, ^=, <<=, >>=, or
    stepped with ++ or --, before or after;
  - a method that changes it is called on it or on an entry: fill, zero,
    resize, resize_zeroed, grow, clear, assign, push_back, store, fetch_add,
    exchange, ... (WRITE_METHODS below);
  - it or an entry is a whole argument of a call whose parameter in that
    place is a non-const reference (or a forwarding reference, as in the
    readers' record(...) and next(...)) in some function of that name
    declared anywhere in core/, or of a lambda the file keeps under that
    name (auto put = [](Array1<float>& t) {...}), or of std::swap /
    std::exchange;
  - a pointer into it (&entry, .data(), .column(), .row(), .begin()) is the
    destination of std::fill, fill_n, copy, copy_n, memcpy, memmove or
    memset, is passed where a function of that name takes a non-const
    pointer, or starts a declaration of a non-const pointer (what is written
    through that pointer later is not followed, so such a pointer counts as
    a write whether or not it is written through);
  - a method of its topic struct that writes it is called (s.link1.reset()
    writes every table reset() clears; the struct's methods are read from
    core/model the same way).
Every other use is a read, the extents (.lo(), .hi(), .size()) included.

Local names are followed within the block they are declared in:
    auto& l4 = s.link4;            l4.freespd(n) = v;   a write of freespd
    auto& a = s.subtim.animspd;    a(3) = 2;            a write of animspd
    float& v = s.link4.freespd(l); v = 0;               a write of freespd
    void f(mod_signal& sg) {...}   a parameter of a topic-struct type
A const reference reads only. The Sim itself is s, s_, sim or any name
declared with the type Sim in the file.

What it does not see, and how that shows:
  - a table handed whole to a function (f(s.link1.spdvol)) whose parameter
    is a non-const reference counts as a write by the calling file, not by
    the file where the function writes it, and whether the function writes
    at all is not looked at; a const parameter counts as a read by the
    caller. Inside the function, the table goes by the parameter's name,
    which is not followed.
  - functions are told apart by name only: when two functions share a name
    and one of them takes a non-const reference in that place, a call of
    either counts as a write.
  - what is written through a pointer or an iterator kept in a variable,
    through a reference returned by a function, through the parameter of a
    lambda that is not kept under a name, or through a copy of a topic
    struct is not followed; a struct passed whole counts only where the
    receiving function names its members through its parameter.
  - uses are found in the text with comments and strings blanked; macros,
    templates and overloads are not resolved, and a use in code that is
    never compiled or never called counts like any other.
  - the tests are not read, and apps/ and frontend/ only for the members an
    owner holds: what the desktop's window thread writes (the step and stop
    words of s.subtim, for instance) is not in the map. Neither are the
    struct's own constructors and the initial values of the declarations.

Some members have an owner that fixes who writes them (OWNERS below): the
plan of each signal and the state its controller shows. For those, a use
the script cannot tell is a write: a whole argument of a call whose
parameters it does not know (a function pointer, a lambda handed in, a
call through an object; READ_CALLS lists the value-taking calls), and a
lambda's capture of it. A file of core/, frontend/ or apps/ that writes
one and is not listed with it breaks the owner's rule, and then neither
mode makes or checks the map: it prints the broken rule, naming the owner,
and fails. Making the map again does not admit a new writer; it goes
through the owner, or the owner's rule changes here with its reason in the
owner's header. A listed file that no longer writes its member is taken off.
With --owners FILE the rules are read from FILE ("MEMBER | OWNER | FILES",
a line each) and, with --expect, the broken rules must be exactly the lines
of another file (a fixture tree and the faults planted in it).
"""
import argparse
import difflib
import os
import re
import sys
from collections import defaultdict

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import source_check  # noqa: E402
from cxx_lexer import blank  # noqa: E402

# The members whose writers an owner fixes: member -> (the owner, as the
# refusal names it, the files of core/ that write the member under its rule).
PLAN_OWNER = "plan_writer (core/control/plan_writer.h), which says who may change a signal's plan"
SHOWN_OWNER = (
    "the signal states of the tick (setsignal1 and hold_clearances, core/control/signal_indications.h"
    " and signal_clearances.h, and the external states' reader), which say what each controller shows"
)
OWNERS = {
    "s.signal.cycle": (PLAN_OWNER, {"control/cycle_optimisation.cpp", "network/signal_file.cpp"}),
    "s.signal.offset": (
        PLAN_OWNER,
        {"control/cycle_optimisation.cpp", "control/offset_optimisation.cpp", "network/signal_file.cpp"},
    ),
    "s.signal.phstr": (
        PLAN_OWNER,
        {
            "control/cycle_optimisation.cpp",
            "control/intersection_control.cpp",
            "control/queue_reward.cpp",
            "network/signal_file.cpp",
        },
    ),
    "s.signal.phend": (
        PLAN_OWNER,
        {
            "control/actuated_signals.cpp",
            "control/intersection_control.cpp",
            "control/queue_reward.cpp",
            "network/signal_file.cpp",
        },
    ),
    "s.signal.sigstat": (
        SHOWN_OWNER,
        {"control/external_signals.cpp", "control/signal_clearances.cpp", "control/signal_indications.cpp"},
    ),
    "s.signal.sigrun": (SHOWN_OWNER, {"control/signal_clearances.cpp"}),
    "s.signal.shown_t10": (SHOWN_OWNER, {"control/signal_clearances.cpp"}),
}

TABLE_TYPES = {
    "Array1",
    "Array2",
    "Array3",
    "Array4",
    "RowArray2",
    "BlockArray1",
    "MarkedArray1",
    "TreeTable",
    "Texts",
    "TripMatrix",
    "FuelCoefTable",
    "std::array",
}
WRITE_METHODS = {
    "fill",
    "zero",
    "resize",
    "resize_zeroed",
    "grow",
    "place",
    "clear",
    "assign",
    "append",
    "push_back",
    "emplace_back",
    "pop_back",
    "insert",
    "erase",
    "store",
    "fetch_add",
    "fetch_sub",
    "exchange",
    "swap",
    "start",
    "push",
    "release",
    "reset",
}
POINTER_METHODS = {"data", "column", "row", "type", "begin", "end"}
# Standard calls that write through the arguments in these places.
STD_DESTINATIONS = {
    "swap": {0, 1},
    "exchange": {0},
    "fill": {0, 1},
    "fill_n": {0},
    "copy": {2},
    "copy_n": {2},
    "copy_backward": {2},
    "memcpy": {0},
    "memmove": {0},
    "memset": {0},
    "getline": {1},
}
NOT_CALLS = {"if", "while", "for", "switch", "return", "sizeof", "alignof", "decltype", "catch"}
NOT_TYPES = NOT_CALLS | {"else", "new", "delete", "throw", "case", "goto", "co_return", "operator"}
BUILTIN = {"int", "float", "double", "bool", "char", "long", "short", "unsigned", "void", "auto"}
LAMBDA = re.compile(r"\b([A-Za-z_]\w*)\s*=\s*\[[^\[\]]*\]\s*\(")
ASSIGN = re.compile(r"\s*(<<=|>>=|\+=|-=|\*=|/=|%=|&=|\|=|\^=|\+\+|--|=(?!=))")
IDENT = re.compile(r"[A-Za-z_]\w*")
SEP = re.compile(r"\s*(\.|->)\s*")


def matching(t, i):
    """Index of the bracket closing the one at t[i]."""
    pairs = {"(": ")", "[": "]", "{": "}", "<": ">"}
    o, c = t[i], pairs[t[i]]
    depth = 0
    for j in range(i, len(t)):
        if t[j] == o:
            depth += 1
        elif t[j] == c:
            depth -= 1
            if depth == 0:
                return j
    return len(t) - 1


def skip_ws(t, i):
    while i < len(t) and t[i].isspace():
        i += 1
    return i


def back_ws(t, i):
    """Index of the last non-blank character before i (-1 if none)."""
    i -= 1
    while i >= 0 and t[i].isspace():
        i -= 1
    return i


def split_top(s, sep=","):
    """s split at the separators outside brackets (<> counted too)."""
    parts, depth, cur = [], 0, []
    for ch in s:
        if ch in "([{<":
            depth += 1
        elif ch in ")]}>":
            depth -= 1
        if ch == sep and depth == 0:
            parts.append("".join(cur))
            cur = []
        else:
            cur.append(ch)
    parts.append("".join(cur))
    return parts


# --- the run state: Sim and its topic structs -------------------------------------


class Topic:
    def __init__(self, name):
        self.name = name
        self.fields = {}  # name -> "table" | "scalar"
        self.methods = {}  # name -> (body text, const)
        self.effects = {}  # method -> (written fields, read fields)


def struct_body(t, name):
    m = re.search(r"\bstruct\s+" + name + r"\s*\{", t)
    if not m:
        return None
    o = m.end() - 1
    return t[o + 1 : matching(t, o)]


def members(body):
    """(declarations, methods) at the top level of a struct body."""
    decls, methods = [], []
    i, start, n = 0, 0, len(body)
    while i < n:
        c = body[i]
        if c in "([":
            i = matching(body, i) + 1
            continue
        if c == ";":
            decls.append(body[start:i])
            start = i = i + 1
            continue
        if c == "{":
            head = body[start:i]
            close = matching(body, i)
            if re.match(r"\s*(struct|class|union|enum)\b", head):
                j = body.find(";", close)
                start = i = (j if j >= 0 else close) + 1
            elif "(" in head and "=" not in head.split("(")[0]:
                m = re.search(r"(~?\w+)\s*\(", head)
                const = bool(re.search(r"\)\s*const\b", head))
                methods.append((m.group(1) if m else "", body[i + 1 : close], const))
                start = i = close + 1
                if body[skip_ws(body, i) : skip_ws(body, i) + 1] == ";":
                    start = i = skip_ws(body, i) + 1
            else:
                i = close + 1
            continue
        i += 1
    return decls, methods


def declared_names(decl):
    """[(name, kind)] of one member declaration, or [] for none."""
    d = re.sub(r"^\s*(public|private|protected)\s*:", "", decl).strip()
    if not d or re.match(r"(using|friend|static|typedef|template|enum|struct|class)\b", d):
        return []
    parts = split_top(d)
    out, base = [], None
    for k, part in enumerate(parts):
        # the declarator without its initializer: up to a top-level = or {
        depth, cut = 0, len(part)
        for i, ch in enumerate(part):
            if ch in "([<":
                depth += 1
            elif ch in ")]>":
                depth -= 1
            elif ch in "={" and depth == 0:
                cut = i
                break
        head = part[:cut].strip()
        if "(" in head:
            return []  # a function declared without a body
        m = re.match(r"(.*?)[\s&*]*\b(\w+)\s*((?:\[[^\]]*\]\s*)*)$", head, re.S)
        if not m:
            continue
        if k == 0:
            base = re.sub(r"<.*|\b(const|mutable)\b|\s", "", m.group(1))
            if not base:
                return []
        table = base in TABLE_TYPES or m.group(3) != ""
        out.append((m.group(2), "table" if table else "scalar"))
    return out


def read_state(root):
    """({member: Topic}, member order) from core/model."""
    model = os.path.join(root, "core", "model")
    sim = blank(open(os.path.join(model, "sim.h"), encoding="utf-8").read())
    body = struct_body(sim, "Sim")
    order = re.findall(r"^\s*(mod_\w+)\s+(\w+)\s*;", body, re.M)
    headers = ""
    for f in sorted(os.listdir(model)):
        if f.endswith(".h"):
            headers += blank(open(os.path.join(model, f), encoding="utf-8").read()) + "\n"
    topics = {}
    for typ, member in order:
        tp = Topic(typ)
        b = struct_body(headers, typ)
        if b is None:
            raise SystemExit(f"state-map: struct {typ} of Sim not found in core/model")
        decls, methods = members(b)
        for d in decls:
            for name, kind in declared_names(d):
                tp.fields[name] = kind
        for name, mbody, const in methods:
            if name and name != typ and not name.startswith("~"):
                tp.methods[name] = (mbody, const)
        topics[member] = tp
    for tp in topics.values():
        method_effects(tp)
    return topics


def method_effects(tp):
    """What each method of a topic struct writes and reads of its own fields,
    the methods it calls included."""
    calls = {}
    for name, (body, const) in tp.methods.items():
        w, r, c = set(), set(), set()
        for m in IDENT.finditer(body):
            b = back_ws(body, m.start())
            if b >= 0 and body[b] in ".>:":
                continue
            f = m.group(0)
            if f in tp.fields:
                (r if const else (w if classify(body, m.start(), m.end(), {}) == "w" else r)).add(f)
            elif f in tp.methods and f != name:
                c.add(f)
        tp.effects[name] = (w, r)
        calls[name] = c
    changed = True
    while changed:
        changed = False
        for name, c in calls.items():
            w, r = tp.effects[name]
            for other in c:
                ow, orr = tp.effects[other]
                if not (ow <= w and orr <= r):
                    w |= ow
                    r |= orr
                    changed = True


# --- functions: which arguments they may write ------------------------------------


def read_signatures(files):
    """{function name: [(flags, variadic flag)]}: for each parameter "ref" (a
    non-const reference), "ptr" (a non-const pointer) or ""."""
    sigs = defaultdict(list)
    head = re.compile(r"([\w>&*])\s+[&*]*\s*(~?[A-Za-z_]\w*)\s*\(")
    for t in files.values():
        for m in head.finditer(t):
            o = m.end() - 1
            w = re.search(r"(\w+)\s*$", t[: m.start(2)])
            if w and w.group(1) in NOT_TYPES:
                continue
            c = matching(t, o)
            after = t[c + 1 : c + 80]
            if not re.match(r"\s*(const\s*)?(noexcept\s*)?(override\s*)?(->\s*[\w:<>&*\s]+)?[{;:=]", after):
                continue
            parsed = parameter_flags(t[o + 1 : c])
            if parsed:
                sigs[m.group(2)].append(parsed)
    return sigs


def lambda_signatures(t):
    """{name: [(flags, variadic flag)]} of the lambdas a file keeps under a
    name: the file calls them by that name like functions."""
    sigs = defaultdict(list)
    for m in LAMBDA.finditer(t):
        o = m.end() - 1
        parsed = parameter_flags(t[o + 1 : matching(t, o)])
        if parsed:
            sigs[m.group(1)].append(parsed)
    return sigs


def parameter_flags(text):
    """(flags, variadic flag) of a parameter list, or None when it is not one
    (the arguments of a call)."""
    params = [p.strip() for p in split_top(text)]
    if params == [""] or params == ["void"]:
        params = []
    flags, variadic = [], ""
    for p in params:
        p = split_top(p, "=")[0].strip()
        words = IDENT.findall(p)
        if not ("&" in p or "*" in p or "..." in p or len(words) >= 2 or p in BUILTIN):
            return None
        last = max(p.rfind("&"), p.rfind("*"))
        const = last >= 0 and re.search(r"\bconst\b", p[:last]) is not None
        flag = ""
        if re.search(r"\bspan\s*<", p):
            if not re.search(r"span\s*<\s*const\b", p):
                flag = "ref"  # a view it may write through
        elif "&" in p and not const:
            flag = "ref"
        elif "*" in p and not const:
            flag = "ptr"
        flags.append(flag)
        if "..." in p:
            variadic = flag
    return flags, variadic


def writes_argument(sigs, name, idx, pointer):
    if name in STD_DESTINATIONS:
        return idx in STD_DESTINATIONS[name]
    want = {"ptr", "ref"} if pointer else {"ref"}
    for flags, variadic in list(sigs.get(name, ())) + _lambdas.get(name, []):
        if idx < len(flags) and flags[idx] in want:
            return True
        if variadic in want and idx >= len(flags) - 1:
            return True
    return False


def enclosing_call(t, start):
    """(function name, argument index, braced) when t[start] begins an
    argument of a call, or an entry of a braced argument (braced), else None."""
    depth, idx, i = 0, 0, start - 1
    while i >= 0:
        ch = t[i]
        if ch in ")]}":
            depth += 1
        elif ch in "([{":
            if depth == 0:
                if ch == "{":  # a braced argument: f(x, {p, n})
                    b = back_ws(t, i)
                    if b >= 0 and t[b] in "(,":
                        outer = enclosing_call(t, i)
                        return outer and (outer[0], outer[1], True)
                    return None
                if ch != "(":
                    return None
                j = back_ws(t, i)
                if j >= 0 and t[j] == ">":  # template arguments: f<T>(...)
                    k, d = j, 0
                    while k >= 0:
                        d += t[k] == ">"
                        d -= t[k] == "<"
                        if d == 0:
                            break
                        k -= 1
                    j = back_ws(t, k)
                m = re.search(r"([A-Za-z_]\w*)$", t[: j + 1])
                if not m or m.group(1) in NOT_CALLS:
                    return None
                return m.group(1), idx, False
            depth -= 1
        elif ch == "," and depth == 0:
            idx += 1
        elif ch == ";" and depth == 0:
            return None
        i -= 1
    return None


# --- one use -------------------------------------------------------------------------

_sigs = {}
_lambdas = {}  # the named lambdas of the file being scanned
_owned = set()  # the members an owner holds, as s.<member>.<name>


def pointer_use(t, start, end, address_of=False):
    """A pointer into a table begins at start (.data(), .column(), ... or, with
    address_of, &entry): a write or a read. An address taken where the
    script cannot tell what becomes of it counts as a write; a pointer from
    .data() and the like as a read."""
    b = back_ws(t, start)
    if b >= 0 and t[b] in "(,{":
        call = enclosing_call(t, start)
        if call:
            if writes_argument(_sigs, call[0], call[1], True):
                return "w"
            if call[0] in STD_DESTINATIONS or call[0] in _sigs:
                return "r"
        return "w" if address_of else "r"
    decl = re.search(r"(?:^|[;{}(])\s*((?:const\s+)?[\w:<>]+)\s*(\*+)?\s*\w+\s*=\s*$", t[:start])
    if decl and b >= 0 and t[b] == "=":
        if "const" not in decl.group(1) and (decl.group(2) or decl.group(1) == "auto"):
            return "w"
        return "r"
    return "w" if address_of else "r"


def returned_reference(t, start):
    """Whether t[start] begins what a function returning a non-const
    reference returns (float& win(Sim& s, ...) { return s.graphing.windows(...); })."""
    if not re.search(r"\breturn\s*$", t[:start]):
        return False
    depth, i = 0, start
    while i >= 0:  # the function body's {
        if t[i] == "}":
            depth += 1
        elif t[i] == "{":
            if depth == 0:
                break
            depth -= 1
        i -= 1
    head = t[max(0, i - 400) : i]
    head = re.split(r"[;}]", head)[-1]
    m = re.match(r"\s*(?:inline\s+|static\s+)*([^()]*?)\b~?\w+\s*\(", head)
    return bool(m) and "&" in m.group(1) and not re.search(r"\bconst\b", m.group(1))


def classify(t, start, end, _aliases, owned=False):
    """A use spanning t[start:end] (the member's name, or a local name for it):
    "w" when the use writes it, else "r". A use of an owned member the script
    cannot tell (given to a call it does not know, captured by a lambda) is a
    write."""
    j = skip_ws(t, end)
    m = re.match(r"(\.|->)\s*(\w+)\s*\(", t[j:])
    if m:
        name = m.group(2)
        if name in WRITE_METHODS:
            return "w"
        if name in POINTER_METHODS:
            return pointer_use(t, start, j + m.end())
        return "r"
    k = j
    indexed = False
    while k < len(t) and t[k] in "([":
        k = skip_ws(t, matching(t, k) + 1)
        indexed = True
    while True:  # through the fields of an entry
        m = re.match(r"(\.|->)\s*(\w+)\s*", t[k:])
        if not m:
            break
        k2 = k + m.end()
        if k2 < len(t) and t[k2] == "(":
            if m.group(2) in WRITE_METHODS:
                return "w"
            if m.group(2) in POINTER_METHODS:
                return pointer_use(t, start, k2)
            k = skip_ws(t, matching(t, k2) + 1)
            break
        k = k2
        while k < len(t) and t[k] == "[":
            k = skip_ws(t, matching(t, k) + 1)
    if ASSIGN.match(t[k:]):
        return "w"
    b = back_ws(t, start)
    if b >= 1 and t[b - 1 : b + 1] in ("++", "--"):
        return "w"
    if b >= 0 and t[b] == "&" and (b == 0 or t[b - 1] != "&"):
        p = back_ws(t, b)
        if p < 0 or not (t[p].isalnum() or t[p] in "_)]"):
            return pointer_use(t, b, k, address_of=True)
    if returned_reference(t, start):
        return "w"
    if b >= 0 and t[b] in "(," and k < len(t) and t[k] in ",)":
        call = enclosing_call(t, start)
        if call and not call[2] and writes_argument(_sigs, call[0], call[1], False):
            return "w"
        if owned and unknown_callee(call):
            return "w"
    if owned and captured(t, start):
        return "w"
    return "r"


# Standard and house calls that take what they are given by value or by
# const reference, whatever their name's other uses: an owned member given
# to one of them is read.
READ_CALLS = {"min", "max", "clamp", "abs", "fabs", "lround", "round", "trunc", "floor", "ceil",
              "fmod", "sqrt", "isfinite", "isnan", "to_string", "static_cast", "float", "double", "int",
              "long"}


def unknown_callee(call):
    """A call whose parameters the script does not know: a function pointer,
    a lambda passed in, a call through an object. What it does with an
    owned member cannot be told, so that counts as a write."""
    if call is None:
        return False  # a condition, a bracketed expression, a braced list
    name = call[0]
    return not (call[2] is False and (name in _sigs or name in _lambdas or name in STD_DESTINATIONS
                                      or name in READ_CALLS))


def captured(t, start):
    """t[start] is the initialiser of a lambda's capture ([x = s.a.b], [&x = ...]):
    the lambda's body works on it under another name."""
    return re.search(r"\[[^\[\]();{}]*=\s*$", t[:start]) is not None


# --- one source file ---------------------------------------------------------------


class Alias:
    def __init__(self, name, target, const, start, end):
        self.name, self.target, self.const = name, target, const
        self.start, self.end = start, end


def block_end(t, pos):
    """End of the innermost {} block holding pos."""
    depth = 0
    for i in range(pos, len(t)):
        if t[i] == "{":
            depth += 1
        elif t[i] == "}":
            if depth == 0:
                return i
            depth -= 1
    return len(t)


def function_end(t, pos):
    """End of the function whose parameter list holds pos: its body's close,
    or the ; of a declaration."""
    depth = 0
    i = pos
    while i < len(t):
        if t[i] == "(":
            depth += 1
        elif t[i] == ")":
            if depth == 0:
                break
            depth -= 1
        i += 1
    for j in range(i, len(t)):
        if t[j] == ";":
            return j
        if t[j] == "{":
            return matching(t, j)
    return len(t)


def resolve(t, pos, topics, roots, aliases):
    """The chain of names beginning at pos: (target, end, alias), target being
    ("struct", member), ("field", member, field), ("method", member, name) or
    None, alias the local name it goes through (or None)."""
    m = IDENT.match(t, pos)
    first = m.group(0)
    end = m.end()
    target = None
    via = None
    for a in reversed(aliases):
        if a.name == first and a.start <= pos < a.end:
            target, via = a.target, a
            break
    names = []
    i = end
    while True:
        s = SEP.match(t, i)
        if not s:
            break
        n = IDENT.match(t, s.end())
        if not n:
            break
        names.append((n.group(0), n.end()))
        i = n.end()
    if target is None:
        if first not in roots or not names or names[0][0] not in topics:
            return None, end, None
        target = ("struct", names[0][0])
        end = names[0][1]
        names = names[1:]
    if target[0] == "struct":
        if not names:
            return target, end, via
        tp = topics[target[1]]
        name, nend = names[0]
        if name in tp.fields:
            return ("field", target[1], name), nend, via
        if name in tp.methods:
            return ("method", target[1], name), nend, via
        return None, end, None
    return target, end, via


DECL = re.compile(
    r"(?<![\w.>:])((?:const\s+)?(?:[A-Za-z_][\w:]*)(?:\s*<[^;{}()=]*?>)?(?:\s+const)?)"
    r"\s*(&|\*)\s*([A-Za-z_]\w*)\s*(=|,|\)|;)"
)


def scan(t, topics, uses, rel, where=None):
    """Adds rel's writes and reads to uses[(member, field)], and each use with
    its line to where, when given."""
    global _lambdas
    _lambdas = lambda_signatures(t)
    roots = {"s", "s_", "sim"} | set(re.findall(r"\bSim\s*[&*]*\s*(\w+)", t))
    types = {tp.name: member for member, tp in topics.items()}
    aliases = []
    decls = {}  # position of the right-hand side -> (name, const, declared at)
    for m in DECL.finditer(t):
        typ, ref, name, after = m.group(1), m.group(2), m.group(3), m.group(4)
        const = re.search(r"\bconst\b", typ) is not None
        base = re.sub(r"\bconst\b|\s", "", typ)
        if base in types and ref == "&":
            if after in ",)":
                end = function_end(t, m.end())
            else:
                end = block_end(t, m.end())
            aliases.append(Alias(name, ("struct", types[base]), const, m.start(3), end))
        elif after == "=" and ref == "&":
            decls[skip_ws(t, m.end())] = (name, const, m.start(3))
    skip_until = -1
    for m in IDENT.finditer(t):
        pos = m.start()
        if pos < skip_until:
            continue
        b = back_ws(t, pos)
        if b >= 0 and (t[b] == "." or t[b - 1 : b + 1] in ("->", "::")):
            continue
        target, end, via = resolve(t, pos, topics, roots, aliases)
        if target is None:
            continue
        skip_until = end  # what indexes an entry is scanned on its own
        const = via is not None and via.const
        if pos in decls and target[0] in ("struct", "field"):
            name, const_decl, at = decls[pos]
            aliases.append(Alias(name, target, const or const_decl, at, block_end(t, at)))
            continue
        if target[0] == "struct":
            continue
        member = target[1]
        if target[0] == "method":
            w, r = topics[member].effects.get(target[2], (set(), set()))
            if const:
                w, r = set(), r | w
            line = t.count("\n", 0, pos) + 1
            for f in w:
                uses[(member, f)]["w"].add(rel)
                if where is not None:
                    where.append((f"s.{member}.{f}", rel, line, "w", f"{target[2]}()"))
            for f in r:
                uses[(member, f)]["r"].add(rel)
                if where is not None:
                    where.append((f"s.{member}.{f}", rel, line, "r", f"{target[2]}()"))
            continue
        owned = f"s.{member}.{target[2]}" in _owned
        kind = "r" if const else classify(t, pos, end, aliases, owned)
        uses[(member, target[2])][kind].add(rel)
        if where is not None:
            where.append((f"s.{member}.{target[2]}", rel, t.count("\n", 0, pos) + 1, kind, ""))


# --- the map -------------------------------------------------------------------------


# The folders outside core/ that hold the run state too (the desktop's window
# thread, the programs): read for the members an owner holds, not mapped.
OUTSIDE = ("frontend", "apps")


def sources(root, folder="core"):
    """Every file of a folder of the tree (whatever its name ends in), as the
    checks read it, named from core/ for core/ and from the tree otherwise."""
    top = os.path.join(root, folder)
    base = top if folder == "core" else root
    out = {}
    for d, dirs, files in os.walk(top):
        dirs.sort()
        rel_d = os.path.relpath(d, base).replace(os.sep, "/")
        for f in sorted(files):
            rel = f if rel_d == "." else rel_d + "/" + f
            out[rel] = blank(open(os.path.join(d, f), encoding="utf-8", errors="replace").read())
    return out


def shown_path(rel):
    """A file as the refusals name it, from the top of the tree."""
    return rel if rel.startswith(tuple(f + "/" for f in OUTSIDE)) else f"core/{rel}"


def place(files):
    """Files, or for more than four, the folders with a count."""
    files = sorted(files)
    if not files:
        return "–"
    if len(files) <= 4:
        return ", ".join(files)
    by = defaultdict(list)
    for f in files:
        by[f.split("/")[0] if "/" in f else "."].append(f)
    parts = []
    for folder in sorted(by):
        fs = by[folder]
        parts.append(fs[0] if len(fs) == 1 else f"{folder} ({len(fs)} files)")
    return ", ".join(parts)


PREAMBLE = """\
# Who writes and who reads the run state

Generated from the code by `scripts/state-map.py`; do not edit by hand. After a
change to what a file writes or reads of `Sim`, remake it with

    python3 scripts/state-map.py > docs/state-map.md

and the test `StateMapCurrent` holds the committed map to the code. The
plan of each signal and the state its controller shows have owners that fix
their writers (`OWNERS` in the script, docs/architecture.md): no map is made
while a file they do not list writes one of them.

Each topic struct of `Sim` (core/model) has a table below, one row per member
as the code names it (`s.link4.freespd`): the files of core/ that write it
and those that read it (folders with a count where there are more than
four). core/model and core/not_run are not counted, nor are the tests,
apps/ and frontend/ (the desktop's window thread writes the step and stop
words of `s.subtim`), which are read only for the members an owner holds.
Scalars are listed with the tables and marked *scalar*.

How a use is told a write from a read, and what that misses, is in the
script's header. In short: an assignment, ++ or --, a changing method
(fill, zero, resize, clear, store, ...), a call of the struct's own method
that changes it (reset), a whole argument where some function of the called
name takes a non-const reference, and a non-const pointer taken into it are
writes; anything else that names it is a read, but for the owned members,
of which a use the script cannot tell (given to an unknown call, captured
by a lambda) is a write. Local references
(`auto& l4 = s.link4;`, `auto& a = s.subtim.animspd;`, a `mod_signal&`
parameter) are followed. A table handed whole to a function that writes it
counts as written by the calling file; a write through a pointer or
iterator kept in a variable, or through a reference a function returns, is
not seen; functions are told apart by name only. Treat a row as where to
start looking, not as proof.

In the note column, *no reader* marks a member that no file outside
core/model names except to write it, and *no writer* one that nothing
outside core/model writes: it keeps the value of its declaration or of the
struct's constructor. Both are listed again at the end.
"""


def analyse(root, owned, where=None):
    """(topics, uses, uses by core/not_run, writes of the owned members by
    frontend/ and apps/) of the tree: uses[(member, field)] holds the files
    that write ("w") and read ("r") it. owned: the members an owner holds."""
    global _sigs, _owned
    _owned = set(owned)
    topics = read_state(root)
    files = sources(root)
    _sigs = read_signatures(files)
    scanned = {r: t for r, t in files.items() if not r.startswith(("model/", "not_run/"))}
    uses = defaultdict(lambda: {"w": set(), "r": set()})
    for rel in sorted(scanned):
        scan(scanned[rel], topics, uses, rel, where)
    unrun = defaultdict(lambda: {"w": set(), "r": set()})
    for rel in sorted(files):
        if rel.startswith("not_run/"):
            scan(files[rel], topics, unrun, rel)
    outside = {}
    for folder in OUTSIDE:
        outside.update(sources(root, folder))
    outside_sigs = read_signatures(outside)
    for name, found in _sigs.items():
        outside_sigs[name] += found
    _sigs = outside_sigs
    from_outside = defaultdict(lambda: {"w": set(), "r": set()})
    for rel in sorted(outside):
        scan(outside[rel], topics, from_outside, rel)
    return topics, uses, unrun, from_outside


def broken_owner_rules(topics, uses, owners, from_outside):
    """A line for each file that writes a member its owner does not list (a
    file of frontend/ or apps/ included), and for each listed file that no
    longer writes it."""
    out = []
    for name, (owner, files) in sorted(owners.items()):
        m = re.fullmatch(r"s\.(\w+)\.(\w+)", name)
        if not m or m.group(1) not in topics or m.group(2) not in topics[m.group(1)].fields:
            out.append(f"{name}: an owner rule for a member the run state does not have")
            continue
        written = uses.get((m.group(1), m.group(2)), {"w": set()})["w"]
        outside = from_outside.get((m.group(1), m.group(2)), {"w": set()})["w"]
        for rel in sorted(written - files) + sorted(outside):
            out.append(
                f"{shown_path(rel)} writes {name}: a broken owner rule. Its owner is {owner}, and only the"
                " files of its rule write it: read it, or make the change through the owner"
            )
        for rel in sorted(files - written):
            out.append(f"core/{rel} no longer writes {name}: take it off the rule of its owner")
    return out


def read_owners(path):
    """Owner rules from a file: "MEMBER | OWNER | FILE FILE ..." a line."""
    owners = {}
    with open(path, encoding="utf-8") as fh:
        for line in fh:
            if line.strip() and not line.startswith("#"):
                member, owner, files = (part.strip() for part in line.split("|"))
                owners[member] = (owner, set(files.split()))
    return owners


def render(topics, uses, unrun):
    out = [PREAMBLE]
    unread, unwritten = [], []
    counts = {"table": 0, "scalar": 0}
    for member in sorted(topics):
        tp = topics[member]
        if not tp.fields:
            continue
        out.append(f"\n## s.{member} ({tp.name})\n")
        out.append("| Member | Written by | Read by | Note |")
        out.append("|---|---|---|---|")
        for f in sorted(tp.fields):
            kind = tp.fields[f]
            counts[kind] += 1
            u = uses.get((member, f), {"w": set(), "r": set()})
            notes = []
            if kind == "scalar":
                notes.append("*scalar*")
            if not u["r"]:
                later = (member, f) in unrun and unrun[(member, f)]["r"]
                notes.append("**no reader**" + (" (core/not_run reads it)" if later else ""))
                unread.append(f"`s.{member}.{f}`" + (" (core/not_run reads it)" if later else ""))
            if not u["w"]:
                notes.append("**no writer**")
                unwritten.append(f"`s.{member}.{f}`")
            out.append(
                f"| `s.{member}.{f}` | {place(u['w'])} | {place(u['r'])} | {', '.join(notes)} |"
            )
    out.append("\n## Members no file reads\n")
    out.append(
        f"{len(unread)} of the {counts['table']} tables and {counts['scalar']} scalars are "
        "written (or not even that) but never read by a file outside core/model. Some are "
        "kept for a report or a later use; each is worth a look before it is relied on.\n"
    )
    out += [f"- {n}" for n in unread]
    out.append("\n## Members no file writes\n")
    out.append(
        f"{len(unwritten)} members hold what their declaration or their struct's constructor "
        "gives them for the whole run.\n"
    )
    out += [f"- {n}" for n in unwritten]
    return "\n".join(out) + "\n"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--root", default=os.path.join(here, ".."), help="the source tree")
    p.add_argument("--check", metavar="MAP", help="fail when MAP is not what the code gives now")
    p.add_argument("--uses", metavar="NAME", help="list each use of s.<member>.<name> and how it counts")
    p.add_argument("--owners", metavar="FILE", help="the owner rules, instead of OWNERS")
    p.add_argument("--expect", metavar="FILE", help="the broken owner rules the tree must give")
    args = p.parse_args()
    where = [] if args.uses else None
    owners = read_owners(args.owners) if args.owners else OWNERS
    topics, uses, unrun, from_outside = analyse(args.root, owners, where)
    broken = broken_owner_rules(topics, uses, owners, from_outside)
    if args.expect:
        return source_check.expect(broken, args.expect)
    if broken:
        for line in broken:
            print(line, file=sys.stderr if not args.check else sys.stdout)
        print(f"{len(broken)} broken owner rules: no map is made or checked while an owner rule is broken",
              file=sys.stderr if not args.check else sys.stdout)
        return 1
    text = render(topics, uses, unrun)
    if args.uses:
        for name, rel, line, kind, via in where:
            if name == args.uses:
                how = "write" if kind == "w" else "read"
                print(f"core/{rel}:{line}: {how}" + (f" (through {via})" if via else ""))
        return 0
    if not args.check:
        sys.stdout.write(text)
        return 0
    with open(args.check, encoding="utf-8") as fh:
        old = fh.read()
    if old == text:
        print(f"{args.check} is current")
        return 0
    diff = list(
        difflib.unified_diff(
            old.splitlines(), text.splitlines(), args.check, "what the code gives now", lineterm=""
        )
    )
    for line in diff[:40]:
        print(line)
    if len(diff) > 40:
        print(f"... {len(diff) - 40} more lines of difference")
    print(f"{args.check} is out of date: python3 scripts/state-map.py > {args.check}")
    return 1


if __name__ == "__main__":
    sys.exit(main())

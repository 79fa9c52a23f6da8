#!/usr/bin/env python3
"""Checks that every shared name, number and unit number of core/ has one home.

  check-shared-names.py [SOURCE_DIR] [--expect FILE]

Fails (status 1, one line per fault) when
  - a name is defined at namespace scope in two files of core/: a constant
    (const, constexpr or constinit, whatever its type), an enumeration or an
    enumerator of a plain enum, or a macro; the second definition belongs in
    the header of the first, or under its own name;
  - two files define constants of the same number (integers and floating
    values apart) under different names that share two words, or all the
    words of one of them (kShortTitleChars and kSubnetTitleChars, kTick and
    kSecondsPerTick): one quantity written twice. Numbers from -1 to 10 are
    codes and counts that tables share by chance, and words such as Max, Min
    or Default say nothing of the quantity, so neither counts; DISTINCT lists
    the pairs that only look alike;
  - a constant holds the number of a quantity of QUANTITIES (the tick, the
    widths of a title) under a name that speaks of that quantity in other
    words (kTimeStep for kSecondsPerTick, kTitleWidth for kShortTitleChars);
  - a file unit number is declared anywhere but core/io/units.h, the register
    of unit numbers: a constant named kUnit... or ...Unit that holds an
    integer (int, unsigned, auto, ...); a name given to a unit argument
    (open_read, line, wfree, ...) that is a constant or macro defined outside
    the register, or that its file sets to a number; the number of a master
    output slot (a ...Slot constant of 10 to 19 or 25) is its unit; and a
    unit given by a bare number;
  - outside core/model and the reader of "err_chk.dat" (core/driver/errchk.cpp),
    the switch table errchk is named other than to read one switch by a
    name of core/model/option_switches.h, the register of switch numbers:
    by a bare number, by a name declared elsewhere or set to a number in its
    file, by any other name or by arithmetic (errchk[32 + 1]), or whole (a
    reference or pointer to it, through which its switches would be read by
    other names); or the register gives one switch two names;
  - a number of 0.1 is written in a folder of core/ whose code steps in time
    (TICK_FOLDERS) on a line NOT_TICKS does not list: the tick is
    kSecondsPerTick (core/model/codes.h), whatever the name a constant would
    give it, and a tenth that is not the tick is listed there with what it
    is. A listed line that is gone is taken off the list;
  - a file is opened for writing (open_write) under a name that does not
    come from output_path, fixed_path or input_path (core/base/run_files.h):
    given as a call of one of them, or as a local whose last setting before
    the call is one. OTHER_NAMES lists the lines that open a file under
    another name, with what it is;
  - a variable is defined or declared at namespace scope without being
    const (a pointer to const is not: its pointer may be set): state kept
    outside Sim. PROCESS_STATE lists those a signal handler needs.
Names inside a function or a class are that function's or class's own. Every
file of core/ is read, whatever its name ends in.
"""
import os
import re
import sys

import cxx_lexer
import source_check

REGISTRY = "core/io/units.h"
SWITCH_REGISTRY = "core/model/option_switches.h"
SWITCH_READER = "core/driver/errchk.cpp"  # fills and lists the whole table
SWITCH_TABLE = re.compile(r"\berrchk\b")
SWITCH_USE = re.compile(r"errchk\s*\[\s*([^\[\]]+?)\s*\]")

# Calls whose first argument (second for the free functions, after the Units)
# is a unit number.
UNIT_CALLS = re.compile(
    r"(?:\.|->)\s*(?:open_read|open_write|is_open|is_input|name|in|out|line|put|flush|close"
    r"|write_failed)\s*\(\s*([^,()]+?)\s*[,)]"
    r"|\b(?:wfree|section_heading)\s*\(\s*[^,()]+,\s*([^,()]+?)\s*[,)]"
)
OUTPUT_SLOTS = set(range(10, 20)) | {25}  # a master output slot is written on its own unit

# Words of a name that say nothing of the quantity it holds.
GENERIC_WORDS = {"k", "max", "min", "no", "not", "per", "default", "first", "last", "all", "of"}
SMALL_INTEGERS = range(-1, 11)

# The folders whose code steps in time, tick by tick or second by second,
# and the lines of theirs that hold a 0.1 that is not the tick (the code of
# the line, blanks closed up).
TICK_FOLDERS = (
    "core/control/",
    "core/cooperative/",
    "core/demand/",
    "core/driver/",
    "core/energy/",
    "core/movement/",
    "core/reports/",
)
NOT_TICKS = {
    # km/h below the free speed; km to a wall (100 m); smoothing weights; s to a collision
    ("core/movement/car_following.cpp", "if (own.uf <= own.uc) own.uc = own.uf - 0.1f;"),
    ("core/movement/car_following.cpp", "if (!(xw < 0.1f && v.sp > 0.0f)) return;"),
    ("core/movement/car_following.cpp", "accmod(v.vid, 3) = smoothed(0.1f, amax, 0.9f, accmod(v.vid, 3));"),
    ("core/movement/car_following.cpp", "if (tc > 0.1f && tc < 50.0f) {"),
    ("core/movement/car_following.cpp", "pl.spd(vid, 4) = smoothed(0.1f, u, 0.9f, pl.spd(vid, 4));"),
    ("core/movement/car_following.cpp",
     "if (u > 0.9f * k.rel.uc + 0.1f * k.rel.uf) veh.wait(vid, 3) = static_cast<int>(t + v.tt);"),
    ("core/movement/car_following.cpp", "pl.spd(vid, 3) = u > envelope ? u : smoothed(0.9f, envelope, 0.1f, u);"),
    ("core/movement/gap_acceptance.cpp", "constexpr float kMinGap = 0.1f;"),
    # lane scores and factors
    ("core/movement/lane_choice.cpp", "score = p.xxx[l][need::kIntoWalls] <= 0.0f ? 0.1f : 0.0f;"),
    ("core/movement/lane_choice.cpp",
     "if (code > 0 && push == 1) score = score <= kBaseScore ? 1.0f : score * 0.1f;"),
    ("core/movement/lane_choice.cpp", "if (l == l1 && p.xxx[l1][need::kChanges] <= 0.1f) score += veh.inertia;"),
    ("core/movement/lane_decisions.cpp", "if (!(lstpcu > 0.0f)) lstpcu = 0.1f;"),
    ("core/movement/lane_gaps.cpp", "constexpr float kPartial = 0.1f;"),
    ("core/movement/lane_gaps.cpp", "constexpr float kInsideBlockOwn = 0.1f;"),
    ("core/movement/lane_gaps.cpp", "constexpr float kMinWeavingFactor = 0.1f;"),
    ("core/movement/lane_gaps.cpp",
     "if (d > 1.1f * s.link5.minhd(p.nl, 3) && d < p.xgap[l] && weak < 0.1f &&"),
    ("core/movement/lane_gaps.cpp", "const float o1 = o + 0.1f;"),
    # s of a cycle, a meter's green and its trim; a share of the flow
    ("core/control/offset_optimisation.cpp", "constexpr float kSameCycle = 0.1f;"),
    ("core/control/ramp_meters.cpp", "constexpr float kMinGreen = 0.1f;"),
    ("core/control/ramp_meters.cpp", "constexpr float kGreenStepDown = 0.1f;"),
    ("core/control/weaving_learning.cpp", "0.1) +"),
    # km/h off a cruise plan; s over which the spacing speed is reached; a platoon's factor
    ("core/cooperative/eco_cruise.cpp", "constexpr float kHoldTolerance = 0.1f;"),
    ("core/cooperative/eco_cruise.cpp", "constexpr float kSpacingStep = 0.1f;"),
    ("core/cooperative/platoon_setup.cpp", "constexpr float kDefaultEpsilon = 0.1f;"),
    # veh/h and vehicles of a demand record too small to count
    ("core/demand/departures.cpp", "constexpr float kMinRate = 0.1f;"),
    ("core/demand/departures.cpp", "constexpr float kMinExpected = 0.1f;"),
    # l/s, the most fuel a type may burn
    ("core/energy/fuel_files.cpp",
     '{" ", " ", 1.0e-5f, 0.1f}, {" ", " ", 0.0f, 1.0e5f}, {" ", " ", 0.0f, 1.0e5f},'),
    # s of the link times the detector tables keep in tenths
    ("core/reports/flow_listings.cpp", "inline constexpr float kTimeUnit = 0.1f;"),
}

# The writers' file names come from where an input or output name leads
# (core/base/run_files.h): a name given to open_write is a call of one of
# these, or a local set from one. OTHER_NAMES lists the lines that open a
# file under another name, with what it is.
PATH_CALLS = ("output_path", "fixed_path", "input_path")
OPEN_WRITE = re.compile(r"(?:\.|->)\s*open_write\s*\(")
OTHER_NAMES = {
    # the detector exchange reports, numbered by the second, in the exchange folder
    ("core/movement/detector_polls.cpp", "if (!u.open_write(kUnitDetectorReport, report_name(n))) {"),
}

# State kept at namespace scope outside Sim, with why it cannot be in the run
# state: a signal handler reaches nothing else.
PROCESS_STATE = {
    ("core/base/stop_signal.cpp", "g_stop_signal"),
    ("core/platform/platform.cpp", "g_running_group"),
}
PP_NUMBER = re.compile(r"(?<![\w.])\.?\d(?:[eEpP][+-]|'[0-9A-Za-z_]|[0-9A-Za-z_.])*")

# Pairs of names that hold the same number for different things.
DISTINCT = {
    frozenset({"kLaneLineWidth", "kLaneLineSetBack"}),  # a lane line's width; its gap to the set-back
    frozenset({"kLaneLineSetBack", "kEdgeSetBack"}),  # lane lines stop short; a highlight goes beyond
    frozenset({"kAlphaSoc", "kSocMax"}),  # charge the eco alphas assume; a type's highest charge
    frozenset({"kMinMeterCycle", "kMinCycle"}),  # a ramp meter's shortest cycle; a signal plan's
    frozenset({"kPedal", "kMaxPedal"}),  # a type's default pedal; the cap on a pedal read
    frozenset({"kWatchPollMs", "kHoldPollMs"}),  # a running command's watch; a held run's step word
}

# The quantities the program names once, with the words another name for
# them would use (all the words of one set): a constant of the same number
# elsewhere whose name has them is the quantity written twice.
QUANTITIES = {
    "kSecondsPerTick": ({"tick"}, {"time", "step"}, {"dt"}),
    "kTicksPerSecond": ({"tick"}, {"ticks"}),
    "kShortTitleChars": ({"title"},),
    "kTitleLineChars": ({"title"},),
    "kWideTitleEchoChars": ({"title"},),
    "kNarrowTitleEchoChars": ({"title"},),
}

INTEGER_TYPES = re.compile(
    r"^(?:(?:signed|unsigned|short|long|int|char)\s*)+$|^(?:std::)?u?int\d*_t$|^(?:std::)?size_t$"
)
FLOAT_TYPES = {"float", "double", "long double"}
NUMBER = re.compile(
    r"^[+-]?(?:0[xX][0-9a-fA-F']+|\d[\d']*\.?[\d']*(?:[eE][+-]?\d+)?|\.\d+(?:[eE][+-]?\d+)?)"
    r"[fFlLuU]*$"
)
QUALIFIERS = {"static", "inline", "extern", "constexpr", "const", "constinit", "volatile"}


def read_source(path):
    """(the file's code with comments, the insides of literals and every
    preprocessor directive made blanks, [(macro, line)])."""
    with open(path, encoding="utf-8", errors="replace") as fh:
        text = fh.read()
    macros = [(rest.split("(")[0].split()[0], line) for line, name, rest in cxx_lexer.directives(text)
              if name == "define" and rest]
    return cxx_lexer.blank(cxx_lexer.blank_directives(text)), macros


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


def brace_kind(head, inside_initializer):
    """What a brace opens, from the statement before it."""
    if inside_initializer:
        return "init"
    head = top_level(head).strip()
    if re.search(r"(^|\s)namespace(\s+[\w:]+)?$", head) or re.search(r'extern\s+"\s*"$', head):
        return "namespace"
    if re.search(r"\benum\b", head):
        return "enum"
    if "operator" in head:
        return "block"
    if re.search(r"(?<![=!<>])=(?!=)", head):
        return "init"
    if re.search(r"\b(struct|class|union)\b", head) and "(" not in head:
        return "class"
    if "(" in head:
        return "block"
    return "init"


def statements(text):
    """(statement, line) of every statement at namespace scope: the text up to
    its semicolon, with the braces of its initialisers and enumerators, without
    function and class bodies."""
    found, stack, start = [], [], 0
    for m in re.finditer(r"[{};]", text):
        tok = m.group(0)
        inside = bool(stack) and stack[-1] in ("init", "enum")
        if tok == "{":
            kind = brace_kind(text[start : m.start()], inside)
            stack.append(kind)
            if kind in ("namespace", "class", "block"):
                start = m.end()
        elif tok == "}":
            kind = stack.pop() if stack else "namespace"
            if kind in ("namespace", "class", "block"):
                start = m.end()
        elif not inside:
            if all(k == "namespace" for k in stack):
                stmt = text[start : m.start()]
                lead = len(stmt) - len(stmt.lstrip())
                found.append((stmt.strip(), text.count("\n", 0, start + lead) + 1))
            start = m.end()
    return found


def declarators(rest):
    """(name, initialiser or None) of each declarator of a declaration."""
    parts, depth, cur = [], 0, []
    for c in rest:
        if c in "([{<":
            depth += 1
        elif c in ")]}>":
            depth -= 1
        if c == "," and depth == 0:
            parts.append("".join(cur))
            cur = []
        else:
            cur.append(c)
    parts.append("".join(cur))
    out = []
    for p in parts:
        m = re.match(r"\s*[*&\s]*(?:const\s+)?(\w+)\s*(\[[^\]]*\])?\s*(=|\{|\(|$)", p, re.S)
        if not m:
            continue
        if m.group(3) == "(":
            return []  # a function
        init = None
        if m.group(3) == "=":
            init = p[m.end() :].strip()
        elif m.group(3) == "{":
            init = p[m.end() : p.rfind("}")].strip()
        out.append((m.group(1), init))
    return out


def definitions(text):
    """(name, kind, type, initialiser, line) of every constant, enumeration and
    enumerator defined at namespace scope; kind is "constant", "enum" or
    "enumerator"."""
    found = []
    for stmt, line in statements(text):
        stmt = re.sub(r"\[\[.*?\]\]", " ", stmt, flags=re.S).strip()
        if stmt.startswith("template"):
            continue
        e = re.match(r"enum\s+(class\s+|struct\s+)?(\w+)?\s*(?::\s*[\w:\s]+)?\{(.*)\}", stmt, re.S)
        if e:
            if e.group(2):
                found.append((e.group(2), "enum", "", None, line))
            if not e.group(1):
                for item in e.group(3).split(","):
                    m = re.match(r"\s*(\w+)\s*(?:=\s*(.+))?$", item, re.S)
                    if m:
                        init = m.group(2).strip() if m.group(2) else None
                        found.append((m.group(1), "enumerator", "int", init, line))
            continue
        head = top_level(stmt)
        if not re.search(r"\b(const|constexpr|constinit)\b", head) or re.match(r"(using|typedef|friend|static_assert)\b", stmt):
            continue
        if stmt.startswith("extern") and "=" not in head:
            continue  # a declaration of a constant defined elsewhere
        # The declaration specifiers are the words before the first declarator.
        m = re.match(r"((?:[\w:]+(?:\s*<[^;]*?>)?[\s*&]+)+?)(?=[*&\s]*\w+\s*(?:\[[^\]]*\]\s*)?(?:=|\{|\(|,|$))", stmt, re.S)
        if not m:
            continue
        specifiers = m.group(1)
        kind = " ".join(w for w in re.findall(r"[\w:]+(?:\s*<[^;]*?>)?", specifiers) if w not in QUALIFIERS)
        for name, init in declarators(stmt[m.end() :]):
            found.append((name, "constant", kind.strip(), init, line))
    return found


def number(init):
    """The number a literal initialiser holds, as (is_float, value), else None."""
    if init is None:
        return None
    text = init.strip()
    while text.startswith("(") and text.endswith(")"):
        text = text[1:-1].strip()
    if not NUMBER.match(text):
        return None
    core = text.replace("'", "")
    core = core.rstrip("fFlLuU") if not core.lower().startswith("0x") else core.rstrip("lLuU")
    is_float = not core.lower().startswith("0x") and any(c in core for c in ".eE")
    try:
        value = float(core) if is_float else int(core, 0)
    except ValueError:
        return None
    return is_float, value


def words(name):
    return {w.lower() for w in re.findall(r"[A-Z][a-z]*|[a-z]+|\d+", name[1:] if name.startswith("k") else name)} - GENERIC_WORDS


def one_quantity(a, b):
    """True when two names of the same number name one quantity."""
    if frozenset({a, b}) in DISTINCT:
        return False
    wa, wb = words(a), words(b)
    common = wa & wb
    return len(common) >= 2 or (common and (common == wa or common == wb))


def integral(kind, value):
    if kind in FLOAT_TYPES:
        return False
    if kind == "auto":
        return value is not None and not value[0]
    return bool(INTEGER_TYPES.match(kind))


def shown(value):
    return repr(value[1]) if value[0] else str(value[1])


def register_uses(label, registry, uses, registered, homes, set_to_number, exempt=()):
    """Faults of the names given where a unit or a switch number goes."""
    out = []
    for name, rel, line in uses:
        if name in registered or name in exempt:
            continue
        if name in homes:
            where = ", ".join(sorted(homes[name]))
            out.append(f"{rel}:{line}: {label} {name} is declared outside {registry} ({where})")
        elif (rel, name) in set_to_number:
            out.append(f"{rel}:{line}: {label} {name} is set to a number at line {set_to_number[(rel, name)]}")
    return out


def argument_uses(pattern, text, rel, label, out):
    """The names a pattern's argument is given in text; a bare number is a
    fault of its own."""
    uses = []
    for m in pattern.finditer(text):
        arg = next(g for g in m.groups() if g).strip()
        line = text.count("\n", 0, m.start()) + 1
        if re.fullmatch(r"\d+", arg):
            out.append(f"{rel}:{line}: a {label} given by a bare number: {arg}")
        elif re.fullmatch(r"[\w:.>-]+", arg):
            uses.append((re.split(r"\.|->|::", arg)[-1], rel, line))
    return uses


def tenths(text):
    """(line, code of the line with its blanks closed up) of each number of
    0.1 in text."""
    found = []
    for m in PP_NUMBER.finditer(text):
        digits = m.group(0).replace("'", "")
        if digits.lower().startswith("0x"):
            continue
        try:
            value = float(digits.rstrip("fFlL"))
        except ValueError:
            continue
        if value == 0.1:
            start = text.rfind("\n", 0, m.start()) + 1
            end = text.find("\n", m.end())
            code = " ".join(text[start : end if end >= 0 else len(text)].split())
            found.append((text.count("\n", 0, m.start()) + 1, code))
    return found


def switch_table_uses(text, rel, out):
    """The names the switch table errchk is read by in text; any other use of
    it is a fault of its own."""
    uses = []
    for m in SWITCH_TABLE.finditer(text):
        line = text.count("\n", 0, m.start()) + 1
        read = SWITCH_USE.match(text, m.start())
        arg = read.group(1).strip() if read else None
        if arg is None:
            out.append(f"{rel}:{line}: the switch table is named whole: read each switch as errchk[name]"
                       f" by its name in {SWITCH_REGISTRY}")
        elif re.fullmatch(r"\d+", arg):
            out.append(f"{rel}:{line}: a switch given by a bare number: {arg}")
        elif re.fullmatch(r"[\w:.>-]+", arg):
            uses.append((re.split(r"\.|->|::", arg)[-1], rel, line))
        else:
            out.append(f"{rel}:{line}: a switch given by arithmetic: {' '.join(arg.split())}")
    return uses


def open_names(text, rel, out, seen, listed):
    """Each open_write of text whose name does not come from PATH_CALLS."""
    for m in OPEN_WRITE.finditer(text):
        line = text.count("\n", 0, m.start()) + 1
        start = text.rfind("\n", 0, m.start()) + 1
        end = text.find("\n", m.end())
        code = " ".join(text[start : end if end >= 0 else len(text)].split())
        if (rel, code) in listed:
            seen.add((rel, code))
            continue
        args, depth, i = [], 0, m.end()
        cur = []
        while i < len(text):
            c = text[i]
            if c in "([{":
                depth += 1
            elif c in ")]}":
                if depth == 0:
                    break
                depth -= 1
            if c == "," and depth == 0:
                args.append("".join(cur))
                cur = []
            else:
                cur.append(c)
            i += 1
        args.append("".join(cur))
        name = " ".join(args[1].split()) if len(args) > 1 else ""
        if re.match(r"(?:\w+::)*(?:%s)\s*\(" % "|".join(PATH_CALLS), name):
            continue
        if re.fullmatch(r"\w+", name):
            # Within the function: from the last line that starts a declaration.
            head = max(text.rfind("\n" + c, 0, m.start()) for c in "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_")
            sets = list(re.finditer(r"\b%s\s*(?:=(?!=)|\{|\()\s*(\w*)" % name, text[max(head, 0) : m.start()]))
            if sets and sets[-1].group(1) in PATH_CALLS:
                continue
        shown_name = "a literal" if name.startswith(('"', "R\"", "u8\"")) else name or "no name"
        out.append(f"{rel}:{line}: a file opened for writing under {shown_name}: its name comes"
                   f" from {', '.join(PATH_CALLS)} (core/base/run_files.h)")


def mutable_globals(text, rel, out, seen, listed):
    """Each variable defined or declared at namespace scope that is not const:
    state kept outside Sim."""
    for stmt, line in statements(text):
        stmt = re.sub(r"\[\[.*?\]\]", " ", stmt, flags=re.S).strip()
        if re.match(r"(using|typedef|template|static_assert|friend|namespace|struct|class|union|enum)\b", stmt):
            continue
        head = re.split(r"(?<![=!<>])=(?!=)|\{", top_level(stmt))[0].strip()
        decl = re.fullmatch(r"(?:[\w:]+(?:\s*<[^;]*?>)?[\s*&]+)+?([*&\s]*)(\w+)\s*(?:\[\])?", head)
        if not decl:
            continue  # a function, an operator, a declaration of no variable
        words = set(re.findall(r"\w+", head))
        if words & {"constexpr", "constinit"}:
            continue
        if "*" in head and re.search(r"\*\s*const\b", head) or "*" not in head and "const" in words:
            continue
        name = decl.group(2)
        if (rel, name) in listed:
            seen.add((rel, name))
            continue
        out.append(f"{rel}:{line}: {name} is a variable at namespace scope: the run's state is kept"
                   " in Sim (core/model/sim.h), a constant is const")


def faults(root, args=None):
    not_ticks = read_not_ticks(args.not_ticks) if args is not None and args.not_ticks else NOT_TICKS
    seen_tenths, seen_names, seen_state = set(), set(), set()
    other_names = read_not_ticks(args.other_names) if args is not None and args.other_names else OTHER_NAMES
    process_state = (read_not_ticks(args.process_state) if args is not None and args.process_state
                     else PROCESS_STATE)
    homes = {}  # name -> {file: line}
    numbers = {}  # (is_float, value) -> [(name, file, line)]
    values = {}  # name -> [(value, file, line)] of every constant holding a number
    registered, unit_uses, set_to_number = set(), [], {}
    switches, switch_uses = {}, []  # registered switch -> number; uses
    slot_constants = {}
    out = []
    for folder, dirs, files in os.walk(os.path.join(root, "core")):
        dirs.sort()
        for f in sorted(files):
            path = os.path.join(folder, f)
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            text, macros = read_source(path)
            for name, line in macros:
                homes.setdefault(name, {}).setdefault(rel, line)
            for name, kind, vtype, init, line in definitions(text):
                homes.setdefault(name, {}).setdefault(rel, line)
                value = number(init)
                if rel == REGISTRY:
                    registered.add(name)
                elif kind == "constant" and re.match(r"kUnit[A-Z]|k\w*Unit$", name) and integral(vtype, value):
                    out.append(f"{rel}:{line}: unit number {name} declared outside {REGISTRY}")
                if rel == SWITCH_REGISTRY and kind == "constant":
                    switches[name] = value
                if kind != "constant" or value is None:
                    continue
                values.setdefault(name, []).append((value, rel, line))
                if name.endswith("Slot") and not value[0] and value[1] in OUTPUT_SLOTS:
                    slot_constants[name] = rel
                if value[0] or value[1] not in SMALL_INTEGERS:
                    numbers.setdefault(value, []).append((name, rel, line))
            unit_uses += argument_uses(UNIT_CALLS, text, rel, "unit", out)
            open_names(text, rel, out, seen_names, other_names)
            mutable_globals(text, rel, out, seen_state, process_state)
            if not rel.startswith("core/model/") and rel != SWITCH_READER:
                switch_uses += switch_table_uses(text, rel, out)
            if rel.startswith(TICK_FOLDERS):
                for line, code in tenths(text):
                    if (rel, code) in not_ticks:
                        seen_tenths.add((rel, code))
                        continue
                    out.append(f"{rel}:{line}: 0.1 written bare: the tick is kSecondsPerTick"
                               " (core/model/codes.h); a tenth that is not the tick goes into NOT_TICKS"
                               " with what it is")
            # A constant of a function, or a member, set to a number.
            for m in re.finditer(
                r"(?:\b(?:const|constexpr)\b[^;{}()=]*?\b|(?:\.|->)\s*)(\w+)\s*(?:=|\{)\s*\d+\s*[;},]",
                text,
            ):
                set_to_number.setdefault((rel, m.group(1)), text.count("\n", 0, m.start()) + 1)

    out += register_uses("unit", REGISTRY, unit_uses, registered, homes, set_to_number, slot_constants)
    out += register_uses("switch", SWITCH_REGISTRY, switch_uses, set(switches), homes, set_to_number)
    for name, rel, line in switch_uses:
        if name not in switches and name not in homes and (rel, name) not in set_to_number:
            out.append(f"{rel}:{line}: switch {name} is no name of {SWITCH_REGISTRY}")
    for rel, code in sorted(not_ticks - seen_tenths):
        out.append(f"{rel} no longer holds the 0.1 of `{code}`: take it off NOT_TICKS")
    for rel, code in sorted(other_names - seen_names):
        out.append(f"{rel} no longer opens `{code}`: take it off OTHER_NAMES")
    for rel, name in sorted(process_state - seen_state):
        out.append(f"{rel} no longer holds {name}: take it off PROCESS_STATE")
    by_number = {}
    for name, value in switches.items():
        by_number.setdefault(value, []).append(name)
    for value, names in sorted(by_number.items(), key=lambda kv: str(kv[0])):
        if value is not None and len(names) > 1:
            out.append(f"{SWITCH_REGISTRY}: switch {shown(value)} has {len(names)} names: {', '.join(sorted(names))}")
    for name, where in sorted(homes.items()):
        if len(where) > 1:
            files = ", ".join(f"{f}:{line}" for f, line in sorted(where.items()))
            out.append(f"{name} is defined in {len(where)} files: {files}")
    for value, named in sorted(numbers.items()):
        for i, (a, fa, la) in enumerate(named):
            for b, fb, lb in named[i + 1 :]:
                if fa != fb and a != b and one_quantity(a, b):
                    out.append(f"{a} ({fa}:{la}) and {b} ({fb}:{lb}) both hold {shown(value)}: one quantity, one home")
    for home, phrasings in QUANTITIES.items():
        for value, fh, lh in values.get(home, []):
            for name, held in sorted(values.items()):
                for v, f, line in held:
                    if v != value or f == fh or name == home or one_quantity(name, home):
                        continue
                    if any(p <= words(name) for p in phrasings):
                        out.append(f"{name} ({f}:{line}) holds {shown(value)}, the quantity {home} ({fh}:{lh}) names: one quantity, one home")
    return sorted(set(out), key=out.index)


def read_not_ticks(path):
    """NOT_TICKS (or OTHER_NAMES, PROCESS_STATE) from a file: one line a
    line, "FILE: CODE" (or "FILE: NAME")."""
    with open(path, encoding="utf-8") as fh:
        return {tuple(part.strip() for part in line.split(":", 1)) for line in fh
                if line.strip() and not line.startswith("#")}


def options(parser):
    parser.add_argument("--not-ticks", metavar="FILE",
                        help="the lines that hold a 0.1 other than the tick, instead of NOT_TICKS")
    parser.add_argument("--other-names", metavar="FILE",
                        help="the lines that open a file under another name, instead of OTHER_NAMES")
    parser.add_argument("--process-state", metavar="FILE",
                        help="the variables kept at namespace scope, instead of PROCESS_STATE")


def main():
    return source_check.run(
        faults,
        lambda n: f"{n} shared names, numbers or unit numbers without one home",
        "every shared name, number and unit number of core/ has one home",
        options,
    )


if __name__ == "__main__":
    sys.exit(main())

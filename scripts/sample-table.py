#!/usr/bin/env python3
"""Runs samples for their whole horizon and prints a table of what they did.

Usage: sample-table.py PROGRAM ROW... [--class N]... [--group N]... [--link N]...
                       [--readme README]

A ROW is either a sample name, or a variant of a sample:

    --without SAMPLE LABEL ITEM[,ITEM...]
    --with SAMPLE LABEL ITEM[,ITEM...]

which runs a copy of SAMPLE changed by its ITEMs, labelled "`SAMPLE`
without LABEL" or "`SAMPLE` with LABEL". An ITEM is the name of an optional
file of the sample's input folder, which is left out of the copy (e.g.
`platoon.dat`); `slot:N`, which sets slot N of the master file to `none`
(e.g. `slot:23` for the ramp meters); `demand:F`, which sets the scale
on every demand rate (line 2 of input/demand.dat) to F; or `seed:N`, which
runs with seed N (1 to 999, the decimals of the horizon on line 2 of the
master file). An item that is not
there to switch off (a file the sample does not have, a slot already
`none`) is an error: the variant would otherwise be the sample itself under
another name.

Each row runs in a folder of its own under out/ (a fresh copy of
samples/<sample>/, as `make run` does): out/<sample>/ for a sample,
out/<sample>-without-<label>/ or out/<sample>-with-<label>/ for a variant. Rows run one after the other;
never run two of these scripts at once, since they share out/.

The table gives, per row, the trips completed (run summary of runerr.out),
the vehicles still en route at the end, the network's vehicle-hours over the
run, the vehicles still en route included (the mean number of vehicles on
each link of the slot-11 listing, summed over its links, times the run's
length: figures per completed trip leave out what those still en route
spent), and, per completed trip, the mean delay, stops and fuel
(summary.out, average statistics, all classes). Each
--class N adds a table that gives the same figures for class N alone (its
trips from the total statistics), with its fuel per 100 km. Each --group N
adds a table of the level-of-service group N of lnklos.dat over the
listings of the run summary (slot 10), one every output period 1 (the
listing at second 0 covers no traffic and is left out): for a junction group its lowest, highest and last average delay
per vehicle, for a freeway group its highest density and lowest speed, then
the last listing's figures and grade. --link N adds link N's whole-run
record of the slot-11 listing to a table of links: its flow, mean link
time, mean queue and stops per vehicle. A run that ends with a non-zero exit
status says so in its row.
With --readme the tables replace the lines between "<!-- table -->" and
"<!-- /table -->" in that file.

Any run that cannot be started, is killed, or leaves a figure that cannot be
read stops the script with a message and exit status 1, and no table is
written.
"""
import pathlib
import re
import shutil
import subprocess
import sys

TOP = pathlib.Path(__file__).resolve().parent.parent

# How many route-choice lines follow line 2 of a master file, by its format code.
ROUTE_LINES = {1: 0, 2: 2, 3: 8}


class Failure(Exception):
    pass


def slug(text):
    return re.sub(r"[^a-z0-9]+", "-", text.lower()).strip("-")


def master_of(work):
    masters = sorted(work.glob("*.master"))
    if len(masters) != 1:
        raise Failure(f"{work}: expected one master file, found {len(masters)}")
    return masters[0]


def slot_line(lines, slot, master):
    """Index of the line of master-file slot `slot` (1 to 31)."""
    try:
        fmt = int(float(lines[1].split()[3]))
    except (IndexError, ValueError):
        raise Failure(f"{master}: line 2 has no format code")
    return 2 + ROUTE_LINES.get(fmt, 0) + 2 + slot - 1


def switch_off(work, items, sample):
    master = master_of(work)
    lines = master.read_text().splitlines()
    for item in items:
        if item.startswith("seed:"):
            seed = int(item[5:])
            if not 1 <= seed <= 999:
                raise Failure(f"{sample}: {item}: a seed is 1 to 999")
            head = lines[1].split()
            if not head:
                raise Failure(f"{master}: line 2 has no horizon")
            whole = head[0].split(".")[0]
            lines[1] = lines[1].replace(head[0], f"{whole}.{seed:03d}", 1)
        elif item.startswith("demand:"):
            f = work / "input" / "demand.dat"
            text = read(f).splitlines()
            head = text[1].split() if len(text) > 1 else []
            if len(head) < 4:
                raise Failure(f"{sample}: line 2 of input/demand.dat has no scale")
            head[3] = item[7:]
            number(head[3], f"{sample}: {item}")
            text[1] = "  ".join(head)
            f.write_text("\n".join(text) + "\n")
        elif item.startswith("slot:"):
            slot = int(item[5:])
            i = slot_line(lines, slot, master)
            if i >= len(lines) or lines[i].strip().lower() in ("", "none"):
                raise Failure(f"{sample}: slot {slot} of {master.name} is not in use")
            lines[i] = "none"
        else:
            f = work / "input" / item
            if not f.is_file():
                raise Failure(f"{sample}: input/{item} does not exist")
            f.unlink()
    master.write_text("\n".join(lines) + "\n")


def name_listing(work):
    """A sample whose master file writes no slot-11 listing gets one in the
    working copy: the vehicle-hours are read from it, and a report changes
    nothing the run does."""
    master = master_of(work)
    lines = master.read_text().splitlines()
    i = slot_line(lines, 11, master)
    if i < len(lines) and lines[i].strip().lower() in ("", "none"):
        lines[i] = "table.u11"
        master.write_text("\n".join(lines) + "\n")


def run(program, sample, folder, items=()):
    src = TOP / "samples" / sample
    if not src.is_dir():
        raise Failure(f"no sample folder {src}")
    work = TOP / "out" / folder
    shutil.rmtree(work, ignore_errors=True)
    shutil.copytree(src, work)
    switch_off(work, items, sample)
    name_listing(work)
    master = master_of(work).name
    try:
        status = subprocess.run([program, "--master", master], cwd=work,
                                stdout=subprocess.DEVNULL).returncode
    except OSError as e:
        raise Failure(f"cannot run {program}: {e}")
    if status < 0:
        raise Failure(f"{folder}: the run was killed by signal {-status}")
    return work, status


def number(text, what):
    try:
        return float(text)
    except ValueError:
        raise Failure(f"{what}: '{text}' is not a number")


def rows_of(block, column, what):
    """Row number -> value of one column (1-5 a class, 6 all classes)."""
    rows = {}
    for line in block.splitlines():
        parts = line.split()
        if len(parts) >= 7 and parts[0].isdigit():
            rows[int(parts[0])] = number(parts[column], f"{what}, row {parts[0]}")
    return rows


def read(path):
    if not path.is_file():
        raise Failure(f"{path} was not written")
    return path.read_text(errors="replace")


def need(rows, row, what):
    if row not in rows:
        raise Failure(f"{what}: row {row} is missing")
    return rows[row]


def figures(work, cls=None):
    log = read(work / "runerr.out")
    done = re.findall(r"Total trips completed\s*:\s*(\d+)", log)
    left = re.findall(r"Current vehicles en-route\s*:\s*(\d+)", log)
    if not done or not left:
        raise Failure(f"{work}/runerr.out has no run summary")
    path = work / "output" / "summary.out"
    summary = read(path)
    if "Average Statistics" not in summary:
        raise Failure(f"{path} has no average statistics")
    total, avg = summary.split("Average Statistics", 1)
    what = f"{path} ({'class %d' % cls if cls else 'all classes'})"
    rows = rows_of(avg, cls if cls else 6, what)
    trips = int(done[-1])
    if cls:
        trips = int(need(rows_of(total, cls, what), 1, what))
    km = need(rows, 3, what)
    fuel = need(rows, 12, what)
    return {
        "trips": trips,
        "left": int(left[-1]),
        "delay": need(rows, 8, what),
        "stops": need(rows, 5, what),
        "fuel": fuel,
        "per100": 100.0 * fuel / km if km > 0 else 0.0,
    }


def vehicle_hours(work):
    """Vehicle-hours on the network over the whole run, the vehicles still en
    route included: the mean number of vehicles on each link (field 22 of the
    slot-11 listing), summed over the links, times the run's length (its
    first line `t 1`)."""
    try:
        path = report_of(work, 11)
    except Failure as e:
        raise Failure(f"{e}, the listing the vehicle-hours are read from")
    lines = read(path).splitlines()
    head = lines[0].split() if lines else []
    if len(head) != 2:
        raise Failure(f"{path}: no line `t 1` to begin with")
    seconds = number(head[0], f"{path}, line 1")
    total = 0.0
    for line in lines[1:]:
        if "Turning movements" in line:
            break
        parts = line.split()
        if len(parts) >= 24:
            total += number(parts[21], f"{path}, link {parts[0]}")
    return total * seconds / 3600.0


def report_of(work, slot):
    """The path of the report the run's master file names in `slot`."""
    lines = master_of(work).read_text().splitlines()
    i = slot_line(lines, slot, work)
    name = lines[i].strip() if i < len(lines) else "none"
    if name.lower() == "none":
        raise Failure(f"{work}: the master file names no report in slot {slot}")
    return work / "output" / name


def group(work, number_):
    """Level-of-service group `number_` over the listings of the run summary (slot 10).

    Returns (kind, rows): kind "junction" with the average delay (s/veh) of
    every listing, or "section" with the density and speed of every
    listing; each row ends with the grade. The last listing is the run's end.
    """
    path = report_of(work, 10)
    blocks = read(path).split("LOS SUMMARIES AT TIME")[1:]
    kind, found = None, []
    for block in blocks:
        minute = re.match(r"\s*:?\s*(\d+)", block)
        if not minute:
            raise Failure(f"{path}: a level-of-service listing has no time")
        if int(minute.group(1)) == 0:
            continue  # the listing at the start covers no traffic
        for line in block.splitlines():
            m = re.match(r"^\s*(\d+)\s+([12])\s+(\d+)\s+([A-F])(.*)$", line)
            if not m or int(m.group(1)) != number_:
                continue
            # The grade, a blank, MOE1 and (sections) MOE2.
            values = [number(c, f"{path}, group {number_}") for c in m.group(5).split()]
            kind = "section" if m.group(2) == "1" else "junction"
            if len(values) != (2 if kind == "section" else 1):
                raise Failure(f"{path}: group {number_}: cannot read '{line.strip()}'")
            found.append(values + [m.group(4)])
            break
    if not found:
        raise Failure(f"{path}: no level-of-service listing of group {number_}")
    return kind, found


def link_record(work, link):
    """The whole-run record of `link` in the slot-11 listing, as printed there."""
    path = report_of(work, 11)
    for line in read(path).splitlines()[1:]:
        parts = line.split()
        if len(parts) >= 24 and parts[0] == str(link):
            for x in parts[:24]:
                number(x, f"{path}, link {link}")
            return parts[:24]
    raise Failure(f"{path}: no record of link {link}")


def parse(args):
    rows, classes, groups, links, readme = [], [], [], [], None
    i = 0
    while i < len(args):
        a = args[i]
        if a in ("--class", "--group", "--link", "--readme"):
            if i + 1 >= len(args):
                raise Failure(f"{a} needs a value")
            if a == "--class":
                classes.append(int(args[i + 1]))
            elif a == "--link":
                links.append(int(args[i + 1]))
            elif a == "--group":
                groups.append(int(args[i + 1]))
            else:
                readme = pathlib.Path(args[i + 1])
            i += 2
        elif a in ("--with", "--without"):
            if i + 3 >= len(args):
                raise Failure(f"{a} needs SAMPLE LABEL ITEMS")
            sample, label, items = args[i + 1], args[i + 2], args[i + 3].split(",")
            word = a[2:]
            rows.append((f"`{sample}` {word} {label}", sample,
                         f"{sample}-{word}-{slug(label)}", items))
            i += 4
        else:
            rows.append((f"`{a}`", a, a, []))
            i += 1
    return rows, classes, groups, links, readme


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    program = pathlib.Path(argv[1]).resolve()
    if not program.is_file():
        raise Failure(f"no program {program} (build it with `make release`)")
    rows, classes, groups, links, readme = parse(argv[2:])
    if not rows:
        raise Failure("no sample to run")
    if readme is not None and not re.search(r"<!-- table -->\n.*?<!-- /table -->",
                                            read(readme), flags=re.S):
        raise Failure(f"{readme} has no <!-- table --> ... <!-- /table --> block")
    lines = ["| Run | Trips completed | En route at the end | Vehicle-hours, en route included | "
             "Mean delay (s/trip) | Stops per trip | Fuel (l/trip) |",
             "|---|---:|---:|---:|---:|---:|---:|"]
    own = {cls: [f"| Run | Class {cls} trips | Mean delay (s/trip) | Stops per trip | "
                 "Fuel (l/trip) | Fuel (l/100 km) |", "|---|---:|---:|---:|---:|---:|"]
           for cls in classes}
    los = {g: [] for g in groups}
    per_link = ["| Run | Link | Flow (veh/h) | Mean link time (s) | Mean queue (veh) | "
                "Stops per vehicle |", "|---|---:|---:|---:|---:|---:|"]
    for label, sample, folder, items in rows:
        print(f"running {label} in out/{folder}", file=sys.stderr)
        work, status = run(str(program), sample, folder, items)
        f = figures(work)
        note = "" if status == 0 else f" (exit status {status})"
        lines.append(f"| {label}{note} | {f['trips']} | {f['left']} | {vehicle_hours(work):.1f} | "
                     f"{f['delay']:.1f} | {f['stops']:.2f} | {f['fuel']:.3f} |")
        for cls in classes:
            c = figures(work, cls)
            own[cls].append(f"| {label}{note} | {c['trips']} | {c['delay']:.1f} | "
                            f"{c['stops']:.2f} | {c['fuel']:.3f} | {c['per100']:.2f} |")
        for g in groups:
            kind, found = group(work, g)
            last = found[-1]
            if kind == "junction":
                delays = [f[0] for f in found]
                los[g].append((kind, f"| {label}{note} | {min(delays):.1f} | {max(delays):.1f} | "
                                     f"{last[0]:.1f} | {last[1]} |"))
            else:
                los[g].append((kind, f"| {label}{note} | {max(f[0] for f in found):.1f} | "
                                     f"{min(f[1] for f in found):.1f} | {last[0]:.1f} | "
                                     f"{last[1]:.1f} | {last[2]} |"))
        for n in links:
            r = link_record(work, n)
            per_link.append(f"| {label}{note} | {n} | {r[3]} | {r[10]} | {r[22]} | {r[23]} |")
    table = "\n".join(lines)
    for cls in classes:
        table += "\n\nClass %d alone:\n\n" % cls + "\n".join(own[cls])
    for g in groups:
        kinds = {k for k, _ in los[g]}
        if len(kinds) != 1:
            raise Failure(f"level-of-service group {g} is not of one kind in every run")
        if kinds == {"junction"}:
            head = ("| Run | Lowest period (s/veh) | Highest period (s/veh) | "
                    "Last period (s/veh) | Last grade |\n|---|---:|---:|---:|:---:|")
        else:
            head = ("| Run | Highest density (veh/km/lane) | Lowest speed (km/h) | "
                    "Last density | Last speed | Last grade |\n|---|---:|---:|---:|---:|:---:|")
        table += (f"\n\nLevel-of-service group {g} of `lnklos.dat`, over the run's periods:\n\n" + head +
                  "\n" + "\n".join(r for _, r in los[g]))
    if links:
        table += "\n\nLinks over the whole run (slot 11 listing):\n\n" + "\n".join(per_link)
    print(table)
    if readme is not None:
        text = read(readme)
        new = re.sub(r"(<!-- table -->\n).*?(<!-- /table -->)",
                     lambda m: m.group(1) + table + "\n" + m.group(2), text, flags=re.S)
        readme.write_text(new)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except Failure as e:
        print(f"sample-table.py: {e}", file=sys.stderr)
        sys.exit(1)

#!/usr/bin/env python3
"""Regenerates the measured tables of the documentation pages.

Each table is measured on small networks written here (with the network
writer of tests/hour/junctions.py), run whole with the console program; the
runs take place under out/measured/<table>/, never in a sample's folder.

    measured-tables.py gaps [--check PAGE]
        the gap a vehicle needs before an opposing vehicle reaches its line,
        by pcu and opposing lanes, from the constants of the program's gap
        acceptance (core/); with --check, fails when PAGE's table differs
        (docs/inputs/junctions.md)
    measured-tables.py actuation PROGRAM     docs/inputs/signals.md
    measured-tables.py trucks PROGRAM        docs/inputs/junctions.md
    measured-tables.py capacities PROGRAM    docs/motion.md
    measured-tables.py diamond PROGRAM       docs/inputs/junctions.md
    measured-tables.py standing PROGRAM      docs/outputs/logs.md

PROGRAM is the console program (build/release/velmorantis, or
build/ci/velmorantis, about twenty times slower). Every table is run on
seeds .101 and .202 and gives the range of the two (`--seeds 101` runs one
seed: a row then gives one figure); `--jobs N` runs N at a time (3). The
tables are printed as the pages hold them.
"""
import concurrent.futures
import hashlib
import importlib.util
import math
import pathlib
import re
import shutil
import subprocess
import sys

TOP = pathlib.Path(__file__).resolve().parent.parent
SEEDS = (101, 202)


def load(name, path):
    spec = importlib.util.spec_from_file_location(name, path)
    mod = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(mod)
    return mod


junctions = load("junctions", TOP / "tests" / "hour" / "junctions.py")
table = load("sample_table", TOP / "scripts" / "sample-table.py")
Net = junctions.Net


class Failure(Exception):
    pass


# -- gaps ---------------------------------------------------------------------

def constant(path, name):
    m = re.search(rf"\b{name}\s*=\s*(-?[0-9.]+)f?\s*;", (TOP / path).read_text())
    if not m:
        raise Failure(f"{path}: no constant {name}")
    return float(m.group(1))


def gap_table():
    """The lead (s) a vehicle standing at its line needs before an opposing
    vehicle reaches its own line, with fields 14 and 15 `0 0` (4.5 s)."""
    cut = constant("core/model/mod_opsgap.h", "kGapBaseCut")
    g = "core/movement/gap_acceptance.cpp"
    per_lane, left, right = (constant(g, n) for n in ("kPerExtraLane", "kLeftTurnGap",
                                                       "kRightTurnGap"))
    critical = 4.5
    rows = ["| pcu | One opposing lane: straight on | left turn | right turn | "
            "Two opposing lanes: straight on | left turn | right turn | After the longest wait |",
            "|---|---|---|---|---|---|---|---|"]
    for pcu in (1, 2, 3):
        lag = pcu * (critical - cut)
        cells = []
        for lanes in (1, 2):
            full = lag + per_lane * (lanes - 1)
            for turn in (0.0, left, right):
                cells.append(f"{full + turn:.1f}")
        rows.append(f"| {pcu} | " + " | ".join(cells) + f" | {lag:.1f} |")
    return rows


def check_page(page, rows):
    text = pathlib.Path(page).read_text()
    if "\n".join(rows) not in text:
        print(f"{page} does not hold the table the program's constants give:")
        print("\n".join(rows))
        return 1
    return 0


# -- running ------------------------------------------------------------------

def write_net(net, folder, demand=None, signals=None):
    shutil.rmtree(folder, ignore_errors=True)
    files = net.files()
    if demand is not None:
        files["input/demand.dat"] = demand
    if signals is not None:
        files["input/signals.dat"] = signals
    for rel, text in files.items():
        path = folder / rel
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
    (folder / "output").mkdir(exist_ok=True)


def fingerprint(program, folder, seed, scale):
    """What a run's figures depend on: the network's files, the seed, the
    scale and the program (its path and modification time)."""
    h = hashlib.sha256(f"{program} {program.stat().st_mtime_ns} {seed} {scale:g}".encode())
    for f in sorted(folder.rglob("*")):
        if f.is_file():
            h.update(str(f.relative_to(folder)).encode() + b"\0" + f.read_bytes())
    return h.hexdigest()


def run_one(program, folder, seed, scale):
    """Runs the network of `folder` with this seed and demand scale in a
    copy of its own, and returns the copy. A copy that a finished run of the
    same program, files, seed and scale left is taken as it is."""
    work = folder.parent / f"{folder.name}-{scale:g}-{seed}"
    mark = work / "measured.done"
    key = fingerprint(program, folder, seed, scale)
    if mark.is_file() and mark.read_text() == key:
        return work
    shutil.rmtree(work, ignore_errors=True)
    shutil.copytree(folder, work)
    table.switch_off(work, [f"seed:{seed}", f"demand:{scale:g}"], folder.name)
    table.name_listing(work)
    master = table.master_of(work).name
    status = subprocess.run([str(program), "--master", master], cwd=work,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
    if status != 0:
        raise Failure(f"{work}: the run ended with status {status}")
    mark.write_text(key)
    return work


def every_seed(key, folder, scale):
    """The runs of one network at one scale, one a seed, keyed key + (seed,)."""
    return [((*key, seed), folder, seed, scale) for seed in SEEDS]


def run_all(program, jobs, todo):
    """todo: (key, folder, seed, scale); returns key -> the run's folder."""
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        futures = {key: pool.submit(run_one, program, folder, seed, scale)
                   for key, folder, seed, scale in todo}
        return {key: f.result() for key, f in futures.items()}


def served(work, link, field=3):
    """Flow (veh/h over the run) of a link's whole-run record: field 4 all
    classes, 5 to 9 the classes."""
    return float(table.link_record(work, link)[field])


def span(values, fmt="{:.0f}"):
    lo, hi = min(values), max(values)
    a, b = fmt.format(lo), fmt.format(hi)
    return a if a == b else f"{a} to {b}"


def demand_file(title, trips):
    """Demand in layout 2: (origin, dest, rate, class, pcu, type) a record."""
    rows = [f"{title}: demand", f"-{len(trips)}  0  0  1.0  1 1 1 1 1"]
    for k, (o, d, rate, cls, pcu, typ) in enumerate(trips, 1):
        shares = " ".join("1" if c == cls else "0" for c in range(1, 6))
        rows.append(f"{k:<3} {o}  {d}  {rate:>5}  1.0  0  {junctions.HORIZON_S}  {shares}  0  "
                    f"{pcu:.1f}  1.0  {typ}")
    return "\n".join(rows) + "\n"


# -- actuation ----------------------------------------------------------------

ART_GREEN, ART_IG, SIDE_GREEN, SIDE_IG, CYCLE = 46, 4, 26, 4, 80


def arterial(arterial_last):
    """Three signals 400 m apart on a two-lane arterial, a one-lane side
    street across each; every vehicle goes straight on. Zones: 1 west, 2 east,
    3 to 5 south of signals 1 to 3, 6 to 8 north of them. The arterial moves
    in phase 1 (2 with `arterial_last`), the side streets in the other."""
    art, side = (2, 1) if arterial_last else (1, 2)
    net = Net("arterial3", "Arterial of three signals 400 m apart", "arterial", "actuation")
    xs = (1.00, 1.40, 1.80)
    net.zone(1, 0.50, 1.00, "zone 1, west")
    net.zone(2, 2.30, 1.00, "zone 2, east")
    for k, x in enumerate(xs):
        net.zone(3 + k, x, 0.60, f"zone {3 + k}, south of signal {k + 1}")
        net.zone(6 + k, x, 1.40, f"zone {6 + k}, north of signal {k + 1}")
        net.node(10 + k, x, 1.00, f"signal {k + 1}")
    chain = [1, 10, 11, 12, 2]
    for a, b in zip(chain, chain[1:]):
        km = 0.5 if 1 in (a, b) or 2 in (a, b) else 0.4
        control = b - 9 if b >= 10 else 0
        net.link(a, b, km, "arterial eastbound", lanes=2, control=control,
                 slots=[art] if control else None)
    for a, b in zip(chain[::-1], chain[::-1][1:]):
        km = 0.5 if 1 in (a, b) or 2 in (a, b) else 0.4
        control = b - 9 if b >= 10 else 0
        net.link(a, b, km, "arterial westbound", lanes=2, control=control,
                 slots=[art] if control else None)
    for k in range(3):
        for z in (3 + k, 6 + k):
            net.link(z, 10 + k, 0.4, f"side street at signal {k + 1}", control=k + 1,
                     slots=[side])
            net.link(10 + k, z, 0.4, f"side street past signal {k + 1}")
    return net


def arterial_signals(actuated, arterial_last):
    art, side = (ART_GREEN, ART_IG), (SIDE_GREEN, SIDE_IG)
    phases = [side, art] if arterial_last else [art, side]
    times = "  ".join(f"{g} {i}" for g, i in phases)
    rows = ["Arterial of three signals: plan", f"3  1  {junctions.HORIZON_S}", "1"]
    for n in (1, 2, 3):
        code = f"{n}.11111" if actuated else f"{n}"
        rows.append(f"{code}  {CYCLE}  60  120  0  2  {times}  0")
    return "\n".join(rows) + "\n"


def arterial_demand(side_rate):
    trips = [(1, 2, 1200, 1, 1.0, 1), (2, 1, 1200, 1, 1.0, 1)]
    for k in range(3):
        trips += [(3 + k, 6 + k, side_rate, 2, 1.0, 1), (6 + k, 3 + k, side_rate, 2, 1.0, 1)]
    return demand_file("Arterial of three signals", trips)


def actuation(program, jobs):
    base = TOP / "out" / "measured" / "actuation"
    plans = [("fixed, arterial first", False, False), ("actuated, arterial first", True, False),
             ("fixed, arterial last", False, True), ("actuated, arterial last", True, True)]
    sides = [("side streets 300 veh/h", 300), ("no side-street traffic", 0)]
    todo = []
    for label, act, last in plans:
        for side_label, rate in sides:
            folder = base / f"{'act' if act else 'fix'}-{'last' if last else 'first'}-{rate}"
            write_net(arterial(last), folder, demand=arterial_demand(rate),
                      signals=arterial_signals(act, last))
            for scale in (0.3, 1.0):
                if rate == 0 and scale != 0.3:
                    continue
                todo += every_seed((label, side_label, scale), folder, scale)
    works = run_all(program, jobs, todo)
    print("| Plan | Demand | Trips completed | Mean delay per trip, s: all | arterial | "
          "side streets | Vehicle-hours |")
    print("|---|---|---:|---:|---:|---:|---:|")
    for side_label, rate in sides:
        for scale in (0.3, 1.0):
            if rate == 0 and scale != 0.3:
                continue
            for label, _, _ in plans:
                figs = [(table.figures(works[(label, side_label, scale, s)]),
                         table.figures(works[(label, side_label, scale, s)], 1),
                         table.figures(works[(label, side_label, scale, s)], 2) if rate else None,
                         table.vehicle_hours(works[(label, side_label, scale, s)]))
                        for s in SEEDS]
                demand = f"{scale:g}x" + ("" if rate else ", arterial only")
                side = span([f[2]["delay"] for f in figs], "{:.1f}") if rate else ""
                print(f"| {label} | {demand} | {span([f[0]['trips'] for f in figs])} | "
                      f"{span([f[0]['delay'] for f in figs], '{:.1f}')} | "
                      f"{span([f[1]['delay'] for f in figs], '{:.1f}')} | {side} | "
                      f"{span([f[3] for f in figs], '{:.1f}')} |")


# -- trucks at a stop sign ----------------------------------------------------

def trucks(program, jobs):
    """A T-junction, one lane each way, the side street under a stop sign
    offered 600 veh/h of left turners, of which none or a quarter are trucks
    (type 24, pcu 2), against 300, 600 and 900 veh/h each way."""
    base = TOP / "out" / "measured" / "trucks"
    todo, nets = [], {}
    for main in (300, 600, 900):
        for share in (0.0, 0.25):
            name = f"t-{main}-{int(share * 100)}"
            net = junctions.crossroads(name, "stop-controlled side street with trucks", 3, 1,
                                       10001, {(1, 2): main, (2, 1): main, (3, 1): 600})
            side = next(l["n"] for l in net.links if l["control"] == 10001)
            trips = [(1, 2, main, 1, 1.0, 1), (2, 1, main, 1, 1.0, 1),
                     (3, 1, round(600 * (1 - share)), 1, 1.0, 1)]
            if share:
                trips.append((3, 1, round(600 * share), 2, 2.0, 24))
            folder = base / name
            write_net(net, folder, demand=demand_file("T-junction with trucks", trips))
            nets[(main, share)] = side
            todo += every_seed((main, share), folder, 1.0)
    works = run_all(program, jobs, todo)
    print("| Side street, 600 veh/h offered, left turns | Main road 300 veh/h each way "
          "| 600 | 900 |")
    print("|---|---|---|---|")
    for share, what in ((0.0, "cars only: veh/h"), (0.25, "25 % trucks: veh/h"),
                        (0.25, "25 % trucks: of them trucks"), (0.25, "25 % trucks: pcu/h")):
        cells = []
        for main in (300, 600, 900):
            side = nets[(main, share)]
            vals = []
            for seed in SEEDS:
                w = works[(main, share, seed)]
                cars, lorries = served(w, side, 4), served(w, side, 5)
                vals.append({"veh/h": cars + lorries, "of them trucks": lorries,
                             "pcu/h": cars + 2 * lorries}[what.split(": ")[1]])
            cells.append(span(vals))
        print(f"| {what} | " + " | ".join(cells) + " |")


# -- capacities ---------------------------------------------------------------

def ring2(name, per_entry):
    """The one-lane ring of the generated space with two lanes on every link:
    four two-lane entries with yield signs onto a two-lane ring."""
    net = junctions.ring(name, "two-lane ring, four two-lane yield entries", per_entry)
    net.title = "Ring: four two-lane yield entries onto a two-lane ring"
    for k in net.links:
        k["lanes"] = 2
    entries = [k["n"] for k in net.links if k["control"] == 10002]
    ring_links = [k["n"] for k in net.links if k["note"].startswith("ring")]
    return net, entries, ring_links


def capacities(program, jobs):
    base = TOP / "out" / "measured" / "capacities"
    cases = []  # (label, net, scale, hand(work) -> (served, hand))
    sat = junctions.SAT_FREEWAY

    def section(net, link, lanes):
        return lambda w: (served(w, link), lanes * sat)

    nets = {n.name: n for n, _, _ in junctions.networks()}
    accel = nets["merge-accel"]
    down = next(l["n"] for l in accel.links if "past the merge" in l["note"])
    for scale in (1.0, 1.3):
        cases.append((f"acceleration-lane merge: 300-m added lane onto two lanes, {scale:g} x "
                      f"(3000 + 800)", accel, scale, 3800 * scale, section(accel, down, 2)))
    yld = nets["merge-yield"]
    ramp = next(l["n"] for l in yld.links if l["control"] == 10002)
    main = next(l["n"] for l in yld.links if l["note"] == "main street to the merge")

    def yield_hand(w):
        q = served(w, main) / 2  # the curb lane, the one the ramp joins
        return served(w, ramp), junctions.harders(q, 4.5, 3.0)
    for scale in (1.0, 2.0):
        cases.append((f"yield on-ramp onto a two-lane street, {scale:g} x 300 against "
                      f"{scale:g} x 1200", yld, scale, 300 * scale, yield_hand))
    wv = nets["weave"]
    sec = next(l["n"] for l in wv.links if "weaving section" in l["note"])
    for scale in (1.0, 1.6):
        cases.append((f"weave: 500-m auxiliary lane between on- and off-ramp, {scale:g} x 4100",
                      wv, scale, 4100 * scale, section(wv, sec, 3)))
    ring, entries, ring_links = ring2("ring2", 800)

    def ring_hand(w):
        got = sum(served(w, e) for e in entries)
        qc = sum(max(0.0, served(w, r) - served(w, e)) for e, r in zip(entries, ring_links)) / 4
        # The one-lane entry formula for each of the two entry lanes, against
        # the whole circulating flow.
        hand = 4 * 2 * 3600 / 3.0 * math.exp(-qc * (4.5 - 1.5) / 3600)
        return got, hand
    for scale in (1.0, 2.0):
        cases.append((f"two-lane ring, four two-lane yield entries, {scale:g} x 800 each",
                      ring, scale, 4 * 800 * scale, ring_hand))
    todo, written = [], set()
    for k, (label, net, scale, _, _) in enumerate(cases):
        folder = base / net.name
        if net.name not in written:
            write_net(net, folder)
            written.add(net.name)
        todo += every_seed((k,), folder, scale)
    works = run_all(program, jobs, todo)
    print("| Junction, demand (veh/h) | Offered | Served | Hand method | "
          "Served / lesser of offered and hand |")
    print("|---|---:|---:|---:|---:|")
    for k, (label, _, _, offered, hand) in enumerate(cases):
        got = [hand(works[(k, s)]) for s in SEEDS]
        print(f"| {label} | {offered:.0f} | {span([g[0] for g in got])} | "
              f"{span([g[1] for g in got])} | "
              f"{span([g[0] / min(offered, g[1]) for g in got], '{:.2f}')} |")


# -- a diamond ----------------------------------------------------------------

def diamond_net(name, interior_km, lead_lag):
    """Two signals on a two-lane cross street either side of a freeway: the
    ramps' movements are left out, the cross street carries through traffic
    and left turners onto the on-ramps, which turn permitted across the
    oncoming through traffic. With `lead_lag` the two signals give the
    interior its own phase at opposite ends of the cycle."""
    net = Net(name, "Diamond: two signals on a cross street", "diamond", "diamond")
    w, e = 1.00, 1.00 + interior_km
    net.zone(1, w - 0.50, 1.00, "zone 1, west")
    net.zone(2, e + 0.50, 1.00, "zone 2, east")
    net.zone(3, w, 0.60, "zone 3, the on-ramp west (southbound)", kind=2)
    net.zone(4, e, 1.40, "zone 4, the on-ramp east (northbound)", kind=2)
    net.zone(5, w, 1.40, "zone 5, the off-ramp west", kind=3)
    net.zone(6, e, 0.60, "zone 6, the off-ramp east", kind=3)
    net.node(10, w, 1.00, "signal 1, west")
    net.node(11, e, 1.00, "signal 2, east")
    slots = lambda p: [(p, 111)]
    net.link(1, 10, 0.50, "eastbound to signal 1", lanes=2, control=1, slots=slots(1))
    inner_e = net.link(10, 11, interior_km, "eastbound interior, at signal 2", lanes=2,
                       control=2, slots=slots(1))
    net.link(11, 2, 0.50, "eastbound past signal 2", lanes=2)
    net.link(2, 11, 0.50, "westbound to signal 2", lanes=2, control=2, slots=slots(2 if lead_lag
                                                                                   else 1))
    inner_w = net.link(11, 10, interior_km, "westbound interior, at signal 1", lanes=2,
                       control=1, slots=slots(2 if lead_lag else 1))
    net.link(10, 1, 0.50, "westbound past signal 1", lanes=2)
    net.link(10, 3, 0.40, "on-ramp west")
    net.link(11, 4, 0.40, "on-ramp east")
    ramps = 3 if lead_lag else 2
    net.link(5, 10, 0.40, "off-ramp west, at signal 1", control=1, slots=slots(ramps))
    net.link(6, 11, 0.40, "off-ramp east, at signal 2", control=2, slots=slots(ramps))
    return net, inner_e, inner_w


def diamond_signals(lead_lag):
    # A 78-s cycle: eastbound 25 + 3, westbound 25 + 3 and the off-ramps
    # 18 + 4; or both ways 51 + 3 and the off-ramps 20 + 4.
    times = "3  25 3  25 3  18 4" if lead_lag else "2  51 3  20 4"
    rows = ["Diamond: plan", f"2  1  {junctions.HORIZON_S}", "1"]
    for n in (1, 2):
        rows.append(f"{n}  78  78  78  0  {times}  0")
    return "\n".join(rows) + "\n"


def diamond(program, jobs):
    base = TOP / "out" / "measured" / "diamond"
    trips = [(1, 2, 500, 1, 1.0, 1), (2, 1, 500, 1, 1.0, 1), (1, 4, 250, 1, 1.0, 1),
             (2, 3, 250, 1, 1.0, 1), (5, 2, 200, 1, 1.0, 1), (6, 1, 200, 1, 1.0, 1),
             (5, 3, 0, 1, 1.0, 1)]
    trips = [t for t in trips if t[2] > 0]
    todo, links = [], {}
    for km in (0.08, 0.15, 0.25):
        for ll in (False, True):
            name = f"d-{int(km * 1000)}-{'leadlag' if ll else 'same'}"
            net, ie, iw = diamond_net(name, km, ll)
            folder = base / name
            write_net(net, folder, demand=demand_file("Diamond", trips),
                      signals=diamond_signals(ll))
            links[(km, ll)] = (ie, iw)
            todo += every_seed((km, ll), folder, 1.0)
    works = run_all(program, jobs, todo)
    print("| Interior | Phasing | Trips completed | En route at the end | "
          "Mean delay per trip, s |")
    print("|---|---|---:|---:|---:|")
    for km in (0.08, 0.15, 0.25):
        for ll in (False, True):
            figs = [table.figures(works[(km, ll, s)]) for s in SEEDS]
            print(f"| {km * 1000:.0f} m | {'one phase each way' if ll else 'both ways together'}"
                  f" | {span([f['trips'] for f in figs])} | {span([f['left'] for f in figs])} | "
                  f"{span([f['delay'] for f in figs], '{:.1f}')} |")


# -- a network that stands ---------------------------------------------------

SUMMARY_LINES = ("Number of errors found", "Scheduled departures", "Deferred departures",
                 "Current vehicles en-route", "Total trips completed", "last vehicle exit at")


def standing(program, jobs):
    """The one-lane ring of the junction page with its entries coded
    without signs, which locks: the run summary's lines and how many of the
    vehicles en-route.out lists stand at the front of their lane."""
    base = TOP / "out" / "measured" / "standing"
    net = junctions.ring("ring-nosigns", "one-lane ring, entries without signs", 400)
    for k in net.links:
        k["control"] = 0
    write_net(net, base / net.name)
    work = run_all(program, jobs, [(0, base / net.name, 123, 1.0)])[0]
    log = table.read(work / "runerr.out").splitlines()
    status = "0"
    print("```")
    for line in log:
        if any(w in line for w in SUMMARY_LINES):
            print(line.rstrip())
    print("```")
    rows = [r.split() for r in table.read(work / "output" / "en-route.out").splitlines()[2:]]
    rows = [r for r in rows if len(r) >= 6 and r[0].isdigit()]
    held = [r for r in rows if r[1] == "1" and int(r[4]) >= 30]
    print(f"en-route.out: {len(rows)} vehicles on {len({r[0] for r in rows})} links, "
          f"{len(held)} of them first on their link with status 30 or more (exit status {status})")


def main(argv):
    args = argv[1:]
    global SEEDS
    jobs = 3
    if "--jobs" in args:
        i = args.index("--jobs")
        jobs = int(args[i + 1])
        del args[i:i + 2]
    if "--seeds" in args:
        i = args.index("--seeds")
        SEEDS = tuple(int(x) for x in args[i + 1].split(","))
        del args[i:i + 2]
    try:
        if args and args[0] == "gaps":
            rows = gap_table()
            if len(args) == 3 and args[1] == "--check":
                return check_page(args[2], rows)
            print("\n".join(rows))
            return 0
        tables = {"actuation": actuation, "trucks": trucks, "capacities": capacities,
                  "diamond": diamond, "standing": standing}
        if len(args) == 2 and args[0] in tables:
            program = pathlib.Path(args[1]).resolve()
            if not program.is_file():
                raise Failure(f"no program {program}")
            tables[args[0]](program, jobs)
            return 0
    except (Failure, table.Failure) as e:
        print(f"measured-tables.py: {e}", file=sys.stderr)
        return 1
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""The composed space: small networks drawn from the kinds of junction of
tests/hour/junctions.py and the joints between them.

A composed network is a street or a motorway that passes two or three
junctions in a row, each of a kind, joined by links of 100 to 300 m:

    street    signal-permitted, signal-protected (four-leg signals with
              permitted or protected left turns from the arterial), stop
              (side streets at stop signs), ring (a one-lane ring with yield
              entries), diamond-permitted, diamond-protected (the two ramp
              terminals of a diamond interchange, their interior link a
              joint of its own); a joint from a signal to a four-leg
              junction may be a swap: its lanes striped so that the left
              turners from the north of the signal bound right at the next
              junction and the right turners from the south bound left must
              swap lanes on it
    motorway  yield-ramp (a slip road with a yield sign), accel-ramp (an
              on-ramp with a 300-m acceleration lane), aux-lanes (two-lane
              ramps 300 to 600 m apart with two auxiliary lanes between
              them), offramp-signal (an off-ramp ending at a signal, its
              ramp terminal), behind a 300-m zone connector

Network number K draws everything from K alone: the family, the kinds, the
joints' lengths, whether a quarter of each stream is heavy vehicles of pcu
2, and the run's demand scale (0.5 to 2) and seed. The same K always writes
the same bytes.

    composed.py list COUNT                   the runs of networks 1 to COUNT
    composed.py write DIR K...               writes composed-K into DIR/
    composed.py check DIR                    fails when a composed network in
                                             DIR is not what `write` makes
    composed.py run BUILD [--count N] [--jobs J] [--out DIR]
                                             writes networks 1 to N (200) into
                                             DIR (BUILD/composed), runs each
                                             with BUILD/tests/velm_hour_figures
                                             --space, J at a time, and prints
                                             the table by kind and the failing
                                             runs
    composed.py table DIR FIGURES            the same tables from records kept
"""
import pathlib
import random
import sys

import junctions as J

STREET_KINDS = ("signal-permitted", "signal-protected", "stop", "ring", "diamond-permitted",
                "diamond-protected")
MOTORWAY_KINDS = ("yield-ramp", "accel-ramp", "aux-lanes", "offramp-signal")
CROSSINGS = ("signal-permitted", "signal-protected", "stop")  # four legs, turns both ways
SIGNALS = ("signal-permitted", "signal-protected")
SCALES = (0.5, 0.75, 1.0, 1.25, 1.5, 2.0)
HEAVY_SHARE = 0.25
SIDE_KM = 0.40  # side streets and ramps
END_KM = 0.50  # the links from and to the zones at the ends


class Draw:
    """What network K is made of."""

    def __init__(self, k):
        rng = random.Random(k)
        self.k = k
        self.family = "street" if rng.random() < 0.6 else "motorway"
        kinds = STREET_KINDS if self.family == "street" else MOTORWAY_KINDS
        self.kinds = [rng.choice(kinds) for _ in range(rng.choice((2, 3)))]
        # km: the joint after each junction (the last one's unused), and
        # each diamond's interior link.
        self.joints = [rng.randrange(10, 31) / 100 for _ in self.kinds]
        self.spacings = [rng.randrange(10, 31) / 100 for _ in self.kinds]
        self.swaps = [rng.random() < 0.7 for _ in self.kinds]
        self.heavy = rng.choice((0.0, HEAVY_SHARE))
        self.scale = rng.choice(SCALES)
        self.seed = rng.randrange(1, 1000)

    def name(self):
        return f"composed-{self.k:03d}"

    def run(self):
        return f"{self.name()} seed:{self.seed} demand:{self.scale:g}"


class Builder:
    """Numbers zones and nodes as a network grows west to east."""

    def __init__(self, net):
        self.net, self.next_zone, self.next_node = net, 3, 100

    def zone(self, x, y, note, kind=1):
        z = self.next_zone
        self.next_zone += 1
        self.net.zone(z, x, y, f"zone {z}, {note}", kind)
        return z

    def node(self, x, y, note):
        n = self.next_node
        self.next_node += 1
        self.net.node(n, x, y, note)
        return n


# -- the street family ---------------------------------------------------------
# Each junction of the street returns a Stop: its west and east nodes (where
# the arterial arrives and leaves), how an arterial link arriving from each
# side ends there (its control and phase slots), its side zones, and after
# the joints are built, its hand lines (a diamond's interior link is drawn
# apart from the joints).

ARTERIAL = dict(lanes=2)
SIDE = dict(lanes=1)


class Stop:
    """A junction of the street, as the joints and the demand need it."""

    def __init__(self, kind, west, east, ends, sides):
        self.kind, self.west, self.east = kind, west, east
        self.ends = ends  # "from-west" / "from-east": dict(control=, slots=)
        self.sides = sides  # side or ramp: its zone
        self.links = {}  # "from-west", "from-east", "north", "south", ...: approach links
        self.hand = None  # offered veh/h into each link -> hand lines


def crossing(b, kind, x):
    """A four-leg junction at x: one-lane side streets north and south."""
    net = b.net
    node = b.node(x, 1.00, f"{kind} junction")
    s = Stop(kind, node, node, {}, {})
    if kind == "signal-permitted":
        sig = net.signal(60, [(26, 4), (26, 4)])
        art, side = dict(control=sig, slots=[1]), dict(control=sig, slots=[2])
    elif kind == "signal-protected":
        sig = net.signal(60, [(6, 3), (24, 4), (20, 3)])
        art = dict(control=sig, slots=[(1, 100), (2, 11)])
        side = dict(control=sig, slots=[(3, 111)])
    else:
        art, side = dict(control=0), dict(control=10001)
    s.ends = {"from-west": art, "from-east": art}
    for leg, y, heading in (("north", 1.00 + SIDE_KM, "south"), ("south", 1.00 - SIDE_KM,
                                                                  "north")):
        z = s.sides[leg] = b.zone(x, y, f"the {leg} side street of the {kind} junction")
        s.links[leg] = net.link(z, node, SIDE_KM, f"{leg} side street {heading}bound, at the "
                                f"{kind} junction", **SIDE, **side)
        net.link(node, z, SIDE_KM, f"{leg} side street, leaving the {kind} junction", **SIDE)

    def hand(into):
        w, e, n, so = (s.links[k] for k in ("from-west", "from-east", "north", "south"))
        if kind == "signal-permitted":
            return ([f"approach {a} {into.get(a, 0)} 2 28 60 permitted-left {o} 28 4.5 2.5"
                     for a, o in ((w, e), (e, w))] +
                    [f"approach {a} {into.get(a, 0)} 1 28 60 permitted-left {o} 28 4.5 2.5"
                     for a, o in ((n, so), (so, n))])
        if kind == "signal-protected":
            return ([f"approach {a} {into.get(a, 0)} 2 26 60 protected-left 7" for a in (w, e)] +
                    [f"approach {a} {into.get(a, 0)} 1 21 60 permitted-left {o} 21 4.5 2.5"
                     for a, o in ((n, so), (so, n))])
        return ([f"major {a} {into.get(a, 0)}" for a in (w, e)] +
                [f"minor {a} {into.get(a, 0)} 4.5 5.5 {w} {e}" for a in (n, so)])

    s.hand = hand
    return s, x


def ring(b, x):
    """A one-lane ring of four nodes 20 m from its centre at x, yield
    entries from the arterial and from one-lane side streets."""
    net = b.net
    r = 0.02
    nodes = {}
    for where, dx, dy in (("east", r, 0), ("north", 0, r), ("west", -r, 0), ("south", 0, -r)):
        nodes[where] = b.node(x + dx, 1.00 + dy, f"the ring, {where}")
    s = Stop("ring", nodes["west"], nodes["east"],
             {"from-west": dict(control=10002), "from-east": dict(control=10002)}, {})
    order = ("east", "north", "west", "south")  # anticlockwise: traffic keeps right
    ring_out = {}
    for k, where in enumerate(order):
        ring_out[where] = net.link(nodes[where], nodes[order[(k + 1) % 4]], 0.04,
                                   f"the ring, from its {where} node", speed=30, cap=20)
    for leg, dy, heading in (("north", SIDE_KM, "south"), ("south", -SIDE_KM, "north")):
        z = s.sides[leg] = b.zone(x, 1.00 + dy, f"the {leg} side street of the ring")
        s.links[leg] = net.link(z, nodes[leg], SIDE_KM - r, f"{leg} side street "
                                f"{heading}bound, at its ring entry", control=10002, **SIDE)
        net.link(nodes[leg], z, SIDE_KM - r, f"{leg} side street, leaving the ring", **SIDE)

    def hand(into):
        at = {"from-west": "west", "from-east": "east", "north": "north", "south": "south"}
        return [f"entry {s.links[k]} {into.get(s.links[k], 0)} {ring_out[at[k]]} 4.5 3.0"
                for k in ("from-west", "from-east", "north", "south")]

    s.hand = hand
    return s, x + r


def diamond(b, kind, x, spacing_km):
    """The two ramp terminals of a diamond interchange spacing_km apart, as
    junctions.diamond() builds them; its interior links are a joint of
    their own."""
    net = b.net
    lefts = kind.split("-")[1]
    x2 = x + spacing_km
    one = b.node(x, 1.00, "signal of the west ramp terminal")
    two = b.node(x2, 1.00, "signal of the east ramp terminal")
    if lefts == "permitted":
        phases, outer, interior, ramp = [(44, 4), (28, 4)], [1], [1], [2]
    else:
        phases = [(34, 4), (10, 4), (24, 4)]
        outer, interior, ramp = [(1, 11)], [(1, 10), (2, 110)], [(3, 101)]
    sig1, sig2 = net.signal(80, phases), net.signal(80, phases)
    s = Stop(kind, one, two, {"from-west": dict(control=sig1, slots=outer),
                              "from-east": dict(control=sig2, slots=outer)}, {})
    for node, sig, xx, y_in, y_out, leg in ((one, sig1, x, 1.40, 0.60, "west"),
                                             (two, sig2, x2, 0.60, 1.40, "east")):
        zin = b.zone(xx, y_in, f"the motorway into the {leg} ramp terminal", 3)
        zout = b.zone(xx, y_out, f"the motorway from the {leg} ramp terminal", 2)
        s.sides[f"{leg}-ramp-in"], s.sides[f"{leg}-ramp-out"] = zin, zout
        off = net.link(zin, node, SIDE_KM, f"{leg} off-ramp, at its terminal", lanes=2,
                       control=sig, slots=ramp)
        net.stripe(off, [100, 1])
        s.links[f"{leg}-ramp"] = off
        net.link(node, zout, SIDE_KM, f"{leg} on-ramp", lanes=2, speed=70, cap=40)
    for sig, frm, to, note in ((sig2, one, two, "eastbound"), (sig1, two, one, "westbound")):
        inner = net.link(frm, to, spacing_km, f"interior link {note}, at its signal",
                         control=sig, slots=interior, **ARTERIAL)
        net.stripe(inner, [110, 10])
        s.links[f"interior-{note}"] = inner

    def hand(into):
        art, rmp = (46, 30) if lefts == "permitted" else (36, 26)
        out = []
        for outer_l, ramp_l, inner in (("from-west", "west-ramp", "interior-westbound"),
                                       ("from-east", "east-ramp", "interior-eastbound")):
            o, rl, i = s.links[outer_l], s.links[ramp_l], s.links[inner]
            left = (f"permitted-left {o} {art} 4.5 2.5" if lefts == "permitted"
                    else "protected-left 12")
            out += [f"approach {o} {into.get(o, 0)} 2 {art} 80",
                    f"approach {rl} {into.get(rl, 0)} 2 {rmp} 80",
                    f"approach {i} {into.get(i, 0)} 2 {art} 80 {left}"]
        return out

    s.hand = hand
    return s, x2


def street(d, net):
    b = Builder(net)
    net.zone(1, 0.50, 1.00, "zone 1, the arterial west")
    x = 0.50 + END_KM
    stops = []
    for k, kind in enumerate(d.kinds):
        if kind in CROSSINGS:
            s, east_x = crossing(b, kind, x)
        elif kind == "ring":
            s, east_x = ring(b, x + 0.02)
        else:
            s, east_x = diamond(b, kind, x, d.spacings[k])
        stops.append(s)
        x = east_x + d.joints[k]
    x = x - d.joints[-1] + END_KM
    net.zone(2, x, 1.00, "zone 2, the arterial east")
    # The arterial: each way from zone 1, through every junction, to zone 2;
    # a link ends as the junction it arrives at has it.
    swaps = []
    for k, s in enumerate(stops):
        prev = stops[k - 1] if k else None
        before, km = (prev.east, d.joints[k - 1]) if prev else (1, END_KM)
        s.links["from-west"] = net.link(before, s.west, km, f"arterial eastbound, at the "
                                        f"{s.kind} junction", **ARTERIAL, **s.ends["from-west"])
        back = net.link(s.west, before, km, f"arterial westbound, at the {prev.kind} junction"
                        if prev else "arterial westbound, to zone 1", **ARTERIAL,
                        **(prev.ends["from-east"] if prev else {}))
        if prev:
            prev.links["from-east"] = back
        # Behind a stop sign the swapping streams would be held at the sign.
        if prev and d.swaps[k - 1] and prev.kind in SIGNALS and s.kind in CROSSINGS:
            # The left turners from the north of the junction before, bound
            # right here, come on in the inner lane and need the curb lane;
            # the right turners from the south, bound left, the other way.
            net.stripe(s.links["from-west"], [110, 11])
            swaps.append((prev, s))
    last = stops[-1]
    net.link(last.east, 2, END_KM, "arterial eastbound, to zone 2", **ARTERIAL)
    last.links["from-east"] = net.link(2, last.east, END_KM, f"arterial westbound, at the "
                                       f"{last.kind} junction", **ARTERIAL,
                                       **last.ends["from-east"])
    # The demand at scale 1: 500 veh/h through each way; at each junction
    # 60 veh/h of each side street to the far side and each end of the
    # arterial, and of each end into each side street (the ring as much, the
    # stop 30, a diamond 150 a turn); 150 veh/h each way across a swap.
    net.trip(1, 2, 500)
    net.trip(2, 1, 500)
    for s in stops:
        if s.kind.startswith("diamond"):
            for zin in (s.sides["west-ramp-in"], s.sides["east-ramp-in"]):
                net.trip(zin, 1, 150)
                net.trip(zin, 2, 150)
            for zout in (s.sides["west-ramp-out"], s.sides["east-ramp-out"]):
                net.trip(1, zout, 150)
                net.trip(2, zout, 150)
            continue
        turn = 30 if s.kind == "stop" else 60
        for leg, other in (("north", "south"), ("south", "north")):
            z = s.sides[leg]
            for o, d in ((z, s.sides[other]), (z, 1), (z, 2), (1, z), (2, z)):
                net.trip(o, d, turn)
    for a, s in swaps:
        net.trip(a.sides["north"], s.sides["south"], 150)
        net.trip(a.sides["south"], s.sides["north"], 150)
    into = J.offered(net)
    for s in stops:
        net.hand.append(f"kind {s.kind}")
        net.hand += s.hand(into)
    for a, s in swaps:
        l = s.links["from-west"]
        net.hand += ["kind swap", f"through {l} {into.get(l, 0)}"]


# -- the motorway family -------------------------------------------------------

def motorway_link(net, frm, to, km, note, lanes=2):
    return net.link(frm, to, km, note, lanes=lanes, speed=100, sat=J.SAT_FREEWAY, cap=55,
                    jam=120)


def ramp(net, frm, to, km, note, lanes=1, control=0):
    return net.link(frm, to, km, note, lanes=lanes, speed=70, sat=J.SAT_FREEWAY, cap=40,
                    jam=120, control=control)


def motorway(d, net):
    """Zone 1, a 300-m connector of two lanes, 1 km of motorway, then each
    junction with a joint after it, and 1 km on to zone 2. Demand at scale 1:
    1600 veh/h from end to end; each on-ramp 300 veh/h to the far end (the
    ramps with an acceleration lane or auxiliary lanes 400), each off-ramp
    300 veh/h from zone 1 (auxiliary lanes: 100 from their own on-ramp)."""
    b = Builder(net)
    net.zone(1, 0.50, 1.00, "zone 1, west", kind=3)
    here = b.node(0.80, 1.00, "the connector's end")
    net.link(1, here, 0.30, "connector from zone 1", lanes=2, speed=-100, sat=J.SAT_FREEWAY,
             cap=55, jam=120)
    x = 1.80
    node = b.node(x, 1.00, "the first junction")
    into_first = motorway_link(net, here, node, 1.00, "motorway, 2 lanes")
    net.trip(1, 2, 1600)
    parts = []  # (kind, hand lines as functions of the offered flows)
    before = into_first
    for k, kind in enumerate(d.kinds):
        joint = d.joints[k]
        if kind == "yield-ramp":
            zone = b.zone(x - 0.30, 0.60, "the slip road", 3)
            nose = b.node(x - 0.15, 0.90, "the slip road's nose")
            ramp(net, zone, nose, 0.30, "slip road")
            r = ramp(net, nose, node, 0.20, "slip road at its yield line", control=10002)
            net.trip(zone, 2, 300)
            main = before
            parts.append((kind, lambda i, r=r, main=main: [
                f"major {main} {i.get(main, 0)}",
                f"minor {r} {i.get(r, 0)} 4.5 3.0 {main}/2"]))
            end = node
        elif kind == "accel-ramp":
            zone = b.zone(x - 0.30, 0.60, "the on-ramp", 3)
            nose = b.node(x - 0.15, 0.90, "the on-ramp's nose")
            ramp(net, zone, nose, 0.30, "on-ramp")
            r = ramp(net, nose, node, 0.20, "on-ramp at the merge")
            x += 0.30
            end = b.node(x, 1.00, "the end of the acceleration lane")
            acc = motorway_link(net, node, end, 0.30, "motorway with the acceleration lane", 3)
            net.trip(zone, 2, 400)
            parts.append((kind, lambda i, r=r, acc=acc: [
                f"through {r} {i.get(r, 0)}", f"section {acc} {i.get(acc, 0)} "
                f"{2 * J.SAT_FREEWAY}"]))
        elif kind == "aux-lanes":
            zone = b.zone(x - 0.30, 0.60, "the two-lane on-ramp", 3)
            nose = b.node(x - 0.15, 0.90, "the on-ramp's nose")
            ramp(net, zone, nose, 0.30, "on-ramp, 2 lanes", lanes=2)
            ramp(net, nose, node, 0.20, "on-ramp at the merge, 2 lanes", lanes=2)
            weave = 0.30 + round(joint, 2)  # 400 to 600 m between the ramps
            x += weave
            end = b.node(x, 1.00, "the off-ramp's diverge")
            aux = motorway_link(net, node, end, weave, "two auxiliary lanes, 4 lanes", 4)
            off_nose = b.node(x + 0.15, 0.90, "the off-ramp's nose")
            off_zone = b.zone(x + 0.30, 0.60, "the two-lane off-ramp", 2)
            off = ramp(net, end, off_nose, 0.20, "off-ramp, 2 lanes", lanes=2)
            ramp(net, off_nose, off_zone, 0.30, "off-ramp to its zone, 2 lanes", lanes=2)
            net.trip(zone, 2, 400)
            net.trip(zone, off_zone, 100)
            net.trip(1, off_zone, 300)
            parts.append((kind, lambda i, aux=aux, off=off: [
                f"section {aux} {i.get(aux, 0)} {4 * J.SAT_FREEWAY}",
                f"through {off} {i.get(off, 0)}"]))
        else:  # offramp-signal
            sig = net.signal(60, [(22, 3), (32, 3)])
            terminal = b.node(x + 0.25, 0.75, "the signal at the off-ramp's end")
            r = net.link(node, terminal, 0.25, "off-ramp, at its signal", speed=70, cap=40,
                         control=sig, slots=[1])
            cw = b.zone(x - 0.35, 0.75, "the cross street west of the ramp terminal")
            ce = b.zone(x + 0.85, 0.75, "the cross street east of the ramp terminal")
            net.link(cw, terminal, 0.60, "cross street eastbound, at the ramp terminal",
                     control=sig, slots=[2])
            net.link(terminal, ce, 0.60, "cross street eastbound")
            net.link(ce, terminal, 0.60, "cross street westbound, at the ramp terminal",
                     control=sig, slots=[2])
            net.link(terminal, cw, 0.60, "cross street westbound")
            net.trip(1, cw, 150)
            net.trip(1, ce, 150)
            net.trip(cw, ce, 200)
            net.trip(ce, cw, 200)
            parts.append((kind, lambda i, r=r: [f"approach {r} {i.get(r, 0)} 1 23 60"]))
            end = node
        x += joint
        node = b.node(x, 1.00, "the next junction" if k + 1 < len(d.kinds) else "the last")
        before = motorway_link(net, end, node, joint, "motorway, 2 lanes")
    net.zone(2, x + 1.00, 1.00, "zone 2, east", kind=2)
    motorway_link(net, node, 2, 1.00, "motorway to zone 2")
    into = J.offered(net)
    for kind, lines in parts:
        net.hand.append(f"kind {kind}")
        net.hand += lines(into)


def compose(k):
    """Network number k of the composed space."""
    d = Draw(k)
    trucks = f", {round(d.heavy * 100)} % heavy vehicles of pcu {J.HEAVY_PCU}" if d.heavy else ""
    net = J.Net(d.name(), f"Composed {d.family}: {', '.join(d.kinds)}", "composed",
                f"a {d.family} through {', '.join(d.kinds)}, joints "
                f"{', '.join(str(round(j * 1000)) for j in d.joints[:-1])} m{trucks}")
    net.heavy = d.heavy
    (street if d.family == "street" else motorway)(d, net)
    return net, d


# -- writing, checking, running ----------------------------------------------

def runs(count):
    return [Draw(k).run() for k in range(1, count + 1)]


def files(k):
    net, _ = compose(k)
    return net.files()


def number(name):
    """K of composed-K, or None."""
    head, _, k = name.rpartition("-")
    return int(k) if head == "composed" and k.isdigit() else None


def write(root, ks):
    root = pathlib.Path(root)
    for k in ks:
        name = Draw(k).name()
        for rel, text in files(k).items():
            path = root / name / rel
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        (root / name / "output").mkdir(exist_ok=True)


def check(root):
    held = sorted(p.name for p in pathlib.Path(root).iterdir() if number(p.name) is not None)
    if not held:
        print(f"{root} holds no composed network")
        return 1
    bad = []
    for name in held:
        for rel, text in files(number(name)).items():
            path = pathlib.Path(root) / name / rel
            if not path.is_file() or path.read_text() != text:
                bad.append(str(path))
    for b in bad:
        print(f"{b} is not what tests/hour/composed.py writes: run tests/hour/composed.py "
              f"write {root} {' '.join(str(number(n)) for n in held)}")
    return 1 if bad else 0


def kinds_of(root, name):
    """The kinds hand.txt of a composed network names, in order, and whether
    its vehicles include heavy ones."""
    lines = (pathlib.Path(root) / name / "hand.txt").read_text().splitlines()
    kinds = [l.split()[1] for l in lines if l.startswith("kind ") and l.split()[1] != "composed"]
    return kinds, any(l.startswith("pcu ") for l in lines)


def failed_checks(r):
    if r.get("failed"):
        return {"run failed": r["failed"]}
    return {name: v[3] for name, v in r["checks"].items() if v[2]}


def tables(root, records):
    """Per kind: the networks that hold it (with heavy vehicles), the runs
    among them failing any check and each check, and its streams' served
    flow over the lesser of offered and hand method (over the offered flow
    where it has none); then every failing run with the first fault of each
    check it fails."""
    by_kind = {}
    for r in records:
        name = r["run"].split()[0]
        kinds, heavy = kinds_of(root, name)
        failed = failed_checks(r)
        rows = J.hand_rows(root, r) if not r.get("failed") else []
        for kind in sorted(set(kinds)):
            k = by_kind.setdefault(kind, dict(nets=0, heavy=0, failing=0, checks={}, ratios=[]))
            k["nets"] += 1
            k["heavy"] += heavy
            k["failing"] += bool(failed)
            for c in failed:
                k["checks"][c] = k["checks"].get(c, 0) + 1
        for what, offered, served, hand, kind in rows:
            ref = min(hand, offered) if hand else offered
            if ref and kind in by_kind:
                by_kind[kind]["ratios"].append(served / ref)
    print("| Kind | Networks (heavy) | Failing any check | Checks failed (runs) "
          "| Streams | Served / min(offered, hand method), median and least "
          "| Streams below 0.9 |")
    print("|---|---:|---:|---|---:|---|---:|")
    for kind in sorted(by_kind):
        k = by_kind[kind]
        ratios = sorted(k["ratios"])
        med = f"{ratios[len(ratios) // 2]:.2f}, {ratios[0]:.2f}" if ratios else ""
        checks = ", ".join(f"{c} {n}" for c, n in sorted(k["checks"].items(),
                                                          key=lambda cn: (-cn[1], cn[0])))
        print(f"| {kind} | {k['nets']} ({k['heavy']}) | {k['failing']} | {checks or 'none'} "
              f"| {len(ratios)} | {med} | {sum(1 for x in ratios if x < 0.9)} |")
    print()
    print("| Run | Kinds | Heavy | Trips completed / en route / departed "
          "| Checks failed: first fault |")
    print("|---|---|---|---:|---|")
    for r in records:
        failed = failed_checks(r)
        if not failed:
            continue
        name = r["run"].split()[0]
        kinds, heavy = kinds_of(root, name)
        trips = r.get("trips") or [0, 0, 0]
        what = "; ".join(f"{c}: {first}" for c, first in failed.items())
        print(f"| {r['run']} | {', '.join(kinds)} | {'25 %' if heavy else ''} "
              f"| {trips[0]} / {trips[1]} / {trips[2]} | {what} |")


def run_sweep(build, count, jobs, out):
    out = pathlib.Path(out or pathlib.Path(build) / "composed")
    ks = list(range(1, count + 1))
    write(out, ks)
    tables(out, J.parse_figures(J.figures(build, out, runs(count), jobs).splitlines()))


def main(argv):
    if len(argv) == 3 and argv[1] == "list":
        print("\n".join(runs(int(argv[2]))))
        return 0
    if len(argv) >= 4 and argv[1] == "write":
        write(argv[2], [int(k) for k in argv[3:]])
        return 0
    if len(argv) == 3 and argv[1] == "check":
        return check(argv[2])
    if len(argv) == 4 and argv[1] == "table":
        tables(argv[2], J.parse_figures(pathlib.Path(argv[3]).read_text().splitlines()))
        return 0
    if len(argv) >= 3 and argv[1] == "run":
        count, jobs, out = 200, 3, None
        rest = argv[3:]
        while rest:
            if rest[0] == "--count" and len(rest) > 1:
                count, rest = int(rest[1]), rest[2:]
            elif rest[0] == "--jobs" and len(rest) > 1:
                jobs, rest = int(rest[1]), rest[2:]
            elif rest[0] == "--out" and len(rest) > 1:
                out, rest = rest[1], rest[2:]
            else:
                sys.exit(__doc__)
        run_sweep(argv[2], count, jobs, out)
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))

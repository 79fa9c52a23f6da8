#!/usr/bin/env python3
"""The generated space of junctions the whole-hour checks run over.

Every kind of junction docs/inputs/junctions.md describes, written as a small
complete network (master file and input/ folder, laid out as a sample), each
run at several demand scales and seeds, and once more with a quarter of each
stream heavy vehicles of pcu 2. The networks use nothing but what the
input pages document; their coding follows docs/inputs/junctions.md.

    junctions.py list                     the runs of the space, one a line
    junctions.py write DIR [NAME...]      writes the networks (all, or those named)
                                          into DIR/<name>/, and DIR/space.txt
    junctions.py check DIR [NAME...]      fails when DIR/<name>/ is not what
                                          `write` makes of NAME (without names:
                                          every network of the space DIR holds;
                                          the ones kept in tests/hour/networks/)
    junctions.py table FIGURES...         the table of the space from the
                                          output of `velm_hour_figures --space`
    junctions.py run BUILD [--jobs N] [--only WORD] [--out DIR]
                                          writes the whole space into DIR
                                          (BUILD/junctions), runs every run with
                                          BUILD/tests/velm_hour_figures --space,
                                          N at a time, and prints the table

A run is written as in tests/hour/samples.txt: "NAME seed:N demand:F" (the
seed: the decimals of the horizon; the demand: the scale on line 2 of the
demand file). The same arguments always write the same bytes.
"""
import concurrent.futures
import copy
import heapq
import math
import os
import pathlib
import subprocess
import sys

HORIZON_S = 3600
SAT = 1800  # veh/h a lane of a street
SAT_FREEWAY = 2000  # veh/h a lane of a freeway
HEAVY_PCU = 2  # the heavy vehicles' passenger-car equivalents


class Net:
    """One network: nodes, links, signals, demand, lane striping."""

    def __init__(self, name, title, kind, what):
        self.name, self.title, self.kind, self.what = name, title, kind, what
        self.nodes, self.links, self.trips, self.stripes = [], [], [], []
        self.signals = []  # (number, cycle, [(green, intergreen), ...])
        self.four_slots = False
        self.heavy = 0.0  # share of each stream in vehicles of HEAVY_PCU
        self.zones = set()
        self.hand = []  # lines of hand.txt: what the table compares

    def zone(self, n, x, y, note, kind=1):
        self.zones.add(n)
        self.nodes.append(f"{n:<4} {x:.2f}  {y:.2f}  {kind}  -{n}  0     {note}")

    def node(self, n, x, y, note):
        self.nodes.append(f"{n:<4} {x:.2f}  {y:.2f}  4   0  0     {note}")

    def link(self, frm, to, km, note, lanes=1, speed=50, sat=SAT, cap=30, jam=140,
             ops=(0, 0), control=0, slots=None):
        n = len(self.links) + 1
        self.links.append(dict(n=n, frm=frm, to=to, km=km, note=note, lanes=lanes,
                               speed=speed, sat=sat, cap=cap, jam=jam, ops=ops,
                               control=control, slots=slots or []))
        if len(slots or []) > 2 or any(isinstance(s, tuple) for s in slots or []):
            self.four_slots = True
        return n

    def trip(self, o, d, rate):
        if rate > 0:
            self.trips.append((o, d, rate))

    def stripe(self, link, codes):
        self.stripes.append((link, codes))

    def signal(self, cycle, phases):
        self.signals.append((len(self.signals) + 1, cycle, phases))
        return len(self.signals)

    # -- the files ---------------------------------------------------------

    def files(self):
        out = {}
        out[f"{self.name}.master"] = self.master()
        out["input/nodes.dat"] = "\n".join(
            [f"{self.title}: nodes and zones", f"{len(self.nodes)}  1.0  1.0"] + self.nodes) + "\n"
        out["input/links.dat"] = self.links_file()
        out["input/signals.dat"] = self.signals_file()
        out["input/demand.dat"] = self.demand_file()
        out["input/incidents.dat"] = f"{self.title}: no incidents\n0\n"
        if self.stripes:
            rows = [f"{self.title}: lane striping", str(len(self.stripes))]
            for k, (link, codes) in enumerate(self.stripes, 1):
                n = len(codes)
                rows.append(f"{k}  {link}  {n}   " + " ".join(f"{c:03d}" for c in codes) +
                            "   " + " ".join("0" * n))
            out["input/lanes.dat"] = "\n".join(rows) + "\n"
        out["hand.txt"] = "\n".join(
            [f"# {self.name}: {self.what}.",
             "# What velm_hour_figures --space measures here and its hand method "
             "(tests/hour/junctions.py).", f"kind {self.kind}"] +
            ([f"pcu {1 + self.heavy * (HEAVY_PCU - 1):g}"] if self.heavy else []) +
            self.hand) + "\n"
        return out

    def master(self):
        slots = ["nodes.dat", "links.dat", "signals.dat", "demand.dat", "incidents.dat"]
        slots += ["none"] * 4 + [f"{self.name}.u10"] + ["none"] * 9
        if self.stripes:
            slots.append("lanes.dat")
        return "\n".join([self.title, f"{HORIZON_S}.101  300  300  2  0",
                          "300 300 300 300 300", "0 0 0 0 0",
                          "input\\*   folder of the input files",
                          "output\\*  folder of the reports"] + slots) + "\n"

    def links_file(self):
        count = len(self.links)
        rows = [f"{self.title}: links",
                f"{-count if self.four_slots else count}  1.0  1.0  1.0  1.0  1.0"]
        for k in self.links:
            slots = list(k["slots"])
            if self.four_slots:
                slots = [s if isinstance(s, tuple) else (s, 111 if s else 0) for s in slots]
                slots += [(0, 0)] * (4 - len(slots))
                phase = "  ".join(f"{p} {m:03d}" if p else "0 0" for p, m in slots)
            else:
                slots += [0] * (2 - len(slots))
                phase = f"{slots[0]} {slots[1]}"
            rows.append(
                f"{k['n']:<3} {k['frm']:>3} {k['to']:>3}  {k['km']:.2f}  {k['speed']}  {k['sat']}  "
                f"{k['lanes']}  0  {k['cap']}  {k['jam']}  0 0 0  {k['ops'][0]} {k['ops'][1]}  "
                f"{k['control']}  {phase}  0 0  {k['note']}")
        return "\n".join(rows) + "\n"

    def signals_file(self):
        if not self.signals:
            return f"{self.title}: no signals\n0\n"
        rows = [f"{self.title}: signal plan", f"{len(self.signals)}  1  {HORIZON_S}", "1"]
        for n, cycle, phases in self.signals:
            times = "  ".join(f"{g} {i}" for g, i in phases)
            assert sum(g + i for g, i in phases) == cycle, self.name
            rows.append(f"{n}  {cycle}  {cycle}  {cycle}  0  {len(phases)}  {times}  0")
        return "\n".join(rows) + "\n"

    def demand_file(self):
        """One record a stream, or with heavy vehicles two: its cars of pcu 1
        and its heavy vehicles of HEAVY_PCU, the share rounded per stream."""
        records = []
        for o, d, rate in self.trips:
            heavy = round(rate * self.heavy)
            records += [(o, d, rate - heavy, 1.0), (o, d, heavy, float(HEAVY_PCU))]
        records = [r for r in records if r[2] > 0]
        rows = [f"{self.title}: demand", f"{len(records)}  0  0  1.0"]
        for k, (o, d, rate, pcu) in enumerate(records, 1):
            rows.append(f"{k:<3} {o}  {d}  {rate:>5}  1.0  0  {HORIZON_S}  1 0 0 0 0  0  {pcu:.1f}")
        return "\n".join(rows) + "\n"


# -- the kinds ----------------------------------------------------------------
# Zones 1 west, 2 east, 3 south, 4 north around the junction.

def crossroads(name, what, legs, main_lanes, side_control, demand, km=0.5, speed=50, cap=30):
    """A two-way stop or yield: main street west-east without control (0 0),
    side street (south, and north with four legs) with a sign."""
    kind = ("twoway-stop" if side_control == 10001 else "twoway-yield") + f"-{legs}leg"
    net = Net(name, f"Two-way {'stop' if side_control == 10001 else 'yield'}, {legs} legs, "
              f"{main_lanes} main lane(s) each way", kind, what)
    c = km + 0.5  # the junction, x and y (km): every node above 0
    net.zone(1, c - km, c, "zone 1, west")
    net.zone(2, c + km, c, "zone 2, east")
    net.zone(3, c, c - km, "zone 3, south")
    if legs == 4:
        net.zone(4, c, c + km, "zone 4, north")
    net.node(10, c, c, "the junction")
    main = dict(lanes=main_lanes, speed=speed, cap=cap)
    side = dict(lanes=1, speed=speed, cap=cap)
    east_in = net.link(1, 10, km, "main street eastbound", **main)
    net.link(10, 2, km, "main street eastbound, past the junction", **main)
    west_in = net.link(2, 10, km, "main street westbound", **main)
    net.link(10, 1, km, "main street westbound, past the junction", **main)
    sides = [net.link(3, 10, km, "side street northbound, at its sign", control=side_control,
                      **side)]
    net.link(10, 3, km, "side street southbound", **side)
    if legs == 4:
        sides.append(net.link(4, 10, km, "side street southbound, at its sign",
                              control=side_control, **side))
        net.link(10, 4, km, "side street northbound", **side)
    for (o, d), rate in sorted(demand.items()):
        net.trip(o, d, rate)
    tf = 3.0 if side_control == 10002 else 5.5
    offered = lambda z: sum(rate for (o, _), rate in demand.items() if o == z)
    net.hand += [f"major {east_in} {offered(1)}", f"major {west_in} {offered(2)}"]
    net.hand += [f"minor {l} {offered(3 + k)} 4.5 {tf} {east_in} {west_in}"
                 for k, l in enumerate(sides)]
    return net


def allway(name, what, per_approach):
    net = Net(name, "All-way stop: four single-lane approaches, each with a stop sign",
              "allway-stop", what)
    net.zone(1, 0.40, 1.00, "zone 1, west")
    net.zone(2, 1.60, 1.00, "zone 2, east")
    net.zone(3, 1.00, 0.40, "zone 3, south")
    net.zone(4, 1.00, 1.60, "zone 4, north")
    net.node(10, 1.00, 1.00, "the all-way stop")
    ins = []
    for o, d, note in ((1, 2, "eastbound"), (2, 1, "westbound"), (3, 4, "northbound"),
                       (4, 3, "southbound")):
        ins.append(net.link(o, 10, 0.60, f"{note} approach", control=10001))
        net.link(10, d, 0.60, f"{note} exit")
    left = {1: 4, 2: 3, 3: 1, 4: 2}
    right = {1: 3, 2: 4, 3: 2, 4: 1}
    ahead = {1: 2, 2: 1, 3: 4, 4: 3}
    for o in (1, 2, 3, 4):
        net.trip(o, ahead[o], round(0.70 * per_approach))
        net.trip(o, left[o], round(0.15 * per_approach))
        net.trip(o, right[o], round(0.15 * per_approach))
    net.hand.append(f"node {ins[0]} {4 * per_approach} {' '.join(map(str, ins[1:]))} 1550")
    return net


def ring(name, what, per_entry):
    net = Net(name, "Ring: four yield entries onto a one-lane ring", "ring-yield", what)
    for z, x, y, note in ((1, 1.52, 1.00, "east"), (2, 1.00, 1.52, "north"),
                          (3, 0.48, 1.00, "west"), (4, 1.00, 0.48, "south")):
        net.zone(z, x, y, f"zone {z}, {note}")
    for n, x, y, note in ((11, 1.02, 1.00, "east"), (12, 1.00, 1.02, "north"),
                          (13, 0.98, 1.00, "west"), (14, 1.00, 0.98, "south")):
        net.node(n, x, y, f"the ring, {note}")
    entries = [net.link(z, 10 + z, 0.50, f"entry from zone {z}", control=10002)
               for z in (1, 2, 3, 4)]
    for z in (1, 2, 3, 4):
        net.link(10 + z, z, 0.50, f"exit to zone {z}")
    ring_links = [net.link(11 + k, 11 + (k + 1) % 4, 0.04, f"ring, node {11 + k} on", speed=30,
                           cap=20) for k in range(4)]
    share = round(per_entry / 3)
    for o in (1, 2, 3, 4):
        for d in (1, 2, 3, 4):
            if o != d:
                net.trip(o, d, share)
    for e, r in zip(entries, ring_links):
        net.hand.append(f"entry {e} {3 * share} {r} 4.5 3.0")
    return net


def signal4(name, what, lefts, cycle, phases, through, left, right, bay_km=0.15):
    """Four legs at signal 1: two through lanes and a left-turn bay on each
    approach. lefts: 'permitted' (two phases, left turns permitted),
    'protected' (four-phase layout: a left-only phase, then through and right),
    'protected-permitted' (a left-only phase, then every movement)."""
    net = Net(name, f"Signal, four legs with left bays, {lefts} left turns", f"signal-{lefts}",
              what)
    net.zone(1, 0.40, 1.00, "zone 1, west")
    net.zone(2, 1.60, 1.00, "zone 2, east")
    net.zone(3, 1.00, 0.40, "zone 3, south")
    net.zone(4, 1.00, 1.60, "zone 4, north")
    bay = {1: (0.85, 1.00), 2: (1.15, 1.00), 3: (1.00, 0.85), 4: (1.00, 1.15)}
    for z, (x, y) in bay.items():
        net.node(10 + z, x, y, f"where the bay from zone {z} begins")
    net.node(100, 1.00, 1.00, "signal 1")
    net.signal(cycle, phases)
    ew, ns = (1, 2), (3, 4)
    approaches = {}
    for z in (1, 2, 3, 4):
        first = 1 if z in ew else (2 if lefts == "permitted" else 3)
        if lefts == "permitted":
            slots = [first]
        elif lefts == "protected":
            slots = [(first, 100), (first + 1, 11)]
        else:
            slots = [(first, 100), (first + 1, 111)]
        net.link(z, 10 + z, 0.60 - bay_km, f"approach from zone {z}", lanes=2)
        b = net.link(10 + z, 100, bay_km, f"approach from zone {z}, its bay", lanes=-3,
                     control=1, slots=slots)
        net.stripe(b, [100, 10, 11])
        approaches[z] = b
    for z in (1, 2, 3, 4):
        net.link(100, 10 + z, bay_km, f"exit to zone {z}", lanes=2)
        net.link(10 + z, z, 0.60 - bay_km, f"exit to zone {z}", lanes=2)
    left_of = {1: 4, 2: 3, 3: 1, 4: 2}
    right_of = {1: 3, 2: 4, 3: 2, 4: 1}
    ahead = {1: 2, 2: 1, 3: 4, 4: 3}
    for z in (1, 2, 3, 4):
        net.trip(z, ahead[z], through)
        net.trip(z, left_of[z], left)
        net.trip(z, right_of[z], right)
    # Effective green per phase: green and intergreen less 2 s lost.
    opposite = {1: 2, 2: 1, 3: 4, 4: 3}
    for z in (1, 2, 3, 4):
        k = 0 if z in ew else (1 if lefts == "permitted" else 2)
        offered = through + left + right
        if lefts == "permitted":
            through_g = phases[k][0] + phases[k][1] - 2
            net.hand.append(f"approach {approaches[z]} {offered} 2 {through_g} {cycle} "
                            f"permitted-left {approaches[opposite[z]]} {through_g} 4.5 2.5")
        else:
            left_g = phases[k][0] + phases[k][1] - 2
            through_g = phases[k + 1][0] + phases[k + 1][1] - 2
            extra = (f"permitted-left {approaches[opposite[z]]} {through_g} 4.5 2.5"
                     if lefts == "protected-permitted" else "")
            net.hand.append(f"approach {approaches[z]} {offered} 2 {through_g} {cycle} "
                            f"protected-left {left_g} {extra}".rstrip())
    return net


def freeway_link(net, frm, to, km, note, lanes, speed=110, control=0, ops=(0, 0)):
    return net.link(frm, to, km, note, lanes=lanes, speed=speed, sat=SAT_FREEWAY,
                    cap=round(speed * 0.55), jam=120, ops=ops, control=control)


def freeway_start(net, lanes, zone_y=1.00):
    """Zone 1 (origin only) to the west and its 300-m connector (a link of
    negative free speed, as docs/first-network.md advises) to node 10."""
    net.zone(1, 0.50, zone_y, "zone 1, west", kind=3)
    net.node(10, 0.80, 1.00, "the connector's end")
    net.link(1, 10, 0.30, "connector from zone 1", lanes=lanes, speed=-100, sat=SAT_FREEWAY,
             cap=55, jam=120)


def ramp_link(net, frm, to, km, note):
    return net.link(frm, to, km, note, speed=70, sat=SAT_FREEWAY, cap=40, jam=120)


def lane_drop(name, what, flow, lanes_in=3, lanes_out=2):
    net = Net(name, f"Lane drop: {lanes_in} lanes to {lanes_out}", "lane-drop", what)
    freeway_start(net, lanes_in, zone_y=0.85)
    net.zone(2, 4.60, 1.00, "zone 2, east", kind=2)
    net.node(11, 3.30, 1.00, "the lane drop")
    freeway_link(net, 10, 11, 2.50, f"freeway, {lanes_in} lanes", lanes_in)
    down = freeway_link(net, 11, 2, 1.30, f"freeway past the drop, {lanes_out} lanes", lanes_out)
    net.trip(1, 2, flow)
    net.hand.append(f"section {down} {flow} {lanes_out * SAT_FREEWAY}")
    return net


def merge(name, what, main_flow, ramp_flow, accel=True):
    """An on-ramp from the right: with an acceleration lane (the link after
    the merge has one lane more for 300 m), or a slip road with a yield sign
    joining a two-lane main line."""
    if accel:
        net = Net(name, "On-ramp merge with an acceleration lane", "merge-accel", what)
    else:
        net = Net(name, "Slip road joining with a yield sign", "merge-yield", what)
    net.zone(3, 1.50, 0.50, "zone 3, the ramp", kind=3)
    net.zone(2, 3.40, 1.00, "zone 2, east", kind=2)
    net.node(11, 2.00, 1.00, "the merge")
    net.node(12, 1.80, 0.90, "the ramp's nose")
    if accel:
        net.node(13, 2.30, 1.00, "the end of the acceleration lane")
        freeway_start(net, 2)
        main = freeway_link(net, 10, 11, 1.20, "freeway, 2 lanes", 2)
        ramp_link(net, 3, 12, 0.30, "on-ramp")
        ramp = ramp_link(net, 12, 11, 0.20, "on-ramp at the merge")
        freeway_link(net, 11, 13, 0.30, "freeway with the acceleration lane", 3)
        down = freeway_link(net, 13, 2, 1.10, "freeway past the merge, 2 lanes", 2)
        net.hand.append(f"section {down} {main_flow + ramp_flow} {2 * SAT_FREEWAY}")
        net.hand.append(f"through {ramp} {ramp_flow}")
    else:
        net.zone(1, 0.50, 1.00, "zone 1, west", kind=3)
        net.node(10, 0.80, 1.00, "where the main street's first link ends")
        net.link(1, 10, 0.30, "main street from zone 1", lanes=2)
        main = net.link(10, 11, 1.20, "main street to the merge", lanes=2)
        net.link(3, 12, 0.30, "slip road")
        ramp = net.link(12, 11, 0.20, "slip road at its yield line", control=10002)
        net.link(11, 2, 1.40, "main street past the merge", lanes=2)
        net.hand.append(f"minor {ramp} {ramp_flow} 4.5 3.0 {main}/2")
    net.trip(1, 2, main_flow)
    net.trip(3, 2, ramp_flow)
    net.hand.append(f"major {main} {main_flow}")
    return net


def weave(name, what, through, on_off, on_main, main_off):
    """An on-ramp and an off-ramp 500 m apart, joined by an auxiliary lane:
    the vehicles from the ramp bound for the main line and those from the main
    line bound for the off-ramp cross over it."""
    net = Net(name, "Weave: an on-ramp, an auxiliary lane and an off-ramp", "weave", what)
    freeway_start(net, 2)
    net.zone(3, 1.50, 0.50, "zone 3, the on-ramp", kind=3)
    net.zone(2, 4.20, 1.00, "zone 2, east", kind=2)
    net.zone(4, 3.30, 0.50, "zone 4, the off-ramp", kind=2)
    net.node(11, 2.00, 1.00, "the on-ramp's merge")
    net.node(12, 1.80, 0.90, "the on-ramp's nose")
    net.node(13, 2.50, 1.00, "the off-ramp's diverge")
    net.node(14, 2.70, 0.90, "the off-ramp's nose")
    freeway_link(net, 10, 11, 1.20, "freeway, 2 lanes", 2)
    ramp_link(net, 3, 12, 0.30, "on-ramp")
    ramp_link(net, 12, 11, 0.20, "on-ramp at the merge")
    section = freeway_link(net, 11, 13, 0.50, "the weaving section, 3 lanes", 3)
    main = freeway_link(net, 13, 2, 1.70, "freeway past the weave, 2 lanes", 2)
    off = ramp_link(net, 13, 14, 0.20, "off-ramp")
    ramp_link(net, 14, 4, 0.30, "off-ramp to zone 4")
    net.trip(1, 2, through)
    net.trip(3, 4, on_off)
    net.trip(3, 2, on_main)
    net.trip(1, 4, main_off)
    net.hand += [f"section {section} {through + on_off + on_main + main_off} {3 * SAT_FREEWAY}",
                 f"through {main} {through + on_main}", f"through {off} {on_off + main_off}"]
    return net


def off_ramp(name, what, through, ramp_flow, cross_flow):
    """A three-lane freeway with a one-lane 250-m off-ramp ending at a 60-s
    signal: ramp 22 s + 3, cross street 32 s + 3."""
    net = Net(name, "Off-ramp ending at a signal", "offramp-signal", what)
    freeway_start(net, 3)
    net.zone(2, 4.60, 1.00, "zone 2, east", kind=2)
    net.zone(3, 2.15, 0.75, "zone 3, the cross street west")
    net.zone(4, 3.35, 0.75, "zone 4, the cross street east")
    net.node(11, 2.40, 1.00, "the diverge")
    net.node(12, 2.75, 0.75, "signal 1 at the ramp's end")
    net.signal(60, [(22, 3), (32, 3)])
    freeway_link(net, 10, 11, 2.00, "freeway, 3 lanes, to the diverge", 3)
    past = freeway_link(net, 11, 2, 2.20, "freeway past the diverge", 3)
    ramp = net.link(11, 12, 0.25, "off-ramp, at signal 1", speed=70, cap=40, control=1,
                    slots=[1])
    net.link(3, 12, 0.60, "cross street eastbound, at signal 1", control=1, slots=[2])
    net.link(12, 4, 0.60, "cross street eastbound")
    net.link(4, 12, 0.60, "cross street westbound, at signal 1", control=1, slots=[2])
    net.link(12, 3, 0.60, "cross street westbound")
    net.trip(1, 2, through)
    net.trip(1, 4, ramp_flow // 2)
    net.trip(1, 3, ramp_flow - ramp_flow // 2)
    net.trip(3, 4, cross_flow)
    net.trip(4, 3, cross_flow)
    net.hand += [f"approach {ramp} {ramp_flow} 1 {22 + 3 - 2} 60", f"through {past} {through}"]
    return net


def shared_exit(name, what, right_in, left_in, through_w, cross_flow):
    """Two movements of one green into one exit that fills: at signal 1 the
    westbound right turners and the eastbound left turners (permitted, from a
    bay) both go north into link X, which ends at signal 2 with a short green,
    so X stands full; the left turners give way to the right turners."""
    net = Net(name, "Two movements of one green sharing a full exit", "shared-exit", what)
    net.zone(1, 0.40, 1.00, "zone 1, west")
    net.zone(2, 1.60, 1.00, "zone 2, east")
    net.zone(4, 1.00, 1.90, "zone 4, north", kind=2)
    net.zone(5, 0.60, 1.50, "zone 5, the cross street west at signal 2")
    net.zone(6, 1.40, 1.50, "zone 6, the cross street east at signal 2")
    net.node(11, 0.85, 1.00, "where the eastbound bay begins")
    net.node(100, 1.00, 1.00, "signal 1")
    net.node(200, 1.00, 1.50, "signal 2")
    net.signal(60, [(30, 4), (22, 4)])
    net.signal(60, [(12, 3), (42, 3)])
    net.link(1, 11, 0.45, "eastbound")
    east_bay = net.link(11, 100, 0.15, "eastbound, its bay", lanes=-2, control=1, slots=[1])
    net.stripe(east_bay, [100, 11])
    west = net.link(2, 100, 0.60, "westbound, at signal 1", control=1, slots=[1])
    net.link(100, 2, 0.60, "eastbound past signal 1")
    net.link(100, 1, 0.60, "westbound past signal 1")
    exit_x = net.link(100, 200, 0.30, "northbound, the shared exit, at signal 2", control=2,
                      slots=[1])
    net.link(200, 4, 0.40, "northbound past signal 2")
    net.link(5, 200, 0.40, "cross street eastbound, at signal 2", control=2, slots=[2])
    net.link(200, 6, 0.40, "cross street eastbound")
    net.link(6, 200, 0.40, "cross street westbound, at signal 2", control=2, slots=[2])
    net.link(200, 5, 0.40, "cross street westbound")
    net.trip(2, 4, right_in)
    net.trip(2, 1, 300)
    net.trip(1, 4, left_in)
    net.trip(1, 2, through_w)
    net.trip(5, 6, cross_flow)
    net.trip(6, 5, cross_flow)
    net.hand += [f"approach {exit_x} {right_in + left_in} 1 {12 + 3 - 2} 60",
                 f"left {east_bay} {left_in}", f"right {west} {right_in}"]
    return net


# -- routes: the offered flow of each link ----------------------------------

def routes(net):
    """Each stream's links on its quickest path at free speed, as the
    network's routes are before anything queues (no path runs through a
    zone): {(origin, destination): [link, ...]}."""
    out_of = {}
    for k in net.links:
        out_of.setdefault(k["frm"], []).append(k)
    paths = {}
    for o in sorted({o for o, _, _ in net.trips}):
        best, via, todo = {o: 0.0}, {}, [(0.0, o)]
        while todo:
            t, n = heapq.heappop(todo)
            if t > best[n] or (n != o and n in net.zones):
                continue
            for k in out_of.get(n, []):
                tk = t + k["km"] / abs(k["speed"])
                if tk < best.get(k["to"], math.inf):
                    best[k["to"]], via[k["to"]] = tk, k["n"]
                    heapq.heappush(todo, (tk, k["to"]))
        for d in sorted({d for oo, d, _ in net.trips if oo == o}):
            path, n = [], d
            while n != o:
                path.insert(0, via[n])
                n = net.links[via[n] - 1]["frm"]
            paths[(o, d)] = path
    return paths


def offered(net):
    """veh/h at scale 1 into each link: {link: rate}."""
    into = {}
    for (o, d), path in routes(net).items():
        rate = sum(r for oo, dd, r in net.trips if (oo, dd) == (o, d))
        for l in path:
            into[l] = into.get(l, 0) + rate
    return into


# -- pairs of junctions, lanes swapped, auxiliary lanes, heavy vehicles -------

def diamond(name, what, spacing_km, lefts, demand):
    """A diamond interchange: an arterial of two lanes each way, west to
    east, through signal 1 (node 100) and signal 2 (node 200) spacing_km
    apart; the motorway runs north-south between them. Into signal 1 comes
    the southbound off-ramp from the north (zone 3) and out of it goes the
    southbound on-ramp (zone 4); into signal 2 the northbound off-ramp from
    the south (zone 5), out of it the northbound on-ramp (zone 6). Off-ramps
    of two lanes and 400 m, the inner lane for the left turn, the curb lane
    for the right; the interior links carry the left turns onto the on-ramps
    from their inner lane. An 80-s cycle: lefts 'permitted', arterial 44 + 4
    s with the interior lefts giving way to the oncoming arterial, ramps
    28 + 4 s; lefts 'protected', arterial 34 + 4 s, interior lefts and
    through 10 + 4 s with the oncoming arterial held, ramps 24 + 4 s.
    demand: {(origin, destination): veh/h}."""
    net = Net(name, f"Diamond interchange, signals {round(spacing_km * 1000)} m apart, "
              f"{lefts} interior left turns", f"diamond-{lefts}", what)
    x1, x2 = 1.00, 1.00 + spacing_km
    net.zone(1, 0.50, 1.00, "zone 1, the arterial west")
    net.zone(2, x2 + 0.50, 1.00, "zone 2, the arterial east")
    net.zone(3, x1, 1.40, "zone 3, the southbound motorway", kind=3)
    net.zone(4, x1, 0.60, "zone 4, the southbound motorway", kind=2)
    net.zone(5, x2, 0.60, "zone 5, the northbound motorway", kind=3)
    net.zone(6, x2, 1.40, "zone 6, the northbound motorway", kind=2)
    net.node(100, x1, 1.00, "signal 1, the west ramp terminal")
    net.node(200, x2, 1.00, "signal 2, the east ramp terminal")
    if lefts == "permitted":
        phases = [(44, 4), (28, 4)]
        outer, interior, ramp = [1], [1], [2]
    else:
        phases = [(34, 4), (10, 4), (24, 4)]
        outer, interior, ramp = [(1, 11)], [(1, 10), (2, 110)], [(3, 101)]
    arterial = dict(lanes=2)
    approaches = {}
    for sig, node, (zone_in, zone_ramp_in, zone_ramp_out), side in (
            (1, 100, (1, 3, 4), "west"), (2, 200, (2, 5, 6), "east")):
        net.signal(80, phases)
        approaches[(sig, "outer")] = net.link(
            zone_in, node, 0.50, f"arterial {'east' if sig == 1 else 'west'}bound, at signal "
            f"{sig}", control=sig, slots=outer, **arterial)
        net.link(node, zone_in, 0.50, f"arterial {'west' if sig == 1 else 'east'}bound, "
                 f"to zone {zone_in}", **arterial)
        off = net.link(zone_ramp_in, node, 0.40, f"{side} off-ramp, at signal {sig}", lanes=2,
                       control=sig, slots=ramp)
        net.stripe(off, [100, 1])
        approaches[(sig, "ramp")] = off
        net.link(node, zone_ramp_out, 0.40, f"{side} on-ramp", lanes=2, speed=70, cap=40)
    for sig, frm, to, note in ((2, 100, 200, "eastbound"), (1, 200, 100, "westbound")):
        inner = net.link(frm, to, spacing_km, f"interior link {note}, at signal {sig}",
                         control=sig, slots=interior, **arterial)
        net.stripe(inner, [110, 10])
        approaches[(sig, "interior")] = inner
    for (o, d), rate in sorted(demand.items()):
        net.trip(o, d, rate)
    into = offered(net)
    for sig in (1, 2):
        art, rmp = (46, 30) if lefts == "permitted" else (36, 26)
        opp = approaches[(sig, "outer")]
        net.hand += [f"approach {opp} {into[opp]} 2 {art} 80",
                     f"approach {approaches[(sig, 'ramp')]} {into[approaches[(sig, 'ramp')]]} "
                     f"2 {rmp} 80"]
        l = approaches[(sig, "interior")]
        left = (f"permitted-left {opp} {art} 4.5 2.5" if lefts == "permitted"
                else "protected-left 12")
        net.hand.append(f"approach {l} {into[l]} 2 {art} 80 {left}")
    return net


def diamond_demand(through, left, right, ramp_left, ramp_right):
    """The streams of a diamond (zones of diamond()): arterial through each
    way, its left turns onto the far on-ramp and right turns onto the near
    one, and each off-ramp's left (across the interchange) and right turns."""
    return {(1, 2): through, (2, 1): through, (1, 6): left, (2, 4): left, (1, 4): right,
            (2, 6): right, (3, 2): ramp_left, (5, 1): ramp_left, (3, 1): ramp_right,
            (5, 2): ramp_right}


def lane_swap(name, what, swap_km, crossing, staying):
    """Two turning streams that must swap lanes on one link: a two-phase
    signal (node 10, 60 s, 26 + 4 s each) lets on a two-lane link east the
    left turners from the north (protected: the approach has no other
    movement), which join it on its left and so in its inner lane, and in
    the other phase the right turners from the south, which come into its
    curb lane; at its end (node 11, swap_km on) its inner lane turns left
    only, north, its curb lane right only, south. crossing veh/h of each
    stream leave on the far side of where they came in (north to south,
    south to north), staying veh/h on their own side."""
    net = Net(name, f"Two turning streams swapping lanes over {round(swap_km * 1000)} m",
              "lane-swap", what)
    net.zone(3, 1.00, 1.50, "zone 3, north")
    net.zone(4, 1.00, 0.50, "zone 4, south")
    net.zone(5, 1.00 + swap_km, 1.50, "zone 5, north past the link", kind=2)
    net.zone(6, 1.00 + swap_km, 0.50, "zone 6, south past the link", kind=2)
    net.node(10, 1.00, 1.00, "signal 1, where both streams turn onto the link")
    net.node(11, 1.00 + swap_km, 1.00, "where the link's lanes part")
    net.signal(60, [(26, 4), (26, 4)])
    net.link(3, 10, 0.50, "southbound, at signal 1, its left turns protected", control=1,
             slots=[-1])
    net.link(4, 10, 0.50, "northbound, at signal 1", control=1, slots=[2])
    swap = net.link(10, 11, swap_km, "the link whose two streams swap lanes", lanes=2)
    net.stripe(swap, [100, 1])
    north = net.link(11, 5, 0.50, "northbound past the link")
    south = net.link(11, 6, 0.50, "southbound past the link")
    net.trip(3, 6, crossing)
    net.trip(4, 5, crossing)
    net.trip(3, 5, staying)
    net.trip(4, 6, staying)
    net.hand += [f"through {swap} {2 * (crossing + staying)}",
                 f"through {north} {crossing + staying}", f"through {south} {crossing + staying}"]
    return net


def truck_road(name, what, main_flow, ramp_flow, heavy):
    """A two-lane 100-km/h road fed by a 300-m zone connector, a slip road
    joining it with a yield sign 1.2 km on; heavy: the share of each
    stream in vehicles of HEAVY_PCU."""
    net = Net(name, "Two-lane 100-km/h road with a yield on-ramp", "road-yield-ramp", what)
    net.heavy = heavy
    freeway_start(net, 2)
    net.zone(3, 1.50, 0.50, "zone 3, the slip road", kind=3)
    net.zone(2, 3.40, 1.00, "zone 2, east", kind=2)
    net.node(11, 2.00, 1.00, "the merge")
    net.node(12, 1.80, 0.90, "the slip road's nose")
    main = net.link(10, 11, 1.20, "the road, 2 lanes, to the merge", lanes=2, speed=100,
                    sat=SAT_FREEWAY, cap=55, jam=120)
    net.link(3, 12, 0.30, "slip road", speed=60, cap=35)
    ramp = net.link(12, 11, 0.20, "slip road at its yield line", speed=60, cap=35,
                    control=10002)
    net.link(11, 2, 1.40, "the road past the merge", lanes=2, speed=100, sat=SAT_FREEWAY,
             cap=55, jam=120)
    net.trip(1, 2, main_flow)
    net.trip(3, 2, ramp_flow)
    net.hand += [f"major {main} {main_flow}", f"minor {ramp} {ramp_flow} 4.5 3.0 {main}/2"]
    return net


def auxiliary_lanes(name, what, through, on_off, on_main, main_off):
    """A two-lane motorway with a two-lane on-ramp and a two-lane off-ramp
    600 m apart, joined by two auxiliary lanes: the section between them has
    four lanes."""
    net = Net(name, "Motorway with two auxiliary lanes between two-lane ramps", "aux-lanes",
              what)
    freeway_start(net, 2)
    net.zone(3, 1.50, 0.50, "zone 3, the on-ramp", kind=3)
    net.zone(2, 4.40, 1.00, "zone 2, east", kind=2)
    net.zone(4, 3.40, 0.50, "zone 4, the off-ramp", kind=2)
    net.node(11, 2.00, 1.00, "the on-ramp's merge")
    net.node(12, 1.80, 0.90, "the on-ramp's nose")
    net.node(13, 2.60, 1.00, "the off-ramp's diverge")
    net.node(14, 2.80, 0.90, "the off-ramp's nose")
    freeway_link(net, 10, 11, 1.20, "motorway, 2 lanes", 2)
    net.link(3, 12, 0.30, "on-ramp, 2 lanes", lanes=2, speed=70, sat=SAT_FREEWAY, cap=40,
             jam=120)
    net.link(12, 11, 0.20, "on-ramp at the merge, 2 lanes", lanes=2, speed=70, sat=SAT_FREEWAY,
             cap=40, jam=120)
    section = freeway_link(net, 11, 13, 0.60, "two auxiliary lanes, 4 lanes", 4)
    main = freeway_link(net, 13, 2, 1.80, "motorway past the off-ramp, 2 lanes", 2)
    off = net.link(13, 14, 0.20, "off-ramp, 2 lanes", lanes=2, speed=70, sat=SAT_FREEWAY, cap=40,
                   jam=120)
    net.link(14, 4, 0.30, "off-ramp to zone 4, 2 lanes", lanes=2, speed=70, sat=SAT_FREEWAY,
             cap=40, jam=120)
    net.trip(1, 2, through)
    net.trip(3, 4, on_off)
    net.trip(3, 2, on_main)
    net.trip(1, 4, main_off)
    net.hand += [f"section {section} {through + on_off + on_main + main_off} {4 * SAT_FREEWAY}",
                 f"section {main} {through + on_main} {2 * SAT_FREEWAY}",
                 f"through {off} {on_off + main_off}"]
    return net


# -- the space ----------------------------------------------------------------

def crossroad_demand(main_through, main_turn, side_through, side_turn, legs=4):
    d = {(1, 2): main_through, (2, 1): main_through}
    for o, turns in ((1, (3, 4)), (2, (3, 4))):
        for t in turns:
            if t <= 3 or legs == 4:
                d[(o, t)] = main_turn
    sides = (3, 4) if legs == 4 else (3,)
    for s in sides:
        if legs == 4:
            d[(s, 7 - s)] = side_through
        d[(s, 1)] = side_turn
        d[(s, 2)] = side_turn
    return d


def networks():
    """Every network of the space, with the scales and seeds it runs at."""
    nets = []

    def add(net, scales, seeds=(101, 202)):
        nets.append((net, scales, seeds))

    # The crossroads of the two-way stop that locks: 640 veh/h in all, 40
    # km/h, 1-km links, one lane each way.
    add(crossroads("twoway-crossroads", "four-leg two-way stop, one lane each way, 40 km/h, "
                   "1-km links, 640 veh/h in all", 4, 1, 10001,
                   crossroad_demand(200, 20, 40, 20), km=1.0, speed=40, cap=25),
        (1.0, 1.3, 2.0), (101, 202, 303))
    # The smallest lock: 900 veh/h through each way, two side-road left
    # streams of 100 veh/h.
    add(crossroads("twoway-smallest", "four-leg two-way stop, 900 veh/h each way on the main "
                   "street, two side-street left-turn streams of 100 veh/h", 4, 1, 10001,
                   {(1, 2): 900, (2, 1): 900, (4, 2): 100, (3, 1): 100}, km=1.0, speed=40,
                   cap=25), (1.0,), (101, 202))
    # One side-street left-turn stream of 400 veh/h across the same street.
    add(crossroads("twoway-oneleft", "four-leg two-way stop, 900 veh/h each way, one "
                   "side-street left-turn stream of 400 veh/h", 4, 1, 10001,
                   {(1, 2): 900, (2, 1): 900, (3, 1): 400}, km=1.0, speed=40,
                   cap=25), (1.0,), (101,))
    add(crossroads("twoway-4leg-2lane-stop", "four-leg two-way stop, two main lanes each way",
                   4, 2, 10001, crossroad_demand(800, 60, 60, 40)), (0.5, 1.0, 1.3))
    add(crossroads("twoway-4leg-2lane-yield", "four-leg two-way yield, two main lanes each way",
                   4, 2, 10002, crossroad_demand(800, 60, 60, 40)), (0.5, 1.0, 1.3))
    add(crossroads("twoway-3leg-1lane-stop", "T-junction with a stop sign, one lane each way",
                   3, 1, 10001, crossroad_demand(600, 60, 0, 100, legs=3)), (0.5, 1.0, 2.0))
    add(crossroads("twoway-3leg-2lane-yield", "T-junction with a yield sign, two main lanes",
                   3, 2, 10002, crossroad_demand(900, 60, 0, 150, legs=3)), (0.5, 1.0, 2.0))
    add(allway("allway", "all-way stop, four single-lane approaches, 70 % straight on",
               390), (0.5, 1.0, 2.0))
    add(ring("ring", "one-lane ring, four yield entries", 400), (0.5, 1.0, 2.0))
    add(signal4("signal-permitted", "four legs, two lanes and a left bay, two phases with "
                "permitted left turns, 60 s", "permitted", 60, [(26, 4), (26, 4)],
                900, 100, 60), (0.5, 1.0, 1.75))
    add(signal4("signal-protected", "four legs, two lanes and a left bay, protected left "
                "turns, 96 s", "protected", 96, [(12, 3), (29, 4), (12, 3), (29, 4)],
                900, 200, 90), (0.5, 1.0, 1.5))
    # The 96-s protected-then-permitted plan: 12 + 3 left only, then 29 + 4
    # every movement, east-west then north-south.
    add(signal4("signal-ptp", "four legs, two lanes and a 150-m left bay, protected then "
                "permitted left turns, 96 s", "protected-permitted", 96,
                [(12, 3), (29, 4), (12, 3), (29, 4)], 810, 200, 90), (1.0, 1.1, 1.5))
    add(merge("merge-accel", "freeway on-ramp with a 300-m acceleration lane", 3000, 800),
        (0.5, 1.0, 1.3))
    add(merge("merge-yield", "slip road with a yield sign onto a two-lane street", 1200, 300,
              accel=False), (0.5, 1.0, 2.0))
    # The lane drop: three lanes at 110 km/h, 2000 veh/h a lane, 2.5 km, to
    # two; 4600 veh/h offered.
    add(lane_drop("lane-drop", "three freeway lanes to two, 4600 veh/h offered", 4600),
        (0.6, 0.85, 1.0))
    add(weave("weave", "on-ramp and off-ramp 500 m apart on a two-lane freeway",
              2800, 100, 600, 600), (0.5, 1.0, 1.3))
    # The off-ramp whose queue reaches the freeway: 3600 veh/h through, 800
    # veh/h off a 250-m ramp to a 60-s signal.
    add(off_ramp("offramp-signal", "three-lane freeway, 250-m off-ramp to a 60-s signal",
                 3600, 800, 200), (0.6, 1.0, 1.3))
    add(shared_exit("shared-exit", "right and permitted left turners of one green into one "
                    "full exit", 500, 150, 400, 150), (0.5, 1.0, 2.0))
    # The diamond interchange at 3200 trips an hour: 700 veh/h through each
    # way, 250 turning left onto the far on-ramp, 200 right onto the near
    # one, and from each off-ramp 200 left across and 250 right.
    add(diamond("diamond", "diamond interchange, signals 120 m apart, permitted interior left "
                "turns, 3200 veh/h", 0.12, "permitted", diamond_demand(700, 250, 200, 200, 250)),
        (1.0,))
    add(diamond("diamond-protected", "diamond interchange, signals 120 m apart, protected "
                "interior left turns, 3200 veh/h", 0.12, "protected",
                diamond_demand(700, 250, 200, 200, 250)), (1.0,))
    # The lighter diamond: 2300 trips an hour, 150 veh/h a turn, every
    # movement below 0.8 of its hand capacity.
    add(diamond("diamond-light", "diamond interchange, signals 140 m apart, permitted interior "
                "left turns, 2300 veh/h", 0.14, "permitted", diamond_demand(550, 150, 150, 150, 150)),
        (1.0, 1.3))
    add(lane_swap("lane-swap", "two turning streams of 300 veh/h swapping lanes over 150 m",
                  0.15, 300, 100), (0.5, 1.0, 1.5))
    # 2400 veh/h on the road, 400 from the slip road, a quarter of each
    # stream heavy vehicles of pcu 2: 3500 cars an hour past the merge.
    add(truck_road("road-ramp-heavy", "two-lane 100-km/h road from a 300-m connector, a yield "
                   "on-ramp, 25 % heavy vehicles of pcu 2", 2400, 400, 0.25), (1.0, 1.3))
    add(auxiliary_lanes("motorway-aux2", "two-lane motorway, two auxiliary lanes between "
                        "two-lane ramps 600 m apart", 2800, 300, 600, 600), (1.0, 2.0),
        (101, 202))
    # Every kind once more with a quarter of each stream heavy vehicles of
    # pcu 2, at its own demand.
    for net, _, _ in list(nets):
        if not net.heavy:
            add(with_heavy(net, 0.25), (1.0,), (101,))
    return nets


def with_heavy(net, share):
    """net with share of each stream in heavy vehicles: NAME-heavy."""
    heavy = copy.copy(net)
    heavy.name, heavy.heavy = f"{net.name}-heavy", share
    heavy.title = f"{net.title}, {round(share * 100)} % heavy vehicles"
    heavy.what = f"{net.what}, {round(share * 100)} % heavy vehicles of pcu {HEAVY_PCU}"
    return heavy


def runs():
    out = []
    for net, scales, seeds in networks():
        for scale in scales:
            for seed in seeds:
                out.append(f"{net.name} seed:{seed} demand:{scale:g}")
    return out


def write(root, names=None):
    root = pathlib.Path(root)
    known = {net.name: net for net, _, _ in networks()}
    for name in names or known:
        if name not in known:
            sys.exit(f"junctions.py: no network {name} in the space")
        for rel, text in known[name].files().items():
            path = root / name / rel
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        (root / name / "output").mkdir(exist_ok=True)
    if not names:
        (root / "space.txt").write_text("\n".join(runs()) + "\n")


def check(root, names):
    known = {net.name: net for net, _, _ in networks()}
    names = names or sorted(p.name for p in pathlib.Path(root).iterdir() if p.name in known)
    if not names:
        print(f"{root} holds no network of the space")
        return 1
    bad = []
    for name in names:
        for rel, text in known[name].files().items():
            path = pathlib.Path(root) / name / rel
            if not path.is_file() or path.read_text() != text:
                bad.append(str(path))
    for b in bad:
        print(f"{b} is not what tests/hour/junctions.py writes: "
              f"run tests/hour/junctions.py write tests/hour/networks {' '.join(names)}")
    return 1 if bad else 0


# -- the table ----------------------------------------------------------------

def harders(q_major, tc, tf):
    """Capacity of a minor stream, veh/h, against a major flow of q_major veh/h
    with random arrivals: critical gap tc s, follow-up time tf s."""
    q = q_major / 3600.0
    if q <= 0:
        return 3600.0 / tf
    return 3600.0 * q * math.exp(-q * tc) / (1.0 - math.exp(-q * tf))


def parse_figures(lines):
    """The records velm_hour_figures --space prints per run."""
    runs_seen, cur = [], None
    for line in lines:
        w = line.split()
        if not w:
            continue
        if w[0] == "run":
            cur = dict(run=line[4:].strip(), links={}, checks={}, trips=None)
            runs_seen.append(cur)
        elif cur is None:
            continue
        elif w[0] == "link":
            cur["links"][int(w[1])] = [int(x) for x in w[2:6]]
        elif w[0] == "check":
            cur["checks"][w[1]] = (int(w[2]), int(w[3]), w[4] == "1",
                                   line.split(" | ", 1)[1] if " | " in line else "")
        elif w[0] == "fault":
            cur.setdefault("faults", {}).setdefault(w[1], []).append(line.split(" ", 2)[2])
        elif w[0] == "trips":
            cur["trips"] = [int(x) for x in w[1:]]
        elif w[0] == "failed":
            cur["failed"] = line[7:].strip()
    for r in runs_seen:
        for name, (faults, _, _, _) in r["checks"].items():
            listed = len(r.get("faults", {}).get(name, []))
            if listed != faults:
                sys.exit(f"the records of {r['run']} list {listed} faults of check {name}, "
                         f"which found {faults}: velm_hour_figures prints every fault")
    return runs_seen


def hand_rows(root, r):
    """(stream, offered, served, hand method, kind) of each stream hand.txt
    names for run r, veh/h (None where there is none); the kind is that of
    the last "kind" line above the stream's. Where a "pcu" line gives the
    vehicles' mean passenger-car equivalents, the hand methods, in cars, are
    divided by it."""
    words = r["run"].split()
    scale = next((float(w[7:]) for w in words[1:] if w.startswith("demand:")), 1.0)
    links = r["links"]  # link: its exits over the run, left, through, right, all
    served = lambda l, d=3: links.get(l, [0, 0, 0, 0])[d]
    out, kind, kinds, pcu = [], "", [], 1.0
    for line in (pathlib.Path(root) / words[0] / "hand.txt").read_text().splitlines():
        kinds += [kind] * (len(out) - len(kinds))  # the rows of the line before
        w = line.split()
        if len(w) == 2 and w[0] == "kind":
            kind = w[1]
        if len(w) == 2 and w[0] == "pcu":
            pcu = float(w[1])
        if len(w) < 3 or w[0].startswith("#"):
            continue
        what, l, offered, p = w[0], int(w[1]), round(float(w[2]) * scale), w[3:]
        if what == "major":
            out.append((f"main street, link {l}", offered, served(l), None))
        elif what == "through":
            out.append((f"link {l}", offered, served(l), None))
        elif what in ("left", "right"):
            d = 0 if what == "left" else 2
            out.append((f"{what} turns of link {l}", offered, served(l, d), None))
        elif what == "minor":
            # Against the links named, each over its lanes when "/lanes" follows it:
            # a slip road merging meets the curb lane only.
            tc, tf = float(p[0]), float(p[1])
            q = round(sum(served(int(m.split("/")[0])) / (float(m.split("/")[1]) if "/" in m
                                                          else 1.0) for m in p[2:]))
            out.append((f"signed link {l}: gap {tc:g} s, follow-up {tf:g} s, against {q}",
                        offered, served(l), harders(q, tc, tf)))
        elif what == "node":
            ls = [l] + [int(x) for x in p[:-1]]
            out.append((f"all-way stop, links {' '.join(map(str, ls))}", offered,
                        sum(served(k) for k in ls), float(p[-1])))
        elif what == "entry":
            ring_link, tc, tf = int(p[0]), float(p[1]), float(p[2])
            qc = max(0, served(ring_link) - served(l))
            cap = 3600.0 / tf * math.exp(-qc * (tc - tf / 2) / 3600.0)
            out.append((f"ring entry {l}: gap {tc:g} s, follow-up {tf:g} s, against {qc}",
                        offered, served(l), cap))
        elif what == "section":
            out.append((f"link {l}: lanes x saturation flow", offered, served(l), float(p[0])))
        elif what == "approach":
            lanes, g, cycle = int(p[0]), float(p[1]), float(p[2])
            cap = SAT * lanes * g / cycle
            rest = p[3:]
            while rest:
                if rest[0] == "protected-left":
                    cap += SAT * float(rest[1]) / cycle
                    rest = rest[2:]
                elif rest[0] == "permitted-left":
                    opp, pg, tc, tf = int(rest[1]), float(rest[2]), float(rest[3]), float(rest[4])
                    q_green = max(0, served(opp) - served(opp, 0)) * cycle / pg
                    cap += harders(q_green, tc, tf) * pg / cycle + 2 * 3600.0 / cycle
                    rest = rest[5:]
                else:
                    rest = rest[1:]
            out.append((f"signal approach {l}: s x g/C", offered, served(l), cap))
    kinds += [kind] * (len(out) - len(kinds))
    return [(what, offered, got, None if hand is None else hand / pcu, k)
            for (what, offered, got, hand), k in zip(out, kinds)]


def table(root, records):
    print("| Run | Stream | Offered | Served | Hand method | Served / min(offered, hand) "
          "| Trips completed / en route / departed | Checks failed (first fault) |")
    print("|---|---|---:|---:|---:|---:|---:|---|")
    for r in records:
        trips = r.get("trips") or [0, 0, 0]
        failed = [f"{k} {v[0]}" for k, v in r["checks"].items() if v[2]]
        first = next((v[3] for v in r["checks"].values() if v[2] and v[3]), "")
        checks = ", ".join(failed) if failed else "none"
        if r.get("failed"):
            checks = "run failed: " + r["failed"]
        if first:
            checks += f" ({first})"
        rows = hand_rows(root, r) if not r.get("failed") else []
        for k, (what, offered, served, hand, _) in enumerate(rows or [("", None, None, None, "")]):
            ratio = ""
            if hand and served is not None:
                ref = min(hand, offered) if offered else hand
                ratio = f"{served / ref:.2f}" if ref > 0 else ""
            print(f"| {r['run'] if k == 0 else ''} | {what} | "
                  f"{'' if offered is None else offered} | {'' if served is None else served} | "
                  f"{'' if hand is None else round(hand)} | {ratio} | "
                  f"{(str(trips[0]) + ' / ' + str(trips[1]) + ' / ' + str(trips[2])) if k == 0 else ''} | "
                  f"{checks if k == 0 else ''} |")


def run_space(build, jobs, only, out):
    out = pathlib.Path(out or pathlib.Path(build) / "junctions")
    write(out)
    todo = [r for r in runs() if not only or only in r]
    table(out, parse_figures(figures(build, out, todo, jobs).splitlines()))


def figures(build, out, todo, jobs):
    """The records of runs todo of the networks in out, made by
    BUILD/tests/velm_hour_figures --space jobs at a time, also kept in
    out/figures.txt."""
    tool = pathlib.Path(build) / "tests" / "velm_hour_figures"
    env = dict(os.environ, VELM_HOUR_NETWORKS=str(pathlib.Path(out).resolve()))

    def one(spec):
        p = subprocess.run([str(tool), "--space", spec], env=env, capture_output=True, text=True)
        text = p.stdout
        if p.returncode != 0 and "run " not in text:
            text = f"run {spec}\nfailed {p.stderr.strip()[:200]}\n"
        return text

    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        texts = "".join(pool.map(one, todo))
    (pathlib.Path(out) / "figures.txt").write_text(texts)
    return texts


def main(argv):
    if len(argv) >= 2 and argv[1] == "list":
        print("\n".join(runs()))
        return 0
    if len(argv) >= 3 and argv[1] == "write":
        write(argv[2], argv[3:])
        return 0
    if len(argv) >= 3 and argv[1] == "check":
        return check(argv[2], argv[3:])
    if len(argv) >= 4 and argv[1] == "table":
        lines = []
        for f in argv[3:]:
            lines += pathlib.Path(f).read_text().splitlines()
        table(argv[2], parse_figures(lines))
        return 0
    if len(argv) >= 3 and argv[1] == "run":
        jobs, only, out = 3, None, None
        rest = argv[3:]
        while rest:
            if rest[0] == "--jobs" and len(rest) > 1:
                jobs, rest = int(rest[1]), rest[2:]
            elif rest[0] == "--only" and len(rest) > 1:
                only, rest = rest[1], rest[2:]
            elif rest[0] == "--out" and len(rest) > 1:
                out, rest = rest[1], rest[2:]
            else:
                sys.exit(__doc__)
        run_space(argv[2], jobs, only, out)
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))

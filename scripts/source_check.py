"""What the source checks of core/ share: the tree they look at, how they
report what they found, and how a fixture tree is held to the faults planted
in it."""
import argparse
import os


def run(faults, found_line, clean_line, options=None):
    """Runs faults(root, args) on the tree named by the first argument (the
    source tree by default), prints each fault, then found_line(count) and
    status 1, or clean_line and status 0 when there is none.

    With --expect FILE the faults must be exactly the lines of FILE (a fixture
    tree and the faults planted in it): status 0 when they are, else the
    faults missed and those not expected, and status 1. options(parser) adds
    the check's own arguments; clean_line may be a function of them, called
    after faults."""
    parser = argparse.ArgumentParser()
    parser.add_argument("root", nargs="?", default=os.path.join(os.path.dirname(__file__), ".."))
    parser.add_argument("--expect", metavar="FILE", help="the faults the tree must give")
    if options:
        options(parser)
    args = parser.parse_args()
    found = faults(args.root, args)
    if args.expect:
        return expect(found, args.expect)
    for f in found:
        print(f)
    if found:
        print(found_line(len(found)))
        return 1
    print(clean_line(args) if callable(clean_line) else clean_line)
    return 0


def expect(found, path):
    with open(path, encoding="utf-8") as fh:
        wanted = [line.rstrip("\n") for line in fh if line.strip() and not line.startswith("#")]
    missed = [w for w in wanted if w not in found]
    extra = [f for f in found if f not in wanted]
    for w in missed:
        print(f"not found: {w}")
    for f in extra:
        print(f"not expected: {f}")
    if missed or extra:
        print(f"{len(missed)} planted faults missed, {len(extra)} faults not planted")
        return 1
    print(f"all {len(wanted)} planted faults found, and nothing else")
    return 0

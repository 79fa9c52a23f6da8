"""What the source checks of core/ share: the tree they look at and how they
report what they found."""
import os
import sys


def run(faults, found_line, clean_line):
    """Runs faults(root) on the tree named by the first argument (the source
    tree by default), prints each fault, then found_line(count) and status 1,
    or clean_line and status 0 when there is none."""
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    found = faults(root)
    for f in found:
        print(f)
    if found:
        print(found_line(len(found)))
        return 1
    print(clean_line)
    return 0

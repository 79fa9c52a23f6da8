#!/usr/bin/env bash
# Writes the table of README.md: the grid on static free-flow routing, the grid
# as it is, and the grid without its distributed intersection control, over the
# whole horizon, run with the release program (after `make release`).
d=$(dirname "$0")
exec "$d/../../scripts/compare-samples.sh" "$d" grid-static grid \
    --without grid "distributed intersection control" input_divc.dat \
    --link 64

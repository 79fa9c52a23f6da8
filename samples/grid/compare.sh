#!/usr/bin/env bash
# Writes the table of README.md: the grid on static free-flow routing, the grid
# as it is, and the grid without its distributed intersection control, over the
# whole horizon, with the two classes that route on measured link times, run
# with the release program (after `make release`).
d=$(dirname "$0")
exec "$d/../../scripts/compare-samples.sh" "$d" grid-static grid \
    --without grid "distributed intersection control" input_divc.dat \
    --class 3 --class 4 --link 64

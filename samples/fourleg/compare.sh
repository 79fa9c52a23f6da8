#!/usr/bin/env bash
# Writes the table of README.md: the intersection's hour, under its own seed and
# two others, with the intersection group and the four approach bays, run with
# the release program (after `make release`).
d=$(dirname "$0")
exec "$d/../../scripts/compare-samples.sh" "$d" fourleg \
    --with fourleg "seed 101" seed:101 \
    --with fourleg "seed 202" seed:202 \
    --group 1 --link 2 --link 4 --link 6 --link 8

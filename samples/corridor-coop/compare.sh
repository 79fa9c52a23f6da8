#!/usr/bin/env bash
# Writes the table of README.md: the plain corridor, this sample, and this sample
# without each of its two strategies, over the whole hour, with classes 1
# (platooning) and 2 (eco cruise) alone, run with the release program (after
# `make release`). Each run has its own folder under out/.
d=$(dirname "$0")
exec "$d/../../scripts/compare-samples.sh" "$d" corridor-plain corridor-coop \
    --without corridor-coop "platooning" platoon.dat \
    --without corridor-coop "eco cruise" input_eccs.dat \
    --class 1 --class 2

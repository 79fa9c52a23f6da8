#!/usr/bin/env bash
# Writes the table of README.md: the plain corridor, this sample, this sample
# without each of its four harmonisations in turn, and this sample under two
# other seeds, over the whole hour, run with the release program (after
# `make release`). Each run has its own folder under out/.
d=$(dirname "$0")
s=corridor-harmonisation
exec "$d/../../scripts/compare-samples.sh" "$d" corridor-plain $s \
    --without $s "the detector-based limit" shcontrol.dat \
    --without $s "highway harmonisation" spd_highway.dat \
    --without $s "connected-vehicle commands" input_SpdHarmHw.dat \
    --without $s "the learned weaving cap" input_shql.dat \
    --with $s "seed 101" seed:101 \
    --with $s "seed 202" seed:202 \
    --with corridor-plain "seed 101" seed:101 \
    --with corridor-plain "seed 202" seed:202 \
    --group 1 --group 2

#!/usr/bin/env bash
# Writes the tables of README.md: the corridor's hour against the same corridor
# without each of its strategies in turn and without all of them, the ramp
# meters at 40 % of the demand, and the corridor under two other seeds, run
# with the release program (after `make release`). Each run has its own folder
# under out/.
d=$(dirname "$0")
all=slot:23,spd_highway.dat,input_SpdHarmHw.dat,shcontrol.dat,input_shql.dat,ola.dat,input_eccs.dat,platoon.dat
exec "$d/../../scripts/compare-samples.sh" "$d" corridor \
    --without corridor "ramp meters" slot:23 \
    --without corridor "highway harmonisation" spd_highway.dat \
    --without corridor "connected-vehicle harmonisation" input_SpdHarmHw.dat \
    --without corridor "detector-based harmonisation" shcontrol.dat \
    --without corridor "learned weaving control" input_shql.dat \
    --without corridor "lane targeting" ola.dat \
    --without corridor "eco cruise" input_eccs.dat \
    --without corridor "platooning" platoon.dat \
    --without corridor "any strategy" "$all" \
    --with corridor "40 % of the demand" demand:0.4 \
    --with corridor "40 % of the demand, without ramp meters" demand:0.4,slot:23 \
    --with corridor "seed 101" seed:101 \
    --with corridor "seed 202" seed:202 \
    --class 1 --class 2 --group 1 --group 2 --link 10 --link 11

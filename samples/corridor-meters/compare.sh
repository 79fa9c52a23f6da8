#!/usr/bin/env bash
# Writes the table of README.md: the plain corridor and the corridor with ramp
# meters at full demand and at 40 % of it, and the corridor with every strategy,
# over the whole horizon, run with the release program (after `make release`).
d=$(dirname "$0")
exec "$d/../../scripts/compare-samples.sh" "$d" corridor-plain corridor-meters \
    --with corridor-plain "40 % of the demand" demand:0.4 \
    --with corridor-meters "40 % of the demand" demand:0.4 \
    corridor --link 10 --link 11

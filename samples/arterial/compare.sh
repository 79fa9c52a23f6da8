#!/usr/bin/env bash
# Writes the tables of README.md: the arterial with every strategy against its
# fixed plans and against itself without each strategy in turn, run with the
# release program (after `make release`). Each run has its own folder under out/.
d=$(dirname "$0")
exec "$d/../../scripts/compare-samples.sh" "$d" arterial-fixed arterial \
    --without arterial "the phase choice at signal 3" input_NBsig.dat \
    --without arterial "eco advice" ecodrive.dat,ecaccms.dat \
    --without arterial "approach advice (ecodrive.dat)" ecodrive.dat \
    --without arterial "corridor advice (ecaccms.dat)" ecaccms.dat \
    --class 2 --group 2 --group 3

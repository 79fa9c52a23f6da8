#!/usr/bin/env bash
# Writes the table of README.md: the plain corridor and the corridor with platoons and eco cruise,
# over the whole horizon, run with the release program (after `make release`).
exec "$(dirname "$0")/../../scripts/compare-samples.sh" "$(dirname "$0")" corridor-plain corridor-coop --class 1 --class 2

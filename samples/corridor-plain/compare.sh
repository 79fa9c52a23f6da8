#!/usr/bin/env bash
# Writes the table of README.md: the plain corridor and each corridor strategy sample,
# over the whole horizon, run with the release program (after `make release`).
exec "$(dirname "$0")/../../scripts/compare-samples.sh" "$(dirname "$0")" corridor-plain corridor-meters corridor-harmonisation corridor-coop corridor

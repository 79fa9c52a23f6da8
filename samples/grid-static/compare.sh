#!/usr/bin/env bash
# Writes the table of README.md: the grid with static routing and with its routing strategies,
# over the whole horizon, run with the release program (after `make release`).
exec "$(dirname "$0")/../../scripts/compare-samples.sh" "$(dirname "$0")" grid-static grid

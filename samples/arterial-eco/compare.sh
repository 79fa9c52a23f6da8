#!/usr/bin/env bash
# Writes the table of README.md: the arterial on fixed time without and with eco advice,
# over the whole horizon, run with the release program (after `make release`).
exec "$(dirname "$0")/../../scripts/compare-samples.sh" "$(dirname "$0")" arterial-fixed arterial-eco --class 2

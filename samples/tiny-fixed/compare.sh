#!/usr/bin/env bash
# Writes the table of README.md: the tiny network on its fixed plan and under its external controller,
# over the whole horizon, run with the release program (after `make release`).
exec "$(dirname "$0")/../../scripts/compare-samples.sh" "$(dirname "$0")" tiny-fixed tiny

#!/usr/bin/env bash
# Runs the grid with static routing and with its routing strategies over the whole
# horizon with the release program and writes the table of what they did into
# README.md. Usage (from the top folder, after `make release`): samples/grid/compare.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
prog=${VELM_PROGRAM:-$top/build/release/velmorantis}
python3 "$top/scripts/sample-table.py" "$prog" grid-static grid \
    --readme "$here/README.md"

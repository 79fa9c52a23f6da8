#!/usr/bin/env bash
# Runs the plain corridor and the corridor with platoons and eco cruise over the whole
# horizon with the release program and writes the table of what they did into
# README.md. Usage (from the top folder, after `make release`): samples/corridor-coop/compare.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
prog=${VELM_PROGRAM:-$top/build/release/velmorantis}
python3 "$top/scripts/sample-table.py" "$prog" corridor-plain corridor-coop --class 1 --class 2 \
    --readme "$here/README.md"

#!/usr/bin/env bash
# Runs the tiny network on its fixed plan and under its external controller over the whole
# horizon with the release program and writes the table of what they did into
# README.md. Usage (from the top folder, after `make release`): samples/tiny-fixed/compare.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
prog=${VELM_PROGRAM:-$top/build/release/velmorantis}
python3 "$top/scripts/sample-table.py" "$prog" tiny-fixed tiny \
    --readme "$here/README.md"

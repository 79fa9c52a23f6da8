#!/usr/bin/env bash
# Runs the arterial on fixed time and each of its strategy samples over the whole
# horizon with the release program and writes the table of what they did into
# README.md. Usage (from the top folder, after `make release`): samples/arterial-fixed/compare.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
prog=${VELM_PROGRAM:-$top/build/release/velmorantis}
python3 "$top/scripts/sample-table.py" "$prog" arterial-fixed arterial-signals arterial-eco arterial \
    --readme "$here/README.md"

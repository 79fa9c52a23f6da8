#!/usr/bin/env bash
# Runs the arterial on fixed time without and with eco advice over the whole
# horizon with the release program and writes the table of what they did into
# README.md. Usage (from the top folder, after `make release`): samples/arterial-eco/compare.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
prog=${VELM_PROGRAM:-$top/build/release/velmorantis}
python3 "$top/scripts/sample-table.py" "$prog" arterial-fixed arterial-eco --class 2 \
    --readme "$here/README.md"

#!/usr/bin/env bash
# The body of each sample's compare.sh: runs the samples it names over their
# whole horizon with the release program (VELM_PROGRAM overrides it) and
# writes the table of what they did into that sample's README.md.
# Usage: compare-samples.sh SAMPLE_FOLDER SAMPLE... [--class N]...
set -euo pipefail
here=$(cd "$1" && pwd)
shift
top=$(cd "$(dirname "$0")/.." && pwd)
prog=${VELM_PROGRAM:-$top/build/release/velmorantis}
python3 "$top/scripts/sample-table.py" "$prog" "$@" --readme "$here/README.md"

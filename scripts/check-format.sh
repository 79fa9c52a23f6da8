#!/usr/bin/env bash
# Checks that every C++ file of the source tree is as clang-format (the
# repository's .clang-format) writes it: names each file that is not, and
# fails. `make format` rewrites them.
#
#   check-format.sh [SOURCE_DIR] [CLANG_FORMAT]
set -euo pipefail
top=$(cd "${1:-$(dirname "$0")/..}" && pwd)
format=${2:-clang-format}
cd "$top"
if ! command -v "$format" >/dev/null; then
    echo "$format not found: install clang-format (make deps)"
    exit 1
fi
files=$(find core apps frontend tests bench fuzz -name '*.cpp' -o -name '*.h' | sort)
count=$(echo "$files" | wc -l)
# One file a line of its own of "NAME: not formatted", from every file at once.
bad=$(echo "$files" | xargs -P "$(nproc)" -n 50 "$format" --dry-run 2>&1 |
    sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)
if [ -n "$bad" ]; then
    echo "$bad" | sed 's/$/: not formatted (clang-format -i FILE, or make format)/'
    echo "$(echo "$bad" | wc -l) of $count C++ files not formatted"
    exit 1
fi
echo "all $count C++ files formatted"

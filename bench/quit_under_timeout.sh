#!/usr/bin/env bash
# The desktop program started under GNU timeout (which signals the program, then its process group) N
# times: how many runs kept their settings file whole. Run by hand after a build:
#   bench/quit_under_timeout.sh [runs] [seconds before the signal]   (defaults: 50 runs, 1 s)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
program=$root/build/ci/halvex
[[ -x $program ]] || { echo "build the program first: $program" >&2; exit 1; }
runs=${1:-50}
after=${2:-1}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# A folder of its own makes the program portable: the settings file is written beside it.
cp "$program" "$dir/halvex"
whole=0
for ((i = 1; i <= runs; i++)); do
  rm -f "$dir/halvex.ini"
  QT_QPA_PLATFORM=offscreen timeout "$after" "$dir/halvex" 2>/dev/null || true
  if grep -q '^\[MAIN\]' "$dir/halvex.ini" 2>/dev/null && grep -q '^AnalysisTimeout=' "$dir/halvex.ini"; then
    whole=$((whole + 1))
  else
    echo "run $i: settings file missing or cut short"
  fi
done
echo "settings whole: $whole of $runs runs"

#!/usr/bin/env bash
# Measures drusk-control against its targets: builds the installed (stripped, static) binary, the
# test-only rooted build of the same code for callgrind, the lower-bound program and peak-rss, then
# times whole invocations on a scratch board (bench/whole_process.py). Extra arguments go to that
# script, for example --pairs 1000 or --json results.json. Installs what it needs when missing.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-packages.sh bench

build=build/bench
cmake --preset bench >/dev/null
cmake --build --preset bench --target drusk-control drusk-control-rooted lower-bound peak-rss

# The program as the package installs it: stripped of symbols and of the compilers' notes.
installed=$(mktemp -d)
trap 'rm -rf "$installed"' EXIT
cmake --install "$build" --component program --strip --prefix "$installed" >/dev/null

python3 bench/whole_process.py --tool "$installed/bin/drusk-control" \
  --rooted "$build/tests/drusk-control-rooted" --lower-bound "$build/bench/lower-bound" \
  --peak-rss "$build/bench/peak-rss" "$@"

#!/usr/bin/env bash
# Builds drusk-control and runs it on a scratch copy of the example board in examples/board: a few
# reads, a few changes, and the files before and after. Installs what it needs when missing.
# Says on standard error what it is doing and how long each phase took; the output of the package
# installation and of the build is shown only when they fail.
#   scripts/demo.sh [DIR]   DIR: also leave the changed board's files (boot/, etc/) there
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/steps.sh
keep=${1-}

build_release() {
  cmake --preset release && cmake --build --preset release
}

phase "checking the Debian packages that the build needs (installing any missing: a few minutes)" \
  bash scripts/install-packages.sh build
phase "building drusk-control (first run: a few minutes)" build_release

scratch=$(mktemp -d)
trap 'rm -rf "$scratch" "$scratch.orig"' EXIT
cp -a examples/board/. "$scratch/"
cp -a examples/board "$scratch.orig"
cp build/release/drusk-control "$scratch/drusk-control"

# The binary is static and reads only fixed paths, so it runs unchanged inside the scratch root.
if [ "$(id -u)" -eq 0 ]; then
  run_in_root() { chroot "$scratch" /drusk-control "$@"; }
else
  run_in_root() { unshare --map-root-user chroot "$scratch" /drusk-control "$@"; }
fi

drusk() {
  printf '\n$ drusk-control %s\n' "$*"
  run_in_root "$@" || printf '(exit status %d)\n' "$?"
}

show() {
  printf '\n--- %s\n' "$1"
  cat "$scratch/$1"
}

printf '== The example board in %s\n' "$scratch"
show boot/druskEnv.txt
show etc/drusk-control/drusk-control.yml
printf '\n== Reading\n'
drusk get-pinout
drusk get-console
drusk get-kernel-log-level
drusk get-custom-port 1
drusk get-i2c-fast-mode 1
drusk get-boot-message

printf '\n== Changing\n'
drusk set-pinout 2
drusk set-i2c-fast-mode 2 true
drusk set-console ttyS0
drusk set-kernel-log-level 7
drusk set-boot-message true
drusk set-custom-port 3 pwm1
drusk set-pinout custom

printf '\n== What changed\n'
(cd examples/board && find . -type f | sort) | while read -r file; do
  file=${file#./}
  diff -u --label "before: $file" --label "after: $file" "$scratch.orig/$file" "$scratch/$file" ||
    true
done
if [ -n "$keep" ]; then
  cp -a "$scratch/boot" "$scratch/etc" "$keep/"
fi

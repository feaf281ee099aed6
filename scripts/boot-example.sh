#!/usr/bin/env bash
# Makes the demo's changes to a copy of the example board, then boots it all the way on QEMU's
# arm64 virt machine: Debian's U-Boot runs the board's boot/boot.cmd, which starts Debian's arm64
# kernel with a tiny initramfs, and this prints what the kernel saw (its arguments, its console
# and log level, the overlays' nodes in its device tree). Installs what it needs when missing and
# downloads the kernel's packages once per machine (tests/boot/debian_files.py says where).
# Says what it does, one line a phase with its time; a phase's own output shows when it fails.
set -euo pipefail
cd "$(dirname "$0")/.."

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# phase TEXT COMMAND [ARGS...]: runs the command with its output kept aside.
phase() {
  local text=$1 start=$SECONDS
  shift
  printf '%s... ' "$text"
  if ! "$@" >"$work/log" 2>&1; then
    printf 'failed after %d s:\n' "$((SECONDS - start))"
    cat "$work/log"
    exit 1
  fi
  printf 'done (%d s)\n' "$((SECONDS - start))"
}

fetch_debian_files() {
  python3 -c 'import sys; sys.path.insert(0, "tests/boot"); import debian_files; debian_files.files()'
}

mkdir "$work/board"
phase "Installing the Debian packages that are missing" \
  bash scripts/install-packages.sh build boot
phase "Building drusk-control and making the demo's changes (scripts/demo.sh)" \
  bash scripts/demo.sh "$work/board"
phase "Fetching Debian's arm64 kernel, busybox and U-Boot for the Raspberry Pi" fetch_debian_files
phase "Booting the board: U-Boot, then the kernel (QEMU's virt machine)" \
  python3 tests/boot/kernel_boot.py virt "$work/board"
printf '\n--- boot/druskEnv.txt after the demo\n'
cat "$work/board/boot/druskEnv.txt"
printf '\n--- What the kernel saw\n'
cat "$work/log"
echo
echo "(Debian's U-Boot for this machine cannot apply overlays: the nodes of those that it read from"
echo "the overlays line were merged into the kernel's tree beforehand, in the line's order.)"

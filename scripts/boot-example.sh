#!/usr/bin/env bash
# Makes the demo's changes to a copy of the example board, then boots it: Debian's U-Boot for
# QEMU's arm64 machine runs the board's boot/boot.cmd, and this prints what the boot loader read
# (its console, loglevel and overlays variables, the kernel's arguments that the script built,
# and the overlays that it loaded). Installs what it needs when missing.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-packages.sh build boot

board=$(mktemp -d)
trap 'rm -rf "$board"' EXIT
echo "Making the demo's changes (scripts/demo.sh) to a copy of the example board..."
bash scripts/demo.sh "$board" >/dev/null
printf '\n--- boot/druskEnv.txt after the demo\n'
cat "$board/boot/druskEnv.txt"
printf '\n--- What U-Boot read of it\n'
python3 tests/boot/boot_loader.py "$board"

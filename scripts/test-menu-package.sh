#!/usr/bin/env bash
# test-menu-package.sh DEB [BUILD]: runs the menu's tests of the native build BUILD (default
# build/test) against the drusk-config and drusk-control that the arm64 package DEB installs: the
# packaged program runs under qemu in a chroot of each test's board, so it reads and replaces the
# board's files at their installed paths. Needs root (chroot) and qemu-user-static
# (`scripts/install-packages.sh test` installs it).
set -euo pipefail
cd "$(dirname "$0")/.."
deb=$(realpath "$1") build=${2:-build/test}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg-deb --extract "$deb" "$scratch/installed"
# The tests run the tool as `TOOL ROOT ARGS...`; the first call on a board copies the packaged
# program and the emulator into it.
cat >"$scratch/rooted" <<SCRIPT
#!/bin/sh
root=\$1
shift
if [ ! -e "\$root/.packaged/drusk-control" ]; then
  mkdir -p "\$root/.packaged"
  cp '$scratch/installed/usr/bin/drusk-control' /usr/bin/qemu-aarch64-static "\$root/.packaged/"
fi
exec chroot "\$root" /.packaged/qemu-aarch64-static /.packaged/drusk-control "\$@"
SCRIPT
chmod 755 "$scratch/rooted"
DRUSK_CONFIG="$scratch/installed/usr/bin/drusk-config" DRUSK_ROOTED_TOOL="$scratch/rooted" \
  ctest --test-dir "$build" --output-on-failure -R 'Menu|Refusal' -j "$(nproc)"

#!/usr/bin/env bash
# check-package.sh DEB ARCH: shows the Debian package's fields and files and fails unless it is
# built for ARCH, holds the program, the menu drusk-config, the manual pages, the three completion
# scripts, the example board and Debian's copyright and changelog files, depends on whiptail for
# the menu, installs nothing under /etc or /boot, its program runs (arm64: under qemu), its manual
# pages pass the lint and lintian reports no error and no warning.
# Needs lintian (`scripts/install-packages.sh test` installs it).
set -euo pipefail
cd "$(dirname "$0")/.."
deb=$1 arch=$2

fail() {
  echo "check-package: $deb: $*" >&2
  exit 1
}

dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"

[ "$(dpkg-deb --field "$deb" Architecture)" = "$arch" ] || fail "not built for $arch"
[ "$(dpkg-deb --field "$deb" Section)" = admin ] || fail "section is not admin"
[ -n "$(dpkg-deb --field "$deb" Maintainer)" ] || fail "no maintainer"
grep -qw whiptail <<<"$(dpkg-deb --field "$deb" Depends)" || fail "it does not depend on whiptail"

files=$(dpkg-deb --contents "$deb" | awk '{print $NF}')
for expected in \
  ./usr/bin/drusk-control \
  ./usr/bin/drusk-config \
  ./usr/share/man/man1/drusk-control.1.gz \
  ./usr/share/man/man1/drusk-config.1.gz \
  ./usr/share/bash-completion/completions/drusk-control \
  ./usr/share/zsh/vendor-completions/_drusk-control \
  ./usr/share/fish/vendor_completions.d/drusk-control.fish \
  ./usr/share/doc/drusk-control/examples/board/etc/drusk-control/drusk-control.yml \
  ./usr/share/doc/drusk-control/examples/board/boot/druskEnv.txt \
  ./usr/share/doc/drusk-control/copyright \
  ./usr/share/doc/drusk-control/changelog.gz \
  ./usr/share/lintian/overrides/drusk-control; do
  grep -qxF -- "$expected" <<<"$files" || fail "$expected is missing"
done
if grep -E '^\./(etc|boot)/' <<<"$files"; then fail "it would install over a board's own files"; fi

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb --extract "$deb" "$unpacked"
program=$(file -b "$unpacked/usr/bin/drusk-control")
echo "usr/bin/drusk-control: $program"
case "$arch" in
  arm64) grep -q 'ARM aarch64' <<<"$program" || fail "the program is not an arm64 executable" ;;
  amd64) grep -q 'x86-64' <<<"$program" || fail "the program is not an amd64 executable" ;;
esac
grep -q 'statically linked' <<<"$program" || fail "the program is not statically linked"
if [ "$arch" = arm64 ] && command -v qemu-aarch64 >/dev/null; then
  # The packaged program reads the example board: qemu's -L looks up the board's fixed paths
  # under the unpacked package first.
  cp -a "$unpacked/usr/share/doc/drusk-control/examples/board/." "$unpacked/"
  port=$(qemu-aarch64 -L "$unpacked" "$unpacked/usr/bin/drusk-control" get-custom-port 1)
  [ "$port" = uart3 ] || fail "the packaged program read custom port 1 as '$port', not uart3"
  echo "usr/bin/drusk-control get-custom-port 1 on the example board: $port"
fi
[ -x "$unpacked/usr/bin/drusk-config" ] || fail "the menu is not executable"
gunzip -c "$unpacked/usr/share/man/man1/drusk-control.1.gz" >"$unpacked/drusk-control.1"
sh tests/docs/lint_man_page.sh "$unpacked/drusk-control.1" \
  'drusk-control set-custom-port [customPort] [interface]' \
  'Устанавливает интерфейс для данной группы портов' '/etc/drusk-control/drusk-control.yml'
gunzip -c "$unpacked/usr/share/man/man1/drusk-config.1.gz" >"$unpacked/drusk-config.1"
sh tests/docs/lint_man_page.sh "$unpacked/drusk-config.1" 'drusk-config --help' \
  'Уровень логирования ядра'

# Every finding is shown, down to the pedantic ones; an error or a warning fails the check. What
# the package means to do is overridden in packaging/lintian-overrides, with the reasons.
lintian --fail-on error,warning --pedantic --display-info "$deb" ||
  fail "lintian reports an error or a warning"
echo "check-package: $deb is sound"

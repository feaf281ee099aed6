#!/usr/bin/env bash
# install-test.sh DEB: installs the arm64 Debian package DEB with dpkg into a scratch root that has
# its own dpkg database, then checks in a private mount namespace that man and the bash, zsh and
# fish completion systems find what it installed where they look, and that the installed program,
# run under qemu-aarch64, reads and changes a copy of the example board at its fixed paths.
# Needs root (dpkg, mount namespaces); nothing outside the scratch root is changed. Installs
# nothing: `scripts/install-packages.sh test` installs what it needs.
set -euo pipefail
cd "$(dirname "$0")/.."
deb=$1

fail() {
  echo "install-test: $*" >&2
  exit 1
}

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
admin=$root/var/lib/dpkg

# dpkg --root keeps everything, its log included, inside the scratch root. The root holds no other
# package, so a dependency is never met there: that is for the board's image to provide.
install_package() {
  mkdir -p "$admin/info" "$admin/updates" "$admin/triggers" "$root/var/log"
  : >"$admin/status"
  dpkg --root="$root" --admindir="$admin" --add-architecture arm64
  dpkg --root="$root" --admindir="$admin" --log="$root/var/log/dpkg.log" --force-depends \
    --install "$deb"
  local status
  status=$(dpkg-query --admindir="$admin" -W -f='${Status} ${Architecture}' drusk-control)
  [ "$status" = "install ok installed arm64" ] || fail "dpkg left drusk-control as '$status'"
  echo "dpkg installed drusk-control into $root: $status"
}

# Every file the package lists is in place, and the program is an executable owned by root.
check_installed_files() {
  local path
  while read -r path; do
    [ -e "$root$path" ] || fail "dpkg lists $path, which is not in the scratch root"
  done < <(dpkg-query --admindir="$admin" -L drusk-control)
  [ "$(stat -c '%a %U:%G' "$root/usr/bin/drusk-control")" = "755 root:root" ] ||
    fail "/usr/bin/drusk-control is not mode 755, owned by root"
}

# The board and the host's own /etc and /boot must come out of the namespace as they went in.
host_state() {
  ls -la --time-style=full-iso /boot /etc/drusk-control 2>&1 || true
}

install_package
check_installed_files
before=$(host_state)
unshare --mount --propagation private bash scripts/lib/check-installed.sh "$root"
[ "$(host_state)" = "$before" ] || fail "the checks changed /boot or /etc/drusk-control"
echo "install-test: $deb installs and runs"

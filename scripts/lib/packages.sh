# shellcheck shell=bash
# Installs the Debian packages named as arguments that are not installed yet; a name may carry an
# architecture ("libyaml-dev:arm64").
need_packages() {
  local missing=() package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  [ "${#missing[@]}" -eq 0 ] && return 0
  local sudo=
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  echo "Installing ${missing[*]}" >&2
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Lets dpkg and apt install arm64 packages beside the machine's own (multiarch); the next
# need_packages that installs an arm64 package then reads the arm64 package lists.
need_arm64_architecture() {
  [ "$(dpkg --print-architecture)" = arm64 ] && return 0
  dpkg --print-foreign-architectures | grep -qx arm64 && return 0
  local sudo=
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  echo "Adding the arm64 architecture to dpkg" >&2
  $sudo dpkg --add-architecture arm64
}

# Lets apt download arm64 packages that are not installed (apt-get download): the arm64
# architecture, and package lists that know it.
need_arm64_package_lists() {
  need_arm64_architecture
  apt-cache show busybox-static:arm64 >/dev/null 2>&1 && return 0
  local sudo=
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  echo "Reading the arm64 package lists" >&2
  $sudo apt-get update -qq
}

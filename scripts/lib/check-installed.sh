#!/usr/bin/env bash
# check-installed.sh ROOT: run by scripts/install-test.sh inside a private mount namespace, from the
# repository's top. Lays the package installed in ROOT over /usr and a copy of the example board
# over /etc and /boot, so that every tool sees them at their real paths, then checks where man and
# the shells find the page and the completion scripts and what the installed program does there.
# The mounts end with the namespace; the board's copy lives in a tmpfs that ends with them.
set -euo pipefail
root=$1
layers=$root/layers

fail() {
  echo "install-test: $*" >&2
  exit 1
}

# /usr is read-only with the package on top; /etc and /boot take the board's files in a writable
# layer, so that the set commands can replace them without touching the machine's own.
mount_layers() {
  mkdir -p "$layers"
  mount -t tmpfs drusk-install-test "$layers"
  local dir
  for dir in etc boot; do
    mkdir -p "$layers/$dir" "$layers/work-$dir"
    cp -a "examples/board/$dir/." "$layers/$dir/"
    mount -t overlay overlay \
      -o "lowerdir=/$dir,upperdir=$layers/$dir,workdir=$layers/work-$dir" "/$dir"
  done
  mount -t overlay overlay -o "lowerdir=$root/usr:/usr" /usr
}

# The shells call the program by name; this name runs the installed arm64 program under qemu.
put_program_on_path() {
  mkdir -p "$layers/bin" "$layers/home"
  printf '#!/bin/sh\nexec qemu-aarch64 /usr/bin/drusk-control "$@"\n' >"$layers/bin/drusk-control"
  chmod 755 "$layers/bin/drusk-control"
  export PATH=$layers/bin:$PATH HOME=$layers/home XDG_CONFIG_HOME=$layers/home/.config \
    XDG_DATA_HOME=$layers/home/.local/share XDG_CACHE_HOME=$layers/home/.cache
}

# expect WHAT EXPECTED ACTUAL
expect() {
  [ "$2" = "$3" ] || fail "$1: expected '$2', got '$3'"
  echo "ok: $1"
}

# The board's custom ports, as the installed program reads them: what completion must offer.
readonly PORTS=$'1\n2\n3'

check_man() {
  expect "man finds the page" /usr/share/man/man1/drusk-control.1.gz "$(man -w drusk-control)"
}

check_bash() {
  local reply
  reply=$(bash -c 'source /usr/share/bash-completion/bash_completion
    __load_completion drusk-control || exit 1
    COMP_WORDS=(drusk-control get-custom-port "") COMP_CWORD=2
    __drusk_control_complete
    printf "%s\n" "${COMPREPLY[@]}"') || fail "bash-completion does not load drusk-control's script"
  expect "bash completes get-custom-port from the board" "$PORTS" "$reply"
}

check_zsh() {
  local registered
  registered=$(zsh -fc 'autoload -Uz compinit && compinit -u -D && print -r -- ${_comps[drusk-control]}')
  expect "zsh's compinit finds the completion" _drusk-control "$registered"
}

check_fish() {
  local reply
  reply=$(fish -c 'complete --do-complete "drusk-control get-custom-port "' | cut -f1)
  expect "fish completes get-custom-port from the board" "$PORTS" "$reply"
}

check_program() {
  expect "get-custom-port 1" uart3 "$(drusk-control get-custom-port 1)"
  drusk-control set-console ttyS0
  expect "get-console after set-console ttyS0" ttyS0 "$(drusk-control get-console)"
  expect "console line of /boot/druskEnv.txt" console=ttyS0 \
    "$(grep '^console=' /boot/druskEnv.txt)"
  drusk-control set-pinout 2
  expect "/etc/drusk-control/drusk-pinout after set-pinout 2" 2 \
    "$(cat /etc/drusk-control/drusk-pinout)"
  local status=0 error
  error=$(drusk-control get-custom-port 9 2>&1 >/dev/null) || status=$?
  expect "exit status of get-custom-port 9" 1 "$status"
  [ -n "$error" ] || fail "get-custom-port 9 printed no error"
}

mount_layers
put_program_on_path
check_man
check_bash
check_zsh
check_fish
check_program

# shellcheck shell=bash
# Runs a named step of a script and says how long it took: step NAME COMMAND [ARGS...]. The times
# are printed again, all together, by step_summary.
step_times=()

step() {
  local name=$1 start=$SECONDS
  shift
  printf '\n== %s\n' "$name" >&2
  "$@"
  step_times+=("$(printf '%5d s  %s' "$((SECONDS - start))" "$name")")
  printf '== %s: %d s\n' "$name" "$((SECONDS - start))" >&2
}

step_summary() {
  printf '\nTime of each step:\n' >&2
  printf '%s\n' "${step_times[@]}" >&2
}

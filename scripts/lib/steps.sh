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

# Runs a phase whose own output matters only when it fails: says on one line of standard error
# what it does and, when it ends, how long it took; the output is shown only after a failure. The
# output waits in build/, which an interrupted run leaves it in.
#   phase "building drusk-control (first run: a few minutes)" COMMAND [ARGS...]
phase() {
  local what=$1 start=$SECONDS log status=0
  shift
  mkdir -p build
  log=$(mktemp build/phase-XXXXXX.log)
  printf '%s... ' "$what" >&2
  "$@" >"$log" 2>&1 || status=$?
  if [ "$status" -eq 0 ]; then
    printf '%d s\n' "$((SECONDS - start))" >&2
  else
    printf 'failed after %d s:\n' "$((SECONDS - start))" >&2
    cat "$log" >&2
  fi
  rm -f "$log"
  return "$status"
}

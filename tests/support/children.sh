# Sourced by the shell tests: their children kept as the C++ tests keep
# theirs (tests/support/ChildProcess.h). Every wait has a bound.
#
# stop_child PID...: SIGTERM, at most 5 s for each to end, then SIGKILL;
# each is reaped (when it is this shell's child). Status 0.
stop_child() {
  local pid
  for pid in "$@"; do
    [[ -n "$pid" ]] || continue
    kill -TERM "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null; continue; }
    for _ in $(seq 50); do
      kill -0 "$pid" 2>/dev/null || break
      # A child that has ended but is not reaped yet still answers kill -0.
      [[ "$(ps -o stat= -p "$pid" 2>/dev/null)" == Z* ]] && break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  return 0
}

# wait_child SECONDS PID WHAT: waits at most SECONDS for this shell's child
# PID to end and sets status to its exit status; when the bound passes,
# stops it and ends the test with a message naming WHAT.
wait_child() {
  local bound="$1" pid="$2" what="$3"
  for _ in $(seq $((bound * 10))); do
    kill -0 "$pid" 2>/dev/null || break
    [[ "$(ps -o stat= -p "$pid" 2>/dev/null)" == Z* ]] && break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null && [[ "$(ps -o stat= -p "$pid" 2>/dev/null)" != Z* ]]; then
    stop_child "$pid"
    echo "gave up after $bound s waiting for $what to end" >&2
    exit 1
  fi
  wait "$pid"
  status=$?
}

# bounded SECONDS COMMAND...: runs COMMAND for at most SECONDS; when the
# bound passes, stops it (SIGTERM, 5 s, SIGKILL) and says what it waited for.
bounded() {
  local bound="$1"
  shift
  timeout -k 5 "$bound" "$@"
  local code=$?
  ((code == 124 || code == 137)) && echo "gave up after $bound s waiting for $* to end" >&2
  return "$code"
}

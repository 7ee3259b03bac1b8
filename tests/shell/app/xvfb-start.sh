# Sourced by the window tests. start_xvfb SCREEN (e.g. 800x600x24): a
# virtual X server on a free display, for this test only; sets work (a
# scratch folder), xvfb, run (empty: the test's own process goes there)
# and display, and removes the server, the process and the folder on exit.
start_xvfb() {
  work="$(mktemp -d)"
  # The server picks a free display and writes its number once it listens.
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  run=""
  trap 'kill $run $xvfb 2>/dev/null; rm -rf "$work"' EXIT
  for _ in $(seq 100); do
    [[ -s "$work/display" ]] && break
    sleep 0.1
  done
  [[ -s "$work/display" ]] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
  display=":$(head -n 1 "$work/display")"
}

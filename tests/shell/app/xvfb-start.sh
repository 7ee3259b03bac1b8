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

# find_window NAME: waits up to 15 s for the window and sets x and y to its
# upper-left corner on the screen; ends the test when it never appears.
find_window() {
  x="" y=""
  for _ in $(seq 150); do
    sleep 0.1
    geometry="$(xwininfo -name "$1" 2>/dev/null)" || continue
    x="$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$geometry")"
    y="$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$geometry")"
    [[ -n "$x" && -n "$y" ]] && return 0
  done
  echo "the window never appeared" >&2
  cat "$work/window.log" >&2
  exit 1
}

# window_shows NAME PNG: waits up to 15 s for the window to show exactly the
# pixels of PNG (a screenshot of the screen cut to the PNG's size at the
# window's corner); differing is the last count of differing pixels.
# Status 0 when it did.
window_shows() {
  local size geometry wx wy
  size="$(identify -format '%wx%h' "$2")"
  differing=""
  for _ in $(seq 150); do
    sleep 0.1
    geometry="$(xwininfo -display "$display" -name "$1" 2>/dev/null)" || continue
    wx="$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$geometry")"
    wy="$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$geometry")"
    [[ -n "$wx" && -n "$wy" ]] || continue
    xwd -display "$display" -root -silent 2>/dev/null | convert xwd:- -crop "$size+$wx+$wy" +repage "$work/shot.png" 2>/dev/null || continue
    differing="$(compare -metric AE "$work/shot.png" "$2" null: 2>&1)"
    [[ "$differing" == "0" ]] && return 0
  done
  return 1
}

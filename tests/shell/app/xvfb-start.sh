# Sourced by the window tests. start_xvfb SCREEN (e.g. 800x600x24): a
# virtual X server on a free display, for this test only; sets work (a
# scratch folder), xvfb, run (empty: the test's own process goes there)
# and display, and stops the server and the process and removes the folder
# on exit (stop_child: SIGTERM, a bounded wait, SIGKILL).
source "$(dirname "${BASH_SOURCE[0]}")/../../support/children.sh"
start_xvfb() {
  work="$(mktemp -d)"
  # The server picks a free display and writes its number once it listens.
  # -noreset: without it the server starts afresh whenever its last client
  # leaves, and drops what a set-up tool run before the shell changed (a
  # keymap from setxkbmap).
  Xvfb -displayfd 3 -noreset -screen 0 "$1" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  run=""
  trap 'stop_child $run $xvfb; rm -rf "$work"' EXIT
  for _ in $(seq 100); do
    [[ -s "$work/display" ]] && break
    sleep 0.1
  done
  [[ -s "$work/display" ]] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
  display=":$(head -n 1 "$work/display")"
}

# window_geometry NAME: sets window to the window's id, x and y to its
# upper-left corner on the screen, width and height to its size; status 1
# while it is not there.
window_geometry() {
  local geometry id
  geometry="$(xwininfo -display "$display" -name "$1" 2>/dev/null)" || return 1
  id="$(sed -n 's/.*Window id: *\(0x[0-9a-fA-F]*\).*/\1/p' <<<"$geometry")"
  [[ -n "$id" ]] || return 1
  window=$((id))
  x="$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$geometry")"
  y="$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$geometry")"
  width="$(sed -n 's/.*Width: *//p' <<<"$geometry")"
  height="$(sed -n 's/.*Height: *//p' <<<"$geometry")"
  [[ -n "$x" && -n "$y" && -n "$width" && -n "$height" ]]
}

# find_window NAME: waits up to 15 s for the window and sets its geometry
# (window_geometry); ends the test when it never appears.
find_window() {
  for _ in $(seq 150); do
    sleep 0.1
    window_geometry "$1" && return 0
  done
  echo "the window never appeared" >&2
  cat "$work/window.log" >&2
  exit 1
}

# stage_in_window STAGE_WIDTH STAGE_HEIGHT (after find_window): how qrishell
# shows a stage in its window, by whole multiples, centred: sets scale,
# left and top (the stage's corner in the window).
stage_in_window() {
  local across=$((width / $1)) down=$((height / $2))
  scale=$(( across < down ? across : down ))
  (( scale >= 1 )) || { echo "the ${width}x${height} window cannot hold the $1x$2 stage" >&2; exit 1; }
  left=$(( (width - $1 * scale) / 2 ))
  top=$(( (height - $2 * scale) / 2 ))
}

# stage_at SX SY: the pointer to a stage pixel through the window's scale.
stage_at() { xdotool mousemove --sync $((x + left + $1 * scale)) $((y + top + $2 * scale)); }

# window_shows NAME PNG: waits up to 15 s for the window to show exactly the
# pixels of PNG as qrishell shows a stage: each pixel repeated by the
# window's scale, centred on black (a screenshot of the screen cut to the
# window, against the PNG so placed); differing is the last count of
# differing pixels. Status 0 when it did.
window_shows() {
  local size
  size="$(identify -format '%w %h' "$2")"
  differing=""
  for _ in $(seq 150); do
    sleep 0.1
    window_geometry "$1" || continue
    if [[ ! -s "$work/expected.png" ]]; then
      stage_in_window $size
      convert -size "${width}x${height}" xc:black \( "$2" -scale "$((scale * 100))%" \) \
        -geometry "+$left+$top" -composite "$work/expected.png" || return 1
    fi
    xwd -display "$display" -root -silent 2>/dev/null | convert xwd:- -crop "${width}x${height}+$x+$y" +repage "$work/shot.png" 2>/dev/null || continue
    differing="$(compare -metric AE "$work/shot.png" "$work/expected.png" null: 2>&1)"
    [[ "$differing" == "0" ]] && return 0
  done
  return 1
}

# quit_once_shown NAME PNG (qrishell running as $run, its output in
# $work/window.log): waits for the window NAME to show PNG (window_shows),
# then asks qrishell to quit (SIGTERM) and waits for it, leaving its status
# in status; ends the test when the window never showed it.
quit_once_shown() {
  local shown=""
  window_shows "$1" "$2" && shown=1
  kill -TERM "$run"
  wait_child 30 "$run" "qrishell to quit on its quit request"
  run=""
  if [[ -z "$shown" ]]; then
    echo "the window $1 never showed $2 (last difference: $differing pixels)" >&2
    cat "$work/window.log" >&2
    exit 1
  fi
}

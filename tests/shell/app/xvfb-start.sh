# Sourced by the window tests. start_xvfb SCREEN (e.g. 800x600x24): a
# virtual X server on a free display, for this test only; sets work (a
# scratch folder, also the run folder of a test program run there), xvfb,
# run (empty: the test's own process goes there) and display, and stops the
# server and the process and removes the folder on exit (stop_child:
# SIGTERM, a bounded wait, SIGKILL).
source "$(dirname "${BASH_SOURCE[0]}")/../../support/children.sh"
start_xvfb() {
  work="$(mktemp -d)"
  # A test program run here keeps its tests' folders in the scratch folder:
  # in the shared run folder they would be the same folders as those of
  # the program's own ctest entries, which may run at the same moment.
  export QX_TEST_RUN="$work/tests"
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
# left and top (the stage's corner in the window), shown_width and
# shown_height (the stage's size there); in a window that cannot hold it
# once, scale 0 and the stage scaled down (stage_fitted_in_window).
stage_in_window() {
  local across=$((width / $1)) down=$((height / $2))
  scale=$(( across < down ? across : down ))
  stage_width=$1 stage_height=$2
  if (( scale < 1 )); then
    scale=0
    stage_fitted_in_window "$1" "$2"
    return
  fi
  shown_width=$(( $1 * scale )) shown_height=$(( $2 * scale ))
  left=$(( (width - shown_width) / 2 ))
  top=$(( (height - shown_height) / 2 ))
}

# stage_at SX SY: the pointer to a stage pixel through the window's scale.
stage_at() {
  xdotool mousemove --sync $((x + left + $1 * shown_width / stage_width)) $((y + top + $2 * shown_height / stage_height))
}

# stage_fitted_in_window STAGE_WIDTH STAGE_HEIGHT (after find_window): how
# qrishell shows a stage in a window that cannot hold it once: scaled down
# by the fraction that fits, keeping its shape, centred; sets shown_width,
# shown_height, left and top.
stage_fitted_in_window() {
  read -r shown_width shown_height < <(awk -v sw="$1" -v sh="$2" -v ww="$width" -v wh="$height" 'BEGIN {
    want = sw / sh; real = ww / wh; d = want - real; if (d < 0) d = -d
    if (d < 0.0001) { w = ww; h = wh }
    else if (want > real) { w = ww; h = int(sh * (ww / sw)) }
    else { h = wh; w = int(sw * (wh / sh)) }
    print w, h }')
  left=$(( (width - shown_width) / 2 ))
  top=$(( (height - shown_height) / 2 ))
}

# window_shows NAME PNG: waits up to 15 s for the window to show the
# pixels of PNG as qrishell shows a stage: each pixel repeated by the
# window's scale, centred on black, exactly; or, in a window that cannot
# hold it once, scaled down by the fraction that fits (sampled between
# pixels at each window pixel's centre), centred on black, each channel
# within 2 % (a screenshot of the screen cut to the window, against the PNG
# so placed); differing is the last count of differing pixels. Status 0
# when it did.
window_shows() {
  local size fuzz=() expected_for=""
  size="$(identify -format '%w %h' "$2")"
  differing=""
  for _ in $(seq 150); do
    sleep 0.1
    window_geometry "$1" || continue
    read -r sw sh <<<"$size"
    # Made again only when the window's size changes (it turns).
    if [[ "${expected_for:-}" == "${width}x${height}" ]]; then
      :
    elif (( width >= sw && height >= sh )); then
      stage_in_window $size
      fuzz=()
      convert -size "${width}x${height}" xc:black \( "$2" -scale "$((scale * 100))%" \) \
        -geometry "+$left+$top" -composite "$work/expected.png" || return 1
    else
      stage_fitted_in_window $size
      fuzz=(-fuzz 2%)
      convert -size "${width}x${height}" xc:black \( "$2" -interpolate bilinear -interpolative-resize "${shown_width}x${shown_height}!" \) \
        -geometry "+$left+$top" -composite "$work/expected.png" || return 1
    fi
    expected_for="${width}x${height}"
    xwd -display "$display" -root -silent 2>/dev/null | convert xwd:- -crop "${width}x${height}+$x+$y" +repage "$work/shot.png" 2>/dev/null || continue
    differing="$(compare -metric AE ${fuzz[@]+"${fuzz[@]}"} "$work/shot.png" "$work/expected.png" null: 2>&1)"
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

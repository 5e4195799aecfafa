#!/usr/bin/env bash
# Start-up of the game with its embedded default project on an X server (Xvfb when there is no
# display): the program prints "first-frame <ms>" (from the start of the process) and
# "first-frame-wait <ms>" (the part spent in dialogs, here the picture chooser, which this script
# answers with Return as soon as it appears). Reports the start-up time without the wait.
# Usage: bench/startup.sh [BUILD_DIR] [RUNS]   Target: at most 1000 ms.
set -euo pipefail
build=${1:-build/release}
runs=${2:-5}
program=$build/tessellon
[[ -x $program ]] || { echo "startup: $program is not built" >&2; exit 1; }

xvfb_pid=
if [[ -z ${DISPLAY:-} ]]; then
  export DISPLAY=:93
  Xvfb "$DISPLAY" -screen 0 1920x1080x24 >/dev/null 2>&1 &
  xvfb_pid=$!
  trap '[[ -n $xvfb_pid ]] && kill $xvfb_pid 2>/dev/null || true' EXIT
  for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
fi

home=$(mktemp -d)
trap 'rm -rf "$home"; [[ -n $xvfb_pid ]] && kill $xvfb_pid 2>/dev/null || true' EXIT
results=()
for run in $(seq "$runs"); do
  log=$home/run$run.log
  HOME=$home XDG_CONFIG_HOME=$home/.config TESSELLON_STATS=1 TESSELLON_AUDIO_SINK="fakesink sync=true" \
    "$program" 2>"$log" >/dev/null &
  pid=$!
  for _ in $(seq 200); do
    if window=$(xdotool search --pid "$pid" --name "Choose Image to Play" 2>/dev/null | head -1) && [[ -n $window ]]; then
      # The player's Return, once the chooser is there (no window manager gives it the focus).
      xdotool windowfocus "$window" >/dev/null 2>&1 || true
      xdotool key --window "$window" Return >/dev/null 2>&1 || true
    fi
    grep -q '^first-frame-wait' "$log" 2>/dev/null && break
    sleep 0.05
  done
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  frame=$(awk '$1 == "first-frame" { print $2 }' "$log")
  wait_ms=$(awk '$1 == "first-frame-wait" { print $2 }' "$log")
  [[ -n $frame && -n $wait_ms ]] || { echo "startup: run $run printed no first frame" >&2; cat "$log" >&2; exit 1; }
  net=$(awk -v f="$frame" -v w="$wait_ms" 'BEGIN { printf "%.2f", f - w }')
  [[ -n ${STARTUP_SHOW_LOG:-} ]] && grep -v -e ALSA -e "AL lib" "$log" >&2
  echo "run $run: first-frame $frame ms, waiting for the player $wait_ms ms, start-up $net ms"
  results+=("$net")
done
printf '%s\n' "${results[@]}" | sort -n | awk '{ a[NR] = $1 } END { printf "start-up to first frame: median %.2f ms, best %.2f ms, worst %.2f ms (target 1000 ms)\n", a[int((NR + 1) / 2)], a[1], a[NR] }'

#!/usr/bin/env bash
# Start-up of the game with its embedded default project on an X server (Xvfb when there is no
# display), as a player meets it. The program (TESSELLON_STATS=1) prints "first-dialog <ms>" when
# the picture chooser paints, "first-frame <ms>" (both from the start of the process),
# "first-frame-wait <ms>" (the time spent in dialogs, which this script answers with Return as soon
# as the chooser appears) and its resident memory and threads at the first frame. Start-up is the
# first frame without the wait.
#
# Runs RUNS starts that share one home (the first of them finds empty caches, as a new user does),
# then NEW_USER_RUNS starts each with a new, empty home. Reports median, best and worst of each.
# A program that does not print the dialog and memory lines is measured from outside (the chooser
# when xdotool sees it, memory and threads when the first frame is printed), so older builds compare.
# Usage: bench/startup.sh [BUILD_DIR] [RUNS] [NEW_USER_RUNS]   (STARTUP_SCREEN=WxH, default 1600x1000)
# Also the CPU time all threads spent until the first frame, which a busy machine hardly moves.
# Targets: start-up median 350 ms, chooser 250 ms, new user 700 ms, 90 MB and 16 threads.
set -euo pipefail
build=${1:-build/release}
runs=${2:-5}
new_user_runs=${3:-3}
program=$build/tessellon
[[ -x $program ]] || { echo "startup: $program is not built" >&2; exit 1; }

xvfb_pid=
top=$(mktemp -d)
trap 'rm -rf "$top"; [[ -n $xvfb_pid ]] && kill $xvfb_pid 2>/dev/null || true' EXIT
if [[ -z ${DISPLAY:-} ]]; then
  export DISPLAY=:93
  Xvfb "$DISPLAY" -screen 0 "${STARTUP_SCREEN:-1600x1000}x24" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
fi

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# has LOG TEXT: whether a line of LOG starts with TEXT, with shell builtins only.
has() {
  local line
  mapfile -t lines <"$1" 2>/dev/null || return 1
  for line in "${lines[@]}"; do [[ $line == "$2"* ]] && return 0; done
  return 1
}

# A sleep without starting a process: read on a pipe nobody writes to.
exec {nap}<> <(:)
nap() { read -r -t "$1" -u "$nap" _ || true; }

# start HOME LOG: one start; prints "startup chooser rss_kb threads".
# The program is watched through its log with shell builtins: a tool started every few
# milliseconds would take a share of the cores the start itself runs on (xdotool is started only to
# find and answer the chooser, and for programs that do not print "first-dialog").
start() {
  local home=$1 log=$2 pid window started seen_chooser= rss= threads= answered=0 polls=0
  mkdir -p "$home"
  started=$(now_ms)
  HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache XDG_DATA_HOME=$home/.local/share TESSELLON_STATS=1 \
    TESSELLON_AUDIO_SINK="fakesink sync=true" "$program" 2>"$log" >/dev/null &
  pid=$!
  for _ in $(seq 5000); do
    polls=$((polls + 1))
    if has "$log" first-frame-wait; then
      rss=$(awk '$1 == "VmRSS:" { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
      threads=$(awk '$1 == "Threads:" { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
      break
    fi
    # The chooser is looked for once the program says it painted it (every 20 ms for programs
    # that do not say so), and answered again if a Return went astray.
    if { has "$log" first-dialog && (( answered == 0 || polls % 100 == 0 )); } ||
       { (( polls % 8 == 0 )) && ! has "$log" first-dialog; }; then
      if window=$(xdotool search --pid "$pid" --name "Choose Image to Play" 2>/dev/null | head -1) && [[ -n $window ]]; then
        [[ -n $seen_chooser ]] || seen_chooser=$(($(now_ms) - started))
        # The player's Return, once the chooser is there (no window manager gives it the focus).
        xdotool windowfocus "$window" >/dev/null 2>&1 || true
        xdotool key --window "$window" Return >/dev/null 2>&1 || true
        answered=1
      fi
    fi
    nap 0.01
  done
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  local frame wait_ms chooser
  frame=$(awk '$1 == "first-frame" { print $2 }' "$log")
  wait_ms=$(awk '$1 == "first-frame-wait" { print $2 }' "$log")
  [[ -n $frame && -n $wait_ms ]] || { echo "startup: a run printed no first frame" >&2; cat "$log" >&2; exit 1; }
  chooser=$(awk '$1 == "first-dialog" { print $2 }' "$log")
  [[ -n $chooser ]] || chooser=${seen_chooser:-0}
  if grep -q '^first-frame-rss-kb' "$log"; then
    rss=$(awk '$1 == "first-frame-rss-kb" { print $2 }' "$log")
    threads=$(awk '$1 == "first-frame-threads" { print $2 }' "$log")
  fi
  [[ -n ${STARTUP_SHOW_LOG:-} ]] && grep -v -e ALSA -e "AL lib" "$log" >&2
  local cpu
  cpu=$(awk '$1 == "first-frame-cpu-ms" { print $2 }' "$log")
  awk -v f="$frame" -v w="$wait_ms" -v c="$chooser" -v r="${rss:-0}" -v t="${threads:-0}" -v u="${cpu:-0}" \
    'BEGIN { printf "%.2f %.2f %d %d %.1f\n", f - w, c, r, t, u }'
}

# summary NAME UNIT COLUMN FILE: median, best and worst of one column.
summary() {
  awk -v col="$3" '{ print $col }' "$4" | sort -n |
    awk -v name="$1" -v unit="$2" '{ a[NR] = $1 } END {
      printf "%s: median %.2f %s, best %.2f %s, worst %.2f %s (%d runs)\n", name, a[int((NR + 1) / 2)], unit, a[1], unit, a[NR], unit, NR }'
}

shared=$top/home
: >"$top/shared.txt"
for run in $(seq "$runs"); do
  line=$(start "$shared" "$top/run$run.log")
  echo "$line" >>"$top/shared.txt"
  read -r net chooser rss threads cpu <<<"$line"
  echo "run $run: start-up $net ms, chooser $chooser ms, rss $((rss / 1024)) MB, $threads threads, cpu $cpu ms"
done
: >"$top/new.txt"
for run in $(seq "$new_user_runs"); do
  line=$(start "$top/new$run" "$top/new$run.log")
  echo "$line" >>"$top/new.txt"
  read -r net chooser rss threads cpu <<<"$line"
  echo "new user $run: start-up $net ms, chooser $chooser ms"
done

echo "first run (empty caches): $(awk 'NR == 1 { printf "%.2f ms", $1 }' "$top/shared.txt")"
summary "start-up to first frame" ms 1 "$top/shared.txt"
summary "to the chooser" ms 2 "$top/shared.txt"
summary "resident memory at first frame" kB 3 "$top/shared.txt"
summary "threads at first frame" "" 4 "$top/shared.txt"
# All threads' CPU time until the first frame: the figure that moves least when the machine is busy.
summary "CPU time to first frame" ms 5 "$top/shared.txt"
if [[ $new_user_runs -gt 0 ]]; then
  summary "new user (empty caches) to first frame" ms 1 "$top/new.txt"
fi

#!/usr/bin/env bash
# Big games as a player meets them: every build in a fresh process (tessellon-tool pieces, which
# times the build alone and counts the bytes of all sprites and shadows in summary.json), about
# 5,000 pieces of a 3840 x 2400 photograph and about 10,000 of a 6000 x 4000 one. Reports each run
# and the median.
# Usage: bench/big_pieces.sh [BUILD_DIR] [RUNS]
# Targets: 5,000 pieces within 1.5 s and 250 MB; 10,000 within 3 s and 500 MB.
set -euo pipefail
build=${1:-build/release}
runs=${2:-5}
tool=$build/tessellon-tool
library=$build/all.vnpz
[[ -x $tool && -f $library ]] || { echo "big_pieces: $tool or $library is missing" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for spec in 5000:3840x2400 10000:6000x4000; do
  pieces=${spec%%:*}
  size=${spec#*:}
  width=${size%x*}
  height=${size#*x}
  if (( width <= 4096 && height <= 4096 )); then
    "$tool" picture --kind sunset-lake --size "$size" -o "$work/photo-$size.jpg" >/dev/null
  else
    # The picture command draws at most 4096 pixels a side: four of its photographs (each of its
    # own seed, so the detail is a photograph's everywhere) make the larger one.
    qw=$(( width / 2 )) qh=$(( height / 2 ))
    for k in 1 2 3 4; do
      "$tool" picture --kind sunset-lake --size "${qw}x${qh}" --seed "$k" -o "$work/q$k.png" >/dev/null
    done
    convert \( "$work/q1.png" "$work/q2.png" +append \) \( "$work/q3.png" "$work/q4.png" +append \) -append \
      -quality 92 "$work/photo-$size.jpg"
  fi
  times=()
  for run in $(seq "$runs"); do
    "$tool" pieces --library "$library" --picture "$work/photo-$size.jpg" --pieces "$pieces" --seed "$run" \
      --summary-only -o "$work/out" >/dev/null
    summary=$(cat "$work/out/summary.json")
    ms=$(sed -n 's/.*"milliseconds": *\([0-9.]*\).*/\1/p' <<<"$summary")
    count=$(sed -n 's/.*"pieces": *\([0-9]*\).*/\1/p' <<<"$summary")
    packed=$(sed -n 's/.*"packed_bytes": *\([0-9]*\).*/\1/p' <<<"$summary")
    shadow=$(sed -n 's/.*"shadow_bytes": *\([0-9]*\).*/\1/p' <<<"$summary")
    mb=$(( (packed + shadow) / 1000000 ))
    echo "$size about $pieces: run $run: $count pieces, ${ms} ms, ${mb} MB"
    times+=("$ms")
  done
  median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")
  echo "$size about $pieces: median ${median} ms"
done

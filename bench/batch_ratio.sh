#!/usr/bin/env bash
# The batch run beside OpenCV's counterpart on the same folder of JPEGs and
# the same cores, in one run: "batch, JPEGs, one sharpening preset, JPEG out".
# The row of bench/peer_ratios.sh for a whole folder (those rows take one
# photo each).
#
#   bench/batch_ratio.sh FOLDER [ROUNDS] [PRESET]
#
# Each round runs bench_batch's run on every core (BM_RunToJpegs/0: the
# folder through "Starten" into JPEGs, PRESET the sharpening preset by name,
# default the window's first), each in a process of its own for its peak
# memory, and bench/opencv_batch.py over the same files (read, unsharp mask,
# write, every core). With ACUTIX_BEFORE set to another build's bench_batch
# (kept in a build tree's bench folder, where it finds its presets), that one
# runs in every round too, right beside ours. Prints per side the medians
# over ROUNDS rounds (default 3) of the wall time, the CPU time over wall
# time and the peak resident memory, and the ratios to OpenCV's wall time.
# Needs a release build with the benchmarks (tools/bench), python3-opencv
# and /usr/bin/time.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ACUTIX_BUILD:-$root/build/release}"
ours="$build/bench/bench_batch"
before="${ACUTIX_BEFORE:-}"
folder="$(cd "$1" && pwd)"
rounds="${2:-3}"
preset="${3:-}"
python=/usr/bin/python3
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# One run of a bench_batch: "wall_ms cpu_per_wall peak_mb".
run_batch() { # binary
  local out="$scratch/out" times="$scratch/times" args=(--folder "$folder" --benchmark_filter='^BM_RunToJpegs/0/')
  [[ -n "$preset" ]] && args+=(--preset "$preset")
  mkdir -p "$scratch/tmp"
  TMPDIR="$scratch/tmp" QT_QPA_PLATFORM=offscreen /usr/bin/time -f '%M' -o "$times" "$1" "${args[@]}" >"$out" 2>/dev/null
  rm -rf "$scratch/tmp"
  local line
  line="$(grep '^BM_RunToJpegs/0/' "$out")"
  awk -v rss="$(tail -n 1 "$times")" '{
      for (i = 1; i <= NF; ++i) {
        if ($i == "ms" && wall == "") wall = $(i - 1)
        if ($i ~ /^cpu_per_wall=/) { split($i, kv, "="); ratio = kv[2] }
      }
      printf "%s %s %.0f\n", wall, ratio, rss / 1024
    }' <<<"$line"
}

# The median, lowest and highest of the numbers on stdin.
median() {
  sort -g | awk '{v[NR]=$1} END{if (NR==0) {print "nan"; exit}
    m=(NR%2)?v[(NR+1)/2]:(v[NR/2]+v[NR/2+1])/2; printf "%.2f %.2f %.2f\n", m, v[1], v[NR]}'
}

: >"$scratch/ours" >"$scratch/before" >"$scratch/opencv"
for ((r = 0; r < rounds; ++r)); do
  [[ -n "$before" ]] && run_batch "$before" >>"$scratch/before"
  run_batch "$ours" >>"$scratch/ours"
  "$python" "$root/bench/opencv_batch.py" "$folder" | awk '$4 != 1 {print $9}' >>"$scratch/opencv"
done

opencv="$(median <"$scratch/opencv")"
cv_wall="${opencv%% *}"
printf '%-8s %22s %22s %22s %8s\n' side "wall ms (min max)" "cpu/wall (min max)" "peak MB (min max)" "/opencv"
for side in before ours; do
  [[ -s "$scratch/$side" ]] || continue
  wall="$(awk '{print $1}' "$scratch/$side" | median)"
  ratio="$(awk '{print $2}' "$scratch/$side" | median)"
  peak="$(awk '{print $3}' "$scratch/$side" | median)"
  printf '%-8s %22s %22s %22s %8.2f\n' "$side" "$wall" "$ratio" "$peak" "$(awk "BEGIN{print ${wall%% *} / $cv_wall}")"
done
printf '%-8s %22s\n' opencv "$opencv"

#!/usr/bin/env bash
# Our operators and image files beside OpenCV's counterparts on the same
# photo, in one run: per row our median, OpenCV's median and the ratio
# (ours / OpenCV's; below 1 we are faster).
#
#   bench/peer_ratios.sh FULL.tif PREVIEW.tif [ROUNDS] [ROW-PATTERN]
#
# FULL and PREVIEW are 16-bit RGB TIFFs (acutix-operatorbench --make-photo
# writes them: 6000 x 4000 and 1224 x 816); the preview rows run at the
# preview scaling factor ACUTIX_PREVIEW_SCALE (default 0.204). Each round runs
# our side (acutix-operatorbench, 5 runs; bench_imagefiles for the files,
# 3 repetitions) and then OpenCV's (bench/opencv_rows.py, 5 runs), both on
# every core; the line gives the medians over ROUNDS rounds (default 3) with
# their range. ROW-PATTERN (a grep pattern) picks rows by name. Needs a
# release build with the benchmarks (tools/bench) and python3-opencv.
#
# The RAW rows follow: a 6000 x 4000 camera DNG (bench_rawdevelopment's,
# written by the tests' DNG writer) opened to its first processed preview
# with its JPEG preview and without (BM_OpenCfaDng), and the one without run
# through the batch window into a JPEG (bench_batch's BM_RunToJpegs on every
# core, on a folder with that one file), each beside the RAW library's whole
# decode of the same file in one process (BM_LibraryDecodeCfaDng): the
# ratio, and what the open adds to the decode.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ACUTIX_BUILD:-$root/build/release}"
operatorbench="$build/bench/acutix-operatorbench"
imagefiles="$build/bench/bench_imagefiles"
rawdevelopment="$build/bench/bench_rawdevelopment"
batch="$build/bench/bench_batch"
full="$1"
preview="$2"
rounds="${3:-3}"
pattern="${4:-.}"
scale="${ACUTIX_PREVIEW_SCALE:-0.204}"
python=/usr/bin/python3
# As the peers run: glibc backs large allocations with huge pages.
export GLIBC_TUNABLES=glibc.malloc.hugetlb=1

flat_curve() { # row: a curve flat at 1
  local i
  for ((i = 0; i < 6; ++i)); do
    printf -- '-p %s,%s,%s -p %s,%s,1 ' "$1" $((2 * i)) "$(awk "BEGIN{print 0.2*$i}")" "$1" $((2 * i + 1))
  done
}

# name | our side | OpenCV row. Our side: "op ARGS..." runs acutix-operatorbench
# with ARGS (full and preview rows), "file BENCHMARK[+BENCHMARK]" the sum of
# bench_imagefiles benchmarks on the full picture only.
rows=(
  "Rotate-preset (3.6 deg, zoom 1.1, bilinear)|op --preset Rotate-preset|rotate"
  "Perspective-preset|op --preset Perspective-preset|perspective"
  "RAWGeometry-fit (undistort map + remap)|op --preset RAWGeometry-fit|undistort"
  "LocalContrast (0.5, 0.6)|op -p 0,0,0.5 -p 1,0,0.6 -p 3,1,100 $(flat_curve 2) MP_calcPixelLocalContrast|clahe"
  "DeNoiseMedian strength 0.5|op -p 0,0,0.5 -p 2,1,100 $(flat_curve 1) MP_calcPixelDeNoiseMedian|median3"
  "DeNoiseMedian strength 1|op -p 0,0,1 -p 2,1,100 $(flat_curve 1) MP_calcPixelDeNoiseMedian|median3"
  "16-bit TIFF uncompressed, write + read|file BM_WriteImageFile/3+BM_ReadImageFile/3|tiff"
  "16-bit PNG write (default level)|file BM_WriteImageFile/2|pngwrite"
  "16-bit PNG read|file BM_ReadImageFile/2|pngread"
  "progressive 8-bit JPEG read|file BM_ReadImageFile/4|jpegprogressiveread"
)

# The median, lowest and highest of the numbers on stdin.
median() {
  sort -g | awk '{v[NR]=$1} END{if (NR==0) {print "nan"; exit}
    m=(NR%2)?v[(NR+1)/2]:(v[NR/2]+v[NR/2+1])/2; printf "%.2f %.2f %.2f\n", m, v[1], v[NR]}'
}

ours_op() { # picture scale args...
  local picture=$1 s=$2; shift 2
  local args=("$@") last=${args[-1]} line
  if [[ "$last" == MP_* ]]; then
    unset 'args[-1]'
    line="$("$operatorbench" -n 5 -s "$s" "${args[@]}" "$picture" "$last" 2>/dev/null | grep ' median ')"
  else
    line="$("$operatorbench" -n 5 -s "$s" "${args[@]}" "$picture" 2>/dev/null | grep ' median ')"
  fi
  sed -E 's/.*median ([0-9.]+) ms.*/\1/' <<<"$line"
}

ours_file() { # picture benchmark[+benchmark]
  local total=0 b t
  IFS='+' read -ra parts <<<"$2"
  for b in "${parts[@]}"; do
    t="$(ACUTIX_BENCH_PHOTO="$1" QT_QPA_PLATFORM=offscreen "$imagefiles" --benchmark_filter="^$b/real_time\$" \
         --benchmark_repetitions=3 --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
         awk -F, '/_median"/{print $3}')"
    total="$(awk "BEGIN{print $total + $t}")"
  done
  echo "$total"
}

printf '%-46s | %-7s | %-24s | %-24s | %s\n' "row" "picture" "ours ms (range)" "OpenCV ms (range)" "ratio"
for r in "${rows[@]}"; do
  IFS='|' read -r name side peer <<<"$r"
  grep -q -- "$pattern" <<<"$name" || continue
  read -ra words <<<"$side"
  kind=${words[0]}
  pictures=("$full" "$preview")
  [[ "$kind" == file ]] && pictures=("$full")
  for picture in "${pictures[@]}"; do
    s=1
    [[ "$picture" == "$preview" ]] && s="$scale"
    ours=() theirs=()
    for ((k = 0; k < rounds; ++k)); do
      if [[ "$kind" == op ]]; then
        ours+=("$(ours_op "$picture" "$s" "${words[@]:1}")")
      else
        ours+=("$(ours_file "$picture" "${words[1]}")")
      fi
      theirs+=("$("$python" "$root/bench/opencv_rows.py" "$peer" "$picture" 5)")
    done
    read -r om olo ohi < <(printf '%s\n' "${ours[@]}" | median)
    read -r tm tlo thi < <(printf '%s\n' "${theirs[@]}" | median)
    printf '%-46s | %-7s | %-24s | %-24s | %s\n' "$name" "$(basename "$picture" .tif)" \
      "$om ($olo-$ohi)" "$tm ($tlo-$thi)" "$(awk "BEGIN{printf \"%.2f\", $om / $tm}")"
  done
done

# --- RAW rows ------------------------------------------------------------------

# The real time in ms of each benchmark of a CSV report on stdin, as
# "name time" lines.
csv_times() { awk -F, '/^"BM_/{gsub(/"/, "", $1); print $1, $3}'; }

raw_rows=("DNG open, JPEG preview|open:1" "DNG open, no preview|open:0" "DNG batch to JPEG, no preview|batch:0")
wanted=()
for r in "${raw_rows[@]}"; do grep -q -- "$pattern" <<<"${r%%|*}" && wanted+=("$r"); done
if ((${#wanted[@]} > 0)); then
  dngs="$(mktemp -d)"
  trap 'rm -rf "$dngs"' EXIT
  mkdir -p "$dngs/batch"
  declare -A ours_raw decode_raw
  for ((k = 0; k < rounds; ++k)); do
    while read -r name t; do
      case "$name" in
        BM_OpenCfaDng/preview:*) ours_raw[open:${name#*preview:}]+="${t%%.*} " ;;
        BM_LibraryDecodeCfaDng/preview:*) decode_raw[${name#*preview:}]+="${t%%.*} " ;;
      esac
    done < <(ACUTIX_BENCH_DNG_FOLDER="$dngs" QT_QPA_PLATFORM=offscreen "$rawdevelopment" \
               --benchmark_filter='^BM_(OpenCfaDng|LibraryDecodeCfaDng)/preview:[01]/' --benchmark_format=csv \
               2>/dev/null | sed -E 's#/iterations:[0-9]+/real_time##' | csv_times)
    if grep -q 'batch:' <<<"${wanted[*]}"; then
      cp -f "$dngs/IMG_6000x4000_nopreview.dng" "$dngs/batch/"
      t="$(QT_QPA_PLATFORM=offscreen "$batch" --folder "$dngs/batch" --format .jpg \
           --benchmark_filter='^BM_RunToJpegs/0/' --benchmark_format=csv 2>/dev/null | csv_times | awk '{print $2}')"
      ours_raw[batch:0]+="${t%%.*} "
      rm -f "$dngs/batch/"*
    fi
  done
  printf '\n%-46s | %-24s | %-24s | %-5s | %s\n' "RAW row" "ours ms (range)" "decode alone ms (range)" "ratio" \
    "ours - decode ms"
  for r in "${wanted[@]}"; do
    IFS='|' read -r name key <<<"$r"
    read -r om olo ohi < <(tr ' ' '\n' <<<"${ours_raw[$key]:-}" | grep . | median)
    read -r dm dlo dhi < <(tr ' ' '\n' <<<"${decode_raw[${key#*:}]:-}" | grep . | median)
    printf '%-46s | %-24s | %-24s | %-5s | %s\n' "$name" "$om ($olo-$ohi)" "$dm ($dlo-$dhi)" \
      "$(awk "BEGIN{printf \"%.2f\", $om / $dm}")" "$(awk "BEGIN{printf \"%.0f\", $om - $dm}")"
  done
fi

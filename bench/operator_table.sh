#!/usr/bin/env bash
# Timing table of the sharpening operators: each at typical preset settings
# and at its most expensive setting, on a full-size photo and on its preview,
# at one thread and at all threads.
#
#   bench/operator_table.sh FULL.tif PREVIEW.tif [RUNS]
#
# The preview runs with the preview scaling factor ACUTIX_PREVIEW_SCALE
# (default 0.204 = 1224 / 6000), as the live preview does. The curve row is
# flat at 1. Needs a release build (tools/run or tools/test).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bench="${ACUTIX_BUILD:-$root/build/release}/bench/acutix-operatorbench"
full="$1"
preview="$2"
runs="${3:-3}"
all="$(nproc)"

# name | kernel | parameters
cases=(
  "HD typical (q 0.3: K 2, L 3)|MP_calcPixelHDLumSharpen|-p 0,0,0.5 -p 1,0,0.3 -p 3,1,100"
  "HD typical, layer method 6|MP_calcPixelHDLumSharpen|-p 0,0,0.5 -p 1,0,0.3 -p 3,0,6 -p 3,1,100"
  "HD maximum (q 1: K 2, L 10)|MP_calcPixelHDLumSharpen|-p 0,0,0.5 -p 1,0,1 -p 3,1,100"
  "UHD typical (q 0: K 2, L 11)|MP_calcPixelUHDLumSharpen|-p 0,0,0.5 -p 1,0,0 -p 3,1,100"
  "UHD maximum (q 1: K 2, L 20)|MP_calcPixelUHDLumSharpen|-p 0,0,0.5 -p 1,0,1 -p 3,1,100"
  "min/max filter|MP_calcPixelDeNoiseMinMax|-p 0,0,0.5 -p 2,1,100"
  "local contrast typical (radius 0.5)|MP_calcPixelLocalContrast|-p 0,0,0.5 -p 1,0,0.6 -p 3,1,100"
  "local contrast typical, layer method 6|MP_calcPixelLocalContrast|-p 0,0,0.5 -p 1,0,0.6 -p 3,0,6 -p 3,1,100"
  "local contrast maximum (radius 1)|MP_calcPixelLocalContrast|-p 0,0,1 -p 1,0,1 -p 3,1,100"
  "masked local contrast typical|MP_calcPixelMaskLocalContrast|-p 0,0,0.5 -p 1,0,0.6 -p 2,0,0.8 -p 3,0,0.4 -p 4,0,0.5 -p 8,1,100"
)

: "${ACUTIX_PREVIEW_SCALE:=0.204}"
for c in "${cases[@]}"; do
  IFS='|' read -r name kernel params <<<"$c"
  for picture in "$full" "$preview"; do
    s=1
    [[ "$picture" == "$preview" ]] && s="$ACUTIX_PREVIEW_SCALE"
    for t in 1 "$all"; do
      row=2
      [[ "$kernel" == MP_calcPixelMaskLocalContrast ]] && row=7
      [[ "$kernel" == MP_calcPixelDeNoiseMinMax ]] && row=1
      cp=()
      for ((i = 0; i < 6; ++i)); do
        cp+=(-p "$row,$((2 * i)),$(awk "BEGIN{print 0.2*$i}")" -p "$row,$((2 * i + 1)),1")
      done
      # shellcheck disable=SC2086
      line="$("$bench" -n "$runs" -t "$t" -s "$s" $params "${cp[@]}" "$picture" "$kernel")"
      printf '%s | %s | %s threads | %s\n' "$name" "$(basename "$picture")" "$t" "${line#*runs: }"
    done
  done
done

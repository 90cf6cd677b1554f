#!/usr/bin/env bash
# Timing table of the sharpening and noise operators: each at typical preset settings
# and at its most expensive setting, on a full-size photo and on its preview,
# at one thread and at all threads.
#
#   bench/operator_table.sh [--denoise | --artistic | --geometry] FULL.tif PREVIEW.tif [RUNS]
#
# --denoise times the noise-reduction and smoothing operators instead;
# --artistic the artistic operators at the settings of their shared preset
# table (bench/artisticpresets.h, read through acutix-operatorbench
# --list-presets and --preset); --geometry the geometry, lens and light
# operators and the warps at the settings of theirs (bench/geometrypresets.h,
# read through acutix-operatorbench --list-presets geometry and --preset).
# ACUTIX_BENCH_THREADS lists the thread counts (default: "1 all").
#
# The preview runs with the preview scaling factor ACUTIX_PREVIEW_SCALE
# (default 0.204 = 1224 / 6000), as the live preview does. The curve row is
# flat at 1. Needs a release build (tools/run or tools/test).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bench="${ACUTIX_BUILD:-$root/build/release}/bench/acutix-operatorbench"
group=sharpen
if [[ "${1:-}" == "--denoise" ]]; then
  group=denoise
  shift
elif [[ "${1:-}" == "--artistic" ]]; then
  group=artistic
  shift
elif [[ "${1:-}" == "--geometry" ]]; then
  group=geometry
  shift
fi
full="$1"
preview="$2"
runs="${3:-3}"
all="$(nproc)"

# name | kernel | curve row (- for none) | parameters
cases=(
  "HD typical (q 0.3: K 2, L 3)|MP_calcPixelHDLumSharpen|2|-p 0,0,0.5 -p 1,0,0.3 -p 3,1,100"
  "HD typical, layer method 6|MP_calcPixelHDLumSharpen|2|-p 0,0,0.5 -p 1,0,0.3 -p 3,0,6 -p 3,1,100"
  "HD maximum (q 1: K 2, L 10)|MP_calcPixelHDLumSharpen|2|-p 0,0,0.5 -p 1,0,1 -p 3,1,100"
  "UHD typical (q 0: K 2, L 11)|MP_calcPixelUHDLumSharpen|2|-p 0,0,0.5 -p 1,0,0 -p 3,1,100"
  "UHD maximum (q 1: K 2, L 20)|MP_calcPixelUHDLumSharpen|2|-p 0,0,0.5 -p 1,0,1 -p 3,1,100"
  "min/max filter|MP_calcPixelDeNoiseMinMax|1|-p 0,0,0.5 -p 2,1,100"
  "local contrast typical (radius 0.5)|MP_calcPixelLocalContrast|2|-p 0,0,0.5 -p 1,0,0.6 -p 3,1,100"
  "local contrast typical, layer method 6|MP_calcPixelLocalContrast|2|-p 0,0,0.5 -p 1,0,0.6 -p 3,0,6 -p 3,1,100"
  "local contrast maximum (radius 1)|MP_calcPixelLocalContrast|2|-p 0,0,1 -p 1,0,1 -p 3,1,100"
  "masked local contrast typical|MP_calcPixelMaskLocalContrast|7|-p 0,0,0.5 -p 1,0,0.6 -p 2,0,0.8 -p 3,0,0.4 -p 4,0,0.5 -p 8,1,100"
  "edge enhance typical|MP_calcPixelEnhance|3|-p 0,0,0.5 -p 1,0,0.5 -p 2,0,0.5 -p 4,1,100"
  "edge enhance maximum|MP_calcPixelEnhance|3|-p 0,0,1 -p 1,0,0.5 -p 2,0,0.5 -p 4,1,100"
  "colour enhance typical|MP_calcPixelColorEnhance|-|-p 0,0,0.5 -p 1,0,0.5 -p 2,0,0.5 -p 3,2,0.5 -p 3,3,0.55 -p 3,4,0.6 -p 4,1,100"
  "colour enhance maximum|MP_calcPixelColorEnhance|-|-p 0,0,1 -p 1,0,0.5 -p 2,0,0.5 -p 3,2,0.5 -p 3,3,0.55 -p 3,4,0.6 -p 4,1,100"
  "artwork enhance typical|MP_calcPixelArtworkEnhance|-|-p 0,0,0.5 -p 1,0,0.5 -p 2,1,100"
  "artwork enhance maximum|MP_calcPixelArtworkEnhance|-|-p 0,0,1 -p 1,0,0.5 -p 2,1,100"
  "veiling glare typical|MP_calcPixelVeilingGlare|2|-p 0,0,0.5 -p 1,0,0.8 -p 3,1,100"
  "veiling glare maximum|MP_calcPixelVeilingGlare|2|-p 0,0,1 -p 1,0,0.8 -p 3,1,100"
  "local contour typical|MP_calcPixelLocalContour|2|-p 0,0,0.5 -p 1,0,0.9 -p 3,1,100"
  "local contour maximum|MP_calcPixelLocalContour|2|-p 0,0,1 -p 1,0,0.9 -p 3,1,100"
  "colour contrast typical|MP_calcPixelColorContrast|2|-p 0,0,0.5 -p 1,0,0.6 -p 3,1,100"
  "colour contrast maximum|MP_calcPixelColorContrast|2|-p 0,0,1 -p 1,0,0.6 -p 3,1,100"
  "gradient sharpen typical|MP_calcPixelGradientSharpen|-|-p 0,0,0.5 -p 1,0,0.5 -p 2,0,0.5 -p 3,0,0.75 -p 4,0,0.75 -p 5,0,0.5 -p 6,1,100"
  "gradient sharpen maximum|MP_calcPixelGradientSharpen|-|-p 0,0,1 -p 1,0,2 -p 2,0,0 -p 3,0,0.75 -p 4,0,0.75 -p 5,0,0.5 -p 6,1,100"
  "gradient soften typical|MP_calcPixelGradientSoften|4|-p 0,0,0.5 -p 1,0,0.5 -p 2,0,0.5 -p 5,1,100"
  "gradient soften maximum|MP_calcPixelGradientSoften|4|-p 0,0,1 -p 1,0,0.5 -p 2,0,1 -p 5,1,100"
  "gradient HD sharpen typical|MP_calcPixelGradientHDSharpen|4|-p 0,0,0.5 -p 1,0,0.5 -p 2,0,0.5 -p 5,1,100"
  "gradient HD sharpen maximum|MP_calcPixelGradientHDSharpen|4|-p 0,0,1 -p 1,0,0.5 -p 2,0,1 -p 5,1,100"
  "soft detail typical|MP_calcPixelSoftDetail|2|-p 0,0,0.3 -p 1,0,0.7 -p 3,1,100"
  "soft detail maximum|MP_calcPixelSoftDetail|2|-p 0,0,1 -p 1,0,1 -p 3,0,6 -p 3,1,100"
  "soft contrast typical|MP_calcPixelSoftContrast|2|-p 0,0,0.3 -p 1,0,0.7 -p 3,1,100"
  "soft contrast maximum|MP_calcPixelSoftContrast|2|-p 0,0,1 -p 1,0,1 -p 3,0,6 -p 3,1,100"
  "luminance contrast typical|MP_calcPixelLuminanceContrast|3|-p 0,0,0.5 -p 1,0,0.3 -p 2,0,0.5 -p 4,1,100"
  "luminance contrast maximum|MP_calcPixelLuminanceContrast|3|-p 0,0,1 -p 1,0,1 -p 2,0,0.2 -p 4,0,6 -p 4,1,100"
  "soft contour typical|MP_calcPixelSoftContour|2|-p 0,0,0.5 -p 1,0,0.8 -p 3,1,100"
  "soft contour maximum|MP_calcPixelSoftContour|2|-p 0,0,1 -p 1,0,1 -p 3,0,6 -p 3,1,100"
  "soft RGB contrast typical|MP_calcPixelSoftRGBContrast|2|-p 0,0,0.5 -p 1,0,0.5 -p 3,1,100"
  "soft RGB contrast maximum|MP_calcPixelSoftRGBContrast|2|-p 0,0,1 -p 1,0,1 -p 3,0,6 -p 3,1,100"
  "soft border light typical|MP_calcPixelSoftBorderlight|6|-p 0,0,0.5 -p 1,0,0.8 -p 2,0,0.3 -p 3,0,0.3 -p 4,0,0.3 -p 5,0,0.3 -p 7,1,100"
  "soft border light maximum|MP_calcPixelSoftBorderlight|6|-p 0,0,1 -p 1,0,1 -p 2,0,0 -p 3,0,0 -p 4,0,0 -p 5,0,0 -p 7,0,6 -p 7,1,100"
  "sharpen typical|MP_calcPixelSharpen|1|-p 0,0,0.5 -p 2,1,100"
  "sharpen maximum (layer method 6: full task)|MP_calcPixelSharpen|1|-p 0,0,1 -p 2,0,6 -p 2,1,100"
  "SubSharpen|MP_calcPixelSubSharpen|-|-p 0,0,0.5 -p 1,0,0.5"
  "kernel sharpen typical|MP_calcPixelKernelSharpen|-|-p 0,0,0.5 -p 1,0,0 -p 2,0,0.5 -p 3,0,0.3335 -p 4,0,0.3335 -p 5,0,0.75 -p 6,0,0.5 -p 7,1,100"
  "kernel sharpen maximum|MP_calcPixelKernelSharpen|-|-p 0,0,1 -p 1,0,0 -p 2,0,1 -p 3,0,0.667 -p 4,0,0.667 -p 5,0,0.75 -p 6,0,0.75 -p 7,1,100"
  "HD colour sharpen typical (q 0.3: K 2, L 3)|MP_calcPixelHDSharpen|2|-p 0,0,0.5 -p 1,0,0.3 -p 3,1,100"
  "HD colour sharpen maximum (q 1: K 2, L 10, layer method 6)|MP_calcPixelHDSharpen|2|-p 0,0,0.5 -p 1,0,1 -p 3,0,6 -p 3,1,100"
  "masked HD sharpen typical (q 0.3)|MP_calcPixelMaskHDLumSharpen|7|-p 0,0,0.5 -p 1,0,0.3 -p 2,0,0.8 -p 3,0,0.4 -p 4,0,0.5 -p 8,1,100"
  "masked HD sharpen maximum (q 1, mask blur 1)|MP_calcPixelMaskHDLumSharpen|7|-p 0,0,1 -p 1,0,1 -p 2,0,0.8 -p 3,0,1 -p 4,0,0.5 -p 8,0,6 -p 8,1,100"
  "NLM luminance denoise presets (q 0.112: K 1, L 2)|MP_calcPixelDeNoiseLumHD|2|-p 0,0,0.5 -p 1,0,0.112 -p 3,1,100"
  "NLM luminance denoise presets, layer method 6|MP_calcPixelDeNoiseLumHD|2|-p 0,0,0.5 -p 1,0,0.112 -p 3,0,6 -p 3,1,100"
  "NLM luminance denoise maximum (q 1: K 2, L 10)|MP_calcPixelDeNoiseLumHD|2|-p 0,0,0.5 -p 1,0,1 -p 3,1,100"
  "NLM luminance denoise UHD cheapest (q 0: K 2, L 11)|MP_calcPixelDeNoiseLumUHD|2|-p 0,0,0.5 -p 1,0,0 -p 3,1,100"
  "NLM luminance denoise UHD maximum (q 1: K 2, L 20)|MP_calcPixelDeNoiseLumUHD|2|-p 0,0,0.5 -p 1,0,1 -p 3,1,100"
  "NLM luminance denoise iterated presets (q 0.112: K 1, L 2)|MP_calcPixelDeNoiseLumIterHD|3|-p 0,0,0.5 -p 1,0,0.112 -p 4,1,100"
  "NLM luminance denoise iterated maximum (q 1: K 1, L 10)|MP_calcPixelDeNoiseLumIterHD|3|-p 0,0,0.5 -p 1,0,1 -p 4,1,100"
  "NLM colour denoise presets (q 0.112: K 1, L 2)|MP_calcPixelDeNoiseHD|2|-p 0,0,0.5 -p 1,0,0.112 -p 3,1,100"
  "NLM colour denoise maximum (q 1: K 2, L 10, layer method 6)|MP_calcPixelDeNoiseHD|2|-p 0,0,0.5 -p 1,0,1 -p 3,0,6 -p 3,1,100"
  "masked NLM denoise presets (q 0.112)|MP_calcPixelMaskDeNoiseLumHD|7|-p 0,0,0.5 -p 1,0,0.112 -p 2,0,0.8 -p 3,0,0.4 -p 4,0,0.5 -p 8,1,100"
  "masked NLM denoise maximum (q 1, mask blur 1)|MP_calcPixelMaskDeNoiseLumHD|7|-p 0,0,1 -p 1,0,1 -p 2,0,0.8 -p 3,0,1 -p 4,0,0.5 -p 8,0,6 -p 8,1,100"
)

denoise=(
  "average denoise|MP_calcPixelDeNoiseAverage|1|-p 0,0,0.5 -p 2,1,100"
  "subtle average denoise|MP_calcPixelSubDeNoiseAverage|-|-p 0,0,0.5 -p 1,0,0.5"
  "variance denoise typical (radius 0.2)|MP_calcPixelDeNoiseVariance|2|-p 0,0,0.2 -p 1,0,0.5 -p 3,1,100"
  "variance denoise maximum (radius 1)|MP_calcPixelDeNoiseVariance|2|-p 0,0,1 -p 1,0,0.5 -p 3,1,100"
  "iterative denoise typical|MP_calcPixelDeNoiseIterative|3|-p 0,0,0.2 -p 1,0,0.3 -p 2,0,0.5 -p 4,1,100"
  "erode typical (3 repetitions)|MP_calcPixelErode|2|-p 0,0,0.25 -p 1,0,0.5 -p 3,1,100"
  "erode maximum (10 repetitions)|MP_calcPixelErode|2|-p 0,0,1 -p 1,0,0.5 -p 3,1,100"
  "dilate typical (3 repetitions)|MP_calcPixelDilate|2|-p 0,0,0.25 -p 1,0,0.5 -p 3,1,100"
  "chroma balance typical|MP_calcPixelBalanceChroma|2|-p 0,0,0.5 -p 1,0,0.3 -p 3,1,100"
  "chroma balance maximum (20 steps)|MP_calcPixelBalanceChroma|2|-p 0,0,1 -p 1,0,1 -p 3,1,100"
  "artifact removal typical (5 scales)|MP_calcPixelRemoveArtifacts|-|-p 0,0,0.5 -p 1,0,0.5 -p 2,0,0.5 -p 3,1,100"
  "artifact removal maximum (9 scales)|MP_calcPixelRemoveArtifacts|-|-p 0,0,0.5 -p 1,0,1 -p 2,0,0.5 -p 3,1,100"
  "median 3x3 (RAW adjustment, strength 1)|MP_calcPixelDeNoiseMedian|1|-p 0,0,1 -p 2,1,100"
  "gap fill typical (3 iterations)|MP_calcPixelDeNoiseGapfill|3|-p 0,0,0.3 -p 1,0,0.3 -p 2,0,0.5 -p 4,1,100"
  "gap fill maximum (10 iterations)|MP_calcPixelDeNoiseGapfill|3|-p 0,0,0.3 -p 1,0,1 -p 2,0,0.5 -p 4,1,100"
  "channel smoothing typical (radius 0.2)|MP_calcPixelChannelSmooth|-|-p 0,0,0.2 -p 1,0,1 -p 2,0,1 -p 3,0,1 -p 4,1,100"
  "channel smoothing maximum (radius 1)|MP_calcPixelChannelSmooth|-|-p 0,0,1 -p 1,0,1 -p 2,0,1 -p 3,0,1 -p 4,1,100"
  "image smoothing typical (radius 0.2)|MP_calcPixelImageSmooth|2|-p 0,0,0.2 -p 1,0,0.5 -p 3,1,100"
  "Gaussian smoothing (about sigma 2)|MP_calcPixelGaussSmooth|-|-p 0,0,0.012 -p 1,1,100"
  "Gaussian smoothing maximum (size 1)|MP_calcPixelGaussSmooth|-|-p 0,0,1 -p 1,1,100"
  "colour clouds (radius 0.5)|MP_calcPixelColorClouds|2|-p 0,0,0.5 -p 1,0,0.5 -p 3,1,100"
  "colour clouds (radius 0.05)|MP_calcPixelColorClouds|2|-p 0,0,0.05 -p 1,0,0.5 -p 3,1,100"
  "banding (radius 1)|MP_calcPixelDeNoiseBanding|2|-p 0,0,1 -p 1,0,0.5 -p 3,1,100"
  "colour denoise typical|MP_calcPixelDeNoiseColor|2|-p 0,0,0.5 -p 1,0,0.5 -p 3,1,100"
  "flatten typical|MP_calcPixelDeNoiseFlatten|2|-p 0,0,0.5 -p 1,0,0.5 -p 3,1,100"
  "sky smoothing typical (radius 0.05)|MP_calcPixelSkySmooth|-|-p 0,0,0.05 -p 1,0,0.5 -p 2,2,0.5 -p 2,3,0.6 -p 2,4,0.8 -p 3,1,100"
  "sky smoothing maximum (radius 1)|MP_calcPixelSkySmooth|-|-p 0,0,1 -p 1,0,0.5 -p 2,2,0.5 -p 2,3,0.6 -p 2,4,0.8 -p 3,1,100"
  "colour smoothing typical (radius 0.05)|MP_calcPixelColorSmooth|-|-p 0,0,0.05 -p 1,0,0.5 -p 2,2,0.5 -p 2,3,0.6 -p 2,4,0.8 -p 3,1,100"
  "noise recovery typical|MP_calcPixelDeNoiseRecover|2|-p 0,0,0.1 -p 1,0,1 -p 3,1,100"
)
[[ "$group" == denoise ]] && cases=("${denoise[@]}")
if [[ "$group" == artistic || "$group" == geometry ]]; then
  # The preset sets every row itself (curve and layer row included).
  cases=()
  list=(--list-presets)
  [[ "$group" == geometry ]] && list+=(geometry)
  while read -r preset kernel; do
    cases+=("$preset|$kernel|-|--preset $preset")
  done < <("$bench" "${list[@]}")
fi
: "${ACUTIX_BENCH_THREADS:=1 $all}"

: "${ACUTIX_PREVIEW_SCALE:=0.204}"
for c in "${cases[@]}"; do
  IFS='|' read -r name kernel row params <<<"$c"
  for picture in "$full" "$preview"; do
    s=1
    [[ "$picture" == "$preview" ]] && s="$ACUTIX_PREVIEW_SCALE"
    for t in $ACUTIX_BENCH_THREADS; do
      cp=()
      if [[ "$row" != "-" ]]; then
        for ((i = 0; i < 6; ++i)); do
          cp+=(-p "$row,$((2 * i)),$(awk "BEGIN{print 0.2*$i}")" -p "$row,$((2 * i + 1)),1")
        done
      fi
      # shellcheck disable=SC2086
      line="$("$bench" -n "$runs" -t "$t" -s "$s" $params "${cp[@]}" "$picture" "$kernel")"
      printf '%s | %s | %s threads | %s\n' "$name" "$(basename "$picture")" "$t" "${line#*runs: }"
    done
  done
done

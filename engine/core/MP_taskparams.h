#pragma once
// The task block: per-stage values that the tasks of an operation read
// through word 6 of their TaskFuncParams.
//
// There is one process-wide block for the operators (TaskParams being the
// description filled for the next task, TaskParamsV the values). It is shared
// by every operator, so only one operator runs at a time, and an operator that
// runs another operator's entry sets its own fields again afterwards. Engine
// helpers that run stages of their own in the middle of an operator (blurs,
// statistics, colour maps) keep a file-local STaskParamsV instead, so they
// never overwrite the block an operator has filled.
//
// Operator groups add the fields their tasks read to STaskParamsV, with the
// names their operators use; a field means the same in every operator.

#include "engine/core/kernelthreads.h"

#include <cstddef>
#include <cstdint>

struct SWarpMapping;
struct SGeometryBlur;
struct SStructureValues;
struct SMarkValues;

struct STaskParamsV
{
    int width = 0;                      // picture width
    int height = 0;                     // picture height
    int radius = 0;                     // kernel radius of a windowed operator
    int step = 0;                       // sampling step of a windowed operator
    float norm = 0.0f;                  // kernel norm of a windowed operator
    float opacity = 0.0f;               // layer opacity as a fraction: p[L][1] * 0.01
    int layer_method = 0;               // trunc(p[L][0])
    int geometry_row = 0;               // row of the region-shape sets, L + 1
    const uint16_t *source = nullptr;   // source picture, interleaved 16-bit RGB
    uint16_t *destination = nullptr;    // picture the main task writes
    uint16_t *second_picture = nullptr; // second input picture of two-picture operators
    uint16_t *luminance = nullptr;      // 16-bit luminance picture
    uint16_t *copy = nullptr;           // copy of the source kept for the final layer pass
    int source_item_size = 6;           // bytes per source pixel
    int destination_item_size = 6;      // bytes per destination pixel
    float *table = nullptr;             // lookup tables filled by a table stage
    float *table2 = nullptr;
    uint16_t *level_table = nullptr;    // 65,536 output values of a tone stretch, index = input value

    // Detail-mask stages of the mask operators (MP_calccl_colmap.h).
    const uint16_t *colour_map = nullptr;  // colour map of the source, 3 values per pixel; null: fixed weights
    uint16_t *mask = nullptr;              // detail mask, one value per pixel
    float tone_bias = 0.0f;                // detail weight: > 0 raises the mask in bright areas, < 0 in dark ones
    float detail_value = 0.0f;             // detail softness 0..1: floor and exponent of the detail measure
    float mask_gain = 0.0f;                // below 0 the detail stage stores the mask inverted; the blends' gain
    int *min_list = nullptr;               // per-part mask minima, one slot per part (32)
    int *max_list = nullptr;               // per-part mask maxima, one slot per part (32)
    int mask_min = 0;                      // normalisation range of the mask
    int mask_max = 0;
    int show_value = 0;                    // mask show amount, 0..16,384 = 0..1

    // Sharpening and noise operators.
    float minmax_strength = 0.0f;          // min/max noise filter: t = strength^0.25 * 0.99
    float patch_weight_width = 0.0f;       // non-local means: patch weight width a, g = exp(-(dx^2 + dy^2) / a^2)
    float filter_width = 0.0f;             // non-local means: filter width h of the weight table
    int patch_radius = 0;                  // non-local means: patch radius K (diamond |dx| + |dy| <= K)
    int search_radius = 0;                 // non-local means: search radius L (diamond window)
    float *float_copy = nullptr;           // non-local means: red, green, blue and luminance planes, column by column
    uint16_t *colour_planes = nullptr;     // windowed denoise: the source's red, green and blue planes, row by row
    int curve_row = 0;                     // non-local means: parameter row of the mix curve (table pre-pass)

    // Colour, tone and look operators.
    uint16_t *working = nullptr;           // working copy of a composite operator, read by its final blend
    float curve_exponent = 0.0f;           // exponent P of the saturation curve
    float curve_norm = 0.0f;               // 1 / (ln 2)^P: the curve reaches 1 at white
    float vibrance_slider = 0.0f;          // vibrance slider 0..1, read by the vibrance weight
    float exposure_current = 0.0f;         // re-exposure: 1 / (1.5 - c0)^1.3 of the picture's exposure value c0
    float exposure_target = 0.0f;          // re-exposure: (1.5 - c1)^1.3 of the target exposure value c1
    float exposure_distance = 0.0f;        // synthetic exposure: v, twice the distance of the value from 0.5
    float exposure_exponent = 0.0f;        // synthetic exposure: x, the luminance curve's exponent
    // --- Light, shadow, highlight and exposure ---
    float highlight_cap = 0.0f;            // light/shadow: luminance above which a pixel is scaled down to it
    float black_point = 0.0f;              // light/shadow: luminance below which the channels count as black
    float light_exponent = 0.0f;           // light/shadow: e_l of the light curve (its square is the power)
    float shadow_exponent = 0.0f;          // light/shadow: e_s of the shadow curve
    float highlight_strength = 0.0f;       // highlight protection and recovery: strength 0..1
    float mask_exponent = 0.0f;            // highlight recovery: exponent of the mask curve, 1 + p[2][0]
    // Saturation curves and colour points (the colour light/shadow operator
    // uses light_exponent and shadow_exponent above for its two curves).
    float key_direction[3] = {0.0f, 0.0f, 0.0f}; // SinCity: unit direction of the key colour
    float bleach_heights[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}; // bleach bypass: S-curve at 0, 0.2 ... 1
    float bleach_colour_share = 0.0f;      // bleach bypass: 1 - bleaching, the colour kept
    float daytime_exposure = 0.0f;         // daytime: exponent of the exposure curve from the mean luminance
    float daytime_brightness = 0.0f;       // daytime: exponent of the hour's brightness curve
    float daytime_light[3] = {0.0f, 0.0f, 0.0f}; // daytime: the hour's light colour, red, green, blue 0..1
    // --- Levels, tone curves, toning and the load pre-pass ---
    float channel_exponent[3] = {0.0f, 0.0f, 0.0f}; // per-channel exponents: gamma, balance, temperature; sigmoid centre
    float channel_slope[3] = {0.0f, 0.0f, 0.0f};    // sigmoid: steepness k per channel
    float channel_factor[3] = {0.0f, 0.0f, 0.0f};   // sepia tint, white-balance reference, exchange amounts, pre-pass whites
    float level_points[3] = {0.0f, 0.0f, 0.0f};     // percent points: black K, middle M, white W (index / 65536)
    float brightness = 0.0f;               // basic tools: b = (p[0][0] - 0.5) 2
    float contrast = 0.0f;                 // basic tools: k = 2 p[1][0]
    float local_strength = -1.0f;          // load pre-pass: neighbourhood strength s (below 0: off)
    float shadow_weight = 0.0f;            // load pre-pass: mix f of the dark-area optimisation
    // --- end of levels, tone curves, toning and the load pre-pass ---

    // --- Edge enhancers, veiling glare, local contour and colour contrast ---
    float microdetail = 0.0f;              // edge enhancer: mix of the colour-direction push, p[2][0]
    float edge_detail = 0.0f;              // edge enhancer: mix of the enhanced pixel, p[1][0] (its "detail")
    float colr = 0.0f;                     // colour edge enhancer: target colour, red, green, blue 0..1
    float colg = 0.0f;
    float colb = 0.0f;
    float microcontrast = 0.0f;            // colour edge enhancer: mix of the colour-direction push
    float power = 0.0f;                    // colour and artwork edge enhancers: exponent of the signed power
    float bilateral_strength = 0.0f;       // veiling glare, local contour, colour contrast: strength S
    const float *range_table = nullptr;    // two-sided range weights 1 / (|d| / 65535 + epsilon), read at 65536 + d
    float range_epsilon = 0.0f;            // the epsilon of range_table
    // --- end of edge enhancers, veiling glare, local contour and colour contrast ---

    // --- Gradient sharpening ---
    float strength = 0.0f;                 // adaptive sharpening: g = 4 sqrt(p[1][0])
    float noise_reduction = 0.0f;          // adaptive sharpening: nr, damping in low-detail areas
    float artifacts = 0.0f;                // adaptive sharpening: a, damping of large luminance changes
    float colour_correction = 0.0f;        // adaptive sharpening: cc, share of the source hue kept
    uint16_t *blurred_luminance = nullptr; // adaptive sharpening: the luminance picture, box-blurred
    float exponent = 0.0f;                 // exponent e of the power table (i / 65535)^e a table stage fills
                                           // (gradient mask: of the mask table)
    float blend_strength = 0.0f;           // share of the processed picture blended over the source: gradient
                                           // blend k at mask 65535, Gauss aura s of its screen blend
    const uint16_t *processed = nullptr;   // gradient blend: the processed picture blended in by the mask
    float *float_luminance = nullptr;      // gradient mask: luminance of every pixel as a float 0..1
    // --- end of gradient sharpening ---

    // --- Sharpen and SubSharpen ---
    float sharpen_strength = 0.0f;         // Sharpen: share d of the stretched pixel; SubSharpen: strength e
    float sharpen_extreme_share = 0.0f;    // SubSharpen: q, how far the stretch bounds reach toward the extremes
    // --- end of sharpen and subsharpen ---

    // --- Kernel sharpening ---
    float psf_source_mix = 0.0f;           // share of the detail picture in the differences of the PSF estimate
    float pass_strength = 0.0f;            // strength Y of one pass
    float artefact_protection = 0.0f;      // f of the luminance-change limiter (0: off)
    float flat_damping = 0.0f;             // g: the effect is weighted by 1 - g + g sqrt(detail)
    uint16_t *detail = nullptr;            // detail picture: mean absolute difference to the 8 neighbours
    float *psf_table = nullptr;            // PSF estimate, 101 x 101, entry (dy + 50) * 101 + dx + 50
    int32_t *kernel_weights = nullptr;     // kernel weights 0..255, same layout as the PSF table
    int32_t *span_first = nullptr;         // per kernel row dy + 50: first dx with a weight above 0
    int32_t *span_last = nullptr;          // per kernel row dy + 50: last such dx (below the first: empty row)
    // --- end of kernel sharpening ---

    // --- Soft detail and contrast family ---
    float soft_strength = 0.0f;            // signed strength s of the member; its sign inverts the guide
    float tone_exponent = 0.0f;            // luminance contrast: exponent of the power table
    float border_values[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // soft border light: 1 - left, right, top, bottom slider
    int16_t *guide_plane = nullptr;        // guide plane(s), width x height values 0..32767 each, red first
    // --- end of soft detail and contrast family ---

    // --- Local threshold, local white balance and look building blocks ---
    float threshold_share = 0.0f;          // local black and white: share of the window's luminances below the threshold
    float balance_strength = 0.0f;         // local white balance: strength of the correction 0..0.45
    float flatten_exponent = 0.0f;         // flatten luminance: exponent of the power curve of the working copy
    uint16_t *flatness_map = nullptr;       // flatten luminance: 0..65535 per pixel, high in smooth regions
    uint16_t *grey_map = nullptr;          // flatten luminance: (R + G + B) / 3 of the source per pixel
    // --- end of local threshold, local white balance and look building blocks ---

    // --- Non-local-means colour and masked sharpening ---
    // --- end of non-local-means colour and masked sharpening ---

    // --- HDR weight maps: shared (weight encoding, table-driven operators) ---
    float weight_gain = 0.0f;              // (2 p[2][0])^3
    float day_night = 0.0f;                // p[3][0]: luminance of the day-night factor's peak
    float exposure_gamma = 0.0f;           // p[5][0]: exponent of the exposure-adjusted luminance
    float bilateral_power = 0.0f;          // (1 - p[1][0]) 1.99 + 0.001 (loglinear: 1.999)
    uint16_t weight_value = 0;             // the average operator's constant weight
    uint16_t *weight_table = nullptr;      // 65,536 weights by index
    // --- end of HDR weight maps: shared ---

    // --- HDR weight maps: range-weighted windowed family ---
    uint16_t *lum_plane = nullptr;         // a luminance value per pixel
    void *pair_plane = nullptr;            // two 32-bit values per pixel
    float *power_table = nullptr;          // 524,288 values (loglinear)
    // --- end of HDR weight maps: range-weighted windowed family ---

    // --- HDR weight maps: detail pair and box blur ---
    float *measure_plane = nullptr;        // per-pixel measure
    float *sum4_plane = nullptr;           // per-pixel sums of four
    // --- end of HDR weight maps: detail pair and box blur ---

    // --- Focus-stacking weight operators ---
    float threshold = 0.0f;                // threshold subtracted from a sharpness measure: focus stacking's,
                                           // resolution-scaled; light painting's c = 0.95 p[1][0] on the edges
    int32_t *weight_sum = nullptr;         // pyramid accumulator, one sum per full-size pixel
    int level_count = 0;                   // divisor of the pyramid's division pass
    // --- end of focus-stacking weight operators ---

    // --- Denoise: average, variance and iterative denoise ---
    float mean_weight = 0.0f;              // subtle average denoise: f, share of the neighbourhood mean (0..1)
    // --- end of denoise: average, variance and iterative denoise ---

    // --- Denoise: erode, dilate and chroma balance ---
    const float *morph_weights = nullptr;  // erode/dilate: 41 x 41 neighbour weights, entry (dy + 20) * 41 + dx + 20
    int iterations = 0;                    // chroma balance: chroma steps per pixel, 1..20
    // --- end of denoise: erode, dilate and chroma balance ---

    // --- Denoise: artifact removal, median and gap fill ---
    float falloff = 0.0f;                  // artifact removal: d = 1 - p[0][0], exponent 1 + 8 d of the scale weights
    int scale_count = 0;                   // artifact removal: L = trunc(1 + 8 p[1][0]), the scales beyond the pixel
    float gap_threshold = 0.0f;            // gap fill: threshold s_j of the running iteration (luminance 0..1)
    float mean_share = 0.0f;               // gap fill: m_j, weight of the window mean against its median
    int median_only = 0;                   // median: 1 when strength and curve are 1 everywhere (the plain median)
    int curve_flat = 0;                    // median: 1 when the curve has one value everywhere (no table is filled)
    float curve_value = 0.0f;              // median: that value, 0..1
    uint16_t *saved_rows = nullptr;        // median in place: the rows around each task's range (two per task, in
                                           // queue order), then three rows of its own per task of a block
    int saved_row_tasks = 0;               // median in place: tasks of the pass (rows of the first part / 2)
    // --- end of denoise: artifact removal, median and gap fill ---

    // --- Denoise: windowed smoothing ---
    float smooth[3] = {0.0f, 0.0f, 0.0f};  // channel smoothing: strengths of red, green and blue, 0..1
    float smoothsharp = 0.0f;              // image smoothing: exponent e of the difference power, 0.002..2
    // --- end of denoise: windowed smoothing ---

    // --- Denoise: windowed denoise ---
    // --- end of denoise: windowed denoise ---

    // --- Denoise: sky and colour smoothing, noise recovery ---
    // --- end of denoise: sky and colour smoothing, noise recovery ---

    // --- Tone mapping: windowed operators ---
    float licomp = 0.0f;                   // light compression p[2][0]; the LI builder's block: its exponent q
    float epmultiplier = 0.0f;             // the EP builder's block: edge-protect multiplier m (exponent in licomp)
    float macro_detail = 0.0f;             // "Makrodetail" p[3][0], kept but read by no stage
    float micro_detail = 0.0f;             // "Mikrodetail" p[4][0], kept but read by no stage
    // --- end of tone mapping: windowed operators ---

    // --- Tone mapping: iterative and Retinex ---
    int rxstride = 0;                      // Retinex: samples between two values of a line (Gaussian), else 3
    float rxweight = 0.0f;                 // Retinex: 1 / S, the weight of one scale
    float rxrange = 0.0f;                  // Retinex: range of the final normalisation
    float rxstrength = 0.0f;               // Retinex: strength, factor of the brightness-weight table
    float rxminimum = 0.0f;                // Retinex: minimum of the final normalisation
    int rxlinelength = 0;                  // Retinex: samples per line of the Gaussian stage
    int rxchannel = 0;                     // Retinex: channel of the RGB preparation and sum stages
    int rxlinestep = 0;                    // Retinex: distance between the first samples of two lines
    const float *rxcoefs = nullptr;        // Retinex: B, b0, b1, b2, b3 of the current scale
    const float *rxin = nullptr;           // Retinex: input plane of the Gaussian and sum stages
    float *rxout = nullptr;                // Retinex: output plane of the Gaussian stage
    float *rxbuffer = nullptr;             // Retinex: preparation plane, then the sums (3 per pixel)
    uint16_t *rxresult = nullptr;          // Retinex: the 16-bit Retinex picture
    float *rxlines = nullptr;              // Retinex: the Gaussian's work array of each task slot
    int rxlinecapacity = 0;                // Retinex: floats per work array (a multiple of 8)
    // --- end of tone mapping: iterative and Retinex ---

    // --- Geometry: vignette, lens and light operators ---
    float centre_x = 0.0f;                 // centre of a radial operator, a fraction of the width
    float centre_y = 0.0f;                 // ... and of the height
    float roundness = 0.0f;                // q: 1 an ellipse that follows the frame, 0 a circle
    float effect_colour[3] = {0.0f, 0.0f, 0.0f}; // tint, frame or neon colour, red, green, blue 0..1
    float vignette_strength = 0.0f;        // vignette: s = 3.9 (p[0][0] - 0.5)
    float border_width = 0.0f;             // border: frame width b, a fraction of the longer side
    float centre_lift = 0.0f;              // centre light: c = 2 p[0][0] - 1
    float edge_drop = 0.0f;                // centre light: d = 1 - 2 p[1][0]
    float lens_depth = 0.0f;               // lens correction: k, 0..9.5
    float lens_slider = 0.0f;              // lens correction: the distortion slider, 0.5 none
    float shift_depth = 0.0f;              // chromatic shift: 8 r
    float channel_offsets[3] = {0.0f, 0.0f, 0.0f}; // chromatic shift: o of red, green and blue
    float aberration_strength = 0.0f;      // chromatic aberration: k = 20 p[1][0]
    const uint16_t *effect_picture = nullptr; // Gauss aura: the blurred copy; light painting: the edge picture
    uint16_t *accumulator = nullptr;       // light painting: the accumulated light, then the result
    float stroke_gain = 0.0f;              // light painting: a_i of the running stroke
    float light_saturation = 0.0f;         // light painting: f = 1 - 2 p[2][0]
    float light_intensity = 0.0f;          // light painting: e; neon light: I = 5 p[0][0]
    float picture_brightness = 0.0f;       // light painting: k = p[4][0]
    int16_t *glow_mask = nullptr;          // neon light: mask 0..32767 per pixel
    // --- end of geometry: vignette, lens and light operators ---

    // --- Geometry: warps, mirrors and RAW geometry ---
    const SWarpMapping *warp = nullptr; // the mapping's constants (engine/operators/geometry/MP_calccl_warp.h)
    // --- end of geometry: warps, mirrors and RAW geometry ---

    // --- Geometry: blurs, focus, tilt-shift, bloom and bokeh ---
    const SGeometryBlur *geometry_blur = nullptr; // the running entry's values (engine/operators/geometry/MP_calccl_blurs.h)
    // --- end of geometry: blurs, focus, tilt-shift, bloom and bokeh ---

    // --- Colour blends, colour effects and per-channel levels ---
    float colour_strength = 0.0f;          // colour mix: s; colour tint: k; original blend: a = 2 p[0][0] - 1
    float mix_colour[3] = {0.0f, 0.0f, 0.0f}; // colour mix: Q; colour filter: the filter colour F
    float mix_gain = 0.0f;                 // colour mix: K = s / (Q . lum + 0.001)
    float colour_share = 0.0f;             // colour filter: k = 1 - grey share
    float effect_value = 0.0f;             // solarise: frequency e; red eyes: threshold r_t; under water: depth d
    float level_black[3] = {0.0f, 0.0f, 0.0f};   // weighed RGB: black level l per channel, 0..1
    float level_stretch[3] = {0.0f, 0.0f, 0.0f}; // weighed RGB: stretch factor s = 1 / (1 - l) per channel
    float rgb_black[3] = {0.0f, 0.0f, 0.0f};    // RGB transform: black point b per channel
    float rgb_white[3] = {0.0f, 0.0f, 0.0f};    // RGB transform: white point w per channel
    float rgb_exponent[3] = {0.0f, 0.0f, 0.0f}; // RGB transform: exponent e per channel
    // --- end of colour blends, colour effects and per-channel levels ---

    // --- Hue sectors and HSV adjustment ---
    // (The HSV adjustments' hue turn u = p[0][0] - 0.5 and saturation offset
    // 2 p[1][0] - 1 are hue_shift and saturation_shift below.)
    float sector_values[6] = {0, 0, 0, 0, 0, 0}; // red to magenta: hue exposure gains 2v - 1, hue shift angles 360v - 180, greyscale weights 2v
    float value_shift = 0.0f;              // HSV adjustments: value offset 2 p[2][0] - 1
    float hue_selectivity = 0.0f;          // selective HSV adjustment: t = p[3][0]^0.1 x 0.4 + 0.55
    float reference_colour[3] = {0.0f, 0.0f, 0.0f}; // selective HSV adjustment: reference colour, red, green, blue 0..1
    // --- end of hue sectors and HSV adjustment ---

    // --- Artistic operators: drawings, reliefs and paintings ---
    float line_exponent = 0.0f;            // pencil and comic drawing: e of the difference weight (|d| / 65535)^(e + 0.001)
    float stroke_exponent = 0.0f;          // pencil drawing: s of the stroke table (i / 65535)^s
    float solarise_factor = 1.0f;          // comic painting: k of the folded brightness, 1..3
    float posterise_step = 0.0f;           // comic painting: q, the posterise step 0.005..0.302
    float line_colour[3] = {0.0f, 0.0f, 0.0f}; // comic painting: colour of the edge lines, red, green, blue 0..1
    float light[3] = {0.0f, 0.0f, 0.0f};   // relief family: light vector x, y, z (z > 0)
    float relief_gain = 0.0f;              // relief family: gain G of the slope (1, 10 or 40)
    float reflector_colour[3] = {0.0f, 0.0f, 0.0f}; // reflector: colour k of the reflection, 0..1
    float tint_strength = 0.0f;            // soft relief: t, share of the tint
    float tint_colour[3] = {0.0f, 0.0f, 0.0f}; // soft relief: tint colour k, 0..1
    const int32_t *region_labels = nullptr; // painting, oil picture: region number of every pixel
    const int64_t *region_sums = nullptr;  // painting, oil picture: red, green, blue sums and pixel count per region
    // --- end of artistic operators: drawings, reliefs and paintings ---
    // --- Artistic operators: film grain ---
    int16_t *noise = nullptr;              // grain: signed noise picture, one value per pixel (of the level)
    uint16_t *grain_map = nullptr;         // grain: accumulated map(s), 32639 = no grain; analogue grain: 7 per pixel
    int amplitude = 0;                     // grain: noise amplitude (added grain a, fractal grain t)
    int noise_shift = 0;                   // added grain: the noise is held shifted left by this many bits
    int level_width = 0;                   // fractal grain: row length of the level being built
    const uint16_t *texture = nullptr;     // analogue grain: green channel of the grain texture, row-major
    int texture_width = 0;                 // analogue grain: size of the grain texture
    int texture_height = 0;
    float cell_size = 0.0f;                // analogue grain: cell half-size L before the per-map shrinking
    float cell_amplitude = 0.0f;           // analogue grain: amplitude per map, A / 7
    int grain_weights[3] = {0, 0, 0};      // analogue grain: trunc(16384 x colour factor) of red, green, blue
    // --- end of artistic operators: film grain ---
    // --- Artistic operators: palettes and generated pictures ---
    float palette_weights[8] = {0, 0, 0, 0, 0, 0, 0, 0}; // colour palette / spectrum: 2 p[k][0] - 1 of the eight colours
    float hue_shift = 0.0f;                // psychedelic colours: h = p[0][0] - 0.5, a fraction of a turn
    float saturation_shift = 0.0f;         // psychedelic colours: d = 2 p[1][0] - 1
    float hue_spread = 0.0f;               // psychedelic colours: q = 10 p[2][0], turns per luminance step
    int fractal_limit = 0;                 // Mandelbrot: iteration limit N, 16..10000
    double fractal_zoom = 1.0;             // Mandelbrot: zoom Z, 1..100
    double fractal_centre[2] = {0.0, 0.0}; // Mandelbrot: centre cx, cy of the view
    float ramp_offset = 0.0f;              // Mandelbrot: offset o = 2 p[2][0] of the brightness ramp
    float fractal_colour[3] = {0.0f, 0.0f, 0.0f}; // Mandelbrot: colour divided by its largest component
    float doppler_sigma = 0.0f;            // Doppler: width sigma of the distance weights, r (0.5 p[1][0] + 0.5)
    float doppler_share = 0.0f;            // Doppler: share a = p[1][0]^0.75 of the distance weighting
    // --- end of artistic operators: palettes and generated pictures ---
    // --- Artistic operators: ornament, rain, stars, bubbles and mosaics ---
    uint16_t *dot_map = nullptr;           // ornament: the dots' domes, one value per pixel (0 = none)
    const float *dot_radius = nullptr;     // ornament: radius of dot i
    const float *dot_amplitude = nullptr;  // ornament: vertical amplitude of dot i
    float curve_frequency[6] = {0, 0, 0, 0, 0, 0}; // ornament: f1..f6 of the curves
    float curve_count = 0.0f;              // ornament: t, curves i = 0 .. int(t) - 1
    float curve_extent = 0.0f;             // ornament: scale e of the curves
    float wind_slope = 0.0f;               // rain: columns a streak moves per row, (p[2][0] - 0.5) 2
    float horizon = 0.0f;                  // stars: the stars fade out toward row height x horizon
    float sky_direction[3] = {0.0f, 0.0f, 0.0f}; // stars: unit direction of the sky colour (+ 0.001 each)
    const uint16_t *tiles = nullptr;       // mosaics: the tile store, tile after tile
    int tile_count = 0;                    // mosaics: tiles in the store
    int tile_width = 0;                    // mosaics: size of a tile (and of a cell)
    int tile_height = 0;
    float colour_adaption = 0.0f;          // mosaics: f, share of the cell's mean colour
    // --- end of artistic operators: ornament, rain, stars, bubbles and mosaics ---
    // --- Artistic operators: structure and light textures ---
    const SStructureValues *structure = nullptr; // the running entry's values (artistic/MP_calccl_structure.h)
    // --- end of artistic operators: structure and light textures ---
    // --- Artistic operators: marks (dots, strokes, dabs and brushes) ---
    const SMarkValues *marks = nullptr; // the running entry's values (artistic/MP_calccl_marks.h)
    // --- end of artistic operators: marks ---

    // Sets the pictures of an operator call: size, source, destination and
    // bytes per pixel of each.
    void SetPictures(unsigned w, unsigned h, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                     unsigned dstItemSize)
    {
        width = static_cast<int>(w);
        height = static_cast<int>(h);
        source = src;
        destination = dst;
        source_item_size = static_cast<int>(srcItemSize);
        destination_item_size = static_cast<int>(dstItemSize);
    }

    // Samples from one pixel to the next, and the first pixel of row y.
    size_t SourceStep() const { return static_cast<size_t>(source_item_size) / sizeof(uint16_t); }
    size_t DestinationStep() const { return static_cast<size_t>(destination_item_size) / sizeof(uint16_t); }
    const uint16_t *SourceRow(int y) const
    {
        return source + static_cast<size_t>(y) * static_cast<size_t>(width) * SourceStep();
    }
    uint16_t *DestinationRow(int y) const
    {
        return destination + static_cast<size_t>(y) * static_cast<size_t>(width) * DestinationStep();
    }
    // The first sample of pixel (x, y).
    const uint16_t *SourcePixel(int x, int y) const
    {
        return SourceRow(y) + static_cast<size_t>(x) * SourceStep();
    }
    uint16_t *DestinationPixel(int x, int y) const
    {
        return DestinationRow(y) + static_cast<size_t>(x) * DestinationStep();
    }
};

extern TaskFuncParams TaskParams;
extern STaskParamsV TaskParamsV;

// A TaskFuncParams with the block and auxiliary pointers of an operation set
// and every other word cleared: the start of every stage.
TaskFuncParams MP_MakeTaskParams(void *block, void *aux);

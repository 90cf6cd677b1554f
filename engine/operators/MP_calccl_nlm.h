#pragma once
// The float copy shared by the non-local-means operators (luminance and
// colour sharpening, the masked sharpener and the denoisers).
//
// A non-local-means pixel compares the patch around it with the patches of
// every candidate of its search window, so each source value is read many
// hundred times. The operators therefore read a float copy of the picture
// instead of the 16-bit source: four planes of width x height floats (red,
// green, blue, luminance), each stored column by column, so that pixel
// (x, y) is entry x * height + y of its plane. A task walks its columns from
// the top; in this layout the pixels below each other, their patches and their
// candidates lie next to each other in memory, and eight pixels of a column
// can be computed at once, lane by lane with the arithmetic of one.
//
// The planes lie in the engine's scratch buffer between two zeroed margins:
// the lanes of a candidate whose patch leaves the picture read up to search
// radius + patch radius + 7 entries beyond the planes (and discard what they
// read), which the margins keep inside the buffer.

#include "engine/core/MP_params.h"
#include "engine/core/MP_taskparams.h"

#include <cstddef>

// Largest search and patch radius any task over the copy may use.
constexpr int MP_NLM_MAX_SEARCH_RADIUS = 40;
constexpr int MP_NLM_MAX_PATCH_RADIUS = 5;
// Zeroed floats before and after the planes.
constexpr size_t MP_NLM_COPY_MARGIN = 64;
static_assert(MP_NLM_COPY_MARGIN >= MP_NLM_MAX_SEARCH_RADIUS + MP_NLM_MAX_PATCH_RADIUS + 8);

// Read access to the four planes of a float copy.
struct MP_NlmPlanes
{
    const float *r;
    const float *g;
    const float *b;
    const float *y;
    int width;
    int height;

    MP_NlmPlanes(const float *copy, int w, int h) : width(w), height(h)
    {
        const size_t plane = static_cast<size_t>(w) * static_cast<size_t>(h);
        r = copy;
        g = copy + plane;
        b = copy + 2 * plane;
        y = copy + 3 * plane;
    }
    size_t at(int x, int row) const { return static_cast<size_t>(x) * static_cast<size_t>(height) + row; }
};

// Bytes of the scratch buffer the float copy of a width x height picture
// takes, margins included: the largest working copy any operator asks for,
// which a full-size run reserves when it starts. 0 for an empty picture.
size_t MP_NlmFloatCopyBytes(int width, int height);

// Takes the scratch buffer for the float copy of a width x height picture,
// zeroes its margins and returns the first entry of the red plane; null (and
// nothing changed) when the buffer cannot be had.
float *MP_NlmFloatCopyBuffer(int width, int height);

// The weight table of every non-local-means operator: MP_temp_table[j] =
// exp(-(j/65535)^2 / h^2) for the entries first..end-1 (within 0..65535),
// with h the filter width. Weights below the smallest normal float are
// stored as 0.
void MP_FillNlmWeightTable(int first, int end, float filterWidth);

// Row task of the copy: for the rows of its range, writes the channels of
// block->source as v * (1/65535) and the luminance (lumr r + lumg g) + lumb b
// of the record in word 5 into the planes at block->float_copy.
void MP_TaskPreFloatCopy_calcPixelNlm(TaskFuncParams params);

// Filter width h = 0.000001 + (factor s^2 f) (1 - (1 - f)^0.5) of strength s
// at preview scaling factor f (factor 0.09 luminance, 0.27 colour operators).
float MP_NlmFilterWidth(float factor, float strength, float scale);

// Table pre-pass of every non-local-means operator, over an index range
// within 0..65536: the weight table from block->filter_width and the mix
// curve of parameter row block->curve_row (six points, x at the even places)
// into MP_temp2_table, clamped to 0..1.
void MP_TaskPreNlmTables(TaskFuncParams params);

// Quality index trunc(9 q + 0.1), clamped to 0..9, and the patch and search
// radius it selects from an operator's tables.
struct MP_NlmQuality
{
    int index;
    int patch_radius;
    int search_radius;
};
MP_NlmQuality MP_NlmQualityOf(float quality, const int (&patch)[10], const int (&search)[10]);

// Main pass of the luminance patch tasks in column blocks: B = max(1, unit x
// trunc(width / (64 n))) blocks (unit 1 or 5), so a picture narrower than
// 64 n columns is one block whatever the unit; block b covers the
// columns trunc(width b / B) .. trunc(width (b + 1) / B), its n tasks take the
// columns x0 + r, x0 + r + n, ... over all rows. Waits after each block and
// reports progress (b + 1) / B after every block, also an empty one.
void MP_RunNlmColumnBlocks(MP_TaskFunction task, TaskFuncParams params, int width, int height, int unit = 1);

// Main pass of the colour tasks in row blocks: B = max(1, trunc(height /
// (16 n))) blocks of n row ranges each; waits after each block and reports
// progress after every block when the quality index is above 4, otherwise
// after blocks 0, 4, 8, ...
void MP_RunNlmRowBlocks(MP_TaskFunction task, TaskFuncParams params, int height, int quality);

// ---- Entries -----------------------------------------------------------------
// Rows and tasks of a luminance operator (sharpening or denoising).
struct MP_NlmLumOperator
{
    int strengthRow;
    int qualityRow;
    int curveRow;
    int layerRow;
    int geometryRow;
    const int (&patch)[10];    // patch radius by quality index
    const int (&search)[10];   // search radius by quality index
    int blockUnit;             // column blocks per 64 n columns: 1 or 5
    MP_TaskFunction tables;    // table pre-pass
    MP_TaskFunction floatCopy; // float pre-pass
    MP_TaskFunction k1, k2, k1Reduced, k2Reduced;
};

// The luminance operator's entry: float copy (scratch buffer), region shapes
// of the geometry row, filter width h = 0.000001 + (0.09 s^2 f) (1 - (1 -
// f)^0.5), tables, float copy, the patch tasks in column blocks. The tasks
// read only the float copy, so source and destination may be one picture.
// -1 when the float copy or the region shapes cannot be had (destination
// untouched), otherwise 0.
int MP_RunNlmLumOperator(const MP_NlmLumOperator &op, unsigned width, unsigned height, const uint16_t *src,
                         uint16_t *dst, unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

// The masked operator: the luminance operator (rows 0, 1, 7, 8, 9) into a
// picture of its own, then the detail mask of the source (p[2][0]
// sensitivity, p[3][0] blur, p[4][0] bias, p[5][0] invert, p[6][0] show)
// blended in by `blend` with the gain 0.75 s + 1. -1 when a buffer or the
// region shapes cannot be had (destination untouched), otherwise 0.
int MP_RunNlmMaskedOperator(const MP_NlmLumOperator &op, MP_TaskFunction blend, unsigned width, unsigned height,
                            const uint16_t *src, uint16_t *dst, unsigned srcItemSize, unsigned dstItemSize,
                            MP_Params *p);

// Mask blend task over row ranges: destination = source + ((k (T - source))
// >> 14) with k = (trunc(256 mask_gain) mask) >> 10, T the processed picture
// (second_picture), clamped to 0..65535; pixels outside every region shape
// of geometry_row keep the source.
void MP_TaskNlmMaskBlend(TaskFuncParams params);

// Rows and tasks of a colour operator: p[0][0] strength, p[1][0] quality, p[2]
// curve, p[3] layer row, p[4] geometry row; the HD quality tables.
struct MP_NlmColourOperator
{
    MP_TaskFunction tables;
    MP_TaskFunction floatCopy;
    MP_TaskFunction full, reduced;
};

// The colour operator's entry: as the luminance entry with h = 0.000001 +
// (0.27 s^2 f) (1 - (1 - f)^0.5) and the main pass in row blocks.
int MP_RunNlmColourOperator(const MP_NlmColourOperator &op, unsigned width, unsigned height, const uint16_t *src,
                            uint16_t *dst, unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

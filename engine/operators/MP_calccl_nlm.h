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

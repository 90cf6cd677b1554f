#pragma once
// The record through which the exposure series hands one merge pass to the
// engine: the size of the pass, the pictures and weight maps of the active
// exposure, the picture to merge from, the result to write and the float
// bitmap of the 32-bit merge.
//
// A plain structure: the writer clears it (MP_HDR_DATA data{} or memset to
// zero), sets what the pass needs and keeps every buffer alive until the jobs
// reading it have ended. The record owns nothing it points to. Pictures are
// interleaved 16-bit RGB, rows top to bottom without padding; weight maps hold
// one value per pixel in the same order.
//
// The per-exposure fields are parallel arrays with room for one exposure:
// slot 0 is the only slot, and every engine function reads slot 0 only.
//
// Readers take the record with a half-open row range and write only the rows
// of their range, so jobs on disjoint ranges share one record without a lock.

#include <cstdint>
#include <type_traits>

// FreeImage's bitmap handle. FreeImage.h declares it as a struct of the same
// name, so this declaration and the library's agree and the engine needs no
// FreeImage header.
struct FIBITMAP;

#define MP_HDR_SLOTS 1

struct MP_HDR_DATA
{
    int32_t width;                      // pixels per row of every buffer of the pass
    int32_t height;                     // rows of every buffer of the pass
    uint16_t *exposure[MP_HDR_SLOTS];   // the exposure's working picture
    uint16_t *aweight[MP_HDR_SLOTS];    // its automatic weight map, 0..65,535
    int16_t *mweight[MP_HDR_SLOTS];     // its painted manual weight map, a signed offset
    uint16_t *master;                   // the picture the series' merge copies into result
    uint16_t *result;                   // the series' result picture; merge and heat map write it
    float previewscalingfactor;         // 1.0 on a full-size pass, else the preview scaling factor
    FIBITMAP *fibitmap;                 // float RGB bitmap (three 32-bit floats per pixel) of the 32-bit merge
};

static_assert(std::is_trivial_v<MP_HDR_DATA> && std::is_standard_layout_v<MP_HDR_DATA>,
              "the fusion record is a plain structure that is cleared byte by byte");

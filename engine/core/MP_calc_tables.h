#pragma once
// Working tables shared by the engine's operators.
//
// An operation fills the tables it needs in its table stage and its later
// stages only read them; nothing else gives them a meaning, and the next
// operation may overwrite them. Only the operation that holds the engine lock
// writes them, except MP_mwtemp_table, MP_litemp_table and MP_eptemp_table,
// which have one writer each (see below) and keep their content between calls.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#define MP_TABLE_SIZE 65536
#define MP_DOUBLE_TABLE_SIZE 131072
#define MP_LOCALEXP_SIZE 1001 // kernel weights for offsets -500..500

extern float MP_temp_table[MP_DOUBLE_TABLE_SIZE];
extern float MP_temp2_table[MP_TABLE_SIZE];
extern float MP_temp3_table[MP_TABLE_SIZE];
extern float MP_temp4_table[MP_DOUBLE_TABLE_SIZE];
extern float MP_temp5_table[MP_TABLE_SIZE];
extern int MP_itemp_table[MP_DOUBLE_TABLE_SIZE];
extern int MP_itemp2_table[MP_TABLE_SIZE];

// A table of MP_TABLE_SIZE entries that depend on the index alone: entry(i)
// for every i, computed once on first use and kept. Table tasks copy their
// ranges of it into the working tables above instead of computing the same
// values on every run. Each call site passes a lambda of its own, which is
// what names the table.
template <typename Entry>
const float *MP_FixedTable(Entry entry)
{
    static const std::vector<float> table = [&entry] {
        std::vector<float> t(MP_TABLE_SIZE);
        for (int i = 0; i < MP_TABLE_SIZE; ++i)
            t[static_cast<size_t>(i)] = entry(i);
        return t;
    }();
    return table.data();
}

// Copies entries [first, end) of a table of MP_TABLE_SIZE entries, the range
// held to the table.
inline void MP_CopyTableRange(float *to, const float *from, int first, int end)
{
    first = std::max(first, 0);
    end = std::min(end, MP_TABLE_SIZE);
    if (end > first)
        std::memcpy(to + first, from + first, static_cast<size_t>(end - first) * sizeof(float));
}

// Kernel weights of the windowed operators: the weight of offset (dx, dy) lies
// at localexp[dy + 500][dx + 500]. Written by the kernel-row stage of the
// operator that runs.
//
// The relief operators use only its first two rows, as two one-dimensional
// tables of the offsets j = -50..50: the signed slope weight w(j) at
// localexp[0][50 + j] and |w(j)| at localexp[1][50 + j]. Their radii are held
// to 50 (MP_RELIEF_REACH) so that no offset falls before a row's start.
extern float localexp[MP_LOCALEXP_SIZE][MP_LOCALEXP_SIZE];

// Tone-mapping light-compression and edge-protection tables, rebuilt by their
// two builders only when their inputs change; zero before the first build.
extern float MP_litemp_table[MP_TABLE_SIZE];
extern float MP_eptemp_table[MP_TABLE_SIZE];

// The fusion's manual-weight table: entry s + 32768 for a signed 16-bit
// sample s. Written only by the fusion's table builder; zero until then.
extern int16_t MP_mwtemp_table[MP_TABLE_SIZE];

// Shaped interpolation weights, 1.0 = 16,384: entry i is the weight of the
// fraction i / 65,535 for the curve last chosen with MP_UI_CalcZoomTable.
// Read by the aligning samplers; filled at engine start and when the display
// quality changes.
extern int MP_izoomtable[MP_TABLE_SIZE];

// Read-only tables built once by the engine start.
extern float MP_exp_table[MP_TABLE_SIZE];   // e^(-i / 65535)
extern float MP_sqrt_table[MP_TABLE_SIZE];  // sqrt(i / 65535)
extern float MP_qurt_table[MP_TABLE_SIZE];  // (i / 65535)^(1/4)
extern float MP_log2_table[MP_TABLE_SIZE];  // log2(1 + i / 65535); entry 0, which would be 0, is 0.001
// Entry i + 65536 for i = -65536..65535 is i clamped to -32767..32767, so a
// signed sum is clamped by one lookup.
extern int16_t MP_brtemp_table[MP_DOUBLE_TABLE_SIZE];

// Built-in pictures (RGB48) drawn from by the colour and position pickers.
#define MP_COLORCIRCLE_SIZE 80
#define MP_MANDELBROT_SIZE 250
extern uint16_t MP_pic_colorcicle[MP_COLORCIRCLE_SIZE * MP_COLORCIRCLE_SIZE * 3];
extern uint16_t MP_pic_mandelbrot[MP_MANDELBROT_SIZE * MP_MANDELBROT_SIZE * 3];

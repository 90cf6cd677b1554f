#pragma once
// Working tables shared by the engine's operators.
//
// An operation fills the tables it needs in its table stage and its later
// stages only read them; nothing else gives them a meaning, and the next
// operation may overwrite them. Only the operation that holds the engine lock
// writes them, except MP_mwtemp_table, MP_litemp_table and MP_eptemp_table,
// which have one writer each (see below) and keep their content between calls.

#include <cstdint>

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

// Kernel weights of the windowed operators: the weight of offset (dx, dy) lies
// at localexp[dy + 500][dx + 500]. Written by the kernel-row stage of the
// operator that runs.
extern float localexp[MP_LOCALEXP_SIZE][MP_LOCALEXP_SIZE];

// Tone-mapping light-compression and edge-protection tables, rebuilt by their
// two builders only when their inputs change; zero before the first build.
extern float MP_litemp_table[MP_TABLE_SIZE];
extern float MP_eptemp_table[MP_TABLE_SIZE];

// The fusion's manual-weight table: entry s + 32768 for a signed 16-bit
// sample s. Written only by the fusion's table builder; zero until then.
extern int16_t MP_mwtemp_table[MP_TABLE_SIZE];

/*
 * Provides the single storage of the tables and built-in pictures that the operators share.
 * Without initialisers, static storage starts as zeros, so a table read before it is filled yields
 * zeros.
 */
#include "engine/core/MP_calc_tables.h"

float MP_temp_table[MP_DOUBLE_TABLE_SIZE];
float MP_temp2_table[MP_TABLE_SIZE];
float MP_temp3_table[MP_TABLE_SIZE];
float MP_temp4_table[MP_DOUBLE_TABLE_SIZE];
float MP_temp5_table[MP_TABLE_SIZE];
int MP_itemp_table[MP_DOUBLE_TABLE_SIZE];
int MP_itemp2_table[MP_TABLE_SIZE];
// 1001 x 1001 floats, about 4 MB.
float localexp[MP_LOCALEXP_SIZE][MP_LOCALEXP_SIZE];
float MP_litemp_table[MP_TABLE_SIZE];
float MP_eptemp_table[MP_TABLE_SIZE];
int16_t MP_mwtemp_table[MP_TABLE_SIZE];
int MP_izoomtable[MP_TABLE_SIZE];
float MP_exp_table[MP_TABLE_SIZE];
float MP_sqrt_table[MP_TABLE_SIZE];
float MP_qurt_table[MP_TABLE_SIZE];
float MP_log2_table[MP_TABLE_SIZE];
int16_t MP_brtemp_table[MP_DOUBLE_TABLE_SIZE];
uint16_t MP_pic_colorcicle[MP_COLORCIRCLE_SIZE * MP_COLORCIRCLE_SIZE * 3];
uint16_t MP_pic_mandelbrot[MP_MANDELBROT_SIZE * MP_MANDELBROT_SIZE * 3];

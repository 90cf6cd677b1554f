#pragma once
// Geometric rearrangements of whole engine buffers: mirror (left-right) and
// flip (top-bottom) in place, for RGB48 pictures and one-byte-per-pixel
// bitmaps, and a polar rotation of an RGB48 picture about a chosen centre with
// optional zoom and twist. Mirror and flip together turn a picture by 180
// degrees.
//
// All of them run as tasks on the task engine and return when the picture is
// complete.

#include "engine/core/kernelthreads.h"

#include <cstdint>

// Mirror and flip tasks skip their rows when the engine's cancel request is
// raised, so a cancelled call can leave the picture partly transformed.
// A missing picture or a size below 1 changes nothing.
void MP_MT_MirrorImageBuffer_ushort3(uint16_t *picture, int width, int height);
void MP_MT_FlipImageBuffer_ushort3(uint16_t *picture, int width, int height);
void MP_MT_MirrorImageBuffer_uchar(uint8_t *bitmap, int width, int height);
void MP_MT_FlipImageBuffer_uchar(uint8_t *bitmap, int width, int height);

void MP_MT_task_MirrorImageBuffer_ushort3(TaskFuncParams params);
void MP_MT_task_FlipImageBuffer_ushort3(TaskFuncParams params);
void MP_MT_task_MirrorImageBuffer_uchar(TaskFuncParams params);
void MP_MT_task_FlipImageBuffer_uchar(TaskFuncParams params);

// Rotates source into target about (centreX x width, centreY x height).
// Angles run from +x toward +y (downward): content at angle a lands at
// a - 2 pi (turn - 0.5), so turn 0.5 keeps the picture upright and every 0.25
// is a quarter turn. twist 0.5 adds nothing; below it every pixel turns a
// further (0.5 - twist) x 0.01 radian per pixel of radius. The source radius
// is the target radius x 0.9995 / (1 + zoom): a positive zoom enlarges, and
// every real rotation enlarges very slightly so that no edge pixel samples
// outside. Outside the picture the plain rotation gives black; with
// `seamless` non-zero the picture repeats endlessly instead.
//
// Source and target may be the same buffer. Turning by whole turns without
// twist and zoom leaves the picture exactly as it is. The sine values stay in
// MP_temp_table[0..65535] afterwards.
//
// Returns 0; -1 with the target unchanged when the working picture cannot be
// allocated, a picture is missing, or a seamless rotation's picture has more
// than 2^31 - 1 samples (beyond the wrapping sampler's offsets). A cancelled
// call returns 0 and leaves the target unchanged.
int MP_UI_RotateBuffer(int width, int height, const uint16_t *source, uint16_t *target, int seamless, float turn,
                       float twist, float zoom, float centreX, float centreY);

void MP_TaskPre1_RotateBuffer(TaskFuncParams params);

// The angle lookup of the 65,536-entry sine tables (T[k] = sin(2 pi k /
// 65535)) that the rotation and the angle operators fill: the index of angle
// a (radians) is int(a x 10430.378), truncated toward zero and taken modulo
// 65,536 by its low 16 bits (so negative angles index from the top), the
// cosine lies a quarter turn (16,384 entries) further. False, with nothing
// written, when the angle is not finite or its index lies beyond the int
// range: such a position has no source and counts as outside the picture.
bool MP_SineTableLookup(const float *table, float angle, float *sine, float *cosine);
void MP_Task_RotateBuffer(TaskFuncParams params);
void MP_Task_RotateBufferSeemless(TaskFuncParams params);

#pragma once
// Image files for the command-line tools: read into and write from the
// engine's 16-bit RGB working pictures through FreeImage.

#include <cstdint>
#include <vector>

struct SToolPicture
{
    int width = 0;
    int height = 0;
    std::vector<uint16_t> pixels; // interleaved 16-bit RGB, top row first
};

// Reads any image FreeImage can read; 8-bit, 16-bit and float RGB go through
// the engine's conversions, everything else is brought to 16-bit RGB first.
bool LoadToolPicture(const char *path, SToolPicture &picture);

// Writes a 16-bit RGB file (or 8-bit when the format has no 16-bit form, such
// as JPEG), the format chosen by the file's extension, with FreeImage's save
// flags of that format.
bool SaveToolPicture(const char *path, const SToolPicture &picture, int flags = 0);

// A 16-bit test picture: smooth shading, fine detail and a little noise.
SToolPicture MakeToolTestPicture(int width, int height);

// The photograph as the peers' measurements use it: the centre 3:2 crop of
// the picture, resampled to width x height (an area average when it shrinks,
// bilinear when it grows), with seeded sensor-like noise of 0.4 % of full
// scale so that every bit of the 16 carries data.
SToolPicture MakeToolPhoto(const SToolPicture &picture, int width, int height);

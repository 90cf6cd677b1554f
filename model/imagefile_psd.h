#pragma once
// The header check of Photoshop files, a part of CheckImageFile.
//
// FreeImage's PSD reader trusts every length and count a file declares: it
// decodes run-length rows past the end of its row buffer, reads resource
// blocks by the sizes they claim and allocates what the header asks for. So
// a PSD reaches it only when its whole structure holds together: header,
// colour mode data, image resources, layers and masks, and every row of the
// merged picture it decodes.

#include "model/imagefile.h"

#include <cstdint>
#include <functional>

// Exactly count bytes at offset of the file being checked into target, or
// false when the file does not hold them.
using ImageFileRead = std::function<bool(int64_t offset, void *target, int64_t count)>;

// read reads the file of fileSize bytes.
EImageFileCheck CheckPsd(const ImageFileRead &read, int64_t fileSize);

#pragma once
// Reading a 16-bit RGB PNG whose picture data was deflated in pieces, the
// pieces inflated in parallel.
//
// libpng inflates a PNG's picture data on one thread, most of a second for
// a large 16-bit picture. A file the parallel save wrote (model/imagefile/pngdeflate.h)
// holds one zlib stream made of pieces of a fixed size of filtered rows,
// each deflated on its own and ending on a byte boundary with a sync flush:
// each piece can be inflated on its own. Here such a file is read whole, the
// chunks' checksums are checked, the pieces are inflated on the engine's
// pool, the rows unfiltered and turned into the bitmap FreeImage's reader
// makes, with the metadata FreeImage's reader takes of the file (read by it,
// without the pixels). Only files that can be read this way exactly are:
// every other file, and every file that is damaged or does not match the
// pieces, is left to FreeImage's reader, which then reports what it finds.

#include "model/imagefile/imagefile_progress.h"

struct FIBITMAP;

// The picture of the PNG at path as FreeImage_Load(FIF_PNG, path, 0) gives
// it (FIT_RGB16, the same pixels, metadata, profile and resolution); null
// when the file is not a non-interlaced 16-bit RGB PNG of several pieces
// whose chunks carry nothing that changes the pixels, or when anything in it
// does not match (the caller then lets FreeImage read it).
FIBITMAP *LoadPngInPieces(const QString &path, const ImageReadProgress &progress);

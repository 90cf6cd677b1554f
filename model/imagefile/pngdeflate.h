#pragma once
// Writing a PNG whose picture data is deflated in parallel.
//
// FreeImage's PNG writer (libpng and zlib underneath) deflates the whole
// picture on one thread, which takes seconds for a large 16-bit picture.
// Here FreeImage writes the file uncompressed into memory, with every chunk
// it writes today and the row filters libpng chose; the filtered rows are
// then cut into pieces of a fixed size, each deflated on its own at the
// compression level asked for, and the pieces joined into one zlib stream
// (every piece but the last ends on a byte boundary with a sync flush, the
// checksum is combined from the pieces'). The file holds the same chunks
// around new IDAT chunks: readers see the same pixels and the same metadata.
// The pieces do not depend on the number of threads, so neither does the
// file.

#include <QtCore/QString>

#include <cstddef>

struct FIBITMAP;

// Filtered picture bytes deflated by one task: a fixed size, so that the
// file does not depend on the number of threads; large enough that the
// dictionary each piece starts afresh costs well under a percent. The
// reader of model/imagefile/pnginflate.h finds the pieces by it.
constexpr size_t kPngPieceBytes = size_t(2) << 20;

// Writes bitmap to path as a PNG with FreeImage's PNG save flags (the
// compression level of PNG_Z_BEST_SPEED, PNG_Z_DEFAULT_COMPRESSION,
// PNG_Z_BEST_COMPRESSION, or the default level for 0). False, with nothing
// usable at path, for flags this writer leaves to FreeImage (no compression,
// interlacing), for a file FreeImage laid out in a way it does not know, or
// when memory fails; the caller then lets FreeImage write it. When the file
// itself fails (a write the disk did not take whole, a failed close),
// writeError (when given) holds the system's reason: the disk would fail
// FreeImage's writer the same way, and the save has failed.
bool SavePngWithParallelDeflate(FIBITMAP *bitmap, const QString &path, int flags, QString *writeError = nullptr);

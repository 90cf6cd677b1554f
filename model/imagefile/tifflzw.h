#pragma once
// Writing a TIFF with LZW-compressed strips, the strips compressed in
// parallel on the engine's task pool.
//
// FreeImage's TIFF writer compresses strip after strip on one thread, which
// takes seconds for a large 16-bit picture. Here FreeImage writes the file
// uncompressed into memory, with every tag, metadata block and thumbnail it
// writes today; its strips are then compressed (horizontal differencing and
// LZW, as FreeImage asks libtiff for) and the file is laid out anew with the
// same directories. Readers see the same pixels and the same metadata.

#include <QtCore/QString>

struct FIBITMAP;

// Writes bitmap to path as a little-endian classic TIFF with LZW strips.
// False, with nothing written at path, when the bitmap or the structure
// FreeImage made is not one this writer lays out (the caller then lets
// FreeImage write the file itself). False too when the file failed (a write
// the disk did not take whole, a failed close): writeError (when given)
// then holds the system's reason, and the save has failed.
bool SaveTiffWithParallelLzw(FIBITMAP *bitmap, const QString &path, QString *writeError = nullptr);

// The TIFF flavour of LZW (codes 9 to 12 bits, most significant bit first,
// the code width growing one code early) of size bytes into out, which must
// hold LzwBound(size) bytes; answers the bytes written.
size_t LzwEncode(const unsigned char *data, size_t size, unsigned char *out);
inline size_t LzwBound(size_t size) { return size + size / 2 + size / 1024 + 16; }

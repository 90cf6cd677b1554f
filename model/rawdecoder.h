#pragma once
// Camera RAW files are decoded in a process of their own.
//
// The RAW decoder behind FreeImage is a large body of camera-specific code
// that copies sensor and preview data by whatever sizes and compressions a
// file declares; a file that no check of ours foresaw can make it write past
// its buffers. So the program never runs it itself: every read of a RAW file
// (header, preview, full decode) starts the decoder program beside the
// executable ("acutix-rawdecoder"), which reads the file with FreeImage and
// hands the bitmap back through anonymous shared memory (where the system
// has none, a file in the per-user folder, removed afterwards). A decoder that crashes, hangs or writes something that does not
// hold together is a damaged file, never the end of the program.

#include "model/imagefile/imagefile.h"
#include "model/imagefile/imagefile_progress.h"

#include <QtCore/QString>

struct FIBITMAP;

// What the decoder hands back for a RAW file opened as a picture: the full
// decode (48-bit linear RGB) and the average luminance of the embedded
// preview, from the same run.
struct SRawDecode
{
    FIBITMAP *bitmap = nullptr;            // owned by the caller; null on failure
    float previewLuminance = -1.0f;        // not a number without a preview that can be read
    EImageFileCheck check = EImageFileCheck::eOk; // eDamaged on a crash, a hang or a bad answer
};

// The full decode of a RAW file and its preview's luminance, in one run of
// the decoder program. Where the file has no embedded preview, the luminance
// is measured on the decode itself, as the decoder's display rendering of it
// would show it, instead of decoding the file a second time.
SRawDecode DecodeRawFile(const QString &path, const ImageReadProgress &progress = {});

// FreeImage_Load of a RAW file with flags, run in the decoder program
// (FIF_LOAD_NOPIXELS gives the header and the metadata without pixels).
// RAW_PREVIEW gives the embedded preview; a file without one gets a
// half-size display decode in its place, which is what a preview is for.
// Null on failure, with the reason in check when given.
FIBITMAP *LoadRawFileInDecoder(const QString &path, int flags, const ImageReadProgress &progress,
                               EImageFileCheck *check = nullptr);

// True inside the decoder program, which reads RAW files with FreeImage
// directly.
bool IsRawDecoderProcess();
void SetRawDecoderProcess();

// The decoder program: beside the running executable, else in the build's
// program folder. A test may name another program (empty: the default) and a
// shorter time limit (0: the default, two minutes).
QString RawDecoderProgram();
// How many runs of the decoder in this process crashed or were stopped at
// their time limit: files no check of ours foresaw.
int RawDecoderAbnormalEnds();
void SetRawDecoderProgram(const QString &program);
void SetRawDecoderTimeoutMs(int milliseconds);

// The decoder program's side (tools/rawdecoder.cpp):
//   acutix-rawdecoder decode <file> <result>
//   acutix-rawdecoder load <flags> <file> <result>
// Writes the result file and answers by its exit code; how far the read has
// come goes to standard output, a hundredth per line.
int RunRawDecoder(int argc, char **argv);

// The result file: the bitmap's header, pixels, palette, colour profile and
// metadata (every tag of every model), and the preview luminance. Written by
// the decoder into a file open for reading and writing, read back by the program with every size
// checked before anything is allocated; the pixels travel in bands side by
// side.
bool WriteRawDecodeResult(int fd, FIBITMAP *bitmap, float previewLuminance);
// target, when given, is a bitmap made ahead for the result (FreeImage clears
// a new bitmap's pixels, a tenth of a second or more at 24 MP, which can
// happen while the decoder works); the read owns it and fills it when its
// type and size are the result's, else frees it and makes one that fits.
FIBITMAP *ReadRawDecodeResult(const QString &path, float *previewLuminance, FIBITMAP *target = nullptr);

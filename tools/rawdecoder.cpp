// The RAW decoder: reads one camera RAW file with FreeImage and hands the
// bitmap back to the program through a result file. Run by the program as a
// process of its own for every RAW file it reads (model/rawdecoder.h), so
// that a file that crashes the decoder takes only this process down.
//
//   acutix-rawdecoder decode <file> <result>          the full decode and the
//                                                     preview's luminance
//   acutix-rawdecoder load <flags> <file> <result>    FreeImage_Load's flags
//
// Exit code 0: the result is written; 2: the file could not be read;
// 3: it is damaged; 1 and 4: the call or the result file failed.

#include "model/rawdecoder.h"

int main(int argc, char **argv) { return RunRawDecoder(argc, argv); }

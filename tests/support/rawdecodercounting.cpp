// The RAW decoder program with a count of the decoder's work: every start
// ("run", followed by the glibc tunables it was started with), every call of
// LibRaw's unpack (the sensor data read) and of its processing (demosaicing
// and colour, the dear part of a decode) appends a line to the file named by
// ACUTIX_RAW_DECODE_LOG. The two are defined here, in the executable, so
// that FreeImage's calls reach them before the library's own, which they
// pass on to.

#include "model/rawdecoder.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
void Count(const char *what)
{
    if (const char *log = std::getenv("ACUTIX_RAW_DECODE_LOG"))
        if (std::FILE *file = std::fopen(log, "a")) {
            std::fprintf(file, "%s\n", what);
            std::fclose(file);
        }
}

using Member = int (*)(void *);

Member Next(const char *name)
{
    auto *next = reinterpret_cast<Member>(dlsym(RTLD_NEXT, name));
    if (!next)
        std::abort();
    return next;
}
} // namespace

// LibRaw::unpack() and LibRaw::dcraw_process() of libraw 0.20.
extern "C" int _ZN6LibRaw6unpackEv(void *self)
{
    static const Member next = Next("_ZN6LibRaw6unpackEv");
    Count("unpack");
    return next(self);
}

extern "C" int _ZN6LibRaw13dcraw_processEv(void *self)
{
    static const Member next = Next("_ZN6LibRaw13dcraw_processEv");
    Count("process");
    return next(self);
}

int main(int argc, char **argv)
{
    Count("run");
    const char *tunables = std::getenv("GLIBC_TUNABLES");
    const std::string line = std::string("tunables ") + (tunables ? tunables : "");
    Count(line.c_str());
    return RunRawDecoder(argc, argv);
}

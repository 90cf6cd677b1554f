// Stands in for the program when a plug-in starts it: writes its arguments,
// one a line, to the file STANDIN_RECORD names (under another name first,
// renamed when complete, so that a record a test finds is whole), then waits
// STANDIN_SLEEP_MS.
// Started with a hand-over file ("….lif"), it does what the program does in
// filter-plug-in mode: reads the file with the program's reader, loads the
// picture it names through FreeImage, inverts it and saves it as the
// processed file. STANDIN_RESULT changes that: "none" writes nothing,
// "same" writes the picture unchanged, "wider" writes a picture one column
// wider.

#include "model/project/handoverfile.h"

#include <FreeImage.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {
template <typename T>
void InvertRows(FIBITMAP *pBitmap, T maximum)
{
    const unsigned uWidth = FreeImage_GetWidth(pBitmap);
    const unsigned uSamples = uWidth * 3;
    for (unsigned y = 0; y < FreeImage_GetHeight(pBitmap); ++y) {
        T *pRow = reinterpret_cast<T *>(FreeImage_GetScanLine(pBitmap, static_cast<int>(y)));
        for (unsigned i = 0; i < uSamples; ++i)
            pRow[i] = static_cast<T>(maximum - pRow[i]);
    }
}

int ProcessHandOver(const std::string &strDataFile)
{
    const SHandOverFile handOver = ReadHandOverFile(QString::fromStdString(strDataFile));
    if (!handOver.accepted() || handOver.images.isEmpty())
        return 2;
    const char *pcResult = std::getenv("STANDIN_RESULT");
    const std::string strResult = pcResult ? pcResult : "";
    if (strResult == "none")
        return 0;

    const QByteArray image = handOver.images.front().toLocal8Bit();
    const bool bFloat = image.endsWith(".pfm");
    const FREE_IMAGE_FORMAT format = bFloat ? FIF_PFM : FIF_PPMRAW;
    FIBITMAP *pBitmap = FreeImage_Load(format, image.constData());
    if (pBitmap == nullptr)
        return 3;
    if (strResult == "same")
        ;
    else if (bFloat)
        InvertRows<float>(pBitmap, 1.0f);
    else
        InvertRows<unsigned short>(pBitmap, 65535);
    if (strResult == "wider") {
        FIBITMAP *pWider =
            FreeImage_AllocateT(FreeImage_GetImageType(pBitmap), static_cast<int>(FreeImage_GetWidth(pBitmap)) + 1,
                                static_cast<int>(FreeImage_GetHeight(pBitmap)));
        FreeImage_Unload(pBitmap);
        pBitmap = pWider;
    }
    const QByteArray target = handOver.exportTarget().toLocal8Bit();
    const bool bSaved = FreeImage_Save(format, pBitmap, target.constData());
    FreeImage_Unload(pBitmap);
    return bSaved ? 0 : 4;
}
} // namespace

int main(int argc, char **argv)
{
    if (const char *pcRecord = std::getenv("STANDIN_RECORD")) {
        const std::string strPart = std::string(pcRecord) + ".part";
        {
            std::ofstream record(strPart);
            for (int i = 1; i < argc; ++i)
                record << argv[i] << '\n';
        }
        std::rename(strPart.c_str(), pcRecord);
    }
    if (const char *pcSleep = std::getenv("STANDIN_SLEEP_MS"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(pcSleep)));
    const std::size_t uLength = argc == 2 ? std::strlen(argv[1]) : 0;
    if (uLength > 4 && std::strcmp(argv[1] + uLength - 4, ".lif") == 0)
        return ProcessHandOver(argv[1]);
    return 0;
}

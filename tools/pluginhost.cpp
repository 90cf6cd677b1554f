// acutix-pluginhost: a small image-editor host for our plug-in modules, for
// people who want to send a picture through them without an image editor.
//
//   acutix-pluginhost export PICTURE [options]
//       reads PICTURE and hands it to the export module, which writes it
//       into its exchange folder and starts the program on it.
//   acutix-pluginhost filter PICTURE RESULT [options]
//       runs the filter module over PICTURE: the program opens it, and what
//       it sends back is written to RESULT.
//   acutix-pluginhost about export|filter [--module FILE]
//       shows the module's about text.
//
// Options: --module FILE (the module; default: the one built beside this
// tool), --depth 8|16|32 (the document's depth; default: the picture's),
// --grey (a grey document), --name NAME (the document's name the export
// module names its file after; default: the picture's file name).
//
// Pictures are read and written through FreeImage. The document's pixels
// are laid out as an image editor holds them: rows from the top, planes
// interleaved, 16-bit samples from 0 to 32768, 32-bit samples as floats.
// Ctrl+C while the filter waits for the program ends the wait.

#include "tools/pluginhostcommand.h"

#include "plugins/photoshop/host/ModuleHost.h"

#include <FreeImage.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace
{
using namespace acutix::photoshop;

volatile std::sig_atomic_t g_bInterrupted = 0;

void OnInterrupt(int) { g_bInterrupted = 1; }

struct SBitmapDeleter
{
    void operator()(FIBITMAP* pBitmap) const
    {
        if (pBitmap)
            FreeImage_Unload(pBitmap);
    }
};
using BitmapPtr = std::unique_ptr<FIBITMAP, SBitmapDeleter>;

// A document in the host's layout, with the storage behind it.
struct SDocument
{
    host::SPicture picture;
    std::vector<unsigned char> pixels;
};

// The depth, grey flag and transparency of a FreeImage picture; false for a
// type the tool does not take as it is (it is brought to 8-bit RGB first).
bool DescribeBitmap(FIBITMAP* pBitmap, int& iDepth, bool& bGrey, bool& bAlpha)
{
    const FREE_IMAGE_TYPE type = FreeImage_GetImageType(pBitmap);
    const unsigned bpp = FreeImage_GetBPP(pBitmap);
    bAlpha = false;
    switch (type) {
    case FIT_BITMAP:
        iDepth = 8;
        if (bpp == 8 && FreeImage_GetColorType(pBitmap) == FIC_MINISBLACK)
            bGrey = true;
        else if (bpp == 24 || bpp == 32)
            bGrey = false, bAlpha = bpp == 32;
        else
            return false;
        return true;
    case FIT_UINT16:
        iDepth = 16, bGrey = true;
        return true;
    case FIT_RGB16:
    case FIT_RGBA16:
        iDepth = 16, bGrey = false, bAlpha = type == FIT_RGBA16;
        return true;
    case FIT_FLOAT:
        iDepth = 32, bGrey = true;
        return true;
    case FIT_RGBF:
    case FIT_RGBAF:
        iDepth = 32, bGrey = false, bAlpha = type == FIT_RGBAF;
        return true;
    default:
        return false;
    }
}

// One sample of the bitmap as a value from 0 to 1 (floats as they are).
float SampleOf(FIBITMAP* pBitmap, const BYTE* pRow, int x, int iChannel, int iChannels)
{
    switch (FreeImage_GetImageType(pBitmap)) {
    case FIT_BITMAP:
    {
        if (iChannels == 1)
            return pRow[x] / 255.0f;
        static const int kOrder[4] = {FI_RGBA_RED, FI_RGBA_GREEN, FI_RGBA_BLUE, FI_RGBA_ALPHA};
        return pRow[x * iChannels + kOrder[iChannel]] / 255.0f;
    }
    case FIT_UINT16:
    case FIT_RGB16:
    case FIT_RGBA16:
        return reinterpret_cast<const unsigned short*>(pRow)[x * iChannels + iChannel] / 65535.0f;
    default:
        return reinterpret_cast<const float*>(pRow)[x * iChannels + iChannel];
    }
}

// The picture in the host's layout at the depth asked for; grey documents
// take the mean of red, green and blue.
bool MakeDocument(FIBITMAP* pBitmap, int iDepth, bool bGrey, SDocument& document, std::string& strError)
{
    int iSourceDepth = 8;
    bool bSourceGrey = false;
    bool bAlpha = false;
    DescribeBitmap(pBitmap, iSourceDepth, bSourceGrey, bAlpha);
    const int iSourceChannels = (bSourceGrey ? 1 : 3) + (bAlpha ? 1 : 0);
    const int iWidth = static_cast<int>(FreeImage_GetWidth(pBitmap));
    const int iHeight = static_cast<int>(FreeImage_GetHeight(pBitmap));
    host::SPicture& picture = document.picture;
    picture.iWidth = iWidth;
    picture.iHeight = iHeight;
    picture.depth = static_cast<int16>(iDepth);
    picture.bColour = !bGrey;
    picture.planes = static_cast<int16>((bGrey ? 1 : 3) + (bAlpha ? 1 : 0));
    const std::size_t uBytes = picture.RowBytes() * static_cast<std::size_t>(iHeight);
    try
    {
        document.pixels.assign(uBytes, 0);
    }
    catch (const std::bad_alloc&)
    {
        strError = "not enough memory for the picture";
        return false;
    }
    picture.pPixels = document.pixels.data();
    const int iPlanes = picture.planes;
    const int iColours = bGrey ? 1 : 3;
    for (int y = 0; y < iHeight; ++y) {
        const BYTE* pRow = FreeImage_GetScanLine(pBitmap, iHeight - 1 - y);
        unsigned char* pOut = document.pixels.data() + picture.RowBytes() * static_cast<std::size_t>(y);
        for (int x = 0; x < iWidth; ++x) {
            for (int p = 0; p < iPlanes; ++p) {
                float v = 0.0f;
                if (p >= iColours)
                    v = SampleOf(pBitmap, pRow, x, bSourceGrey ? 1 : 3, iSourceChannels);
                else if (bGrey && !bSourceGrey)
                    v = (SampleOf(pBitmap, pRow, x, 0, iSourceChannels) + SampleOf(pBitmap, pRow, x, 1, iSourceChannels)
                         + SampleOf(pBitmap, pRow, x, 2, iSourceChannels)) / 3.0f;
                else
                    v = SampleOf(pBitmap, pRow, x, bSourceGrey ? 0 : p, iSourceChannels);
                const std::size_t i = static_cast<std::size_t>(x) * iPlanes + p;
                const float c = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
                if (iDepth == 8)
                    pOut[i] = static_cast<unsigned char>(c * 255.0f + 0.5f);
                else if (iDepth == 16)
                    reinterpret_cast<unsigned short*>(pOut)[i] = static_cast<unsigned short>(c * 32768.0f + 0.5f);
                else
                    reinterpret_cast<float*>(pOut)[i] = v;
            }
        }
    }
    return true;
}

// The document as a FreeImage picture of its depth and planes.
BitmapPtr MakeBitmap(const host::SPicture& picture)
{
    const int iWidth = picture.iWidth;
    const int iHeight = picture.iHeight;
    const bool bAlpha = picture.planes == (picture.bColour ? 4 : 2);
    const bool bGrey = !picture.bColour;
    BitmapPtr bitmap;
    if (picture.depth == 8) {
        // 8-bit grey with transparency has no FreeImage type: it becomes RGBA.
        const unsigned bpp = bGrey && !bAlpha ? 8 : (bAlpha ? 32 : 24);
        bitmap.reset(FreeImage_Allocate(iWidth, iHeight, static_cast<int>(bpp)));
        if (bitmap && bpp == 8) {
            RGBQUAD* pPalette = FreeImage_GetPalette(bitmap.get());
            for (int i = 0; i < 256; ++i)
                pPalette[i].rgbRed = pPalette[i].rgbGreen = pPalette[i].rgbBlue = static_cast<BYTE>(i);
        }
    } else if (picture.depth == 16)
        bitmap.reset(FreeImage_AllocateT(bGrey && !bAlpha ? FIT_UINT16 : (bAlpha ? FIT_RGBA16 : FIT_RGB16), iWidth, iHeight));
    else
        bitmap.reset(FreeImage_AllocateT(bGrey && !bAlpha ? FIT_FLOAT : (bAlpha ? FIT_RGBAF : FIT_RGBF), iWidth, iHeight));
    if (!bitmap)
        return bitmap;
    const int iPlanes = picture.planes;
    const int iOutChannels = bGrey && !bAlpha ? 1 : (bAlpha ? 4 : 3);
    const unsigned char* pPixels = static_cast<const unsigned char*>(picture.pPixels);
    static const int kOrder[4] = {FI_RGBA_RED, FI_RGBA_GREEN, FI_RGBA_BLUE, FI_RGBA_ALPHA};
    for (int y = 0; y < iHeight; ++y) {
        const unsigned char* pIn = pPixels + picture.RowBytes() * static_cast<std::size_t>(y);
        BYTE* pRow = FreeImage_GetScanLine(bitmap.get(), iHeight - 1 - y);
        for (int x = 0; x < iWidth; ++x) {
            for (int c = 0; c < iOutChannels; ++c) {
                // Grey planes fill red, green and blue; the last plane is
                // the transparency.
                const int p = c == 3 ? iPlanes - 1 : (bGrey ? 0 : c);
                const std::size_t i = static_cast<std::size_t>(x) * iPlanes + p;
                const std::size_t o = static_cast<std::size_t>(x) * iOutChannels + c;
                if (picture.depth == 8)
                    pRow[iOutChannels == 1 ? o : static_cast<std::size_t>(x) * iOutChannels + kOrder[c]] = pIn[i];
                else if (picture.depth == 16) {
                    const unsigned v = reinterpret_cast<const unsigned short*>(pIn)[i];
                    reinterpret_cast<unsigned short*>(pRow)[o] =
                        static_cast<unsigned short>(v >= 32768 ? 65535 : (v * 65535u + 16384u) / 32768u);
                } else
                    reinterpret_cast<float*>(pRow)[o] = reinterpret_cast<const float*>(pIn)[i];
            }
        }
    }
    return bitmap;
}

const char* ResultName(int iResult)
{
    switch (iResult) {
    case kResultOk: return "done";
    case kResultReadError: return "the file that came back could not be read";
    case kResultWriteError: return "a file could not be written";
    case kResultOpenError: return "a file could not be opened";
    case kResultParameterError: return "the module refused its parameters";
    case kResultMemoryError: return "not enough memory";
    case kResultUserCanceled: return "cancelled";
    case kResultInvalidArgument: return "invalid argument";
    case kResultWrongMode: return "the document's mode is not supported";
    case kResultCannotStart: return "the program could not be started (plugin.ini, or the wait was ended)";
    default: return "failed";
    }
}

std::string FileName(const std::string& strPath)
{
    const std::size_t slash = strPath.find_last_of('/');
    return slash == std::string::npos ? strPath : strPath.substr(slash + 1);
}

int Run(const pluginhost::SCommand& command)
{
    host::CModule module;
    if (!module.Load(command.strModule)) {
        std::fprintf(stderr, "acutix-pluginhost: %s\n", module.Error().c_str());
        return 2;
    }
    host::SHostHooks hooks;
    hooks.showText = [](const std::string& strTitle, const std::string& strText) {
        std::printf("%s\n%s\n", strTitle.c_str(), strText.c_str());
    };
    // Ctrl+C ends the filter's wait for the program, as a host's quit does.
    hooks.pump = [] { return g_bInterrupted ? 1 : 0; };

    if (command.eKind == pluginhost::SCommand::eABOUT) {
        host::SPicture none;
        host::CHost host(module, none, {}, hooks);
        const int iResult = host.About();
        if (iResult != 0)
            std::fprintf(stderr, "acutix-pluginhost: about: %d (%s)\n", iResult, ResultName(iResult));
        return iResult == 0 ? 0 : 1;
    }

    FreeImage_Initialise(FALSE);
    const FREE_IMAGE_FORMAT format = FreeImage_GetFileType(command.strPicture.c_str(), 0);
    BitmapPtr bitmap(format == FIF_UNKNOWN ? nullptr : FreeImage_Load(format, command.strPicture.c_str(), 0));
    if (!bitmap) {
        std::fprintf(stderr, "acutix-pluginhost: cannot read the picture %s\n", command.strPicture.c_str());
        return 2;
    }
    int iDepth = 8;
    bool bGrey = false;
    bool bAlpha = false;
    if (!DescribeBitmap(bitmap.get(), iDepth, bGrey, bAlpha)) {
        bitmap.reset(FreeImage_ConvertTo24Bits(bitmap.get()));
        if (!bitmap) {
            std::fprintf(stderr, "acutix-pluginhost: cannot convert the picture %s\n", command.strPicture.c_str());
            return 2;
        }
        iDepth = 8, bGrey = false;
    }
    SDocument document;
    std::string strError;
    if (!MakeDocument(bitmap.get(), command.iDepth != 0 ? command.iDepth : iDepth, bGrey || command.bGrey, document,
                      strError)) {
        std::fprintf(stderr, "acutix-pluginhost: %s\n", strError.c_str());
        return 2;
    }
    bitmap.reset();

    host::SHostSettings settings;
    settings.strDocumentName = command.strName.empty() ? FileName(command.strPicture) : command.strName;
    const std::vector<unsigned char> before = document.pixels;
    host::CHost host(module, document.picture, settings, hooks);
    std::signal(SIGINT, OnInterrupt);
    const int iResult = command.eKind == pluginhost::SCommand::eEXPORT ? host.RunExport() : host.RunFilter();
    std::signal(SIGINT, SIG_DFL);
    std::printf("result: %d (%s)\n", iResult, ResultName(iResult));
    if (iResult != 0)
        return 1;
    if (command.eKind == pluginhost::SCommand::eFILTER) {
        // The program may have sent nothing back (closed without sending,
        // or handed over to a running instance): the document stays.
        if (document.pixels == before)
            std::printf("the picture came back unchanged\n");
        BitmapPtr result = MakeBitmap(document.picture);
        const FREE_IMAGE_FORMAT target = FreeImage_GetFIFFromFilename(command.strResult.c_str());
        if (!result || target == FIF_UNKNOWN
            || !FreeImage_FIFSupportsExportType(target, FreeImage_GetImageType(result.get()))
            || !FreeImage_Save(target, result.get(), command.strResult.c_str(), 0)) {
            std::fprintf(stderr, "acutix-pluginhost: cannot write %s at this depth\n", command.strResult.c_str());
            return 1;
        }
        std::printf("written: %s\n", command.strResult.c_str());
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    pluginhost::SCommand command;
    std::string strError;
    if (!pluginhost::ParseCommand(arguments, ACUTIX_DEFAULT_EXPORT_MODULE, ACUTIX_DEFAULT_FILTER_MODULE, command,
                                  strError)) {
        std::fprintf(stderr, "acutix-pluginhost: %s\n\n%s", strError.c_str(), pluginhost::UsageText());
        return 2;
    }
    if (command.eKind == pluginhost::SCommand::eHELP) {
        std::fputs(pluginhost::UsageText(), stdout);
        return 0;
    }
    return Run(command);
}

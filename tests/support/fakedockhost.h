/*
 * Puts itself in the place of the registered host, so that requests made through
 * PostProcessingDockHost end up in plain public fields. A test sets the answers first, runs the
 * dock's code, then reads the counters and the recorded calls, which are kept in the order they
 * came. Since each instance puts back the host it found, nested instances must end in reverse
 * order.
 */
#pragma once
// A stand-in for the main window behind the post-processing dock: it
// answers with buffers and file names the test sets and counts the calls
// that have no answer. Installed for its lifetime; the host it replaced
// comes back afterwards.

#include "app/postprocessing/postprocessingdockhost.h"
#include "engine/core/MP_calc_settings.h"

#include <vector>

class CFakeDockHost : public IPostProcessingDockHost
{
public:
    // Register hands back the host it replaces. m_pPrevious is declared last, so the other fields
    // already have their values when this object becomes reachable.
    CFakeDockHost() : m_pPrevious(PostProcessingDockHost::Register(this)) {}
    ~CFakeDockHost() override { PostProcessingDockHost::Register(m_pPrevious); }
    // A copy would put the previous host back a second time when it is destroyed.
    CFakeDockHost(const CFakeDockHost &) = delete;
    CFakeDockHost &operator=(const CFakeDockHost &) = delete;

    struct SBuffer
    {
        // Must hold width * height * 3 values, which nothing here checks: a 2 x 1 picture needs 6.
        std::vector<unsigned short> data; // RGB, 3 values a pixel
        int width = 0;
        int height = 0;
    };

    // The caller gets the vector's own storage, not a copy: what it writes shows up in result, and
    // resizing the vector can leave the pointer dangling.
    unsigned short *GetActualResultBuffer(int *width, int *height) override { return Answer(result, width, height); }
    unsigned short *GetActualHDRBuffer(int *width, int *height) override { return Answer(hdr, width, height); }
    unsigned short *GetActualPPBuffer(int *width, int *height) override { return Answer(postProcessed, width, height); }
    QString SplineSaveFileDialog() override
    {
        ++saveDialogs;
        return saveFile;
    }
    QString SplineLoadFileDialog() override
    {
        ++loadDialogs;
        return loadFile;
    }
    void SendToImportApplication() override { ++sends; }
    bool Exit() override
    {
        ++exits;
        // Read during the call, so the test sees the mode as it was at that moment even if it
        // changes afterwards. A later Exit overwrites it.
        askForSaveAtExit = MP_UI_GetAskForSaveProjectMode();
        return closes;
    }
    void SetUndo() override { ++undoPoints; }
    bool IsDocumentChanged() override { return documentChanged; }
    void SetDocumentChanged(bool changed) override { documentChanged = changed; }
    bool IsPostProcessingView() override { return postProcessingView; }
    OrvAlgorithmBrowser *VariantBrowser() override { return browser; }

    // One call of an animation export, with what it was given.
    struct SAnimCall
    {
        bool video = false;
        bool copyMetadata = true;
        int quality = -1;
        int targetWidth = -1;
        int selectors[4] = {-1, -1, -1, -1};
        QString author;
        QString title;
    };
    void CalcVideoAnim(bool copyMetadata, int quality, int targetWidth, int focal, int light, int rotation,
                       int stereo, const QString &author, const QString &title) override
    {
        // The values follow the field order of SAnimCall, with true marking a video. The four
        // selectors share one array, so rotation is found in selectors[2].
        animCalls.push_back({true, copyMetadata, quality, targetWidth, {focal, light, rotation, stereo}, author, title});
    }
    void CalcWebAnim(bool copyMetadata, int quality, int targetWidth, int focal, int light, int rotation, int stereo,
                     const QString &author, const QString &title) override
    {
        animCalls.push_back({false, copyMetadata, quality, targetWidth, {focal, light, rotation, stereo}, author, title});
    }
    bool SaveImageFile(const QString &path, unsigned short *buffer, int quality, bool hdr, int width,
                       int height) override
    {
        // Only the pointer is kept, so the pixels can be examined only while the caller's buffer
        // lives. No file is written, yet success is reported.
        savedImages.push_back({path, buffer, quality, hdr, width, height});
        return true;
    }
    struct SSavedImage
    {
        QString path;
        unsigned short *buffer = nullptr;
        int quality = 0;
        bool hdr = true;
        int width = 0;
        int height = 0;
    };
    std::vector<SAnimCall> animCalls;
    std::vector<SSavedImage> savedImages;

    SBuffer result;
    SBuffer hdr;
    SBuffer postProcessed;
    QString saveFile;
    QString loadFile;
    int saveDialogs = 0;
    int loadDialogs = 0;
    int sends = 0;
    int exits = 0;
    int undoPoints = 0;
    bool documentChanged = false;
    // Whether Exit closes, and the ask-to-save flag it met.
    bool closes = true;
    // Stays -1 until Exit has been called.
    int askForSaveAtExit = -1;
    bool postProcessingView = true;
    OrvAlgorithmBrowser *browser = nullptr; // not owned

private:
    static unsigned short *Answer(SBuffer &buffer, int *width, int *height)
    {
        // Missing data outweighs the dimensions: a buffer set to 4 x 2 without values is answered
        // with null and 0 x 0. Both size pointers are written in either case, so neither may be
        // null.
        const bool empty = buffer.data.empty();
        *width = empty ? 0 : buffer.width;
        *height = empty ? 0 : buffer.height;
        return empty ? nullptr : buffer.data.data();
    }

    IPostProcessingDockHost *m_pPrevious;
};

#pragma once
// What the post-processing dock asks of the main window. The dock's library
// links no main-window code: the window registers its answers here at
// construction and takes them back when it goes; tests register a fake.
// Every call is made on the GUI thread.

#include <QtCore/QString>

class OrvAlgorithmBrowser;

class IPostProcessingDockHost
{
public:
    virtual ~IPostProcessingDockHost() = default;

    // Each buffer getter writes width and height; without a buffer it
    // returns null and 0 x 0.
    virtual unsigned short *GetActualResultBuffer(int *width, int *height) = 0;
    virtual unsigned short *GetActualHDRBuffer(int *width, int *height) = 0;
    // The post-processing result: null outside the post-processing view.
    virtual unsigned short *GetActualPPBuffer(int *width, int *height) = 0;

    // The chosen curve file; empty when the dialog was cancelled.
    virtual QString SplineSaveFileDialog() = 0;
    virtual QString SplineLoadFileDialog() = 0;

    // Hands the result to the application that started this one.
    virtual void SendToImportApplication() = 0;
    // Closes the main window the way its exit action does; false when the
    // window refused to close.
    virtual bool Exit() = 0;
    // Writes an undo point of the open document.
    virtual void SetUndo() = 0;
    // Whether the open document holds changes not yet saved, and that mark
    // set: the local-edit windows' own recomputations leave a document that
    // their window did not change as it was.
    virtual bool IsDocumentChanged() = 0;
    virtual void SetDocumentChanged(bool changed) = 0;

    // Whether the window shows the post-processing stage (its
    // "Tonemapping/Post-Processing" action is checked).
    virtual bool IsPostProcessingView() = 0;
    // The window's variant browser, which the dock's browsers fill and run;
    // null when there is none.
    virtual OrvAlgorithmBrowser *VariantBrowser() = 0;

    // The two animation exports of the open document (the window's
    // CalcVideoAnim and CalcWebAnim, with their nine values in order).
    virtual void CalcVideoAnim(bool copyMetadata, int quality, int targetWidth, int focalSelector,
                               int lightSelector, int rotationSelector, int stereoMode, const QString &author,
                               const QString &title) = 0;
    virtual void CalcWebAnim(bool copyMetadata, int quality, int targetWidth, int focalSelector, int lightSelector,
                             int rotationSelector, int stereoMode, const QString &author, const QString &title) = 0;
    // Writes a 16-bit RGB picture through the window's image writer, without
    // metadata or crop; false when nothing was written.
    virtual bool SaveImageFile(const QString &path, unsigned short *buffer, int quality, bool hdr, int width,
                               int height) = 0;
};

namespace PostProcessingDockHost
{
// Installs host (null removes it) and returns the one it replaces.
IPostProcessingDockHost *Register(IPostProcessingDockHost *host);
// The installed host; null when none is.
IPostProcessingDockHost *Host();
} // namespace PostProcessingDockHost

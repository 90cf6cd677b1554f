#pragma once
// The pictures of the RAW adjust window and their background calculation.
//
// Every picture of the window (the large preview and each thumbnail of the
// exposure strip) is a CRawModuleLabel. On request it runs the window's RAW
// adjustment on one exposure of the open series in a CRawModuleCalcThread,
// draws a turning ring of dots while it waits and shows the result when the
// thread has ended. One calculation runs in the whole application at a time
// (g_pCalcThread); while it runs the window blocks all input, so neither the
// adjustment nor the buffers change under the thread. A label that is asked
// again while its own calculation runs keeps waiting and starts anew with the
// newest values once the running one has ended; the older result is not shown.

#include "app/frame/GUI_BaseLabel.h"
#include "helper/helper_buffers.h"
#include "model/rawmoduledata.h"

#include <QtCore/QSize>
#include <QtCore/QThread>

class QPainter;
class QTimer;

// One 16-bit RGB picture in memory (interleaved R, G, B; rows one after the
// other); the buffer is not owned.
struct SRawModuleImageParam
{
    SRawModuleImageParam() = default;
    SRawModuleImageParam(unsigned short *pusBuffer, const QSize &size) : m_pusBuffer(pusBuffer), m_Size(size) {}

    void Clr()
    {
        m_pusBuffer = nullptr;
        m_Size = QSize(0, 0);
    }
    bool IsValid() const { return m_pusBuffer && m_Size.width() > 0 && m_Size.height() > 0; }

    unsigned short *m_pusBuffer = nullptr;
    QSize m_Size{0, 0};
};

// Everything one calculation needs, copied by value.
struct SRawModuleCalcThreadParam
{
    SRawModuleCalcThreadParam() = default;
    SRawModuleCalcThreadParam(const SRawModuleImageParam &source, const SRawModuleImageParam &calc,
                              const SRawModuleData &data)
        : m_SourceImage(source), m_CalcImage(calc), m_Data(data)
    {
    }

    bool IsValid() const { return m_SourceImage.IsValid() && m_CalcImage.IsValid(); }

    SRawModuleImageParam m_SourceImage;
    SRawModuleImageParam m_CalcImage;
    SRawModuleData m_Data;
};

class CRawModuleCalcThread : public QThread
{
    Q_OBJECT

public:
    CRawModuleCalcThread(QObject *parent, const SRawModuleCalcThreadParam &param);

    const SRawModuleCalcThreadParam &Param() const { return m_Param; }

protected:
    void run() override;

private:
    SRawModuleCalcThreadParam m_Param;
};

class CRawModuleLabel : public GUI::CBaseLabel
{
    Q_OBJECT

public:
    // The waiting ring: radius and dot radius for the preview and a thumbnail.
    static constexpr float fRING_RADIUS = 40.0f;
    static constexpr float fRING_DOT_RADIUS = 5.0f;
    static constexpr float fTHUMB_RING_RADIUS = 24.0f;
    static constexpr float fTHUMB_RING_DOT_RADIUS = 3.0f;
    static constexpr int iRING_DOTS = 16;
    static constexpr int iDISPLAY_DELAY_MS = 0;
    static constexpr int iPROGRESS_INTERVAL_MS = 100;

    CRawModuleLabel(QWidget *parent, bool bThumbnail);
    ~CRawModuleLabel() override;

    void Init();
    bool NeedsCalc() const { return m_bNeedsCalc; }
    void SetNeedsCalc(bool bNeedsCalc);
    bool IsCalculating() const { return m_bCalculating; }
    bool IsThumbnail() const { return m_bThumbnail; }
    bool IsShowingProgress() const { return m_bShowProgress; }
    int ProgressPhase() const { return m_iProgressPhase; }
    int ShownImage() const { return m_iShownImage; }
    const SRawModuleImageParam &SourceImage() const { return m_SourceParam; }
    const SRawModuleImageParam &CalcImage() const { return m_CalcParam; }
    // The exposure the last started calculation works on; -1 (all bits)
    // before the first.
    unsigned int CalcSourceIdx() const { return m_uiCalcSourceIdx; }

    void StartCalc(unsigned int uiSourceIdx, const SRawModuleData &data);
    void StartCalcThread(const SRawModuleCalcThreadParam &param);
    void ShowImageBuffer(const SRawModuleImageParam &image);
    void ShowCalcImage();
    void ShowSourceImage();
    void DrawInnerProgress(QPainter &painter, int iRadius);

    // A close under program control while a calculation runs: waits for the
    // thread, deletes it and lifts the input block; the result is not shown
    // and every label is left idle. Nothing when no thread runs.
    static void sFinishRunningCalc();

    static CRawModuleCalcThread *g_pCalcThread;
    static Helper::CGrowingBuffer<unsigned int> g_uiBitmapBuffer;

signals:
    void SigUpdate(quint32 uiUpdateFlags);

public slots:
    void OnProgressTimeout();
    void OnCalcFinished();

protected:
    virtual Helper::CGrowingBuffer<unsigned short> *GetCalcBuffer() = 0;
    virtual void SpecialUpdate(const SRawModuleImageParam &image) = 0;

    void paintEvent(QPaintEvent *event) override;

private:
    bool m_bThumbnail = false;
    bool m_bNeedsCalc = false;
    bool m_bCalculating = false;
    bool m_bShowProgress = false;
    int m_iProgressPhase = 0;
    int m_iShownImage = 0;
    SRawModuleImageParam m_SourceParam;
    SRawModuleImageParam m_CalcParam;
    QTimer *m_pDelayTimer = nullptr;
    QTimer *m_pProgressTimer = nullptr;
    // Requests counted by SetNeedsCalc(true): a result is shown only when no
    // request came after the one its calculation was started for.
    quint64 m_uiRequest = 0;
    quint64 m_uiStartedRequest = 0;
    unsigned int m_uiCalcSourceIdx = ~0u;
};

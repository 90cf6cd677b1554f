/*
 * Adjusts RAW pictures in a worker thread and puts the results into labels. SetNeedsCalc(true)
 * numbers a request and starts the timers, StartCalc picks the buffers, and StartCalcThread blocks
 * the controls and launches the thread. Its finished signal leads to OnCalcFinished, which deletes
 * the thread and shows the result if no newer request came in. ShowImageBuffer turns 16-bit data
 * into a pixmap and then calls the subclass's SpecialUpdate. Until then the progress timer turns
 * the ring that paintEvent draws.
 */
#include "app/raw/rawmodulelabel.h"

#include "app/raw/rawmodule.h"
#include "engine/core/MP_calc_display.h"
#include "engine/core/MP_calc_settings.h"
#include "model/exposure.h"
#include "model/exposureseries.h"

#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>
#include <numbers>

// Serves as the lock for calculations: set in StartCalcThread and cleared in OnCalcFinished or
// sFinishRunningCalc. While it is set, StartCalc returns without doing anything and the request
// stays open.
CRawModuleCalcThread *CRawModuleLabel::g_pCalcThread = nullptr;
Helper::CGrowingBuffer<unsigned int> CRawModuleLabel::g_uiBitmapBuffer;

namespace {

CExposureSeries *CurrentSeries()
{
    return g_pRawModule ? g_pRawModule->CurrentSeries() : nullptr;
}

CExposure *ExposureAt(CExposureSeries *series, unsigned int idx)
{
    // Also catches the index ~0u, which stands for no exposure.
    if (!series || idx >= static_cast<unsigned int>(series->m_vecExposures.size()))
        return nullptr;
    return series->m_vecExposures[static_cast<int>(idx)];
}

} // namespace

CRawModuleCalcThread::CRawModuleCalcThread(QObject *parent, const SRawModuleCalcThreadParam &param)
    : QThread(parent), m_Param(param)
{
}

// Just one size is passed on for both buffers, so the two must match. An early return still ends
// the thread, and OnCalcFinished then runs as after a full calculation.
void CRawModuleCalcThread::run()
{
    CExposureSeries *series = CurrentSeries();
    if (!series || !m_Param.IsValid() || m_Param.m_SourceImage.m_Size != m_Param.m_CalcImage.m_Size)
        return;
    series->CalcRAWAdjustOnBuffer(m_Param.m_Data.m_RawAdjust, unsigned(m_Param.m_CalcImage.m_Size.width()),
                                  unsigned(m_Param.m_CalcImage.m_Size.height()), m_Param.m_SourceImage.m_pusBuffer,
                                  m_Param.m_CalcImage.m_pusBuffer, -1, 0.0f, 1.0f, 1.0f);
}

CRawModuleLabel::CRawModuleLabel(QWidget *parent, bool bThumbnail) : GUI::CBaseLabel(parent), m_bThumbnail(bThumbnail)
{
    // Init touches no timer, so it can run before they exist; SetNeedsCalc(true) cannot.
    Init();
    m_pDelayTimer = new QTimer(this);
    m_pDelayTimer->setSingleShot(true);
    m_pDelayTimer->setInterval(iDISPLAY_DELAY_MS);
    m_pProgressTimer = new QTimer(this);
    m_pProgressTimer->setSingleShot(true);
    m_pProgressTimer->setInterval(iPROGRESS_INTERVAL_MS);
    connect(m_pProgressTimer, &QTimer::timeout, this, &CRawModuleLabel::OnProgressTimeout);
}

CRawModuleLabel::~CRawModuleLabel()
{
    // The thread is this label's child; it must not be destroyed running.
    if (g_pCalcThread && g_pCalcThread->parent() == this)
        sFinishRunningCalc();
}

void CRawModuleLabel::Init()
{
    m_bNeedsCalc = false;
    m_bCalculating = false;
    m_bShowProgress = false;
    m_iProgressPhase = 0;
    m_iShownImage = 0;
    m_SourceParam.Clr();
    m_CalcParam.Clr();
}

// Both values hide the ring at once. Passing false leaves the timers alone, since
// OnProgressTimeout stops by itself when nothing is needed. Passing true during a calculation
// raises m_uiRequest above m_uiStartedRequest, which marks the running result as outdated.
void CRawModuleLabel::SetNeedsCalc(bool bNeedsCalc)
{
    m_bNeedsCalc = bNeedsCalc;
    m_bShowProgress = false;
    if (!bNeedsCalc)
        return;
    ++m_uiRequest;
    m_iProgressPhase = 0;
    m_pDelayTimer->start();
    m_pProgressTimer->start();
}

// Each early return before the thread starts leaves m_bNeedsCalc as it is, so a later call can try
// again.
void CRawModuleLabel::StartCalc(unsigned int uiSourceIdx, const SRawModuleData &data)
{
    if (g_pCalcThread)
        return;
    CExposureSeries *series = CurrentSeries();
    CExposure *exposure = ExposureAt(series, uiSourceIdx);
    if (!exposure)
        return;
    Helper::CGrowingBuffer<unsigned short> *calc = GetCalcBuffer();
    // The preview reads the exposure's own buffer and writes to a separate one, which keeps the
    // source available for ShowSourceImage. Each pixel takes three values, so 300 x 200 pixels
    // need 180000.
    if (!m_bThumbnail) {
        const bool preview = !g_pRawModule || g_pRawModule->IsPreviewMode();
        unsigned short *source = preview ? exposure->m_pusPreviewBuffer : exposure->m_pusBuffer;
        const QSize size = preview ? QSize(exposure->m_iPreviewWidth, exposure->m_iPreviewHeight)
                                   : QSize(exposure->m_iWidth, exposure->m_iHeight);
        if (!source || size.width() <= 0 || size.height() <= 0)
            return;
        calc->Create(unsigned(size.width()) * unsigned(size.height()) * 3u);
        m_SourceParam = SRawModuleImageParam(source, size);
        m_CalcParam = SRawModuleImageParam(calc->IsEmpty() ? nullptr : calc->Data(), size);
    } else {
        const QSize preview(exposure->m_iPreviewWidth, exposure->m_iPreviewHeight);
        if (!exposure->m_pusPreviewBuffer || preview.width() <= 0 || preview.height() <= 0)
            return;
        unsigned int workWidth = 0;
        unsigned int workHeight = 0;
        CExposureSeries::CalcRAWAdjustMinimumSize(unsigned(preview.width()), unsigned(preview.height()), &workWidth,
                                                  &workHeight);
        if (workWidth == 0 || workHeight == 0)
            return;
        calc->Create(workWidth * workHeight * 3u);
        if (calc->IsEmpty())
            return;
        // Resampling uses the engine's tasks: only here, between two
        // calculations (no thread runs, see above).
        MP_MT_zoomPreviewPicture(exposure->m_pusPreviewBuffer, calc->Data(), float(workWidth), float(workHeight),
                                 float(workWidth), float(preview.width()), float(preview.height()), 0.0f, 0.0f,
                                 float(preview.width()), float(preview.height()));
        const QSize work{int(workWidth), int(workHeight)};
        // A thumbnail is adjusted in place: source and result are the same reduced picture, and
        // the exposure's preview buffer is only the input of the resampling.
        m_SourceParam = SRawModuleImageParam(calc->Data(), work);
        m_CalcParam = m_SourceParam;
    }
    m_uiCalcSourceIdx = uiSourceIdx;
    StartCalcThread(SRawModuleCalcThreadParam(m_SourceParam, m_CalcParam, data));
}

void CRawModuleLabel::StartCalcThread(const SRawModuleCalcThreadParam &param)
{
    if (g_pCalcThread)
        return;
    // Asked before any state changes, so a refusal leaves nothing to undo and the request stays
    // open.
    if (g_pRawModule && !g_pRawModule->DisableControls(nullptr))
        return;
    m_bCalculating = true;
    m_uiStartedRequest = m_uiRequest;
    MP_UI_ResetGlobalCalculationProgress();
    g_pCalcThread = new CRawModuleCalcThread(this, param);
    // Connected before the start so that the end of a very short run is not missed. The signal
    // comes from the worker thread, so Qt queues the slot for this label's thread.
    connect(g_pCalcThread, &QThread::finished, this, &CRawModuleLabel::OnCalcFinished);
    g_pCalcThread->start(QThread::InheritPriority);
}

void CRawModuleLabel::OnCalcFinished()
{
    // A finish notice of a thread already ended by sFinishRunningCalc.
    if (!m_bCalculating)
        return;
    if (g_pCalcThread) {
        // The finished signal is emitted just before the thread has really ended, and a QThread
        // must not be destroyed while it still runs.
        g_pCalcThread->wait();
        delete g_pCalcThread;
        g_pCalcThread = nullptr;
    }
    m_bCalculating = false;
    // Asked again while running: the result belongs to older values. The
    // label keeps waiting and the next update round starts it anew.
    if (m_uiRequest == m_uiStartedRequest) {
        // ShowCalcImage refuses while either flag is set, so both are cleared first. If request 6
        // came while 5 was running, this block is skipped and m_bNeedsCalc stays set.
        SetNeedsCalc(false);
        ShowCalcImage();
    }
    if (g_pRawModule)
        g_pRawModule->EnableControls();
    emit SigUpdate(CRawModule::eUPDATE_CONTROLS);
}

void CRawModuleLabel::sFinishRunningCalc()
{
    CRawModuleCalcThread *thread = g_pCalcThread;
    if (!thread)
        return;
    thread->wait();
    // The parent is the label that started the thread and must be read before the delete. Clearing
    // its m_bCalculating makes OnCalcFinished ignore a notice that is still queued.
    auto *label = qobject_cast<CRawModuleLabel *>(thread->parent());
    g_pCalcThread = nullptr;
    delete thread;
    if (label) {
        label->m_bCalculating = false;
        label->SetNeedsCalc(false);
    }
    if (g_pRawModule)
        g_pRawModule->EnableControls();
}

void CRawModuleLabel::ShowImageBuffer(const SRawModuleImageParam &image)
{
    // An unusable picture leaves the pixmap that is already shown in place.
    if (!image.IsValid())
        return;
    const int width = image.m_Size.width();
    const int height = image.m_Size.height();
    g_uiBitmapBuffer.Create(unsigned(width) * unsigned(height));
    if (g_uiBitmapBuffer.IsEmpty())
        return;
    MP_UI_ConvertRGB48toARGB8888(width, height, image.m_pusBuffer, g_uiBitmapBuffer.Data());
    QImage wrapped(reinterpret_cast<const uchar *>(g_uiBitmapBuffer.Data()), width, height, 4 * width,
                   QImage::Format_ARGB32);
    // A deep copy: the conversion buffer is shared by all labels.
    QImage copy = wrapped.copy();
    setPixmap(g_pRawModule ? g_pRawModule->CreatePixmap(&copy) : QPixmap::fromImage(copy));
    // Comes last because a subclass may need the size of the pixmap just set.
    SpecialUpdate(image);
}

void CRawModuleLabel::ShowCalcImage()
{
    // The result buffer may be half written or outdated here; OnCalcFinished shows it when it is
    // complete.
    if (m_bNeedsCalc || m_bCalculating)
        return;
    ShowImageBuffer(m_CalcParam);
    m_iShownImage = 2;
}

void CRawModuleLabel::ShowSourceImage()
{
    ShowImageBuffer(m_SourceParam);
    m_iShownImage = 1;
}

void CRawModuleLabel::OnProgressTimeout()
{
    if (!m_bNeedsCalc)
        return;
    // The delay timer is connected to nothing; it is only asked here whether the ring may appear
    // yet.
    if (!m_pDelayTimer->isActive()) {
        m_bShowProgress = true;
        // Adding 15 modulo 16 steps one back without going negative: 0 becomes 15, then 14. Dot
        // angles grow counter-clockwise, so the white dot runs clockwise, one turn in about 1.6
        // seconds.
        m_iProgressPhase = (m_iProgressPhase + iRING_DOTS - 1) % iRING_DOTS;
    }
    m_pProgressTimer->start();
    repaint();
}

void CRawModuleLabel::paintEvent(QPaintEvent *)
{
    if (!m_bShowProgress)
        return;
    const float ringRadius = m_bThumbnail ? fTHUMB_RING_RADIUS : fRING_RADIUS;
    const float dotRadius = m_bThumbnail ? fTHUMB_RING_DOT_RADIUS : fRING_DOT_RADIUS;
    const QRectF contents = fContentsRect();
    // No ring where it would not fit: the preview needs 2 * (40 + 5) = 90 pixels on its shorter
    // side, a thumbnail 54.
    if (std::min(contents.width(), contents.height()) / 2.0 < double(ringRadius + dotRadius))
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(contents.x() + contents.width() / 2.0, contents.y() + contents.height() / 2.0);
    painter.setPen(QColor(80, 80, 80));
    for (int i = 0; i < iRING_DOTS; ++i) {
        // The 22.5 degrees are 360 / 16 and must change together with iRING_DOTS.
        const double angle = double(i) * 22.5 * std::numbers::pi / 180.0;
        const QPointF dot(centre.x() + ringRadius * std::cos(angle), centre.y() - ringRadius * std::sin(angle));
        painter.setBrush(i == m_iProgressPhase ? Qt::white : Qt::black);
        painter.drawEllipse(dot, double(dotRadius), double(dotRadius));
    }
    // The ring also turns while the label just waits for its turn; the inner display needs a
    // calculation of its own. The preview gets the radius 40 - 10 = 30.
    if (m_bCalculating && !m_bThumbnail && ringRadius > 10.0f)
        DrawInnerProgress(painter, int(ringRadius) - 10);
}

void CRawModuleLabel::DrawInnerProgress(QPainter &painter, int iRadius)
{
    painter.save();
    const float progress = MP_UI_GetGlobalCalculationProgress();
    const int degrees = int(progress * 360.0f);
    const QRect contents = contentsRect();
    const QPoint centre((contents.left() + contents.right()) / 2, (contents.top() + contents.bottom()) / 2);
    const QRect outer(centre.x() - iRadius, centre.y() - iRadius, 2 * iRadius + 2, 2 * iRadius + 2);
    const int inner = iRadius - 6;
    const QRect innerRect(centre.x() - inner, centre.y() - inner, 2 * inner + 2, 2 * inner + 2);
    QPainterPath clip;
    clip.addRect(outer);
    QPainterPath hole;
    hole.addEllipse(innerRect);
    // Cutting out the inner circle turns the filled disc and pie into a band about 6 pixels wide.
    // A progress of 0.25 gives 90 degrees, a white quarter from 12 to 3 o'clock.
    painter.setClipPath(clip.subtracted(hole));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(outer);
    if (degrees > 1) {
        painter.setBrush(Qt::white);
        // Qt counts sixteenths of a degree, counter-clockwise: negative spans
        // run clockwise from 12 o'clock.
        painter.drawPie(outer, 90 * 16, -degrees * 16);
    }
    // The outlines are drawn without the clip, which would cut off part of their 2-pixel pen.
    painter.setClipping(false);
    painter.setPen(QPen(QColor(80, 80, 80), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(outer);
    painter.drawEllipse(innerRect);
    painter.restore();
}

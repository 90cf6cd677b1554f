// Geometry edits of the open series: the crop rectangle from the crop
// window's relative rectangle, and crop, rotate, flip and mirror of every
// buffer of the series.

#include "app/mainwindow/orvmainwindow.h"

#include "app/localedit/OrvStencilPainter.h"
#include "app/localedit/SelectivePainter.h"

#include "app/frame/orvdialogs.h"
#include "app/frame/orvprogresswindow.h"
#include "app/mainwindow/orvmainwindow_savecrop.h"
#include "app/crop/orvcropwindow.h"
#include "app/mainwindow/engineguard.h"
#include "app/views/orvimagepreview.h"
#include "engine/core/MP_calc_settings.h"
#include "model/exposureseries.h"

#include <QtGui/QAction>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {

// The smallest crop the series keeps, in both directions.
constexpr qint32 kMinimumCropSize = 500;

constexpr unsigned kCropCategory = 24;
constexpr unsigned kRotateCategory = 25;
constexpr unsigned kFlipCategory = 26;

OrvMainWindow::CropWindowQuestion &CropWindowQuestionSlot()
{
    static OrvMainWindow::CropWindowQuestion question;
    return question;
}

// trunc toward zero of a value the rectangle arithmetic keeps within a few
// picture widths.
qint32 Truncated(float value) { return static_cast<qint32>(std::trunc(value)); }

// Shifts [low, high) into [0, size] by the overflow on either side, then clamps.
void ShiftInto(qint32 &low, qint32 &high, qint32 size)
{
    if (low < 0) {
        high -= low;
        low = 0;
    }
    if (high > size) {
        low -= high - size;
        high = size;
    }
    low = std::clamp(low, 0, size);
    high = std::clamp(high, 0, size);
}

// Grows [low, high) by one pixel on each side per step (held at the borders)
// until it is kMinimumCropSize long or covers the whole side. True when it
// grew.
bool GrowToMinimum(qint32 &low, qint32 &high, qint32 size)
{
    low = std::max(low, 0);
    high = std::min(high, size);
    bool grown = false;
    // A side shorter than the minimum ends the loop once it is covered.
    while (high - low < kMinimumCropSize && (low > 0 || high < size)) {
        if (low > 0)
            --low;
        high = std::min(high + 1, size);
        grown = true;
    }
    return grown;
}

} // namespace

void OrvMainWindow::SetCropWindowQuestion(CropWindowQuestion question)
{
    CropWindowQuestionSlot() = std::move(question);
}

qint32 OrvMainWindow::CalcCropRectCoordsFromCropData(SCropData *CropData, qint32 *x1, qint32 *x2, qint32 *y1,
                                                     qint32 *y2)
{
    auto store = [&](qint32 a, qint32 b, qint32 c, qint32 d) {
        if (x1)
            *x1 = a;
        if (x2)
            *x2 = b;
        if (y1)
            *y1 = c;
        if (y2)
            *y2 = d;
    };
    if (!CropData || !m_pExposureSeries) {
        store(0, kMinimumCropSize, 0, kMinimumCropSize);
        return -2;
    }
    const qint32 w = m_pExposureSeries->m_iWidth;
    const qint32 h = m_pExposureSeries->m_iHeight;
    const float left = CropData->m_rcCropRel.Left();
    const float right = CropData->m_rcCropRel.Right();
    const float top = CropData->m_rcCropRel.Top();
    const float bottom = CropData->m_rcCropRel.Bottom();
    qint32 cx1 = Truncated(left * float(w));
    qint32 cx2 = Truncated(right * float(w));
    qint32 cy1 = Truncated(top * float(h));
    qint32 cy2 = Truncated(bottom * float(h));
    std::cout << "Crop_f: " << left << "," << right << " - " << top << "," << bottom << std::endl;
    std::cout << "Crop_i: " << cx1 << "," << cy1 << " - " << cx2 << "," << cy2 << std::endl;

    const float ratio = CropData->m_fAspectRatio;
    const bool timing = MP_UI_GetShowExecuteKernelOutput() != 0;
    if (ratio > 0.0f) {
        const float dx = float(cx2 - cx1);
        const float dy = float(cy2 - cy1);
        const float cx = 0.5f * float(cx2 + cx1);
        const float cy = 0.5f * float(cy2 + cy1);
        if (timing)
            std::cout << "Initial Ratio: " << dx / dy << std::endl;
        if (std::fabs(ratio - 1.0f) >= 0.001f) {
            if (dx / dy > ratio) {
                cx1 = Truncated(cx - 0.5f * dy * ratio);
                cx2 = Truncated(cx + 0.5f * dy * ratio);
            } else if (ratio > dx / dy) {
                cy1 = Truncated(cy - 0.5f * dx / ratio);
                cy2 = Truncated(cy + 0.5f * dx / ratio);
            }
        } else if (dx > dy) {
            cx1 = Truncated(cx - 0.5f * dy);
            cx2 = Truncated(cx + 0.5f * dy);
        } else if (dy > dx) {
            cy1 = Truncated(cy - 0.5f * dx);
            cy2 = Truncated(cy + 0.5f * dx);
        }
        ShiftInto(cx1, cx2, w);
        ShiftInto(cy1, cy2, h);
        std::cout << "Corrected: " << cx1 << "," << cy1 << " - " << cx2 << "," << cy2 << " - s(" << w << "," << h
                  << ")" << std::endl;
        if (timing)
            std::cout << "Final Ratio: " << float(cx2 - cx1) / float(cy2 - cy1) << std::endl;
    }

    const bool grownX = GrowToMinimum(cx1, cx2, w);
    const bool grownY = GrowToMinimum(cy1, cy2, h);
    store(cx1, cx2, cy1, cy2);
    return grownX || grownY ? -9 : 0;
}

void OrvMainWindow::CropExposureSeriesFromCropData(SCropData *CropData)
{
    if (!CropData || !m_pExposureSeries)
        return;
    qint32 x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    const qint32 result = CalcCropRectCoordsFromCropData(CropData, &x1, &x2, &y1, &y2);
    if (result == -2)
        return;
    if (result == -9) {
        QString text = tr("Gewählter Ausschnitt unterschreitet die Mindestgröße. Ausschnitt wird anpasst");
        if (text.contains(QLatin1String("%1")))
            text = text.arg(kMinimumCropSize);
        OrvMessageBox box(this, QMessageBox::Warning, tr("Warnung"), text, QString(), tr("Ok"));
        box.setStyleSheet(QStringLiteral("QPushButton{min-width:50px; min-height: 20px}"));
        box.exec();
    }
    if (m_pExposureSeries->Resize(x1, y1, x2, y2, true) != 0)
        return;
    m_pExposureSeries->UpdateSynthetics();
    if (m_pImagePreview)
        m_pImagePreview->SetPreviewButtonVisible(MP_UI_GetPreviewScalingFactor() < 1.0f);
}

void OrvMainWindow::OnImageCrop()
{
    if (IsFilterPluginMode()) {
        ShowFilterPluginModeInformation(0);
        return;
    }
    if (!m_pExposureSeries || (!m_pCropWindowES && !CropWindowQuestionSlot()))
        return;
    EngineGuard()->Run([this] {
        HandleStatisticValue(QStringLiteral("m_iOriginalImageCropOpened"), 1);
        pausePresetPreviews();
        SCropData crop;
        bool accepted = false;
        {
            // The crop window runs its own event loop.
            CEngineGuard::CScope engineBusy(*EngineGuard());
            if (CropWindowQuestionSlot()) {
                accepted = CropWindowQuestionSlot()(crop);
            } else if (m_pCropWindowES) {
                const SCropResult framed = m_pCropWindowES->Show();
                accepted = !framed.m_bCancelled;
                crop = framed.m_CropData;
            }
        }
        if (!accepted || !m_pExposureSeries) {
            resumePresetPreviews();
            return;
        }
        {
            OrvProgressThread progress(1, 0);
            OrvProgressThread::OpenCategory(kCropCategory, false);
            OrvProgressThread::SetTitle(ePROGRESS_TITLE_CROP);
            OrvProgressThread::AddMessage(kCropCategory, 0.0f);
            qint32 x1 = 0, x2 = 0, y1 = 0, y2 = 0;
            CalcCropRectCoordsFromCropData(&crop, &x1, &x2, &y1, &y2);
            const int width = m_pExposureSeries->m_iWidth, height = m_pExposureSeries->m_iHeight;
            OrvProgressThread::AddMessage(kCropCategory, 0.01f);
            CropExposureSeriesFromCropData(&crop);
            OrvProgressThread::AddMessage(kCropCategory, 0.5f);
            // The masks follow the series: right and bottom one past the kept ones.
            const Helper::CRect kept(x1, y1, x2, y2);
            if (m_pSelectivePainter)
                m_pSelectivePainter->Crop(kept);
            // The dust repairs only when the series was cut: their positions
            // are relative to its picture.
            if (m_pStencilPainter && m_pExposureSeries->m_iWidth == x2 - x1 && m_pExposureSeries->m_iHeight == y2 - y1)
                m_pStencilPainter->ApplyGeometryEdit(EStencilGeometryEdit::eCROP, width, height, kept);
            OrvProgressThread::AddMessage(kCropCategory, 1.0f);
            progress.Quit();
        }
        afterGeometryEdit();
    });
}

void OrvMainWindow::RotateLeft() { runGeometryEdit(EGeometryEdit::eROTATE_LEFT); }
void OrvMainWindow::RotateRight() { runGeometryEdit(EGeometryEdit::eROTATE_RIGHT); }
void OrvMainWindow::Flip() { runGeometryEdit(EGeometryEdit::eFLIP); }
void OrvMainWindow::Mirror() { runGeometryEdit(EGeometryEdit::eMIRROR); }

void OrvMainWindow::runGeometryEdit(EGeometryEdit edit)
{
    const bool rotation = edit == EGeometryEdit::eROTATE_LEFT || edit == EGeometryEdit::eROTATE_RIGHT;
    // The host application of the filter plug-in expects its picture back at
    // the size it gave; flipping and mirroring keep the size.
    if (rotation && IsFilterPluginMode()) {
        ShowFilterPluginModeInformation(0);
        return;
    }
    if (!m_pExposureSeries)
        return;
    EngineGuard()->Run([this, edit, rotation] {
        if (!m_pExposureSeries)
            return;
        pausePresetPreviews();
        const unsigned category = rotation ? kRotateCategory : kFlipCategory;
        {
            OrvProgressThread progress(1, 0);
            OrvProgressThread::OpenCategory(category, false);
            OrvProgressThread::SetTitle(rotation ? ePROGRESS_TITLE_ROTATE : ePROGRESS_TITLE_FLIP);
            OrvProgressThread::AddMessage(category, 0.01f);
            switch (edit) {
            case EGeometryEdit::eROTATE_LEFT: HandleStatisticValue(QStringLiteral("m_iRotateLeftClicked"), 1); break;
            case EGeometryEdit::eROTATE_RIGHT: HandleStatisticValue(QStringLiteral("m_iRotateRightClicked"), 1); break;
            case EGeometryEdit::eFLIP: HandleStatisticValue(QStringLiteral("m_iVMirrorClicked"), 1); break;
            case EGeometryEdit::eMIRROR: HandleStatisticValue(QStringLiteral("m_iHMirrorClicked"), 1); break;
            }
            CExposureSeries &series = *m_pExposureSeries;
            const int width = series.m_iWidth, height = series.m_iHeight;
            switch (edit) {
            case EGeometryEdit::eROTATE_LEFT:
                if (!series.m_vecExposures.isEmpty())
                    series.RotateLeft();
                break;
            case EGeometryEdit::eROTATE_RIGHT:
                if (!series.m_vecExposures.isEmpty())
                    series.RotateRight();
                break;
            case EGeometryEdit::eFLIP: series.Flip(); break;
            case EGeometryEdit::eMIRROR: series.Mirror(); break;
            }
            OrvProgressThread::AddMessage(category, 0.5f);
            if (m_pSelectivePainter) {
                switch (edit) {
                case EGeometryEdit::eROTATE_LEFT: m_pSelectivePainter->RotateLeft(); break;
                case EGeometryEdit::eROTATE_RIGHT: m_pSelectivePainter->RotateRight(); break;
                case EGeometryEdit::eFLIP: m_pSelectivePainter->Flip(); break;
                case EGeometryEdit::eMIRROR: m_pSelectivePainter->Mirror(); break;
                }
            }
            // The dust repairs follow the picture (a series without
            // exposures is not turned).
            if (m_pStencilPainter && (!rotation || !series.m_vecExposures.isEmpty())) {
                EStencilGeometryEdit stencilEdit = EStencilGeometryEdit::eMIRROR;
                switch (edit) {
                case EGeometryEdit::eROTATE_LEFT: stencilEdit = EStencilGeometryEdit::eROTATE_LEFT; break;
                case EGeometryEdit::eROTATE_RIGHT: stencilEdit = EStencilGeometryEdit::eROTATE_RIGHT; break;
                case EGeometryEdit::eFLIP: stencilEdit = EStencilGeometryEdit::eFLIP; break;
                case EGeometryEdit::eMIRROR: stencilEdit = EStencilGeometryEdit::eMIRROR; break;
                }
                m_pStencilPainter->ApplyGeometryEdit(stencilEdit, width, height);
            }
            OrvProgressThread::AddMessage(category, 1.0f);
            progress.Quit();
        }
        afterGeometryEdit();
    });
}

void OrvMainWindow::afterGeometryEdit()
{
    // The pictures themselves changed: the document is no longer what was
    // saved.
    SetProjectChanged(true);
    CountChange();
    updateWindowTitle();
    // The series is merged again and the shown view recomputed, the preset
    // tiles rendered anew.
    if (m_pExposureSeries)
        applyOptionsToDocument();
    resumePresetPreviews();
}

void OrvMainWindow::connectGeometryEdits()
{
    if (!m_pImagePreview)
        return;
    connect(m_pImagePreview, &OrvImagePreview::SigImageCrop, this, &OrvMainWindow::OnImageCrop);
    connect(m_pImagePreview, &OrvImagePreview::SigRotateLeft, this, &OrvMainWindow::RotateLeft);
    connect(m_pImagePreview, &OrvImagePreview::SigRotateRight, this, &OrvMainWindow::RotateRight);
    connect(m_pImagePreview, &OrvImagePreview::SigFlip, this, &OrvMainWindow::Flip);
    connect(m_pImagePreview, &OrvImagePreview::SigMirror, this, &OrvMainWindow::Mirror);
    // Cropping asks the crop window of the series; without it the button
    // has nothing to do. The tool bar's action decides: every change of the
    // action (shown again with the additional functions) hands its enabled
    // state on to the button.
    const bool canCrop = m_pCropWindowES || static_cast<bool>(CropWindowQuestionSlot());
    if (m_pImagePreview->CropAction())
        m_pImagePreview->CropAction()->setEnabled(canCrop);
    if (m_pImagePreview->CropButton())
        m_pImagePreview->CropButton()->setEnabled(canCrop);
}

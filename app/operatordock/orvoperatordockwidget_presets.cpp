// The operator dock's behaviour: choosing the operator, its parameters, the
// HDR presets, the smoothing choice, the fusion mode and what the dock hands
// to the series.

#include "app/operatordock/orvoperatordockwidget.h"

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/guistyle.h"
#include "app/frame/orvslider.h"
#include "engine/core/MP_calc_settings.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStackedWidget>

#include <cmath>
#include <cstring>
#include <iostream>

// Keeps the operator list, the parameter sliders, the preset box and the smoothing box in step,
// and publishes the result for other threads. A change in one control runs a handler that brings
// the others into line, stores a snapshot of kernel name and parameters under a mutex, and then
// emits operatorUpdated, so a listener that reads from another thread finds the new values. The
// widgets are read only on the dock's own thread; other threads get the snapshot. The fusion boxes
// and the black-and-white check box bypass the snapshot and emit operatorUpdatedForced. Presets
// come from this constant table, one row per preset.
const float HDRpresets[kHDRPresetRows][kHDRPresetColumns] = {
    {-1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, // 0
    {0.0f, 0.01f, 0.0f, 0.2f, 0.5f, 0.0f}, // 1
    {1.0f, 0.01f, 0.5f, 0.0f, 0.5f, 0.0f}, // 2
    {1.0f, 0.01f, 0.5f, 0.0f, 0.5f, 0.1f}, // 3
    {1.0f, 0.01f, 0.5f, 0.0f, 0.5f, 0.2f}, // 4
    {1.0f, 0.01f, 0.5f, 0.1f, 0.5f, 0.5f}, // 5
    {2.0f, 0.01f, 0.5f, 0.0f, 0.5f, 0.0f}, // 6
    {2.0f, 0.01f, 0.5f, 0.0f, 0.5f, 0.1f}, // 7
    {2.0f, 0.01f, 0.5f, 0.0f, 0.5f, 0.2f}, // 8
    {2.0f, 0.01f, 0.5f, 0.1f, 0.5f, 0.5f}, // 9
    {3.0f, 0.01f, 0.2f, 0.0f, 0.5f, 0.25f}, // 10
    {3.0f, 0.01f, 0.2f, 0.0f, 0.5f, 0.5f}, // 11
    {3.0f, 0.01f, 0.2f, 0.1f, 0.5f, 1.0f}, // 12
    {4.0f, 0.01f, 0.5f, 0.0f, 0.5f, 0.25f}, // 13
    {4.0f, 0.01f, 0.5f, 0.0f, 0.5f, 0.5f}, // 14
    {4.0f, 0.01f, 0.5f, 0.1f, 0.5f, 1.0f}, // 15
    {5.0f, 0.01f, 0.5f, 0.0f, 0.5f, 0.25f}, // 16
    {5.0f, 0.01f, 0.5f, 0.0f, 0.5f, 0.5f}, // 17
    {5.0f, 0.01f, 0.5f, 0.1f, 0.5f, 1.0f}, // 18
    {6.0f, 0.01f, 0.5f, 0.0f, 0.5f, 0.25f}, // 19
    {6.0f, 0.01f, 0.5f, 0.0f, 0.5f, 0.5f}, // 20
    {6.0f, 0.01f, 0.5f, 0.1f, 0.5f, 1.0f}, // 21
    {7.0f, 0.01f, 0.5f, 0.0f, 0.5f, 0.25f}, // 22
    {7.0f, 0.01f, 0.5f, 0.0f, 0.5f, 0.5f}, // 23
    {7.0f, 0.01f, 0.5f, 0.1f, 0.5f, 1.0f}, // 24
    {8.0f, 0.01f, 0.5f, 0.0f, 0.5f, 0.25f}, // 25
    {8.0f, 0.01f, 0.5f, 0.0f, 0.5f, 0.5f}, // 26
    {8.0f, 0.01f, 0.5f, 0.1f, 0.5f, 1.0f}, // 27
    {9.0f, 0.01f, 0.5f, 0.0f, 0.5f, 0.25f}, // 28
    {9.0f, 0.01f, 0.5f, 0.0f, 0.5f, 0.5f}, // 29
    {9.0f, 0.01f, 0.5f, 0.1f, 0.5f, 1.0f}, // 30
    {10.0f, 0.01f, 0.5f, 0.0f, 0.5f, 0.0f}, // 31
    {10.0f, 0.01f, 0.5f, 0.0f, 0.5f, 0.1f}, // 32
    {10.0f, 0.01f, 0.5f, 0.0f, 0.5f, 0.2f}, // 33
    {10.0f, 0.01f, 0.5f, 0.1f, 0.5f, 0.5f}, // 34
    {11.0f, 0.01f, 0.5f, 0.0f, 0.5f, 0.25f}, // 35
    {11.0f, 0.01f, 0.5f, 0.0f, 0.5f, 0.5f}, // 36
    {11.0f, 0.01f, 0.5f, 0.1f, 0.5f, 1.0f}, // 37
    {12.0f, 0.01f, 0.5f, 0.0f, 0.5f, 0.25f}, // 38
    {12.0f, 0.01f, 0.5f, 0.0f, 0.5f, 0.5f}, // 39
    {12.0f, 0.01f, 0.5f, 0.1f, 0.5f, 1.0f}, // 40
    {13.0f, 0.01f, 0.5f, 0.0f, 0.5f, 0.0f}, // 41
    {13.0f, 0.01f, 0.5f, 0.0f, 0.5f, 0.25f}, // 42
    {13.0f, 0.01f, 0.5f, 0.0f, 0.5f, 0.5f}, // 43
    {13.0f, 0.01f, 0.5f, 0.1f, 0.5f, 0.75f}, // 44
    {14.0f, 0.01f, 0.5f, 0.0f, 0.5f, 0.25f}, // 45
    {14.0f, 0.01f, 0.5f, 0.0f, 0.5f, 0.5f}, // 46
    {14.0f, 0.01f, 0.5f, 0.0f, 0.5f, 0.75f}, // 47
    {14.0f, 0.01f, 0.5f, 0.1f, 0.5f, 1.0f}, // 48
    {15.0f, 0.75f, 0.0f, 0.0f, 0.0f, 0.25f}, // 49
    {15.0f, 0.75f, 0.0f, 0.0f, 0.0f, 0.5f}, // 50
    {15.0f, 0.75f, 0.0f, 0.0f, 0.0f, 1.0f}, // 51
    {16.0f, 0.75f, 0.0f, 0.0f, 0.0f, 0.25f}, // 52
    {16.0f, 0.75f, 0.0f, 0.0f, 0.0f, 0.5f}, // 53
    {16.0f, 0.75f, 0.0f, 0.0f, 0.0f, 1.0f}, // 54
    {17.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.25f}, // 55
    {17.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f}, // 56
    {17.0f, 0.5f, 0.5f, 0.0f, 0.0f, 1.0f}, // 57
    {18.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.25f}, // 58
    {18.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f}, // 59
    {18.0f, 0.5f, 0.5f, 0.0f, 0.0f, 1.0f}, // 60
    {19.0f, 0.75f, 0.0f, 0.0f, 0.0f, 0.25f}, // 61
    {19.0f, 0.75f, 0.0f, 0.0f, 0.0f, 0.5f}, // 62
    {19.0f, 0.75f, 0.0f, 0.0f, 0.0f, 1.0f}, // 63
    {20.0f, 0.75f, 0.0f, 0.0f, 0.0f, 0.25f}, // 64
    {20.0f, 0.75f, 0.0f, 0.0f, 0.0f, 0.5f}, // 65
    {20.0f, 0.75f, 0.0f, 0.0f, 0.0f, 1.0f}, // 66
    {21.0f, 0.75f, 0.0f, 0.0f, 0.0f, 0.25f}, // 67
    {21.0f, 0.75f, 0.0f, 0.0f, 0.0f, 0.5f}, // 68
    {21.0f, 0.75f, 0.0f, 0.0f, 0.0f, 1.0f}, // 69
    {22.0f, 0.75f, 0.0f, 0.0f, 0.0f, 0.25f}, // 70
    {22.0f, 0.75f, 0.0f, 0.0f, 0.0f, 0.5f}, // 71
    {22.0f, 0.75f, 0.0f, 0.0f, 0.0f, 1.0f}, // 72
    {23.0f, 0.0f, 0.6f, 0.0f, 0.0f, 0.05f}, // 73
    {23.0f, 0.05f, 0.6f, 0.0f, 0.0f, 0.1f}, // 74
    {23.0f, 0.1f, 0.6f, 0.0f, 0.0f, 0.2f}, // 75
    {24.0f, 0.0f, 0.6f, 0.0f, 0.0f, 0.05f}, // 76
    {24.0f, 0.05f, 0.6f, 0.0f, 0.0f, 0.1f}, // 77
    {24.0f, 0.1f, 0.6f, 0.0f, 0.0f, 0.2f}, // 78
};

// Text i names table row i + 1, because row 0 holds no preset: text 2, "Entropie normal", belongs
// to row 3 with operator 1 and smoothing 0.1. A row added or moved above needs the same change
// here. QT_TRANSLATE_NOOP only marks the strings, so they have to be translated where they are
// shown. They are also the lookup keys of the translations, so changing a single letter loses the
// translated text until the translation files follow.
const char *const HDRpresetTextIds[kHDRPresetRows - 1] = {
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset Durchschintt"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset Entropie scharf"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset Entropie normal"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset Entropie weich"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset Entropie sehr weich"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset LumDist scharf"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset LumDist normal"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset LumDist weich"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset LumDist sehr weich"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset Farbmix scharf"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset Farbmix weich"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset Farbmix sehr weich"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset LumEntr scharf"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset LumEntr weich"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset LumEntr sehr weich"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset LumRGB scharf"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset LumRGB weich"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset LumRGB sehr weich"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset linLum scharf"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset linLum weich"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset linLum sehr weich"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset logLum scharf"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset logLum weich"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset logLum sehr weich"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset quadLum scharf"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset quadLum weich"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset quadLum sehr weich"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset Sat scharf"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset Sat weich"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset Sat sehr weich"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset absDist scharf"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset absDist normal"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset absDist weich"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset absDist sehr weich"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset Detail scharf"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset Detail weich"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset Detail sehr weich"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset rgbDetail scharf"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset rgbDetail weich"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset rgbDetail sehr weich"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset RGBabsDist scharf"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset RGBabsDist normal"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset RGBabsDist weich"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset RGBabsDist sehr weich"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset MaxEntropie scharf"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset MaxEntropie normal"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset MaxEntropie weich"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset MaxEntropie sehr weich"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset FocusStackMSE scharf"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset FocusStackMSE weich"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset FocusStackMSE sehr weich"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset FocusStackMCE scharf"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset FocusStackMCE weich"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset FocusStackMCE sehr weich"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset FocusStackPMSE scharf"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset FocusStackPMSE weich"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset FocusStackPMSE sehr weich"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset FocusStackPMCE scharf"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset FocusStackPMCE weich"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset FocusStackPMCE sehr weich"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset FocusStackRGB scharf"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset FocusStackRGB weich"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset FocusStackRGB sehr weich"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset FocusStackVar scharf"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset FocusStackVar weich"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset FocusStackVar sehr weich"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset FocusStackLin scharf"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset FocusStackLin weich"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset FocusStackLin sehr weich"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset FocusStackLum scharf"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset FocusStackLum weich"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset FocusStackLum sehr weich"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset DetailRemoveMedian scharf"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset DetailRemoveMedian normal"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset DetailRemoveMedian weich"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset DetailRevealLUM scharf"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset DetailRevealLUM normal"),
    QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "HDR Preset DetailRevealLUM weich"),
};

namespace {

// Presets set the first five parameter slots.
constexpr int kPresetSlots = 5;
// The slot the smoothing choice reads and writes.
constexpr int kSmoothingSlot = 4;

// One entry of the smoothing box: the label and the slider value it stands for. The position in
// kSmoothingChoices is also the index in the box, which updateSmoothingComboBox relies on when it
// selects entry i.
struct SSmoothingChoice
{
    // Untranslated key; tr() is applied when the box is filled.
    const char *text;
    // Stored as the item data of the entry, from where smoothingSelected reads it back.
    float value;
};

// Entry 0 ("individuell", -1) stands for any other value.
const SSmoothingChoice kSmoothingChoices[] = {
    {QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "individuell"), -1.0f},
    {QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "scharf"), 0.0f},
    {QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "normal"), 0.25f},
    {QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "weich"), 0.5f},
    {QT_TRANSLATE_NOOP("OrvOperatorDockWidget", "sehr weich"), 0.75f},
};

// Maps an index of the preset box to a row of the operator list. Column 0 of the table holds that
// row as a float, and columns 1 to 5 hold the values for slider slots 0 to 4. Returns -1 if the
// index leads to no operator, so callers must test the result before using it as an index.
int PresetOperator(int presetIndex)
{
    // An empty selection, index -1, lands on row 0, whose first column is -1, and so needs no case
    // of its own. Index 77 gives row 78 and operator 24.
    const int row = presetIndex + 1;
    // Guards the table access against indices below -1 and beyond the last row.
    if (row < 0 || row >= kHDRPresetRows)
        return -1;
    // The operator numbers are small whole numbers, which a float holds exactly, so the cast loses
    // nothing.
    return int(HDRpresets[row][0]);
}

} // namespace

// --- what the series receives -----------------------------------------------

QString OrvOperatorDockWidget::GetKernelName() const
{
    // Qt widgets may be used only from the thread they live in. A caller on another thread
    // therefore gets the name stored by the last RefreshSnapshot, which can lag behind the list
    // until the running handler has refreshed it.
    if (QThread::currentThread() != thread()) {
        std::lock_guard<std::mutex> lock(m_snapshotMutex);
        return m_snapshot.strKernelName;
    }
    // Covers both a list that is not built yet and a list without a current item; either gives an
    // empty name. The name comes from the item's user data, not from its visible text, which may
    // be translated.
    const QListWidgetItem *item = m_pOperatorListWidget ? m_pOperatorListWidget->currentItem() : nullptr;
    return item ? item->data(Qt::UserRole).toString() : QString();
}

// Writes the parameters of the current operator into the caller's buffer, which must have room for
// kOperatorParameterFloats floats. On the dock's thread the sliders are read directly, elsewhere
// the snapshot is copied. A null buffer is ignored.
void OrvOperatorDockWidget::GetParameterValues(float *values) const
{
    if (!values)
        return;
    if (QThread::currentThread() != thread()) {
        // Held during the whole copy, so that RefreshSnapshot cannot replace the values halfway
        // and leave a mix of two settings.
        std::lock_guard<std::mutex> lock(m_snapshotMutex);
        std::memcpy(values, m_snapshot.afParameters.data(), sizeof(float) * kOperatorParameterFloats);
        return;
    }
    FillParameterValues(values);
}

// Reads the sliders without checking the thread, so it may run only on the dock's thread.
// GetParameterValues makes sure of that before calling; RefreshSnapshot passes the duty on to its
// own callers.
void OrvOperatorDockWidget::FillParameterValues(float *values) const
{
    // Clearing first gives a defined result on every path: without a selected operator all values
    // are 0, and a slot without a slider stays 0 as well.
    std::memset(values, 0, sizeof(float) * kOperatorParameterFloats);
    const int row = m_pOperatorListWidget ? m_pOperatorListWidget->currentRow() : -1;
    if (row < 0 || size_t(row) >= m_pppParameterSliders.size())
        return;
    // Slot k goes to the first float of its row, at k * kOperatorParameterRowLength. The other
    // floats of the row keep the 0 from the memset.
    for (int k = 0; k < kOperatorParameterSlots; ++k) {
        if (const OrvSlider *slider = m_pppParameterSliders[size_t(row)][size_t(k)])
            values[k * kOperatorParameterRowLength] = slider->GetValueF();
    }
}

// Returns a copy, so the caller can go on using it without the lock while the dock changes. Kernel
// name and parameters come from the same refresh and therefore match, which two separate calls of
// GetKernelName and GetParameterValues cannot promise.
SOperatorSnapshot OrvOperatorDockWidget::Snapshot() const
{
    std::lock_guard<std::mutex> lock(m_snapshotMutex);
    return m_snapshot;
}

// Has to run on the dock's thread after each change to the operator or its sliders, and before the
// signal that announces it. Otherwise a listener on another thread would still read the previous
// values.
void OrvOperatorDockWidget::RefreshSnapshot()
{
    // The new state is collected without the lock, which is then held only for the move. This also
    // keeps GetKernelName, which can take the same non-recursive mutex, from being called while it
    // is locked.
    SOperatorSnapshot fresh;
    fresh.strKernelName = GetKernelName();
    FillParameterValues(fresh.afParameters.data());
    std::lock_guard<std::mutex> lock(m_snapshotMutex);
    m_snapshot = std::move(fresh);
}

// --- presets -------------------------------------------------------------------

bool OrvOperatorDockWidget::IsChangedToPreset() const
{
    // Compares the dock with the selected preset and returns true if either the operator or one of
    // the first five sliders deviates. With nothing selected in the preset box the operator is -1,
    // so the slider loop is skipped and the list row alone decides.
    const int index = m_pPresetComboBox->currentIndex();
    const int op = PresetOperator(index);
    const float *preset = HDRpresets[index + 1];
    bool differs = false;
    if (op >= 0 && size_t(op) < m_pppParameterSliders.size()) {
        for (int k = 0; k < kPresetSlots; ++k) {
            // A slot without a slider cannot deviate, so the table value for it is ignored.
            if (const OrvSlider *slider = m_pppParameterSliders[size_t(op)][size_t(k)]) {
                // Exact comparison: a value the slider cannot hold never matches.
                if (slider->GetValueF() != preset[k + 1])
                    differs = true;
            }
        }
    }
    // The sliders compared above belong to the preset's operator, not necessarily to the selected
    // one. Matching values therefore count for nothing if another operator is selected.
    if (op != m_pOperatorListWidget->currentRow())
        return true;
    return differs;
}

// Loads the preset into its operator's sliders and then selects that operator. An index that leads
// to no operator leaves everything as it is.
void OrvOperatorDockWidget::comboBoxIndexChanged(int index)
{
    const int op = PresetOperator(index);
    if (op < 0)
        return;
    const float *preset = HDRpresets[index + 1];
    // The sliders are set before the list row changes. The other way round, operatorSelected would
    // call PresetFallBack while the old slider values are still in place, find them different from
    // the preset and move the preset box away from the user's choice.
    if (size_t(op) < m_pppParameterSliders.size()) {
        for (int k = 0; k < kPresetSlots; ++k) {
            if (OrvSlider *slider = m_pppParameterSliders[size_t(op)][size_t(k)])
                slider->SetValueF(preset[k + 1]);
        }
    }
    // A real row change runs operatorSelected from here.
    m_pOperatorListWidget->setCurrentRow(op);
    // Needed although operatorSelected does the same work: two presets of one operator, such as
    // rows 2 and 3, leave the list row unchanged, and then the list sends no signal. If the row
    // does change, listeners get operatorUpdated from both places.
    updateSmoothingComboBox();
    RefreshSnapshot();
    emit operatorUpdated();
}

// Called after a change to the operator or a slider. The smoothing box is rebuilt whether or not
// the preset still matches, since its title, its entries and its selection depend on the current
// row and slider.
void OrvOperatorDockWidget::PresetFallBack()
{
    if (IsChangedToPreset())
        m_pPresetComboBox->setCurrentIndex(0);
    updateSmoothingComboBox();
}

void OrvOperatorDockWidget::ResetPreset()
{
    // The banner goes to standard output on every call, independent of the kernel output setting
    // that governs the messages of the fusion boxes.
    const std::string line(36, '-');
    std::cout << line << "\n" << "OrvOperatorDockWidget::ResetPreset()" << "\n" << line << std::endl;
    m_pPresetComboBox->setCurrentIndex(3);
}

// --- operator choice and parameters -------------------------------------------

void OrvOperatorDockWidget::operatorSelected(int)
{
    // The argument is not used; the list itself is asked for its current row and item.
    // PresetFallBack comes first, so that preset and smoothing box fit the new operator before the
    // snapshot is stored and the signal goes out.
    PresetFallBack();
    if (const QListWidgetItem *item = m_pOperatorListWidget->currentItem())
        m_pOperatorGroupBox->setTitle(item->text());
    RefreshSnapshot();
    emit operatorUpdated();
}

// Puts the sliders of the double-clicked operator back to their centre values. ResetValues keeps
// the sliders silent, so the boxes, the snapshot and the signal are brought up to date once here
// instead of once for each slider.
void OrvOperatorDockWidget::itemDoubleClicked(QListWidgetItem *pItem)
{
    if (!pItem)
        return;
    // QListWidget gives -1 for an item that is not in the list, which must not be turned into an
    // unsigned row number.
    const int row = m_pOperatorListWidget->row(pItem);
    if (row >= 0)
        ResetValues(unsigned(row));
    PresetFallBack();
    RefreshSnapshot();
    emit operatorUpdated();
}

void OrvOperatorDockWidget::listItemEntered(QListWidgetItem *pItem)
{
    if (!pItem)
        return;
    // The key is "tooltip " followed by the kernel name, looked up in the context
    // "HDROperators.xml". Without a translation Qt returns the key itself, which then appears as
    // the tooltip.
    const QString textId = QStringLiteral("tooltip ") + pItem->data(Qt::UserRole).toString();
    const QString text = QCoreApplication::translate("HDROperators.xml", textId.toUtf8().constData());
    // The tooltip belongs to the list as a whole and is replaced whenever the pointer enters
    // another item.
    m_pOperatorListWidget->setToolTip(GUI::RichToolTip(text));
}

void OrvOperatorDockWidget::parameterSliderValueChanged()
{
    PresetFallBack();
    RefreshSnapshot();
    emit operatorUpdated();
}

// The snapshot is left alone, because RefreshSnapshot collects only the kernel name and the slider
// values and would store the same content again.
void OrvOperatorDockWidget::bwCheckBoxChanged()
{
    emit operatorUpdatedForced();
}

// --- smoothing -------------------------------------------------------------------

void OrvOperatorDockWidget::updateSmoothingComboBox()
{
    // Rebuilds the smoothing box for the current operator and selects the entry that fits its
    // slider. It only reads the slider, so it can be called after any change without altering a
    // parameter.
    const QListWidgetItem *item = m_pOperatorListWidget->currentItem();
    const int row = m_pOperatorListWidget->currentRow();
    if (item)
        m_pSmoothingGroupBox->setTitle(item->text() + QStringLiteral(" ") + tr("Glättung"));

    // Clearing, filling and selecting would otherwise send index changes to smoothingSelected,
    // which would write a choice back into the slider it is supposed to reflect. The blocker lasts
    // to the end of the method, including the early return.
    const QSignalBlocker blocker(m_pSmoothingComboBox);
    m_pSmoothingComboBox->clear();
    // "individuell" is added and selected first, so it remains the answer if there is no slider or
    // if no named value matches.
    m_pSmoothingComboBox->addItem(tr(kSmoothingChoices[0].text), kSmoothingChoices[0].value);
    m_pSmoothingComboBox->setCurrentIndex(0);

    const OrvSlider *slider = (row > 0 && size_t(row) < m_pppParameterSliders.size())
                                  ? m_pppParameterSliders[size_t(row)][kSmoothingSlot]
                                  : nullptr;
    // The first operator has no smoothing; an operator without a smoothing
    // slider is treated the same way.
    if (!slider) {
        // The box keeps its single entry and is greyed out, which shows the user that smoothing
        // does not apply here.
        m_pSmoothingComboBox->setEnabled(false);
        return;
    }
    m_pSmoothingComboBox->setEnabled(true);
    for (size_t i = 1; i < std::size(kSmoothingChoices); ++i)
        m_pSmoothingComboBox->addItem(tr(kSmoothingChoices[i].text), kSmoothingChoices[i].value);
    // The tolerance of 0.01 absorbs rounding in the slider, and the named values lie 0.25 apart,
    // so at most one can match. A slider at 0.5 selects entry 3, "weich"; 0.1 from table row 3 and
    // 1.0 from row 12 are near none of them and stay at "individuell".
    const float v = slider->GetValueF();
    for (size_t i = 1; i < std::size(kSmoothingChoices); ++i) {
        if (std::fabs(v - kSmoothingChoices[i].value) < 0.01f) {
            m_pSmoothingComboBox->setCurrentIndex(int(i));
            break;
        }
    }
}

// Writes the chosen smoothing into the current operator's slider. Entry 0 carries -1, which is a
// marker and not a slider value, so it and an empty selection change nothing.
void OrvOperatorDockWidget::smoothingSelected(int index)
{
    if (index <= 0)
        return;
    const int row = m_pOperatorListWidget->currentRow();
    // The same slot that updateSmoothingComboBox reads. Having no current row, a row without
    // sliders or an empty slot all end in a null pointer and leave the dock unchanged.
    OrvSlider *slider = (row >= 0 && size_t(row) < m_pppParameterSliders.size())
                            ? m_pppParameterSliders[size_t(row)][kSmoothingSlot]
                            : nullptr;
    if (!slider)
        return;
    slider->SetValueF(m_pSmoothingComboBox->itemData(index).toFloat());
    {
        // The preset box changes silently, so that no slot listening to it loads preset values
        // over the smoothing just chosen. The inner block ends the silence before the signal
        // below.
        const QSignalBlocker blocker(m_pPresetComboBox);
        m_pPresetComboBox->setCurrentIndex(0);
    }
    RefreshSnapshot();
    emit operatorUpdated();
}

// --- resetting -------------------------------------------------------------------

void OrvOperatorDockWidget::ResetValues(unsigned int uiRow)
{
    // Both limits are tested, as the operator count and the slider table are separate members. The
    // caller has to refresh the snapshot afterwards, since nothing is stored or announced here.
    if (uiRow >= m_uiHDRAlgorithmAmount || uiRow >= m_pppParameterSliders.size())
        return;
    for (OrvSlider *slider : m_pppParameterSliders[uiRow]) {
        if (!slider)
            continue;
        // Without the blocker every slider would report its own change, and each report would
        // refresh the dock with some sliders reset and others not.
        const QSignalBlocker blocker(slider);
        slider->SetToCenterValue();
    }
}

void OrvOperatorDockWidget::ResetAllValues()
{
    // All operators are reset, not just the selected one, before the list row changes, so
    // operatorSelected already sees the final values.
    for (unsigned int row = 0; row < m_uiHDRAlgorithmAmount; ++row)
        ResetValues(row);
    // Selects the second operator, or the first if there is no other. With an empty list the
    // selection stays untouched.
    if (m_uiHDRAlgorithmAmount > 0)
        m_pOperatorListWidget->setCurrentRow(m_uiHDRAlgorithmAmount < 2 ? 0 : 1);
    if (m_pSigmoidSlider) {
        m_pSigmoidSlider->SetToCenterValue();
        UpdateHDRSigmoidLabel();
    }
    // Required even after setCurrentRow: if that row was already selected, the list sends no
    // signal and the snapshot would keep the values from before the reset.
    RefreshSnapshot();
}

// --- style and fusion mode ------------------------------------------------------

void OrvOperatorDockWidget::SetOperatorStackedWidgetStylesheet()
{
    if (!m_pOperatorStackedWidget)
        return;
    // The STYLE_ words are placeholders that Qt's style sheet parser does not know, so the text
    // has to pass through ReplaceStyleSheetCodes before it is set.
    m_pOperatorStackedWidget->setStyleSheet(GUI::ReplaceStyleSheetCodes(QStringLiteral(
        "QWidget { background-color: transparent; } QToolTip { background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: "
        "1, stop: 0 #STYLE_BACKGROUND+3, stop: 1 #STYLE_BACKGROUND+2); color: #STYLE_TEXTCOLOR+1; font: 11px; "
        "font-family: \"Arial\"; border-style: outset; border: 1px solid; border-color: #STYLE_MAINCOLOR+1; "
        "border-radius: STYLE_BORDERRADIUS; }")));
}

void OrvOperatorDockWidget::SetHdrFusionButtonState()
{
    // The fusion box is the source of truth; both buttons and the visibility of the metric
    // controls are derived from it. Index 0 checks the first button and hides the metric, any
    // other index checks the second one and shows it.
    const bool integral = m_pFusionComboBox->currentIndex() != 0;
    m_pHDRMode1Button->setChecked(!integral);
    m_pHDRMode2Button->setChecked(integral);
    m_pScenarioLabel->setVisible(integral);
    m_pFusionMetricComboBox->setVisible(integral);
}

void OrvOperatorDockWidget::hdrFusionButtonClicked()
{
    // Both buttons share this slot, and sender() tells them apart. The buttons only move the
    // fusion box, whose own handler announces the change.
    if (sender() == m_pHDRMode1Button)
        m_pFusionComboBox->setCurrentIndex(0);
    else if (sender() == m_pHDRMode2Button)
        m_pFusionComboBox->setCurrentIndex(1);
    // Called even if the index stayed the same: clicking a checkable button that is already on can
    // switch it off, and this puts the check marks back in line with the box.
    SetHdrFusionButtonState();
}

void OrvOperatorDockWidget::fusionComboBoxIndexChanged(int index)
{
    // The trace depends on the kernel output setting, while the signal is sent regardless of it.
    if (MP_UI_GetShowExecuteKernelOutput() != 0)
        std::cout << "fusionComboBoxIndexChanged: " << index << std::endl;
    emit operatorUpdatedForced();
}

void OrvOperatorDockWidget::fusionMetricComboBoxIndexChanged(int index)
{
    if (MP_UI_GetShowExecuteKernelOutput() != 0)
        std::cout << "fusionMetricComboBoxIndexChanged: " << index << std::endl;
    emit operatorUpdatedForced();
}

// Curve mode of the position picker: the built-in presets of both curve
// families, recognising a preset in the current curve, and curve files.

#include "app/postprocessing/orvpositionpicker.h"
#include "helper/helper_utils.h"

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/orvdialogs.h"
#include "app/postprocessing/postprocessingdockhost.h"
#include "engine/core/inifile.h"

#include <QtCore/QFileInfo>
#include <QtCore/QDir>
#include <QtWidgets/QStackedWidget>

#include <cmath>
#include <cstdio>

// ClipboardFile() appends the file name to this string directly, so the folder must end in a
// separator for the file to land inside it.
QString OrvPositionPicker::s_strUserFolder = Helper::UserFolder();

namespace {

using Curve = float[6][2];

// Points 6 to 127 of every preset stay zero.
constexpr Curve kCurves[2][OrvPositionPicker::kPresets] = {
    {{{0, 0}, {0.2f, 0.2f}, {0.4f, 0.4f}, {0.6f, 0.6f}, {0.8f, 0.8f}, {1, 1}},
     {{0, 0}, {0.2f, 0.27f}, {0.4f, 0.52f}, {0.6f, 0.74f}, {0.8f, 0.9f}, {1, 1}},
     {{0, 0}, {0.2f, 0.08f}, {0.4f, 0.2f}, {0.6f, 0.39f}, {0.8f, 0.7f}, {1, 1}},
     {{0, 0}, {0.2f, 0.26f}, {0.4f, 0.45f}, {0.6f, 0.55f}, {0.8f, 0.75f}, {1, 1}},
     {{0, 0}, {0.2f, 0.1f}, {0.4f, 0.35f}, {0.6f, 0.65f}, {0.8f, 0.9f}, {1, 1}},
     {{0, 0}, {0.2f, 0.4f}, {0.4f, 0.49f}, {0.6f, 0.51f}, {0.8f, 0.6f}, {1, 1}},
     {{0, 0.2f}, {0.2f, 0}, {0.4f, 0.3f}, {0.6f, 0.7f}, {0.8f, 1}, {1, 0.8f}},
     {{0, 0}, {0.2f, 0.2f}, {0.4f, 0.4f}, {0.6f, 0.65f}, {0.8f, 0.88f}, {1, 1}},
     {{0, 0}, {0.2f, 0.12f}, {0.4f, 0.35f}, {0.6f, 0.6f}, {0.8f, 0.8f}, {1, 1}},
     {{0, 0}, {0.2f, 0.16f}, {0.27f, 0.33f}, {0.73f, 0.67f}, {0.8f, 0.84f}, {1, 1}},
     {{0, 1}, {0.2f, 0.8f}, {0.4f, 0.6f}, {0.6f, 0.4f}, {0.8f, 0.2f}, {1, 0}}},
    {{{0, 1}, {0.2f, 1}, {0.4f, 1}, {0.6f, 1}, {0.8f, 1}, {1, 1}},
     {{0, 0}, {0.2f, 0.02f}, {0.4f, 0.04f}, {0.6f, 0.2f}, {0.8f, 0.8f}, {1, 1}},
     {{0, 0}, {0.2f, 0.15f}, {0.4f, 0.85f}, {0.6f, 0.85f}, {0.8f, 0.15f}, {1, 0}},
     {{0, 1}, {0.2f, 0.8f}, {0.4f, 0.2f}, {0.6f, 0.04f}, {0.8f, 0.02f}, {1, 0}},
     {{0, 1}, {0.15f, 0.8f}, {0.3f, 0.3f}, {0.7f, 0.3f}, {0.85f, 0.8f}, {1, 1}},
     {{0, 0}, {0.2f, 0.1f}, {0.4f, 0.35f}, {0.6f, 0.65f}, {0.8f, 0.9f}, {1, 1}},
     {{0, 1}, {0.2f, 0.9f}, {0.4f, 0.65f}, {0.6f, 0.35f}, {0.8f, 0.1f}, {1, 0}},
     {{0, 1}, {0.2f, 1}, {0.4f, 1}, {0.6f, 1}, {0.8f, 0.8f}, {1, 0}},
     {{0, 0}, {0.2f, 0.8f}, {0.4f, 1}, {0.6f, 1}, {0.8f, 1}, {1, 1}},
     {{0, 0}, {0.2f, 0.8f}, {0.4f, 1}, {0.6f, 1}, {0.8f, 0.8f}, {1, 0}},
     {{0, 0.5f}, {0.2f, 0.9f}, {0.4f, 1}, {0.6f, 1}, {0.8f, 0.9f}, {1, 0.5f}}}};

using Table = float[2][OrvPositionPicker::kPresets][OrvPositionPicker::kPoints][2];

// Widens the six-point presets to full curves of kPoints points. The constexpr constructor lets
// the compiler do the work, so the table is ready before any static initialisation runs. For
// example, kCurves[0][1][1], the pair 0.2 and 0.27, becomes values[0][1][1].
struct STable
{
    // The braces zero the whole table first. The constructor writes points 0 to 5 and relies on
    // this for the rest.
    Table values{};
    constexpr STable()
    {
        for (int f = 0; f < 2; ++f)
            for (int p = 0; p < OrvPositionPicker::kPresets; ++p)
                for (int i = 0; i < 6; ++i) {
                    values[f][p][i][0] = kCurves[f][p][i][0];
                    values[f][p][i][1] = kCurves[f][p][i][1];
                }
    }
};

constexpr STable kTable;

// Largest difference per coordinate at which a point still counts as a preset's point. Where the
// straight curve has 0.2, a value of 0.24 still matches it, while the second preset's 0.27 does
// not.
constexpr float kMatchTolerance = 0.05f;

// Builds the name of one coordinate in a curve file: axis 'x' and k = 3 give "x3". Callers count k
// from 1, while the points in memory count from 0.
QString Key(char axis, int k)
{
    return QStringLiteral("%1%2").arg(QLatin1Char(axis)).arg(k);
}

// Returns false both for a missing key and for text that is no number, so a caller that must tell
// the two apart has to ask Contains() itself. A missing key leaves value untouched; a failed
// conversion sets it to 0.
bool ReadFloat(const CIniFile &file, const QString &key, float &value)
{
    if (!file.Contains(key))
        return false;
    bool ok = false;
    value = file.Value(key).toString().trimmed().toFloat(&ok);
    return ok;
}

} // namespace

// A reference and not a copy: users of the class read the same table that the matching below
// compares with.
const float (&OrvPositionPicker::s_ppppfSplineDefaults)[2][kPresets][kPoints][2] = kTable.values;

// Sets the curve family and its preset. The preset is a combo box index, not a table row: 0 stands
// for no preset and 1 for row 0. Outside curve mode the widgets are left alone and just the fields
// are stored.
void OrvPositionPicker::SetSplineMode(ESplineMode family, unsigned preset)
{
    if (m_eMode == eSpline) {
        GUI::CComboBox *pShown = family == eSplineEffect ? m_pEffectCombo : m_pGradationCombo;
        GUI::CComboBox *pHidden = family == eSplineEffect ? m_pGradationCombo : m_pEffectCombo;
        if (pShown)
            pShown->setCurrentIndex(static_cast<int>(preset));
        if (pHidden) {
            pHidden->hide();
            pHidden->setEnabled(false);
        }
        // Only the constructor's combo exists, so the stack keeps page 1.
        m_pStack->setCurrentIndex(1);
    }
    // Assigned after the combo box has been switched. comboBoxIndexChanged() takes the family from
    // the sending box and not from this field, so it does not depend on this order.
    m_eSplineMode = family;
    m_uiDefaultPreset = preset;
    // Comes last, so that points written while the combo box changed its index are part of the
    // stored defaults.
    m_fDefaults = m_fValues;
}

// Copies the chosen preset into the curve, then redraws and reports the change. The family follows
// from which combo box sent the signal; with another sender no points are written, but the redraw
// and the signal still happen.
void OrvPositionPicker::comboBoxIndexChanged(int index)
{
    if (m_eMode != eSpline)
        return;
    const QObject *pSender = sender();
    int family = -1;
    if (pSender && pSender == m_pGradationCombo)
        family = eSplineGradation;
    else if (pSender && pSender == m_pEffectCombo)
        family = eSplineEffect;
    if (family >= 0) {
        // Entry 0 has no table row, so choosing it keeps the current points and emits nothing.
        // Entry n uses row n - 1.
        if (index <= 0 || index > kPresets)
            return;
        // Runs over all kPoints and not just the six used ones, because RefreshComboBox() compares
        // the zero tail as well.
        for (unsigned i = 0; i < kPoints; ++i)
            SetPos(kTable.values[family][index - 1][i][0], kTable.values[family][index - 1][i][1], i);
    }
    UpdateDisplay();
    emit valueUpdated();
}

// Shows in the current family's combo box which preset the curve matches. The rows are tried in
// order and the first one within tolerance wins; a curve that matches none selects entry 0.
void OrvPositionPicker::RefreshComboBox()
{
    if (m_eMode != eSpline)
        return;
    GUI::CComboBox *pCombo = m_eSplineMode == eSplineEffect ? m_pEffectCombo : m_pGradationCombo;
    if (!pCombo)
        return;
    // Holds the row plus one, so that 0 can mean "no match yet" and also serve as the combo box
    // index for no preset.
    int found = 0;
    for (int p = 0; p < kPresets && !found; ++p) {
        bool match = true;
        // One coordinate off by more than the tolerance rules the preset out, and this includes
        // the points after the sixth, which must be close to zero.
        for (unsigned i = 0; i < kPoints && match; ++i)
            match = std::fabs(m_fValues[2 * i] - kTable.values[m_eSplineMode][p][i][0]) <= kMatchTolerance &&
                    std::fabs(m_fValues[2 * i + 1] - kTable.values[m_eSplineMode][p][i][1]) <= kMatchTolerance;
        if (match)
            found = p + 1;
    }
    pCombo->SetCurrentIndex(found, true);
}

// Writes the six used points as x1, y1 to x6, y6, the format SplineFromSettings() reads, and
// echoes them to the console. Returns whether the file was written.
bool OrvPositionPicker::SplineToSettings(const QString &path)
{
    CIniFile file;
    for (int k = 1; k <= 6; ++k) {
        // x and y alternate in m_fValues: k = 3 reads elements 4 and 5.
        const float x = m_fValues[2 * (k - 1)], y = m_fValues[2 * (k - 1) + 1];
        file.SetValue(Key('x', k), QVariant(x));
        file.SetValue(Key('y', k), QVariant(y));
        std::printf("x%d: %g - y%d: %g\n", k, double(x), k, double(y));
    }
    return file.Write(path);
}

// Builds the new curve in a local array, checks it as a whole and then takes it over, so a return
// of false leaves the picker's points as they were. Redrawing and reporting the change are left to
// the caller.
bool OrvPositionPicker::SplineFromSettings(const QString &path)
{
    CIniFile file;
    if (!file.Read(path))
        return false;
    // A half pair or a missing pair keeps that point; the curve as a whole
    // must then still be one an operator's curve evaluator can take.
    float curve[6][2];
    int pairs = 0;
    for (int i = 0; i < 6; ++i) {
        curve[i][0] = m_fValues[2 * i];
        curve[i][1] = m_fValues[2 * i + 1];
        float x = 0, y = 0;
        const bool hasX = ReadFloat(file, Key('x', i + 1), x);
        const bool hasY = ReadFloat(file, Key('y', i + 1), y);
        if (file.Contains(Key('x', i + 1)) && file.Contains(Key('y', i + 1)) && !(hasX && hasY))
            return false; // a pair that is there but is no number
        if (hasX && hasY) {
            curve[i][0] = x;
            curve[i][1] = y;
            ++pairs;
        }
    }
    // A file without one complete pair is no curve file.
    if (pairs == 0)
        return false;
    // Checks the merged curve, since points kept from the current curve must also fit those from
    // the file. If a file holds just the third pair with x = 0.9 and the fourth point stays at
    // 0.6, the step is -0.3 and the file is refused.
    for (int i = 0; i < 6; ++i) {
        for (const float v : curve[i])
            if (!std::isfinite(v) || v < 0.0f || v > 1.0f)
                return false;
        // The same rule as a drag: neighbours at least the minimum apart
        // (the tolerance absorbs the float form of values like 0.2 - 0.15).
        if (i > 0 && curve[i][0] - curve[i - 1][0] < kMinDistance - 1e-6f)
            return false;
    }
    // The exact comparison works because 0 and 1 have exact float forms. A curve starting at 0.001
    // is refused.
    if (curve[0][0] != 0.0f || curve[5][0] != 1.0f)
        return false;
    // The first write to the picker, reached after every check has passed. Points from the seventh
    // on are not touched.
    for (unsigned i = 0; i < 6; ++i)
        SetPos(curve[i][0], curve[i][1], i);
    return true;
}

// The curve clipboard is a file in the user folder and not the system clipboard, so a copied curve
// outlasts the picker it came from.
QString OrvPositionPicker::ClipboardFile()
{
    return s_strUserFolder + QStringLiteral("spline.ini");
}

void OrvPositionPicker::toClipboardButtonClicked()
{
    SplineToSettings(ClipboardFile());
}

// A refused or missing file leaves the points alone; the redraw and the forced update then run
// with the unchanged curve.
void OrvPositionPicker::fromClipboardButtonClicked()
{
    SplineFromSettings(ClipboardFile());
    UpdateDisplay();
    ForceValueUpdate();
}

void OrvPositionPicker::saveButtonClicked()
{
    // Without a host there is no dialog. That case and an empty answer from the dialog both end in
    // an empty path, and nothing is written.
    IPostProcessingDockHost *pHost = PostProcessingDockHost::Host();
    const QString path = pHost ? pHost->SplineSaveFileDialog() : QString();
    if (!path.isEmpty())
        SplineToSettings(path);
}

void OrvPositionPicker::loadButtonClicked()
{
    IPostProcessingDockHost *pHost = PostProcessingDockHost::Host();
    const QString path = pHost ? pHost->SplineLoadFileDialog() : QString();
    if (path.isEmpty())
        return;
    // The user chose this file, so a refusal must not pass unnoticed; the
    // curve the operator works with stays as it was, and nothing recomputes.
    if (!SplineFromSettings(path)) {
        // The message gives the bare file name without its folder.
        OrvMessageBox box(this, QMessageBox::Warning, QWidget::tr("Kurvendatei einladen"),
                          QWidget::tr("Die Datei \"%1\" enthält keine gültige Kurve. Die Kurve bleibt unverändert.")
                              .arg(QFileInfo(path).fileName()),
                          QString(), QWidget::tr("OK"));
        box.exec();
        return;
    }
    UpdateDisplay();
    ForceValueUpdate();
}

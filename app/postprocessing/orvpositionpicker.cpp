/*
 * Lets the user place points, shape a curve or choose a colour in a small box, with spin boxes and
 * a pick from the preview as other ways in. The state is the flat array m_fValues, where floats
 * 2*i and 2*i+1 are point i. The label reports the mouse as fractions of its size: mouseMove finds
 * the point to grab, mouseDrag moves it through setPos, which limits, stores and redraws, and
 * mouseRelease emits valueUpdated. A preview pick registers the picker with CGlobalState and ends
 * in the same setters.
 */
#include "app/postprocessing/orvpositionpicker.h"

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/guistyle.h"
#include "app/frame/orvcursor.h"
#include "app/views/orvpreviewlabel.h"
#include "engine/core/MP_calc_draw.h"
#include "engine/core/kernelthreads.h"
#include "model/exposureseries.h"

#include <QtCore/QScopeGuard>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <vector>

// Shared by all pickers; -1 means no pick is running. eventActivate sets it together with the
// override cursor and eventDeactivate clears both.
int32_t OrvPositionPicker::s_ePickingMode = -1;

namespace {

constexpr int kBoxSize = 262;
// Three quarters of kBoxSize: 262 * 0.75 = 196.5. The height is cut to 196 when it is applied.
constexpr float kMinBoxHeight = 196.5f;
constexpr int kGrey = 0x2E00;
// In label pixels, to either side of a point; mouseMove turns it into a fraction of the box.
constexpr int kGrabTolerance = 6;

// setStyleSheet replaces the whole sheet, so this text has to be part of every sheet given to a
// spin box.
const char *const kHiddenArrows =
    "QSpinBox::up-button { width: 0px; height: 0px; } QSpinBox::down-button { width: 0px; height: 0px; }";

// While a button is held Qt keeps sending positions from outside the widget, hence the clamp. With
// size 262, position 131 gives 0.5, 300 gives 1 and -5 gives 0. An empty size gives 0 instead of a
// division by zero.
float Relative(int position, int size)
{
    if (size <= 0)
        return 0.0f;
    return std::clamp(static_cast<float>(position) / static_cast<float>(size), 0.0f, 1.0f);
}

} // namespace

// --- Labels ---

OrvPositionPickerLabel::OrvPositionPickerLabel(QWidget *pParent)
    : QLabel(pParent)
{
    // Without tracking, Qt sends move events only while a button is down. The hover that chooses
    // the point to grab would then never be seen, and points could not be dragged in the modes
    // where a press does not place one.
    setMouseTracking(true);
}

float OrvPositionPickerLabel::RelativeX(const QMouseEvent *pEvent) const
{
    return Relative(pEvent->position().toPoint().x(), width());
}

float OrvPositionPickerLabel::RelativeY(const QMouseEvent *pEvent) const
{
    return Relative(pEvent->position().toPoint().y(), height());
}

void OrvPositionPickerLabel::mousePressEvent(QMouseEvent *pEvent)
{
    QLabel::mousePressEvent(pEvent);
    emit mousePress(RelativeX(pEvent), RelativeY(pEvent));
}

void OrvPositionPickerLabel::mouseReleaseEvent(QMouseEvent *pEvent)
{
    QLabel::mouseReleaseEvent(pEvent);
    emit mouseRelease(RelativeX(pEvent), RelativeY(pEvent));
}

void OrvPositionPickerLabel::mouseMoveEvent(QMouseEvent *pEvent)
{
    QLabel::mouseMoveEvent(pEvent);
    // For a move event button() is always NoButton, so the held buttons are tested. Moving with
    // only another button held counts as hovering.
    if (pEvent->buttons() & Qt::LeftButton)
        emit mouseDrag(RelativeX(pEvent), RelativeY(pEvent));
    else
        emit mouseMove(RelativeX(pEvent), RelativeY(pEvent));
}

_QRadarLabel::_QRadarLabel(QWidget *pParent)
    : QLabel(pParent)
{
}

// Reports the click at the press, for any mouse button, without waiting for the release.
void _QRadarLabel::mousePressEvent(QMouseEvent *pEvent)
{
    QLabel::mousePressEvent(pEvent);
    emit clicked();
}

// --- Picker ---

OrvPositionPicker::OrvPositionPicker(EMode mode, const QString &caption, QWidget *pParent, ESplineMode family)
    : QWidget(pParent)
    , m_eSplineMode(family)
{
    auto *pLayout = new QVBoxLayout(this);
    pLayout->setSpacing(0);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Ties the widget to its size hint, so it follows when UpdateExposureSeries changes the height
    // of the box.
    pLayout->setSizeConstraint(QLayout::SetFixedSize);
    auto *pTopRow = new QHBoxLayout;
    pTopRow->setSpacing(0);
    pTopRow->setContentsMargins(0, 0, 0, 0);
    pTopRow->setSizeConstraint(QLayout::SetFixedSize);
    pLayout->addLayout(pTopRow);

    // eGeometry gets neither caption nor box: the picker then only stores numbers, and
    // UpdateDisplay returns early for lack of a label.
    if (mode != eGeometry) {
        m_pCaption = new QLabel(caption, this);
        m_pCaption->setStyleSheet(QStringLiteral("font-size: 11px;"));
        pTopRow->addWidget(m_pCaption, 1, Qt::AlignLeft | Qt::AlignVCenter);
    }
    m_pStack = new QStackedWidget(this);
    m_pStack->setMaximumWidth(160);
    pTopRow->addWidget(m_pStack, 2);
    // Built in every mode, since showEvent styles it unconditionally. It is page 0 of the stack;
    // the spline combo box becomes page 1, and SetMode relies on these indices.
    m_pFirstPage = new QWidget(m_pStack);
    auto *pPageLayout = new QHBoxLayout(m_pFirstPage);
    pPageLayout->setSpacing(0);
    pPageLayout->setContentsMargins(2, 2, 2, 2);
    pPageLayout->setAlignment(Qt::AlignRight);
    m_pStack->addWidget(m_pFirstPage);

    if (mode != eSpline && mode != eGeometry) {
        auto makeButton = [&](const char *icon, const QString &tip) {
            auto *pButton = new QPushButton(m_pFirstPage);
            pButton->setCheckable(true);
            pButton->setFixedSize(22, 22);
            pButton->setIcon(GUI::ThemeIcon(QString::fromLatin1(icon)));
            pButton->setToolTip(GUI::RichToolTip(tip));
            // Both buttons start hidden. SetMode shows the position button for ePoint and the
            // pipette for eColor.
            pButton->hide();
            pPageLayout->addWidget(pButton);
            return pButton;
        };
        m_pPipetteButton = makeButton("Pipette", QWidget::tr("Pipette"));
        m_pPositionButton = makeButton("PositionPicker", QWidget::tr("tooltip Position Picker Position Pick Button"));
        connect(m_pPipetteButton, &QPushButton::clicked, this, &OrvPositionPicker::pipetteButtonClicked);
        connect(m_pPositionButton, &QPushButton::clicked, this, &OrvPositionPicker::OnPositionButtonClicked);
    }
    if (mode == ePoint || mode == eColor) {
        for (int i = 0; i < 3; ++i) {
            m_pCoordLabels[i] = new QLabel(QStringLiteral("#:"), m_pFirstPage);
            m_pCoordLabels[i]->setFixedWidth(20);
            m_pCoordLabels[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_pSpinBoxes[i] = new QSpinBox(m_pFirstPage);
            m_pSpinBoxes[i]->setFixedWidth(45);
            m_pSpinBoxes[i]->setButtonSymbols(QAbstractSpinBox::NoButtons);
            m_pSpinBoxes[i]->setRange(0, 255);
            m_pSpinBoxes[i]->setContextMenuPolicy(Qt::NoContextMenu);
            // With tracking on, typing 128 would report 1, 12 and 128, each with a redraw and a
            // valueUpdated. Now the value is reported once the entry is finished.
            m_pSpinBoxes[i]->setKeyboardTracking(false);
            pPageLayout->addWidget(m_pCoordLabels[i]);
            pPageLayout->addWidget(m_pSpinBoxes[i]);
            // Despite the slot's name the signal is valueChanged, which also fires when code sets
            // a value. SetSpinBoxValue blocks it for that reason.
            connect(m_pSpinBoxes[i], &QSpinBox::valueChanged, this, &OrvPositionPicker::spinboxEditingFinished);
        }
    }
    if (mode == eSpline) {
        auto *pCombo = new GUI::CComboBox(m_pStack);
        const char *const *texts = nullptr;
        // The macro only marks the texts for translation under the context QWidget. They are
        // translated below by QWidget::tr, so the two contexts have to agree.
        static const char *const kGradation[] = {
            QT_TRANSLATE_NOOP("QWidget", "eSplGradation custom"),
            QT_TRANSLATE_NOOP("QWidget", "eSplGradation linear"),
            QT_TRANSLATE_NOOP("QWidget", "eSplGradation over exposed"),
            QT_TRANSLATE_NOOP("QWidget", "eSplGradation under exposed"),
            QT_TRANSLATE_NOOP("QWidget", "eSplGradation compress"),
            QT_TRANSLATE_NOOP("QWidget", "eSplGradation expand"),
            QT_TRANSLATE_NOOP("QWidget", "eSplGradation compress intense"),
            QT_TRANSLATE_NOOP("QWidget", "eSplGradation overexpand"),
            QT_TRANSLATE_NOOP("QWidget", "eSplGradation bright light"),
            QT_TRANSLATE_NOOP("QWidget", "eSplGradation deep shadow"),
            QT_TRANSLATE_NOOP("QWidget", "eSplGradation Artwork"),
            QT_TRANSLATE_NOOP("QWidget", "eSplGradation inverted")};
        static const char *const kEffect[] = {
            QT_TRANSLATE_NOOP("QWidget", "eSplEffect custom"),
            QT_TRANSLATE_NOOP("QWidget", "eSplEffect flat"),
            QT_TRANSLATE_NOOP("QWidget", "eSplEffect lights"),
            QT_TRANSLATE_NOOP("QWidget", "eSplEffect midtones"),
            QT_TRANSLATE_NOOP("QWidget", "eSplEffect shadows"),
            QT_TRANSLATE_NOOP("QWidget", "eSplEffect extremes"),
            QT_TRANSLATE_NOOP("QWidget", "eSplEffect constant low"),
            QT_TRANSLATE_NOOP("QWidget", "eSplEffect cut extremes"),
            QT_TRANSLATE_NOOP("QWidget", "eSplEffect protect light"),
            QT_TRANSLATE_NOOP("QWidget", "eSplEffect protect shadow"),
            QT_TRANSLATE_NOOP("QWidget", "eSplEffect protect light&shadow"),
            QT_TRANSLATE_NOOP("QWidget", "eSplEffect centered")};
        texts = family == eSplineEffect ? kEffect : kGradation;
        // Runs to kPresets inclusive: entry 0 is the custom curve, to which mouseDrag switches,
        // and the presets follow. Both tables need at least kPresets + 1 texts.
        for (int i = 0; i <= kPresets; ++i)
            pCombo->addItem(QWidget::tr(texts[i]));
        pCombo->setMaxVisibleItems(12);
        m_pStack->addWidget(pCombo);
        (family == eSplineEffect ? m_pEffectCombo : m_pGradationCombo) = pCombo;
        // Connected after filling, because the first added item changes the current index from -1
        // to 0 and would call the slot from within the constructor.
        connect(pCombo, &QComboBox::currentIndexChanged, this, &OrvPositionPicker::comboBoxIndexChanged);
    }
    if (mode != eGeometry) {
        m_pLabel = new OrvPositionPickerLabel(this);
        m_pLabel->setFixedSize(kBoxSize, kBoxSize);
        m_pLabel->setScaledContents(false);
        pLayout->addWidget(m_pLabel);
        connect(m_pLabel, &OrvPositionPickerLabel::mouseMove, this, &OrvPositionPicker::mouseMove);
        connect(m_pLabel, &OrvPositionPickerLabel::mouseDrag, this, &OrvPositionPicker::mouseDrag);
        connect(m_pLabel, &OrvPositionPickerLabel::mousePress, this, &OrvPositionPicker::mousePress);
        connect(m_pLabel, &OrvPositionPickerLabel::mouseRelease, this, &OrvPositionPicker::mouseRelease);
        if (mode == eSpline)
            BuildFileButtons(pLayout);
    }
    // Has to come after all widgets are built, as SetMode uses them without null checks.
    SetMode(mode);
    m_bFirstShow = false;
}

OrvPositionPicker::~OrvPositionPicker()
{
    // Done in the destructor's body, while the child buttons that eventDeactivate reads still
    // exist; ~QWidget deletes them later.
    EndPickIfOurs();
}

// A pick must not outlive its picker: the router would hand events to a
// deleted receiver, and the cursor and picking mode would stay.
void OrvPositionPicker::EndPickIfOurs()
{
    // The receiver is compared so that closing one picker does not end a pick that another one
    // started.
    if (CGlobalState::s_pInstance && CGlobalState::s_pInstance->m_pReceiver == this) {
        CGlobalState::Deactivate();
        CGlobalState::DeleteInstance();
    }
}

void OrvPositionPicker::BuildFileButtons(QVBoxLayout *pLayout)
{
    // Left the two that share a curve between pickers through the user
    // folder, right the two that save and load a file the user chooses.
    auto *pRow = new QHBoxLayout;
    pRow->setContentsMargins(0, 0, 0, 0);
    auto makeButton = [&](const char *icon, const QString &tip) {
        auto *pButton = new QPushButton(this);
        pButton->setFixedSize(32, 24);
        pButton->setIcon(GUI::ThemeIcon(QString::fromLatin1(icon)));
        pButton->setToolTip(GUI::RichToolTip(tip));
        return pButton;
    };
    m_pToClipboardButton = makeButton("Spline_toClipboard", QWidget::tr("tooltip SplineToClipboard"));
    m_pFromClipboardButton = makeButton("Spline_fromClipboard", QWidget::tr("tooltip SplineFromClipboard"));
    m_pSaveButton = makeButton("Spline_save", QWidget::tr("tooltip SaveSpline"));
    m_pLoadButton = makeButton("Spline_load", QWidget::tr("tooltip LoadSpline"));
    pRow->addWidget(m_pToClipboardButton, 0, Qt::AlignLeft | Qt::AlignVCenter);
    pRow->addSpacing(8);
    pRow->addWidget(m_pFromClipboardButton, 0, Qt::AlignLeft | Qt::AlignVCenter);
    pRow->addStretch(1);
    pRow->addWidget(m_pSaveButton, 0, Qt::AlignRight | Qt::AlignVCenter);
    pRow->addSpacing(8);
    pRow->addWidget(m_pLoadButton, 0, Qt::AlignRight | Qt::AlignVCenter);
    pLayout->addLayout(pRow);
    connect(m_pToClipboardButton, &QPushButton::clicked, this, &OrvPositionPicker::toClipboardButtonClicked);
    connect(m_pFromClipboardButton, &QPushButton::clicked, this, &OrvPositionPicker::fromClipboardButtonClicked);
    connect(m_pSaveButton, &QPushButton::clicked, this, &OrvPositionPicker::saveButtonClicked);
    connect(m_pLoadButton, &QPushButton::clicked, this, &OrvPositionPicker::loadButtonClicked);
}

// Arranges widgets that the constructor made for its own mode; it creates none. A mode whose spin
// boxes, buttons or combo page were not built must not be passed in.
void OrvPositionPicker::SetMode(EMode mode)
{
    switch (mode) {
    case ePoint:
        for (int i = 0; i < 3; ++i) {
            m_pSpinBoxes[i]->setStyleSheet(QString::fromLatin1(kHiddenArrows));
            m_pCoordLabels[i]->setStyleSheet(QStringLiteral("font-size: 11px;"));
        }
        m_pStack->setCurrentIndex(0);
        m_pCoordLabels[0]->setText(QStringLiteral(" X:"));
        m_pCoordLabels[1]->setText(QStringLiteral(" Y:"));
        // A point has two coordinates, so the third label and box, built for the colour mode, are
        // put away.
        m_pCoordLabels[2]->hide();
        m_pSpinBoxes[2]->hide();
        m_pPositionButton->show();
        break;
    case eSpline:
        m_pStack->setCurrentIndex(1);
        break;
    case eColor: {
        m_pStack->setCurrentIndex(0);
        m_pStack->setMinimumWidth(180);
        m_pPipetteButton->show();
        m_pCoordLabels[0]->setText(QStringLiteral(" "));
        m_pCoordLabels[0]->setStyleSheet(QStringLiteral("font-size: 11px;"));
        m_pCoordLabels[1]->hide();
        m_pCoordLabels[2]->hide();
        static const char *const kColours[] = {"red", "green", "blue"};
        // The borders show which box holds which channel, since the text labels are blank or
        // hidden in this mode.
        for (int i = 0; i < 3; ++i)
            m_pSpinBoxes[i]->setStyleSheet(
                QStringLiteral("QSpinBox { border-style: solid; border-width: 2px; border-color: %1; } ")
                    .arg(QLatin1String(kColours[i])) +
                QString::fromLatin1(kHiddenArrows));
        break;
    }
    case eTwoPoints:
    case eThreePoints:
    case eGeometry:
        m_pStack->hide();
        break;
    }
    m_eMode = mode;
}

// The destination must have room for as many floats as m_fValues holds, whatever the mode uses of
// them.
void OrvPositionPicker::GetValues(float *pDestination) const
{
    std::copy(m_fValues.begin(), m_fValues.end(), pDestination);
}

void OrvPositionPicker::GetDefaultValues(float *pDestination) const
{
    std::copy(m_fDefaults.begin(), m_fDefaults.end(), pDestination);
}

// Either pointer may be null to skip that coordinate. For a point out of range the destinations
// keep their old content, so the caller should set them beforehand.
void OrvPositionPicker::GetPos(float *pX, float *pY, unsigned point) const
{
    if (point >= kPoints)
        return;
    if (pX)
        *pX = m_fValues[2 * point];
    if (pY)
        *pY = m_fValues[2 * point + 1];
}

// Stores a position without limiting, redrawing or emitting valueUpdated; setPos adds the first
// two. In eColor the point number is ignored and the array has its own layout: floats 0 and 1 are
// the position, 2 to 4 the red, green and blue derived from it, each from 0 to 1.
void OrvPositionPicker::SetPos(float x, float y, unsigned point)
{
    if (m_eMode == eColor) {
        m_fValues[0] = x;
        m_fValues[1] = y;
        int r = 0, g = 0, b = 0;
        PosToColor(x, y, r, g, b);
        m_fValues[2] = r / 255.0f;
        m_fValues[3] = g / 255.0f;
        m_fValues[4] = b / 255.0f;
        SetSpinBoxValue(m_pSpinBoxes[0], r);
        SetSpinBoxValue(m_pSpinBoxes[1], g);
        SetSpinBoxValue(m_pSpinBoxes[2], b);
        return;
    }
    if (point >= kPoints)
        return;
    m_fValues[2 * point] = x;
    m_fValues[2 * point + 1] = y;
    if (m_eMode == ePoint && point == 0) {
        // Cuts to a whole number: with maximum 255, x = 0.5 shows 128. x = 1 gives 256, which the
        // spin box itself limits to 255. The exact fraction stays in m_fValues.
        SetSpinBoxValue(m_pSpinBoxes[0], static_cast<int>((m_pSpinBoxes[0]->maximum() + 1) * x));
        SetSpinBoxValue(m_pSpinBoxes[1], static_cast<int>((m_pSpinBoxes[1]->maximum() + 1) * y));
    }
}

void OrvPositionPicker::setPos(float x, float y, unsigned point)
{
    if (point >= kPoints)
        return;
    // Must run before SetPos: a refused move is replaced by the point's stored position, which
    // SetPos would already have overwritten.
    ClampMinDist(x, y, point);
    SetPos(x, y, point);
    UpdateDisplay();
}

// The reverse of SetPos in colour mode: the position is derived and the colour is stored as given.
// The three channels are therefore not passed through the position and back, which could change
// them by rounding.
void OrvPositionPicker::SetColor(int r, int g, int b)
{
    if (m_eMode != eColor)
        return;
    ColorToPos(r, g, b, m_fValues[0], m_fValues[1]);
    m_fValues[2] = r / 255.0f;
    m_fValues[3] = g / 255.0f;
    m_fValues[4] = b / 255.0f;
    SetSpinBoxValue(m_pSpinBoxes[0], r);
    SetSpinBoxValue(m_pSpinBoxes[1], g);
    SetSpinBoxValue(m_pSpinBoxes[2], b);
}

// Takes channels from 0 to 1 and cuts them, so 0.5 becomes 127 and 1.0 becomes 255. The argument
// types choose the overload: SetColor(1, 1, 1) is nearly black, SetColor(1.0f, 1.0f, 1.0f) is
// white.
void OrvPositionPicker::SetColor(float r, float g, float b)
{
    SetColor(static_cast<int>(r * 255.0f), static_cast<int>(g * 255.0f), static_cast<int>(b * 255.0f));
}

// Adds the redraw to SetColor but does not emit valueUpdated; the callers do that when the change
// came from the user.
void OrvPositionPicker::setColor(int r, int g, int b)
{
    if (m_eMode != eColor)
        return;
    SetColor(r, g, b);
    UpdateDisplay();
}

// Touches only the defaults. Neither the current values nor the spin boxes change until
// ResetToDefaultValues copies them over.
void OrvPositionPicker::SetDefaultValue(float x, float y, unsigned point)
{
    if (point >= kPoints)
        return;
    m_fDefaults[2 * point] = x;
    m_fDefaults[2 * point + 1] = y;
}

void OrvPositionPicker::SetDefaultValue(int r, int g, int b)
{
    if (m_eMode != eColor)
        return;
    // A reset reads only this position pair and lets SetPos derive the colour again. The channels
    // stored below serve GetDefaultValues.
    ColorToPos(r, g, b, m_fDefaults[0], m_fDefaults[1]);
    m_fDefaults[2] = r / 255.0f;
    m_fDefaults[3] = g / 255.0f;
    m_fDefaults[4] = b / 255.0f;
}

void OrvPositionPicker::SetDefaultValue(float r, float g, float b)
{
    SetDefaultValue(static_cast<int>(r * 255.0f), static_cast<int>(g * 255.0f), static_cast<int>(b * 255.0f));
}

void OrvPositionPicker::ResetToDefaultValues(bool redraw)
{
    unsigned points = 0;
    switch (m_eMode) {
    case ePoint:
    case eColor:
        points = 1;
        break;
    case eTwoPoints:
        points = 2;
        break;
    case eThreePoints:
        points = 3;
        break;
    case eGeometry:
        points = kPoints;
        break;
    case eSpline:
        // The default of a spline is a preset number rather than a set of points, so SetSplineMode
        // does the reset.
        SetSplineMode(m_eSplineMode, m_uiDefaultPreset);
        return;
    default:
        return;
    }
    // Goes through SetPos instead of copying the array, so that the spin boxes and, in eColor, the
    // channels follow. ClampMinDist is not applied to defaults.
    for (unsigned i = 0; i < points; ++i)
        SetPos(m_fDefaults[2 * i], m_fDefaults[2 * i + 1], i);
    if (redraw)
        UpdateDisplay();
}

void OrvPositionPicker::SetGeometry(float type, float radiusX, float radiusY, float sharpness, float exponent,
                                    float intensity, float centerX, float centerY, unsigned shape)
{
    if (shape >= kShapes)
        return;
    // A shape takes four points, which is eight floats: shape 1 uses points 4 to 7, floats 8 to
    // 15. GetGeometry reads the pairs back in the same order, so a change has to be made in both.
    SetPos(type, radiusX, 4 * shape);
    SetPos(radiusY, sharpness, 4 * shape + 1);
    SetPos(exponent, intensity, 4 * shape + 2);
    SetPos(centerX, centerY, 4 * shape + 3);
}

void OrvPositionPicker::GetGeometry(float *pType, float *pRadiusX, float *pRadiusY, float *pSharpness,
                                    float *pExponent, float *pIntensity, float *pCenterX, float *pCenterY,
                                    unsigned shape) const
{
    if (shape >= kShapes)
        return;
    GetPos(pType, pRadiusX, 4 * shape);
    GetPos(pRadiusY, pSharpness, 4 * shape + 1);
    GetPos(pExponent, pIntensity, 4 * shape + 2);
    GetPos(pCenterX, pCenterY, 4 * shape + 3);
}

void OrvPositionPicker::SetSpinBoxesVisible(bool visible)
{
    // Only these two modes have spin boxes; in the others the pointers below must not be used.
    if (m_eMode != ePoint && m_eMode != eColor)
        return;
    for (int i = 0; i < 3; ++i) {
        m_pCoordLabels[i]->setVisible(visible);
        m_pSpinBoxes[i]->setVisible(visible);
    }
}

void OrvPositionPicker::UpdateExposureSeries()
{
    const CExposureSeries *pSeries = g_pExposureSeries;
    if (!pSeries || pSeries->m_iWidth <= 0 || pSeries->m_iHeight <= 0)
        return;
    if (m_eMode == ePoint) {
        // The maximum is the picture size, so the boxes show pixels while m_fValues keeps
        // fractions.
        m_pSpinBoxes[0]->setMaximum(pSeries->m_iWidth);
        m_pSpinBoxes[1]->setMaximum(pSeries->m_iHeight);
    }
    if (m_pLabel) {
        // Follows the picture's shape within limits. 5000 x 4000 gives 262 * 4000 / 5000 = 209.6,
        // cut to 209. 6000 x 4000 would give 174 and is raised to 196.5, applied as 196; an
        // upright 3000 x 4000 would give 349 and is held at 262.
        const float height = std::clamp(std::trunc(static_cast<float>(kBoxSize) * pSeries->m_iHeight /
                                                   pSeries->m_iWidth),
                                        kMinBoxHeight, static_cast<float>(kBoxSize));
        m_pLabel->setFixedSize(kBoxSize, static_cast<int>(height));
    }
}

namespace {
constexpr int kDisplayRetryMs = 50;
} // namespace

void OrvPositionPicker::UpdateDisplay()
{
    if (!m_pLabel)
        return;
    const int w = m_pLabel->width();
    const int h = m_pLabel->height();
    if (w <= 0 || h <= 0)
        return;
    // The box is drawn in the engine's scratch buffer, which is valid only
    // while this thread holds the engine: it is never waited for (a batch
    // run computes on another thread), a busy engine draws a moment later.
    if (!MP_TryLockEngine()) {
        // Many calls during one busy period, as in a drag, share a single timer. Nothing is lost,
        // because the retry draws the values current at that moment. With this as the timer's
        // context, the callback is dropped if the picker is deleted first.
        if (!m_bDisplayRetryQueued) {
            m_bDisplayRetryQueued = true;
            QTimer::singleShot(kDisplayRetryMs, this, [this] {
                m_bDisplayRetryQueued = false;
                UpdateDisplay();
            });
        }
        return;
    }
    // Releases the engine on every way out from here, including the return for a null image.
    const auto unlock = qScopeGuard([] { MP_UnlockEngine(); });
    QImage image(w, h, QImage::Format_ARGB32);
    if (image.isNull())
        return;
    const CExposureSeries *pSeries = g_pExposureSeries;
    // The comparison depends on the order of the EMode enumerators: modes up to eSpline are drawn
    // over the preview. Without a usable preview buffer, sizes of 0 and a null buffer are passed
    // instead.
    const bool picture = m_eMode <= eSpline && pSeries && pSeries->m_pusPreviewBuffer &&
                         pSeries->m_iPreviewWidth > 0 && pSeries->m_iPreviewHeight > 0;
    // The image's rows are contiguous at 4 bytes per pixel for ARGB32.
    MP_UI_positionBox(picture ? pSeries->m_iPreviewWidth : 0, picture ? pSeries->m_iPreviewHeight : 0,
                      picture ? pSeries->m_pusPreviewBuffer : nullptr, w, h,
                      reinterpret_cast<uint32_t *>(image.bits()), m_fValues.data(), kGrey, kGrey, kGrey, !picture,
                      picture, m_eMode == ePoint, m_eMode == eTwoPoints, m_eMode == eThreePoints,
                      m_eMode == eSpline, m_eMode == eColor, static_cast<int>(m_uiPositionType),
                      static_cast<int>(m_uiDisplayColorMode), m_eSplineMode == eSplineGradation);
    // The label does not scale its contents, so the image was made in exactly the label's size.
    m_pLabel->setPixmap(QPixmap::fromImage(image));
}

// Cuts each channel to a whole number, so 0.999 becomes 254 and only a full 1.0 gives 255.
void OrvPositionPicker::PosToColor(float x, float y, int &r, int &g, int &b) const
{
    float fr = 0, fg = 0, fb = 0;
    MP_UI_PostoRGB(&fr, &fg, &fb, x, y);
    r = static_cast<int>(fr * 255.0f);
    g = static_cast<int>(fg * 255.0f);
    b = static_cast<int>(fb * 255.0f);
}

void OrvPositionPicker::ColorToPos(int r, int g, int b, float &x, float &y) const
{
    MP_UI_RGBtoPos(&x, &y, r / 255.0f, g / 255.0f, b / 255.0f);
}

// Changes x and y in place and compares them with the other points as stored in m_fValues. ePoint
// and eGeometry have no limits here.
void OrvPositionPicker::ClampMinDist(float &x, float &y, unsigned point) const
{
    if (point >= kPoints)
        return;
    // Distances of exactly the minimum count as the minimum although single
    // precision puts them a few ulps to either side.
    constexpr float kSlack = 1e-6f;
    auto tooClose = [&](unsigned other) {
        return std::hypot(x - m_fValues[2 * other], y - m_fValues[2 * other + 1]) <= kMinDistance + kSlack;
    };
    // A refused point returns to its stored place: it stops before the other one instead of
    // sliding around it.
    auto refuse = [&] {
        x = m_fValues[2 * point];
        y = m_fValues[2 * point + 1];
    };
    switch (m_eMode) {
    case eColor: {
        // Colours lie in a circle of radius 0.5 around the middle of the box. A position outside
        // is pulled straight to the rim: (1, 1) has the distance 0.7071 and becomes about (0.854,
        // 0.854).
        const float dx = x - 0.5f, dy = y - 0.5f;
        const float distance = std::hypot(dx, dy);
        if (distance > 0.5f) {
            x = 0.5f + dx * 0.5f / distance;
            y = 0.5f + dy * 0.5f / distance;
        }
        break;
    }
    case eTwoPoints:
        // point < 2 is tested first because 1 - point on an unsigned value would wrap around for
        // larger numbers.
        if (point < 2 && tooClose(1 - point))
            refuse();
        break;
    case eThreePoints:
        for (unsigned other = 0; other < 3 && point < 3; ++other) {
            if (other != point && tooClose(other)) {
                refuse();
                break;
            }
        }
        break;
    case eSpline:
        // The six curve points, 0 to 5, must keep their order from left to right. Only x is
        // refused when a neighbour gets too near; y is still taken, so the point can go on moving
        // up and down. Exactly the minimum distance is allowed here, while tooClose refuses it.
        if (point > 5)
            break;
        if (point > 0 && x < m_fValues[2 * (point - 1)] + kMinDistance - kSlack)
            x = m_fValues[2 * point];
        if (point <= 4 && x > m_fValues[2 * (point + 1)] - kMinDistance + kSlack)
            x = m_fValues[2 * point];
        // The end points are pinned to the left and right edge, so the curve always spans the
        // whole width.
        if (point == 0)
            x = 0.0f;
        if (point == 5)
            x = 1.0f;
        break;
    default:
        break;
    }
}

void OrvPositionPicker::SetSpinBoxValue(QSpinBox *pSpinBox, int value)
{
    if (!pSpinBox)
        return;
    // Without the blocker setPos would set the box, the box would call spinboxEditingFinished, and
    // that would call setPos again, replacing the exact fraction by the cut number and emitting an
    // extra valueUpdated.
    const QSignalBlocker blocker(pSpinBox);
    pSpinBox->setValue(value);
}

// --- Mouse in the box ---

void OrvPositionPicker::mouseMove(float fx, float fy)
{
    // Hovering decides what a later drag moves. The label sends no mouseMove while the left button
    // is held, so the choice stays fixed during the drag even if the pointer runs ahead of the
    // point.
    m_iGrabbed = -1;
    unsigned candidates = kPoints;
    switch (m_eMode) {
    case ePoint:
    case eColor:
        candidates = 1;
        break;
    case eTwoPoints:
        candidates = 2;
        break;
    case eThreePoints:
        candidates = 3;
        break;
    case eSpline:
        candidates = 6;
        break;
    default:
        break;
    }
    // In a box 262 wide, 6 pixels are about 0.023. The two axes are worked out separately because
    // the box need not be square.
    const float dx = m_pLabel && m_pLabel->width() > 0 ? float(kGrabTolerance) / m_pLabel->width() : 1.0f;
    const float dy = m_pLabel && m_pLabel->height() > 0 ? float(kGrabTolerance) / m_pLabel->height() : 1.0f;
    for (unsigned i = 0; i < candidates; ++i) {
        const float px = m_fValues[2 * i];
        // Curve values grow upwards and mouse positions downwards: a point stored at y = 0.75 is
        // found at 0.25 from the top. mouseDrag turns the value round in the same way.
        const float py = m_eMode == eSpline ? 1.0f - m_fValues[2 * i + 1] : m_fValues[2 * i + 1];
        if (px - dx < fx && fx < px + dx && py - dy < fy && fy < py + dy) {
            m_iGrabbed = static_cast<int>(i);
            if (m_pLabel)
                m_pLabel->unsetCursor();
            // Where points overlap, the one with the lowest number is taken.
            break;
        }
    }
}

void OrvPositionPicker::mousePress(float fx, float fy)
{
    // Only modes with a single point jump to the press. With several points it would be unclear
    // which one is meant, so there a point has to be grabbed first.
    if (m_eMode != ePoint && m_eMode != eColor)
        return;
    setPos(fx, fy, 0);
    // Finds the point at its new place, so that the same press can go straight on into a drag.
    mouseMove(fx, fy);
    // A press outside the colour circle leaves the point on the rim, perhaps further from the
    // pointer than the tolerance. It is grabbed all the same, so the drag and the valueUpdated at
    // release still work.
    if (m_eMode == eColor)
        m_iGrabbed = 0;
}

void OrvPositionPicker::mouseDrag(float fx, float fy)
{
    if (m_iGrabbed < 0)
        return;
    const auto point = static_cast<unsigned>(m_iGrabbed);
    if (m_eMode == eSpline)
        fy = 1.0f - fy;
    // Kept for comparison, since ClampMinDist may refuse the move; a curve that did not change
    // should keep its preset name.
    const float oldX = m_fValues[2 * point], oldY = m_fValues[2 * point + 1];
    setPos(fx, fy, point);
    if (m_eMode == eSpline && (m_fValues[2 * point] != oldX || m_fValues[2 * point + 1] != oldY)) {
        // Entry 0 is the custom curve. Just one of the two combo boxes was built, hence the null
        // check.
        for (GUI::CComboBox *pCombo : {m_pGradationCombo, m_pEffectCombo})
            if (pCombo)
                pCombo->setCurrentIndex(0);
    }
}

void OrvPositionPicker::mouseRelease(float, float)
{
    // Drags redraw the box but report nothing, so listeners get one signal per gesture. A release
    // with no point grabbed changed nothing and stays silent.
    if (m_iGrabbed >= 0)
        emit valueUpdated();
}

// --- Spin boxes ---

void OrvPositionPicker::spinboxEditingFinished()
{
    if (m_eMode == ePoint) {
        const QObject *pSender = sender();
        // Only the edited axis is calculated anew: 1500 of 6000 gives 0.25. The other keeps its
        // exact fraction instead of being read back from its cut display value.
        float x = m_fValues[0], y = m_fValues[1];
        if (pSender == m_pSpinBoxes[0] && m_pSpinBoxes[0]->maximum() > 0)
            x = static_cast<float>(m_pSpinBoxes[0]->value()) / m_pSpinBoxes[0]->maximum();
        else if (pSender == m_pSpinBoxes[1] && m_pSpinBoxes[1]->maximum() > 0)
            y = static_cast<float>(m_pSpinBoxes[1]->value()) / m_pSpinBoxes[1]->maximum();
        setPos(x, y, 0);
    } else if (m_eMode == eColor) {
        setColor(m_pSpinBoxes[0]->value(), m_pSpinBoxes[1]->value(), m_pSpinBoxes[2]->value());
    } else {
        return;
    }
    emit valueUpdated();
}

// --- Picking from the preview ---

void OrvPositionPicker::PickButtonClicked(bool &underMouse, QPushButton *pButton)
{
    if (underMouse) {
        underMouse = false;
        pButton->setChecked(false);
    } else if (pButton->isChecked()) {
        CGlobalState::Activate(this);
    }
}

void OrvPositionPicker::pipetteButtonClicked()
{
    PickButtonClicked(m_bPipetteUnderMouse, m_pPipetteButton);
}

void OrvPositionPicker::OnPositionButtonClicked()
{
    PickButtonClicked(m_bPositionUnderMouse, m_pPositionButton);
}

void OrvPositionPicker::eventActivate()
{
    // A release that belongs to an earlier press must not count as the end of a pick on the
    // preview.
    m_bPickPress = false;
    // The checked button says which kind of pick this is, so it has to be checked before the
    // picker is activated.
    if (m_pPipetteButton && m_pPipetteButton->isChecked()) {
        QGuiApplication::setOverrideCursor(OrvCursor::Pipette);
        s_ePickingMode = eColor;
    } else if (m_pPositionButton && m_pPositionButton->isChecked()) {
        QGuiApplication::setOverrideCursor(OrvCursor::Cross);
        s_ePickingMode = ePoint;
    }
}

void OrvPositionPicker::eventDeactivate()
{
    // Remembers for each button whether the pointer is over it, for PickButtonClicked. setChecked
    // does not emit clicked, so unchecking does not lead back there.
    for (QPushButton *pButton : {m_pPipetteButton, m_pPositionButton}) {
        if (!pButton)
            continue;
        (pButton == m_pPipetteButton ? m_bPipetteUnderMouse : m_bPositionUnderMouse) = pButton->underMouse();
        if (pButton->isChecked())
            pButton->setChecked(false);
    }
    // Override cursors form a stack, so each one set needs exactly one restore. The mode tells
    // whether one was set, and a second call restores nothing.
    if (s_ePickingMode != -1) {
        s_ePickingMode = -1;
        QGuiApplication::restoreOverrideCursor();
    }
}

bool OrvPositionPicker::eventFilter(QObject *pObject, QEvent *pEvent)
{
    if (pEvent->type() == QEvent::MouseButtonPress) {
        const auto *pMouse = static_cast<QMouseEvent *>(pEvent);
        if (pMouse->button() == Qt::LeftButton && g_pPreviewImage && pObject == g_pPreviewImage) {
            // Set before the size and pixmap checks, so the matching release is recognised even
            // when there was nothing to pick.
            m_bPickPress = true;
            const int lw = g_pPreviewImage->width();
            const int lh = g_pPreviewImage->height();
            // A label without area has nothing to pick from.
            if (lw < 1 || lh < 1)
                return false;
            const QPoint p = pMouse->position().toPoint();
            if (m_eMode == eColor) {
                const QPixmap pixmap = g_pPreviewImage->pixmap();
                if (pixmap.isNull())
                    return false;
                const QImage image = pixmap.toImage();
                // Scales from label to pixmap pixels: with a label 300 wide and a pixmap of 600, x
                // = 100 reads column 200. The clamp keeps a position on the edge inside the image.
                const int px = std::clamp(static_cast<int>(p.x() * (float(image.width()) / lw)), 0,
                                          image.width() - 1);
                const int py = std::clamp(static_cast<int>(p.y() * (float(image.height()) / lh)), 0,
                                          image.height() - 1);
                const QColor colour = image.pixelColor(px, py);
                setColor(colour.red(), colour.green(), colour.blue());
                // A pick is complete at the press, so it is reported at once; a drag in the box
                // reports at the release.
                emit valueUpdated();
            } else if (m_eMode == ePoint) {
                setPos(Relative(p.x(), lw), Relative(p.y(), lh), 0);
                emit valueUpdated();
            }
            return false;
        }
    } else if (pEvent->type() == QEvent::MouseButtonRelease && m_bPickPress) {
        m_bPickPress = false;
        return false;
    }
    return true;
}

void OrvPositionPicker::showEvent(QShowEvent *pEvent)
{
    // The style codes are resolved at every show rather than once in the constructor. The leading
    // dot limits the rule to plain QWidget objects, so the spin boxes and buttons on the page are
    // not recoloured.
    m_pFirstPage->setStyleSheet(GUI::ReplaceStyleSheetCodes(
        QStringLiteral(".QWidget { background-color: #STYLE_BOXCOLOR+1; }")));
    // The size is adjusted only at the first show, when all widgets have been built and SetMode
    // has hidden those not needed.
    if (!m_bFirstShow) {
        m_bFirstShow = true;
        adjustSize();
    }
    QWidget::showEvent(pEvent);
}

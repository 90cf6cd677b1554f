/*
 * Runs the modal dialog that edits the stencils of one picture, each with a source, a destination
 * and a relative radius. CStencilLabel holds the stencils, the selection and the zoom, while the
 * dialog holds the mode flags and the controls. An edit is written into one of the two and
 * followed by Update, which refreshes label, radar and controls and publishes a locked copy of the
 * raw stencil data. Pixmaps are built on demand: changes raise m_bUpdatePixmaps and GetPixmap does
 * the work at the next request. The caller's picture is held during Show, between CreateResources
 * and FreeResources.
 */
#include "app/localedit/OrvStencilPainter.h"

#include "app/frame/GUI_Drawing.h"
#include "app/frame/GUI_OpacityWidgets.h"
#include "app/frame/GUI_Slider.h"
#include "app/frame/ShortcutHelper.h"
#include "app/frame/orvdialogs.h"
#include "app/frame/orvprogresswindow.h"
#include "app/frame/orvslider.h"
#include "app/localedit/StencilLabel.h"
#include "engine/core/MP_calc_display.h"
#include "engine/core/MP_calc_stencil.h"
#include "engine/core/MP_calc_utils.h"

#include <QtCore/QThread>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QIcon>
#include <QtGui/QScreen>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtGui/QShortcut>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QVBoxLayout>

#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr int kPanelWidth = 252;
constexpr unsigned kRecalcCategory = 19;
const char *const kGroove = "stop:0 #3f3f3f, stop:1 #dfdfdf";

// Keyboard moves of the selected destination, in picture pixels.
const QPoint kMoves[12] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-5, 0}, {5, 0},
                           {0, -5}, {0, 5}, {-10, 0}, {10, 0}, {0, -10}, {0, 10}};

// The ids are translation keys. QT_TR_NOOP marks them where they are written and tr looks them up
// here in the context of CStencilPainter, so an id passed without the macro would not be collected
// for translation.
QString Tooltip(const char *id)
{
    return QStringLiteral("<H3><p>") + CStencilPainter::tr(id) + QStringLiteral("</p></H3><p></p>");
}

QPushButton *IconButton(QWidget *parent, const char *icon, int width, const char *tooltip, bool checkable)
{
    auto *button = new QPushButton(parent);
    button->setIcon(QIcon::fromTheme(QString::fromLatin1(icon)));
    button->setFixedSize(width, 34);
    button->setToolTip(Tooltip(tooltip));
    button->setCheckable(checkable);
    return button;
}

GUI::COpacityPushButton *OpacityButton(QWidget *parent, const char *icon, int width, const char *tooltip,
                                       bool checkable)
{
    auto *button = new GUI::COpacityPushButton(parent);
    button->setIcon(QIcon::fromTheme(QString::fromLatin1(icon)));
    button->setFixedSize(width, 34);
    button->setToolTip(Tooltip(tooltip));
    button->setCheckable(checkable);
    return button;
}

QGroupBox *Panel(QWidget *parent, QVBoxLayout *into)
{
    auto *box = new QGroupBox(parent);
    box->setFixedWidth(kPanelWidth);
    into->addWidget(box);
    return box;
}

QHBoxLayout *Row(QWidget *left, QWidget *right)
{
    auto *row = new QHBoxLayout();
    row->addWidget(left);
    row->addStretch(1);
    row->addWidget(right);
    return row;
}

// setChecked emits toggled, so the connected slot runs inside this call and usually goes on to
// Update. The setters that use this therefore store their flag before they touch the button.
void SetChecked(QPushButton *button, bool on)
{
    if (button && button->isChecked() != on)
        button->setChecked(on);
}

} // namespace

CStencilPainter::CStencilPainter(QWidget *parent) : GUI::CDialog(parent)
{
    // Without a primary screen the window is sized from 800 x 600.
    QSize screen(800, 600);
    if (const QScreen *primary = QGuiApplication::primaryScreen())
        screen = primary->geometry().size();
    m_iWindowWidth = int(float(screen.width()) * fWINDOW_SCALE);
    m_iWindowHeight = int(float(screen.height()) * fWINDOW_SCALE);
    setFixedSize(m_iWindowWidth, m_iWindowHeight);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint |
                   Qt::WindowCloseButtonHint);
    setWindowModality(Qt::WindowModal);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setWindowTitle(tr("Stencil Painter"));
    setWindowOpacity(1.0);

    auto *layout = new QHBoxLayout(this);
    GUI::AdjustLayout(layout);
    layout->setSpacing(20);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *left = new QVBoxLayout();
    left->setSpacing(4);
    // The image area has to be created first: CreateRadarControl connects its signals to
    // m_pStencilLabel.
    CreateImage(left);
    auto *right = new QVBoxLayout();
    CreateRadarControl(right);
    CreateGeneralControls(right);
    CreateStencilControl(right);
    // Takes up the spare height of the column, which keeps the page controls at the bottom.
    right->addItem(new QSpacerItem(226, 1, QSizePolicy::Fixed, QSizePolicy::Expanding));
    CreatePageControls(right);
    layout->addLayout(left, 1);
    layout->addLayout(right);
    // Must stay last. Clear checks the button of the active stencils, whose toggled signal runs
    // Update, and UpdateControls then touches the widgets of all panels.
    Clear();
}

CStencilPainter::~CStencilPainter() { FreeResources(); }

void CStencilPainter::CreateImage(QVBoxLayout *layout)
{
    m_pStencilLabel = new CStencilLabel(this);
    m_pStencilLabel->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    layout->addWidget(m_pStencilLabel);
    connect(m_pStencilLabel, &CStencilLabel::SigUpdate, this, &CStencilPainter::OnUpdate);
    // With a direct connection the slot has finished when the emit returns, so the label can rely
    // on the new mode in its next statement. The same holds for SigCreatePixmap below.
    connect(m_pStencilLabel, &CStencilLabel::SigSetNewStencil, this, &CStencilPainter::OnSetNewStencil,
            Qt::DirectConnection);
    connect(m_pStencilLabel, &CStencilLabel::SigToggleBestMatch, this, &CStencilPainter::OnToggleBestMatch);
    connect(m_pStencilLabel, &CStencilLabel::SigCreatePixmap, this, &CStencilPainter::OnCreatePixmap,
            Qt::DirectConnection);
}

void CStencilPainter::CreateRadarControl(QVBoxLayout *layout)
{
    QGroupBox *box = Panel(this, layout);
    auto *v = new QVBoxLayout(box);
    m_pRadarLabel = new CStencilPainterRadarLabel(this);
    // Gives the radar the proportions of the window: for 1600 x 900 the height is 226 * 900 / 1600
    // = 127.125, rounded to 127. The lower bound of 1 avoids a division by zero.
    m_pRadarLabel->setFixedSize(226, qRound(226.0 * m_iWindowHeight / std::max(m_iWindowWidth, 1)));
    connect(m_pRadarLabel, &CStencilPainterRadarLabel::SigSetZoomCenter, m_pStencilLabel,
            &CStencilLabel::OnSetZoomCenter);
    connect(m_pRadarLabel, &CStencilPainterRadarLabel::SigWheel, m_pStencilLabel, &CStencilLabel::OnWheel);
    v->addWidget(m_pRadarLabel);

    m_pZoomSlider = new GUI::CSlider(this, tr("Zoom"), tr("-"), tr("+"));
    m_pZoomSlider->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_pZoomSlider->SetResetValue(0);
    m_pZoomSlider->SetSmoothUpdate(true);
    m_pZoomSlider->setToolTip(Tooltip(QT_TR_NOOP("tooltip Stencil Window Zoom")));
    connect(m_pZoomSlider, &GUI::CSlider::SigValueChanged, this, &CStencilPainter::OnZoomUpdated);
    v->addWidget(m_pZoomSlider);
    v->addSpacing(GUI::AdjustHeight(20));

    m_pShowVariationButton =
        IconButton(this, "StencilShowVariation", 34, QT_TR_NOOP("tooltip Stencil Window Show Variation"), true);
    connect(m_pShowVariationButton, &QPushButton::toggled, this, &CStencilPainter::OnEnableVariation);
    m_pVariationIntensitySlider = new OrvSlider(this, QString(), tr("-"), tr("+"), QString(), 0, 100,
                                                OrvSlider::iAUTOMATIC_STEP, 1, true, QString::fromLatin1(kGroove),
                                                false);
    m_pVariationIntensitySlider->SetValueVisible(false);
    m_pVariationIntensitySlider->setFixedWidth(158);
    // Over 0..100 this is trunc(101 * 0.5) = 50, the value that a double press on the handle
    // restores.
    m_pVariationIntensitySlider->SetCenterValueF(0.5f);
    m_pVariationIntensitySlider->setToolTip(Tooltip(QT_TR_NOOP("tooltip Stencil Window Variation Intensity")));
    connect(m_pVariationIntensitySlider, &OrvSlider::valueUpdated, this,
            &CStencilPainter::OnVariationIntensityUpdated);
    v->addLayout(Row(m_pShowVariationButton, m_pVariationIntensitySlider));
    v->addSpacing(GUI::AdjustHeight(4));

    m_pStencilsActiveButton =
        IconButton(this, "StencilActive", 106, QT_TR_NOOP("tooltip Stencil Window Stencil Active"), true);
    connect(m_pStencilsActiveButton, &QPushButton::toggled, this, &CStencilPainter::OnEnableStencils);
    m_pShowSourcesButton =
        IconButton(this, "StencilShowSources", 106, QT_TR_NOOP("tooltip Stencil Window Show Sources"), true);
    connect(m_pShowSourcesButton, &QPushButton::toggled, this, &CStencilPainter::OnShowSources);
    v->addLayout(Row(m_pStencilsActiveButton, m_pShowSourcesButton));
}

void CStencilPainter::CreateGeneralControls(QVBoxLayout *layout)
{
    QGroupBox *box = Panel(this, layout);
    auto *v = new QVBoxLayout(box);
    m_pRecalcAllButton = IconButton(this, "StencilRecalcAll", 106, QT_TR_NOOP("tooltip Stencil Window Recalc All"),
                                    false);
    connect(m_pRecalcAllButton, &QPushButton::clicked, this, &CStencilPainter::OnRecalcAll);
    m_pDeleteAllButton = IconButton(this, "StencilDeleteAll", 106, QT_TR_NOOP("tooltip Stencil Window Delete All"),
                                    false);
    connect(m_pDeleteAllButton, &QPushButton::clicked, this, &CStencilPainter::OnDeleteAll);
    v->addLayout(Row(m_pRecalcAllButton, m_pDeleteAllButton));
}

void CStencilPainter::CreateStencilControl(QVBoxLayout *layout)
{
    m_pStencilGroupBox = new GUI::COpacityGroupBox(this);
    // Replaced at the first UpdateControls, which the constructor already reaches through Clear.
    m_pStencilGroupBox->setTitle(QStringLiteral("Placeholder"));
    m_pStencilGroupBox->setFixedWidth(kPanelWidth);
    layout->addWidget(m_pStencilGroupBox);
    auto *v = new QVBoxLayout(m_pStencilGroupBox);
    v->addSpacing(4);
    m_pNewStencilButton = OpacityButton(this, "StencilNew", 34, QT_TR_NOOP("tooltip Stencil Window New Stencil"), true);
    connect(m_pNewStencilButton, &QPushButton::toggled, this, &CStencilPainter::OnNewStencil);
    // Both size sliders reset to the radius of a default-constructed SStencilData, so a changed
    // default there moves their reset position along with it.
    const float templateFraction = SStencilData::RadiusRelToPercent(SStencilData().fRadiusRel);
    m_pNewSizeSlider = new GUI::CSlider(this, tr("Größe"), tr("-"), tr("+"));
    m_pNewSizeSlider->setFixedWidth(158);
    m_pNewSizeSlider->SetSmoothUpdate(true);
    m_pNewSizeSlider->SetResetValueFloat(templateFraction);
    m_pNewSizeSlider->SetStyleSheet(QString::fromLatin1(kGroove));
    m_pNewSizeSlider->setToolTip(Tooltip(QT_TR_NOOP("tooltip Stencil Window New Stencil Size")));
    connect(m_pNewSizeSlider, &GUI::CSlider::SigValueChanged, this, &CStencilPainter::OnNewSizeUpdated);
    v->addLayout(Row(m_pNewStencilButton, m_pNewSizeSlider));
    v->addSpacing(GUI::AdjustHeight(40));

    m_pSelectedLabel = new GUI::COpacityLabel(tr("Selektierter Bereich"), this);
    m_pSelectedLabel->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; }"));
    v->addWidget(m_pSelectedLabel, 0, Qt::AlignHCenter);
    m_pSizeSlider = new GUI::CSlider(this, tr("Größe"), tr("-"), tr("+"));
    m_pSizeSlider->setFixedWidth(226);
    m_pSizeSlider->SetSmoothUpdate(true);
    m_pSizeSlider->SetResetValueFloat(templateFraction);
    m_pSizeSlider->SetStyleSheet(QString::fromLatin1(kGroove));
    m_pSizeSlider->setToolTip(Tooltip(QT_TR_NOOP("tooltip Stencil Window Stencil Size")));
    connect(m_pSizeSlider, &GUI::CSlider::SigValueChanged, this, &CStencilPainter::OnSizeUpdated);
    connect(m_pSizeSlider, &GUI::CSlider::SigControlFinished, this, &CStencilPainter::OnSizeUpdateFinished);
    v->addWidget(m_pSizeSlider, 0, Qt::AlignHCenter);
    m_pBestMatchButton =
        OpacityButton(this, "StencilBestMatch", 106, QT_TR_NOOP("tooltip Stencil Window Best Match"), false);
    connect(m_pBestMatchButton, &QPushButton::clicked, this, &CStencilPainter::OnBestMatch);
    m_pDeleteButton = OpacityButton(this, "StencilDelete", 106, QT_TR_NOOP("tooltip Stencil Window Delete"), false);
    connect(m_pDeleteButton, &QPushButton::clicked, this, &CStencilPainter::OnDeleteSelected);
    v->addLayout(Row(m_pBestMatchButton, m_pDeleteButton));
    v->addSpacing(GUI::AdjustHeight(20));
}

void CStencilPainter::CreatePageControls(QVBoxLayout *layout)
{
    QGroupBox *box = Panel(this, layout);
    auto *v = new QVBoxLayout(box);
    m_pFinishButton = new QPushButton(tr("Beenden"), this);
    m_pFinishButton->setFixedSize(226, 34);
    m_pFinishButton->setToolTip(Tooltip(QT_TR_NOOP("tooltip Stencil Window Finish")));
    connect(m_pFinishButton, &QPushButton::clicked, this, &CStencilPainter::OnFinish);
    v->addWidget(m_pFinishButton, 0, Qt::AlignHCenter);
}

// --- the callers' operations ---------------------------------------------------

bool CStencilPainter::Show(unsigned short *pixels, unsigned width, unsigned height)
{
    // Returns false when there is no picture or no memory for the buffers, in which case the
    // dialog is not opened, and when the dialog was closed under control. Edits are not rolled
    // back in any of these cases; the stencils stay in the label for the next run.
    bool result = false;
    const std::vector<SStencilData> before = Stencils();
    if (pixels && width > 0 && height > 0 && CreateResources(width, height)) {
        m_ImageMetric.Set(pixels, Helper::CSize(int(width), int(height)));
        result = GUI::CDialog::Show() != eCONTROLLED_CLOSED;
    }
    // Both lists are packed, so only the stencils and their order count, not the slots they
    // occupy. This has to be compared whatever the result is, because a run that returns false may
    // have edited stencils too.
    m_bLastRunChanged = Stencils() != before;
    FreeResources();
    // The caller's buffer may be reallocated as soon as this returns.
    m_ImageMetric.Reset();
    // Until enterEvent reports the mouse again, the next run starts with its editing shortcuts
    // silent.
    m_bMouseInWindow = false;
    Publish();
    std::printf("CStencilPainter::Show() -> Return value: %d\n", result ? 1 : 0);
    return result;
}

std::vector<SStencilData> CStencilPainter::Stencils() const
{
    // Valid stencils may lie in any slots, so the whole table is searched. The result is packed:
    // stencils in slots 0, 2 and 5 come out as elements 0, 1 and 2, and an element's index must
    // not be used as a slot.
    std::vector<SStencilData> stencils;
    for (unsigned i = 0; i < unsigned(SStencilData::kMaxStencils); ++i)
        if (m_pStencilLabel->IsStencilValid(i))
            stencils.push_back(m_pStencilLabel->GetStencilData(i));
    return stencils;
}

unsigned CStencilPainter::GetNumStencils() const { return m_pStencilLabel->GetNumStencils(); }

const SStencilData &CStencilPainter::GetStencilData(unsigned index) const
{
    return m_pStencilLabel->GetStencilData(index);
}

// An index beyond the table is ignored and the data is clamped before it is stored. The controls
// are not refreshed here; they follow at the next Update.
void CStencilPainter::SetStencilData(unsigned index, const SStencilData &data)
{
    if (index >= unsigned(SStencilData::kMaxStencils))
        return;
    m_pStencilLabel->SetStencilData(index, data.Clamped());
    m_bUpdatePixmaps = true;
    Publish();
}

void CStencilPainter::GetStencilRawData(SStencilRawData &data) const
{
    // Readers get the last published state instead of the label's live data, and the lock keeps
    // them from copying a snapshot that Publish is just replacing.
    const std::lock_guard<std::mutex> lock(m_PublishedMutex);
    data = m_Published;
}

void CStencilPainter::Publish()
{
    // The lock covers m_Published but not the label's data, so this has to run on the thread that
    // edits the label. An edit stays invisible to GetStencilRawData until this is called.
    const SStencilRawData &raw = m_pStencilLabel->GetStencilRawData();
    const std::lock_guard<std::mutex> lock(m_PublishedMutex);
    m_Published = raw;
}

// Removes all stencils and puts the modes back to their start: stencils active, variation and
// sources off, default intensity. The setters may run Update through the buttons on the way, so
// the label is cleared first and those updates already see the empty table.
void CStencilPainter::Clear()
{
    m_pStencilLabel->Clear();
    m_NewStencilData.Reset();
    m_fVariationIntensity = fDEFAULT_VARIATION_INTENSITY;
    SetVariationEnabled(false);
    SetStencilsEnabled(true);
    SetShowSources(false);
    Reset();
    Publish();
}

// Carries the stencils over to a picture whose geometry has changed. Those for which
// StencilAfterGeometryEdit returns nothing are dropped, and the rest are packed from slot 0: if
// slots 0, 2 and 5 are in use and the one in 2 is lost, the others end in 0 and 1. All are
// converted before the label is cleared, since Clear destroys the input.
void CStencilPainter::ApplyGeometryEdit(EStencilGeometryEdit edit, int width, int height, const Helper::CRect &rect)
{
    std::vector<SStencilData> kept;
    for (const SStencilData &stencil : Stencils())
        if (const std::optional<SStencilData> moved = StencilAfterGeometryEdit(stencil, edit, width, height, rect))
            kept.push_back(*moved);
    m_pStencilLabel->Clear();
    for (size_t i = 0; i < kept.size(); ++i)
        m_pStencilLabel->SetStencilData(unsigned(i), kept[i].Clamped());
    m_bUpdatePixmaps = true;
    Publish();
}

// Brings the view back to its start for a new run and leaves the new-stencil mode. The modes for
// variation, sources and active stencils are kept; Clear resets those.
void CStencilPainter::Reset()
{
    m_pStencilLabel->Reset();
    m_pRadarLabel->Reset();
    m_bUpdatePixmaps = true;
    SetNewStencil(false);
}

// --- pictures ----------------------------------------------------------------

bool CStencilPainter::CreateResources(unsigned width, unsigned height)
{
    // Old buffers are released first, so a failed call leaves no resources of an earlier picture
    // behind.
    FreeResources();
    if (width == 0 || height == 0)
        return false;
    try {
        // Three 16-bit channels per pixel: a 4 x 2 picture needs 24 elements, or 48 bytes.
        m_RGB48Buffer.Create(width * height * 3);
        m_ARGBBuffer.Create(width * height);
    } catch (const std::bad_alloc &) {
        // The second allocation may fail after the first succeeded; this releases the first and
        // lets Show return false instead of throwing.
        FreeResources();
        return false;
    }
    m_bResources = true;
    m_bUpdatePixmaps = true;
    return true;
}

void CStencilPainter::FreeResources()
{
    // May be called at any time and repeatedly, also without a CreateResources before it. The
    // pixmaps are emptied as well, so GetPixmap cannot hand out one of the previous picture.
    m_bResources = false;
    m_Pixmaps[0] = QPixmap();
    m_Pixmaps[1] = QPixmap();
    m_RGB48Buffer.Destroy();
    m_ARGBBuffer.Destroy();
}

bool CStencilPainter::AreResourcesValid() const
{
    return m_bResources && m_RGB48Buffer.Data() && m_ARGBBuffer.Data();
}

const QPixmap *CStencilPainter::GetPixmap(unsigned index)
{
    // Index 0 is the picture with stencils and variation applied as switched on, index 1 the plain
    // picture. Null is returned for other indices and while no picture is held, so callers have to
    // test for it. The pointer refers to a member that a later rebuild overwrites and
    // FreeResources empties, so it should not be kept.
    if (index > 1 || !AreResourcesValid() || !m_ImageMetric.IsValid())
        return nullptr;
    const int W = m_ImageMetric.m_Size.width;
    const int H = m_ImageMetric.m_Size.height;
    for (unsigned i = 0; i < 2; ++i) {
        // Without a pending update only a pixmap that is still null is made; with one, both are
        // rebuilt, whichever index was asked for.
        if (!m_bUpdatePixmaps && !m_Pixmaps[i].isNull())
            continue;
        unsigned short *work = m_RGB48Buffer.Data();
        // Both passes share one work buffer and start from a fresh copy. The caller's pixels stay
        // unchanged, and the second pass does not inherit the stencils of the first.
        std::memcpy(work, m_ImageMetric.m_pBuffer, size_t(W) * H * 6);
        if (i == 0) {
            if (m_bStencilsEnabled) {
                const SStencilRawData &raw = m_pStencilLabel->GetStencilRawData();
                MP_UI_StencilCopyAll(int(raw.uiCount), raw.afDstX, raw.afDstY, raw.afRadiusRel, raw.afSrcX,
                                     raw.afSrcY, W, H, work, m_ImageMetric.m_pBuffer);
            }
            // Comes after the stencils and works on the same buffer, so the variation shows the
            // corrected picture.
            if (m_bVariationEnabled)
                MP_UI_StencilCalcVariationToBuffer(W, H, work, work, m_fVariationIntensity);
        }
        MP_UI_ConvertRGB48toARGB8888(W, H, work, m_ARGBBuffer.Data());
        m_Pixmaps[i] = GUI::PixmapFromRgb32(m_ARGBBuffer.Data(), W, H);
    }
    // Cleared only after the loop; clearing it in the first pass would make the second keep an
    // outdated pixmap.
    m_bUpdatePixmaps = false;
    return m_Pixmaps[index].isNull() ? nullptr : &m_Pixmaps[index];
}

QRectF CStencilPainter::GetZoomRect() const { return m_pStencilLabel->GetZoomRect(); }

// --- updates -----------------------------------------------------------------

void CStencilPainter::Update()
{
    // The label comes first, because the controls take their values and enabled states from it.
    // Publishing last hands out the state that the window now shows.
    m_pStencilLabel->Update();
    m_pRadarLabel->Update();
    UpdateControls();
    Publish();
}

// Derives every enabled state from the edit state, the selection and the stencil count instead of
// from the previous widget states, so it can be called after any change.
void CStencilPainter::UpdateControls()
{
    const bool edit = m_pStencilLabel->IsStencilEditEnabled();
    const unsigned count = GetNumStencils();
    const unsigned selected = m_pStencilLabel->SelectedIdx();
    bool newSize = false, selectedSize = false, bestMatch = false, remove = false;
    if (edit) {
        newSize = true;
        // The controls of the selection also need the new-stencil mode to be off; in that mode
        // only the size for new stencils can be set.
        if (!m_bNewStencil && selected != CStencilLabel::kNone) {
            const SStencilData &data = m_pStencilLabel->GetStencilData(selected);
            m_pSizeSlider->SetValueFloat(SStencilData::RadiusRelToPercent(data.fRadiusRel), true);
            selectedSize = true;
            remove = true;
            // The button is offered only for a stencil whose flag is not set yet, since pressing
            // it sets the flag.
            bestMatch = !data.bFindBestMatch;
        }
    }
    // A full table disables only this button; the size for new stencils can still be changed while
    // editing is enabled.
    m_pNewStencilButton->setEnabled(edit && count < unsigned(SStencilData::kMaxStencils));
    m_pNewSizeSlider->SetEnabled(newSize);
    m_pSizeSlider->SetEnabled(selectedSize);
    m_pBestMatchButton->setEnabled(bestMatch);
    m_pDeleteButton->setEnabled(remove);
    m_pSelectedLabel->setEnabled(edit);
    m_pStencilGroupBox->setEnabled(edit);
    const float opacity = edit ? 1.0f : 0.25f;
    m_pStencilGroupBox->SetOpacity(opacity);
    m_pNewStencilButton->SetOpacity(opacity);
    m_pBestMatchButton->SetOpacity(opacity);
    m_pDeleteButton->SetOpacity(opacity);
    m_pNewSizeSlider->SetOpacity(opacity);
    m_pSizeSlider->SetOpacity(opacity);
    m_pSelectedLabel->SetOpacity(opacity);

    m_pZoomSlider->SetValueFloat(m_pStencilLabel->GetZoomStrengthRel(), true);
    m_pVariationIntensitySlider->setEnabled(m_bVariationEnabled);
    {
        // Without the blocker a valueUpdated from this assignment would enter
        // OnVariationIntensityUpdated, which calls Update and so this method again.
        const QSignalBlocker block(m_pVariationIntensitySlider);
        m_pVariationIntensitySlider->SetValueF(m_fVariationIntensity);
    }
    m_pStencilGroupBox->setTitle(tr("Korrektureinheiten") + QStringLiteral("  ")
                                 + QString::asprintf("( %i/%i )", int(count), SStencilData::kMaxStencils));
    m_pNewSizeSlider->SetValueFloat(SStencilData::RadiusRelToPercent(m_NewStencilData.fRadiusRel), true);
    m_pRecalcAllButton->setEnabled(count > 0);
    m_pDeleteAllButton->setEnabled(count > 0);
    UpdateShortcuts();
}

// Zoom keys are live all the time, the key for active stencils needs the mouse in the window, and
// the keys that edit stencils need editing to be enabled as well.
void CStencilPainter::UpdateShortcuts()
{
    if (!m_bShortcutsCreated)
        return;
    const bool edit = m_bMouseInWindow && m_pStencilLabel->IsStencilEditEnabled();
    // Blocking the signals suppresses activated while the shortcut itself stays registered.
    // Entries may be null, because CreateShortcut can return no shortcut for a name.
    const auto live = [](QShortcut *shortcut, bool on) {
        if (shortcut)
            shortcut->blockSignals(!on);
    };
    live(m_pZoomInShortcut, true);
    live(m_pZoomOutShortcut, true);
    live(m_pEnableStencilsShortcut, m_bMouseInWindow);
    for (QShortcut *s : {m_pNewStencilShortcut, m_pDeleteSelectedShortcut, m_pSizePlusShortcut, m_pSizeMinusShortcut,
                         m_pSelectShortcuts[0], m_pSelectShortcuts[1]})
        live(s, edit);
    for (QShortcut *s : m_pMoveShortcuts)
        live(s, edit);
}

// The flag is stored before the button is changed, because OnNewStencil may run inside SetChecked
// and its Update already reads the flag.
void CStencilPainter::SetNewStencil(bool on)
{
    m_bNewStencil = on;
    SetChecked(m_pNewStencilButton, on);
}

void CStencilPainter::SetShowSources(bool on)
{
    m_bShowSources = on;
    SetChecked(m_pShowSourcesButton, on);
}

void CStencilPainter::SetStencilsEnabled(bool on)
{
    m_bStencilsEnabled = on;
    SetChecked(m_pStencilsActiveButton, on);
}

void CStencilPainter::SetVariationEnabled(bool on)
{
    m_bVariationEnabled = on;
    SetChecked(m_pShowVariationButton, on);
}

// --- slots -------------------------------------------------------------------

void CStencilPainter::OnUpdate() { Update(); }
void CStencilPainter::OnSetNewStencil(bool on) { SetNewStencil(on); }
void CStencilPainter::OnCreatePixmap() { m_bUpdatePixmaps = true; }

void CStencilPainter::OnZoomUpdated()
{
    // Update afterwards writes the label's zoom back into the slider, so the slider follows if the
    // label keeps a different value.
    m_pStencilLabel->SetZoomStrengthRel(m_pZoomSlider->GetValueFloat());
    Update();
}

void CStencilPainter::OnEnableVariation(bool on)
{
    m_bVariationEnabled = on;
    m_bUpdatePixmaps = true;
    Update();
}

void CStencilPainter::OnVariationIntensityUpdated()
{
    // The fraction survives the way back through UpdateControls: position 37 gives 0.37, and
    // SetValueF makes trunc(101 * 0.37) = 37 of it again, so the handle does not creep.
    m_fVariationIntensity = m_pVariationIntensitySlider->GetValueF();
    m_bUpdatePixmaps = true;
    Update();
}

void CStencilPainter::OnEnableStencils(bool on)
{
    m_bStencilsEnabled = on;
    m_bUpdatePixmaps = true;
    Update();
}

void CStencilPainter::OnShowSources(bool on)
{
    m_bShowSources = on;
    m_bUpdatePixmaps = true;
    Update();
}

void CStencilPainter::OnRecalcAll()
{
    // The count is taken once as the divisor of the progress, and the test keeps it from being
    // zero.
    const unsigned count = GetNumStencils();
    if (count > 0) {
        OrvProgressThread progress(1, 0);
        OrvProgressThread::OpenCategory(kRecalcCategory, false);
        OrvProgressThread::SetTitle(QCoreApplication::translate("ProgressWindowTitle", "Neuberechnung"));
        const double start = MP_UI_GetActualTime();
        unsigned done = 0;
        // Goes over all slots, since the used ones need not be adjacent; done grows only where the
        // label reports an update. With three stencils in slots 0, 4 and 9 that all succeed, the
        // progress is 1/3 up to slot 3, 2/3 from slot 4 and 1 from slot 9.
        for (unsigned i = 0; i < unsigned(SStencilData::kMaxStencils); ++i) {
            if (m_pStencilLabel->UpdateStencilData(i, false))
                ++done;
            OrvProgressThread::AddMessage(kRecalcCategory, float(done) / float(count));
        }
        std::printf("OnRecalcAll: %.0f ms\n", MP_UI_CalcTimeDifference(start));
        // Holds the progress for another quarter of a second before it is ended, so a very short
        // calculation does not just flash up. The calling thread is blocked meanwhile.
        QThread::msleep(250);
        progress.Quit();
    }
    Update();
}

bool CStencilPainter::Confirm(const QString &title, const QString &question, const char *method)
{
    // The question is skipped, and counts as answered with yes, only if a callback is installed
    // and returns false. Without a callback the user is always asked.
    if (m_fnAskBeforeDeleting && !m_fnAskBeforeDeleting()) {
        std::printf("CStencilPainter::%s() -> Security query suppressed.\n", method);
        return true;
    }
    OrvMessageBox box(this, QMessageBox::Question, title, question, tr("Ja"), tr("Nein"));
    box.exec();
    return box.YesClicked();
}

void CStencilPainter::OnDeleteAll()
{
    if (!Confirm(tr("Alle Korrekturen löschen"), tr("Sollen alle Korrekturen wirklich gelöscht werden?"),
                 "OnDeleteAll"))
        return;
    m_pStencilLabel->Clear();
    m_bUpdatePixmaps = true;
    Update();
}

void CStencilPainter::OnDeleteSelected()
{
    if (!Confirm(tr("Korrektur löschen"), tr("Soll die ausgewählte Korrektur wirklich gelöscht werden?"),
                 "OnDeleteSelected"))
        return;
    m_pStencilLabel->DeleteSelected();
    Update();
}

// Entering the mode drops the selection, so the size slider and buttons of the selected stencil
// are disabled by the Update that follows. Leaving the mode does not bring the selection back.
void CStencilPainter::OnNewStencil(bool on)
{
    if (on)
        m_pStencilLabel->Deselect();
    m_bNewStencil = on;
    Update();
}

void CStencilPainter::OnNewSizeUpdated()
{
    // Changes only the template for stencils still to be placed; existing ones keep their radius.
    m_NewStencilData.fRadiusRel = SStencilData::PercentToRadiusRel(m_pNewSizeSlider->GetValueFloat());
    Update();
}

void CStencilPainter::OnSizeUpdated()
{
    UpdateSelectedSize(false);
    Update();
}

void CStencilPainter::OnSizeUpdateFinished()
{
    UpdateSelectedSize(true);
    Update();
}

// Called at each step of a drag with finished false and once at its end with true. The radius is
// stored every time, but the recalculation of the stencil waits for the end, which keeps the drag
// responsive.
void CStencilPainter::UpdateSelectedSize(bool finished)
{
    const unsigned selected = m_pStencilLabel->SelectedIdx();
    if (selected == CStencilLabel::kNone)
        return;
    SStencilData data = m_pStencilLabel->GetStencilData(selected);
    data.fRadiusRel = SStencilData::PercentToRadiusRel(m_pSizeSlider->GetValueFloat());
    // A new radius turns the best match on again, even if it had been switched off for this
    // stencil; UpdateControls then disables the button for it.
    data.bFindBestMatch = true;
    m_pStencilLabel->SetStencilData(selected, data);
    if (finished)
        m_pStencilLabel->UpdateStencilData(selected, true);
}

void CStencilPainter::OnBestMatch()
{
    UpdateBestMatch(false);
    Update();
}

void CStencilPainter::OnToggleBestMatch()
{
    UpdateBestMatch(true);
    Update();
}

// With toggle the flag is reversed, otherwise it is set. Only a flag that ends up set leads to a
// recalculation; switching it off leaves the stored source as it is.
void CStencilPainter::UpdateBestMatch(bool toggle)
{
    const unsigned selected = m_pStencilLabel->SelectedIdx();
    if (selected == CStencilLabel::kNone)
        return;
    SStencilData data = m_pStencilLabel->GetStencilData(selected);
    data.bFindBestMatch = toggle ? !data.bFindBestMatch : true;
    m_pStencilLabel->SetStencilData(selected, data);
    if (data.bFindBestMatch)
        m_pStencilLabel->UpdateStencilData(selected, false);
}

void CStencilPainter::OnFinish() { accept(); }

void CStencilPainter::OnSelectOther(int forward)
{
    m_pStencilLabel->SelectOther(m_pStencilLabel->SelectedIdx(), forward != 0);
    Update();
}

void CStencilPainter::OnMoveStencil(int index)
{
    // An index outside the table moves nothing, though the pixmaps are still marked for
    // rebuilding.
    if (index >= 0 && index < 12)
        m_pStencilLabel->MoveSelected(kMoves[index]);
    m_bUpdatePixmaps = true;
    Update();
}

void CStencilPainter::OnSizePlus()
{
    // Both sliders get the step and report through their own slots. With nothing selected, a
    // change of the second one has no effect, because UpdateSelectedSize returns early.
    m_pNewSizeSlider->TriggerAction(QAbstractSlider::SliderSingleStepAdd);
    m_pSizeSlider->TriggerAction(QAbstractSlider::SliderSingleStepAdd);
}

void CStencilPainter::OnSizeMinus()
{
    m_pNewSizeSlider->TriggerAction(QAbstractSlider::SliderSingleStepSub);
    m_pSizeSlider->TriggerAction(QAbstractSlider::SliderSingleStepSub);
}

void CStencilPainter::CreateShortcuts(CShortcutHelper *helper)
{
    // Works once per dialog; a second call would register the same keys again.
    if (!helper || m_bShortcutsCreated)
        return;
    helper->SetCategory(QStringLiteral("StencilPainter"));
    const auto make = [&](const char *name, CShortcutHelper::EModifier modifier, auto &&action) -> QShortcut * {
        QShortcut *shortcut = helper->CreateShortcut(this, QString::fromLatin1(name), modifier);
        if (!shortcut)
            return nullptr;
        // Stays silent until UpdateShortcuts at the end decides which shortcuts are live, so none
        // can fire while the set is incomplete.
        shortcut->blockSignals(true);
        connect(shortcut, &QShortcut::activated, this, action);
        return shortcut;
    };
    using M = CShortcutHelper;
    m_pZoomInShortcut = make("zoomIn", M::eMOD_NONE, [this] { m_pStencilLabel->OnZoomIn(); });
    m_pZoomOutShortcut = make("zoomOut", M::eMOD_NONE, [this] { m_pStencilLabel->OnZoomOut(); });
    m_pEnableStencilsShortcut = make("enableStencils", M::eMOD_NONE, [this] { m_pStencilsActiveButton->click(); });
    m_pNewStencilShortcut = make("newStencil", M::eMOD_NONE, [this] { m_pNewStencilButton->click(); });
    m_pDeleteSelectedShortcut = make("deleteSelected", M::eMOD_NONE, [this] { m_pDeleteButton->click(); });
    m_pSizePlusShortcut = make("sizePlus", M::eMOD_NONE, [this] { OnSizePlus(); });
    m_pSizeMinusShortcut = make("sizeMinus", M::eMOD_NONE, [this] { OnSizeMinus(); });
    m_pSelectShortcuts[0] = make("selectPrevious", M::eMOD_NONE, [this] { OnSelectOther(0); });
    m_pSelectShortcuts[1] = make("selectNext", M::eMOD_NONE, [this] { OnSelectOther(1); });
    const char *const moves[4] = {"moveLeft", "moveRight", "moveUp", "moveDown"};
    const M::EModifier modifiers[3] = {M::eMOD_NONE, M::eMOD_SHIFT, M::eMOD_CTRL};
    // The index has to match the order of kMoves: no modifier moves by 1 pixel, Shift by 5, Ctrl
    // by 10. Shift with moveUp gives 1 * 4 + 2 = 6, which is the entry (0, -5).
    for (int m = 0; m < 3; ++m)
        for (int k = 0; k < 4; ++k) {
            const int index = m * 4 + k;
            m_pMoveShortcuts[index] = make(moves[k], modifiers[m], [this, index] { OnMoveStencil(index); });
            // One press makes one move. Each move marks the pixmaps for rebuilding, so a held key
            // would queue up full recalculations of the picture.
            if (m_pMoveShortcuts[index])
                m_pMoveShortcuts[index]->setAutoRepeat(false);
        }
    // Has to be set before the call below, which returns at once while it is false.
    m_bShortcutsCreated = true;
    UpdateShortcuts();
}

// --- events ------------------------------------------------------------------

void CStencilPainter::showEvent(QShowEvent *event)
{
    // The order matters: the view is reset, the label works out its parameters, and the initial
    // zoom is set after that.
    Reset();
    m_pStencilLabel->CalcParam();
    m_pStencilLabel->SetInitialZoom();
    // Read only after SetInitialZoom, so that resetting the slider returns to the zoom the window
    // opened with.
    m_pZoomSlider->SetResetValueFloat(m_pStencilLabel->GetZoomStrengthRel());
    Update();
    setFocus();
    GUI::CDialog::showEvent(event);
}

void CStencilPainter::enterEvent(QEnterEvent *event)
{
    // Update passes the flag on to UpdateShortcuts, which makes the editing keys live.
    m_bMouseInWindow = true;
    Update();
    GUI::CDialog::enterEvent(event);
}

void CStencilPainter::leaveEvent(QEvent *event)
{
    // A leave event may arrive while the pointer is still over the window, so the position
    // decides. geometry() excludes the window frame, and a pointer on the title bar therefore
    // counts as outside and silences the editing keys.
    if (!geometry().contains(QCursor::pos())) {
        m_bMouseInWindow = false;
        Update();
    }
    GUI::CDialog::leaveEvent(event);
}

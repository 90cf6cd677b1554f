/*
 * Builds a scrolling column of exposure entries from the current series and keeps their thumbnails
 * up to date. The strip's Init creates the entries, and a click comes back through the signal
 * mapper as a strip position, which is selected and announced with SigUpdate. Update rounds run
 * the other way, from strip to entry to thumbnail, where the calculation starts. Strip positions
 * and source indices (positions in the series) are separate numbers, because synthetic exposures
 * get no entry. The selection lives only in the entries' flags.
 */
#include "app/raw/rawmoduleexposure.h"

#include "app/frame/GUI_Drawing.h"
#include "app/frame/guistyle.h"
#include "helper/helper_math.h"
#include "helper/helper_utils.h"
#include "app/raw/rawmodule.h"
#include "model/exposure.h"
#include "model/exposureseries.h"

#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollBar>
#include <QtCore/QSignalMapper>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

// Every thumbnail gets this same buffer through GetCalcBuffer, so two thumbnail calculations must
// not use it at once.
Helper::CGrowingBuffer<unsigned short> CRawModuleExposureLabel::g_usImageBuffer;

namespace {

// Looks the exposure up afresh on each call instead of keeping a pointer. The initial source index
// ~0u fails the range check and gives null; a stored element may be null too, so callers test the
// result.
const CExposure *SeriesExposure(unsigned int idx)
{
    const CExposureSeries *series = g_pRawModule ? g_pRawModule->CurrentSeries() : nullptr;
    if (!series || idx >= unsigned(series->m_vecExposures.size()))
        return nullptr;
    return series->m_vecExposures[int(idx)];
}

} // namespace

// --- thumbnail ---

CRawModuleExposureLabel::CRawModuleExposureLabel(CRawModuleExposure *exposure)
    : CRawModuleLabel(exposure, true), m_pExposure(exposure)
{
    setFixedSize(160, 120);
}

CRawModuleExposureLabel::~CRawModuleExposureLabel()
{
    Exit();
}

void CRawModuleExposureLabel::Init()
{
    // Dropping the old pixmap first leaves plain background until a new result arrives.
    Exit();
    CRawModuleLabel::Init();
}

void CRawModuleExposureLabel::Exit()
{
    setPixmap(QPixmap());
}

void CRawModuleExposureLabel::Update(bool bForce, const SRawModuleData &data)
{
    if (bForce) {
        SetNeedsCalc(true);
    } else if (!NeedsCalc()) {
        // Selecting an entry only sets a flag, so this repaint is what makes the frame appear or
        // vanish on a thumbnail that is already calculated.
        repaint();
        return;
    }
    // The region is empty when the label is hidden or scrolled fully out of view. The
    // needs-calculation mark stays set, so a later round, after scrolling or showing, picks the
    // thumbnail up.
    if (visibleRegion().isEmpty())
        return;
    StartCalc(m_pExposure->GetSourceIdx(), data);
}

void CRawModuleExposureLabel::showEvent(QShowEvent *event)
{
    CRawModuleLabel::showEvent(event);
    // A waiting thumbnail that comes into sight after the last update round
    // (the window laid out after its first round) asks for another one.
    if (NeedsCalc())
        QTimer::singleShot(0, this, [this] {
            // Tested again because a round may have started the calculation before the timer
            // fired. With the label as context object, the call is dropped if the label is
            // destroyed first.
            if (NeedsCalc() && !IsCalculating())
                emit SigUpdate(CRawModule::eUPDATE_CONTROLS);
        });
}

void CRawModuleExposureLabel::paintEvent(QPaintEvent *event)
{
    {
        // The inner block ends this painter before the base class paints, as a widget can have
        // only one active painter at a time.
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        const QRect contents = contentsRect();
        painter.fillRect(contents, BackgroundColor());
        const QPixmap shown = pixmap();
        if (!shown.isNull()) {
            const QSize target = Helper::MathAdjustAspect(contents.size(), shown.size());
            // Centres the fitted image: a 160x100 target in 160x120 contents gives x = 0 and y =
            // 10. The lower bound of 0 holds if the target is larger than the contents.
            const int x = std::max(int(std::lround((contents.width() - target.width()) / 2.0)), 0);
            const int y = std::max(int(std::lround((contents.height() - target.height()) / 2.0)), 0);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter.drawPixmap(QRect(QPoint(x, y), target), shown);
        }
        if (m_pExposure->IsSelected())
            DrawSelectedFrame(painter);
    }
    CRawModuleLabel::paintEvent(event);
}

void CRawModuleExposureLabel::DrawSelectedFrame(QPainter &painter) const
{
    const QRect r = contentsRect();
    if (!r.isValid())
        return;
    bool ok = false;
    const uint rgb = GUI::ReplaceStyleSheetCodes(QStringLiteral("STYLE_SELECTCOLOR")).toUInt(&ok, 16);
    if (!ok)
        return;
    // Keeps the low 24 bits and forces full opacity, so 80FF0000 is drawn as opaque FF0000.
    const QColor select = QColor::fromRgb(QRgb(0xFF000000u | (rgb & 0xFFFFFFu)));
    // Draws four nested one-pixel rectangles, dark outside and inside with two select-coloured
    // ones between. QRect's right and bottom are already the last pixels inside, so for a 160x120
    // area at the origin d = 1 runs from (1,1) to (158,118).
    for (int d = 0; d < 4; ++d) {
        painter.setPen(QPen(d == 1 || d == 2 ? select : QColor(46, 46, 46), 1));
        const int x1 = r.left() + d;
        const int y1 = r.top() + d;
        const int x2 = r.right() - d;
        const int y2 = r.bottom() - d;
        painter.drawLine(x1, y1, x2, y1);
        painter.drawLine(x2, y1, x2, y2);
        painter.drawLine(x2, y2, x1, y2);
        painter.drawLine(x1, y2, x1, y1);
    }
}

// --- entry ---

CRawModuleExposure::CRawModuleExposure(QWidget *strip) : QGroupBox(strip)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(4);
    m_pLabel = new CRawModuleExposureLabel(this);
    layout->addWidget(m_pLabel, 0, Qt::AlignHCenter);
    if (g_pRawModule)
        connect(m_pLabel, &CRawModuleLabel::SigUpdate, g_pRawModule, &CRawModule::OnUpdate);
    m_pMasterLabel = new QLabel(tr("Masterbild"), this);
    layout->addWidget(m_pMasterLabel, 0, Qt::AlignLeft);
    setStyleSheet(QStringLiteral("QGroupBox { margin-top: 8px; }"));
    // Comes last because Init uses both child labels.
    Init();
}

CRawModuleExposure::~CRawModuleExposure()
{
    Exit();
}

void CRawModuleExposure::Init()
{
    Exit();
    m_bSelected = false;
    m_bMaster = false;
    m_uiSourceIdx = ~0u;
    m_pLabel->Init();
    m_pMasterLabel->hide();
    setTitle(QString::fromLatin1(Helper::pcEMPTY));
}

void CRawModuleExposure::Exit()
{
    m_pLabel->Exit();
}

bool CRawModuleExposure::NeedsCalc() const
{
    return m_pLabel->NeedsCalc();
}

void CRawModuleExposure::Update(bool bForce, const SRawModuleData &data)
{
    m_pLabel->Update(bForce, data);
}

// The shortened name depends on the current width, hence the calls on resize and on show. If the
// exposure cannot be found, title and tooltip stay as they are.
void CRawModuleExposure::UpdateTitle()
{
    const CExposure *exposure = SeriesExposure(m_uiSourceIdx);
    if (!exposure)
        return;
    setTitle(GUI::TruncateString(exposure->m_sFileName, QStringLiteral("..."), font(), width()));
    setToolTip(GUI::RichToolTip(exposure->m_sFileName));
}

void CRawModuleExposure::mousePressEvent(QMouseEvent *event)
{
    // The entry must outlive this signal, since the base handler still runs on it; a directly
    // connected slot must not rebuild the strip, as that deletes the entries at once.
    if (event->button() == Qt::LeftButton)
        emit SigClicked();
    QGroupBox::mousePressEvent(event);
}

void CRawModuleExposure::resizeEvent(QResizeEvent *event)
{
    UpdateTitle();
    QGroupBox::resizeEvent(event);
}

void CRawModuleExposure::showEvent(QShowEvent *event)
{
    // SetMaster only stores the flag; the mark follows it at the next show.
    m_pMasterLabel->setVisible(m_bMaster);
    UpdateTitle();
    QGroupBox::showEvent(event);
}

// --- strip ---

CRawModuleExposureSeries::CRawModuleExposureSeries(QWidget *parent) : QScrollArea(parent)
{
    setFixedWidth(iSTRIP_WIDTH);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::MinimumExpanding);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &CRawModuleExposureSeries::OnSliderValueChanged);
    auto *inner = new QWidget();
    m_pLayout = new QVBoxLayout(inner);
    GUI::AdjustLayout(m_pLayout);
    m_pLayout->setSpacing(4);
    // Makes the inner widget follow the size of its layout as entries come and go, which gives the
    // scroll area its range.
    m_pLayout->setSizeConstraint(QLayout::SetFixedSize);
    setWidget(inner);
    m_pSignalMapper = new QSignalMapper(this);
    connect(m_pSignalMapper, &QSignalMapper::mappedInt, this, &CRawModuleExposureSeries::OnExposureClicked);
}

CRawModuleExposureSeries::~CRawModuleExposureSeries()
{
    Exit();
}

void CRawModuleExposureSeries::Init()
{
    Exit();
    const CExposureSeries *series = g_pRawModule ? g_pRawModule->CurrentSeries() : nullptr;
    if (series) {
        for (int i = 0; i < series->m_vecExposures.size(); ++i) {
            const CExposure *exposure = series->m_vecExposures[i];
            if (!exposure || exposure->m_bSynthetic)
                continue;
            auto *entry = new CRawModuleExposure(widget());
            // Keeps the series position: for real, synthetic, real the entries 0 and 1 get source
            // indices 0 and 2.
            entry->SetSourceIdx(unsigned(i));
            entry->SetMaster(exposure == series->m_pMaster);
            m_pLayout->addWidget(entry);
            m_Exposures.append(entry);
        }
    }
    for (int k = 0; k < m_Exposures.size(); ++k) {
        CRawModuleExposure *entry = m_Exposures[k];
        m_pSignalMapper->setMapping(entry, k);
        connect(entry, &CRawModuleExposure::SigClicked, m_pSignalMapper, qOverload<>(&QSignalMapper::map));
        // If the master is null or synthetic, no entry matches and nothing is selected.
        if (entry->IsMaster())
            SelectExposure(k);
    }
    setVisible(m_Exposures.size() > 1);
}

void CRawModuleExposureSeries::Exit()
{
    while (!m_Exposures.isEmpty()) {
        CRawModuleExposure *entry = m_Exposures.front();
        // Mapping, layout and list let go of the entry before it is deleted, so none of them holds
        // a dangling pointer.
        m_pSignalMapper->removeMappings(entry);
        m_pLayout->removeWidget(entry);
        m_Exposures.erase(m_Exposures.begin());
        delete entry;
    }
}

void CRawModuleExposureSeries::DeselectAll()
{
    for (CRawModuleExposure *entry : m_Exposures)
        entry->Select(false);
}

unsigned int CRawModuleExposureSeries::GetNumNeedsCalc() const
{
    // Counts waiting entries that are out of sight as well.
    return unsigned(std::count_if(m_Exposures.begin(), m_Exposures.end(),
                                  [](const CRawModuleExposure *entry) { return entry->NeedsCalc(); }));
}

int CRawModuleExposureSeries::GetSelectedExposureIdx() const
{
    for (int i = 0; i < m_Exposures.size(); ++i)
        if (m_Exposures[i]->IsSelected())
            return i;
    return -1;
}

void CRawModuleExposureSeries::SelectExposure(int iIdx)
{
    // An invalid index leaves the present selection alone; otherwise clearing all first keeps at
    // most one entry selected.
    if (!Helper::MathIsIndexValid(iIdx, int(m_Exposures.size())))
        return;
    DeselectAll();
    m_Exposures[iIdx]->Select(true);
}

unsigned int CRawModuleExposureSeries::GetSelectedExposureSourceIdx() const
{
    const int idx = GetSelectedExposureIdx();
    // Turns the strip position into a series position, with ~0u for no selection.
    return idx < 0 ? ~0u : m_Exposures[idx]->GetSourceIdx();
}

void CRawModuleExposureSeries::Update(bool bForce, const SRawModuleData &data)
{
    // While the strip is hidden, no entry is marked or calculated, even in a forced round.
    if (!isVisible())
        return;
    for (CRawModuleExposure *entry : m_Exposures)
        entry->Update(bForce, data);
}

void CRawModuleExposureSeries::OnExposureClicked(int iIdx)
{
    SelectExposure(iIdx);
    emit SigUpdate(CRawModule::eUPDATE_IMAGE | CRawModule::eUPDATE_CONTROLS);
}

void CRawModuleExposureSeries::OnSliderValueChanged(int)
{
    // Scrolling may uncover waiting thumbnails; once none waits, it triggers no further rounds.
    if (GetNumNeedsCalc() > 0)
        emit SigUpdate(CRawModule::eUPDATE_CONTROLS);
}

void CRawModuleExposureSeries::AdjustScrollAera()
{
    const int idx = GetSelectedExposureIdx();
    if (idx < 0) {
        verticalScrollBar()->setValue(verticalScrollBar()->minimum());
        return;
    }
    // Starting from the bottom, the next call scrolls up only as far as needed, so the selected
    // entry lands near the upper edge, or the view stays at the end if the entry already fits
    // there.
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    ensureWidgetVisible(m_Exposures[idx], 50, 50);
}

void CRawModuleExposureSeries::showEvent(QShowEvent *event)
{
    AdjustScrollAera();
    QScrollArea::showEvent(event);
}

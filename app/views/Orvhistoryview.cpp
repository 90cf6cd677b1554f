// The history browser: construction, lists and filter, the carousel frame,
// navigation, the thumbnail cache.

#include "app/views/Orvhistoryview.h"

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/GUI_Drawing.h"
#include "app/frame/ShortcutHelper.h"
#include "app/frame/guistyle.h"
#include "app/frame/orvcursor.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"

#include <QtCore/QDate>
#include <QtCore/QTimer>
#include <QtGui/QFont>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtGui/QShortcut>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <numbers>

namespace {

// Item of the days-back combo box: its label (context "OrvHistoryView"), the
// icon the desktop theme may have under its name, and its days.
struct SDaysBack
{
    const char *label;
    const char *icon;
    // An entry passes while it is at most this many days older than today, so 0 keeps today's
    // entries and 7 reaches back to the same weekday last week.
    int days;
};

// The position in this table is the index in the combo box, which the constructor fills in this
// order and DaysBack reads back. A new item therefore shifts the meaning of the indices after it.
// The labels are only marked for translation here; the constructor passes them to tr.
constexpr SDaysBack kDaysBack[] = {
    {QT_TRANSLATE_NOOP("OrvHistoryView", "heute"), "HistoryDays_1", 0},
    {QT_TRANSLATE_NOOP("OrvHistoryView", "1 Woche"), "HistoryDays_7", 7},
    {QT_TRANSLATE_NOOP("OrvHistoryView", "1 Monat"), "HistoryDays_30", 30},
    {QT_TRANSLATE_NOOP("OrvHistoryView", "3 Monate"), "HistoryDays_90", 90},
    {QT_TRANSLATE_NOOP("OrvHistoryView", "1 Jahr"), "HistoryDays_365", 365},
    {QT_TRANSLATE_NOOP("OrvHistoryView", "alle"), "HistoryDays_all", OrvHistoryView::kAllDays},
};
// Index of the item that is selected at start, and also the upper bound DaysBack clamps to. It has
// to stay the last index of kDaysBack when items are added or removed.
constexpr int kAllItem = 5;

// The navigation keys of the shortcut table, in the order they are made.
constexpr const char *kShortcutNames[] = {"previousPage", "nextPage", "toStart", "toEnd", "toPrev", "toNext"};

// A position clamped to a list whose last index is m (-1 when empty): below
// 0 it becomes 0, otherwise at most m.
float ClampToList(float value, float m)
{
    // With m = 9, -0.25 becomes 0 and 12 becomes 9. For an empty list the result can be 0 or -1,
    // so it must be checked against the list size before it is used as an index, as calcView does.
    return value < 0.0f ? 0.0f : std::min(value, m);
}

const QColor kTextColour(255, 255, 255, 240);

} // namespace

// --- The carousel area ------------------------------------------------------

historyviewQScrollArea::historyviewQScrollArea(QWidget *parent) : QScrollArea(parent) {}

// The press itself is reported too, so that a click on the position bar jumps at once, without any
// movement. The stored point is where the first drag step is measured from.
void historyviewQScrollArea::mousePressEvent(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    m_PreviousPosition = position;
    m_bPressed = true;
    emit mousePressed(position.x(), position.y());
}

void historyviewQScrollArea::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    m_LastPosition = position;
    // Both signals go out on a pressed move, the drag first. Inside the position band mousePressed
    // then sets an absolute target over the relative one, so there the bar follows the pointer;
    // elsewhere mousePressed does nothing and the drag counts.
    if (m_bPressed) {
        // Previous minus current: pulling to the left gives a positive delta and moves on to later
        // entries, as if the pictures were pushed by hand.
        emit cursorDrag(m_PreviousPosition.x() - position.x(), m_PreviousPosition.y() - position.y());
        emit mousePressed(position.x(), position.y());
    }
    // Updated on every move, so that each drag signal carries only the step since the last event
    // and the receiver can simply add them up.
    m_PreviousPosition = position;
}

void historyviewQScrollArea::mouseReleaseEvent(QMouseEvent *)
{
    m_bPressed = false;
}

void historyviewQScrollArea::mouseDoubleClickEvent(QMouseEvent *event)
{
    emit doubleClick();
    QScrollArea::mouseDoubleClickEvent(event);
}

void historyviewQScrollArea::wheelEvent(QWheelEvent *event)
{
    // The area does not scroll.
    if (!(event->buttons() & Qt::LeftButton))
        emit wheelZoom(event->angleDelta().y());
    // Accepted in either case, so that the event does not travel on to a parent widget.
    event->accept();
}

// --- The picture label --------------------------------------------------------

historyviewQLabel::historyviewQLabel(QWidget *parent) : QLabel(parent) {}

// Stretches the picture over the whole label instead of using QLabel's own painting. Source mode
// replaces the pixels without blending; a label without a picture paints nothing.
void historyviewQLabel::paintEvent(QPaintEvent *)
{
    const QPixmap picture = pixmap();
    if (picture.isNull())
        return;
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawPixmap(rect(), picture, picture.rect());
}

// --- The view -------------------------------------------------------------------

QSize OrvHistoryView::CarouselSize(const QSize &screen)
{
    // The factor f = 0.9, 0.85, 0.8 ... in hundredths, so that the whole
    // parts are exact (0.9 lowered twice by 0.05 in binary floating point
    // falls just below 0.8 and would cut a pixel off).
    int hundredths = 90;
    int width = 0;
    int height = 0;
    // The carousel is twice as wide as high and shrinks until its height is below the screen's.
    // 1920 x 1080 fits at once with 1728 x 864; 3440 x 1080 goes down to 60 hundredths, 2064 x
    // 1032. The 17 rounds end at 10 hundredths, so the factor stays positive, and the last size is
    // used even if it does not fit.
    for (int computation = 0; computation < 17; ++computation) {
        width = int(qint64(screen.width()) * hundredths / 100);
        height = int(qint64(screen.width()) * hundredths / 200);
        if (height < screen.height())
            break;
        hundredths -= 5;
    }
    return QSize(width, height);
}

int OrvHistoryView::DaysBack(int item)
{
    // The clamp also covers the index -1 of a combo box without a selection, which then counts as
    // the first item.
    return kDaysBack[std::clamp(item, 0, kAllItem)].days;
}

// Rounds the expected drawing time s, in milliseconds, up to a whole number of 60 Hz screen
// periods: 12 gives one period, 21 gives two. Anything from 65 on gets 100 ms, ten frames a
// second.
float OrvHistoryView::FrameInterval(float s)
{
    if (s < 16.0f)
        return 16.66f;
    if (s < 32.0f)
        return 33.33f;
    if (s < 49.0f)
        return 50.0f;
    if (s < 65.0f)
        return 66.66f;
    return 100.0f;
}

QString OrvHistoryView::ShortenedName(const QString &name, int carouselWidth)
{
    if (name.size() <= carouselWidth / 14)
        return name;
    // Sized so that the shortened text meets the limit above: a carousel of 1728 allows 123
    // characters, and k = 1728 / 28 - 2 = 59 gives 59 + 5 + 59 = 123. At least three characters of
    // each end remain on narrow carousels.
    const int k = std::max(3, carouselWidth / 28 - 2);
    return name.left(k) + QStringLiteral(" ... ") + name.right(k);
}

OrvHistoryView::OrvHistoryView(QWidget *parent, const QSize &screenSize) : OrvInfoDialog(parent)
{
    m_fnClock = [] { return MP_UI_GetActualTime(); };
    setWindowTitle(tr("History Viewer"));

    // A size given by the caller wins; the primary screen is asked only when that size is empty.
    // Without any screen the size stays empty and the minimum of one pixel below applies.
    QSize screen = screenSize;
    if (screen.isEmpty()) {
        if (const QScreen *primary = QGuiApplication::primaryScreen())
            screen = primary->geometry().size();
    }
    const QSize carousel = CarouselSize(screen);
    // A screen of no size leaves a carousel of one pixel, never an empty one.
    m_iWidth = std::max(carousel.width(), 1);
    m_iHeight = std::max(carousel.height(), 1);

    auto *column = new QVBoxLayout;
    column->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    m_pMainLayout->addLayout(column);

    auto *topRow = new QHBoxLayout;
    topRow->addWidget(new QLabel);
    m_pImageButton = new QPushButton(tr("Bilder"));
    m_pImageButton->setFixedSize(146, 34);
    // The two list buttons act as a pair without a button group: their click handlers set both
    // states. They are connected to clicked, which setChecked does not emit, so the handlers do
    // not call themselves.
    m_pImageButton->setCheckable(true);
    m_pImageButton->setChecked(true);
    connect(m_pImageButton, &QPushButton::clicked, this, &OrvHistoryView::imageButtonClicked);
    topRow->addWidget(m_pImageButton, 0, Qt::AlignRight | Qt::AlignVCenter);
    m_pProjectButton = new QPushButton(tr("Projekte"));
    m_pProjectButton->setFixedSize(146, 34);
    m_pProjectButton->setCheckable(true);
    m_pProjectButton->setChecked(false);
    connect(m_pProjectButton, &QPushButton::clicked, this, &OrvHistoryView::projectButtonClicked);
    topRow->addWidget(m_pProjectButton, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_pDaysBackComboBox = new GUI::CComboBox;
    m_pDaysBackComboBox->setFixedSize(130, 34);
    m_pDaysBackComboBox->setMaxVisibleItems(20);
    for (const SDaysBack &item : kDaysBack) {
        m_pDaysBackComboBox->addItem(GUI::ThemeIcon(QString::fromLatin1(item.icon)),
                                     QStringLiteral("  ") + tr(item.label));
    }
    // Selected before the signal is connected, so that the filter does not run during
    // construction; resetData runs it once the lists are there.
    m_pDaysBackComboBox->SetCurrentIndex(kAllItem, true);
    connect(m_pDaysBackComboBox, &QComboBox::currentIndexChanged, this, &OrvHistoryView::daysBackIndexChanged);
    topRow->addWidget(m_pDaysBackComboBox, 0, Qt::AlignRight | Qt::AlignVCenter);
    column->addLayout(topRow);

    m_pScrollArea = new historyviewQScrollArea;
    m_pScrollArea->setFixedSize(m_iWidth, m_iHeight);
    // No frame: the carousel fills the area to its edges.
    m_pScrollArea->setFrameShape(QFrame::NoFrame);
    m_pScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pScrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pScrollArea->setAlignment(Qt::AlignCenter);
    m_pScrollArea->setCursor(OrvCursor::OpenHand);
    // Without tracking, moves would arrive only while a button is held, and the highlighting under
    // the pointer would stand still. The label fills the frameless area exactly, so event
    // positions can be compared with frame pixels directly.
    m_pScrollArea->setMouseTracking(true);
    m_pScrollArea->viewport()->setMouseTracking(true);
    connect(m_pScrollArea, &historyviewQScrollArea::doubleClick, this, &OrvHistoryView::doubleClick);
    connect(m_pScrollArea, &historyviewQScrollArea::wheelZoom, this, &OrvHistoryView::wheelZoom);
    connect(m_pScrollArea, &historyviewQScrollArea::cursorDrag, this, &OrvHistoryView::cursorDrag);
    connect(m_pScrollArea, &historyviewQScrollArea::mousePressed, this, &OrvHistoryView::mousePressed);
    m_pLabel = new historyviewQLabel;
    m_pLabel->setFixedSize(m_iWidth, m_iHeight);
    m_pLabel->setScaledContents(true);
    m_pLabel->setMouseTracking(true);
    m_pScrollArea->setWidget(m_pLabel);
    column->addWidget(m_pScrollArea);

    auto *bottomRow = new QHBoxLayout;
    m_pClearButton = new QPushButton(tr("History löschen"));
    m_pClearButton->setFixedSize(136, 34);
    connect(m_pClearButton, &QPushButton::clicked, this, &OrvHistoryView::clearClicked);
    bottomRow->addWidget(m_pClearButton, 0, Qt::AlignLeft | Qt::AlignBottom);
    // Not connected to a slot: calcView looks at the checked state on every frame, and
    // SetAutomatic changes it from code.
    m_pAutomaticButton = new QPushButton(tr("Automatisch"));
    m_pAutomaticButton->setFixedSize(136, 34);
    m_pAutomaticButton->setCheckable(true);
    m_pAutomaticButton->setChecked(false);
    bottomRow->addWidget(m_pAutomaticButton, 0, Qt::AlignHCenter | Qt::AlignBottom);
    m_pExitButton = new QPushButton(tr("History Exit"));
    m_pExitButton->setFixedSize(136, 34);
    connect(m_pExitButton, &QPushButton::clicked, this, &OrvHistoryView::exitClicked);
    bottomRow->addWidget(m_pExitButton, 0, Qt::AlignRight | Qt::AlignBottom);
    column->addLayout(bottomRow);

    m_pImageButton->setToolTip(GUI::RichToolTip(tr("tooltip Histoyview ImageButton")));
    m_pProjectButton->setToolTip(GUI::RichToolTip(tr("tooltip Histoyview ProjectButton")));
    m_pDaysBackComboBox->setToolTip(GUI::RichToolTip(tr("Tooltip History Daysback")));
    m_pClearButton->setToolTip(GUI::RichToolTip(tr("tooltip History löschen")));
    m_pAutomaticButton->setToolTip(GUI::RichToolTip(tr("tooltip History automatisch")));
    m_pExitButton->setToolTip(GUI::RichToolTip(tr("tooltip Historyview verlassen")));

    // A negative position marks a list as not shown yet; filterEntryLists replaces it with the
    // start of the opening glide.
    m_fImagePosition = -1.0f;
    m_fProjectPosition = -1.0f;
    // Stands until showEvent has measured the drawing time. As calcView scales its movement by
    // this value, the measuring frames hardly move the carousel: each covers 0.1 / 30, about 0.3
    // %, of the way.
    m_fFrameInterval = 1.0f;
    ClearImageCache();
}

OrvHistoryView::~OrvHistoryView() = default;

void OrvHistoryView::SetClock(Clock clock)
{
    // An empty function is ignored and the current clock stays, because calcView calls it without
    // a test.
    if (clock)
        m_fnClock = std::move(clock);
}

void OrvHistoryView::CreateShortcuts(CShortcutHelper *helper)
{
    if (!helper)
        return;
    helper->SetCategory(QStringLiteral("HistoryViewer"));
    // Paired by index with kShortcutNames, so both lists must keep the same order and be at least
    // as long as m_apShortcuts.
    void (OrvHistoryView::*const handlers[])() = {&OrvHistoryView::previousPage, &OrvHistoryView::nextPage,
                                               &OrvHistoryView::toStart,      &OrvHistoryView::toEnd,
                                               &OrvHistoryView::toPrev,       &OrvHistoryView::toNext};
    for (size_t k = 0; k < m_apShortcuts.size(); ++k) {
        QShortcut *shortcut =
            helper->CreateShortcut(this, QString::fromLatin1(kShortcutNames[k]), CShortcutHelper::eMOD_NONE);
        m_apShortcuts[k] = shortcut;
        if (shortcut)
            connect(shortcut, &QShortcut::activated, this, handlers[k]);
    }
}

// Makes the next filter run treat the list as new and glide to its newest entry again.
void OrvHistoryView::ResetPosition(bool bProject)
{
    (bProject ? m_fProjectPosition : m_fImagePosition) = -1.0f;
}

void OrvHistoryView::CloseControlled()
{
    reject();
}

void OrvHistoryView::SetPixmap(const QPixmap &pixmap)
{
    m_pLabel->setPixmap(pixmap);
}

QImage OrvHistoryView::LastFrame() const
{
    return m_pLabel->pixmap().toImage();
}

// --- Lists and filter ---------------------------------------------------------------

const CHistory::SEntryFacts &OrvHistoryView::EntryFacts(const QString &entryPath)
{
    // Each entry file is read once per show, on first use; later frames take the facts from here.
    // The reference points into the container, so use it before looking up another entry and do
    // not hold it across resetData.
    auto found = m_EntryFacts.find(entryPath);
    if (found == m_EntryFacts.end())
        found = m_EntryFacts.insert(entryPath, CHistory::ReadEntryFacts(entryPath));
    return found.value();
}

void OrvHistoryView::resetData()
{
    m_strShownName.clear();
    m_fFade = 0.0f;
    // No press counts until the first frame has placed the band.
    m_PressingBand = {INT_MAX, INT_MAX, 0, 0};
    m_strHoveredEntry.clear();
    // Cleared on each show, so that a choice made in an earlier one is not taken for a new one
    // when the view is closed without a double click.
    m_strChosenEntry.clear();
    // Entries written or changed since the last show are read anew.
    m_EntryFacts.clear();
    m_slProjects.clear();
    m_slImages.clear();
    if (m_fnCreateHistoryLists)
        m_fnCreateHistoryLists(&m_slProjects, &m_slImages);
    // Has to follow the filling of the lists: it builds the filtered lists, their maxima and the
    // positions, which the output below and the first frame use.
    daysBackIndexChanged();
    SetAutomatic(false);
    // Near the phase 0, where calcView's cosine is at its peak, so that the automatic movement
    // sets out from the newest entry.
    m_fSwingPhase = 0.01f;
    if (MP_UI_GetShowExecuteKernelOutput()) {
        std::cout << "History Viewer initialized... " << std::endl;
        std::cout << "Image Entries found: " << m_slImagesFiltered.size() << std::endl;
        std::cout << "Project Entries found: " << m_slProjectsFiltered.size() << std::endl;
    }
}

void OrvHistoryView::daysBackIndexChanged()
{
    filterEntryLists(DaysBack(m_pDaysBackComboBox->currentIndex()));
}

void OrvHistoryView::filterEntryLists(int days)
{
    // In 64 bits: a day read from a file may be any integer.
    const qint64 today = QDate::currentDate().toJulianDay();
    const auto filter = [&](const QStringList &all, QStringList &kept) {
        kept.clear();
        for (const QString &entry : all) {
            // An entry dated in the future gives a negative difference and is kept by every item.
            if (today - qint64(EntryFacts(entry).julianDay) <= qint64(days))
                kept.append(entry);
        }
    };
    filter(m_slImages, m_slImagesFiltered);
    filter(m_slProjects, m_slProjectsFiltered);
    // The last index, not the count: an empty list has -1, a single entry 0.
    m_fImageMax = float(m_slImagesFiltered.size() - 1);
    m_fProjectMax = float(m_slProjectsFiltered.size() - 1);

    // A list shown for the first time, or since reset, glides in the last
    // quarter of an entry to its newest one.
    if (m_fImagePosition < 0.0f) {
        // With 40 entries the position starts at 38.75 and the target is 39. A single entry would
        // start at -0.25, which the clamp below turns into 0.
        m_fImagePosition = m_fImageMax - 0.25f;
        m_fImageTarget = m_fImageMax;
    }
    if (m_fProjectPosition < 0.0f) {
        m_fProjectPosition = m_fProjectMax - 0.25f;
        m_fProjectTarget = m_fProjectMax;
    }
    // A shorter filter may leave a position or target beyond the new end; it is then moved to the
    // last entry that remains. This has to happen before the next frame uses them.
    m_fImagePosition = ClampToList(m_fImagePosition, m_fImageMax);
    m_fImageTarget = ClampToList(m_fImageTarget, m_fImageMax);
    m_fProjectPosition = ClampToList(m_fProjectPosition, m_fProjectMax);
    m_fProjectTarget = ClampToList(m_fProjectTarget, m_fProjectMax);

    m_pImageButton->setText(tr("Bilder") + QString::asprintf(" (%d)", int(m_slImagesFiltered.size())));
    m_pProjectButton->setText(tr("Projekte") + QString::asprintf(" (%d)", int(m_slProjectsFiltered.size())));
}

// --- Showing and closing --------------------------------------------------------------

void OrvHistoryView::showEvent(QShowEvent *event)
{
    // The lists are read under a progress window, which lets events through:
    // one of them may close the view before its modal run has begun.
    // Such a close waits until the view is shown: a dialog hidden while it
    // is being shown would leave its modal run waiting for ever.
    m_bShowing = true;
    m_bClosedWhileShowing = false;
    resetData();
    m_bShowing = false;
    if (m_bClosedWhileShowing) {
        QDialog::showEvent(event);
        // Copied into the queued call, which runs after this show event has returned. m_bShowing
        // is already false by then, so done closes the dialog instead of postponing it again.
        const int result = m_iClosedResult;
        QMetaObject::invokeMethod(
            this, [this, result] { done(result); }, Qt::QueuedConnection);
        return;
    }
    // Six drawings; the first may read thumbnails, so the last five measure.
    float sum = 0.0f;
    for (int k = 0; k < 6; ++k) {
        calcView();
        if (k > 0)
            sum += m_pLabel->m_fCalcTime;
    }
    // One and a half times the mean of the five measured drawings, to leave time for other events
    // between frames. Five drawings of 8 ms give 12 and an interval of 16.66; five of 14 ms give
    // 21 and 33.33.
    const float s = 1.5f * sum / 5.0f;
    m_fFrameInterval = FrameInterval(s);
    if (MP_UI_GetShowExecuteKernelOutput())
        std::cout << "Synctime " << s << " to " << m_fFrameInterval << std::endl;
    // A show without a preceding done may still have a timer; a second one would draw every frame
    // twice.
    delete m_pTimer;
    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &OrvHistoryView::calcView);
    // The timer takes whole milliseconds, 16 for 16.66, while calcView goes on calculating with
    // the exact value.
    m_pTimer->start(int(m_fFrameInterval));
    // The info dialog's own show handling (help panel, centring) is not used.
    QDialog::showEvent(event);
}

void OrvHistoryView::done(int r)
{
    // During resetData the close is only noted, with its result; showEvent carries it out later.
    if (m_bShowing) {
        m_bClosedWhileShowing = true;
        m_iClosedResult = r;
        return;
    }
    // Ends the frames before the dialog is hidden, so that calcView no longer writes to the
    // engine's scratch buffer. The null pointer keeps the delete of the next show harmless.
    delete m_pTimer;
    m_pTimer = nullptr;
    QDialog::done(r);
}

void OrvHistoryView::exitClicked()
{
    close();
}

void OrvHistoryView::doubleClick()
{
    // The hovered entry is the one the last frame found under the pointer. It is copied because
    // the next frame overwrites it; a double click beside the pictures leaves the view open.
    m_strChosenEntry = m_strHoveredEntry;
    if (m_strChosenEntry.isEmpty())
        return;
    SetAutomatic(false);
    close();
}

void OrvHistoryView::clearClicked()
{
    // Without a callback the question is asked, so that the deletion is not carried out
    // unconfirmed by default.
    const bool ask = m_fnSafetyPromptsWanted ? m_fnSafetyPromptsWanted() : true;
    if (ask) {
        OrvMessageBox box(this, QMessageBox::Question, tr("History löschen?"),
                          tr("Wollen Sie alle History Einträge endgültig löschen?"), tr("Ja"), tr("Nein"));
        box.setStyleSheet(QStringLiteral("QPushButton{min-width:50px; min-height: 20px}"));
        box.SetYesIsStandardButton();
        box.exec();
        if (!box.YesClicked())
            return;
    }
    if (m_fnHistoryClearAll)
        m_fnHistoryClearAll();
    // The cached pictures belong to entries that were just cleared; the lists themselves are read
    // again on the next show.
    ClearImageCache();
    close();
}

// --- Navigation -----------------------------------------------------------------------------

bool OrvHistoryView::ShowsImages() const
{
    return m_pImageButton->isChecked();
}

// Returns a reference, so that the navigation methods change the target of the list on display and
// leave the other one alone. They move only the target; calcView lets the position glide after it.
float &OrvHistoryView::ShownTarget()
{
    return ShowsImages() ? m_fImageTarget : m_fProjectTarget;
}

float OrvHistoryView::ShownMax() const
{
    return ShowsImages() ? m_fImageMax : m_fProjectMax;
}

void OrvHistoryView::ClampTargets()
{
    m_fImageTarget = ClampToList(m_fImageTarget, m_fImageMax);
    m_fProjectTarget = ClampToList(m_fProjectTarget, m_fProjectMax);
}

void OrvHistoryView::SetAutomatic(bool bOn)
{
    m_pAutomaticButton->setChecked(bOn);
}

void OrvHistoryView::toNext()
{
    // Cuts to a whole entry, so that a target left between two entries by a drag snaps: 3.4 goes
    // to 4.
    ShownTarget() = std::trunc(ShownTarget() + 1.0f);
    ClampTargets();
}

void OrvHistoryView::toPrev()
{
    // Subtracts 0.51 instead of 1 because trunc already cuts down: 4.0 goes to 3, 3.6 also to 3,
    // but 3.3 to 2. A target well past an entry thus first returns to that entry.
    ShownTarget() = std::trunc(ShownTarget() - 0.51f);
    ClampTargets();
}

void OrvHistoryView::nextPage()
{
    ShownTarget() = std::trunc(ShownTarget() + 3.0f);
    ClampTargets();
}

void OrvHistoryView::previousPage()
{
    // The same rounding as toPrev, two entries further: 4.0 becomes 1.49 and then 1, three entries
    // back as nextPage goes three forward.
    ShownTarget() = std::trunc(ShownTarget() - 2.51f);
    ClampTargets();
}

void OrvHistoryView::toStart()
{
    ShownTarget() = 0.0f;
}

void OrvHistoryView::toEnd()
{
    ShownTarget() = ShownMax();
}

void OrvHistoryView::cursorDrag(qint32 iDeltaX, qint32)
{
    // Automatic has to go off first, otherwise the next frame would overwrite the dragged target
    // with its own.
    SetAutomatic(false);
    // 350 pixels are one and a half entries, so a step of 70 pixels moves the target by 0.3.
    ShownTarget() += float(iDeltaX) / 350.0f * 1.5f;
    ClampTargets();
}

void OrvHistoryView::mousePressed(qint32 iPosX, qint32 iPosY)
{
    const SBand &band = m_PressingBand;
    // The test of the width keeps the division below from dividing by zero. Only the height
    // decides whether the band was hit; a pointer beyond its sides is held to the ends by the
    // clamp.
    if (iPosY < band.top || iPosY > band.bottom || band.right <= band.left)
        return;
    SetAutomatic(false);
    const float share = float(iPosX - band.left) / float(band.right - band.left);
    // The pressed share of the band is the share of the list: the middle of the band with 41
    // entries, whose maximum is 40, sets the target 20.
    ShownTarget() = ShownMax() * std::clamp(share, 0.0f, 1.0f);
}

void OrvHistoryView::wheelZoom(qint32)
{
    // A wheel turn moves nothing.
}

void OrvHistoryView::imageButtonClicked()
{
    // A click on a checkable button has already toggled it, so clicking the active one would
    // switch it off. Setting both states again keeps exactly one checked.
    m_pImageButton->setChecked(true);
    m_pProjectButton->setChecked(false);
    ClampTargets();
}

void OrvHistoryView::projectButtonClicked()
{
    m_pProjectButton->setChecked(true);
    m_pImageButton->setChecked(false);
    ClampTargets();
}

// --- Thumbnail cache ----------------------------------------------------------------------

int OrvHistoryView::GetImageCacheIndex(const QString &path) const
{
    // An empty path would match the free slots, whose path is empty too, so callers have to sort
    // it out first.
    int found = -1;
    for (int slot = 0; slot < kCacheSlots; ++slot) {
        if (m_aCache[size_t(slot)].path == path)
            found = slot;
    }
    return found;
}

int OrvHistoryView::AddImageToCache(const QString &path)
{
    if (!path.isEmpty()) {
        if (const int slot = GetImageCacheIndex(path); slot >= 0)
            return slot;
    }
    int slot = -1;
    for (int k = 0; k < kCacheSlots; ++k) {
        if (m_aCache[size_t(k)].path.isEmpty()) {
            slot = k;
            break;
        }
    }
    if (slot < 0) {
        // With no free slot left, the slots are reused in turn, beginning with the first. A frame
        // asks for up to eleven thumbnails, so the cache must hold at least that many; otherwise
        // thumbnails would be loaded again on every frame.
        slot = m_iNextCacheSlot;
        m_iNextCacheSlot = (m_iNextCacheSlot + 1) % kCacheSlots;
    }
    // A thumbnail that cannot be read keeps its slot, empty, so that it is
    // not tried again on every frame.
    SCacheSlot &entry = m_aCache[size_t(slot)];
    entry.image = CHistory::LoadThumbnail(path);
    entry.path = path;
    // The index is good until a later call reuses the slot, so the image has to be used before
    // enough further paths are added.
    return slot;
}

void OrvHistoryView::ClearImageCache()
{
    for (SCacheSlot &slot : m_aCache) {
        slot.path.clear();
        slot.image = QImage();
    }
    m_iNextCacheSlot = 0;
}

// --- One frame ------------------------------------------------------------------------------------

void OrvHistoryView::DrawEntryText(QPainter &painter, const QString &entryPath, int index, int n)
{
    const CHistory::SEntryFacts &facts = EntryFacts(entryPath);
    // A project shows its path; an entry of plain images shows the first file and the number of
    // the others, so five images give the first name with (+4).
    QString name = facts.projectPath;
    if (name.isEmpty() && !facts.filePaths.isEmpty()) {
        name = facts.filePaths.first();
        if (facts.images > 1)
            name += QString::asprintf(" (+%d)", facts.images - 1);
    }
    name = ShortenedName(name, m_iWidth);

    if (name == m_strShownName) {
        // The text fades in by 0.005 per millisecond of the previous frame's drawing time: at 8 ms
        // that is 0.04 a frame, or 25 frames to full opacity. Another name starts again at 0.
        m_fFade = std::clamp(m_fFade + 0.005f * m_pLabel->m_fCalcTime, 0.0f, 1.0f);
    } else {
        m_strShownName = name;
        m_fFade = 0.0f;
    }
    // Stays set on the painter after the return, so whatever calcView draws next has to set its
    // own opacity.
    painter.setOpacity(m_fFade);

    QFont font(QStringLiteral("Arial"));
    font.setPointSize(m_iWidth / 240 + 12);
    painter.setFont(font);
    painter.setPen(kTextColour);
    // f is the top of the line as a share of the height. Each line is 0.05 high, so the ones at
    // 0.03, 0.08 and 0.13 stack without overlapping.
    const auto line = [&](float f, const QString &text) {
        painter.drawText(QRect(0, int(f * float(m_iHeight)), m_iWidth, int(0.05f * float(m_iHeight))),
                         Qt::AlignHCenter | Qt::AlignVCenter, text);
    };
    line(0.08f, name);
    line(0.03f, tr("Eintrag") + QString::asprintf(" %d / %d", index + 1, n));
    if (facts.width > 0 && facts.height > 0) {
        // In double: the size comes from a file and may be any integer.
        const double megapixels = double(facts.width) * double(facts.height) / 1000000.0;
        line(0.13f, tr("Auflösung") + QString::asprintf(": %d x %d ", facts.width, facts.height)
                        + QString::asprintf(" - %.2f ", megapixels) + tr("Megapixel"));
    }
    if (!facts.cameraData.isEmpty() && !facts.cameraData.contains(QLatin1String("unknown")))
        line(0.85f, tr("Kameradaten") + QStringLiteral(": ") + facts.cameraData);
    line(0.9f, tr("Hinzugefügt") + QStringLiteral(": ") + facts.timeDate);
}

void OrvHistoryView::calcView()
{
    const double start = m_fnClock();
    const bool images = ShowsImages();
    const QStringList &list = images ? m_slImagesFiltered : m_slProjectsFiltered;
    // References, so that the steps below change the members of the shown list; the position of
    // the other list stands still meanwhile.
    float &current = images ? m_fImagePosition : m_fProjectPosition;
    float &target = images ? m_fImageTarget : m_fProjectTarget;
    const float m = images ? m_fImageMax : m_fProjectMax;
    const int n = int(list.size());
    const float T = m_fFrameInterval;

    if (m_pAutomaticButton->isChecked()) {
        // The cosine swings the target over the whole list: phase 0 is the newest entry, 0.5 the
        // oldest, 1 the newest again, with a slow turn at both ends.
        target = (std::cos(2.0f * std::numbers::pi_v<float> * m_fSwingPhase) + 1.0f) * 0.5f * m;
        // Divided by the list length, so that the pace in entries is about the same for short and
        // long lists. With m = 50 and 30 ms frames the phase grows by 0.00014, about 7100 frames
        // for a full swing. The lower bound of 1 covers lists with one entry or none.
        m_fSwingPhase += 0.007f * (T / 30.0f) / std::max(1.0f, m);
        if (m_fSwingPhase > 1.0f)
            m_fSwingPhase -= 1.0f;
    }
    // Each frame covers a share of the remaining way that grows with the interval: about 5.6 % at
    // 16.66 ms and 11 % at 33.33 ms. The glide thus slows towards its target and takes a similar
    // time at either rate.
    current = ClampToList(current + (target - current) * 0.1f * T / 30.0f, m);
    const float o = current;

    const int W = m_iWidth;
    const int H = m_iHeight;
    QString hovered;
    // The frame lives in the engine's scratch buffer, shared with the
    // engine's operations, none of which runs while the view is shown.
    void *buffer = MP_UpdateBuffer(size_t(W) * size_t(H) * 4u);
    // Without a buffer the label keeps its last picture, and no entry counts as hovered.
    if (buffer) {
        // The image only wraps the buffer and neither copies nor frees it, so everything painted
        // lands in the memory the pixmap is made from at the end.
        QImage frame(static_cast<uchar *>(buffer), W, H, W * 4, QImage::Format_RGB32);
        const int half = H / 2;
        for (int y = 0; y < H; ++y) {
            // The upper half is an even dark grey of 23; below it the grey rises line by line to
            // about 126 at the bottom edge. The lower bound of 1 serves a frame one pixel high.
            const int level = y < half ? 23 : 23 + (104 * (y - half)) / std::max(half, 1);
            std::fill_n(reinterpret_cast<QRgb *>(frame.scanLine(y)), W, qRgb(level, level, level));
        }

        QPainter painter(&frame);
        const QPoint pointer = m_pScrollArea->m_LastPosition;
        const float w = float(W);
        const float h = float(H);
        int hoveredIndex = -1;
        // Goes further out than anything visible: e below is 1 - d * d / 9 and reaches 0 three
        // entries from the middle. Beyond that the scale falls to its minimum and thumbnails of
        // ordinary size vanish, but they are already in the cache when they glide into view.
        for (int j = -5; j <= 5; ++j) {
            const int i = int(std::floor(o)) + j;
            if (i < 0 || i >= n)
                continue;
            const float d = float(i) - o;
            const float x0 = w * 0.5f + d * w / 6.0f;
            const float f = x0 - w * 0.5f;
            const float e = 1.0f - f * f / (w * w / 4.0f);
            // Pushes the neighbours outwards. In a frame 1728 wide, d = 1 gives x0 = 1152, f = 288
            // and e = 0.89, so the centre moves to 1280; d = 2 goes from 1440 to 1600. The bottom
            // line below likewise rises from 0.65 of the height in the middle to 0.5 at the edges.
            const float xc = x0 + f * e / 2.0f;
            const float yb = h * 0.5f + 0.15f * h * e;

            const QString &entry = list[i];
            const QImage &thumbnail = m_aCache[size_t(AddImageToCache(CHistory::ThumbnailPathOf(entry)))].image;
            if (thumbnail.isNull() || thumbnail.width() < 1 || thumbnail.height() < 1)
                continue;
            const float tw = float(thumbnail.width());
            const float th = float(thumbnail.height());
            // Evens out the apparent size of different formats: 4:3 gives 1, 16:9 about 0.93,
            // upright 3:4 about 1.15.
            const float a = std::clamp(std::pow((4.0f / 3.0f) / (tw / th), 0.25f), 0.5f, 1.5f);
            const float s = std::clamp(w / 3000.0f * 2.59f * a * e, 0.001f, 999.0f);
            const int sw = int(tw * s);
            const int sh = int(th * s);
            const int left = int(xc - float(sw) / 2.0f);
            const int top = int(yb - float(sh));
            float opacity = 0.75f - 0.7f * (1.0f - e);
            // Tested against the picture's own rectangle, without its reflection. Where two
            // overlap, the later index wins, which is also the one painted on top.
            if (left <= pointer.x() && pointer.x() < int(xc + float(sw) / 2.0f) && top <= pointer.y()
                && pointer.y() < int(yb)) {
                opacity = 1.0f;
                hoveredIndex = i;
                hovered = entry;
            }
            if (sw < 1 || sh < 1)
                continue;
            painter.setOpacity(opacity);
            painter.drawImage(QRect(left, top, sw, sh), thumbnail);
            // The reflection, upside down below the bottom line.
            const int reflection = int(float(sh) * 0.5f);
            if (reflection >= 1) {
                painter.save();
                painter.setOpacity(0.09f - 0.085f * (1.0f - e));
                // Flips the vertical axis, so that the rectangle drawn from 0 to the reflection's
                // height runs upwards from its lower edge and the picture's bottom row comes out
                // on top. The whole thumbnail is squeezed into half its height, starting 40 pixels
                // below the bottom line in the middle and closer further out.
                painter.setTransform(QTransform(1.0, 0.0, 0.0, -1.0, double(left),
                                                double(int(yb + 40.0f * e) + reflection)));
                painter.drawImage(QRect(0, 0, sw, reflection), thumbnail);
                // Takes back the flip, which would otherwise turn the next entry upside down.
                painter.restore();
            }
        }

        // Drawn after the loop, so that no thumbnail covers the text.
        if (hoveredIndex >= 0) {
            DrawEntryText(painter, hovered, hoveredIndex, n);
        } else {
            // With the name forgotten, returning to the same entry fades its text in again from 0.
            m_strShownName.clear();
            m_fFade = 0.0f;
        }

        if (n == 0) {
            painter.setOpacity(1.0);
            QFont font(QStringLiteral("Arial"));
            font.setPointSize(24);
            painter.setFont(font);
            painter.setPen(kTextColour);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawText(QRect(0, int(0.45f * h), W, int(0.1f * h)), Qt::AlignHCenter | Qt::AlignVCenter,
                             tr("keine Einträge gefunden"));
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }

        // The position bar.
        painter.setPen(kTextColour);
        painter.setBrush(kTextColour);
        const int barY = int(0.98f * h);
        painter.setOpacity(0.5);
        painter.drawLine(0, barY, W, barY);
        if (n > 1) {
            painter.setOpacity(1.0);
            // The knob travels over W - 11 pixels, so at the last entry it ends inside the frame.
            // The bar uses the gliding position, not the target; n > 1 keeps the divisor above
            // zero.
            const int p = int(float(W - 11) * o / float(n - 1));
            painter.drawEllipse(QRect(p + 1, barY - 3, 6, 6));
        }
        // Much taller than the line itself, from 10 pixels above 0.96 of the height to beyond the
        // lower edge, so that it is easy to hit. mousePressed reads it in the same pixels.
        m_PressingBand = {0, int(0.96f * h) - 10, W, H + 10};
        painter.end();

        // The frame lives in the scratch buffer, which the next engine
        // operation overwrites: the pixmap takes a copy.
        m_pLabel->setPixmap(GUI::PixmapFromRgb32(buffer, W, H));
    }

    // Set on every frame, so that a double click refers to the picture last shown under the
    // pointer.
    m_strHoveredEntry = hovered;
    // Read by showEvent to choose the interval and by the next frame for the text fade.
    m_pLabel->m_fCalcTime = float(m_fnClock() - start);
}

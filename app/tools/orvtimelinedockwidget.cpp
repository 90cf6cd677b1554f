// The undo timeline dock: its entries, deletion of undo points, the title
// with the disk use, and the automatic clean-up.

#include "app/tools/orvtimelinedockwidget.h"
#include "helper/helper_utils.h"

#include "app/frame/guistyle.h"
#include "app/frame/orvdialogs.h"
#include "app/frame/orvprogresswindow.h"
#include "app/options/orvoptionswindow.h"
#include "app/views/orvexposurelabel.h"
#include "engine/core/MP_calc_display.h"
#include "model/project/projectfile.h"
#include "model/project/undofolders.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QUrl>
#include <QtGui/QCloseEvent>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <utility>

namespace {

// The progress category of the undo clean-up.
constexpr unsigned int kCleanupCategory = 17;
constexpr int kThumbnailWidth = 160;
constexpr int kThumbnailHeight = 120;
constexpr int kButtonSize = 24;
constexpr size_t kReservedEntries = 100;

// Index of item in items, or -1 when it is not there. The button slots use it to turn sender()
// into an entry number; a null item matches nothing, because the button lists hold no null
// pointers.
template <typename T>
int PositionOf(const std::vector<T *> &items, const QObject *item)
{
    const auto it = std::find(items.begin(), items.end(), item);
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

} // namespace

OrvTimelineDockWidget::OrvTimelineDockWidget(const QString &title, QWidget *parent, Qt::WindowFlags flags)
    : QDockWidget(title, parent, flags)
{
    setAllowedAreas(Qt::BottomDockWidgetArea);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);
    setContentsMargins(0, 0, 0, 0);
    setMinimumWidth(640);
    setFixedHeight(193);

    m_pEntryRow = new QHBoxLayout;
    m_pEntryRow->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pEntryRow->setContentsMargins(10, 20, 10, 0);

    m_pEntryContainer = new QWidget(this);
    m_pEntryContainer->setLayout(m_pEntryRow);
    m_pScrollArea = new QScrollArea(this);
    m_pScrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Shown even when everything fits: the dock's height is fixed, and a bar that came and went
    // would change the height left for the entries.
    m_pScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_pScrollArea->horizontalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    m_pScrollArea->setWidgetResizable(true);
    m_pScrollArea->setWidget(m_pEntryContainer);
    setWidget(m_pScrollArea);

    m_vecThumbnails.reserve(kReservedEntries);
    m_vecLoadButtons.reserve(kReservedEntries);
    m_vecDeleteButtons.reserve(kReservedEntries);
    m_vecEntryFrames.reserve(kReservedEntries);
    m_vecHoverTexts.reserve(kReservedEntries);
    m_iLastIndex = -1;
    m_strBaseTitle = title;
    m_strUserFolder = Helper::UserFolder();
    // Needs the base title set above. With no entries yet it shows that title alone and does not
    // ask for the disk use.
    SetTitle();
    m_bRestoring = false;
}

OrvTimelineDockWidget::~OrvTimelineDockWidget() = default;

void OrvTimelineDockWidget::SetHost(SHost host)
{
    m_host = std::move(host);
}

QString OrvTimelineDockWidget::UserFolder() const
{
    return m_strUserFolder;
}

// Takes undo.png when that file exists and otherwise names undo.jpg without checking for it. The
// text merely refers to the file by the entry's folder, so it has to be built again when the entry
// moves to another folder, as keepEntries does.
QString OrvTimelineDockWidget::hoverText(int index, const QString &title) const
{
    const QString folder = ProjectFile::UndoFolder(m_strUserFolder, index);
    const QString png = folder + QStringLiteral("/undo.png");
    const QString picture = QFileInfo::exists(png) ? png : folder + QStringLiteral("/undo.jpg");
    // The title may come from an opened project, and the home folder may hold
    // quotes: both are escaped, so the text shows them as they are.
    return QStringLiteral("<H3>") + title.toHtmlEscaped() + QStringLiteral("<br/>") + QStringLiteral("</H3>") +
           QStringLiteral("<img src = \"") + QUrl::fromLocalFile(picture).toString(QUrl::FullyEncoded) +
           QStringLiteral("\">");
}

// Builds the widgets of one entry and appends one element to each of the five parallel lists, also
// when there is no picture, so that position i names the same entry in all of them. rgb48 may be
// null and the sizes may be zero or negative: the entry then has an empty thumbnail and no
// tooltip.
void OrvTimelineDockWidget::AddItem(const uint16_t *rgb48, int width, int height, int index, const QString &title,
                                    bool updateTitle)
{
    // Entry i belongs to folder i whatever index says.
    const int position = GetEntryAmount();

    auto *frameLayout = new QHBoxLayout;
    frameLayout->setContentsMargins(1, 1, 1, 1);
    frameLayout->setSpacing(4);
    auto *frame = new QGroupBox(title, this);
    frame->setLayout(frameLayout);
    m_pEntryRow->addWidget(frame);
    m_vecEntryFrames.push_back(frame);

    auto *thumbnail = new OrvExposureLabel(this);
    frameLayout->addWidget(thumbnail);
    thumbnail->SetFixedSize(kThumbnailWidth, kThumbnailHeight);
    thumbnail->SetChecked(false);

    // Stays empty without a picture; keepEntries takes that as the sign that there is no tooltip
    // to renew.
    QString hover;
    // A picture whose lines or pixels cannot be counted gets no pixels, as one
    // that finds no memory.
    const bool sized = rgb48 && width > 0 && height > 0 && width <= std::numeric_limits<int>::max() / 4 &&
                       size_t(width) <= std::numeric_limits<size_t>::max() / 4 / size_t(height);
    // A pixel takes 4 bytes: the width limit (536870911 for a 32-bit int) keeps width * 4, the
    // line length given to QImage, inside int, and the second limit keeps the whole buffer's byte
    // count inside size_t. A failed allocation gives null here instead of throwing.
    std::unique_ptr<uint32_t[]> pixels(sized ? new (std::nothrow) uint32_t[size_t(width) * size_t(height)] : nullptr);
    if (pixels) {
        MP_UI_ConvertRGB48toARGB8888(width, height, rgb48, pixels.get());
        const QImage image(reinterpret_cast<const uchar *>(pixels.get()), width, height, width * 4,
                           QImage::Format_ARGB32);
        // Converted from the image as it is (not moved from), so the pixmap
        // owns its copy before the pixels go.
        thumbnail->setPixmap(QPixmap::fromImage(image));
        thumbnail->setScaledContents(true);
        thumbnail->m_iBorderWidth = 2;
        thumbnail->m_bKeepChecked = true;
        thumbnail->m_bClickLocked = true;
        hover = hoverText(position, title);
        thumbnail->setToolTip(hover);
    }
    m_vecThumbnails.push_back(thumbnail);
    m_vecHoverTexts.push_back(hover);

    auto *buttons = new QVBoxLayout;
    frameLayout->addLayout(buttons);
    // Makes one of the two buttons and ties its click to slot. The slots get no argument and find
    // their entry through sender(), so a button still acts on the right entry after earlier ones
    // were deleted.
    const auto addButton = [this, buttons](Qt::Alignment alignment, const char *icon, const QString &toolTip,
                                           void (OrvTimelineDockWidget::*slot)()) {
        auto *button = new QPushButton(this);
        buttons->addWidget(button, 0, alignment | Qt::AlignHCenter);
        button->setIcon(GUI::ThemeIcon(QLatin1String(icon)));
        button->setToolTip(GUI::RichToolTip(toolTip));
        button->setCheckable(false);
        button->setFixedSize(kButtonSize, kButtonSize);
        connect(button, &QPushButton::clicked, this, slot);
        return button;
    };
    m_vecLoadButtons.push_back(addButton(Qt::AlignTop, "TimelineLoad", tr("tooltip Timeline-Punkt einladen"),
                                         &OrvTimelineDockWidget::loadButtonClicked));
    m_vecDeleteButtons.push_back(addButton(Qt::AlignBottom, "TimelineDelete", tr("tooltip Timeline-Punkt löschen"),
                                           &OrvTimelineDockWidget::deleteButtonClicked));

    for (OrvExposureLabel *label : m_vecThumbnails)
        label->SetChecked(label == thumbnail);

    m_iLastIndex = index;

    // The scroll range takes in the new entry only once the layout has run.
    m_pEntryContainer->adjustSize();
    // This may run other handlers, a click on a button of this row among them. The five lists and
    // m_iLastIndex already include the new entry here, so such a handler finds them consistent.
    QCoreApplication::processEvents();
    m_pScrollArea->horizontalScrollBar()->setValue(m_pScrollArea->horizontalScrollBar()->maximum());

    if (updateTitle)
        SetTitle();
}

// Drops the entries order does not name and packs the rest: with four entries and order {1, 2, 3},
// entry 0 goes and the former entry 1 becomes entry 0. An empty order removes everything; numbers
// outside the entries are skipped. order must not name an entry twice, or one set of widgets would
// stand for two entries, and has to be ascending to match the screen, since the frames that stay
// are not moved within the row.
void OrvTimelineDockWidget::keepEntries(const std::vector<int> &order)
{
    const int count = GetEntryAmount();
    std::vector<bool> kept(static_cast<size_t>(count), false);
    for (int former : order) {
        if (former >= 0 && former < count)
            kept[size_t(former)] = true;
    }
    for (int i = 0; i < count; ++i) {
        if (kept[size_t(i)])
            continue;
        // The entry leaves the row at once; its widgets go once control is
        // back in the event loop, since the delete button that asked for
        // this is still inside its click.
        QGroupBox *frame = m_vecEntryFrames[size_t(i)];
        m_pEntryRow->removeWidget(frame);
        frame->hide();
        frame->deleteLater();
    }

    // Collected in separate lists first: the members must keep their old numbering until the last
    // former index has been read.
    std::vector<OrvExposureLabel *> thumbnails;
    std::vector<QPushButton *> loads;
    std::vector<QPushButton *> deletes;
    std::vector<QGroupBox *> frames;
    std::vector<QString> hovers;
    std::vector<int> formers;
    for (int former : order) {
        if (former < 0 || former >= count)
            continue;
        formers.push_back(former);
        thumbnails.push_back(m_vecThumbnails[size_t(former)]);
        loads.push_back(m_vecLoadButtons[size_t(former)]);
        deletes.push_back(m_vecDeleteButtons[size_t(former)]);
        frames.push_back(m_vecEntryFrames[size_t(former)]);
        hovers.push_back(m_vecHoverTexts[size_t(former)]);
    }
    // assign copies into the storage the members already have, so the room reserved by the
    // constructor is kept.
    m_vecThumbnails.assign(thumbnails.begin(), thumbnails.end());
    m_vecLoadButtons.assign(loads.begin(), loads.end());
    m_vecDeleteButtons.assign(deletes.begin(), deletes.end());
    m_vecEntryFrames.assign(frames.begin(), frames.end());
    m_vecHoverTexts.assign(hovers.begin(), hovers.end());

    // An entry that moved now lives in another folder: its picture is there.
    for (size_t i = 0; i < m_vecHoverTexts.size(); ++i) {
        if (formers[i] == static_cast<int>(i) || m_vecHoverTexts[i].isEmpty())
            continue;
        // The title is read back from the frame, where it stands unescaped; hoverText escapes it
        // again.
        m_vecHoverTexts[i] = hoverText(static_cast<int>(i), m_vecEntryFrames[i]->title());
        m_vecThumbnails[i]->setToolTip(m_vecHoverTexts[i]);
    }
}

// Lets UndoFolders::Remove work on the disk first and then follows its answer: the entries are cut
// down to the order it returns. An index outside the entries returns false before anything is
// touched.
bool OrvTimelineDockWidget::DeleteItem(int index)
{
    const int count = GetEntryAmount();
    if (index < 0 || index >= count)
        return false;

    const UndoFolders::SRemoveResult result = UndoFolders::Remove(m_strUserFolder, index, count);
    // With 5 entries and an order of 4 numbers dropped is 1, so the undo level and the last index
    // both go down by one. With an order of all 5 it is 0 and the entries stay as they are.
    const int dropped = count - static_cast<int>(result.order.size());
    if (dropped > 0) {
        keepEntries(result.order);
        if (m_host.setUndoLevel && m_host.undoLevel)
            m_host.setUndoLevel(m_host.undoLevel() - dropped);
        m_iLastIndex -= dropped;
    }
    // Comes after m_iLastIndex was lowered, because the disk use in the title is worked out from
    // it.
    SetTitle();
    if (m_host.setTimelineVisibleByEntryAmount)
        m_host.setTimelineVisibleByEntryAmount();
    return result.removed;
}

// The restoring flag protects the entries for a single reset: it is cleared here, so the next call
// empties the row unless the flag was set again. Since the last index goes to -1 in both cases,
// whoever keeps the entries has to write it back with SetLastIndex.
void OrvTimelineDockWidget::Reset()
{
    if (!m_bRestoring)
        keepEntries({});
    m_iLastIndex = -1;
    m_bRestoring = false;
    SetTitle();
}

// The thumbnails stand for the other four lists, which AddItem and keepEntries hold at the same
// length.
int OrvTimelineDockWidget::GetEntryAmount() const
{
    return static_cast<int>(m_vecThumbnails.size());
}

void OrvTimelineDockWidget::SetAllUnselected()
{
    for (OrvExposureLabel *label : m_vecThumbnails)
        label->SetChecked(false);
}

void OrvTimelineDockWidget::SetSelectedByIndex(int index)
{
    if (index < 0 || index >= GetEntryAmount())
        return;
    m_vecThumbnails[size_t(index)]->SetChecked(true);
}

void OrvTimelineDockWidget::SetDefaultSizing(bool resize)
{
    if (isFloating() && resize)
        adjustSize();
}

// With the base title "Timeline", three entries, 1.25 GB used and 10 GB free the result is
// "Timeline - 3 Undo-Einträge - 1.25 GB (10.00 GB verfügbar)". Without entries the disk is not
// asked at all.
void OrvTimelineDockWidget::SetTitle()
{
    QString title = m_strBaseTitle;
    const int count = GetEntryAmount();
    if (count >= 1) {
        title += QString::asprintf(" - %d ", count) + (count == 1 ? tr("Undo-Eintrag") : tr("Undo-Einträge"));
        const double used = GetUsedHDDMemoryInGB();
        if (used > 0.0)
            title += QString::asprintf(" - %.2f GB ", static_cast<double>(static_cast<float>(used)));
        // Free space of zero is worth showing, so just a negative value is left out; for the used
        // space above, zero is left out too.
        const double freeSpace = UndoFolders::FreeGB(m_strUserFolder);
        if (freeSpace >= 0.0)
            title += QString::asprintf("(%.2f GB ", static_cast<double>(static_cast<float>(freeSpace))) +
                     tr("verfügbar") + QStringLiteral(")");
    }
    setWindowTitle(title);
}

// Works from the last index, not from the number of entries, so the result depends on m_iLastIndex
// being up to date.
double OrvTimelineDockWidget::GetUsedHDDMemoryInGB() const
{
    return UndoFolders::UsedGB(m_strUserFolder, m_iLastIndex);
}

int OrvTimelineDockWidget::GetAutoDeleteAmount(int level, double minFreeGB) const
{
    return UndoFolders::AutoDeleteAmount(GetUsedHDDMemoryInGB(), UndoFolders::FreeGB(m_strUserFolder), m_iLastIndex,
                                         level, minFreeGB);
}

// amount serves the progress alone: with amount 4 the first deletion reports 0.25 and the second
// 0.5. How many points go is decided by NeedsDeletion, asked again after each deletion because
// DeleteItem lowers m_iLastIndex and frees space.
void OrvTimelineDockWidget::AutoDeleteCheck(int level, double minFreeGB, int amount)
{
    if (amount < 1)
        return;
    int deleted = 0;
    // Index 0 is the oldest point. Once it is gone the next oldest has moved down to 0, so the
    // loop can ask for the same index again.
    while (UndoFolders::NeedsDeletion(GetUsedHDDMemoryInGB(), UndoFolders::FreeGB(m_strUserFolder), m_iLastIndex,
                                      level, minFreeGB)) {
        // A refused deletion changes nothing; asking again would refuse again.
        if (!DeleteItem(0))
            break;
        ++deleted;
        OrvProgressThread::AddMessage(kCleanupCategory, static_cast<float>(deleted) / static_cast<float>(amount));
    }
    // Sent after a refused deletion as well, so that the progress reaches its end.
    OrvProgressThread::AddMessage(kCleanupCategory, 1.0f);
}

void OrvTimelineDockWidget::SetRestoring(bool restoring)
{
    m_bRestoring = restoring;
}

bool OrvTimelineDockWidget::IsRestoring() const
{
    return m_bRestoring;
}

int OrvTimelineDockWidget::GetLastIndex() const
{
    return m_iLastIndex;
}

void OrvTimelineDockWidget::SetLastIndex(int index)
{
    m_iLastIndex = index;
}

// The signal goes out before the base class handles the event, so directly connected receivers run
// before the dock is hidden.
void OrvTimelineDockWidget::closeEvent(QCloseEvent *event)
{
    emit SigClosed();
    QDockWidget::closeEvent(event);
}

void OrvTimelineDockWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
}

// The pressed entry is looked up first, while sender() still names its button. Saving comes next
// and must precede the restore, which replaces the current state; AddItem appends at the end,
// which does not shift index.
void OrvTimelineDockWidget::loadButtonClicked()
{
    const int index = PositionOf(m_vecLoadButtons, sender());
    // The counter stands at 2 right after an undo point, so 3 means a single edit, which is not
    // saved; 4 is the first value that leads to a save.
    if (m_host.changeCounter && m_host.changeCounter() > 3 && m_host.saveUndo)
        m_host.saveUndo();
    if (index < 0 || !m_host.restoreTimeline)
        return;
    // Must be set before the call: loading resets the dock, and Reset would otherwise remove the
    // entries, the one being loaded included.
    m_bRestoring = true;
    const bool restored = m_host.restoreTimeline(index);
    // A restore that stopped before the new document leaves the flag set,
    // and the next reset would keep entries it should remove.
    m_bRestoring = false;
    if (!restored)
        return;
    // SetSelectedByIndex leaves the other thumbnails as they are, so the old selection has to be
    // cleared first.
    SetAllUnselected();
    SetSelectedByIndex(index);
}

// With the safety prompts switched off the answer is yes without asking. Otherwise exec blocks
// until the box is closed, and anything but "Ja" has to count as no.
bool OrvTimelineDockWidget::deletionConfirmed()
{
    if (!OrvOptionsWindow::SafetyPromptsWanted())
        return true;
    OrvMessageBox box(this, QMessageBox::Question, tr("Löschen eines Undo-Punktes"),
                      tr("Soll dieser Undo-Punkt wirklich gelöscht werden?"), tr("Ja"), tr("Nein"));
    box.setStyleSheet(QStringLiteral("QPushButton{min-width:50px; min-height: 20px}"));
    box.exec();
    return box.YesClicked();
}

// The button is identified before the question, since the message box runs an event loop of its
// own. DeleteItem checks the index against the entries once more.
void OrvTimelineDockWidget::deleteButtonClicked()
{
    const int index = PositionOf(m_vecDeleteButtons, sender());
    if (index < 0)
        return;
    if (!deletionConfirmed())
        return;
    DeleteItem(index);
}

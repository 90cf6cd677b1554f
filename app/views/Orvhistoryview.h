#pragma once
// The history browser: an animated carousel over the history entries (the
// images loaded and the projects saved, model/project/history.h), one list for each
// kind, limited to the last day, week, month, three months or year.
//
// The user glides through the entries with the keys, by dragging, by the bar
// along the bottom or by an automatic swing, sees the facts of the entry
// under the pointer fading in, and opens an entry by double-clicking it: the
// view then closes and the caller reads the chosen entry. "History löschen"
// deletes the whole history.
//
// The view is run modally; a timer redraws the carousel while it is shown, at
// a frame interval chosen at each show from the measured drawing time. The
// frame is drawn in the engine's shared scratch buffer, so no engine
// operation may run while the view is shown. Thumbnails are decoded once into
// a cache of 500 slots that lives as long as the view.
//
// The view does not know the main window: the listing and the clearing of the
// history and the safety-prompt option come through hooks the main window
// sets; an unset hook is skipped. The facts of an entry are read from its file
// once per show.

#include "app/frame/orvdialogs.h"
#include "model/project/history.h"

#include <QtCore/QHash>
#include <QtCore/QPoint>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QImage>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>

#include <array>
#include <functional>

class CShortcutHelper;
class QPainter;
class QPushButton;
class QShortcut;
class QShowEvent;
class QTimer;

namespace GUI {
class CComboBox;
}

// The carousel area: turns the mouse into the view's navigation calls.
class historyviewQScrollArea : public QScrollArea
{
    Q_OBJECT

public:
    explicit historyviewQScrollArea(QWidget *parent = nullptr);

    // The last pointer position seen in a move; (-1, -1) before the first.
    QPoint m_LastPosition{-1, -1};
    // The position of the previous press or move.
    QPoint m_PreviousPosition;
    bool m_bPressed = false;

signals:
    void doubleClick();
    void wheelZoom(qint32 iDelta);
    void cursorDrag(qint32 iDeltaX, qint32 iDeltaY);
    void mousePressed(qint32 iPosX, qint32 iPosY);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
};

// The carousel picture, painted over the label's whole size.
class historyviewQLabel : public QLabel
{
    Q_OBJECT

public:
    explicit historyviewQLabel(QWidget *parent = nullptr);

    // Milliseconds the last carousel drawing took.
    float m_fCalcTime = 1000.0f;

protected:
    void paintEvent(QPaintEvent *event) override;
};

class OrvHistoryView : public OrvInfoDialog
{
    Q_OBJECT

public:
    static constexpr int kCacheSlots = 500;
    // The days-back filter's value of "alle".
    static constexpr int kAllDays = 134217727;

    // The band along the bottom in which a press moves the carousel, in
    // carousel coordinates, edges included.
    struct SBand
    {
        int left;
        int top;
        int right;
        int bottom;
    };

    // The engine clock in milliseconds.
    using Clock = std::function<double()>;

    // screenSize: the screen the carousel is sized for; empty for the primary
    // screen.
    explicit OrvHistoryView(QWidget *parent = nullptr, const QSize &screenSize = QSize());
    ~OrvHistoryView() override;

    // The carousel's size on a screen: 0.9 of its width by half that,
    // smaller while that is not lower than the screen.
    static QSize CarouselSize(const QSize &screen);
    // The days of item 0 to 5 of the days-back combo box.
    static int DaysBack(int item);
    // The frame interval in milliseconds for a drawing time S (milliseconds,
    // with headroom).
    static float FrameInterval(float s);
    // A name shortened to fit a carousel W pixels wide.
    static QString ShortenedName(const QString &name, int carouselWidth);

    // The six navigation keys of the category "HistoryViewer"; nothing
    // without a helper.
    void CreateShortcuts(CShortcutHelper *helper);
    // The next filtering starts the project (true) or image (false) list at
    // its newest entry.
    void ResetPosition(bool bProject);
    void CloseControlled();
    void SetPixmap(const QPixmap &pixmap);
    // The entry the user opened by a double click; empty when none.
    const QString &ChosenEntry() const { return m_strChosenEntry; }

    // The thumbnail cache.
    int AddImageToCache(const QString &path);
    int GetImageCacheIndex(const QString &path) const;
    void ClearImageCache();
    const QString &CachePath(int slot) const { return m_aCache[size_t(slot)].path; }
    const QImage &CacheImage(int slot) const { return m_aCache[size_t(slot)].image; }
    int NextCacheSlot() const { return m_iNextCacheSlot; }

    // Rebuilds the two filtered lists with the entries at most days old.
    void filterEntryLists(int days);

    // --- Hooks, set by the main window ---
    // Fills the (empty) project and image lists with the valid entries,
    // oldest first.
    std::function<void(QStringList *projects, QStringList *images)> m_fnCreateHistoryLists;
    // Deletes the history.
    std::function<void()> m_fnHistoryClearAll;
    // Whether a deletion is asked first; unset: asked.
    std::function<bool()> m_fnSafetyPromptsWanted;

    // --- Seam, for tests; the default is the engine's clock ---
    void SetClock(Clock clock);

    // --- State, read by tests ---
    int CarouselWidth() const { return m_iWidth; }
    int CarouselHeight() const { return m_iHeight; }
    QPushButton *ImageButton() const { return m_pImageButton; }
    QPushButton *ProjectButton() const { return m_pProjectButton; }
    QPushButton *AutomaticButton() const { return m_pAutomaticButton; }
    QPushButton *ClearButton() const { return m_pClearButton; }
    QPushButton *ExitButton() const { return m_pExitButton; }
    GUI::CComboBox *DaysBackComboBox() const { return m_pDaysBackComboBox; }
    historyviewQScrollArea *ScrollArea() const { return m_pScrollArea; }
    historyviewQLabel *PictureLabel() const { return m_pLabel; }
    const QStringList &FilteredImages() const { return m_slImagesFiltered; }
    const QStringList &FilteredProjects() const { return m_slProjectsFiltered; }
    float CurrentPosition(bool bProject) const { return bProject ? m_fProjectPosition : m_fImagePosition; }
    float TargetPosition(bool bProject) const { return bProject ? m_fProjectTarget : m_fImageTarget; }
    float FrameIntervalMs() const { return m_fFrameInterval; }
    const SBand &PressingBand() const { return m_PressingBand; }
    const QString &HoveredEntry() const { return m_strHoveredEntry; }
    const QString &ShownName() const { return m_strShownName; }
    float Fade() const { return m_fFade; }
    // The whole frame of the last drawing, as drawn.
    QImage LastFrame() const;

public slots:
    void calcView();
    void imageButtonClicked();
    void projectButtonClicked();
    void daysBackIndexChanged();
    void clearClicked();
    void exitClicked();
    void previousPage();
    void nextPage();
    void toStart();
    void toEnd();
    void toPrev();
    void toNext();
    void doubleClick();
    void wheelZoom(qint32 iDelta);
    void cursorDrag(qint32 iDeltaX, qint32 iDeltaY);
    void mousePressed(qint32 iPosX, qint32 iPosY);
    void done(int r) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct SCacheSlot
    {
        QImage image;
        QString path; // empty: free
    };

    void resetData();
    // The facts of an entry, read once per show.
    const CHistory::SEntryFacts &EntryFacts(const QString &entryPath);
    bool ShowsImages() const;
    float &ShownTarget();
    float ShownMax() const;
    void ClampTargets();
    void SetAutomatic(bool bOn);
    // Draws the text lines of the hovered entry (index of n).
    void DrawEntryText(QPainter &painter, const QString &entryPath, int index, int n);

    int m_iWidth = 0;
    int m_iHeight = 0;

    QPushButton *m_pImageButton = nullptr;
    QPushButton *m_pProjectButton = nullptr;
    GUI::CComboBox *m_pDaysBackComboBox = nullptr;
    historyviewQScrollArea *m_pScrollArea = nullptr;
    historyviewQLabel *m_pLabel = nullptr;
    QPushButton *m_pClearButton = nullptr;
    QPushButton *m_pAutomaticButton = nullptr;
    QPushButton *m_pExitButton = nullptr;
    std::array<QShortcut *, 6> m_apShortcuts{};

    QStringList m_slImages;
    QStringList m_slProjects;
    QStringList m_slImagesFiltered;
    QStringList m_slProjectsFiltered;

    float m_fImagePosition = -1.0f;
    float m_fImageTarget = 0.0f;
    float m_fImageMax = -1.0f;
    float m_fProjectPosition = -1.0f;
    float m_fProjectTarget = 0.0f;
    float m_fProjectMax = -1.0f;
    float m_fSwingPhase = 0.0f;

    bool m_bShowing = false;            // inside showEvent
    bool m_bClosedWhileShowing = false; // closed from there, with
    int m_iClosedResult = 0;            // this result
    float m_fFrameInterval = 1.0f; // T, ms
    QTimer *m_pTimer = nullptr;    // made at show, destroyed by done

    SBand m_PressingBand{};
    QString m_strHoveredEntry;
    QString m_strChosenEntry;
    QString m_strShownName;
    float m_fFade = 0.0f;

    std::array<SCacheSlot, kCacheSlots> m_aCache;
    int m_iNextCacheSlot = 0;

    QHash<QString, CHistory::SEntryFacts> m_EntryFacts;

    Clock m_fnClock;
};

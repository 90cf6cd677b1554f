#pragma once
// The undo timeline: a dock along the bottom of the main window with one
// entry per undo point, oldest on the left. An entry is a framed box titled
// with the point's date and time, holding its 160 x 120 thumbnail (whose
// tooltip shows the large picture), a load and a delete button.
//
// Entry i belongs to the undo folder temp<i> of the per-user folder, and the
// number of entries is the number of folders (model/project/undofolders.h). The main
// window writes the folders and adds the entries; the dock deletes points
// (folder and entry together), shows the disk use in its title and runs the
// automatic clean-up. What it needs of the window that keeps the undo points
// it asks through SHost; a hook that is not set is skipped.

#include <QtWidgets/QDockWidget>

#include <cstdint>
#include <functional>
#include <vector>

class OrvExposureLabel;
class QCloseEvent;
class QGroupBox;
class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QShowEvent;

class OrvTimelineDockWidget : public QDockWidget
{
    Q_OBJECT

public:
    // The window that keeps the undo points.
    struct SHost
    {
        // The change counter: 2 right after an undo point, one more per edit.
        std::function<int()> changeCounter;
        // The undo level (number of undo points - 1) and its setter.
        std::function<int()> undoLevel;
        std::function<void(int level)> setUndoLevel;
        // Saves the current state as the next undo point (which adds its entry).
        std::function<void()> saveUndo;
        // Loads undo point index; false when it could not be loaded. The dock
        // has set its restoring flag, so the reset of the new document keeps
        // the entries; the window writes the last index back afterwards.
        std::function<bool(int index)> restoreTimeline;
        // Shows the dock exactly when it has entries.
        std::function<void()> setTimelineVisibleByEntryAmount;
    };

    OrvTimelineDockWidget(const QString &title, QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~OrvTimelineDockWidget() override;

    void SetHost(SHost host);
    // "Acutix Pro" in the home folder, with a final "/": the folder of the
    // undo folders, taken when the dock is made.
    QString UserFolder() const;

    // Appends the entry of undo folder index (the number of entries so far)
    // with the width x height RGB48 picture and the title, makes it the only
    // selected one and scrolls to it; with updateTitle the title follows.
    void AddItem(const uint16_t *rgb48, int width, int height, int index, const QString &title,
                 bool updateTitle);
    // Deletes undo point index: its folder and entry, the later ones moving
    // down. False when it was refused (entries and folders unchanged) or the
    // index names no entry.
    bool DeleteItem(int index);
    // Removes all entries unless the restoring flag is set; always sets the
    // last index to -1, clears the flag and updates the title. No folder is
    // touched.
    void Reset();

    int GetEntryAmount() const;
    void SetAllUnselected();
    // Checks that entry's thumbnail; the others keep their state. An index
    // outside the entries changes nothing.
    void SetSelectedByIndex(int index);
    // A floating dock takes its size hint when resize is true.
    void SetDefaultSizing(bool resize);
    // Base title, number of entries, disk use and free space.
    void SetTitle();
    // Disk use of the undo folders in GB; <= 0 when unknown.
    double GetUsedHDDMemoryInGB() const;
    // How many of the oldest points the clean-up would delete; < 1 for none.
    int GetAutoDeleteAmount(int level, double minFreeGB) const;
    // Deletes the oldest points while too many remain or too little space is
    // free, never the last one; stops when a deletion is refused. Progress in
    // category 17, scaled by amount; nothing at all when amount < 1.
    void AutoDeleteCheck(int level, double minFreeGB, int amount);

    // Set by whoever restores an undo point, just before; the reset of the
    // new document then keeps the entries.
    void SetRestoring(bool restoring);
    bool IsRestoring() const;
    // The index of the newest entry, -1 for none; saved and written back
    // around a restore.
    int GetLastIndex() const;
    void SetLastIndex(int index);

signals:
    void SigClosed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private slots:
    // The hover text is each thumbnail's own tooltip, shown by the toolkit
    // near the pointer; no slot places it.
    void loadButtonClicked();
    void deleteButtonClicked();

private:
    // Rich text of the tooltip of entry index: its title and the picture of
    // its folder.
    QString hoverText(int index, const QString &title) const;
    // Keeps the entries whose former indexes order lists, in that order, and
    // deletes the widgets of the others.
    void keepEntries(const std::vector<int> &order);
    // Whether the user still wants to delete after the safety prompt.
    bool deletionConfirmed();

    QString m_strBaseTitle;
    QString m_strUserFolder;
    int m_iLastIndex = -1;
    bool m_bRestoring = false;
    SHost m_host;

    QHBoxLayout *m_pEntryRow = nullptr;
    QScrollArea *m_pScrollArea = nullptr;
    QWidget *m_pEntryContainer = nullptr;

    // Element i of each belongs to entry i and folder i.
    std::vector<OrvExposureLabel *> m_vecThumbnails;
    std::vector<QPushButton *> m_vecLoadButtons;
    std::vector<QPushButton *> m_vecDeleteButtons;
    std::vector<QGroupBox *> m_vecEntryFrames;
    std::vector<QString> m_vecHoverTexts;
};

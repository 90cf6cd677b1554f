#pragma once
// The keyboard-shortcut table. No key binding is compiled in: every one comes
// from the shortcut file shipped in "settings" of the installation folder, an
// INI file whose groups are categories (a window or area) and whose keys are
// action names. A value is one of
//   "QKeySequence::<standard key>"  the platform's binding of that standard key,
//   "Qt::<key name>"                one of the eight keys of TranslateKey,
//   anything else                   a key-sequence text such as "Ctrl+S",
//                                   of which the first combination counts.
// There are no defaults: a missing key, an empty value or a name nobody knows
// gives no shortcut.
//
// The helper lives while the windows create their shortcuts. It remembers
// every sequence it handed out, by category and action, so the shortcut
// overview can list exactly the shortcuts in force; the shortcut objects
// themselves belong to their widgets and outlive the helper.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtGui/QKeySequence>

#include <memory>
#include <vector>

class CIniFile;
class QShortcut;
class QWidget;

class CShortcutHelper
{
public:
    // Added to the configured key by the callers that offer the same action
    // with Shift and Ctrl (the framework's modifier bits).
    enum EModifier
    {
        eMOD_NONE = 0,
        eMOD_SHIFT = 0x02000000, // Qt::ShiftModifier
        eMOD_CTRL = 0x04000000,  // Qt::ControlModifier
    };

    struct SKeyEntry
    {
        QString name;
        std::vector<QKeySequence> sequences; // no two equal, in order of recording
    };

    struct SCategoryEntry
    {
        QString category;
        std::vector<std::unique_ptr<SKeyEntry>> keys; // in order of first recording
    };

    // One entry of a shortcut file: the text as it is configured, unparsed.
    struct SConfiguredShortcut
    {
        QString category;
        QString name;
        QString text;
    };

    // Opens the shortcut file at path. A missing, unreadable or oversized file
    // reads like an empty one.
    explicit CShortcutHelper(const QString &path);
    ~CShortcutHelper();

    CShortcutHelper(const CShortcutHelper &) = delete;
    CShortcutHelper &operator=(const CShortcutHelper &) = delete;

    // "settings/shortcuts.ini" in the installation folder, the folder above
    // the executable's folder.
    static QString GetInstalledFilePath();

    // The group the following GetShortcut and CreateShortcut calls read from.
    void SetCategory(const QString &category);
    const QString &GetCategory() const { return m_strCategory; }

    // The configured sequence of the action in the current category with the
    // modifier added (not to a standard key, whose binding is complete), and
    // records it. Empty when nothing usable is configured or no category is
    // set; an empty result is not recorded.
    QKeySequence GetShortcut(const QString &name, EModifier modifier);

    // A window-wide shortcut on widget for GetShortcut(name, modifier), or null
    // when there is none. Nothing is connected: the caller connects
    // activated() and must check for null first.
    QShortcut *CreateShortcut(QWidget *widget, const QString &name, EModifier modifier);

    // The index-th sequence recorded for the action, counted from 0; empty when
    // the category or action was never recorded or index is out of range.
    QKeySequence GetShortcut(const QString &category, const QString &name, int index) const;
    // How many sequences were recorded for the action; 0 when none.
    int GetNumberOfShortcuts(const QString &category, const QString &name) const;

    // Records sequence under the current category and name, once. Nothing when
    // the category, the name or the sequence is empty.
    void AddShortcutToList(const QString &name, const QKeySequence &sequence);

    // The first recorded entry with exactly that name, or null.
    const SCategoryEntry *FindCategory(const QString &category) const;
    const SKeyEntry *FindKey(const SCategoryEntry *entry, const QString &name) const;

    // The standard key of that name (HelpContents ... Quit, values 1 to 65), or
    // QKeySequence::UnknownKey for any other name.
    QKeySequence::StandardKey TranslateStandardKey(const QString &name) const;
    // The key code of "Key_Left", "Key_Right", "Key_Up", "Key_Down", "Key_Plus",
    // "Key_Minus", "Key_Space" or "Key_Enter" (keypad Enter); 0 for any other.
    int TranslateKey(const QString &name) const;

    // Writes the recorded list to standard output; a diagnostic.
    void PrintShortcutList() const;
    // Forgets every recorded sequence.
    void DestroyShortcutList();

    // The configured text of the action in the current category, exactly as
    // the file gives it (lists the INI format splits at unquoted commas are
    // joined again, so "Ctrl+," stays "Ctrl+,"). Empty when missing.
    QString GetShortcutText(const QString &name) const;
    // Every entry of the file that lies in a category, in the file's order.
    QList<SConfiguredShortcut> GetConfiguredShortcuts() const;

    // Writes entries as a shortcut file that reads back to the same texts:
    // every text is stored as one quoted string, so commas and semicolons in
    // it survive. The file is replaced only when the whole new content was
    // written. False, with the file as it was, when writing failed or an entry
    // has an empty name, or an empty category or one with "/".
    static bool WriteShortcutFile(const QString &path, const QList<SConfiguredShortcut> &entries);

private:
    SCategoryEntry *FindCategoryEntry(const QString &category);
    QString ReadText(const QString &key) const;

    std::unique_ptr<CIniFile> m_pSettings;
    QString m_strCategory;
    std::vector<std::unique_ptr<SCategoryEntry>> m_ShortcutList; // in order of first recording
};

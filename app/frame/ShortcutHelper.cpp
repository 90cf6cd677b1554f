/*
 * Turns the texts of a shortcut file into key sequences and window shortcuts, and keeps a record
 * of the sequences handed out. SetCategory has to come before the lookups by name, because they
 * build the file key "category/name" from it. GetShortcut reads the text, chooses one of three
 * notations by its prefix and passes the result to AddShortcutToList; CreateShortcut builds on
 * that. The queries that take a category read the record alone, whereas GetShortcutText and
 * GetConfiguredShortcuts read the file and record nothing.
 */
#include "app/frame/ShortcutHelper.h"

#include "helper/helper_utils.h"
#include "helper/helper_math.h"
#include "engine/core/inifile.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtGui/QShortcut>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <iostream>
#include <utility>

namespace {

// The two prefixes select the notation in GetShortcut and are cut off before the name is looked
// up: "Qt::Key_Up" is searched for as "Key_Up".
const QString STANDARD_KEY_PREFIX = QStringLiteral("QKeySequence::");
const QString KEY_PREFIX = QStringLiteral("Qt::");

// Names are compared exactly, including case, so "save" does not find "Save".
struct SStandardKeyName
{
    const char *name;
    QKeySequence::StandardKey key;
};

// The standard keys a shortcut file may name. Keys the framework added later
// (FullScreen, Deselect, Backspace ...) are deliberately not among them.
constexpr SStandardKeyName STANDARD_KEYS[] = {
    {"HelpContents", QKeySequence::HelpContents},
    {"WhatsThis", QKeySequence::WhatsThis},
    {"Open", QKeySequence::Open},
    {"Close", QKeySequence::Close},
    {"Save", QKeySequence::Save},
    {"New", QKeySequence::New},
    {"Delete", QKeySequence::Delete},
    {"Cut", QKeySequence::Cut},
    {"Copy", QKeySequence::Copy},
    {"Paste", QKeySequence::Paste},
    {"Undo", QKeySequence::Undo},
    {"Redo", QKeySequence::Redo},
    {"Back", QKeySequence::Back},
    {"Forward", QKeySequence::Forward},
    {"Refresh", QKeySequence::Refresh},
    {"ZoomIn", QKeySequence::ZoomIn},
    {"ZoomOut", QKeySequence::ZoomOut},
    {"Print", QKeySequence::Print},
    {"AddTab", QKeySequence::AddTab},
    {"NextChild", QKeySequence::NextChild},
    {"PreviousChild", QKeySequence::PreviousChild},
    {"Find", QKeySequence::Find},
    {"FindNext", QKeySequence::FindNext},
    {"FindPrevious", QKeySequence::FindPrevious},
    {"Replace", QKeySequence::Replace},
    {"SelectAll", QKeySequence::SelectAll},
    {"Bold", QKeySequence::Bold},
    {"Italic", QKeySequence::Italic},
    {"Underline", QKeySequence::Underline},
    {"MoveToNextChar", QKeySequence::MoveToNextChar},
    {"MoveToPreviousChar", QKeySequence::MoveToPreviousChar},
    {"MoveToNextWord", QKeySequence::MoveToNextWord},
    {"MoveToPreviousWord", QKeySequence::MoveToPreviousWord},
    {"MoveToNextLine", QKeySequence::MoveToNextLine},
    {"MoveToPreviousLine", QKeySequence::MoveToPreviousLine},
    {"MoveToNextPage", QKeySequence::MoveToNextPage},
    {"MoveToPreviousPage", QKeySequence::MoveToPreviousPage},
    {"MoveToStartOfLine", QKeySequence::MoveToStartOfLine},
    {"MoveToEndOfLine", QKeySequence::MoveToEndOfLine},
    {"MoveToStartOfBlock", QKeySequence::MoveToStartOfBlock},
    {"MoveToEndOfBlock", QKeySequence::MoveToEndOfBlock},
    {"MoveToStartOfDocument", QKeySequence::MoveToStartOfDocument},
    {"MoveToEndOfDocument", QKeySequence::MoveToEndOfDocument},
    {"SelectNextChar", QKeySequence::SelectNextChar},
    {"SelectPreviousChar", QKeySequence::SelectPreviousChar},
    {"SelectNextWord", QKeySequence::SelectNextWord},
    {"SelectPreviousWord", QKeySequence::SelectPreviousWord},
    {"SelectNextLine", QKeySequence::SelectNextLine},
    {"SelectPreviousLine", QKeySequence::SelectPreviousLine},
    {"SelectNextPage", QKeySequence::SelectNextPage},
    {"SelectPreviousPage", QKeySequence::SelectPreviousPage},
    {"SelectStartOfLine", QKeySequence::SelectStartOfLine},
    {"SelectEndOfLine", QKeySequence::SelectEndOfLine},
    {"SelectStartOfBlock", QKeySequence::SelectStartOfBlock},
    {"SelectEndOfBlock", QKeySequence::SelectEndOfBlock},
    {"SelectStartOfDocument", QKeySequence::SelectStartOfDocument},
    {"SelectEndOfDocument", QKeySequence::SelectEndOfDocument},
    {"DeleteStartOfWord", QKeySequence::DeleteStartOfWord},
    {"DeleteEndOfWord", QKeySequence::DeleteEndOfWord},
    {"DeleteEndOfLine", QKeySequence::DeleteEndOfLine},
    {"InsertParagraphSeparator", QKeySequence::InsertParagraphSeparator},
    {"InsertLineSeparator", QKeySequence::InsertLineSeparator},
    {"SaveAs", QKeySequence::SaveAs},
    {"Preferences", QKeySequence::Preferences},
    {"Quit", QKeySequence::Quit},
};

struct SKeyName
{
    const char *name;
    int key;
};

// A key outside this table cannot be named with the "Qt::" prefix, but can still be configured as
// a key-sequence text.
constexpr SKeyName KEYS[] = {
    {"Key_Left", Qt::Key_Left},   {"Key_Right", Qt::Key_Right}, {"Key_Up", Qt::Key_Up},
    {"Key_Down", Qt::Key_Down},   {"Key_Plus", Qt::Key_Plus},   {"Key_Minus", Qt::Key_Minus},
    {"Key_Space", Qt::Key_Space}, {"Key_Enter", Qt::Key_Enter},
};

// The single combination of key and modifier; empty for no key at all. A
// modifier alone is no shortcut, so a key the file names wrongly gives none
// whatever modifier the caller adds.
QKeySequence Combine(int key, int modifiers)
{
    // Zero is TranslateKey's answer to an unknown name; Key_unknown can come out of parsing a text
    // that names no key.
    if (key == 0 || key == Qt::Key_unknown)
        return QKeySequence();
    // Key codes and modifier bits do not overlap, so OR joins them: Key_Left 0x01000012 with
    // eMOD_SHIFT 0x02000000 gives 0x03000012.
    return QKeySequence(QKeyCombination::fromCombined(key | modifiers));
}

} // namespace

CShortcutHelper::CShortcutHelper(const QString &path) : m_pSettings(std::make_unique<CIniFile>())
{
    // A file that cannot be read leaves the object empty: no shortcuts.
    m_pSettings->Read(path);
}

// Defined here because the header only declares CIniFile, and the unique_ptr needs the complete
// type to delete it.
CShortcutHelper::~CShortcutHelper()
{
    DestroyShortcutList();
}

QString CShortcutHelper::GetInstalledFilePath()
{
    return Helper::InstallationFolder() + QStringLiteral("/settings/shortcuts.ini");
}

// Entries recorded under earlier categories stay, so one helper can serve several categories in
// turn. With an empty category the lookups by name give empty results.
void CShortcutHelper::SetCategory(const QString &category)
{
    m_strCategory = category;
}

// Expects the full key, "category/name". Both the parsed and the unparsed lookups read through
// here, so they see the same joined text.
QString CShortcutHelper::ReadText(const QString &key) const
{
    if (!m_pSettings)
        return QString();
    const QVariant value = m_pSettings->Value(key);
    // The INI format splits an unquoted value at every comma, so "Ctrl+,"
    // arrives as the list ("Ctrl+", ""). Joining the items gives the text
    // back; the blanks around the commas, which the split dropped, mean
    // nothing in a key-sequence text.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(u',');
    return value.toString();
}

// Neither parses nor records, so a text that GetShortcut can make nothing of is still returned as
// it stands.
QString CShortcutHelper::GetShortcutText(const QString &name) const
{
    if (m_strCategory.isEmpty() || name.isEmpty())
        return QString();
    return ReadText(QStringLiteral("%1/%2").arg(m_strCategory, name));
}

// For example, the text "Qt::Key_Left" with eMOD_SHIFT gives Shift+Left, while
// "QKeySequence::Copy" with the same modifier stays the platform's copy binding.
QKeySequence CShortcutHelper::GetShortcut(const QString &name, EModifier modifier)
{
    if (m_strCategory.isEmpty() || !m_pSettings)
        return QKeySequence();
    const QString key = QStringLiteral("%1/%2").arg(m_strCategory, name);
    if (!m_pSettings->Contains(key))
        return QKeySequence();
    const QString text = ReadText(key);
    if (text.isEmpty())
        return QKeySequence();

    // Stays empty when the chosen notation yields nothing, as with "Qt::Key_F1", which KEYS does
    // not hold.
    QKeySequence sequence;
    if (text.startsWith(STANDARD_KEY_PREFIX)) {
        // The platform's binding is complete: no modifier is added to it.
        const QKeySequence::StandardKey standardKey = TranslateStandardKey(text.mid(STANDARD_KEY_PREFIX.size()));
        // A standard key can have several bindings or none on a platform; this constructor takes
        // the primary one, or leaves the sequence empty.
        if (standardKey != QKeySequence::UnknownKey)
            sequence = QKeySequence(standardKey);
    } else if (text.startsWith(KEY_PREFIX)) {
        sequence = Combine(TranslateKey(text.mid(KEY_PREFIX.size())), modifier);
    } else {
        // Only the first combination counts; the caller's modifier joins the
        // ones the text gives.
        const QKeySequence parsed = QKeySequence::fromString(text, QKeySequence::PortableText);
        // Checked before the first combination is read. "Ctrl+K, Ctrl+C" with eMOD_SHIFT becomes
        // Ctrl+Shift+K; a modifier the text already has is not changed by adding it again.
        if (!parsed.isEmpty())
            sequence = Combine(parsed[0].key(), parsed[0].keyboardModifiers().toInt() | modifier);
    }

    // Recorded here and not in CreateShortcut, so callers that use the bare sequence also appear
    // in the record.
    AddShortcutToList(name, sequence);
    return sequence;
}

QShortcut *CShortcutHelper::CreateShortcut(QWidget *widget, const QString &name, EModifier modifier)
{
    const QKeySequence sequence = GetShortcut(name, modifier);
    if (sequence.isEmpty())
        return nullptr;
    // The widget becomes the parent and deletes the shortcut with itself.
    auto *shortcut = new QShortcut(sequence, widget);
    // Works while the widget's window is active, whichever child has the focus. Two enabled
    // shortcuts with the same sequence in one window are ambiguous, and Qt then does not emit
    // activated() for them.
    shortcut->setContext(Qt::WindowShortcut);
    return shortcut;
}

// Unlike the overload with a modifier, this reads only the record and ignores the current
// category.
QKeySequence CShortcutHelper::GetShortcut(const QString &category, const QString &name, int index) const
{
    const SKeyEntry *entry = FindKey(FindCategory(category), name);
    // The entry is tested first because the index check reads its size.
    if (!entry || !Helper::MathIsIndexValid(index, static_cast<int>(entry->sequences.size())))
        return QKeySequence();
    return entry->sequences[static_cast<size_t>(index)];
}

// Bounds a loop over GetShortcut with an index: a count of 2 means the indexes 0 and 1.
int CShortcutHelper::GetNumberOfShortcuts(const QString &category, const QString &name) const
{
    const SKeyEntry *entry = FindKey(FindCategory(category), name);
    return entry ? static_cast<int>(entry->sequences.size()) : 0;
}

// Recording "Save" with Ctrl+S and later with Ctrl+Shift+S in one category leaves a single action
// entry with two sequences.
void CShortcutHelper::AddShortcutToList(const QString &name, const QKeySequence &sequence)
{
    if (m_strCategory.isEmpty() || name.isEmpty() || sequence.isEmpty())
        return;

    SCategoryEntry *category = FindCategoryEntry(m_strCategory);
    if (!category) {
        // Entries are held by pointer, so their addresses survive the growth of the vector.
        m_ShortcutList.push_back(std::make_unique<SCategoryEntry>());
        category = m_ShortcutList.back().get();
        category->category = m_strCategory;
    }

    const auto found = std::find_if(category->keys.begin(), category->keys.end(),
                                    [&name](const std::unique_ptr<SKeyEntry> &key) { return key->name == name; });
    SKeyEntry *key = nullptr;
    if (found != category->keys.end()) {
        key = found->get();
    } else {
        category->keys.push_back(std::make_unique<SKeyEntry>());
        key = category->keys.back().get();
        key->name = name;
    }

    // Asking for the same shortcut repeatedly must not make the overview list it twice.
    if (std::find(key->sequences.cbegin(), key->sequences.cend(), sequence) == key->sequences.cend())
        key->sequences.push_back(sequence);
}

const CShortcutHelper::SCategoryEntry *CShortcutHelper::FindCategory(const QString &category) const
{
    for (const auto &entry : m_ShortcutList) {
        if (entry->category == category)
            return entry.get();
    }
    return nullptr;
}

// The cast is valid because this object is not const here; it saves a second copy of the search.
CShortcutHelper::SCategoryEntry *CShortcutHelper::FindCategoryEntry(const QString &category)
{
    return const_cast<SCategoryEntry *>(std::as_const(*this).FindCategory(category));
}

const CShortcutHelper::SKeyEntry *CShortcutHelper::FindKey(const SCategoryEntry *entry, const QString &name) const
{
    // Accepting null lets callers pass on the result of FindCategory unchecked.
    if (!entry)
        return nullptr;
    for (const auto &key : entry->keys) {
        if (key->name == name)
            return key.get();
    }
    return nullptr;
}

// The result for an unknown name has to be tested before a sequence is built from it, as
// GetShortcut does.
QKeySequence::StandardKey CShortcutHelper::TranslateStandardKey(const QString &name) const
{
    for (const SStandardKeyName &standardKey : STANDARD_KEYS) {
        if (name == QLatin1String(standardKey.name))
            return standardKey.key;
    }
    return QKeySequence::UnknownKey;
}

int CShortcutHelper::TranslateKey(const QString &name) const
{
    for (const SKeyName &key : KEYS) {
        if (name == QLatin1String(key.name))
            return key.key;
    }
    // No key in the table has the code 0, so Combine can take it as "no key".
    return 0;
}

// Sequences are printed as portable text, the same form the shortcut file uses, independent of the
// user's language.
void CShortcutHelper::PrintShortcutList() const
{
    std::cout << "\nList of registered shortcuts\n";
    for (const auto &category : m_ShortcutList) {
        std::cout << '\n' << category->category.toStdString() << '\n';
        for (const auto &key : category->keys) {
            std::cout << "  " << key->name.toStdString() << '\n';
            for (const QKeySequence &sequence : key->sequences)
                std::cout << "    " << sequence.toString(QKeySequence::PortableText).toStdString() << '\n';
        }
    }
    std::cout << '\n';
    std::cout.flush();
}

// Pointers obtained from FindCategory or FindKey dangle after this. The settings and the current
// category remain, so later lookups record afresh.
void CShortcutHelper::DestroyShortcutList()
{
    m_ShortcutList.clear();
}

QList<CShortcutHelper::SConfiguredShortcut> CShortcutHelper::GetConfiguredShortcuts() const
{
    QList<SConfiguredShortcut> entries;
    if (!m_pSettings)
        return entries;
    const QStringList keys = m_pSettings->Keys();
    for (const QString &key : keys) {
        const qsizetype slash = key.indexOf(u'/');
        // Skips "Open" (no slash), "/Open" (no category) and "Main/" (no name).
        if (slash <= 0 || slash == key.size() - 1)
            continue; // outside any category
        // Split at the first slash only: "Main/File/Open" gives the category "Main" and the name
        // "File/Open".
        entries.append({key.left(slash), key.mid(slash + 1), ReadText(key)});
    }
    return entries;
}

// Entries are collected first and the path is used only at the end, so a refused entry leaves the
// file on disk untouched.
bool CShortcutHelper::WriteShortcutFile(const QString &path, const QList<SConfiguredShortcut> &entries)
{
    CIniFile file;
    for (const SConfiguredShortcut &entry : entries) {
        // A slash in the category would not read back: "A/B" with the name "C" would return as "A"
        // and "B/C". In a name it is harmless.
        if (entry.category.isEmpty() || entry.category.contains(u'/') || entry.name.isEmpty())
            return false;
        // Stored as a text, never as a list: the INI writer quotes a text
        // that holds a comma or a semicolon, so it reads back unsplit.
        file.SetValue(QStringLiteral("%1/%2").arg(entry.category, entry.name), QVariant(entry.text));
    }
    return file.Write(path);
}

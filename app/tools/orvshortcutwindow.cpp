/*
 * Builds a page of keyboard shortcuts and shows it in a dialog. CreateText walks the fixed
 * catalogue of categories and actions, asks the helper for the key sequences bound to each and
 * appends the HTML to m_strText, from which both the dialog's browser and the exported file are
 * filled. Key sequences pass through DisplayForm, which splits them into chords and rebuilds each
 * with translated key names. The constructor leaves the page empty, so CreateText has to run
 * before there is anything to show or export.
 */
#include "app/tools/orvshortcutwindow.h"

#include "app/frame/ShortcutHelper.h"
#include "app/tools/orvinfopage.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTextBrowser>

#include <initializer_list>

namespace {

// The name serves both as the helper's category and as the bracketed part of the title ids, so
// changing it affects the lookup and the translations together.
struct SCategory
{
    const char *name;
    const char *heading;
    // The list does not own its elements. Their arrays live as long as kCatalogue, whose entries
    // are initialised in place.
    std::initializer_list<const char *> actions;
};

// The actions the page lists, by the shortcut file's groups and keys.
const SCategory kCatalogue[] = {
    {"Menu", QT_TRANSLATE_NOOP("OrvShortcutWindow", "Category [Menu]"),
     {"newProjectAct", "openProjectAct", "saveProjectAct", "saveProjectAsAct", "loadImageAct",
      "loadExposureLatitudeAct", "saveResultImageAct", "sendResultImageToAct", "exportExposureSeriesAct",
      "createExposureSeriesAct", "setUndoAct", "getUndoAct", "timelineWindowAct", "exitAct", "rawModuleAct",
      "postProcessingAct", "rawDevelopmentAct", "restoreDefaultWindowStateAct", "propertiesAct",
      "batchProcessingAct", "homepageAct", "helpAct", "aboutAct", "showExifAct", "showHistogramMenuAct",
      "showFullscreenAct", "frameColorAct"}},
    {"Other", QT_TRANSLATE_NOOP("OrvShortcutWindow", "Category [Other]"),
     {"zoomIn", "zoomOut", "zoomActualSize", "magnifierLock"}},
    {"RawModule", QT_TRANSLATE_NOOP("OrvShortcutWindow", "Category [RawModule]"), {"zoomIn", "zoomOut"}},
    {"HistoryViewer", QT_TRANSLATE_NOOP("OrvShortcutWindow", "Category [HistoryViewer]"),
     {"previousPage", "nextPage", "toStart", "toEnd", "toPrev", "toNext"}},
    {"SelectivePainter", QT_TRANSLATE_NOOP("OrvShortcutWindow", "Category [SelectivePainter]"),
     {"zoomIn", "zoomOut", "zoom1To1", "paintModeAdd", "paintModeAddClip", "paintModeSubtract",
      "paintModeSubtractClip", "paintModeSmooth", "paintModeFill", "brushModeFill", "brushModeRaycast",
      "brushSizeMinusB", "brushSizePlusB", "brushOpacityMinus", "brushOpacityPlus", "brushEdgeDetectMinus",
      "brushEdgeDetectPlus", "brushSoftnessMinus", "brushSoftnessPlus", "undo", "toggleMaskOpacity"}},
    {"StencilPainter", QT_TRANSLATE_NOOP("OrvShortcutWindow", "Category [StencilPainter]"),
     {"zoomIn", "zoomOut", "moveLeft", "moveRight", "moveUp", "moveDown", "selectPrevious", "selectNext",
      "enableStencils", "newStencil", "deleteSelected", "sizePlus", "sizeMinus"}},
    {"CropWindow", QT_TRANSLATE_NOOP("OrvShortcutWindow", "Category [CropWindow]"),
     {"moveLeft", "moveRight", "moveUp", "moveDown"}},
};

// The key and modifier names the page translates, by their portable names.
// Every other name (letters, digits, function keys, Meta, Cmd) stands as it
// is.
struct SKeyName
{
    const char *portable;
    const char *textId;
};
const SKeyName kKeyNames[] = {
    {"PgUp", QT_TRANSLATE_NOOP("OrvShortcutWindow", "KEY_PgU")},
    {"PgDown", QT_TRANSLATE_NOOP("OrvShortcutWindow", "KEY_PgD")},
    {"Up", QT_TRANSLATE_NOOP("OrvShortcutWindow", "KEY_Up")},
    {"Down", QT_TRANSLATE_NOOP("OrvShortcutWindow", "KEY_Down")},
    {"Left", QT_TRANSLATE_NOOP("OrvShortcutWindow", "KEY_Left")},
    {"Right", QT_TRANSLATE_NOOP("OrvShortcutWindow", "KEY_Right")},
    {"Shift", QT_TRANSLATE_NOOP("OrvShortcutWindow", "KEY_Shift")},
    {"Alt", QT_TRANSLATE_NOOP("OrvShortcutWindow", "KEY_Alt")},
    {"Ctrl", QT_TRANSLATE_NOOP("OrvShortcutWindow", "KEY_Ctrl")},
    {"Del", QT_TRANSLATE_NOOP("OrvShortcutWindow", "KEY_Del")},
    {"Space", QT_TRANSLATE_NOOP("OrvShortcutWindow", "KEY_Space")},
    {"Enter", QT_TRANSLATE_NOOP("OrvShortcutWindow", "KEY_Enter")},
    {"Home", QT_TRANSLATE_NOOP("OrvShortcutWindow", "KEY_Home")},
    {"End", QT_TRANSLATE_NOOP("OrvShortcutWindow", "KEY_End")},
};

// One name mapped once: a translation inserted here is never scanned again.
QString TranslatedName(const QString &name)
{
    // Whole names are compared, so "Up" does not match within "PgUp" and the order of the table
    // has no effect.
    for (const SKeyName &key : kKeyNames) {
        if (name.compare(QLatin1String(key.portable), Qt::CaseInsensitive) == 0)
            return QCoreApplication::translate("OrvShortcutWindow", key.textId);
    }
    return name;
}

// The modifiers the page joins to what follows by a blank; every other one
// (Meta, Num) keeps its "+".
bool JoinedByBlank(const QString &modifier)
{
    // Cmd stands here but not in kKeyNames, so it gets the blank and keeps its name untranslated.
    for (const char *name : {"Ctrl", "Shift", "Alt", "Cmd"}) {
        if (modifier.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// One chord: its modifiers in the portable text's order, then its key.
QString ChordForm(QKeyCombination chord)
{
    // Portable text does not vary with the platform or the language, which the names in kKeyNames
    // depend on; native text might not match them.
    const QString whole = QKeySequence(chord).toString(QKeySequence::PortableText);
    const QString key = QKeySequence(chord.key()).toString(QKeySequence::PortableText);
    QString form;
    // The modifiers are what the chord's text holds before its key's name,
    // each ending in "+"; split so, a key named "+" or "," stays whole.
    const QString modifiers = whole.left(whole.size() - key.size());
    // Ctrl+Shift+Z splits into Ctrl and Shift, giving "Ctrl Shift Z" in translated names, while
    // Meta+Z stays "Meta+Z". For Ctrl with the plus key the text is "Ctrl++", of which "Ctrl+" is
    // the modifier part and "+" the key.
    for (const QString &modifier : modifiers.split(QLatin1Char('+'), Qt::SkipEmptyParts))
        form += TranslatedName(modifier) + (JoinedByBlank(modifier) ? QLatin1Char(' ') : QLatin1Char('+'));
    return form + TranslatedName(key);
}

} // namespace

OrvShortcutWindow::OrvShortcutWindow(QWidget *parent) : OrvInfoDialog(parent)
{
    setWindowTitle(tr("Shortcut Window Title"));
    const QSize browser = InfoPage::BrowserSize(InfoPage::DefaultScreenSize());
    m_iBrowserWidth = browser.width();
    m_iBrowserHeight = browser.height();

    auto *column = new QVBoxLayout;
    column->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_pMainLayout->addLayout(column);

    m_pTextBrowser = InfoPage::MakePageBrowser(this, QSize(m_iBrowserWidth, m_iBrowserHeight));
    column->addWidget(m_pTextBrowser);

    const InfoPage::SButtonRow buttons =
        InfoPage::AddButtonRow(this, column, tr("im Browser öffnen"), tr("Tooltip im Browser öffnen"),
                               tr("Schließen"), tr("Shortcut Window verlassen"));
    m_pBrowserButton = buttons.browser;
    m_pCloseButton = buttons.close;
    connect(m_pBrowserButton, &QPushButton::clicked, this, &OrvShortcutWindow::browserClicked);
    connect(m_pCloseButton, &QPushButton::clicked, this, &OrvShortcutWindow::confirmClicked);
}

OrvShortcutWindow::~OrvShortcutWindow() = default;

// The two chords Ctrl+K and Ctrl+C become "Ctrl K, Ctrl C"; an empty sequence gives an empty
// string. The result is escaped because a key such as "<" or "&" would otherwise be read as markup
// in the page.
QString OrvShortcutWindow::DisplayForm(const QKeySequence &sequence)
{
    QStringList chords;
    for (int i = 0; i < sequence.count(); ++i)
        chords.append(ChordForm(sequence[i]));
    return chords.join(QStringLiteral(", ")).toHtmlEscaped();
}

void OrvShortcutWindow::CreateText(const CShortcutHelper *helper)
{
    // Everything below appends, so without this a second call would repeat the page. Without a
    // helper the text stays empty and the browser is not touched.
    m_strText.clear();
    if (!helper)
        return;
    m_strText += QStringLiteral("<center><p><font size=6><b>") + tr("Shortcut Title") +
                 QStringLiteral("</b></font></p></center>");
    m_strText += QStringLiteral("<center><p><font size=5>") +
                 QCoreApplication::translate("Program", "VERSION_NAME ACUTIX") + QLatin1Char(' ') +
                 QCoreApplication::translate("Program", "ACUTIX VERSION_PRO") +
                 QStringLiteral(" - V1.19.02653</font></p></center>");
    for (const SCategory &category : kCatalogue) {
        const QString name = QLatin1String(category.name);
        // The heading appears even when none of the category's actions has a shortcut.
        m_strText += QStringLiteral("<br><center><p><font size=6><u>") +
                     QCoreApplication::translate("OrvShortcutWindow", category.heading) +
                     QStringLiteral("</u></font></p></center>");
        for (const char *action : category.actions) {
            const QString actionName = QLatin1String(action);
            // The first entry's title has always been spelt in lower case.
            const QString textId = actionName == QLatin1String("newProjectAct") && name == QLatin1String("Menu")
                                       ? QStringLiteral("[Menu]newprojectact")
                                       : QLatin1Char('[') + name + QLatin1Char(']') + actionName;
            // Action names repeat between categories, so the id holds both: "[Other]zoomIn" and
            // "[RawModule]zoomIn" can have different titles. Without a translation, the id itself
            // becomes the title.
            const QByteArray id = textId.toLatin1();
            AddShortcutEntryToText(name, actionName, QCoreApplication::translate("OrvShortcutWindow", id.constData()),
                                   helper);
        }
    }
    m_strText += QStringLiteral("<br>");
    m_pTextBrowser->setHtml(m_strText);
}

// Adds one action to m_strText only; the browser gets it with CreateText's setHtml. The title goes
// in unescaped, while the key forms come escaped from DisplayForm.
void OrvShortcutWindow::AddShortcutEntryToText(QString category, QString name, QString title,
                                               const CShortcutHelper *helper)
{
    if (!helper)
        return;
    const int count = helper->GetNumberOfShortcuts(category, name);
    // An action without a shortcut leaves no trace, not even its title.
    if (count <= 0)
        return;
    QStringList forms;
    // Two shortcuts for one action read "Ctrl Z, Alt Z", with the same separator DisplayForm puts
    // between chords.
    for (int i = 0; i < count; ++i)
        forms.append(DisplayForm(helper->GetShortcut(category, name, i)));
    m_strText += QStringLiteral("<center><p><font size=5>") + title + QStringLiteral("</font><br><font size=4><b>") +
                 forms.join(QStringLiteral(", ")) + QStringLiteral("</b></font></p></center>");
}

void OrvShortcutWindow::CloseControlled()
{
    // Goes through done() below, which hides the dialog and ends a running exec() with Rejected.
    reject();
}

void OrvShortcutWindow::showEvent(QShowEvent *event)
{
    // The base's show handling needs the help panel this window does not
    // have.
    QDialog::showEvent(event);
}

void OrvShortcutWindow::done(int r)
{
    // Calls QDialog directly, past OrvInfoDialog, as showEvent does. accept() and reject() arrive
    // here too.
    QDialog::done(r);
}

void OrvShortcutWindow::browserClicked()
{
    // The file name is appended directly, so m_strUserPath has to end with a separator. The
    // exported page is the text CreateText built, not the browser's own rewriting of it.
    InfoPage::OpenInBrowser(this, m_strUserPath + QStringLiteral("shortcuts.html"), m_strText);
}

void OrvShortcutWindow::confirmClicked()
{
    // On a visible dialog close() leads to reject(), so this button ends exec() the way
    // CloseControlled does.
    close();
}

/*
 * Loads and saves the four values of the GUI style and turns them into style sheets and menu
 * marks. ReadStyleState and WriteStyleState move an SStyleState between the ini file and the
 * caller, who passes it on to the other functions. The sheets are templates with placeholder
 * codes, and GUI::ReplaceStyleSheetCodes fills these in from that state before a widget receives
 * the text. The menu functions tick the entry that belongs to a code, using tables whose order
 * must match the action arrays handed in.
 */
#include "app/mainwindow/orvstyle.h"

#include "engine/core/inifile.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QAction>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QProxyStyle>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyleFactory>

#include <cstdio>
#include <iostream>
#include <utility>

namespace {

// Reading and writing share these keys. Renaming one makes values saved earlier read as missing,
// that is as 0 or false.
constexpr const char *kStyleCodeKey = "stylecode";
constexpr const char *kStyleColorKey = "stylecolor";
constexpr const char *kStyleBorderKey = "styleborder";
constexpr const char *kStyleFontSizeKey = "stylefontsize";

// The style of a first start, before the file exists.
constexpr GUI::SStyleState kFirstStartStyle = {2, 0x5f5f5f, false, 1};

// The style file lies in the per-user folder, where other programs can write
// too: it is read by the project's own reader, which decodes no "@Variant"
// value, and only when it is a regular file (a named pipe would block). A
// value left out reads as a missing key.
CIniFile ReadStyleFile(const QString &file)
{
    CIniFile settings;
    if (QFileInfo(file).isFile())
        (void)settings.Read(file);
    // A missing or unreadable file is not reported; the caller then gets settings without the
    // expected keys.
    return settings;
}

// Keeps two fallbacks apart: no file at all means a first start, while a file without the key
// means a value left out. For the style code the first gives 2 and the second 0. A path that
// exists but is no regular file counts as the second case.
QVariant ReadKey(const QString &file, const char *key, const QVariant &withoutFile, const QVariant &withoutKey)
{
    if (!QFileInfo::exists(file))
        return withoutFile;
    return ReadStyleFile(file).Value(QLatin1String(key), withoutKey);
}

void LogLine(const QByteArray &line)
{
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    // The flush brings the line out at once even when stdout is buffered, as it is when redirected
    // to a file.
    std::fflush(stdout);
}

QString TranslatedInWindow(const char *text)
{
    // The context has to equal the one in the QT_TRANSLATE_NOOP entries of StyleMenuEntries, or
    // the lookup finds no translation and returns the source text.
    return QCoreApplication::translate("OrvMainWindow", text);
}

// A template, not yet a valid sheet: the #STYLE_ codes, including suffixes such as +3 or -1, must
// pass through GUI::ReplaceStyleSheetCodes first.
const char kSendToMenuSheet[] =
    "QMenu { background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #STYLE_BACKGROUND+3, stop: 1 "
    "#STYLE_BACKGROUND+2); font: bold 11px; border: 1px solid #STYLE_BORDERCOLOR; color: #STYLE_TEXTCOLOR; } "
    "QMenu::item { spacing: 25px; padding: 8px 40px 8px 40px; border: 1px solid transparent; color: "
    "#STYLE_TEXTCOLOR; } QMenu::item:selected { background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 "
    "#STYLE_MAINCOLOR-1, stop: 1 #STYLE_MAINCOLOR); color: #STYLE_TEXTCOLOR; }";

// The font size code is the index here, so the order must stay: code 1 shows FontSize2.
constexpr std::array<const char *, 3> kFontSizeIcons = {"FontSize1", "FontSize2", "FontSize3"};

// The application's widget style with the icons of disabled controls faded.
// The framework greys a disabled icon against the window colour, which
// leaves white and grey pictures (most of the tool bar's) as they were on
// the dark styles: a button that can do nothing looked like one that can.
class CFadedDisabledIconStyle : public QProxyStyle
{
public:
    // QProxyStyle takes ownership of the base style, so each instance needs a base that nothing
    // else owns.
    explicit CFadedDisabledIconStyle(QStyle *base) : QProxyStyle(base) {}

    QPixmap generatedIconPixmap(QIcon::Mode mode, const QPixmap &pixmap, const QStyleOption *option) const override
    {
        // The framework's own greying is kept and the fading comes on top of it.
        const QPixmap generated = QProxyStyle::generatedIconPixmap(mode, pixmap, option);
        if (mode != QIcon::Disabled || generated.isNull())
            return generated;
        QPixmap faded(generated.size());
        // Both pixmaps need the same ratio before painting starts. At ratio 2, a picture of 32
        // pixels then covers 16 units in source and target alike and is copied without scaling.
        faded.setDevicePixelRatio(generated.devicePixelRatio());
        // A new pixmap has undefined content, and a drawing at partial opacity would let it show
        // through.
        faded.fill(Qt::transparent);
        QPainter painter(&faded);
        painter.setOpacity(kDisabledIconOpacity);
        painter.drawPixmap(0, 0, generated);
        return faded;
    }

private:
    // Multiplies the alpha of the icon: a pixel with alpha 200 ends up at 70.
    static constexpr qreal kDisabledIconOpacity = 0.35;
};

void FadeDisabledIcons()
{
    QStyle *current = QApplication::style();
    // Makes repeated calls harmless. Without the check, each change of style would install yet
    // another wrapper.
    if (!current || dynamic_cast<CFadedDisabledIconStyle *>(current))
        return;
    // A fresh instance of the current style: the application owns and
    // deletes the one it has when the new style is set.
    QStyle *base = QStyleFactory::create(current->name());
    // If the factory does not know the name, the present style stays and disabled icons are not
    // faded. Otherwise the application takes ownership of the wrapper.
    if (base)
        QApplication::setStyle(new CFadedDisabledIconStyle(base));
}

} // namespace

namespace OrvStyle {

QString StyleSettingsFile(const QString &userPath)
{
    // No separator is added, so userPath has to end with one.
    return userPath + QStringLiteral("stylecode.ini");
}

int ReadStyleCode(const QString &file)
{
    // Text that is no number becomes 0 through toInt, the same as a missing key. The range is not
    // checked here; UpdateStyleMenu simply ticks no entry for a code it does not know.
    const int value = ReadKey(file, kStyleCodeKey, kFirstStartStyle.code, 0).toInt();
    LogLine("StyleCodeFromFolderSettings: " + QByteArray::number(value));
    return value;
}

int ReadStyleColor(const QString &file)
{
    const int value = ReadKey(file, kStyleColorKey, kFirstStartStyle.colour, 0).toInt();
    // Logged in hexadecimal, so the first-start colour appears as 5f5f5f. The cast prints a
    // negative value as its bit pattern instead of with a minus sign.
    LogLine("StyleColorFromFolderSettings: " + QByteArray::number(static_cast<unsigned>(value), 16));
    return value;
}

bool ReadStyleBorder(const QString &file)
{
    const bool value = ReadKey(file, kStyleBorderKey, kFirstStartStyle.rounded, false).toBool();
    LogLine(QByteArray("StyleBorderFromFolderSettings: ") + (value ? "1" : "0"));
    return value;
}

int ReadStyleFontSize(const QString &file)
{
    const int value = ReadKey(file, kStyleFontSizeKey, kFirstStartStyle.fontSize, 0).toInt();
    LogLine("StyleFontSizeFromFolderSettings: " + QByteArray::number(value));
    return value;
}

// Each of the four calls opens the file itself and logs its value. Without a file the result is
// kFirstStartStyle; a file with none of the keys gives 0, 0, false and 0.
GUI::SStyleState ReadStyleState(const QString &file)
{
    GUI::SStyleState state;
    state.code = ReadStyleCode(file);
    state.colour = ReadStyleColor(file);
    state.rounded = ReadStyleBorder(file);
    state.fontSize = ReadStyleFontSize(file);
    return state;
}

void WriteStyleState(const QString &file, const GUI::SStyleState &state)
{
    // Other keys of the file are kept; the file is replaced only once the new
    // one is complete (the folder is made when missing).
    CIniFile settings = ReadStyleFile(file);
    settings.SetValue(QLatin1String(kStyleCodeKey), state.code);
    settings.SetValue(QLatin1String(kStyleColorKey), state.colour);
    settings.SetValue(QLatin1String(kStyleBorderKey), state.rounded);
    settings.SetValue(QLatin1String(kStyleFontSizeKey), state.fontSize);
    // A failed write is reported only on stderr. The caller gets no result, and the style goes on
    // working for this session.
    if (!settings.Write(file))
        std::cerr << "Could not write " << QDir::toNativeSeparators(file).toStdString() << std::endl;
}

void InstallStyleResolver(std::function<GUI::SStyleState()> currentState)
{
    // An empty function removes the resolver; storing it instead would throw
    // std::bad_function_call at the first sheet.
    if (!currentState) {
        GUI::SetStyleSheetResolver(nullptr);
        return;
    }
    // The state is fetched for each sheet, so a changed style takes effect without a new
    // installation. The lambda owns the function, but whatever that function refers to must
    // outlive the resolver, or the resolver must be removed first by passing an empty function.
    GUI::SetStyleSheetResolver([currentState = std::move(currentState)](const QString &sheet) {
        return GUI::ReplaceStyleSheetCodes(sheet, currentState());
    });
}

QString ApplicationStyleSheet(const GUI::SStyleState &state)
{
    // The resources have to be registered before the ":/" path below can be opened.
    GUI::InitFrameResources();
    QFile file(QStringLiteral(":/styles/style_flat.css"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The sheet is plain ASCII; it is read as 8-bit text.
    return GUI::ReplaceStyleSheetCodes(QString::fromLatin1(file.readAll()), state);
}

bool ApplyApplicationStyleSheet(QWidget *window, const GUI::SStyleState &state)
{
    if (!window)
        return false;
    const QString sheet = ApplicationStyleSheet(state);
    // A null string is how ApplicationStyleSheet reports that the sheet could not be opened.
    // Checking it before the two calls below leaves window and application style untouched in that
    // case.
    if (sheet.isNull())
        return false;
    FadeDisabledIcons();
    window->setStyleSheet(sheet);
    return true;
}

QString SendToMenuStyleSheet(const GUI::SStyleState &state)
{
    // This template is compiled in as text, so unlike the application sheet it needs no resource
    // file and has no failure case.
    return GUI::ReplaceStyleSheetCodes(QString::fromLatin1(kSendToMenuSheet), state);
}

void StyleSendToMenu(QMenu *menu, const GUI::SStyleState &state)
{
    if (menu)
        menu->setStyleSheet(SendToMenuStyleSheet(state));
}

QString RedButtonStyleSheet(const GUI::SStyleState &state)
{
    return GUI::ReplaceStyleSheetCodes(GUI::RedButtonStyleText(), state);
}

QString GreenButtonStyleSheet(const GUI::SStyleState &state)
{
    return GUI::ReplaceStyleSheetCodes(GUI::GreenButtonStyleText(), state);
}

// The codes are replaced with the state given now, so the button keeps these colours until it is
// called again with a new state. The green variant works the same way.
void SetButtonStyleRed(QPushButton *button, const GUI::SStyleState &state)
{
    if (button)
        button->setStyleSheet(RedButtonStyleSheet(state));
}

void SetButtonStyleGreen(QPushButton *button, const GUI::SStyleState &state)
{
    if (button)
        button->setStyleSheet(GreenButtonStyleSheet(state));
}

// The position is not the code: the free style comes first, so code 2 sits at index 3. The macro
// only marks the names for translation; UpdateStyleMenu translates them when it builds the title.
const std::array<SStyleMenuEntry, 8> &StyleMenuEntries()
{
    static const std::array<SStyleMenuEntry, 8> entries = {{
        {GUI::kFreeStyleCode, QT_TRANSLATE_NOOP("OrvMainWindow", "StyleSheet free"), "StyleSheetFree"},
        {0, QT_TRANSLATE_NOOP("OrvMainWindow", "StyleSheet 1"), "StyleSheet1"},
        {1, QT_TRANSLATE_NOOP("OrvMainWindow", "StyleSheet 2"), "StyleSheet2"},
        {2, QT_TRANSLATE_NOOP("OrvMainWindow", "StyleSheet 3"), "StyleSheet3"},
        {3, QT_TRANSLATE_NOOP("OrvMainWindow", "StyleSheet 4"), "StyleSheet4"},
        {4, QT_TRANSLATE_NOOP("OrvMainWindow", "StyleSheet 5"), "StyleSheet5"},
        {5, QT_TRANSLATE_NOOP("OrvMainWindow", "StyleSheet 6"), "StyleSheet6"},
        {6, QT_TRANSLATE_NOOP("OrvMainWindow", "StyleSheet 7"), "StyleSheet7"},
    }};
    return entries;
}

// Goes through all entries so that the old tick is removed as well as the new one set. For code 2
// the untranslated title reads "Styles... (StyleSheet 3)". An unknown code leaves title and icon
// alone and unticks every action.
void UpdateStyleMenu(QMenu *styleMenu, const std::array<QAction *, 8> &styleActions, int styleCode)
{
    const auto &entries = StyleMenuEntries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const bool current = entries[i].code == styleCode;
        if (current && styleMenu) {
            styleMenu->setTitle(TranslatedInWindow("Styles...") + QStringLiteral(" (") +
                                TranslatedInWindow(entries[i].nameId) + QStringLiteral(")"));
            styleMenu->setIcon(GUI::ThemeIcon(QLatin1String(entries[i].iconName)));
        }
        // Slots may be null, for example while only some of the actions exist.
        if (styleActions[i])
            styleActions[i]->setChecked(current);
    }
}

void UpdateFontSizeMenu(QMenu *fontMenu, const std::array<QAction *, 3> &fontSizeActions, int fontSizeCode)
{
    for (std::size_t i = 0; i < fontSizeActions.size(); ++i) {
        // Here the index itself is the code. Anything outside 0 to 2 matches no entry, so it never
        // reaches kFontSizeIcons; all ticks go and the icon stays.
        const bool current = static_cast<int>(i) == fontSizeCode;
        if (current && fontMenu)
            fontMenu->setIcon(GUI::ThemeIcon(QLatin1String(kFontSizeIcons[i])));
        if (fontSizeActions[i])
            fontSizeActions[i]->setChecked(current);
    }
}

const QStringList &ShellIconNames()
{
    // Built at the first call and shared from then on. The names repeat those in StyleMenuEntries
    // and kFontSizeIcons as separate literals, so a renamed icon has to be changed in both places.
    static const QStringList names = {
        // Menu "Datei" and its project sub-menu
        QStringLiteral("newProject"), QStringLiteral("loadImage"), QStringLiteral("batchbrowser"),
        QStringLiteral("History"), QStringLiteral("saveResultImage"), QStringLiteral("sendResultImageTo_menu"),
        QStringLiteral("BelichtungsreiheErzeugen"), QStringLiteral("menuProject"), QStringLiteral("openProject"),
        QStringLiteral("saveProject"), QStringLiteral("saveProjectAs"), QStringLiteral("ProgramQuit"),
        // "Bearbeiten"
        QStringLiteral("RAWadjust"), QStringLiteral("postProcessing"),
        // "Ansicht" with the style and font-size menus
        QStringLiteral("showExifInfo"), QStringLiteral("histogramm"), QStringLiteral("HideInterface"),
        QStringLiteral("StyleMenu"), QStringLiteral("StyleSheetFree"), QStringLiteral("StyleSheet1"),
        QStringLiteral("StyleSheet2"), QStringLiteral("StyleSheet3"), QStringLiteral("StyleSheet4"),
        QStringLiteral("StyleSheet5"), QStringLiteral("StyleSheet6"), QStringLiteral("StyleSheet7"),
        QStringLiteral("FontMenu"), QStringLiteral("FontSize1"), QStringLiteral("FontSize2"),
        QStringLiteral("FontSize3"), QStringLiteral("FrameColor"), QStringLiteral("ResetWindowPositions"),
        // "Extras"
        QStringLiteral("batch"), QStringLiteral("rawdevelopment"), QStringLiteral("Benchmark"),
        QStringLiteral("properties"), QStringLiteral("UndoSpeichern"), QStringLiteral("Timeline"),
        // "Information"
        QStringLiteral("Web"), QStringLiteral("ShortCutWindow"), QStringLiteral("RawFormatWindow"),
        QStringLiteral("About"),
        // "Addons"
        QStringLiteral("AddonImport"), QStringLiteral("AddonRemove"), QStringLiteral("AddonInfo"),
        // actions in no menu, the maker's logo button and its news mark
        QStringLiteral("sendResultImageToVeltro"), QStringLiteral("CompareWindow"), QStringLiteral("Example1"),
        QStringLiteral("Example2"), QStringLiteral("Example3"), QStringLiteral("ErgebnisbildDrucken"),
        QStringLiteral("UndoLaden"), QStringLiteral("SequencePlayer"), QStringLiteral("panorama"),
        QStringLiteral("Statistic"), QStringLiteral("help"), QStringLiteral("Velmora"),
        QStringLiteral("VelmoraNews"),
    };
    return names;
}

} // namespace OrvStyle

/*
 * Turns style texts that name theme colours, radii and font sizes by code into finished style
 * sheets. A text goes to the installed resolver or, while there is none, to the default style; the
 * default path and the overload that takes a style state both end in
 * ReplaceStyleSheetCodefromColor, which walks the code groups in a set order, scales a base colour
 * by table factors and substitutes plain text. One group writes nothing into the text and sets the
 * engine's drawing colours instead. The marked-button sheets leave here with their theme codes
 * unresolved. Icons need the frame's resources registered before any lookup.
 */
#include "app/frame/guistyle.h"

#include <QtCore/QFile>

#include "engine/core/MP_calc_settings.h"

#include <algorithm>
#include <iterator>
#include <utility>

// The resources are compiled into this library as "frame_icons",
// "frame_cursors", "frame_styles" and "frame_style_pictures"; the macro must
// be used outside any namespace.
static void RegisterFrameResources()
{
    Q_INIT_RESOURCE(frame_icons);
    Q_INIT_RESOURCE(frame_cursors);
    Q_INIT_RESOURCE(frame_styles);
    Q_INIT_RESOURCE(frame_style_pictures);
}

namespace {

// The default style, used until the main window installs the resolver of the
// current theme: style 6 without the engine colours, which stay the engine's
// until a window chooses a style, and with the font codes left in place.
constexpr GUI::SStyleBase kDefaultBase = {100, 84, 70, false};

// Base scales each channel of the base colour, so the result keeps its tint. Grey scales the mean
// of the three channels, so texts come out neutral: base 100, 84, 70 has the mean 84, and factor
// 2.0 makes it a8a8a8. Fixed takes a ready string and uses the base only to choose between bright
// and dark.
enum class EInput { Base, Grey, Fixed };

struct SCode
{
    int group;
    const char *code;
    EInput input;
    // The factors count for Base and Grey rows only; Fixed rows hold 0 here.
    float bright;  // factors of a bright base ...
    float dark;    // ... and of a dark one
    // A Fixed row has to give both strings: a null one would put an empty value into the sheet.
    const char *fixedBright = nullptr;
    const char *fixedDark = nullptr;
};

// Within a group every code with a suffix comes before the bare code of its
// family, which is a prefix of the others.
constexpr SCode kCodes[] = {
    {GUI::StyleGroupBackground, "STYLE_BACKGROUND+9", EInput::Base, 0.89f, 1.0f},
    {GUI::StyleGroupBackground, "STYLE_BACKGROUND+6", EInput::Base, 0.86f, 0.8f},
    {GUI::StyleGroupBackground, "STYLE_BACKGROUND+5", EInput::Base, 0.85f, 0.65f},
    {GUI::StyleGroupBackground, "STYLE_BACKGROUND+4", EInput::Base, 0.84f, 0.6f},
    {GUI::StyleGroupBackground, "STYLE_BACKGROUND+3", EInput::Base, 0.83f, 0.55f},
    {GUI::StyleGroupBackground, "STYLE_BACKGROUND+2", EInput::Base, 0.82f, 0.5f},
    {GUI::StyleGroupBackground, "STYLE_BACKGROUND+1", EInput::Base, 0.81f, 0.45f},
    {GUI::StyleGroupBackground, "STYLE_BACKGROUND", EInput::Base, 0.8f, 0.4f},
    {GUI::StyleGroupBorder, "STYLE_BORDERCOLOR+3", EInput::Base, 0.73f, 0.38f},
    {GUI::StyleGroupBorder, "STYLE_BORDERCOLOR+2", EInput::Base, 0.72f, 0.37f},
    {GUI::StyleGroupBorder, "STYLE_BORDERCOLOR+1", EInput::Base, 0.71f, 0.36f},
    {GUI::StyleGroupBorder, "STYLE_BORDERCOLOR", EInput::Base, 0.7f, 0.25f},
    {GUI::StyleGroupBox, "STYLE_BOXCOLOR+1", EInput::Base, 0.91f, 0.51f},
    {GUI::StyleGroupBox, "STYLE_BOXCOLOR-1", EInput::Base, 0.89f, 0.49f},
    {GUI::StyleGroupBox, "STYLE_BOXCOLOR", EInput::Base, 0.9f, 0.5f},
    {GUI::StyleGroupProgressText, "STYLE_PROBARTEXTCOL", EInput::Fixed, 0.0f, 0.0f, "212121", "f1e7df"},
    // Text codes below the plain one are paler, those above stronger: on a
    // bright base paler text is lighter (a larger factor), on a dark one
    // darker. Disabled texts use -4, -8 and -9.
    {GUI::StyleGroupText, "STYLE_TEXTCOLOR-9", EInput::Grey, 0.49f, 1.55f},
    {GUI::StyleGroupText, "STYLE_TEXTCOLOR-8", EInput::Grey, 0.48f, 1.6f},
    {GUI::StyleGroupText, "STYLE_TEXTCOLOR-4", EInput::Grey, 0.44f, 1.8f},
    {GUI::StyleGroupText, "STYLE_TEXTCOLOR-1", EInput::Grey, 0.41f, 1.95f},
    {GUI::StyleGroupText, "STYLE_TEXTCOLOR+1", EInput::Grey, 0.39f, 2.05f},
    {GUI::StyleGroupText, "STYLE_TEXTCOLOR+2", EInput::Grey, 0.38f, 2.1f},
    {GUI::StyleGroupText, "STYLE_TEXTCOLOR", EInput::Grey, 0.4f, 2.0f},
    {GUI::StyleGroupSelect, "STYLE_SELECTCOLOR", EInput::Fixed, 0.0f, 0.0f, "7fff7f", "57af57"},
    {GUI::StyleGroupMain, "STYLE_MAINCOLOR-2", EInput::Base, 0.98f, 0.78f},
    {GUI::StyleGroupMain, "STYLE_MAINCOLOR-1", EInput::Base, 0.99f, 0.79f},
    {GUI::StyleGroupMain, "STYLE_MAINCOLOR+1", EInput::Base, 1.01f, 0.81f},
    {GUI::StyleGroupMain, "STYLE_MAINCOLOR+2", EInput::Base, 1.02f, 0.82f},
    {GUI::StyleGroupMain, "STYLE_MAINCOLOR+3", EInput::Base, 1.03f, 0.83f},
    {GUI::StyleGroupMain, "STYLE_MAINCOLOR+5", EInput::Base, 1.15f, 0.93f},
    {GUI::StyleGroupMain, "STYLE_MAINCOLOR", EInput::Base, 1.0f, 0.8f},
};

struct SRadius
{
    const char *code;
    const char *rounded;
    const char *square;
};

// The bare code stands last because the replacement is a plain text search: done first, it would
// turn "STYLE_BORDERRADIUS-3" into "6px-3", and the longer code would no longer be found.
constexpr SRadius kRadii[] = {
    {"STYLE_BORDERRADIUS-3", "4px", "0px"}, {"STYLE_BORDERRADIUS-2", "5px", "0px"},
    {"STYLE_BORDERRADIUS-1", "5px", "1px"}, {"STYLE_BORDERRADIUS+1", "6px", "6px"},
    {"STYLE_BORDERRADIUS", "6px", "1px"},
};

// The order in which the groups are replaced.
constexpr int kGroupOrder[] = {
    GUI::StyleGroupBackground, GUI::StyleGroupBorder,       GUI::StyleGroupEngineColours,
    GUI::StyleGroupBox,        GUI::StyleGroupProgressText, GUI::StyleGroupText,
    GUI::StyleGroupSelect,     GUI::StyleGroupMain,         GUI::StyleGroupRadius,
};

struct SFontSizes
{
    const char *menu;
    const char *tooltip;
    const char *headline;
    const char *spinBox;
};

// The font-size code is the row index, and ReplaceFontSizeCodes takes its upper limit from the
// table's length, so a new size can be appended but the existing rows must keep their places.
constexpr SFontSizes kFontSizes[] = {
    {"11px", "10px", "10px", "11px"},
    {"13px", "11px", "11px", "11px"},
    {"16px", "13px", "13px", "13px"},
};

struct SEngineColours
{
    // Equal to the factors of the bare STYLE_BACKGROUND code, 0.8 bright and 0.4 dark, so the
    // engine's background matches that colour in the sheets. A change to one needs the same change
    // to the other.
    float backgroundFactor;
    int highlight;
    float highlightOpacity;
    int line;
    int fill;
    int border;
};

constexpr SEngineColours kBrightEngineColours = {0.8f, 0xffffff, 0.09f, 0x5f5f5f, 0x7f7f7f, 0x4f4f4f};
constexpr SEngineColours kDarkEngineColours = {0.4f, 0xffffff, 0.09f, 0xafafaf, 0x9f9f9f, 0x2f2f2f};

// Clamping keeps a factor above 1 from spilling into the neighbouring channel once the three are
// packed into one number: 127 times 2.1 is 266 after truncation and becomes 255.
int ScaledChannel(int value, float factor)
{
    return std::clamp(static_cast<int>(static_cast<float>(value) * factor), 0, 255);
}

// Only the background follows the base colour; the other values come straight from the chosen
// table row.
void SetEngineColours(int r, int g, int b, const SEngineColours &colours)
{
    const float f = colours.backgroundFactor;
    MP_UI_SetBackgroundColor((ScaledChannel(r, f) << 16) + (ScaledChannel(g, f) << 8) + ScaledChannel(b, f));
    MP_UI_SetHighlightColor(colours.highlight);
    MP_UI_SetHighlightOpacity(colours.highlightOpacity);
    MP_UI_SetLineColor(colours.line);
    MP_UI_SetFillColor(colours.fill);
    MP_UI_SetBorderColor(colours.border);
}

QString ReplaceDefaultStyleCodes(const QString &styleSheet)
{
    return GUI::ReplaceStyleSheetCodefromColor(styleSheet, kDefaultBase.red, kDefaultBase.green, kDefaultBase.blue,
                                               kDefaultBase.rounded,
                                               GUI::StyleGroupAll & ~GUI::StyleGroupEngineColours);
}

// A function-local static is built on first use, so a resolver can be installed or asked for even
// while other static objects are still being initialised.
GUI::StyleSheetResolver &InstalledResolver()
{
    static GUI::StyleSheetResolver resolver;
    return resolver;
}

// The marked buttons' sheet; NORMAL_TOP and NORMAL_BOTTOM are the two stops
// of the normal background, the only difference between red and green. Rules
// for more states come later, so they win over the plain ones.
const char kMarkedButtonSheet[] =
    "QPushButton { background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 NORMAL_TOP, stop: 1 "
    "NORMAL_BOTTOM); border-width: 1px; border-style: solid; border-color: qlineargradient(x1: 0, y1: 0, x2: 0, "
    "y2: 1, stop: 0 #1f1f1f, stop: 1 #3f3f3f); border-radius: STYLE_BORDERRADIUS-1; color: #STYLE_TEXTCOLOR+1; }\n"
    "QPushButton:disabled { background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #STYLE_BACKGROUND+4, "
    "stop: 1 #STYLE_BACKGROUND+5); border-width: 1px; border-style: solid; border-color: qlineargradient(x1: 0, "
    "y1: 0, x2: 0, y2: 1, stop: 0 #STYLE_BORDERCOLOR+1, stop: 1 #STYLE_BORDERCOLOR+3); border-radius: "
    "STYLE_BORDERRADIUS-1; color: #STYLE_TEXTCOLOR-4; }\n"
    "QPushButton:hover { background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #STYLE_MAINCOLOR, stop: 1 "
    "#STYLE_MAINCOLOR+1); border: 1px solid #STYLE_MAINCOLOR+3; border-radius: STYLE_BORDERRADIUS-1; color: "
    "#STYLE_TEXTCOLOR+1; }\n"
    "QPushButton:checked { background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #STYLE_MAINCOLOR, stop: "
    "1 #STYLE_MAINCOLOR+1); border: 1px solid #STYLE_MAINCOLOR; border-radius: STYLE_BORDERRADIUS-1; color: "
    "#STYLE_TEXTCOLOR+1; }\n"
    "QPushButton:hover:checked { background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 "
    "#STYLE_MAINCOLOR+1, stop: 1 #STYLE_MAINCOLOR+3); border: 1px solid #STYLE_MAINCOLOR+3; border-radius: "
    "STYLE_BORDERRADIUS-1; color: #STYLE_TEXTCOLOR+1; }\n"
    "QPushButton:pressed { background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #STYLE_MAINCOLOR-2, "
    "stop: 1 #STYLE_MAINCOLOR-1); border-width: 1px; border-style: solid; border-color: qlineargradient(x1: 0, "
    "y1: 0, x2: 0, y2: 1, stop: 0 #STYLE_BORDERCOLOR+1, stop: 1 #STYLE_BORDERCOLOR+3); border-radius: "
    "STYLE_BORDERRADIUS-1; color: #STYLE_TEXTCOLOR+1; }\n";

// Fills in the two gradient stops and leaves the theme codes, which still have to pass through
// ReplaceStyleSheetCodes. The stops bring their own "#", whereas for the colour codes the "#"
// already stands in the sheet.
QString MarkedButtonStyleText(const char *top, const char *bottom)
{
    QString sheet = QString::fromLatin1(kMarkedButtonSheet);
    sheet.replace(QLatin1String("NORMAL_TOP"), QLatin1String(top));
    sheet.replace(QLatin1String("NORMAL_BOTTOM"), QLatin1String(bottom));
    return sheet;
}


} // namespace

namespace GUI {

// The fixed styles ignore the state's colour and corner choice. Code 3, with 191 in each channel,
// is the one fixed base that takes the bright factors.
SStyleBase StyleBaseOf(const SStyleState &state)
{
    switch (state.code) {
    case 0: return {88, 85, 101, false};
    case 1: return {100, 97, 75, false};
    case 2: return {101, 101, 101, false};
    case 3: return {191, 191, 191, false};
    case 4: return {79, 79, 100, false};
    case 5: return {100, 69, 69, false};
    case kFreeStyleCode:
        // Masking drops whatever lies above the low 24 bits. The colour 0x5f5f5f gives 95 in each
        // channel, a dark base.
        return {(state.colour >> 16) & 0xff, (state.colour >> 8) & 0xff, state.colour & 0xff, state.rounded};
    default: return {100, 84, 70, false};
    }
}

// The zero padding keeps a small red channel readable: 10, 0, 0 at factor 0.5 is 0x050000, which
// would otherwise print as "50000" and no longer be a six-digit colour.
QString RGBToHexString(int r, int g, int b, float factor)
{
    const int rgb = (ScaledChannel(r, factor) << 16) + (ScaledChannel(g, factor) << 8) + ScaledChannel(b, factor);
    return QStringLiteral("%1").arg(rgb, 6, 16, QLatin1Char('0'));
}

// Works on its own copy of the text. With the engine-colour group selected the call also acts
// outside the text, even when the text is empty.
QString ReplaceStyleSheetCodefromColor(QString styleSheet, int r, int g, int b, bool rounded, int groups)
{
    const int grey = (r + g + b) / 3;
    // The integer mean decides: 128, 128, 127 sums to 383, gives 127 and takes the dark factors,
    // while 128 in all three channels is already bright.
    const bool bright = grey > 127;
    for (const int group : kGroupOrder) {
        if ((groups & group) == 0)
            continue;
        if (group == StyleGroupEngineColours) {
            SetEngineColours(r, g, b, bright ? kBrightEngineColours : kDarkEngineColours);
            continue;
        }
        if (group == StyleGroupRadius) {
            for (const SRadius &radius : kRadii)
                styleSheet.replace(QLatin1String(radius.code),
                                   QLatin1String(rounded ? radius.rounded : radius.square));
            continue;
        }
        // Scanning the whole table for each group keeps the rows in their written order, on which
        // the rule of longer codes first depends.
        for (const SCode &code : kCodes) {
            if (code.group != group)
                continue;
            // Base 100, 84, 70 is dark, so STYLE_BACKGROUND takes 0.4 and gives 40, 33 and 28:
            // "#STYLE_BACKGROUND" becomes "#28211c".
            const float factor = bright ? code.bright : code.dark;
            QString value;
            switch (code.input) {
            case EInput::Base: value = RGBToHexString(r, g, b, factor); break;
            case EInput::Grey: value = RGBToHexString(grey, grey, grey, factor); break;
            case EInput::Fixed: value = QLatin1String(bright ? code.fixedBright : code.fixedDark); break;
            }
            styleSheet.replace(QLatin1String(code.code), value);
        }
    }
    return styleSheet;
}

QString ReplaceFontSizeCodes(QString styleSheet, int fontSizeCode)
{
    if (fontSizeCode < 0 || fontSizeCode >= static_cast<int>(std::size(kFontSizes)))
        return styleSheet;
    const SFontSizes &sizes = kFontSizes[fontSizeCode];
    // None of the four names is the beginning of another, so their order is free, unlike that of
    // the colour and radius codes.
    styleSheet.replace(QLatin1String("STYLE_FONTSIZEMENU"), QLatin1String(sizes.menu));
    styleSheet.replace(QLatin1String("STYLE_FONTSIZETOOLTIP"), QLatin1String(sizes.tooltip));
    styleSheet.replace(QLatin1String("STYLE_FONTSIZEHEADLINE"), QLatin1String(sizes.headline));
    styleSheet.replace(QLatin1String("STYLE_FONTSIZESPINBOX"), QLatin1String(sizes.spinBox));
    return styleSheet;
}

// Sets the engine's colours on each call, whatever the text contains, so resolving a sheet merely
// to preview a style also changes how the engine draws.
QString ReplaceStyleSheetCodes(const QString &styleSheet, const SStyleState &state)
{
    const SStyleBase base = StyleBaseOf(state);
    return ReplaceFontSizeCodes(
        ReplaceStyleSheetCodefromColor(styleSheet, base.red, base.green, base.blue, base.rounded, StyleGroupAll),
        state.fontSize);
}

void SetStyleSheetResolver(StyleSheetResolver resolver)
{
    InstalledResolver() = std::move(resolver);
}

// An installed resolver must not call this overload, or the two would call each other without end;
// the overload with a style state is the one it can build on.
QString ReplaceStyleSheetCodes(const QString &styleSheet)
{
    if (const StyleSheetResolver &resolver = InstalledResolver())
        return resolver(styleSheet);
    return ReplaceDefaultStyleCodes(styleSheet);
}

QString GreenButtonStyleText()
{
    return MarkedButtonStyleText("#6f8f6f", "#5f7f5f");
}

QString RedButtonStyleText()
{
    return MarkedButtonStyleText("#8f6f6f", "#7f5f5f");
}

// The text goes in as it stands, so markup inside it takes effect. The surrounding tags make Qt
// treat the tool tip as rich text, which it wraps when long.
QString RichToolTip(const QString &text)
{
    return QStringLiteral("<H3><p>") + text + QStringLiteral("</p></H3><p></p>");
}

QString ToolWindowToolTip(const QString &text)
{
#ifdef Q_OS_WIN
    return QStringLiteral("<H4><p>") + text + QStringLiteral("</p></H4><p></p>");
#else
    return RichToolTip(text);
#endif
}

// Registration has to come first: the ":/icons" paths do not exist before it. The first picture
// found, ".png" before ".xpm", becomes the fallback that fromTheme returns when the theme lacks
// the name. With neither picture the theme alone decides, and the icon may be null.
QIcon ThemeIcon(const QString &name)
{
    InitFrameResources();
    for (const char *suffix : {".png", ".xpm"}) {
        const QString path = QStringLiteral(":/icons/silk/16/") + name + QLatin1String(suffix);
        if (QFile::exists(path))
            return QIcon::fromTheme(name, QIcon(path));
    }
    return QIcon::fromTheme(name);
}

// The initialiser of the static runs once, even when several threads arrive together, so calling
// this before each use costs little more than a check.
void InitFrameResources()
{
    static const bool registered = [] {
        RegisterFrameResources();
        return true;
    }();
    (void)registered;
}

} // namespace GUI

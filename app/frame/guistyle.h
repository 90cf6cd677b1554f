#pragma once
// The look every window of the frame shares: the theme's style codes, the
// icons of the application's icon theme "silk" and the frame's resources.
//
// Style texts name theme colours by code ("#STYLE_BACKGROUND",
// "#STYLE_BORDERCOLOR+1", "#STYLE_TEXTCOLOR-4" ...) and are resolved when a
// widget is styled. The main window installs the resolver of the current
// theme; until then the default style resolves them, so every widget can be
// built and tested without a main window.

#include <QtCore/QString>
#include <QtGui/QIcon>

#include <functional>

namespace GUI {

// The groups of style codes. A replacement names the groups it resolves; the
// engine-colour group sets the engine's drawing colours instead of writing
// into the text.
enum EStyleCodeGroup : int {
    StyleGroupBackground = 0x1,
    StyleGroupBorder = 0x2,
    StyleGroupBox = 0x4,
    StyleGroupRadius = 0x8,
    StyleGroupText = 0x10,
    StyleGroupMain = 0x20,
    StyleGroupProgressText = 0x40,
    StyleGroupSelect = 0x80,
    StyleGroupEngineColours = 0x8000000,
    StyleGroupAll = 0x7fffffff,
};

// The interface style: one of the seven fixed styles (0..6) or the free style
// (99) with its own base colour and corner shape, and the font-size code.
struct SStyleState
{
    int code = 2;
    int colour = 0x5f5f5f;  // 0xRRGGBB, the base colour of the free style
    bool rounded = false;   // rounded corners, honoured by the free style only
    int fontSize = 1;       // 0, 1 or 2
};

// Base colour and corner shape of a style.
struct SStyleBase
{
    int red;
    int green;
    int blue;
    bool rounded;
};

inline constexpr int kFreeStyleCode = 99;

// The base of the state's style; an unknown code takes the base of style 6.
SStyleBase StyleBaseOf(const SStyleState &state);

// Six lower-case hexadecimal digits of the colour with every channel times
// the factor (single precision, truncated, clamped to 0..255).
QString RGBToHexString(int r, int g, int b, float factor);

// The text with the codes of the selected groups replaced for a base colour.
// A base brighter than mid-grey takes the factors of bright styles.
QString ReplaceStyleSheetCodefromColor(QString styleSheet, int r, int g, int b, bool rounded, int groups);

// The four font codes replaced for a font-size code; any other code leaves
// them in the text.
QString ReplaceFontSizeCodes(QString styleSheet, int fontSizeCode);

// Every code replaced for the style (all groups, engine colours included),
// then the font codes.
QString ReplaceStyleSheetCodes(const QString &styleSheet, const SStyleState &state);

using StyleSheetResolver = std::function<QString(const QString &styleSheet)>;

// Installs the resolver of the current theme; null returns to the default.
void SetStyleSheetResolver(StyleSheetResolver resolver);

// The style text with every style code replaced by its value: colours as six
// hexadecimal digits without "#", radii and font sizes in pixels.
QString ReplaceStyleSheetCodes(const QString &styleSheet);

// The marked push buttons, green for sending a result on, red for
// cancelling: one sheet, alike but for the normal background; their codes
// are not yet replaced.
QString GreenButtonStyleText();
QString RedButtonStyleText();

// Every tool tip of the program: the text as a heading,
// "<H3><p>" + text + "</p></H3><p></p>".
QString RichToolTip(const QString &text);

// The tool tips of the crop and region-geometry windows: RichToolTip, with
// the smaller heading "<H4>" in the Windows build.
QString ToolWindowToolTip(const QString &text);

// The icon of that name in the current icon theme; the frame's own picture of
// it (":/icons/silk/16/<name>") while no theme provides it.
QIcon ThemeIcon(const QString &name);

// Registers the frame's resources (icons, cursors). They live in a static
// library, where nothing else would pull their registration into a program;
// every frame class that uses them calls this before it does.
void InitFrameResources();

} // namespace GUI

#include "app/frame/guistyle.h"

#include <QtCore/QFile>

#include <algorithm>
#include <utility>

// The resources are compiled into this library as "frame_icons" and
// "frame_cursors"; the macro must be used outside any namespace.
static void RegisterFrameResources()
{
    Q_INIT_RESOURCE(frame_icons);
    Q_INIT_RESOURCE(frame_cursors);
}

namespace {

// Style codes of the default style, used until the main window installs the
// resolver of the current theme. The default base colour is dark, so these are
// the dark-base factors; codes with a suffix come before the bare code of their
// family, which is a prefix of them.

constexpr int kDefaultBaseRed = 100;
constexpr int kDefaultBaseGreen = 84;
constexpr int kDefaultBaseBlue = 70;

struct SColourCode
{
    const char *code;
    float factor;
    bool grey; // text colours scale the grey of the base instead of the base colour
};

constexpr SColourCode kDefaultColourCodes[] = {
    {"STYLE_BACKGROUND+9", 1.0f, false},  {"STYLE_BACKGROUND+6", 0.8f, false},
    {"STYLE_BACKGROUND+5", 0.65f, false}, {"STYLE_BACKGROUND+4", 0.6f, false},
    {"STYLE_BACKGROUND+3", 0.55f, false}, {"STYLE_BACKGROUND+2", 0.5f, false},
    {"STYLE_BACKGROUND+1", 0.45f, false}, {"STYLE_BACKGROUND", 0.4f, false},
    {"STYLE_BORDERCOLOR+3", 0.38f, false}, {"STYLE_BORDERCOLOR+2", 0.37f, false},
    {"STYLE_BORDERCOLOR+1", 0.36f, false}, {"STYLE_BORDERCOLOR", 0.25f, false},
    {"STYLE_BOXCOLOR+1", 0.51f, false},   {"STYLE_BOXCOLOR-1", 0.49f, false},
    {"STYLE_BOXCOLOR", 0.5f, false},      {"STYLE_TEXTCOLOR-9", 1.55f, true},
    {"STYLE_TEXTCOLOR-8", 1.6f, true},    {"STYLE_TEXTCOLOR-4", 1.8f, true},
    {"STYLE_TEXTCOLOR-1", 1.95f, true},   {"STYLE_TEXTCOLOR+1", 2.05f, true},
    {"STYLE_TEXTCOLOR+2", 2.1f, true},    {"STYLE_TEXTCOLOR", 2.0f, true},
    {"STYLE_MAINCOLOR-2", 0.78f, false},  {"STYLE_MAINCOLOR-1", 0.79f, false},
    {"STYLE_MAINCOLOR+1", 0.81f, false},  {"STYLE_MAINCOLOR+2", 0.82f, false},
    {"STYLE_MAINCOLOR+3", 0.83f, false},  {"STYLE_MAINCOLOR+5", 0.93f, false},
    {"STYLE_MAINCOLOR", 0.8f, false},
};

constexpr std::pair<const char *, const char *> kDefaultFixedCodes[] = {
    {"STYLE_PROBARTEXTCOL", "f1e7df"},
    {"STYLE_SELECTCOLOR", "57af57"},
    // The default style has square corners.
    {"STYLE_BORDERRADIUS-3", "0px"},
    {"STYLE_BORDERRADIUS-2", "0px"},
    {"STYLE_BORDERRADIUS-1", "1px"},
    {"STYLE_BORDERRADIUS+1", "6px"},
    {"STYLE_BORDERRADIUS", "1px"},
};

QString HexColour(int r, int g, int b, float factor)
{
    const auto channel = [factor](int value) {
        return std::clamp(static_cast<int>(static_cast<float>(value) * factor), 0, 255);
    };
    const int rgb = (channel(r) << 16) + (channel(g) << 8) + channel(b);
    return QStringLiteral("%1").arg(rgb, 6, 16, QLatin1Char('0'));
}

QString ReplaceDefaultStyleCodes(QString styleSheet)
{
    const int grey = (kDefaultBaseRed + kDefaultBaseGreen + kDefaultBaseBlue) / 3;
    for (const SColourCode &entry : kDefaultColourCodes) {
        const QString colour = entry.grey ? HexColour(grey, grey, grey, entry.factor)
                                          : HexColour(kDefaultBaseRed, kDefaultBaseGreen, kDefaultBaseBlue, entry.factor);
        styleSheet.replace(QLatin1String(entry.code), colour);
    }
    for (const auto &[code, value] : kDefaultFixedCodes)
        styleSheet.replace(QLatin1String(code), QLatin1String(value));
    return styleSheet;
}

GUI::StyleSheetResolver &InstalledResolver()
{
    static GUI::StyleSheetResolver resolver;
    return resolver;
}


} // namespace

namespace GUI {

void SetStyleSheetResolver(StyleSheetResolver resolver)
{
    InstalledResolver() = std::move(resolver);
}

QString ReplaceStyleSheetCodes(const QString &styleSheet)
{
    if (const StyleSheetResolver &resolver = InstalledResolver())
        return resolver(styleSheet);
    return ReplaceDefaultStyleCodes(styleSheet);
}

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

void InitFrameResources()
{
    static const bool registered = [] {
        RegisterFrameResources();
        return true;
    }();
    (void)registered;
}

} // namespace GUI

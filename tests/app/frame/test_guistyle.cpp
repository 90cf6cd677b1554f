// The frame's shared look: style codes and the icon theme "silk".
#include "app/frame/guistyle.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtGui/QColor>
#include <QtGui/QIcon>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

TEST(GuiStyle, DefaultStyleResolvesEveryCodeOfAText)
{
    const QString sheet = GUI::ReplaceStyleSheetCodes(
        QStringLiteral("QWidget { background: #STYLE_BACKGROUND+1; border: 1px solid #STYLE_BORDERCOLOR;"
                       " border-radius: STYLE_BORDERRADIUS; color: #STYLE_TEXTCOLOR-4; }"));
    EXPECT_FALSE(sheet.contains(QLatin1String("STYLE_"))) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(QLatin1String("border-radius: 1px")));
}

// How far a resolved colour code lies from the background, in grey levels.
int DistanceToBackground(const QString &code, const GUI::SStyleState &state)
{
    const auto grey = [&state](const QString &c) {
        const QColor colour(GUI::ReplaceStyleSheetCodes(QStringLiteral("#") + c, state));
        return (colour.red() + colour.green() + colour.blue()) / 3;
    };
    return std::abs(grey(code) - grey(QStringLiteral("STYLE_BACKGROUND")));
}

// Disabled text (labels and check boxes, buttons, menu entries) stands out
// less from the background than enabled text, in bright styles as in dark.
TEST(GuiStyle, DisabledTextIsPalerThanEnabledTextInEveryStyle)
{
    struct SStyle
    {
        const char *name;
        GUI::SStyleState state;
    };
    std::vector<SStyle> styles;
    for (int code = 0; code <= 6; ++code)
        styles.push_back({"fixed", {code, 0, false, 1}});
    styles.push_back({"free bright", {GUI::kFreeStyleCode, 0xe8e4dc, false, 1}});
    styles.push_back({"free dark", {GUI::kFreeStyleCode, 0x303030, true, 1}});
    int bright = 0;
    for (const SStyle &s : styles) {
        SCOPED_TRACE(std::string(s.name) + " " + std::to_string(s.state.code));
        const GUI::SStyleBase base = GUI::StyleBaseOf(s.state);
        bright += (base.red + base.green + base.blue) / 3 > 127;
        const int enabled = DistanceToBackground(QStringLiteral("STYLE_TEXTCOLOR"), s.state);
        for (const char *disabled : {"STYLE_TEXTCOLOR-9", "STYLE_TEXTCOLOR-8", "STYLE_TEXTCOLOR-4",
                                     "STYLE_TEXTCOLOR-1"})
            EXPECT_LT(DistanceToBackground(QString::fromLatin1(disabled), s.state), enabled) << disabled;
        // and the stronger codes stand out more.
        for (const char *stronger : {"STYLE_TEXTCOLOR+1", "STYLE_TEXTCOLOR+2"})
            EXPECT_GE(DistanceToBackground(QString::fromLatin1(stronger), s.state), enabled) << stronger;
    }
    EXPECT_GE(bright, 2) << "the table holds bright styles";
}

TEST(GuiStyle, IconThemeSilkFindsTheFrameIcons)
{
    GUI::InitFrameResources();
    ASSERT_TRUE(QFile::exists(QStringLiteral(":/icons/silk/index.theme")));
    const QStringList paths = QIcon::themeSearchPaths();
    const QString name = QIcon::themeName();
    QIcon::setThemeSearchPaths({QStringLiteral(":/icons")});
    QIcon::setThemeName(QStringLiteral("silk"));
    EXPECT_TRUE(QIcon::hasThemeIcon(QStringLiteral("ProgressWait")));
    EXPECT_FALSE(QIcon::fromTheme(QStringLiteral("ProgressStop")).pixmap(16, 16).isNull());
    QIcon::setThemeName(name);
    QIcon::setThemeSearchPaths(paths);
    // Without the theme the frame's own copy stands in.
    EXPECT_FALSE(GUI::ThemeIcon(QStringLiteral("ProgressContinue")).isNull());
    EXPECT_TRUE(GUI::ThemeIcon(QStringLiteral("NoSuchIcon")).isNull());
}

} // namespace

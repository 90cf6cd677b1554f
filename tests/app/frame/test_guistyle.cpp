// The frame's shared look: style codes and the icon theme "silk".
#include "app/frame/guistyle.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtGui/QIcon>

namespace {

TEST(GuiStyle, DefaultStyleResolvesEveryCodeOfAText)
{
    const QString sheet = GUI::ReplaceStyleSheetCodes(
        QStringLiteral("QWidget { background: #STYLE_BACKGROUND+1; border: 1px solid #STYLE_BORDERCOLOR;"
                       " border-radius: STYLE_BORDERRADIUS; color: #STYLE_TEXTCOLOR-4; }"));
    EXPECT_FALSE(sheet.contains(QLatin1String("STYLE_"))) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(QLatin1String("border-radius: 1px")));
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

// The interface style: style codes and their colours for every style, the
// engine's drawing colours, font sizes and corners, the fixed sheets, the style
// and font-size menus, the style file (also with encoded values), and the
// icons the window asks for.
#include "app/mainwindow/orvstyle.h"

#include "engine/core/MP_calc_settings.h"
#include "tests/support/settingsfile.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <set>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Checks the path from a style state to finished style sheets: a state gives a base colour and
// corner kind, the codes in a sheet are replaced by shades of that base, and the resolved sheet
// lands on widgets, menus and buttons. Tables of literal expected values pin the arithmetic, and
// the later tests cover the settings file and the icon pictures. The replacement also writes the
// engine's drawing colours, which are shared by the whole process, as are the application style,
// the installed resolver and the icon theme. Tests that depend on such state therefore set it
// first, and those that change the resolver or the theme put it back.
QString Replaced(const QString &code, int r, int g, int b, bool rounded = false)
{
    return GUI::ReplaceStyleSheetCodefromColor(code, r, g, b, rounded, GUI::StyleGroupAll);
}

// One base colour, the text to replace and the text that must come out. The colour codes give six
// hex digits without a number sign, which the sheet supplies itself.
struct SCodeCase
{
    int r, g, b;
    const char *code;
    const char *expected;
};

class StyleCodeTable : public ::testing::TestWithParam<SCodeCase> {};

TEST_P(StyleCodeTable, CodeBecomesItsColour)
{
    const SCodeCase &c = GetParam();
    // The code is printed on failure, because the parameter alone would not show which row of the
    // long table broke.
    EXPECT_EQ(Replaced(QString::fromLatin1(c.code), c.r, c.g, c.b), QString::fromLatin1(c.expected)) << c.code;
}

// The expected values are products cut off, not rounded. In the dark row 88, 85, 101 the
// background is 0.4 of the base: 35.2, 34 and 40.4 become 23, 22 and 28 in hex. With 20, 22, 24
// the products 8, 8.8 and 9.6 give 080809. The main colour is 0.8 of a dark base but the full
// bright one, hence 127 giving 101 (65) and 128 staying 128 (80).
INSTANTIATE_TEST_SUITE_P(
    Styles, StyleCodeTable,
    ::testing::Values(
        // style 0, a dark base (d = 91)
        SCodeCase{88, 85, 101, "STYLE_BACKGROUND", "232228"}, SCodeCase{88, 85, 101, "STYLE_BACKGROUND+9", "585565"},
        SCodeCase{88, 85, 101, "STYLE_BORDERCOLOR", "161519"}, SCodeCase{88, 85, 101, "STYLE_BOXCOLOR", "2c2a32"},
        SCodeCase{88, 85, 101, "STYLE_TEXTCOLOR", "b6b6b6"}, SCodeCase{88, 85, 101, "STYLE_TEXTCOLOR-4", "a3a3a3"},
        SCodeCase{88, 85, 101, "STYLE_MAINCOLOR", "464450"}, SCodeCase{88, 85, 101, "STYLE_MAINCOLOR+5", "514f5d"},
        SCodeCase{88, 85, 101, "STYLE_PROBARTEXTCOL", "f1e7df"}, SCodeCase{88, 85, 101, "STYLE_SELECTCOLOR", "57af57"},
        // style 3, a bright base
        SCodeCase{191, 191, 191, "STYLE_BACKGROUND", "989898"}, SCodeCase{191, 191, 191, "STYLE_BORDERCOLOR", "858585"},
        SCodeCase{191, 191, 191, "STYLE_TEXTCOLOR", "4c4c4c"}, SCodeCase{191, 191, 191, "STYLE_MAINCOLOR", "bfbfbf"},
        SCodeCase{191, 191, 191, "STYLE_MAINCOLOR+5", "dbdbdb"},
        SCodeCase{191, 191, 191, "STYLE_PROBARTEXTCOL", "212121"},
        SCodeCase{191, 191, 191, "STYLE_SELECTCOLOR", "7fff7f"},
        // d = 127 counts as dark, d = 128 as bright
        SCodeCase{127, 127, 127, "STYLE_MAINCOLOR", "656565"}, SCodeCase{128, 128, 128, "STYLE_MAINCOLOR", "808080"},
        // single precision: 100 x 0.65 gives 65
        SCodeCase{100, 100, 100, "STYLE_BACKGROUND+5", "414141"},
        // white clamps, black stays black but for the fixed colours
        SCodeCase{255, 255, 255, "STYLE_MAINCOLOR+5", "ffffff"}, SCodeCase{0, 0, 0, "STYLE_BACKGROUND", "000000"},
        SCodeCase{0, 0, 0, "STYLE_TEXTCOLOR+2", "000000"}, SCodeCase{0, 0, 0, "STYLE_PROBARTEXTCOL", "f1e7df"},
        SCodeCase{0, 0, 0, "STYLE_SELECTCOLOR", "57af57"},
        // leading zeros stay; a suffixed code is never split
        SCodeCase{20, 22, 24, "STYLE_BACKGROUND", "080809"},
        SCodeCase{88, 85, 101, "#STYLE_BACKGROUND+2;", "#2c2a32;"},
        SCodeCase{88, 85, 101, "STYLE_UNKNOWN", "STYLE_UNKNOWN"}));

struct SHexCase
{
    int r, g, b;
    // Multiplies each channel before it is limited to 0 to 255: 200 times 2 is 400 and ends as ff,
    // while -5 ends as 00.
    float factor;
    const char *expected;
};

class HexTable : public ::testing::TestWithParam<SHexCase> {};

TEST_P(HexTable, SixLowerCaseDigits)
{
    const SHexCase &c = GetParam();
    EXPECT_EQ(GUI::RGBToHexString(c.r, c.g, c.b, c.factor), QString::fromLatin1(c.expected));
}

// The row with 0.65 depends on single precision. The float nearest to 0.65 is slightly smaller,
// but its float product with 100 rounds to 65, which is 41 in hex. The same product in double
// precision would be cut to 64 and give 40.
INSTANTIATE_TEST_SUITE_P(Hex, HexTable,
                         ::testing::Values(SHexCase{10, 11, 12, 1.0f, "0a0b0c"}, SHexCase{255, 0, 0, 1.0f, "ff0000"},
                                           SHexCase{200, 200, 200, 2.0f, "ffffff"},
                                           SHexCase{100, 100, 100, 0.65f, "414141"},
                                           SHexCase{-5, 0, 0, 1.0f, "000000"}));

struct SBaseCase
{
    // The fields stand in the order code, colour, rounded corners, font size code.
    GUI::SStyleState state;
    int r, g, b;
    bool rounded;
};

class StyleBaseTable : public ::testing::TestWithParam<SBaseCase> {};

TEST_P(StyleBaseTable, CodeGivesBaseAndCorners)
{
    const SBaseCase &c = GetParam();
    const GUI::SStyleBase base = GUI::StyleBaseOf(c.state);
    EXPECT_EQ(base.red, c.r);
    EXPECT_EQ(base.green, c.g);
    EXPECT_EQ(base.blue, c.b);
    EXPECT_EQ(base.rounded, c.rounded);
}

// The colour and the rounded flag count only with code 99: the rows 0 to 6 ask for rounded corners
// and get none. An unknown code such as 42 gives the same base as 6. For 99 the colour is split
// into its bytes, 0x123456 into 0x12, 0x34 and 0x56.
INSTANTIATE_TEST_SUITE_P(
    Bases, StyleBaseTable,
    ::testing::Values(SBaseCase{{0, 0, true, 1}, 88, 85, 101, false}, SBaseCase{{1, 0, true, 1}, 100, 97, 75, false},
                      SBaseCase{{2, 0, true, 1}, 101, 101, 101, false},
                      SBaseCase{{3, 0, true, 1}, 191, 191, 191, false},
                      SBaseCase{{4, 0, true, 1}, 79, 79, 100, false}, SBaseCase{{5, 0, true, 1}, 100, 69, 69, false},
                      SBaseCase{{6, 0, true, 1}, 100, 84, 70, false}, SBaseCase{{42, 0, true, 1}, 100, 84, 70, false},
                      SBaseCase{{99, 0x123456, true, 1}, 0x12, 0x34, 0x56, true},
                      SBaseCase{{99, 0x123456, false, 1}, 0x12, 0x34, 0x56, false}));

struct SRadiusCase
{
    GUI::SStyleState state;
    const char *expected;
};

class RadiusTable : public ::testing::TestWithParam<SRadiusCase> {};

TEST_P(RadiusTable, CornersFollowTheStyle)
{
    const SRadiusCase &c = GetParam();
    // The bare code is the beginning of the four others. If it were replaced first, the -3 variant
    // would end as 6px-3 in the rounded style, so having them together in one text tests the order
    // of replacement.
    const QString codes = QStringLiteral(
        "STYLE_BORDERRADIUS-3 STYLE_BORDERRADIUS-2 STYLE_BORDERRADIUS-1 STYLE_BORDERRADIUS+1 STYLE_BORDERRADIUS");
    EXPECT_EQ(GUI::ReplaceStyleSheetCodes(codes, c.state), QString::fromLatin1(c.expected));
}

// Only code 99 with the flag set gives the larger radii. The +1 variant is 6px in both kinds, so a
// sheet can use it for corners that stay round in the square styles.
INSTANTIATE_TEST_SUITE_P(Corners, RadiusTable,
                         ::testing::Values(SRadiusCase{{0, 0, true, 1}, "0px 0px 1px 6px 1px"},
                                           SRadiusCase{{3, 0, true, 1}, "0px 0px 1px 6px 1px"},
                                           SRadiusCase{{99, 0x646464, true, 1}, "4px 5px 5px 6px 6px"},
                                           SRadiusCase{{99, 0x646464, false, 1}, "0px 0px 1px 6px 1px"}));

struct SFontCase
{
    int fontSize;
    const char *expected;
};

class FontSizeTable : public ::testing::TestWithParam<SFontCase> {};

TEST_P(FontSizeTable, FontCodesFollowTheCode)
{
    const SFontCase &c = GetParam();
    const QString codes =
        QStringLiteral("STYLE_FONTSIZEMENU STYLE_FONTSIZETOOLTIP STYLE_FONTSIZEHEADLINE STYLE_FONTSIZESPINBOX");
    EXPECT_EQ(GUI::ReplaceStyleSheetCodes(codes, {2, 0, false, c.fontSize}), QString::fromLatin1(c.expected));
}

// There are three sizes, 0 to 2. For 3 the codes stay in the text unchanged instead of falling
// back to some size.
INSTANTIATE_TEST_SUITE_P(
    Fonts, FontSizeTable,
    ::testing::Values(SFontCase{0, "11px 10px 10px 11px"}, SFontCase{1, "13px 11px 11px 11px"},
                      SFontCase{2, "16px 13px 13px 13px"},
                      SFontCase{3, "STYLE_FONTSIZEMENU STYLE_FONTSIZETOOLTIP STYLE_FONTSIZEHEADLINE "
                                   "STYLE_FONTSIZESPINBOX"}));

struct SEngineCase
{
    GUI::SStyleState state;
    // Colours as 0xRRGGBB numbers. The background is the same shade that STYLE_BACKGROUND gives as
    // text for this style, for example 232228 for code 0.
    int background, highlight, line, fill, border;
};

class EngineColourTable : public ::testing::TestWithParam<SEngineCase> {};

TEST_P(EngineColourTable, ReplacingSetsTheEngineColours)
{
    const SEngineCase &c = GetParam();
    // These values are process-wide, so they are first set to something no row expects. Otherwise
    // a colour left by the row before could pass the check.
    MP_UI_SetBackgroundColor(0x010203);
    MP_UI_SetHighlightOpacity(0.5f);
    // The returned text is dropped on purpose. The call is made for its side effect on the
    // engine's colours.
    GUI::ReplaceStyleSheetCodes(QString(), c.state);
    EXPECT_EQ(MP_UI_GetBackgroundColor(), c.background);
    EXPECT_EQ(MP_UI_GetHighlightColor(), c.highlight);
    EXPECT_FLOAT_EQ(MP_UI_GetHighlightOpacity(), 0.09f);
    EXPECT_EQ(MP_UI_GetLineColor(1), c.line);
    EXPECT_EQ(MP_UI_GetFillColor(), c.fill);
    EXPECT_EQ(MP_UI_GetBorderColor(), c.border);
}

INSTANTIATE_TEST_SUITE_P(Engine, EngineColourTable,
                         ::testing::Values(SEngineCase{{0, 0, false, 1}, 0x232228, 0xffffff, 0xafafaf, 0x9f9f9f, 0x2f2f2f},
                                           SEngineCase{{3, 0, false, 1}, 0x989898, 0xffffff, 0x5f5f5f, 0x7f7f7f, 0x4f4f4f}));

TEST(Theming, EngineColoursOnlyWithTheirGroup)
{
    // A marker colour that must survive the next call, in which only the engine group is masked
    // out.
    MP_UI_SetBackgroundColor(0x010203);
    GUI::ReplaceStyleSheetCodefromColor(QStringLiteral("#STYLE_BACKGROUND"), 88, 85, 101, false,
                                        GUI::StyleGroupAll & ~GUI::StyleGroupEngineColours);
    EXPECT_EQ(MP_UI_GetBackgroundColor(), 0x010203);
    // With the main group alone, the background code stays as text while the main colour is
    // resolved: 0.8 of 88, 85, 101 cut to 70, 68, 80, which is 464450.
    EXPECT_EQ(GUI::ReplaceStyleSheetCodefromColor(QStringLiteral("#STYLE_BACKGROUND #STYLE_MAINCOLOR"), 88, 85,
                                                  101, false, GUI::StyleGroupMain),
              QStringLiteral("#STYLE_BACKGROUND #464450"));
}

TEST(Theming, ApplicationSheetResolvesEveryCodeForEveryStyle)
{
    for (const int code : {0, 1, 2, 3, 4, 5, 6, 99}) {
        for (const int fontSize : {0, 1, 2}) {
            // The colour matters for code 99 only, but passing it with the others does no harm. A
            // leftover STYLE_ would reach the widget as an invalid value, so one search for the
            // prefix covers the whole sheet.
            const QString sheet = OrvStyle::ApplicationStyleSheet({code, 0x336699, true, fontSize});
            ASSERT_FALSE(sheet.isEmpty());
            EXPECT_FALSE(sheet.contains(QLatin1String("STYLE_"))) << code << " " << fontSize;
        }
    }
    const QString sheet = OrvStyle::ApplicationStyleSheet({2, 0, false, 2});
    EXPECT_TRUE(sheet.contains(QLatin1String("font: bold 16px"))) << "menu font of size code 2";
}

TEST(Theming, ApplyingTheSheetSetsItOnTheWindow)
{
    QWidget window;
    ASSERT_TRUE(OrvStyle::ApplyApplicationStyleSheet(&window, {0, 0, false, 1}));
    EXPECT_TRUE(window.styleSheet().contains(QLatin1String("#232228")));
    // Without a window there is nothing to style, and the return value has to say so.
    EXPECT_FALSE(OrvStyle::ApplyApplicationStyleSheet(nullptr, {0, 0, false, 1}));
}

// The tool bar's pictures are mostly white and grey. The framework greyed a
// disabled one against the dark window colour and left it as it was, so
// "RAW adjust" or the start page's browser button, which can do nothing in
// this edition, looked like the buttons that can.
TEST(Theming, DisabledButtonsShowTheirIconFaded)
{
    QPixmap picture(16, 16);
    // A white picture makes the enabled icon's grey value exactly 255, whatever the style's
    // background is.
    picture.fill(Qt::white);
    const QIcon icon(picture);
    // Code 3 has a bright base, 0 and 6 have dark ones, so fading is tested towards both kinds of
    // background.
    for (const int code : {0, 3, 6}) {
        QWidget window;
        ASSERT_TRUE(OrvStyle::ApplyApplicationStyleSheet(&window, {code, 0, false, 1}));
        auto *layout = new QHBoxLayout(&window);
        QToolButton *buttons[2] = {new QToolButton(&window), new QToolButton(&window)};
        for (QToolButton *button : buttons) {
            button->setIcon(icon);
            button->setIconSize(QSize(16, 16));
            // In a 28 pixel button a centred 16 pixel icon covers about 6 to 21. Pixel 14 is
            // therefore inside the picture and pixel 1 beside it, on the button's own background.
            button->setFixedSize(28, 28);
            layout->addWidget(button);
        }
        buttons[1]->setEnabled(false);
        window.show();
        const QRgb enabled = buttons[0]->grab().toImage().pixel(14, 14);
        const QRgb disabled = buttons[1]->grab().toImage().pixel(14, 14);
        const QRgb background = buttons[1]->grab().toImage().pixel(1, 14);
        EXPECT_EQ(qGray(enabled), 255) << code;
        // Most of the way from the picture towards the button's background.
        EXPECT_LT(std::abs(qGray(disabled) - qGray(background)), std::abs(qGray(enabled) - qGray(background)) / 2)
            << code << ": enabled " << qGray(enabled) << ", disabled " << qGray(disabled) << ", background "
            << qGray(background);
    }
    // Applying the sheet again keeps the one style.
    const QStyle *style = QApplication::style();
    QWidget again;
    ASSERT_TRUE(OrvStyle::ApplyApplicationStyleSheet(&again, {2, 0, false, 1}));
    // The same pointer means that a second application did not build another style, which would
    // otherwise happen each time the user changes the style.
    EXPECT_EQ(QApplication::style(), style);
}

TEST(Theming, PicturesOfTheSheetExist)
{
    // The paths beginning with a colon lead into the compiled-in resources, which have to be
    // registered before they can be found.
    GUI::InitFrameResources();
    const QString sheet = OrvStyle::ApplicationStyleSheet({2, 0, false, 1});
    const QRegularExpression url(QStringLiteral("url\\(([^)]*)\\)"));
    int count = 0;
    for (auto it = url.globalMatch(sheet); it.hasNext(); ++count) {
        const QString path = it.next().captured(1);
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    }
    // Without this a sheet with no matching url would skip the loop and pass with nothing checked.
    EXPECT_GT(count, 0);
    for (const char *name : {":/checkbox_checked.png", ":/checkbox_unchecked.png", ":/checkbox_checked_hover.png",
                             ":/checkbox_unchecked_hover.png", ":/checkbox_checked_pressed.png",
                             ":/checkbox_unchecked_pressed.png", ":/checkbox_checked_disabled.png",
                             ":/checkbox_unchecked_disabled.png", ":/combobox_downarrow.png",
                             ":/combobox_downarrow_on.png"})
        EXPECT_FALSE(QIcon(QString::fromLatin1(name)).pixmap(13, 13).isNull()) << name;
}

TEST(Theming, FixedSheetsAreResolvedAndDiffer)
{
    const GUI::SStyleState state{0, 0, false, 2};
    // Although the state carries font size code 2, for which the application's menu font is 16px,
    // this menu keeps 11px: its size is fixed and does not follow the setting.
    const QString menu = OrvStyle::SendToMenuStyleSheet(state);
    EXPECT_FALSE(menu.contains(QLatin1String("STYLE_")));
    EXPECT_TRUE(menu.contains(QLatin1String("font: bold 11px")));
    const QString red = OrvStyle::RedButtonStyleSheet(state);
    const QString green = OrvStyle::GreenButtonStyleSheet(state);
    EXPECT_FALSE(red.contains(QLatin1String("STYLE_")));
    EXPECT_TRUE(red.contains(QLatin1String("#8f6f6f")));
    EXPECT_TRUE(green.contains(QLatin1String("#6f8f6f")));
    QString normalised = green;
    // Turns the two green shades into their red counterparts. If the texts are then equal, the two
    // sheets differ in nothing but these colours, so a change to one layout must be made to the
    // other as well.
    normalised.replace(QLatin1String("#6f8f6f"), QLatin1String("#8f6f6f"))
        .replace(QLatin1String("#5f7f5f"), QLatin1String("#7f5f5f"));
    EXPECT_EQ(normalised, red);

    QPushButton button;
    OrvStyle::SetButtonStyleRed(&button, state);
    EXPECT_EQ(button.styleSheet(), red);
    OrvStyle::SetButtonStyleGreen(&button, state);
    EXPECT_EQ(button.styleSheet(), green);
    OrvStyle::SetButtonStyleRed(nullptr, state);  // ignored
    QMenu sendTo;
    OrvStyle::StyleSendToMenu(&sendTo, state);
    EXPECT_EQ(sendTo.styleSheet(), menu);
}

// The checked index is the style code plus one, because index 0 belongs to the free style 99. The
// number in the title is also the code plus one.
struct SMenuCase
{
    int code;
    int checked;  // index of the checked action, -1 for none
    const char *title;
};

class StyleMenuTable : public ::testing::TestWithParam<SMenuCase> {};

TEST_P(StyleMenuTable, TitleIconAndCheckMark)
{
    const SMenuCase &c = GetParam();
    QMenu menu(QStringLiteral("Styles..."));
    std::array<std::unique_ptr<QAction>, 8> owned;
    std::array<QAction *, 8> actions{};
    for (std::size_t i = 0; i < owned.size(); ++i) {
        owned[i] = std::make_unique<QAction>(QString());
        owned[i]->setCheckable(true);
        // All actions start out checked, so the update has to clear the seven others as well as
        // set its own.
        owned[i]->setChecked(true);
        actions[i] = owned[i].get();
    }
    OrvStyle::UpdateStyleMenu(&menu, actions, c.code);
    EXPECT_EQ(menu.title(), QString::fromLatin1(c.title));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(actions[i]->isChecked(), i == c.checked) << i;
    // A code without an entry, such as 7, leaves the menu without icon, check mark or title
    // suffix.
    EXPECT_EQ(menu.icon().isNull(), c.checked < 0);
}

INSTANTIATE_TEST_SUITE_P(Menus, StyleMenuTable,
                         ::testing::Values(SMenuCase{0, 1, "Styles... (StyleSheet 1)"},
                                           SMenuCase{3, 4, "Styles... (StyleSheet 4)"},
                                           SMenuCase{6, 7, "Styles... (StyleSheet 7)"},
                                           SMenuCase{99, 0, "Styles... (StyleSheet free)"},
                                           SMenuCase{7, -1, "Styles..."}));

TEST(Theming, FontSizeMenuChecksTheCurrentCode)
{
    // 5 lies outside the three sizes: no action may be checked and the menu gets no icon. Unlike
    // the style menu, this one keeps its title in each case.
    for (const int code : {0, 1, 2, 5}) {
        QMenu menu(QStringLiteral("Fontsize..."));
        QAction a(QStringLiteral("Fontsize 1")), b(QStringLiteral("Fontsize 2")), c(QStringLiteral("Fontsize 3"));
        const std::array<QAction *, 3> actions = {&a, &b, &c};
        for (QAction *action : actions)
            action->setCheckable(true);
        OrvStyle::UpdateFontSizeMenu(&menu, actions, code);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(actions[i]->isChecked(), i == code) << code;
        EXPECT_EQ(menu.title(), QStringLiteral("Fontsize..."));
        EXPECT_EQ(menu.icon().isNull(), code > 2);
    }
}

TEST(Theming, StyleFileReadersAndWriter)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // The folder does not exist yet, so the first read finds no file and the write has to create
    // the path.
    const QString file = OrvStyle::StyleSettingsFile(home.path() + QStringLiteral("/Acutix Pro/"));
    // first start
    GUI::SStyleState state = OrvStyle::ReadStyleState(file);
    // A missing file gives the start values: code 2, colour 0x5f5f5f, square corners and size code
    // 1. These differ from the zeros given below for a file that exists but lacks the keys.
    EXPECT_EQ(state.code, 2);
    EXPECT_EQ(state.colour, 0x5f5f5f);
    EXPECT_FALSE(state.rounded);
    EXPECT_EQ(state.fontSize, 1);
    // round trip, the folder is created
    OrvStyle::WriteStyleState(file, {99, 0x123456, true, 2});
    // The new values differ from the start values in all four fields, so a value that was not
    // written would show.
    state = OrvStyle::ReadStyleState(file);
    EXPECT_EQ(state.code, 99);
    EXPECT_EQ(state.colour, 0x123456);
    EXPECT_TRUE(state.rounded);
    EXPECT_EQ(state.fontSize, 2);
    // a file without the keys gives zeros
    QFile plain(file);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Replaces the whole content with a single key that stands before any section header, which
    // must still be read as the style code.
    plain.write("stylecode=4\n");
    plain.close();
    state = OrvStyle::ReadStyleState(file);
    EXPECT_EQ(state.code, 4);
    EXPECT_EQ(state.colour, 0);
    EXPECT_FALSE(state.rounded);
    EXPECT_EQ(state.fontSize, 0);
}

// A style file holding an encoded value (QSettings would decode it, nested
// deep enough to exhaust its stack): that key reads as missing, the others as
// written, and writing the style over the file drops the encoded values but
// keeps the keys it does not know.
TEST(Theming, StyleFileWithEncodedValues)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString file = OrvStyle::StyleSettingsFile(home.path() + QStringLiteral("/Acutix Pro/"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    // Nested deeply enough that decoding it level by level would run out of stack, so a reader
    // that decodes it crashes the test instead of merely giving a wrong value.
    const QByteArray hostile = testsupport::NestedVariantLists(25000);
    const GUI::SStyleState written = {99, 0x123456, true, 2};
    const GUI::SStyleState missing = {0, 0, false, 0};  // a file without the keys

    // The order has to match the values array below and the index comparisons after the read,
    // since hostileKey selects from all of them.
    const char *const keys[] = {"stylecode", "stylecolor", "styleborder", "stylefontsize"};
    for (int hostileKey = 0; hostileKey < 4; ++hostileKey) {
        SCOPED_TRACE(keys[hostileKey]);
        QByteArray content = "[General]\n";
        // The colour is stored in decimal: 1193046 is 0x123456.
        const QByteArray values[] = {"99", "1193046", "true", "2"};
        for (int k = 0; k < 4; ++k)
            content += QByteArray(keys[k]) + '=' + (k == hostileKey ? hostile : values[k]) + '\n';
        // An unknown plain key and an encoded value in a foreign section. The first must survive
        // the rewrite, the second must be gone.
        content += "kept=1\n[Other]\nnested=" + hostile + "\n";
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(out.write(content), content.size());
        // Closed before the read, so that the buffered content is really in the file.
        out.close();

        const GUI::SStyleState state = OrvStyle::ReadStyleState(file);
        // Only the encoded key falls back to zero. The three others must keep their written
        // values, so one bad entry does not cost the user the rest of the style.
        EXPECT_EQ(state.code, hostileKey == 0 ? missing.code : written.code);
        EXPECT_EQ(state.colour, hostileKey == 1 ? missing.colour : written.colour);
        EXPECT_EQ(state.rounded, hostileKey == 2 ? missing.rounded : written.rounded);
        EXPECT_EQ(state.fontSize, hostileKey == 3 ? missing.fontSize : written.fontSize);

        // The round trip: what is written over the file reads back.
        OrvStyle::WriteStyleState(file, {4, 0x654321, false, 0});
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        // The settings format marks encoded values with @Variant, so its absence shows that none
        // is left in any section.
        EXPECT_FALSE(out.readAll().contains("@Variant"));
        out.close();
        const GUI::SStyleState back = OrvStyle::ReadStyleState(file);
        EXPECT_EQ(back.code, 4);
        EXPECT_EQ(back.colour, 0x654321);
        EXPECT_FALSE(back.rounded);
        EXPECT_EQ(back.fontSize, 0);
        // QSettings would decode such values itself, so it is used here only after the rewrite has
        // dropped them.
        const QSettings settings(file, QSettings::IniFormat);
        EXPECT_EQ(settings.value(QStringLiteral("kept")).toInt(), 1);
        EXPECT_FALSE(settings.contains(QStringLiteral("Other/nested")));
    }
}

// A named pipe in the style file's place is not opened: opening one blocks
// until something writes to it. The test plays the writer whenever a reader
// waits at the pipe, so a reader that opens it is counted instead of hanging.
TEST(Theming, StyleFileThatIsANamedPipeIsNotOpened)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString file = OrvStyle::StyleSettingsFile(home.path() + QStringLiteral("/Acutix Pro/"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    const QByteArray name = QFile::encodeName(file);
    ASSERT_EQ(::mkfifo(name.constData(), 0600), 0);

    // Shared between the two threads and therefore atomic. The state is a plain object and is read
    // only after the join.
    std::atomic<bool> done{false};
    GUI::SStyleState state;
    // Reading happens in its own thread, because a reader that opened the pipe would block and
    // could then not be released by the test.
    std::thread reader([&] {
        state = OrvStyle::ReadStyleState(file);
        done = true;
    });
    int opened = 0;
    while (!done) {
        // A non-blocking open for writing fails on a pipe as long as nobody has it open for
        // reading. A valid descriptor therefore proves that the reader opened it, and closing the
        // descriptor gives that reader its end of file.
        const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            ++opened;
            ::close(fd);
        } else {
            std::this_thread::yield();
        }
    }
    reader.join();
    EXPECT_EQ(opened, 0);
    // An unreadable file reads as one without the keys.
    EXPECT_EQ(state.code, 0);
    // The pipe exists, so the result is that of a file without keys, not the start values of a
    // missing file.
    EXPECT_EQ(state.colour, 0);
    EXPECT_FALSE(state.rounded);
    EXPECT_EQ(state.fontSize, 0);
}

TEST(Theming, InstalledResolverFollowsTheCurrentStyle)
{
    GUI::SStyleState current{0, 0, false, 1};
    // The resolver refers to the local state, so changing the variable is enough for the next
    // replacement. It must be removed before the variable goes out of scope.
    OrvStyle::InstallStyleResolver([&current] { return current; });
    EXPECT_EQ(GUI::ReplaceStyleSheetCodes(QStringLiteral("STYLE_BACKGROUND")), QStringLiteral("232228"));
    current.code = 3;
    EXPECT_EQ(GUI::ReplaceStyleSheetCodes(QStringLiteral("STYLE_BACKGROUND")), QStringLiteral("989898"));
    OrvStyle::InstallStyleResolver(nullptr);
    // Without a resolver the shade comes from the base that code 6 also has: 0.4 of 100, 84, 70
    // cut to 40, 33, 28, which is 28211c.
    EXPECT_EQ(GUI::ReplaceStyleSheetCodes(QStringLiteral("STYLE_BACKGROUND")), QStringLiteral("28211c"));
}

// Every icon of the shell's list, and every literal icon name the
// application's sources ask for, has a picture in the theme.
std::set<QString> IconNamesInSources()
{
    std::set<QString> names;
    // Finds only names written as a wrapped literal directly in the call. A name that is passed in
    // a variable or put together at run time is not collected and must come from one of the lists
    // added in the test.
    const QRegularExpression call(
        QStringLiteral("(?:ThemeIcon|fromTheme)\\(\\s*(?:QStringLiteral|QLatin1String)\\(\"([^\"]+)\"\\)"));
    // Reads the source tree while the test runs, so the directory compiled in must still be there.
    QDirIterator it(QStringLiteral(ACUTIX_SOURCE_DIR "/app"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = call.globalMatch(text); match.hasNext();)
            names.insert(match.next().captured(1));
    }
    return names;
}

TEST(Theming, EveryIconNameHasAPicture)
{
    GUI::InitFrameResources();
    // The search paths and the theme name hold for the whole application. They are kept here and
    // restored at the end, and the checks in between are EXPECTs, so a failure does not skip the
    // restoring.
    const QStringList paths = QIcon::themeSearchPaths();
    const QString theme = QIcon::themeName();
    QIcon::setThemeSearchPaths({QStringLiteral(":/icons")});
    QIcon::setThemeName(QStringLiteral("silk"));
    std::set<QString> names = IconNamesInSources();
    // An empty set would mean that the sources were not found or the pattern no longer fits, and
    // the test would then check only the lists.
    EXPECT_FALSE(names.empty());
    for (const QString &name : OrvStyle::ShellIconNames())
        names.insert(name);
    for (const auto &entry : OrvStyle::StyleMenuEntries())
        names.insert(QString::fromLatin1(entry.iconName));
    for (const QString &name : names) {
        EXPECT_TRUE(QIcon::hasThemeIcon(name)) << name.toStdString();
        // A known name alone is not enough: the picture behind it must also load and give a
        // pixmap.
        EXPECT_FALSE(QIcon::fromTheme(name).pixmap(16, 16).isNull()) << name.toStdString();
        EXPECT_FALSE(GUI::ThemeIcon(name).isNull()) << name.toStdString();
    }
    // The shell's icons come in a large size for the tool bars as well.
    for (const QString &name : OrvStyle::ShellIconNames()) {
        if (name == QLatin1String("properties") || name == QLatin1String("help"))
            continue;  // the frame's own pictures
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/icons/silk/32/") + name + QStringLiteral(".png")))
            << name.toStdString();
    }
    QIcon::setThemeName(theme);
    QIcon::setThemeSearchPaths(paths);
}

} // namespace

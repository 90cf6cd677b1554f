// The page of the web animation: the whole page against a golden file with a
// fixed moment, the caption line, escaping and Latin-1.

#include "model/export/webanimpage.h"

#include <QtCore/QFile>

#include <gtest/gtest.h>

namespace
{
// Builds the web animation page from one set of sample texts and checks the bytes that come out.
// The golden test compares the whole page; the others change single texts and look for the lines
// that depend on them. Lines cuts the page up so that a line can be checked whole and by its
// position. The page is Latin-1, so expected text is given as bytes, not as UTF-8.
SWebAnimPageTexts Texts()
{
    SWebAnimPageTexts texts;
    texts.pageTitle = QStringLiteral("Acutix Pro - V1.19.02653");
    texts.title = QStringLiteral("Bergsee");
    texts.author = QStringLiteral("Jana");
    texts.createdWith = QStringLiteral("Erstellt mit");
    texts.homepage = QStringLiteral("www.example.org");
    // A set moment keeps the page the same on every run; the current time would break the golden
    // comparison.
    texts.moment = QDateTime(QDate(2026, 12, 19), QTime(20, 30, 29));
    return texts;
}

QList<QByteArray> Lines(const QByteArray &page)
{
    QList<QByteArray> lines = page.split('\n');
    // The final line feed leaves one empty piece after the split, which is checked here and then
    // dropped so that only real lines remain.
    EXPECT_TRUE(lines.last().isEmpty()) << "every line ends with a line feed";
    lines.removeLast();
    return lines;
}
} // namespace

TEST(WebAnimPage, ThePageIsTheGoldenPage)
{
    QFile golden(QStringLiteral(ACUTIX_ANIM_DATA_DIR "/Web.html"));
    // Opened without text mode, so line endings are compared byte for byte on every platform.
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(CWebAnimPage::Build(Texts()), golden.readAll());
}

TEST(WebAnimPage, TheCaptionLineFollowsTitleAndAuthor)
{
    struct SRow
    {
        const char *title;
        const char *author;
        const char *caption;  // null: no caption line
    };
    // The dash appears only when both texts are present; one text alone stands without it.
    const SRow rows[] = {
        {"Bergsee", "Jana", " <font size=\"6\" color=\"#cfcfcf\"> Bergsee - Jana</br>"},
        {"Bergsee", "", " <font size=\"6\" color=\"#cfcfcf\"> Bergsee</br>"},
        {"", "Jana", " <font size=\"6\" color=\"#cfcfcf\"> Jana</br>"},
        {"", "", nullptr},
    };
    for (const SRow &row : rows) {
        SWebAnimPageTexts texts = Texts();
        texts.title = QString::fromUtf8(row.title);
        texts.author = QString::fromUtf8(row.author);
        const QList<QByteArray> lines = Lines(CWebAnimPage::Build(texts));
        const qsizetype font = lines.indexOf("<font face=Arial,Verdana>");
        // indexOf gives -1 for a missing line; stopping here keeps the checks below from reading
        // the wrong line.
        ASSERT_GE(font, 0);
        if (row.caption) {
            EXPECT_EQ(lines[font + 1], QByteArray(row.caption));
        } else {
            // Without a caption the frame follows directly, so no empty caption line is left
            // behind.
            EXPECT_EQ(lines[font + 1], QByteArray("<div id=\"frame\">"));
        }
    }
}

TEST(WebAnimPage, UserTextIsEscapedAndLatin1)
{
    SWebAnimPageTexts texts = Texts();
    texts.title = QStringLiteral("<b>&\"Tom\"</b>");
    // Covers the characters with a meaning in HTML: angle brackets, ampersand and double quote.
    texts.author = QString::fromUtf8("Jürgen \u20ac<script>");
    const QByteArray page = CWebAnimPage::Build(texts);
    // The u umlaut exists in Latin-1 as the single byte FC; the euro sign does not and becomes a
    // question mark.
    EXPECT_TRUE(page.contains("&lt;b&gt;&amp;&quot;Tom&quot;&lt;/b&gt; - J\xfcrgen ?&lt;script&gt;</br>"));
    // This and the next check also require that the page's own markup has no bare b or script tag.
    EXPECT_FALSE(page.contains("<b>"));
    EXPECT_FALSE(page.contains("<script>"));
    EXPECT_FALSE(page.contains("\xc3\xbc")) << "no UTF-8";

    EXPECT_EQ(CWebAnimPage::Escaped(QString::fromUtf8("a\u00e4\u0101")), QByteArray("a\xe4?"));
}

// The credit links to the homepage; without one (no text, or blanks) it is
// plain text, never a link of the scheme alone.
TEST(WebAnimPage, TheCreditLinksToTheHomepage)
{
    struct SRow
    {
        const char *homepage;
        const char *credit;
    };
    for (const SRow &row :
         {SRow{"www.example.org", "<a href=\"http://www.example.org\">Acutix Pro - V1.19.02653</a>"},
          SRow{"https://acutix.example", "<a href=\"https://acutix.example\">Acutix Pro - V1.19.02653</a>"},
          SRow{"", "Acutix Pro - V1.19.02653"}, SRow{"  ", "Acutix Pro - V1.19.02653"}}) {
        SWebAnimPageTexts texts = Texts();
        texts.homepage = QString::fromUtf8(row.homepage);
        const QByteArray expected =
            QByteArray(" <font size=\"5\" color=\"#cfcfcf\">Erstellt mit ") + row.credit + "</font></br>";
        const QByteArray page = CWebAnimPage::Build(texts);
        EXPECT_TRUE(Lines(page).contains(expected)) << row.homepage;
        EXPECT_FALSE(page.contains("href=\"http://\"")) << row.homepage;
    }
}

TEST(WebAnimPage, ThePreloadListNamesEveryFrame)
{
    const QList<QByteArray> lines = Lines(CWebAnimPage::Build(Texts()));
    QByteArray expected = "<div id=\"LoadAllImages\">";
    // File names are padded to four digits but the ids are not: frame 3 is 0003.jpg with the id
    // FP3.
    for (int n = 0; n < 14; ++n)
        expected += QByteArray(" <img src=\"ImageSequence/") + QString::asprintf("%04d", n).toLatin1() + ".jpg\" id=\"FP" +
                    QByteArray::number(n) + "\"/>";
    expected += "</div>";
    EXPECT_TRUE(lines.contains(expected));
    EXPECT_TRUE(lines.contains("var DelayMs = 1000;"));
    // The frame count in the script must agree with the 14 images preloaded above.
    EXPECT_TRUE(lines.contains("    AnimationArr[0][1] = 14;"));
    EXPECT_TRUE(lines.contains(" <font size=\"4\" color=\"#cfcfcf\">Sat Dec 19 2026, 20:30:29</font></br></br>"));
    // Numbering starts at 0, so the last of 14 frames is 13.
    EXPECT_EQ(CWebAnimPage::FrameName(13), QStringLiteral("0013.jpg"));
}

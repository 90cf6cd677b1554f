// The lines of "Web.html".

#include "model/export/webanimpage.h"

#include "model/export/animframes.h"

#include <QtCore/QByteArrayList>

namespace
{
// Collects the page as bytes. Line adds its text as it is, so anything from the user has to go
// through Escaped first.
class CPage
{
public:
    void Line(const QByteArray &line)
    {
        m_Data.append(line);
        m_Data.append('\n');
    }
    void Lines(std::initializer_list<const char *> lines)
    {
        for (const char *line : lines)
            Line(QByteArray(line));
    }
    const QByteArray &Data() const { return m_Data; }

private:
    QByteArray m_Data;
};

QByteArray HomepageLink(const QString &homepage)
{
    if (homepage.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
        homepage.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return CWebAnimPage::Escaped(homepage);
    return "http://" + CWebAnimPage::Escaped(homepage);
}

} // namespace

// Frame 7 is "0007.jpg". Build also spells out "ImageSequence/0000.jpg" twice by hand, so a change
// to this pattern or to kSequenceFolder has to be made there too.
QString CWebAnimPage::FrameName(int frame) { return QString::asprintf("%04d.jpg", frame); }

QString CWebAnimPage::Caption(const QString &title, const QString &author)
{
    if (!title.isEmpty() && !author.isEmpty())
        return title + QStringLiteral(" - ") + author;
    return title.isEmpty() ? author : title;
}

QByteArray CWebAnimPage::Escaped(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case '&':
            out.append("&amp;");
            break;
        case '<':
            out.append("&lt;");
            break;
        case '>':
            out.append("&gt;");
            break;
        case '"':
            out.append("&quot;");
            break;
        default:
            out.append(u <= 0xFF ? char(uint8_t(u)) : '?');
        }
    }
    return out;
}

QByteArray CWebAnimPage::Build(const SWebAnimPageTexts &t)
{
    CPage page;
    page.Lines({"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">",
                "<html xmlns=\"http://www.w3.org/1999/xhtml\">", "<head>"});
    page.Line(" <title>" + Escaped(t.pageTitle) + "</title>");
    page.Line("<SCRIPT language=\"JavaScript\">;");
    page.Line("var DelayMs = " + QByteArray::number(CAnimFrames::kDelayMs) + ";");
    page.Lines({"var AnimationArr = new Array ();", "    AnimationArr[0] = new Array ();"});
    // Slot 1 holds the number of frames, slot 2 the frame shown and slot 3 the id of the pending
    // timer.
    page.Line("    AnimationArr[0][1] = " + QByteArray::number(CAnimFrames::kFrameCount) + ";");
    // Each step runs Next, ShowImage and, once the picture has loaded, NextImage, which starts the
    // timer for the following Next. With 14 frames slot 2 climbs to 13; the next step makes it 14,
    // which is above 13, and sets it back to 0. The onload handler is set before src, so a picture
    // that loads at once still triggers it. The browser passes NextImage an event instead of an
    // index, and the isNaN test turns that into 0.
    page.Lines({"    AnimationArr[0][2] = 0;", "    AnimationArr[0][3] = null;",
                "function StartAnimation() {", "    for (var i = 0; i < AnimationArr.length; i++)",
                "        Next(i);", "}",
                "function ShowImage(idx) {",
                "    var ImageAnimator = window.document.getElementById(\"Animation\");",
                "    var CurrentImage = window.document.getElementById(\"FP\" + AnimationArr[0][2]);",
                "    ImageAnimator.onload = NextImage;", "    ImageAnimator.src = CurrentImage.src;", "}",
                "function Next(idx) {", "    AnimationArr[idx][2]++;",
                "    if (AnimationArr[idx][2] > AnimationArr[idx][1]-1)", "        AnimationArr[idx][2] = 0;",
                "    ShowImage(idx);", "}",
                "function NextImage(idx) {", "    if (isNaN(parseInt(idx)))", "        idx = 0;",
                "    AnimationArr[idx][3] = window.setTimeout('Next('+idx+')', DelayMs);", "}",
                "</SCRIPT>",
                "<style>", "    BR.clear {", "        height: 2px;", "        font-size: 2px;",
                "        clear: both;", "    }",
                "    #LoadAllImages {", "        display: none;", "    }",
                "    #ImageStart {", "        float: left;", "        margin: 0 0px;", "        padding: 3px;",
                "        border: 3px solid #808080;", "    }",
                "    #resolution {", "        float: left;", "        margin: 0 0px;", "        padding: 3px;",
                "        border: 3px solid #808080;", "        display: none;", "    }",
                "</style>", "</head>", "<body bgcolor=\"#272727\">", "<font face=Arial,Verdana>"});
    const QString caption = Caption(t.title, t.author);
    // Without title and author the heading line is left out.
    if (!caption.isEmpty())
        page.Line(" <font size=\"6\" color=\"#cfcfcf\"> " + Escaped(caption) + "</br>");
    page.Lines({"<div id=\"frame\">", " <br class=\"clear\" />", " <div id=\"content\">",
                "  <br class=\"clear\"/>", "  <div id=\"images-container\">",
                "    <div id='ImageStart'><img src=\"ImageSequence/0000.jpg\" id=\"Animation\" align=\"left\" "
                "valign=\"top\" /></div>",
                "    <div id='resolution'><img src=\"ImageSequence/0000.jpg\" /></div>",
                "    <br class=\"clear\"/>", "  </div>", " <br class=\"clear\"/>", " </div>",
                " <br class=\"clear\"/>", "</div>"});
    // ShowImage takes its picture addresses from these hidden images: the ids "FP0", "FP1" and so
    // on must run without a gap up to the frame count less one, or the script finds no element.
    QByteArray preload = "<div id=\"LoadAllImages\">";
    for (int n = 0; n < CAnimFrames::kFrameCount; ++n)
        preload += " <img src=\"" + QByteArray(kSequenceFolder) + "/" + FrameName(n).toLatin1() + "\" id=\"FP" +
                   QByteArray::number(n) + "\"/>";
    preload += "</div>";
    page.Line(preload);
    page.Line(" <font size=\"4\" color=\"#cfcfcf\">" + Escaped(t.moment.date().toString(Qt::TextDate)) + ", " +
              Escaped(t.moment.time().toString(Qt::TextDate)) + "</font></br></br>");
    // Without a homepage the credit names the program without a link: an
    // address of the scheme alone leads nowhere.
    const QByteArray credit = t.homepage.trimmed().isEmpty()
                                  ? Escaped(t.pageTitle)
                                  : "<a href=\"" + HomepageLink(t.homepage) + "\">" + Escaped(t.pageTitle) + "</a>";
    page.Line(" <font size=\"5\" color=\"#cfcfcf\">" + Escaped(t.createdWith) + " " + credit + "</font></br>");
    // The load event comes after the page's pictures have loaded, so the loop starts with the "FP"
    // images in place.
    page.Lines({"</font>", "</body>", "<SCRIPT language=\"JavaScript\">", "    window.onload = function() \t{",
                "        StartAnimation();", "    }", "</SCRIPT>", "</html>"});
    return page.Data();
}

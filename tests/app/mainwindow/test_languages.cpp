// The whole window with a photo open, as a user of either language sees it:
// menus, actions, tool bars, docks, buttons, labels, lists and every tooltip.
// No text ID reaches the screen, and the English window shows no German text
// that the English translation translates.

#include "app/mainwindow/orvmainwindow.h"

#include "engine/core/MP_calccl_dispatch.h"
#include "tests/model/imagefixtures.h"
#include "tests/support/temporaryhome.h"

#include <FreeImage.h>
#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QTranslator>
#include <QtCore/QXmlStreamReader>
#include <QtGui/QAction>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>

#include <gtest/gtest.h>

#include <set>

#ifndef ACUTIX_SOURCE_DIR
#error "The test needs the source folder"
#endif

namespace {

// A tooltip's text without the frame every window puts around it.
QString Unframed(QString text)
{
    // Only the frame's exact markup is cut, so "<H3><p>Zoom</p></H3><p></p>" becomes "Zoom" and
    // can be compared with a bare source text; any other markup inside the tooltip stays.
    text.remove(QStringLiteral("<H3><p>"));
    text.remove(QStringLiteral("</p></H3><p></p>"));
    return text.trimmed();
}

// Walks the window's object tree instead of its pixels, so texts in closed menus and hidden docks
// count too. The set merges texts that several widgets share.
std::set<QString> ShownTexts(QWidget &window)
{
    std::set<QString> texts;
    auto add = [&](const QString &text) {
        if (!text.trimmed().isEmpty())
            texts.insert(Unframed(text));
    };
    // findChildren() returns descendants only, so the window's own title has to be added here.
    add(window.windowTitle());
    for (QAction *action : window.findChildren<QAction *>()) {
        add(action->text());
        add(action->toolTip());
    }
    for (QWidget *w : window.findChildren<QWidget *>()) {
        add(w->toolTip());
        add(w->windowTitle());
        // Tooltip and window title are taken from every widget above; this chain adds the text
        // that only a certain class has. A failed qobject_cast gives null and passes on to the
        // next class, and a widget of no listed class adds nothing more.
        if (auto *label = qobject_cast<QLabel *>(w))
            add(label->text());
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            add(button->text());
        else if (auto *group = qobject_cast<QGroupBox *>(w))
            add(group->title());
        else if (auto *menu = qobject_cast<QMenu *>(w))
            add(menu->title());
        else if (auto *combo = qobject_cast<QComboBox *>(w))
            for (int i = 0; i < combo->count(); ++i)
                add(combo->itemText(i));
        else if (auto *list = qobject_cast<QListWidget *>(w))
            for (int i = 0; i < list->count(); ++i)
                add(list->item(i)->text());
    }
    return texts;
}

// The German source texts that the English file gives another text.
std::set<QString> TranslatedGermanSources()
{
    std::set<QString> sources;
    QFile file(QStringLiteral(ACUTIX_SOURCE_DIR "/translations/tonvarra_en.ts"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QString source;
    // source outlives one pass of the loop, because a message's source element comes before its
    // translation and the two are paired here.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("source"))
            source = xml.readElementText();
        else if (xml.name() == QLatin1String("translation")) {
            const QString english = xml.readElementText();
            // An entry with an empty translation, or the same word in both languages, is left out,
            // since its source text may rightly appear in the English window: "Datei"/"File" is
            // kept, "Zoom"/"Zoom" is not.
            if (!english.isEmpty() && english != source)
                sources.insert(source);
        }
    }
    return sources;
}

// The marks are matched as case-sensitive substrings. Lower-case "acutix" counts only with a space
// beside it, so a path such as "/acutix/" passes.
bool LooksLikeTextId(const QString &text)
{
    for (const char *mark : {"Tooltip ", "tooltip ", "COLOR SILVER", "Abkürzung", "ShPr:", "StyleSheet", "VERSION_",
                             "HDR Preset", "ACUTIX", " acutix", "acutix "})
        if (text.contains(QLatin1String(mark)))
            return true;
    return false;
}

TEST(WindowLanguages, NoTextIdAndInEnglishNoTranslatedGermanText)
{
    MP_RegisterEngineOperators();
    CTemporaryHome home;
    ASSERT_TRUE(home.isValid());
    CFixtureFolder folder;
    const QString photo = folder.Path(QStringLiteral("photo.jpg"));
    {
        BitmapPtr source(MakeMarkedBitmap(320, 240));
        ASSERT_TRUE(source);
        ASSERT_TRUE(SaveFixture(source.get(), FIF_JPEG, photo, JPEG_QUALITYSUPERB));
    }
    const std::set<QString> german = TranslatedGermanSources();
    // With an empty or cut-short set the German check below would pass without comparing anything;
    // this floor stops that.
    ASSERT_GT(german.size(), 300u);

    for (const char *language : {"tonvarra_de", "tonvarra_en"}) {
        SCOPED_TRACE(language);
        QTranslator translator;
        ASSERT_TRUE(translator.load(QString::fromLatin1(language), QStringLiteral(ACUTIX_TEST_TRANSLATIONS_DIR)));
        // Must come before the window is built, so that texts translated during its construction
        // already use this language.
        QCoreApplication::installTranslator(&translator);
        const bool english = QByteArray(language).endsWith("_en");
        {
            // The inner scope destroys the window before its translator is removed and the next
            // language starts.
            OrvMainWindow window(0, photo, QStringLiteral("Linux (x64 Client)"));
            const std::set<QString> shown = ShownTexts(window);
            ASSERT_GT(shown.size(), 100u);
            for (const QString &text : shown) {
                EXPECT_FALSE(LooksLikeTextId(text)) << text.toStdString();
                if (english) {
                    // Looks up the whole text, so a German word within a longer text is not
                    // reported.
                    EXPECT_EQ(german.count(text), 0u) << "German in the English window: " << text.toStdString();
                }
            }
        }
        QCoreApplication::removeTranslator(&translator);
    }
}

} // namespace

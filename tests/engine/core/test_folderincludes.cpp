// The folders of the source tree depend on each other one way only: no two
// folders include each other's headers, the engine includes nothing of the
// model or the windows, and the model nothing of the windows. A circle
// between two folders is found here when it is made, not when someone tries
// to build one of them alone.

#include "tests/support/sourcefiles.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMap>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

#include <gtest/gtest.h>

#ifndef ACUTIX_SOURCE_DIR
#error "ACUTIX_SOURCE_DIR must name the source tree"
#endif

namespace {

// Pairs of folders that still include each other, each written "a <-> b"
// with a before b. The list only shrinks: an entry whose circle is gone
// fails the test until it is taken out.
const QStringList kKnownCircles = {};

struct SIncludeGraph
{
    // (from folder, to folder) -> one including file and the file it includes.
    QMap<QPair<QString, QString>, QString> edges;
    qsizetype scanned = 0;
};

SIncludeGraph scanTree(const QString &root)
{
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"),
                                            QRegularExpression::MultilineOption);
    const QDir top(root);
    SIncludeGraph graph;
    for (const QString &path : testsupport::SourceFiles(
             root, {"app", "bench", "engine", "helper", "model", "platform", "plugins", "tests", "tools"})) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        ++graph.scanned;
        const QString source = top.relativeFilePath(path);
        const QString from = QFileInfo(source).path();
        auto matches = include.globalMatch(QString::fromUtf8(file.readAll()));
        while (matches.hasNext()) {
            const QString name = matches.next().captured(1);
            // A name from the top of the tree, else beside the source.
            QString target;
            if (QFileInfo::exists(top.filePath(name)))
                target = QDir::cleanPath(name);
            else if (QFileInfo::exists(top.filePath(from + QLatin1Char('/') + name)))
                target = QDir::cleanPath(from + QLatin1Char('/') + name);
            else
                continue; // a generated or outside header
            const QString to = QFileInfo(target).path();
            if (to != from)
                graph.edges.insert({from, to}, source + QStringLiteral(" includes ") + target);
        }
    }
    return graph;
}

const SIncludeGraph &tree()
{
    static const SIncludeGraph graph = scanTree(QStringLiteral(ACUTIX_SOURCE_DIR));
    return graph;
}

bool below(const QString &folder, const char *top)
{
    const QString t = QLatin1String(top);
    return folder == t || folder.startsWith(t + QLatin1Char('/'));
}

} // namespace

TEST(FolderIncludes, NoTwoFoldersIncludeEachOther)
{
    const SIncludeGraph &graph = tree();
    ASSERT_GT(graph.scanned, 1000);
    QStringList circles;
    QStringList shown;
    for (auto e = graph.edges.cbegin(); e != graph.edges.cend(); ++e) {
        const auto &[from, to] = e.key();
        if (from < to && graph.edges.contains({to, from})) {
            const QString pair = from + QStringLiteral(" <-> ") + to;
            circles << pair;
            if (!kKnownCircles.contains(pair))
                shown << pair + QStringLiteral(": ") + e.value() + QStringLiteral("; ") +
                             graph.edges.value({to, from});
        }
    }
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    for (const QString &known : kKnownCircles)
        EXPECT_TRUE(circles.contains(known)) << known.toStdString() << " is mended: take it off the list";
}

TEST(FolderIncludes, EngineAndModelIncludeNothingAboveThem)
{
    const SIncludeGraph &graph = tree();
    QStringList upward;
    for (auto e = graph.edges.cbegin(); e != graph.edges.cend(); ++e) {
        const auto &[from, to] = e.key();
        const bool engineUp = below(from, "engine") &&
                              (below(to, "model") || below(to, "app") || below(to, "platform") || below(to, "plugins"));
        const bool modelUp = below(from, "model") && (below(to, "app") || below(to, "plugins"));
        if (engineUp || modelUp)
            upward << e.value();
    }
    EXPECT_TRUE(upward.isEmpty()) << upward.join(QLatin1Char('\n')).toStdString();
}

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

#include <utility>
#include <vector>

#ifndef ACUTIX_SOURCE_DIR
#error "ACUTIX_SOURCE_DIR must name the source tree"
#endif

namespace {

// Pairs of folders that still include each other, each written "a <-> b"
// with a before b. The list only shrinks: an entry whose circle is gone
// fails the test until it is taken out.
const QStringList kKnownCircles = {};

// Folders whose sub-folders are one library with them: the files at the
// library's top and those of its sub-folders are built together and may use
// each other, so within the library only two sub-folders must not include
// each other, and from outside the library counts as one folder.
const QStringList kOneLibraryFolders = {QStringLiteral("model")};

// (from folder, to folder) -> one including file and the file it includes.
using SFolderEdges = QMap<QPair<QString, QString>, QString>;

struct SIncludeGraph
{
    SFolderEdges edges;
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

bool below(const QString &folder, const QString &top)
{
    return folder == top || folder.startsWith(top + QLatin1Char('/'));
}

bool below(const QString &folder, const char *top)
{
    return below(folder, QLatin1String(top));
}

// The one-library folder that holds folder, or an empty string.
QString libraryOf(const QString &folder)
{
    for (const QString &library : kOneLibraryFolders)
        if (below(folder, library))
            return library;
    return {};
}

// The edges between the folders the circle rule is about: a one-library
// folder with its sub-folders as one seen from outside, its sub-folders as
// themselves seen from each other, its top with its sub-folders not at all.
SFolderEdges ruleEdges(const SFolderEdges &folderEdges)
{
    SFolderEdges edges;
    for (auto e = folderEdges.cbegin(); e != folderEdges.cend(); ++e) {
        QString from = e.key().first;
        QString to = e.key().second;
        const QString fromLibrary = libraryOf(from);
        const QString toLibrary = libraryOf(to);
        if (!fromLibrary.isEmpty() && fromLibrary == toLibrary) {
            if (from == fromLibrary || to == toLibrary)
                continue;
        } else {
            if (!fromLibrary.isEmpty())
                from = fromLibrary;
            if (!toLibrary.isEmpty())
                to = toLibrary;
        }
        if (!edges.contains({from, to}))
            edges.insert({from, to}, e.value());
    }
    return edges;
}

// The pairs of folders that include each other, each "a <-> b" with a
// before b, with one include of each direction.
QMap<QString, QString> circlesOf(const SFolderEdges &edges)
{
    QMap<QString, QString> circles;
    for (auto e = edges.cbegin(); e != edges.cend(); ++e) {
        const auto &[from, to] = e.key();
        if (from < to && edges.contains({to, from}))
            circles.insert(from + QStringLiteral(" <-> ") + to,
                           e.value() + QStringLiteral("; ") + edges.value({to, from}));
    }
    return circles;
}

} // namespace

TEST(FolderIncludes, NoTwoFoldersIncludeEachOther)
{
    const SIncludeGraph &graph = tree();
    ASSERT_GT(graph.scanned, 1000);
    const QMap<QString, QString> circles = circlesOf(ruleEdges(graph.edges));
    QStringList shown;
    for (auto c = circles.cbegin(); c != circles.cend(); ++c)
        if (!kKnownCircles.contains(c.key()))
            shown << c.key() + QStringLiteral(": ") + c.value();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    for (const QString &known : kKnownCircles)
        EXPECT_TRUE(circles.contains(known)) << known.toStdString() << " is mended: take it off the list";
}

// The model's sub-folders may use the files at the model's top and back, but
// not each other both ways; from outside, the model with its sub-folders is
// one folder, so a circle through two of its folders still counts.
TEST(FolderIncludes, ModelSubFoldersAreOneLibrary)
{
    const auto edge = [](const char *from, const char *to) {
        return std::pair{QPair<QString, QString>(QLatin1String(from), QLatin1String(to)), QString()};
    };
    struct SCase
    {
        std::vector<std::pair<QPair<QString, QString>, QString>> edges;
        QStringList circles;
    };
    const SCase cases[] = {
        {{edge("model", "model/imagefile"), edge("model/imagefile", "model")}, {}},
        {{edge("model/project", "model/imagefile"), edge("model/imagefile", "model/project")},
         {QStringLiteral("model/imagefile <-> model/project")}},
        {{edge("model/project", "model/imagefile"), edge("model/imagefile", "model")}, {}},
        {{edge("helper", "model/imagefile"), edge("model/project", "helper")}, {QStringLiteral("helper <-> model")}},
        {{edge("helper", "model"), edge("model", "helper")}, {QStringLiteral("helper <-> model")}},
        {{edge("engine/core", "engine/series"), edge("engine/series", "engine/core")},
         {QStringLiteral("engine/core <-> engine/series")}},
        {{edge("engine", "engine/core"), edge("engine/core", "engine")}, {QStringLiteral("engine <-> engine/core")}},
        {{edge("models", "model"), edge("model/export", "models")}, {QStringLiteral("model <-> models")}},
    };
    for (const SCase &c : cases) {
        SFolderEdges edges;
        for (const auto &[key, value] : c.edges)
            edges.insert(key, value);
        const QString found = QStringList(circlesOf(ruleEdges(edges)).keys()).join(QStringLiteral(", "));
        EXPECT_EQ(found.toStdString(), c.circles.join(QStringLiteral(", ")).toStdString())
            << "edges from " << edges.firstKey().first.toStdString();
    }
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

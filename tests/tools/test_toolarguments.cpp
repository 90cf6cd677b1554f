// The project's tools started as a user starts them: an option they do not
// know shows their usage and writes nothing ("--help" is no output folder),
// and an existing folder that holds other files is never written into.

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#ifndef ACUTIX_TOOLS
#error "ACUTIX_TOOLS must list the tools' programs, separated by "|""
#endif

namespace {

// Every entry below the folder, with its size, to tell that nothing changed.
QStringList Listing(const QString &folder)
{
    QStringList entries;
    // Hidden entries are part of the filter, so a dot file that a tool drops into the folder
    // counts as a change too.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        entries << it.fileInfo().absoluteFilePath() + QLatin1Char(' ') + QString::number(it.fileInfo().size());
    }
    // QDirIterator promises no order, and the tests compare two listings entry by entry, so each
    // is sorted.
    entries.sort();
    return entries;
}

// RunTool fills this by position: exit code, error, output. Swapping the two byte arrays here
// would still compile and silently exchange the streams.
struct SRun
{
    int exitCode = -1;
    QByteArray error;
    QByteArray output;
};

// Home and working directory both point to the caller's folder, so a file written relative to
// either one lands where Listing finds it.
SRun RunTool(const QString &program, const QStringList &arguments, const QString &folder)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), folder);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    // EXPECT is used because ASSERT returns without a value and does not compile in a function
    // that returns SRun; after a failed check the code runs on to the return.
    EXPECT_TRUE(process.waitForStarted(10000)) << program.toStdString();
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << program.toStdString();
    return {process.exitCode(), process.readAllStandardError(), process.readAllStandardOutput()};
}

const QStringList &Tools()
{
    static const QStringList tools = QString::fromUtf8(ACUTIX_TOOLS).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    return tools;
}

TEST(ToolArguments, AnUnknownOptionShowsTheUsageAndWritesNothing)
{
    // With an empty list the loop below would pass without having tested a single tool.
    ASSERT_GE(Tools().size(), 6);
    for (const QString &tool : Tools()) {
        for (const char *option : {"--help", "-x", "--ausgabe=/tmp"}) {
            SCOPED_TRACE(tool.toStdString() + " " + option);
            QTemporaryDir folder;
            ASSERT_TRUE(folder.isValid());
            const QStringList before = Listing(folder.path());
            const SRun run = RunTool(tool, {QString::fromLatin1(option)}, folder.path());
            // Compared ahead of the branch for "--help", since that run must leave the folder
            // unchanged as well.
            EXPECT_EQ(Listing(folder.path()), before);
            // A tool that knows "--help" shows its usage as asked.
            if (QByteArray(option) == "--help" && run.exitCode == 0) {
                EXPECT_TRUE(run.output.toLower().contains("usage")) << run.output.constData();
                continue;
            }
            // A "--help" that ends with a nonzero code also comes here, and is then held to the
            // same rule as the other options: usage and the option as typed, both on the error
            // stream.
            EXPECT_NE(run.exitCode, 0);
            EXPECT_TRUE(run.error.toLower().contains("usage")) << run.error.constData();
            EXPECT_TRUE(run.error.contains(option)) << run.error.constData();
        }
    }
}

TEST(ToolArguments, AFolderHoldingOtherFilesIsNotWrittenInto)
{
    struct SRow
    {
        const char *tool;
        QStringList arguments; // "OUT" stands for the output folder
    };
    const SRow rows[] = {
        {"acutix-maketextures", {QStringLiteral("OUT"), QStringLiteral("an_grain")}},
        {"acutix-makebenchmarkpictures", {QStringLiteral("OUT")}},
        {"acutix-makeexamples", {QStringLiteral("OUT")}},
    };
    for (const SRow &row : rows) {
        SCOPED_TRACE(row.tool);
        QString program;
        // The leading slash makes the match cover the whole file name, so a longer name with the
        // same ending is not taken.
        for (const QString &tool : Tools())
            if (tool.endsWith(QLatin1Char('/') + QLatin1String(row.tool)))
                program = tool;
        ASSERT_FALSE(program.isEmpty());
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString out = folder.filePath(QStringLiteral("Fotos"));
        ASSERT_TRUE(QDir().mkpath(out));
        QFile photo(out + QStringLiteral("/urlaub.jpg"));
        ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
        ASSERT_EQ(photo.write("not mine"), 8);
        // Closing flushes the 8 bytes, so the listing taken before the run already shows the final
        // size.
        photo.close();
        QStringList arguments = row.arguments;
        // This replaces the text inside longer arguments as well, so no other argument may contain
        // "OUT" in capitals.
        arguments.replaceInStrings(QStringLiteral("OUT"), out);
        const QStringList before = Listing(folder.path());

        const SRun run = RunTool(program, arguments, folder.path());
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.error.contains("holds other files (urlaub.jpg)")) << run.error.constData();
        EXPECT_EQ(Listing(folder.path()), before);
    }
}

} // namespace

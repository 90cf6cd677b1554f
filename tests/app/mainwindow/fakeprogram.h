#pragma once
// An external program for the tests that start one: a small script that
// records the arguments of each start, so that a test sees exactly what the
// program was handed.

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

// A program that records the arguments of each start as one file in its
// record folder ("call.<pid>", one argument a line).
class CFakeProgram
{
public:
    // folderName: the folder the program lies in, inside base; may hold
    // blanks, quotes and shell characters.
    CFakeProgram(const QString &base, const QString &folderName, const QString &fileName)
    {
        const QString folder = base + QLatin1Char('/') + folderName;
        QDir().mkpath(folder);
        m_strPath = folder + QLatin1Char('/') + fileName;
        QFile script(m_strPath);
        if (!script.open(QIODevice::WriteOnly))
            return;
        // The record folder's name is plain, so it can stand in the script.
        const QByteArray record = QFile::encodeName(m_Record.path());
        script.write("#!/bin/sh\ntmp=$(mktemp '" + record + "/.call.XXXXXX')\n"
                     "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$tmp\"\n"
                     "mv \"$tmp\" '" + record + "/call.'$$\n");
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner | QFile::ExeUser);
    }
    const QString &Path() const { return m_strPath; }

    // The argument lists of the starts so far, once count of them are there.
    QList<QStringList> WaitForCalls(int count) const
    {
        for (int i = 0; i < 2000 && Calls().size() < count; ++i)
            QTest::qWait(10);
        return Calls();
    }
    QList<QStringList> Calls() const
    {
        QList<QStringList> calls;
        const QDir dir(m_Record.path());
        for (const QString &name : dir.entryList({QStringLiteral("call.*")}, QDir::Files, QDir::Time)) {
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            QStringList arguments = QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'));
            if (!arguments.isEmpty() && arguments.last().isEmpty())
                arguments.removeLast();
            calls.push_back(arguments);
        }
        return calls;
    }

private:
    QTemporaryDir m_Record;
    QString m_strPath;
};

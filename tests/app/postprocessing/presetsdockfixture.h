/*
 * Writes small INI-style preset files and builds a dock that looks for them in folders under one
 * temporary root. SetUp redirects HOME and the dock class's static settings before the test body
 * runs; a test then writes its files with System and User and calls MakeDock. The redirections are
 * process-wide, so TearDown has to undo them before the next test.
 */
#pragma once
// A presets dock over preset folders of its own: the home folder and the
// installation's preset folder point into a temporary folder, so every test
// chooses exactly which preset files exist.

#include "app/postprocessing/orvpresetgroupbox.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "model/postprocessing.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTextStream>

#include <gtest/gtest.h>

#include <memory>

namespace presetsdockfixture
{
// A preset file with no operators. A broken file lacks the version keys
// every preset writer writes, so it cannot be loaded.
inline void WritePreset(const QString &path, const QString &category, const QString &name, qint64 stamp,
                        bool loadable = true)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    // Declared after the file, so the stream is destroyed first and flushes its text while the
    // file is still open.
    QTextStream out(&file);
    out << "[General]\n";
    out << "Category=" << category << "\n";
    out << "DisplayName=" << name << "\n";
    out << "TimeStamp=" << stamp << "\n";
    if (loadable)
        out << "VersionMajor=1\nVersionMinor=19\nVersionBuild=2653\nVersionFamily=11\n";
}

class PresetsDockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Root.isValid());
        m_SavedHome = qgetenv("HOME");
        qputenv("HOME", m_Root.path().toUtf8());
        // QFile creates no missing directories, so both folders must exist before a test writes
        // presets.
        ASSERT_TRUE(QDir().mkpath(SystemFolder()));
        ASSERT_TRUE(QDir().mkpath(UserFolder()));
        OrvPresetsDockWidget::SetSystemPresetFolder(SystemFolder());
        OrvPresetsDockWidget::SetAddonPresetSource({});
        // The handler captures this fixture and is held statically, so TearDown must replace it
        // before the fixture dies.
        OrvPresetsDockWidget::SetFatalHandler([this](const QString &title, const QString &text) {
            m_FatalTitle = title;
            m_FatalText = text;
            ++m_iFatalCalls;
        });
    }

    void TearDown() override
    {
        // The dock goes first, while HOME, the folders and the handler it was built with are still
        // in place.
        m_pDock.reset();
        OrvPresetsDockWidget::SetFatalHandler({});
        OrvPresetsDockWidget::SetAddonPresetSource({});
        OrvPresetsDockWidget::SetSystemPresetFolder(QString());
        qputenv("HOME", m_SavedHome);
    }

    // The trailing slash is needed because file names are appended directly.
    QString SystemFolder() const { return m_Root.path() + QStringLiteral("/install/settings/"); }
    QString UserFolder() const { return m_Root.path() + QStringLiteral("/Acutix Pro/"); }
    // SetUp does not create this folder; a test that writes there must make it first.
    QString AddonFolder() const { return UserFolder() + QStringLiteral("Addons/settings/"); }
    QString Path(const QString &relative) const { return m_Root.path() + QLatin1Char('/') + relative; }

    // The file name doubles as display name: System("a", "b") writes install/settings/a with
    // DisplayName=a and TimeStamp=1.
    void System(const QString &file, const QString &category, qint64 stamp = 1, bool loadable = true)
    {
        WritePreset(SystemFolder() + file, category, file, stamp, loadable);
    }
    void User(const QString &file, qint64 stamp, const QString &name = QString())
    {
        WritePreset(UserFolder() + file, QStringLiteral("user"), name.isEmpty() ? file : name, stamp);
    }

    // A second call constructs the new dock before the old one is deleted, and references to the
    // old one then dangle.
    OrvPresetsDockWidget &MakeDock(QWidget *parent = nullptr)
    {
        m_pDock = std::make_unique<OrvPresetsDockWidget>(QStringLiteral("Voreinstellungen"), parent);
        return *m_pDock;
    }

    // Needs a prior MakeDock; gives -1 for a tile not in the list.
    int IndexOf(const OrvPresetGroupBox *tile) const { return m_pDock->m_PresetGroupBoxes.indexOf(tile); }

    QTemporaryDir m_Root;
    QByteArray m_SavedHome;
    std::unique_ptr<OrvPresetsDockWidget> m_pDock;
    QString m_FatalTitle;
    QString m_FatalText;
    int m_iFatalCalls = 0;
};
} // namespace presetsdockfixture

// acutix-videokill: the video export of the real main window, run round
// after round into one movie until test_videokill.cpp kills it with SIGKILL;
// started again with "check", it constructs the window as a start does and
// looks at what the disk holds.
//
//   acutix-videokill prepare FOLDER   one export into FOLDER/ref/ (the movie
//                                     every round writes), then it ends
//   acutix-videokill drive FOLDER     exports into FOLDER/out/animation.mov
//                                     for ever: "KILLTRIAL ready", then
//                                     "KILLTRIAL round N done"
//   acutix-videokill check FOLDER     "KILLTRIAL check ok none|movie" or
//                                     "KILLTRIAL check failed: ..." (exit 1)
//
// FOLDER/home is the home folder. The document is a generated picture whose
// result differs from it; the engine's kernels do not run, and the clock of
// the export is fixed, so that every round writes the same movie.

#include "app/mainwindow/orvmainwindow.h"
#include "app/postprocessing/orvpresetgroupbox.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "helper/options.h"
#include "model/export/animframes.h"
#include "model/exposureseries.h"
#include "model/postprocessing.h"
#include "tests/model/seriesfixtures.h"
#include "tests/support/filebytes.h"
#include "tests/support/modalwindows.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace
{
constexpr int kWidth = 320;
constexpr int kHeight = 240;

void Say(const QString &line)
{
    std::printf("KILLTRIAL %s\n", qPrintable(line));
    std::fflush(stdout);
}

class CNoKernels : public IKernelExecutor
{
public:
    int executeKernel(const char *, unsigned, unsigned, const uint16_t *, uint16_t *, unsigned, unsigned,
                      MP_Params *, int, float, float, bool, bool) override
    {
        return 0;
    }
};

std::unique_ptr<OrvMainWindow> StartWindow()
{
    return std::make_unique<OrvMainWindow>(0, QString(), QStringLiteral("Linux (x64 Client)"));
}

// A document whose result and source differ, as the export needs them.
bool OpenDocument(OrvMainWindow &window)
{
    COptions::getInstance()->m_bUsePreviewBuffers = false;
    CExposure *exposure =
        seriesfixtures::MakeExposure(kWidth, kHeight, seriesfixtures::Shifted(0, 0), QStringLiteral("a"));
    if (!exposure)
        return false;
    delete std::exchange(window.m_pExposureSeries, nullptr);
    window.m_pExposureSeries = new CExposureSeries(true);
    window.m_pExposureSeries->AddExposure(exposure);
    window.m_pExposureSeries->UpdateMaster();
    if (!window.m_pExposureSeries->m_pMaster || !window.m_pExposureSeries->HDR(true))
        return false;
    OrvPresetGroupBox *tile = window.m_pPresetsDockWidget->GetPresetGroupBox(0);
    if (!tile)
        return false;
    window.m_pPresetsDockWidget->resetLabelHighlights();
    tile->SetLabelHighlight(true);
    window.updatePostProcessing(tile->m_pPostProcessing, tile, false);
    int rw = 0, rh = 0, sw = 0, sh = 0;
    unsigned short *result = window.GetActualResultBuffer(&rw, &rh);
    unsigned short *source = window.GetActualHDRBuffer(&sw, &sh);
    if (!result || !source || result == source || rw != kWidth || sw != kWidth || rh != kHeight || sh != kHeight)
        return false;
    std::fill(source, source + size_t(kWidth) * kHeight * 3, uint16_t(8000));
    std::fill(result, result + size_t(kWidth) * kHeight * 3, uint16_t(56000));
    return true;
}

bool Export(OrvMainWindow &window, const QString &movie)
{
    // The dialog asks before it lets a movie replace the last one: "Yes".
    TestModal::CShownWindows<QMessageBox> replace(
        [](QMessageBox &box) {
            if (QAbstractButton *yes = box.button(QMessageBox::Yes))
                yes->click();
        },
        TestModal::eFirst);
    TestModal::CShownWindows<QFileDialog> save(
        [movie](QFileDialog &dialog) { TestModal::TypeFileNameAndAccept(dialog, movie); }, TestModal::eFirst);
    window.CalcVideoAnim(false, 80, 0, 0, 0, 0, 0, QStringLiteral("Jana"), QStringLiteral("Bergsee"));
    return save.Shown() == 1 && QFileInfo(movie).isFile();
}

int Run(const QString &mode, const QString &folder)
{
    const QString out = folder + QStringLiteral("/out");
    const QString movie = out + QStringLiteral("/animation.mov");
    const QString reference = folder + QStringLiteral("/ref/animation.mov");
    if (mode == QLatin1String("check")) {
        // What the kill left, before the start removes it.
        const QString before = folder + QStringLiteral("/home/Acutix Pro");
        const qsizetype leftFolders =
            QDir(before).entryList({QStringLiteral("video-*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).size();
        const qsizetype leftStaged =
            QDir(out).entryList({QStringLiteral("*.part"), QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden).size();
        if (leftFolders + leftStaged > 0)
            Say(QStringLiteral("left %1 frame folder(s), %2 staged movie(s)").arg(leftFolders).arg(leftStaged));
        const std::unique_ptr<OrvMainWindow> window = StartWindow();
        const QString user = window->m_strUserPath;
        const QStringList frames = QDir(user).entryList({QStringLiteral("video-*")}, QDir::AllEntries | QDir::Hidden);
        const QStringList staged =
            QDir(out).entryList({QStringLiteral("*.part"), QStringLiteral(".*.part")}, QDir::AllEntries | QDir::Hidden);
        QStringList jpegs;
        for (const QString &name : QDir(user).entryList({QStringLiteral("*.jpg")}, QDir::Files | QDir::Hidden))
            jpegs << name;
        if (!frames.isEmpty() || !staged.isEmpty() || !jpegs.isEmpty()) {
            Say(QStringLiteral("check failed: left behind: ") + (frames + staged + jpegs).join(QLatin1Char(' ')));
            return 1;
        }
        const QStringList others = QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        if (!QFileInfo::exists(movie) && others.isEmpty()) {
            Say(QStringLiteral("check ok none"));
            return 0;
        }
        if (others != QStringList{QStringLiteral("animation.mov")} || ReadBytes(movie) != ReadBytes(reference)) {
            Say(QStringLiteral("check failed: the movie is not the complete one: ") + others.join(QLatin1Char(' ')));
            return 1;
        }
        Say(QStringLiteral("check ok movie"));
        return 0;
    }

    PostProcessingSeams::RegisterExecutor(new CNoKernels);
    CAnimFrames::SetClock([] { return QDateTime(QDate(2026, 12, 19), QTime(20, 30, 29)); });
    OrvMainWindow::SetAnimOpener([](const QUrl &) { return true; });
    const std::unique_ptr<OrvMainWindow> window = StartWindow();
    if (!OpenDocument(*window)) {
        Say(QStringLiteral("driver failed: no document"));
        return 1;
    }
    if (mode == QLatin1String("prepare")) {
        QDir().mkpath(QFileInfo(reference).path());
        if (!Export(*window, reference)) {
            Say(QStringLiteral("driver failed: the reference export"));
            return 1;
        }
        Say(QStringLiteral("prepared"));
        return 0;
    }
    QDir().mkpath(out);
    Say(QStringLiteral("ready"));
    for (int round = 1;; ++round) {
        if (!Export(*window, movie)) {
            Say(QStringLiteral("driver failed: round %1").arg(round));
            return 1;
        }
        Say(QStringLiteral("round %1 done").arg(round));
    }
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc != 3) {
        std::fprintf(stderr, "usage: acutix-videokill prepare|drive|check FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[2]);
    qputenv("HOME", QFile::encodeName(folder + QStringLiteral("/home")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder + QStringLiteral("/home/.config")));
    QDir().mkpath(folder + QStringLiteral("/home"));
    QApplication application(argc, argv);
    return Run(QString::fromLocal8Bit(argv[1]), folder);
}

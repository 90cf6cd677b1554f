// Saving the result image through the window's slot: the written file read
// back (full size after the offered recomputation, preview size without),
// the remembered format and folder, cancels, a failing write, and a save for
// sending.

#include "app/crop/croplabel.h"
#include "app/crop/orvcropwindow.h"
#include "app/frame/GUI_ComboBox.h"
#include "helper/options.h"
#include "app/frame/orvprogresswindow.h"
#include "app/frame/orvdialogs.h"
#include "app/mainwindow/orvmainwindow.h"
#include "app/postprocessing/orvpositionpicker.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "app/options/orvoptionswindow.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "app/frame/GUI_LineEdit.h"
#include "engine/core/MP_calc_settings.h"
#include "model/exposure.h"
#include "model/exposureseries.h"
#include "model/imagefile/imagefile_progress.h"
#include "model/postprocessing.h"
#include "tests/support/modalwindows.h"
#include "tests/model/imagefixtures.h"
#include "tests/app/mainwindow/documentfixture.h"
#include "tests/model/seriesfixtures.h"
#include "tests/support/settingsfile.h"
#include "tests/support/temporaryhome.h"

#include <FreeImage.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QObject>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

using namespace seriesfixtures;

namespace {

constexpr int kResultWidth = 600;
constexpr int kResultHeight = 500;

// Mean absolute difference, in 16-bit units, between a loaded 8- or 16-bit
// RGB bitmap and an interleaved 16-bit picture of the same size (rows top to
// bottom); -1 when the bitmap is neither.
double MeanDifference(FIBITMAP *bitmap, const unsigned short *picture, int width, int height)
{
    double sum = 0.0;
    for (int y = 0; y < height; ++y) {
        const BYTE *line = FreeImage_GetScanLine(bitmap, height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const unsigned short *p = picture + (static_cast<size_t>(y) * width + x) * 3;
            double r = 0, g = 0, b = 0;
            if (FreeImage_GetImageType(bitmap) == FIT_RGB16) {
                const auto *q = reinterpret_cast<const FIRGB16 *>(line) + x;
                r = q->red, g = q->green, b = q->blue;
            } else if (FreeImage_GetImageType(bitmap) == FIT_BITMAP && FreeImage_GetBPP(bitmap) == 24) {
                const BYTE *q = line + x * 3;
                r = q[FI_RGBA_RED] * 257.0, g = q[FI_RGBA_GREEN] * 257.0, b = q[FI_RGBA_BLUE] * 257.0;
            } else {
                return -1.0;
            }
            sum += std::abs(r - p[0]) + std::abs(g - p[1]) + std::abs(b - p[2]);
        }
    }
    return sum / (3.0 * width * height);
}

// What the save dialog was shown.
struct SDialogCall
{
    QString title;
    QString proposedPath;
    QString filter;
    QString selectedFilter;
};

// Presses the progress window's continue button once a failed save shows it.
class CContinueClicker
{
public:
    CContinueClicker() { Arm(); }
    bool Clicked() const { return m_bClicked; }

private:
    // Timers of a clicker that is gone die with its context.
    void Arm()
    {
        QTimer::singleShot(0, &m_Context, [this] { Attempt(); });
    }
    void Attempt()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *window = qobject_cast<OrvProgressWindow *>(widget);
            if (window && window->ContinueButton() && window->ContinueButton()->isVisible()) {
                m_bClicked = true;
                window->ContinueButton()->click();
                return;
            }
        }
        if (++m_iAttempts < kMaxAttempts)
            Arm();
    }
    // Bounds a broken run, which would otherwise wait for the user forever.
    static constexpr int kMaxAttempts = 2000;
    QObject m_Context;
    int m_iAttempts = 0;
    bool m_bClicked = false;
};

class SaveResultTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Home.isValid());
        ASSERT_TRUE(m_Folder.isValid());
        m_bPreviewFlag = COptions::getInstance()->m_bUsePreviewBuffers;
        m_fScaling = MP_UI_GetPreviewScalingFactor();
        m_pWindow = std::make_unique<OrvMainWindow>(-1, QString(), QStringLiteral("Linux (x64 Client)"));

        OrvMainWindow::SetResultSaveDialog([this](QWidget *, const QString &title, const QString &proposed,
                                                  const QString &filter, const QString &selected) {
            m_DialogCalls.push_back({title, proposed, filter, selected});
            return m_strAnswer;
        });
        OrvMainWindow::SetSaveResultQuestion([this](const QString &text) {
            m_Questions.push_back(text);
            return m_bRecompute;
        });
    }

    void TearDown() override
    {
        OrvMainWindow::SetResultSaveDialog({});
        OrvMainWindow::SetSaveResultQuestion({});
        OrvMainWindow::SetImageWriteFault(nullptr);
        m_pWindow.reset();
        COptions::getInstance()->m_bUsePreviewBuffers = m_bPreviewFlag;
        MP_UI_SetPreviewScalingFactor(m_fScaling);
    }

    // A one-picture document in the post-processing view, computed in
    // preview mode at half size with an installed preset.
    void OpenDocument()
    {
        ASSERT_NE(documentfixture::SetOnePictureSeries(*m_pWindow, kResultWidth, kResultHeight,
                                                       QStringLiteral("IMG_0001.jpg")),
                  nullptr);
        ASSERT_TRUE(documentfixture::UseInstalledPreset(*m_pWindow, m_Preset));
        documentfixture::Compute(*m_pWindow, true, 0.5f);
        int w = 0, h = 0;
        ASSERT_NE(m_pWindow->GetActualResultBuffer(&w, &h), nullptr);
        ASSERT_EQ(w, kResultWidth / 2);
        ASSERT_EQ(h, kResultHeight / 2);
    }

    // The pipeline's result of the open document in the given mode, taken
    // the way the preview-mode button computes it; the mode is left as found.
    std::vector<unsigned short> Result(bool preview, int &width, int &height)
    {
        const bool before = COptions::getInstance()->m_bUsePreviewBuffers;
        if (before != preview)
            m_pWindow->previewModeToggled(preview);
        const unsigned short *buffer = m_pWindow->GetActualResultBuffer(&width, &height);
        std::vector<unsigned short> copy;
        if (buffer)
            copy.assign(buffer, buffer + static_cast<size_t>(width) * height * 3);
        if (before != preview)
            m_pWindow->previewModeToggled(before);
        return copy;
    }

    QString UserFile() const { return m_Home.UserFolder() + QStringLiteral("lastsaveformat.ini"); }
    QVariant Setting(const QString &key) const
    {
        if (!QFileInfo(UserFile()).isFile())
            return {};
        return QSettings(UserFile(), QSettings::IniFormat).value(key);
    }
    QStringList FilesInFolder() const { return QDir(m_Folder.path()).entryList(QDir::Files | QDir::Hidden); }

    CTemporaryHome m_Home;
    QTemporaryDir m_Folder;
    CPostProcessing m_Preset;  // outlives the window, which does not own it
    std::unique_ptr<OrvMainWindow> m_pWindow;
    bool m_bPreviewFlag = true;
    float m_fScaling = 1.0f;

    QString m_strAnswer;
    bool m_bRecompute = true;
    std::vector<SDialogCall> m_DialogCalls;
    QStringList m_Questions;
};

TEST_F(SaveResultTest, WritesTheChosenFileAtTheSizeTheAnswerChooses)
{
    struct SCase
    {
        const char *name;
        const char *file;
        bool recompute;
        int width, height;
        double tolerance;  // mean difference in 16-bit units
        unsigned int code;
    };
    const SCase cases[] = {
        {"16-bit TIFF recomputed at full size", "result.tiff", true, kResultWidth, kResultHeight, 0.0, 2},
        {"JPEG recomputed at full size", "result.jpg", true, kResultWidth, kResultHeight, 3.0 * 257, 1},
        {"16-bit TIFF of the preview (\"Nein\")", "preview.tiff", false, kResultWidth / 2, kResultHeight / 2, 0.0, 2},
    };
    ASSERT_NO_FATAL_FAILURE(OpenDocument());
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        m_DialogCalls.clear();
        m_Questions.clear();
        m_strAnswer = m_Folder.filePath(QString::fromLatin1(c.file));
        m_bRecompute = c.recompute;

        m_pWindow->saveResultImage();

        ASSERT_EQ(m_DialogCalls.size(), 1u);
        EXPECT_EQ(m_DialogCalls[0].title, QStringLiteral("Ergebnisbild speichern"));
        EXPECT_EQ(m_DialogCalls[0].filter, m_pWindow->m_strImageSaveFilter);
        EXPECT_EQ(m_Questions, QStringList{QStringLiteral("Preview-Modus! Neu berechnen?")});
        // The preview mode is back as it was, with its picture.
        EXPECT_TRUE(COptions::getInstance()->m_bUsePreviewBuffers);
        int w = 0, h = 0;
        m_pWindow->GetActualResultBuffer(&w, &h);
        EXPECT_EQ(w, kResultWidth / 2);

        BitmapPtr saved = LoadBitmap(m_strAnswer);
        ASSERT_TRUE(saved);
        ASSERT_EQ(int(FreeImage_GetWidth(saved.get())), c.width);
        ASSERT_EQ(int(FreeImage_GetHeight(saved.get())), c.height);
        int rw = 0, rh = 0;
        const std::vector<unsigned short> expected = Result(!c.recompute, rw, rh);
        ASSERT_EQ(rw, c.width);
        ASSERT_EQ(rh, c.height);
        const double difference = MeanDifference(saved.get(), expected.data(), rw, rh);
        EXPECT_GE(difference, 0.0);
        EXPECT_LE(difference, c.tolerance);

        EXPECT_EQ(Setting(QStringLiteral("lastSavedFormat")).toUInt(), c.code);
        EXPECT_EQ(Setting(QStringLiteral("lastDialogPath")).toString(), m_Folder.path());
    }
}

TEST_F(SaveResultTest, TheDialogStartsWithTheRememberedFormatAndFolder)
{
    struct SCase
    {
        const char *name;
        bool file;
        std::optional<unsigned int> code;
        const char *filter;
    };
    const SCase cases[] = {
        {"first save", false, std::nullopt, "Jpeg 8-Bit (*.jpg)"},
        {"file without the key", true, std::nullopt, "TIF 8-Bit (*.tif)"},
        {"16-bit PNG", true, 7u, "PNG 16-Bit (*.png)"},
        {"a 32-bit format", true, 3u, "Radiance RGBE (*.hdr)"},
        {"an unknown code", true, 42u, ""},
    };
    ASSERT_NO_FATAL_FAILURE(OpenDocument());
    m_strAnswer.clear();
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(UserFile());
        if (c.file) {
            QDir().mkpath(m_Home.UserFolder());
            QSettings settings(UserFile(), QSettings::IniFormat);
            settings.setValue(QStringLiteral("lastDialogPath"), m_Folder.path());
            if (c.code)
                settings.setValue(QStringLiteral("lastSavedFormat"), *c.code);
        }
        m_DialogCalls.clear();
        m_pWindow->saveResultImage();
        ASSERT_EQ(m_DialogCalls.size(), 1u);
        EXPECT_EQ(m_DialogCalls[0].selectedFilter, QString::fromLatin1(c.filter));
        const QFileInfo proposed(m_DialogCalls[0].proposedPath);
        EXPECT_FALSE(proposed.fileName().isEmpty());
        if (c.file) {
            EXPECT_EQ(proposed.absolutePath(), m_Folder.path());
        }
    }
}

// The remembered format is read without QSettings' value decoding: an
// encoded value (a picture, or lists nested deep enough to exhaust QSettings'
// stack) is left out (the file then names no format: code 0), and saving
// keeps the remembered folder beside the new code.
TEST_F(SaveResultTest, AnEncodedFormatValueIsLeftOut)
{
    const std::pair<const char *, QByteArray> values[] = {
        {"a picture", "@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\aQImage)"},
        {"nested lists", testsupport::NestedVariantLists(25000)},
    };
    ASSERT_NO_FATAL_FAILURE(OpenDocument());
    QDir().mkpath(m_Home.UserFolder());
    m_bRecompute = false;
    for (const auto &[name, value] : values) {
        SCOPED_TRACE(name);
        m_strAnswer = m_Folder.filePath(QString::fromLatin1(name).replace(QLatin1Char(' '), QLatin1Char('_')) +
                                        QStringLiteral(".png"));
        QFile file(UserFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[General]\nlastDialogPath=" + m_Folder.path().toUtf8() + "\nlastSavedFormat=" + value + "\n");
        file.close();
        m_DialogCalls.clear();
        m_pWindow->saveResultImage();
        ASSERT_EQ(m_DialogCalls.size(), 1u);
        EXPECT_EQ(m_DialogCalls[0].selectedFilter, QStringLiteral("TIF 8-Bit (*.tif)"));
        EXPECT_EQ(Setting(QStringLiteral("lastSavedFormat")).toUInt(), 7u);
        EXPECT_EQ(Setting(QStringLiteral("lastDialogPath")).toString(), m_Folder.path());
    }
}

TEST_F(SaveResultTest, TheEndingDecidesTheRememberedFormat)
{
    struct SCase
    {
        const char *file;
        std::optional<unsigned int> code;  // none: the key stays as it was
    };
    const SCase cases[] = {
        {"a.tif", 0u}, {"a.tiff", 2u}, {"a.tif32", 5u}, {"a.png", 7u}, {"a.ppm", 9u}, {"a.jpg", 1u},
        {"a.TIF", std::nullopt}, {"a.jpeg", std::nullopt},
    };
    ASSERT_NO_FATAL_FAILURE(OpenDocument());
    COptions::getInstance()->m_bUsePreviewBuffers = false;  // nothing to ask
    constexpr unsigned int kBefore = 8;
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.file);
        QDir().mkpath(m_Home.UserFolder());
        QSettings(UserFile(), QSettings::IniFormat).setValue(QStringLiteral("lastSavedFormat"), kBefore);
        m_strAnswer = m_Folder.filePath(QString::fromLatin1(c.file));
        // The writer refuses the endings that set no code, and says so.
        CContinueClicker clicker;
        m_pWindow->saveResultImage();
        EXPECT_EQ(clicker.Clicked(), !c.code.has_value());
        EXPECT_EQ(Setting(QStringLiteral("lastSavedFormat")).toUInt(), c.code.value_or(kBefore));
    }
    EXPECT_TRUE(m_Questions.isEmpty());
}

TEST_F(SaveResultTest, TheOptionsResultsFolderWinsAndIsNotRemembered)
{
    ASSERT_NO_FATAL_FAILURE(OpenDocument());
    QTemporaryDir results;
    ASSERT_TRUE(results.isValid());
    ASSERT_NE(m_pWindow->m_pOptionsWindow, nullptr);
    m_pWindow->m_pOptionsWindow->m_pPathLineEdit[OrvOptionsWindow::PATH_RESULTS]->setText(results.path());
    QDir().mkpath(m_Home.UserFolder());
    QSettings(UserFile(), QSettings::IniFormat).setValue(QStringLiteral("lastDialogPath"), m_Folder.path());
    COptions::getInstance()->m_bUsePreviewBuffers = false;

    m_strAnswer = results.filePath(QStringLiteral("r.tiff"));
    m_pWindow->saveResultImage();

    ASSERT_EQ(m_DialogCalls.size(), 1u);
    EXPECT_EQ(QFileInfo(m_DialogCalls[0].proposedPath).absolutePath(), results.path());
    EXPECT_EQ(Setting(QStringLiteral("lastDialogPath")).toString(), m_Folder.path());
    EXPECT_TRUE(QFileInfo::exists(m_strAnswer));
}

TEST_F(SaveResultTest, ACancelledDialogWritesNothing)
{
    ASSERT_NO_FATAL_FAILURE(OpenDocument());
    m_strAnswer.clear();
    m_pWindow->saveResultImage();
    EXPECT_EQ(m_DialogCalls.size(), 1u);
    EXPECT_TRUE(m_Questions.isEmpty());
    EXPECT_TRUE(FilesInFolder().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(UserFile()));
    EXPECT_TRUE(COptions::getInstance()->m_bUsePreviewBuffers);
}

TEST_F(SaveResultTest, AFailedWriteIsReportedAndLeavesNoFile)
{
    ASSERT_NO_FATAL_FAILURE(OpenDocument());
    OrvMainWindow::SetImageWriteFault([](const QString &, const QString &) { return true; });
    m_strAnswer = m_Folder.filePath(QStringLiteral("failed.tiff"));
    m_bRecompute = false;

    CContinueClicker clicker;
    m_pWindow->saveResultImage();

    EXPECT_TRUE(clicker.Clicked()) << "the failure should hold the progress window open";
    EXPECT_FALSE(m_pWindow->m_strLastSaveError.isEmpty());
    EXPECT_TRUE(FilesInFolder().isEmpty());
    EXPECT_TRUE(COptions::getInstance()->m_bUsePreviewBuffers);
}

TEST_F(SaveResultTest, SavingForSendingAsksNothingButTheSendingQuestion)
{
    ASSERT_NO_FATAL_FAILURE(OpenDocument());
    const QString target = m_Folder.filePath(QStringLiteral("send.tif"));
    m_bRecompute = true;

    m_pWindow->saveResultImage(target, true);

    EXPECT_TRUE(m_DialogCalls.empty());
    EXPECT_EQ(m_Questions, QStringList{QStringLiteral("Preview-Modus! Neu berechnen für SendTo?")});
    EXPECT_FALSE(QFileInfo::exists(UserFile()));
    BitmapPtr saved = LoadBitmap(target);
    ASSERT_TRUE(saved);
    EXPECT_EQ(int(FreeImage_GetWidth(saved.get())), kResultWidth);
    EXPECT_TRUE(COptions::getInstance()->m_bUsePreviewBuffers);
}

TEST_F(SaveResultTest, NoQuestionWhenThePreviewIsTheFullPicture)
{
    struct SCase
    {
        const char *name;
        bool previewFlag;
        float scaling;
    };
    const SCase cases[] = {
        {"scaling factor exactly 1", true, 1.0f},
        {"preview mode off", false, 0.5f},
    };
    ASSERT_NO_FATAL_FAILURE(OpenDocument());
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        COptions::getInstance()->m_bUsePreviewBuffers = c.previewFlag;
        MP_UI_SetPreviewScalingFactor(c.scaling);
        m_Questions.clear();
        m_pWindow->saveResultImage(m_Folder.filePath(QStringLiteral("plain.tiff")));
        EXPECT_TRUE(m_Questions.isEmpty());
        EXPECT_TRUE(QFileInfo::exists(m_Folder.filePath(QStringLiteral("plain.tiff"))));
        EXPECT_EQ(COptions::getInstance()->m_bUsePreviewBuffers, c.previewFlag);
    }
}

// A point of interest with its remove-on-save button is switched off while
// the image is computed for saving and on again afterwards; otherwise the
// save leaves it alone.
TEST_F(SaveResultTest, ThePointOfInterestIsLeftOutOfTheSavedImageAndComesBack)
{
    struct SCase
    {
        const char *name;
        bool dockShown;
        bool removeOnSave;
        bool removed;
    };
    const SCase cases[] = {
        {"removed and back", true, true, true},
        {"kept: remove-on-save unchecked", true, false, false},
        {"kept: dock hidden", false, true, false},
    };
    ASSERT_NO_FATAL_FAILURE(OpenDocument());
    COptions::getInstance()->m_bUsePreviewBuffers = false;
    m_pWindow->show();
    OrvPostProcessingDockWidget *dock = m_pWindow->m_pPostProcessingDockWidget;
    ASSERT_NE(dock, nullptr);
    dock->SetCurrentPostProcessing(&m_Preset);
    std::vector<int> active;
    OrvMainWindow::SetComputationObserver([&](OrvMainWindow::EComputation kind, CPostProcessing *) {
        if (kind != OrvMainWindow::EComputation::eMAIN)
            return;
        int on = -1;
        float x = 0, y = 0, size = 0;
        MP_UI_GetPOIData(&on, &x, &y, &size);
        active.push_back(on);
    });
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        dock->ResetPOIArea();
        // The point off the centre, placed in its picker's box (its
        // recomputation done before the dock is shown or hidden).
        dock->m_pPOIPositionPicker->mousePress(0.3f, 0.6f);
        dock->m_pPOIPositionPicker->mouseRelease(0.3f, 0.6f);
        QCoreApplication::processEvents();
        dock->setVisible(c.dockShown);
        dock->m_pPOIButton->setChecked(true);
        dock->m_pPOIOnSaveButton->setChecked(c.removeOnSave);
        dock->UpdatePOIArea();
        ASSERT_EQ(dock->isVisible(), c.dockShown);
        active.clear();
        const QString path = m_Folder.filePath(QStringLiteral("poi.tiff"));
        m_pWindow->saveResultImage(path);
        EXPECT_TRUE(QFileInfo::exists(path));
        // The computation for the file is made without the point; every
        // one after it with the point again.
        if (!c.removed) {
            EXPECT_TRUE(active.empty());
        } else {
            ASSERT_GE(active.size(), 2u);
            EXPECT_EQ(active.front(), 0);
            for (size_t i = 1; i < active.size(); ++i)
                EXPECT_EQ(active[i], 1) << i;
        }
        EXPECT_TRUE(dock->m_pPOIButton->isChecked());
        int on = -1;
        float x = 0, y = 0, size = 0;
        MP_UI_GetPOIData(&on, &x, &y, &size);
        EXPECT_EQ(on, 1);
        EXPECT_FLOAT_EQ(x, 0.3f);
        EXPECT_FLOAT_EQ(y, 0.6f);
    }
    OrvMainWindow::SetComputationObserver({});
    dock->ResetPOIArea();
}

// Fills the result's save dialog when it shows: checks what it proposes,
// types a name, picks a filter and accepts (or cancels with an empty name).
class CSaveDialogFiller
{
public:
    struct SSeen
    {
        bool shown = false;
        QString folder;
        QString proposedName;
        QString filter;
        QString nameAfterFilter;
        bool nameHadFocus = false;
    };

    // How the user ends the dialog once the name is typed.
    enum class EEnd { Accept, ReturnKey, SaveButton };

    CSaveDialogFiller(QString typed, QString filter, EEnd end = EEnd::Accept)
        : m_Typed(std::move(typed)), m_Filter(std::move(filter)), m_End(end)
    {
        Arm();
    }
    const SSeen &Seen() const { return m_Seen; }

private:
    void Arm() { QTimer::singleShot(10, &m_Context, [this] { Attempt(); }); }
    void Attempt()
    {
        QFileDialog *dialog = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QFileDialog *>(widget); d && d->isVisible())
                dialog = d;
        if (!dialog) {
            if (++m_iAttempts < 500)
                Arm();
            return;
        }
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        m_Seen = {true, dialog->directory().absolutePath(), name ? name->text() : QString(),
                  dialog->selectedNameFilter(), QString()};
        if (m_Typed.isEmpty() || !name) {
            dialog->reject();
            return;
        }
        if (!m_Filter.isEmpty()) {
            // As the user picks it: the shown name takes the type's ending.
            auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
            const int index = types ? types->findText(m_Filter) : -1;
            if (index >= 0) {
                types->setCurrentIndex(index);
                emit types->activated(index);
            }
            m_Seen.nameAfterFilter = name->text();
        }
        if (m_End == EEnd::Accept) {
            name->setText(m_Typed);
        } else {
            // Typed key by key into the focused name field, as the user does.
            QApplication::setActiveWindow(dialog);
            name->setFocus(Qt::MouseFocusReason);
            m_Seen.nameHadFocus = name->hasFocus();
            name->selectAll();
            QTest::keyClicks(name, m_Typed);
        }
        switch (m_End) {
        case EEnd::Accept:
            static_cast<QDialog *>(dialog)->accept();
            break;
        case EEnd::ReturnKey:
            QTest::keyClick(name, Qt::Key_Return);
            break;
        case EEnd::SaveButton:
            if (auto *box = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox")))
                if (QPushButton *save = box->button(QDialogButtonBox::Save))
                    QTest::mouseClick(save, Qt::LeftButton);
            break;
        }
        if (dialog->isVisible())
            dialog->reject();
    }

    QString m_Typed;
    QString m_Filter;
    EEnd m_End;
    QObject m_Context;
    int m_iAttempts = 0;
    SSeen m_Seen;
};

// The real dialog: the proposed name carries the ending of the filter shown;
// a typed ending of a type the program writes wins and the file is written
// in that type, at the chosen type's depth where the ending has two (.png,
// .tif); a name without an ending takes the chosen type. The file carries
// the camera's metadata and profile but not its old thumbnail.
TEST_F(SaveResultTest, TheDialogsNameIsSavedInTheChosenType)
{
    struct SCase
    {
        const char *name;
        const char *typed;   // empty: the proposed name as it stands
        const char *filter;  // empty: the preselected one
        const char *written;
        FREE_IMAGE_FORMAT format;
        FREE_IMAGE_TYPE type;
    };
    const SCase cases[] = {
        {"the proposed name", "", "", "IMG_0001.jpg", FIF_JPEG, FIT_BITMAP},
        {"a name without ending", "Ergebnis", "PNG 16-Bit (*.png)", "Ergebnis.png", FIF_PNG, FIT_RGB16},
        {".tif with TIFF 16-Bit: 16 bits under the typed name", "Ergebnis.tif", "TIFF 16-Bit (*.tiff)",
         "Ergebnis.tif", FIF_TIFF, FIT_RGB16},
        {"an ending in capitals", "Ergebnis.JPG", "Jpeg 8-Bit (*.jpg)", "Ergebnis.jpg", FIF_JPEG, FIT_BITMAP},
        {"the 16-bit ending with TIF 8-Bit", "Ergebnis.tiff", "TIF 8-Bit (*.tif)", "Ergebnis.tiff", FIF_TIFF,
         FIT_RGB16},
        {"a typed PNG with TIFF 16-Bit", "Ergebnis.png", "TIFF 16-Bit (*.tiff)", "Ergebnis.png", FIF_PNG, FIT_RGB16},
        {"a typed TIFF with PNG 16-Bit", "Ergebnis.tif", "PNG 16-Bit (*.png)", "Ergebnis.tif", FIF_TIFF, FIT_RGB16},
        {"a typed TIFF with TIF 8-Bit", "Ergebnis.tif", "TIF 8-Bit (*.tif)", "Ergebnis.tif", FIF_TIFF, FIT_BITMAP},
        {"a typed PNG with Jpeg 8-Bit: 8 bits", "storm.png", "Jpeg 8-Bit (*.jpg)", "storm.png", FIF_PNG,
         FIT_BITMAP},
        {"a typed JPEG with PNG 16-Bit", "x.jpg", "PNG 16-Bit (*.png)", "x.jpg", FIF_JPEG, FIT_BITMAP},
        {"a typed .jpeg with PPM 16-Bit", "x.jpeg", "PPM 16-Bit (*.ppm)", "x.jpg", FIF_JPEG, FIT_BITMAP},
    };
    OrvMainWindow::SetResultSaveDialog({});
    ASSERT_NO_FATAL_FAILURE(OpenDocument());
    // The photo lies elsewhere; the results go to the options' folder.
    QTemporaryDir photos;
    const QString master = photos.filePath(QStringLiteral("IMG_0001.jpg"));
    ASSERT_TRUE(WriteCameraJpeg(master, kResultWidth, kResultHeight));
    m_pWindow->m_pExposureSeries->m_pMaster->m_sFilePath = master;
    m_pWindow->m_pOptionsWindow->m_pPathLineEdit[OrvOptionsWindow::PATH_RESULTS]->setText(m_Folder.path());

    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(UserFile());
        const QStringList before = FilesInFolder();
        CSaveDialogFiller filler(QString::fromLatin1(*c.typed ? c.typed : "IMG_0001.jpg"),
                                 QString::fromLatin1(c.filter));
        m_pWindow->saveResultImage();

        ASSERT_TRUE(filler.Seen().shown);
        // A first save offers JPEG, in the options' results folder.
        EXPECT_EQ(filler.Seen().folder.toStdString(), m_Folder.path().toStdString());
        EXPECT_EQ(filler.Seen().proposedName.toStdString(), "IMG_0001.jpg");
        EXPECT_EQ(filler.Seen().filter.toStdString(), "Jpeg 8-Bit (*.jpg)");
        if (*c.filter) {
            EXPECT_EQ(filler.Seen().nameAfterFilter,
                      QFileInfo(OrvMainWindow::ResultPathWithEnding(QStringLiteral("IMG_0001.jpg"),
                                                                    QString::fromLatin1(c.filter)))
                          .fileName());
        }

        const QString written = m_Folder.filePath(QString::fromLatin1(c.written));
        const QByteArray name = QFile::encodeName(written);
        ASSERT_EQ(FreeImage_GetFileType(name.constData(), 0), c.format);
        // Read as the program reads pictures: a TIFF result holds the
        // camera's EXIF directory beside its profile, and FreeImage's own
        // TIFF reader copies such a profile from memory it has freed.
        BitmapPtr saved(LoadFreeImageFile(c.format, written, FIF_LOAD_NOPIXELS, {}));
        ASSERT_TRUE(saved);
        EXPECT_EQ(FreeImage_GetImageType(saved.get()), c.type);
        EXPECT_EQ(int(FreeImage_GetWidth(saved.get())), kResultWidth);
        EXPECT_EQ(StoredProfile(written), MakeTestProfile());
        EXPECT_FALSE(ReadBytes(written).contains("STALE-CAMERA-THUMBNAIL"));
        if (c.format != FIF_PNG) {
            FITAG *maker = nullptr;
            ASSERT_TRUE(FreeImage_GetMetadata(FIMD_EXIF_MAIN, saved.get(), "Make", &maker) && maker);
            EXPECT_STREQ(static_cast<const char *>(FreeImage_GetTagValue(maker)), "TestCam");
        }
        // Nothing else was written: no file under the typed name.
        QStringList added = FilesInFolder();
        for (const QString &f : before)
            added.removeAll(f);
        EXPECT_EQ(added.join(QLatin1Char(' ')).toStdString(), c.written);
        if (QString::fromLatin1(c.written) != QStringLiteral("IMG_0001.jpg"))
            QFile::remove(written);
    }
}

// The user ends the dialog with the Return key in the name field or with
// the Save button: the name is still written in the chosen type.
TEST_F(SaveResultTest, TheReturnKeyAndTheSaveButtonSaveInTheChosenType)
{
    OrvMainWindow::SetResultSaveDialog({});
    ASSERT_NO_FATAL_FAILURE(OpenDocument());
    m_pWindow->m_pOptionsWindow->m_pPathLineEdit[OrvOptionsWindow::PATH_RESULTS]->setText(m_Folder.path());
    // The proposed name is that of a file already in the folder, which the
    // dialog shows selected.
    {
        CSaveDialogFiller look{QString(), QString()};
        m_pWindow->saveResultImage();
        ASSERT_TRUE(look.Seen().shown);
        QFile existing(m_Folder.filePath(look.Seen().proposedName));
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    }
    const CSaveDialogFiller::EEnd ends[] = {CSaveDialogFiller::EEnd::ReturnKey, CSaveDialogFiller::EEnd::SaveButton};
    for (const CSaveDialogFiller::EEnd end : ends) {
        SCOPED_TRACE(end == CSaveDialogFiller::EEnd::ReturnKey ? "Return key" : "Save button");
        const QString written = m_Folder.filePath(QStringLiteral("Ergebnis.tiff"));
        QFile::remove(written);
        CSaveDialogFiller filler(QStringLiteral("Ergebnis"), QStringLiteral("TIFF 16-Bit (*.tiff)"), end);
        m_pWindow->saveResultImage();

        ASSERT_TRUE(filler.Seen().shown);
        EXPECT_TRUE(filler.Seen().nameHadFocus);
        EXPECT_FALSE(QFileInfo::exists(m_Folder.filePath(QStringLiteral("Ergebnis"))));
        const QByteArray name = QFile::encodeName(written);
        ASSERT_EQ(FreeImage_GetFileType(name.constData(), 0), FIF_TIFF);
        BitmapPtr saved(FreeImage_Load(FIF_TIFF, name.constData(), FIF_LOAD_NOPIXELS));
        ASSERT_TRUE(saved);
        EXPECT_EQ(FreeImage_GetImageType(saved.get()), FIT_RGB16);
    }
}

// The result named like the photo it comes from: a plain Enter in the
// question keeps the original, only Yes replaces it.
TEST_F(SaveResultTest, TheOriginalPhotoIsReplacedOnlyWhenTheUserSaysSo)
{
    OrvMainWindow::SetResultSaveDialog({});
    ASSERT_NO_FATAL_FAILURE(OpenDocument());
    const QString original = m_Folder.filePath(QStringLiteral("IMG_0001.jpg"));
    ASSERT_TRUE(WriteCameraJpeg(original, kResultWidth, kResultHeight));
    m_pWindow->m_pExposureSeries->m_pMaster->m_sFilePath = original;
    m_pWindow->m_pOptionsWindow->m_pPathLineEdit[OrvOptionsWindow::PATH_RESULTS]->setText(m_Folder.path());
    const QByteArray before = ReadBytes(original);

    struct SCase
    {
        const char *name;
        bool pressYes;
        bool replaced;
    };
    for (const SCase c : {SCase{"Enter", false, false}, SCase{"Yes", true, true}}) {
        SCOPED_TRACE(c.name);
        QString asked;
        QString defaultAnswer;
        TestModal::CShownWindows<OrvMessageBox> answer([&](OrvMessageBox &box) {
            asked = box.text();
            defaultAnswer = box.defaultButton() ? box.defaultButton()->text() : QString();
            if (!c.pressYes) {
                QTest::keyClick(&box, Qt::Key_Return);
                return;
            }
            for (QAbstractButton *button : box.buttons())
                if (box.buttonRole(button) == QMessageBox::YesRole)
                    button->click();
        }, TestModal::eFirst);
        CSaveDialogFiller filler(QStringLiteral("IMG_0001.jpg"), QStringLiteral("Jpeg 8-Bit (*.jpg)"),
                                 CSaveDialogFiller::EEnd::ReturnKey);
        m_pWindow->saveResultImage();
        ASSERT_TRUE(filler.Seen().shown);
        ASSERT_EQ(answer.Shown(), 1);
        EXPECT_TRUE(asked.contains(QStringLiteral("IMG_0001.jpg"))) << asked.toStdString();
        EXPECT_TRUE(asked.contains(QStringLiteral("Originalfoto"))) << asked.toStdString();
        EXPECT_EQ(defaultAnswer, QStringLiteral("Nein"));
        EXPECT_EQ(ReadBytes(original) != before, c.replaced);
    }
}

// Without a remembered folder and with a results folder that is gone, the
// dialog offers the user's home, never the program's working folder; a
// cancel writes nothing.
TEST_F(SaveResultTest, TheDialogNeverStartsInTheProgramsFolder)
{
    OrvMainWindow::SetResultSaveDialog({});
    ASSERT_NO_FATAL_FAILURE(OpenDocument());
    COptions::getInstance()->m_bUsePreviewBuffers = false;
    m_pWindow->m_pOptionsWindow->m_pPathLineEdit[OrvOptionsWindow::PATH_RESULTS]->setText(
        m_Folder.filePath(QStringLiteral("gone")));
    CSaveDialogFiller filler{QString(), QString()};
    m_pWindow->saveResultImage();
    ASSERT_TRUE(filler.Seen().shown);
    EXPECT_NE(filler.Seen().folder.toStdString(), QDir::currentPath().toStdString());
    EXPECT_EQ(filler.Seen().folder.toStdString(), QDir(m_Home.path()).absolutePath().toStdString());
    EXPECT_TRUE(FilesInFolder().isEmpty());
}

// Each path and filter given to a path function, against the path expected.
struct SPathCase
{
    const char *path;
    const char *filter;
    const char *expected;
};
void ExpectPaths(QString (*function)(const QString &, const QString &), std::initializer_list<SPathCase> cases)
{
    for (const SPathCase &c : cases)
        EXPECT_EQ(function(QString::fromUtf8(c.path), QString::fromLatin1(c.filter)).toStdString(), c.expected)
            << c.path << " " << c.filter;
}

TEST(ResultPathWithEnding, TheChosenTypesEndingWins)
{
    ExpectPaths(&OrvMainWindow::ResultPathWithEnding, {
        {"/a/b.tiff", "TIFF 16-Bit (*.tiff)", "/a/b.tiff"},
        {"/a/b", "TIFF 16-Bit (*.tiff)", "/a/b.tiff"},
        {"/a/b.tif", "TIFF 16-Bit (*.tiff)", "/a/b.tiff"},
        {"/a/b.TIFF", "TIF 8-Bit (*.tif)", "/a/b.tif"},
        {"/a/b.jpeg", "Jpeg 8-Bit (*.jpg)", "/a/b.jpg"},
        {"/a/b.png", "PPM 16-Bit (*.ppm)", "/a/b.ppm"},
        {"/a/Urlaub 2024.v2", "PNG 16-Bit (*.png)", "/a/Urlaub 2024.v2.png"},
        {"/a.tif/b", "Jpeg 16-Bit (*.jp2)", "/a.tif/b.jp2"},
        {"/a/.tif", "TIFF 16-Bit (*.tiff)", "/a/.tif.tiff"},
        {"/a/b.tif", "Unbekannt (*.xyz)", "/a/b.tif"},
    });
}

// A typed ending of a type the program writes wins over the type chosen in
// the list, in the writer's letters; a name without such an ending gets the
// chosen type's.
TEST(ResultPathWithEnding, ATypedEndingOfAWrittenTypeWins)
{
    ExpectPaths(&OrvMainWindow::TypedResultPath, {
        {"/a/tiny_result.png", "TIFF 16-Bit (*.tiff)", "/a/tiny_result.png"},
        {"/a/b.PNG", "TIFF 16-Bit (*.tiff)", "/a/b.png"},
        {"/a/x.tif", "PNG 16-Bit (*.png)", "/a/x.tif"},
        {"/a/b.jpeg", "PNG 16-Bit (*.png)", "/a/b.jpg"},
        {"/a/b.tiff", "Jpeg 8-Bit (*.jpg)", "/a/b.tiff"},
        {"/a/b.tif", "TIFF 16-Bit (*.tiff)", "/a/b.tif"},
        {"/a/b.TIFF", "TIF 8-Bit (*.tif)", "/a/b.tiff"},
        {"/a/b.JPG", "Jpeg 8-Bit (*.jpg)", "/a/b.jpg"},
        {"/a/b.exr", "Jpeg 8-Bit (*.jpg)", "/a/b.exr"},
        {"/a/b", "PPM 16-Bit (*.ppm)", "/a/b.ppm"},
        {"/a/.png", "Jpeg 8-Bit (*.jpg)", "/a/.png.jpg"},
        {"/a.png/b.v2", "Jpeg 16-Bit (*.jp2)", "/a.png/b.v2.jp2"},
        {"/a/b.png", "Unbekannt (*.xyz)", "/a/b.png"},
    });
}

// The writer's name for a typed .png or .tif at the chosen type's depth; every
// other ending is written as it stands.
TEST(ResultPathWithEnding, ATypedPngOrTifTakesTheChosenTypesDepth)
{
    ExpectPaths(&OrvMainWindow::ResultWriterPath, {
        {"/a/storm.png", "Jpeg 8-Bit (*.jpg)", "/a/storm.pn8"},
        {"/a/storm.png", "TIF 8-Bit (*.tif)", "/a/storm.pn8"},
        {"/a/storm.png", "TIFF 16-Bit (*.tiff)", "/a/storm.png"},
        {"/a/storm.png", "TIFF 32-Bit (*.tif32 *.tif)", "/a/storm.png"},
        {"/a/storm.tif", "Jpeg 8-Bit (*.jpg)", "/a/storm.tif"},
        {"/a/storm.tif", "PNG 16-Bit (*.png)", "/a/storm.tif16"},
        {"/a/storm.tif", "Jpeg 16-Bit (*.jp2)", "/a/storm.tif16"},
        {"/a/storm.tif", "TIFF 32-Bit (*.tif32 *.tif)", "/a/storm.tif32"},
        {"/a/x.jpg", "PNG 16-Bit (*.png)", "/a/x.jpg"},
        {"/a/x.tiff", "TIF 8-Bit (*.tif)", "/a/x.tiff"},
        {"/a.tif/x.ppm", "PNG 16-Bit (*.png)", "/a.tif/x.ppm"},
    });
}

TEST_F(SaveResultTest, WithoutADocumentTheSaveReportsAndWritesNothing)
{
    COptions::getInstance()->m_bUsePreviewBuffers = false;
    m_strAnswer = m_Folder.filePath(QStringLiteral("nothing.tiff"));
    CContinueClicker clicker;
    m_pWindow->saveResultImage();
    EXPECT_TRUE(clicker.Clicked());
    EXPECT_FALSE(m_pWindow->m_strLastSaveError.isEmpty());
    EXPECT_TRUE(FilesInFolder().isEmpty());
}

// "Ergebnisbild speichern..." with the post-processing dock shown runs the
// saving crop window first: Din A4 upright, the golden spiral and the caption
// "Acutix" at the top with its box give a file of the selection's size and
// ratio whose caption is lighter than the picture; "Abbrechen" ends the
// saving before the file dialog.
TEST_F(SaveResultTest, TheCropWindowFramesAndCaptionsTheSavedFile)
{
    OrvMainWindow::SetResultSaveDialog({});
    ASSERT_NO_FATAL_FAILURE(OpenDocument());
    m_pWindow->m_pOptionsWindow->m_pPathLineEdit[OrvOptionsWindow::PATH_RESULTS]->setText(m_Folder.path());
    m_bRecompute = false; // the preview's picture, as the crop window shows it
    m_pWindow->show();
    m_pWindow->m_pPostProcessingDockWidget->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(m_pWindow->m_pPostProcessingDockWidget->isVisible());
    int rw = 0, rh = 0;
    const std::vector<unsigned short> result = Result(true, rw, rh);
    ASSERT_FALSE(result.empty());

    // Cancelled first: nothing asked, nothing written.
    {
        TestModal::CShownWindows<CCropWindow> cancel([](CCropWindow &window) {
            window.findChild<QPushButton *>(QStringLiteral("cancel"))->click();
        }, TestModal::eFirst);
        CSaveDialogFiller filler(QStringLiteral("never.tiff"), QStringLiteral("TIFF 16-Bit (*.tiff)"));
        m_pWindow->saveResultImage();
        EXPECT_EQ(cancel.Shown(), 1);
        EXPECT_FALSE(filler.Seen().shown);
        EXPECT_TRUE(FilesInFolder().isEmpty());
    }

    Helper::SRangedRectRel chosen;
    TestModal::CShownWindows<CCropWindow> driver([&chosen](CCropWindow &window) {
        EXPECT_EQ(window.objectName(), QStringLiteral("crop_window"));
        auto *combo = window.findChild<GUI::CComboBox *>(QStringLiteral("aspect_presets"));
        ASSERT_NE(combo, nullptr);
        combo->setCurrentIndex(combo->findData(QVariant::fromValue(static_cast<CAspectRatio::ERatios>(39))));
        window.findChild<QPushButton *>(QStringLiteral("helper_3"))->click();
        auto *text = window.findChild<QLineEdit *>(QStringLiteral("caption_text"));
        text->setFocus();
        QTest::keyClicks(text, QStringLiteral("Acutix"));
        window.findChild<QPushButton *>(QStringLiteral("caption_position_1"))->click();
        window.findChild<QPushButton *>(QStringLiteral("caption_background"))->click();
        chosen = window.CropLabel()->GetSelectionRel();
        window.findChild<QPushButton *>(QStringLiteral("accept"))->click();
    }, TestModal::eFirst);
    CSaveDialogFiller filler(QStringLiteral("framed.tiff"), QStringLiteral("TIFF 16-Bit (*.tiff)"));
    m_pWindow->saveResultImage();
    ASSERT_EQ(driver.Shown(), 1);
    ASSERT_TRUE(filler.Seen().shown);

    BitmapPtr saved = LoadBitmap(m_Folder.filePath(QStringLiteral("framed.tiff")));
    ASSERT_TRUE(saved);
    const int w = int(FreeImage_GetWidth(saved.get()));
    const int h = int(FreeImage_GetHeight(saved.get()));
    EXPECT_NEAR(w, (chosen.Right() - chosen.Left()) * rw, 2.0);
    EXPECT_NEAR(h, (chosen.Bottom() - chosen.Top()) * rh, 2.0);
    EXPECT_NEAR(double(w) / h, 21.0 / 29.7, 0.02);
    ASSERT_EQ(FreeImage_GetImageType(saved.get()), FIT_RGB16);

    // The caption: the top tenth has pixels well above the picture there;
    // the bottom half is the picture itself.
    const int x0 = int(chosen.Left() * rw);
    const int y0 = int(chosen.Top() * rh);
    int lighterTop = 0, lighterBottom = 0;
    for (int y = 0; y < h; ++y) {
        const auto *line = reinterpret_cast<const FIRGB16 *>(FreeImage_GetScanLine(saved.get(), h - 1 - y));
        for (int x = 0; x < w; ++x) {
            const int sx = std::min(x0 + x, rw - 1), sy = std::min(y0 + y, rh - 1);
            const unsigned short original = result[(size_t(sy) * rw + sx) * 3 + 1];
            if (line[x].green > original + 8000) {
                if (y < h / 10)
                    ++lighterTop;
                else if (y > h / 2)
                    ++lighterBottom;
            }
        }
    }
    EXPECT_GT(lighterTop, 5);
    EXPECT_EQ(lighterBottom, 0);
}

// The save road as a user walks it with the keyboard: "Ergebnisbild
// speichern...", Enter in "Crop and caption" (its "Speichern"), Enter in the
// file dialog (the proposed name) write the result.
TEST_F(SaveResultTest, SaveResultEnterAndEnterSaveTheResult)
{
    OrvMainWindow::SetResultSaveDialog({});
    ASSERT_NO_FATAL_FAILURE(OpenDocument());
    m_pWindow->m_pOptionsWindow->m_pPathLineEdit[OrvOptionsWindow::PATH_RESULTS]->setText(m_Folder.path());
    m_bRecompute = false;
    m_pWindow->show();
    m_pWindow->m_pPostProcessingDockWidget->show();
    m_pWindow->activateWindow();
    QApplication::setActiveWindow(m_pWindow.get());
    QCoreApplication::processEvents();
    ASSERT_TRUE(m_pWindow->m_pPostProcessingDockWidget->isVisible());

    // Each window takes the key where its focus stands, as the keyboard
    // gives it.
    const auto pressEnter = [](QWidget &window) {
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        QWidget *focused = QApplication::focusWidget();
        QTest::keyClick(focused && focused->window() == &window ? focused : &window, Qt::Key_Return);
    };
    bool cropStillOpen = false;
    TestModal::CShownWindows<CCropWindow> crop([&](CCropWindow &window) {
        pressEnter(window);
        cropStillOpen = window.isVisible();
        if (cropStillOpen)
            window.CloseControlled();
    }, TestModal::eFirst);
    QString proposed;
    bool dialogStillOpen = false;
    TestModal::CShownWindows<QFileDialog> dialog([&](QFileDialog &window) {
        if (auto *name = window.findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            proposed = name->text();
        pressEnter(window);
        dialogStillOpen = window.isVisible();
        if (dialogStillOpen)
            window.reject();
    }, TestModal::eFirst);
    m_pWindow->saveResultImage(); // what the action runs
    ASSERT_EQ(crop.Shown(), 1);
    EXPECT_FALSE(cropStillOpen);
    ASSERT_EQ(dialog.Shown(), 1);
    EXPECT_FALSE(dialogStillOpen);
    ASSERT_FALSE(proposed.isEmpty());
    EXPECT_TRUE(LoadBitmap(m_Folder.filePath(proposed)));
}

} // namespace

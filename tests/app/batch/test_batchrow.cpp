// The batch's row object without any widget: a series made of pictures as
// the folder scan makes them, its files remembered, loaded again at full size
// and computed, either straight from the files or from files decoded ahead
// on another thread, as the run does for the rows after the one in work. And
// the run's process thread over such rows: reading, computing and saving
// overlap, and still every result, name, list and notice comes in row order,
// and a cancel leaves nothing on the disk that was computed ahead.

#include "app/batch/orvbatchprocessthread.h"
#include "app/batch/orvbatchrow.h"
#include "engine/core/MP_calc.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "tests/app/batch/batchfixtures.h"
#include "helper/options.h"
#include "model/exposure.h"
#include "model/modelprogress.h"
#include "model/postprocessing.h"
#include "tests/support/temporaryhome.h"

#include <FreeImage.h>

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <vector>

namespace {

using namespace batchfixtures;

// A picture as the scan hands it to a row: loaded, with its preview.
CExposureBatch *ScannedPicture(const QString &path)
{
    FIBITMAP *bitmap = FreeImage_Load(FIF_JPEG, QFile::encodeName(path).constData(), 0);
    if (!bitmap)
        return nullptr;
    auto *exposure = new CExposureBatch;
    const bool ok = exposure->Load(path, bitmap) && exposure->Prepare(bitmap, -1.0f);
    FreeImage_Unload(bitmap);
    if (!ok) {
        delete exposure;
        return nullptr;
    }
    return exposure;
}

// The run's preview flag off around the full-size work, back afterwards.
class CFullSize
{
public:
    CFullSize()
        : m_bBefore(COptions::getInstance()->m_bUsePreviewBuffers)
    {
        COptions::getInstance()->m_bUsePreviewBuffers = false;
    }
    ~CFullSize() { COptions::getInstance()->m_bUsePreviewBuffers = m_bBefore; }

private:
    bool m_bBefore;
};

std::vector<unsigned short> Copy(const unsigned short *buffer, QSize size)
{
    return std::vector<unsigned short>(buffer, buffer + size_t(size.width()) * size_t(size.height()) * 3);
}

// The engine made ready and a 640 x 520 photo "a.jpg" written into dir: its
// path, empty when it could not be written.
QString EngineAndPhoto(const QTemporaryDir &dir)
{
    MP_UI_Init("", 2);
    MP_RegisterEngineOperators();
    const QString path = dir.filePath(QStringLiteral("a.jpg"));
    return dir.isValid() && WriteJpeg(path, 640, 520) ? path : QString();
}

TEST(BatchRow, LoadsAndComputesAtFullSizeWithoutAnyWidget)
{
    CTemporaryHome home;
    QTemporaryDir dir;
    const QString path = EngineAndPhoto(dir);
    ASSERT_FALSE(path.isEmpty());
    const qsizetype widgetsBefore = QApplication::allWidgets().size();

    CBatchRow row;
    ASSERT_NE(row.Series(), nullptr);
    ASSERT_TRUE(row.AddExposure(ScannedPicture(path)));
    EXPECT_EQ(row.PictureCount(), 1);
    EXPECT_FALSE(row.Series()->m_pusBuffer) << "the scan's pictures are preview-size only";
    row.RememberFilePaths();
    ASSERT_EQ(row.FilePaths().size(), 1);
    EXPECT_EQ(row.FilePaths().first().m_strPath, path);
    EXPECT_EQ(row.FilePaths().first().m_pBitmap, nullptr);
    row.DeleteSeries();
    EXPECT_EQ(row.Series(), nullptr);

    SBatchRowChoices choices;
    choices.title = QStringLiteral("a_jpg");
    choices.preset = std::make_shared<CPostProcessing>();
    CBatchMessages messages;
    const CFullSize fullSize;

    // Straight from the files.
    QString failure = QStringLiteral("untouched");
    const unsigned short *result = row.CalculateResult(choices, &failure);
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(failure.isEmpty());
    ASSERT_NE(row.Series(), nullptr);
    EXPECT_EQ(row.Series()->m_iWidth, 640);
    EXPECT_EQ(row.Series()->m_iHeight, 520);
    ASSERT_EQ(CPostProcessing::GetBufferSize(), QSize(640, 520));
    const std::vector<unsigned short> direct = Copy(result, QSize(640, 520));
    EXPECT_EQ(messages.Messages(), (QStringList{"0:Bildvorbereitung: a_jpg", "0:Post Processing: a_jpg"}));

    // Decoded ahead on another thread: the same picture to the last bit,
    // and the decoded bitmap is taken.
    CBatchRowFiles files = std::async(std::launch::async, [&row] { return row.DecodeFiles(); }).get();
    ASSERT_EQ(files.Entries().size(), 1);
    ASSERT_NE(files.Entries().first().m_pBitmap, nullptr);
    EXPECT_GE(files.Bytes(), qint64(640) * 520 * 3);
    result = row.CalculateResult(choices, &failure, &files);
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(files.Entries().isEmpty());
    EXPECT_EQ(files.Bytes(), 0);
    ASSERT_EQ(CPostProcessing::GetBufferSize(), QSize(640, 520));
    EXPECT_TRUE(Copy(result, QSize(640, 520)) == direct);

    // The 32-bit fusion from decoded files.
    files = row.DecodeFiles();
    FIBITMAP *hdr = row.Calculate32BitHDR(choices, &files);
    ASSERT_NE(hdr, nullptr);
    EXPECT_EQ(FreeImage_GetImageType(hdr), FIT_RGBF);
    EXPECT_EQ(int(FreeImage_GetWidth(hdr)), 640);
    FreeImage_Unload(hdr);

    // The file went away after it was decoded ahead: the decoded picture
    // still computes. Gone before the decode: no result, and why.
    files = row.DecodeFiles();
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_NE(row.CalculateResult(choices, &failure, &files), nullptr);
    files = row.DecodeFiles();
    ASSERT_EQ(files.Entries().size(), 1);
    EXPECT_EQ(files.Entries().first().m_pBitmap, nullptr);
    messages.Clear();
    EXPECT_EQ(row.CalculateResult(choices, &failure, &files), nullptr);
    EXPECT_EQ(failure, QStringLiteral("Belichtungsreihe konnte nicht geladen werden."));
    EXPECT_EQ(messages.Messages(),
              (QStringList{"0:Bildvorbereitung: a_jpg", "1:Belichtungsreihe konnte nicht geladen werden."}));

    EXPECT_EQ(QApplication::allWidgets().size(), widgetsBefore) << "no widget was made on the way";
}

// The run reads a row's full-size result only: its series is merged once,
// at full size, and the preview-size result is never computed. The row's
// series still merges at preview size for a preview afterwards.
TEST(BatchRow, TheFullSizeResultIsMergedOnceAtFullSize)
{
    CTemporaryHome home;
    QTemporaryDir dir;
    const QString path = EngineAndPhoto(dir);
    ASSERT_FALSE(path.isEmpty());
    CBatchRow row;
    ASSERT_TRUE(row.AddExposure(ScannedPicture(path)));
    row.RememberFilePaths();
    row.DeleteSeries();
    SBatchRowChoices choices;
    choices.title = QStringLiteral("a_jpg");
    choices.preset = std::make_shared<CPostProcessing>();
    CBatchMessages messages;
    const auto isCleared = [](const unsigned short *buffer, size_t values) {
        return !buffer || std::all_of(buffer, buffer + values, [](unsigned short v) { return v == 0; });
    };
    {
        const CFullSize fullSize;
        ASSERT_NE(row.CalculateResult(choices), nullptr);
        CExposureSeries *series = row.Series();
        ASSERT_NE(series, nullptr);
        ASSERT_EQ(series->m_vecExposures.size(), 1);
        const CExposure *picture = series->m_vecExposures.first();
        ASSERT_EQ(series->m_iWidth, 640);
        ASSERT_EQ(series->m_iHeight, 520);
        ASSERT_NE(series->m_pusBuffer, nullptr);
        // The merge of one picture is that picture.
        EXPECT_EQ(std::memcmp(series->m_pusBuffer, picture->m_pusBuffer, size_t(640) * 520 * 6), 0);
        EXPECT_FALSE(isCleared(picture->m_pusPreviewBuffer,
                               size_t(picture->m_iPreviewWidth) * size_t(picture->m_iPreviewHeight) * 3));
        EXPECT_TRUE(isCleared(series->m_pusPreviewBuffer,
                              size_t(series->m_iPreviewWidth) * size_t(series->m_iPreviewHeight) * 3))
            << "the preview-size result was computed";
    }
    // Preview mode: the row's series merges at preview size.
    CExposureSeries *series = row.Series();
    ASSERT_TRUE(series->HDR(true));
    ASSERT_NE(series->m_pusPreviewBuffer, nullptr);
    EXPECT_FALSE(
        isCleared(series->m_pusPreviewBuffer, size_t(series->m_iPreviewWidth) * size_t(series->m_iPreviewHeight) * 3));
}

QByteArray Digest(const unsigned short *buffer, int width, int height)
{
    return QCryptographicHash::hash(QByteArrayView(reinterpret_cast<const char *>(buffer),
                                                   qsizetype(width) * height * 3 * qsizetype(sizeof(unsigned short))),
                                    QCryptographicHash::Sha1);
}

class BatchPipeline : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MP_UI_Init("", 4);
        MP_RegisterEngineOperators();
        ASSERT_TRUE(m_Source.isValid() && m_Target.isValid());
        // Five photos of five sizes, each a row.
        const char *names[] = {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"};
        for (int i = 0; i < 5; ++i) {
            const QString path = m_Source.filePath(QString::fromLatin1(names[i]));
            ASSERT_TRUE(WriteJpeg(path, 600 + 40 * i, 500 + 10 * i));
            auto row = std::make_shared<CBatchRow>();
            ASSERT_TRUE(row->AddExposure(ScannedPicture(path)));
            row->RememberFilePaths();
            row->DeleteSeries();
            m_Rows.push_back(row);
        }
        m_Choices.preset = std::make_shared<CPostProcessing>();
    }

    OrvBatchProcessThread::SJob Job()
    {
        OrvBatchProcessThread::SJob job;
        job.targetFolder = m_Target.path();
        job.extension = QStringLiteral(".raw16");
        job.fileEnding = QStringLiteral(".raw16");
        for (const auto &row : m_Rows) {
            OrvBatchProcessThread::SRow entry;
            entry.row = row;
            entry.checked = true;
            entry.choices = m_Choices;
            entry.choices.title =
                QFileInfo(row->FilePaths().first().m_strPath).completeBaseName() + QStringLiteral("_jpg");
            job.rows.append(entry);
        }
        // The writer of a test: the result's digest into a staged file,
        // committed under its name.
        job.saveResult = [this](const SBatchResult &result, QString *) {
            if (m_OnResult)
                m_OnResult(result);
            return Record(result, Digest(result.buffer, result.width, result.height));
        };
        return job;
    }

    // The digests of the rows' results computed one row at a time, straight
    // from the files, in the run's order.
    void OneAfterTheOther(QList<QByteArray> &digests)
    {
        for (int i = 4; i >= 0; --i) {
            SBatchRowChoices choices = m_Choices;
            const unsigned short *result = m_Rows[size_t(i)]->CalculateResult(choices);
            ASSERT_NE(result, nullptr);
            const CExposureSeries *series = m_Rows[size_t(i)]->Series();
            digests << Digest(result, series->m_iWidth, series->m_iHeight);
            m_Rows[size_t(i)]->DeleteSeries();
        }
    }

    // The save of a test writer: the name and digest noted, then the digest
    // into a staged file, committed under its name.
    bool Record(const SBatchResult &result, const QByteArray &digest)
    {
        {
            const std::lock_guard lock(m_Mutex);
            m_Saved << QFileInfo(result.formatPath).completeBaseName();
            m_Digests << digest;
        }
        if (m_BeforeSave)
            m_BeforeSave(int(m_Saved.size()));
        const QString staged =
            m_Target.filePath(QStringLiteral(".%1.abcdef.part").arg(QFileInfo(result.formatPath).fileName()));
        QFile file(staged);
        if (!file.open(QIODevice::WriteOnly) || file.write(digest) != digest.size())
            return false;
        file.close();
        return result.commit(staged, QString());
    }

    // Runs job on the process thread; the rows it reported done, in order.
    std::vector<quint32> Run(OrvBatchProcessThread &thread)
    {
        std::vector<quint32> removed;
        std::mutex mutex;
        QObject::connect(&thread, &OrvBatchProcessThread::removeBatchExposure, [&](quint32 index) {
            const std::lock_guard lock(mutex);
            removed.push_back(index);
        });
        thread.start();
        thread.wait();
        return removed;
    }

    QStringList TargetEntries() const
    {
        return QDir(m_Target.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    CTemporaryHome m_Home;
    QTemporaryDir m_Source;
    QTemporaryDir m_Target;
    std::vector<std::shared_ptr<CBatchRow>> m_Rows;
    SBatchRowChoices m_Choices;
    std::mutex m_Mutex;
    QStringList m_Saved;
    QList<QByteArray> m_Digests;
    std::function<void(int saves)> m_BeforeSave;
    std::function<void(const SBatchResult &result)> m_OnResult;
};

TEST_F(BatchPipeline, EveryResultNameListAndNoticeComesInRowOrderAsOneAfterTheOther)
{
    const CFullSize fullSize;
    // The results one row at a time, straight from the files.
    QList<QByteArray> expected;
    ASSERT_NO_FATAL_FAILURE(OneAfterTheOther(expected));
    // Two rows whose files went after the scan: named where they come.
    const QString gone[] = {m_Rows[1]->FilePaths().first().m_strPath, m_Rows[3]->FilePaths().first().m_strPath};
    OrvBatchProcessThread::SJob job = Job();
    // A name taken already: the next row of that title goes on counting.
    ASSERT_TRUE(WriteBytesTo(m_Target.filePath(QStringLiteral("c_jpg.raw16")), "theirs"));

    // First the whole run with every file there.
    {
        auto cancel = std::make_shared<std::atomic<bool>>(false);
        OrvBatchProcessThread thread(job, cancel);
        EXPECT_EQ(Run(thread), (std::vector<quint32>{4, 3, 2, 1, 0}));
        EXPECT_EQ(thread.RowsDone(), 5);
        EXPECT_TRUE(thread.FailedFiles().isEmpty());
        const QString folder = m_Target.path() + QLatin1Char('/');
        EXPECT_EQ(thread.SavedFiles(),
                  (QStringList{folder + "e_jpg.raw16", folder + "d_jpg.raw16", folder + "c_jpg_0.raw16",
                               folder + "b_jpg.raw16", folder + "a_jpg.raw16"}));
        EXPECT_EQ(m_Saved, (QStringList{"e_jpg", "d_jpg", "c_jpg", "b_jpg", "a_jpg"}));
        EXPECT_EQ(m_Digests, expected) << "the same pictures as one row after the other";
    }
    EXPECT_EQ(TargetEntries(), (QStringList{"a_jpg.raw16", "b_jpg.raw16", "c_jpg.raw16", "c_jpg_0.raw16", "d_jpg.raw16",
                                            "e_jpg.raw16"}));

    // Then with two files gone.
    for (const QString &path : gone)
        ASSERT_TRUE(QFile::remove(path));
    m_Saved.clear();
    m_Digests.clear();
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    OrvBatchProcessThread thread(job, cancel);
    EXPECT_EQ(Run(thread), (std::vector<quint32>{4, 3, 2, 1, 0}));
    EXPECT_EQ(thread.RowsDone(), 5);
    EXPECT_EQ(thread.FailedFiles(), (QStringList{"d_jpg.raw16: Belichtungsreihe konnte nicht geladen werden.",
                                                 "b_jpg.raw16: Belichtungsreihe konnte nicht geladen werden."}));
    EXPECT_EQ(m_Saved, (QStringList{"e_jpg", "c_jpg", "a_jpg"}));
    EXPECT_EQ(m_Digests, (QList<QByteArray>{expected[0], expected[2], expected[4]}));
}

// The rows computed ahead wait for the writer with their results and the
// metadata of their pictures, not with the full-size pictures and weight
// maps their series was built of; the results stay those of one row after
// the other.
TEST_F(BatchPipeline, ARowWaitingForTheWriterHoldsNoFullSizePicture)
{
    const CFullSize fullSize;
    QList<QByteArray> expected;
    for (int i = 4; i >= 0; --i) {
        SBatchRowChoices choices = m_Choices;
        const unsigned short *result = m_Rows[size_t(i)]->CalculateResult(choices);
        ASSERT_NE(result, nullptr);
        const CExposureSeries *series = m_Rows[size_t(i)]->Series();
        expected << Digest(result, series->m_iWidth, series->m_iHeight);
        m_Rows[size_t(i)]->DeleteSeries();
    }
    struct SSeen
    {
        QString path;
        bool fullSize = true;
        bool preview = false;
        bool seriesFullSize = true;
    };
    std::vector<SSeen> seen;
    m_OnResult = [&](const SBatchResult &result) {
        SSeen entry;
        if (const CExposure *master = result.master) {
            entry.path = master->m_sFilePath;
            entry.fullSize = master->m_pusBuffer || master->m_pusAWeight || master->m_pusMWeight;
            entry.preview = master->m_pusPreviewBuffer != nullptr;
        }
        for (const auto &row : m_Rows)
            if (row->Series() && row->PictureCount() > 0 && row->Series()->m_vecExposures.first() == result.master)
                entry.seriesFullSize = row->Series()->m_pusBuffer != nullptr;
        const std::lock_guard lock(m_Mutex);
        seen.push_back(entry);
    };
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    OrvBatchProcessThread thread(Job(), cancel);
    EXPECT_EQ(Run(thread), (std::vector<quint32>{4, 3, 2, 1, 0}));
    EXPECT_EQ(m_Digests, expected);
    ASSERT_EQ(seen.size(), 5u);
    for (size_t k = 0; k < seen.size(); ++k) {
        EXPECT_EQ(seen[k].path, m_Rows[4 - k]->FilePaths().first().m_strPath) << "row " << 4 - k;
        EXPECT_FALSE(seen[k].fullSize) << "row " << 4 - k;
        EXPECT_FALSE(seen[k].seriesFullSize) << "row " << 4 - k;
        EXPECT_TRUE(seen[k].preview) << "row " << 4 - k;
    }
}

TEST_F(BatchPipeline, ACancelWhileARowIsSavedKeepsNoRowComputedAheadOfIt)
{
    const CFullSize fullSize;
    CBatchMessages messages;
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    bool aheadComputed = false;
    // The user cancels while the third row is saved, once the engine has
    // gone on to the last row.
    m_BeforeSave = [&](int saves) {
        if (saves != 3)
            return;
        aheadComputed = messages.WaitFor(QStringLiteral("Post Processing: a_jpg"));
        cancel->store(true);
    };
    OrvBatchProcessThread thread(Job(), cancel);
    EXPECT_EQ(Run(thread), (std::vector<quint32>{4, 3, 2}));
    EXPECT_TRUE(aheadComputed) << "the engine computes ahead of the writer";
    EXPECT_EQ(thread.RowsDone(), 3);
    EXPECT_EQ(thread.SavedFiles().size(), 3);
    EXPECT_TRUE(thread.FailedFiles().isEmpty());
    EXPECT_EQ(m_Saved, (QStringList{"e_jpg", "d_jpg", "c_jpg"}));
    // Nothing of the two rows computed ahead, not even a staged file.
    EXPECT_EQ(TargetEntries(), (QStringList{"c_jpg.raw16", "d_jpg.raw16", "e_jpg.raw16"}));
}

// The writer's messages of a run in the order they came: the names it
// announced and the rows done ("3/5 abgeschlossen", without the time left).
QStringList SaveMessages(const QStringList &messages)
{
    QStringList saves;
    for (const QString &message : messages) {
        const QString text = message.section(QLatin1Char(':'), 1);
        if (text.startsWith(QStringLiteral("Speichere ")))
            saves << text;
        else if (text.contains(QStringLiteral(" abgeschlossen")))
            saves << text.section(QStringLiteral(" abgeschlossen"), 0, 0) + QStringLiteral(" abgeschlossen");
    }
    return saves;
}

// Saves side by side: a writer that takes its turn before it stages
// anything, whose work before the turn the first save holds until another
// save has started beside it.
class BatchPipelineOfSeveralSaves : public BatchPipeline
{
protected:
    OrvBatchProcessThread::SJob SideBySideJob()
    {
        OrvBatchProcessThread::SJob job = Job();
        job.concurrentSaves = OrvBatchProcessThread::kConcurrentSaves;
        job.saveResult = [this](const SBatchResult &result, QString *) {
            const QByteArray digest = Digest(result.buffer, result.width, result.height);
            {
                std::unique_lock lock(m_Mutex);
                const int entered = ++m_iEntered;
                m_Entered.notify_all();
                if (entered == 1)
                    m_bBeside = m_Entered.wait_for(lock, std::chrono::minutes(1), [this] { return m_iEntered >= 2; });
            }
            return result.turn() && Record(result, digest);
        };
        return job;
    }
    // Waits until count saves have started (a minute at most).
    bool WaitForEntered(int count)
    {
        std::unique_lock lock(m_Mutex);
        return m_Entered.wait_for(lock, std::chrono::minutes(1), [&] { return m_iEntered >= count; });
    }

    std::condition_variable m_Entered;
    int m_iEntered = 0;
    bool m_bBeside = false;
};

TEST_F(BatchPipelineOfSeveralSaves, NamesListsNoticesAndMessagesStillComeInRowOrder)
{
    const CFullSize fullSize;
    QList<QByteArray> expected;
    ASSERT_NO_FATAL_FAILURE(OneAfterTheOther(expected));
    OrvBatchProcessThread::SJob job = SideBySideJob();
    // Three rows of one title: each name is chosen once the row before has
    // taken its own; and a name taken already.
    for (int i : {0, 2, 3})
        job.rows[i].choices.title = QStringLiteral("same");
    ASSERT_TRUE(WriteBytesTo(m_Target.filePath(QStringLiteral("same.raw16")), "theirs"));
    // A row whose file went after the scan: named where it comes.
    ASSERT_TRUE(QFile::remove(m_Rows[1]->FilePaths().first().m_strPath));

    CBatchMessages messages;
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    OrvBatchProcessThread thread(job, cancel);
    EXPECT_EQ(Run(thread), (std::vector<quint32>{4, 3, 2, 1, 0}));
    EXPECT_TRUE(m_bBeside) << "a second save started while the first was in work";
    EXPECT_EQ(thread.RowsDone(), 5);
    const QString folder = m_Target.path() + QLatin1Char('/');
    EXPECT_EQ(thread.SavedFiles(), (QStringList{folder + "e_jpg.raw16", folder + "same_0.raw16",
                                                folder + "same_1.raw16", folder + "same_2.raw16"}));
    EXPECT_EQ(thread.FailedFiles(), (QStringList{"b_jpg.raw16: Belichtungsreihe konnte nicht geladen werden."}));
    EXPECT_EQ(m_Saved, (QStringList{"e_jpg", "same", "same", "same"}));
    EXPECT_EQ(m_Digests, (QList<QByteArray>{expected[0], expected[1], expected[2], expected[4]}));
    EXPECT_EQ(SaveMessages(messages.Messages()),
              (QStringList{"Speichere e_jpg.raw16", "1/5 abgeschlossen", "Speichere same_0.raw16", "2/5 abgeschlossen",
                           "Speichere same_1.raw16", "3/5 abgeschlossen", "4/5 abgeschlossen", "Speichere same_2.raw16",
                           "5/5 abgeschlossen"}));
    EXPECT_EQ(TargetEntries(),
              (QStringList{"e_jpg.raw16", "same.raw16", "same_0.raw16", "same_1.raw16", "same_2.raw16"}));
}

TEST_F(BatchPipelineOfSeveralSaves, ACancelInARowsTurnKeepsNothingOfTheSavesBesideIt)
{
    const CFullSize fullSize;
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    bool besideIt = false;
    // The user cancels in the third row's turn, once the saves of the two
    // rows after it have started beside it.
    m_BeforeSave = [&](int saves) {
        if (saves != 3)
            return;
        besideIt = WaitForEntered(5);
        cancel->store(true);
    };
    OrvBatchProcessThread thread(SideBySideJob(), cancel);
    EXPECT_EQ(Run(thread), (std::vector<quint32>{4, 3, 2}));
    EXPECT_TRUE(besideIt) << "the later rows' saves had started";
    EXPECT_EQ(thread.RowsDone(), 3);
    EXPECT_EQ(thread.SavedFiles().size(), 3);
    EXPECT_TRUE(thread.FailedFiles().isEmpty());
    EXPECT_EQ(m_Saved, (QStringList{"e_jpg", "d_jpg", "c_jpg"}));
    // Nothing of the two rows saved beside it, not even a staged file.
    EXPECT_EQ(TargetEntries(), (QStringList{"c_jpg.raw16", "d_jpg.raw16", "e_jpg.raw16"}));
}

} // namespace

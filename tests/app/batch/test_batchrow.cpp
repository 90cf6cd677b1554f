// The batch's row object without any widget: a series made of pictures as
// the folder scan makes them, its files remembered, loaded again at full size
// and computed, either straight from the files or from files decoded ahead
// on another thread, as the run does for the rows after the one in work.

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

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <cstring>
#include <future>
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

class CRowMessages : public IModelProgress
{
public:
    CRowMessages()
        : m_pBefore(ModelProgress::Install(this))
    {
    }
    ~CRowMessages() override { ModelProgress::Install(m_pBefore); }
    void OpenCategory(unsigned int, bool) override {}
    void AddMessage(unsigned int category, const QString &text, unsigned int type) override
    {
        if (category == 11)
            m_Messages << QStringLiteral("%1:%2").arg(type).arg(text);
    }
    void AddProgress(unsigned int, float) override {}
    void SetTitle(const QString &) override {}
    QStringList m_Messages;

private:
    IModelProgress *m_pBefore;
};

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

TEST(BatchRow, LoadsAndComputesAtFullSizeWithoutAnyWidget)
{
    CTemporaryHome home;
    MP_UI_Init("", 2);
    MP_RegisterEngineOperators();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("a.jpg"));
    ASSERT_TRUE(WriteJpeg(path, 640, 520));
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
    CRowMessages messages;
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
    EXPECT_EQ(messages.m_Messages, (QStringList{"0:Bildvorbereitung: a_jpg", "0:Post Processing: a_jpg"}));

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
    messages.m_Messages.clear();
    EXPECT_EQ(row.CalculateResult(choices, &failure, &files), nullptr);
    EXPECT_EQ(failure, QStringLiteral("Belichtungsreihe konnte nicht geladen werden."));
    EXPECT_EQ(messages.m_Messages,
              (QStringList{"0:Bildvorbereitung: a_jpg", "1:Belichtungsreihe konnte nicht geladen werden."}));

    EXPECT_EQ(QApplication::allWidgets().size(), widgetsBefore) << "no widget was made on the way";
}

} // namespace

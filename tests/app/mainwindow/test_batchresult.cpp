// What the window does with what the batch window hands back when it closes:
// its series to open, else its files, else an empty window.

#include "model/exposureseries.h"
#include "tests/app/mainwindow/previewfixture.h"
#include "tests/model/imagefixtures.h"

#include <FreeImage.h>

#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>

#include <gtest/gtest.h>

using namespace previewfixture;

namespace {

class BatchResultTest : public PreviewWindowTest
{
protected:
    QString Picture(const char *name)
    {
        const QString path = m_Dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(WritePicture(path, FIF_TIFF, FIT_BITMAP, 600, 500));
        return path;
    }
    QTemporaryDir m_Dir;
};

TEST_F(BatchResultTest, SeriesElseFilesElseAnEmptyWindow)
{
    // Nothing chosen in the window: it stays empty, with nothing to save.
    OrvMainWindow::VecSExp none;
    m_pWindow->TakeBackBatchResult(none, {});
    EXPECT_EQ(m_pWindow->m_pExposureSeries, nullptr);
    EXPECT_FALSE(m_pWindow->m_pSaveProjectAct->isEnabled());

    // The series wins over the files.
    OrvMainWindow::VecSExp series(1);
    series[0].m_strPath = Picture("series.tif");
    m_pWindow->TakeBackBatchResult(series, {m_Dir.filePath(QStringLiteral("missing.tif"))});
    ASSERT_NE(m_pWindow->m_pExposureSeries, nullptr);
    ASSERT_EQ(m_pWindow->m_pExposureSeries->m_vecExposures.size(), 1);
    EXPECT_TRUE(m_pWindow->m_pExposureSeries->GetFileName(0).endsWith(QStringLiteral("series.tif")));
    EXPECT_EQ(m_pWindow->m_pExposureSeries->m_iWidth, 600);

    // Files alone open as a new document in place of the open one.
    const QString file = Picture("file.tif");
    OrvMainWindow::VecSExp empty;
    m_pWindow->TakeBackBatchResult(empty, {file});
    ASSERT_NE(m_pWindow->m_pExposureSeries, nullptr);
    ASSERT_EQ(m_pWindow->m_pExposureSeries->m_vecExposures.size(), 1);
    EXPECT_TRUE(m_pWindow->m_pExposureSeries->GetFileName(0).endsWith(QStringLiteral("file.tif")));
}

} // namespace

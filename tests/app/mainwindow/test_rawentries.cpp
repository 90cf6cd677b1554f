// The window's side entries as far as they reach today: the image browser
// and the batch processing (refused in filter-plug-in mode, closing the open
// document after the save question, counted, leaving an empty window), the
// RAW adjust module's entry and the road of its values back into the views.

#include "app/batch/orvbatchwindow.h"
#include "app/raw/orvrawdevelopmentwindow.h"
#include "app/tools/orvstatistic.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "model/postprocessing.h"
#include "model/rawmoduledata.h"
#include "tests/app/mainwindow/previewfixture.h"

#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>

#include "tests/app/mainwindow/rawmodulecloser.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

using namespace previewfixture;

namespace {

struct SEntry
{
    const char *name;
    void (OrvMainWindow::*slot)();
    int refusalKind;
    const char *counter;
};

const SEntry kEntries[] = {
    {"image browser", &OrvMainWindow::exposureSeriesBrowse, 3, "m_iImageBrowserOpened"},
    {"batch processing", &OrvMainWindow::batchProcessing, 2, "m_iBatchProcessingOpened"},
    {"32-bit batch processing", &OrvMainWindow::batchProcessingHDR32, 2, "m_iBatchProcessingOpened"},
};

class RawEntriesTest : public PreviewWindowTest
{
protected:
    void SetUp() override
    {
        PreviewWindowTest::SetUp();
        m_iAskForSave = MP_UI_GetAskForSaveProjectMode();
        MP_UI_SetAskForSaveProjectMode(1);
        OrvMainWindow::SInterpreterRoads roads;
        roads.showMessage = [this](const QString &, const QString &text) { m_Messages << text; };
        OrvMainWindow::SetInterpreterRoads(roads);
        // The batch entries run the RAW development dialog first: it is
        // ended as a user would, with Escape.
        QObject::connect(&m_DialogCloser, &QTimer::timeout, [this] {
            OrvRAWDevelopmentWindow *dialog = m_pWindow ? m_pWindow->m_pRAWDevelopmentWindow : nullptr;
            if (dialog && dialog->isVisible() && QApplication::activeModalWidget() == dialog) {
                ++m_iDialogRuns;
                dialog->reject();
            }
        });
        m_DialogCloser.start(10);
    }
    void TearDown() override
    {
        OrvMainWindow::SetInterpreterRoads({});
        MP_UI_SetAskForSaveProjectMode(m_iAskForSave);
        PreviewWindowTest::TearDown();
    }

    // Runs the entry; the batch window it shows modally is closed as soon as
    // it is on the screen, as with its cancel button.
    void Enter(const SEntry &entry)
    {
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [this] {
            if (m_pWindow->m_pBatchWindow && m_pWindow->m_pBatchWindow->isVisible()) {
                ++m_iBatchWindowShown;
                m_pWindow->m_pBatchWindow->reject();
            }
        });
        closer.start(5);
        (m_pWindow.get()->*entry.slot)();
    }
    int Counter(const char *key) const { return m_pWindow->m_pOrvStatistic->Value(QString::fromLatin1(key)); }

    // An open document with changes, so that closing it asks first.
    void OpenChangedDocument()
    {
        OpenDocument();
        m_pWindow->SetProjectChanged(true);
    }

    int m_iAskForSave = 1;
    int m_iBatchWindowShown = 0;
    QStringList m_Messages;
    QTimer m_DialogCloser;
    int m_iDialogRuns = 0;
};

TEST_F(RawEntriesTest, FilterPluginModeRefusesBeforeAnythingElse)
{
    OpenChangedDocument();
    const CExposureSeries *document = m_pWindow->m_pExposureSeries;
    int asked = 0;
    OrvMainWindow::SetSaveProjectQuestion([&asked] {
        ++asked;
        return 0;
    });
    m_pWindow->m_strPluginType = QStringLiteral("FILTER");
    for (const SEntry &entry : kEntries) {
        SCOPED_TRACE(entry.name);
        m_Messages.clear();
        Enter(entry);
        EXPECT_EQ(m_Messages, QStringList{OrvMainWindow::FilterPluginModeText(entry.refusalKind)});
        EXPECT_EQ(m_pWindow->m_pExposureSeries, document);
        EXPECT_EQ(Counter(entry.counter), 0);
    }
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(m_pWindow->m_bProjectChanged);
}

TEST_F(RawEntriesTest, ACancelledSaveQuestionKeepsTheDocument)
{
    OpenChangedDocument();
    const CExposureSeries *document = m_pWindow->m_pExposureSeries;
    OrvMainWindow::SetSaveProjectQuestion([] { return -1; });
    for (const SEntry &entry : kEntries) {
        SCOPED_TRACE(entry.name);
        Enter(entry);
        EXPECT_EQ(m_pWindow->m_pExposureSeries, document);
        EXPECT_TRUE(m_pWindow->m_bProjectChanged);
        EXPECT_EQ(Counter(entry.counter), 0);
    }
    EXPECT_TRUE(m_Messages.isEmpty());
}

// With nothing opened in the batch window the window is left empty, with
// nothing to save; each entry counts once, with a document open or not.
TEST_F(RawEntriesTest, EachEntryCountsAndLeavesAnEmptyWindow)
{
    for (bool document : {true, false}) {
        for (const SEntry &entry : kEntries) {
            SCOPED_TRACE(std::string(entry.name) + (document ? " over a document" : " on the empty window"));
            if (document) {
                OpenChangedDocument();
                m_pWindow->m_pSaveProjectAct->setEnabled(true);
            }
            ASSERT_NE(MP_UpdateBuffer(4096), nullptr);
            const int before = Counter(entry.counter);
            const int runs = m_iDialogRuns;
            Enter(entry);
            // Only the batch processing asks for the RAW options first.
            EXPECT_EQ(m_iDialogRuns, runs + (entry.refusalKind == 2 ? 1 : 0));
            EXPECT_EQ(m_pWindow->m_pExposureSeries, nullptr);
            EXPECT_FALSE(m_pWindow->m_pSaveProjectAct->isEnabled());
            EXPECT_EQ(Counter(entry.counter), before + 1);
            EXPECT_EQ(MP_buffer_size, 0u) << "the scratch buffer is released";
        }
    }
    EXPECT_TRUE(m_Messages.isEmpty());
    EXPECT_EQ(m_iBatchWindowShown, 6) << "each entry showed the batch window once";
    // The batch window's entries work, with or without a document, and so
    // does the RAW development dialog; the RAW adjust window needs the
    // document.
    m_pWindow->UpdateActionStates();
    EXPECT_FALSE(m_pWindow->m_pRawModuleAct->isEnabled());
    OpenDocument();
    m_pWindow->UpdateActionStates();
    for (QAction *action : {m_pWindow->m_pExposureSeriesBrowseAct, m_pWindow->m_pBatchProcessingAct,
                            m_pWindow->m_pBatchProcessingHDR32Act, m_pWindow->m_pRawModuleAct})
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
    EXPECT_TRUE(m_pWindow->m_pRawDevelopmentAct->isEnabled());
}

TEST_F(RawEntriesTest, TheRawModuleCountsFreesTheBufferAndRenewsThePresetPreviews)
{
    OpenDocument();
    SelectPreset(0);
    ASSERT_GE(m_pWindow->m_pPresetsDockWidget->GetPresetGroupBoxCount(), 2);
    struct SCase
    {
        const char *name;
        bool postProcessing;
        bool previewsRenewed;
    };
    const SCase cases[] = {{"post-processing off", false, false}, {"post-processing on", true, true}};
    int opened = 0;
    CRawModuleCloser closer;
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        m_pWindow->m_pPostProcessingAct->setChecked(c.postProcessing);
        Tile(1)->m_bPreviewReady = true;
        ASSERT_NE(MP_UpdateBuffer(4096), nullptr);
        ClearRuns();
        m_pWindow->rawModule();
        EXPECT_EQ(Counter("m_iRawWindowOpened"), ++opened);
        EXPECT_EQ(closer.Closed(), opened);
        // The renewed previews render the selected tile at once and the
        // others one after another; the rest wait for their turn.
        EXPECT_EQ(TileRequests() > 0, c.previewsRenewed);
        EXPECT_EQ(Tile(1)->m_bPreviewReady, !c.previewsRenewed);
        // Released before; only a renewed preview takes it again.
        if (!c.previewsRenewed) {
            EXPECT_EQ(MP_buffer_size, 0u);
        }
        EXPECT_NE(m_pWindow->m_pExposureSeries, nullptr);
    }
}

TEST_F(RawEntriesTest, RawAdjustValuesDevelopTheOpenSeriesAndMergeItAgain)
{
    // Intensity and contrast off their neutral positions, the rest neutral.
    SRawModuleData values;
    for (int i = 0; i < SRawModuleData::iNUM_FLOAT_VALUES; ++i)
        values.SetValue(static_cast<SRawModuleData::EValueFloat>(i), 0.5f);
    for (auto v : {SRawModuleData::eDENOISE_NOISE, SRawModuleData::eDENOISE_COLORCLOUDS,
                   SRawModuleData::eDENOISE_BANDING, SRawModuleData::eDENOISE_SMOOTH, SRawModuleData::eDENOISE_HOTPIXEL,
                   SRawModuleData::eDENOISE_SHARPEN, SRawModuleData::eEXPOSE_BRILLIANCE,
                   SRawModuleData::eEXPOSE_BLACKPOINT, SRawModuleData::eCOLOR_ABERRATION, SRawModuleData::eFX_FOG,
                   SRawModuleData::eFX_HIGHLIGHTS, SRawModuleData::eFX_SEPIA, SRawModuleData::eFX_GRAIN})
        values.SetValue(v, 0.0f);
    values.SetValue(SRawModuleData::eEXPOSE_WHITEPOINT, 1.0f);
    values.SetValue(SRawModuleData::eDETAIL_CLARITY, 0.25f);
    values.SetValue(SRawModuleData::eDETAIL_MICRODETAIL, 0.25f);
    values.SetValue(SRawModuleData::eWHITEBALANCE_TEMPERATURE, 0.3481481f);
    values.SetValue(SRawModuleData::eCOLOR_INTENSITY, 0.8f);
    values.SetValue(SRawModuleData::eEXPOSE_CONTRAST, 0.7f);

    // Without a document nothing happens.
    m_pWindow->UpdateRAWAdjust(values.m_RawAdjust);
    EXPECT_TRUE(m_Runs.empty());

    OpenDocument();
    SelectPreset(0);
    // The RAW development's own steps (progress category 22) run for real;
    // everything else stays with the fixture's executor.
    class CRawStepsExecutor : public IKernelExecutor
    {
    public:
        explicit CRawStepsExecutor(IKernelExecutor *other) : m_pOther(other) {}
        int executeKernel(const char *name, unsigned w, unsigned h, const uint16_t *src, uint16_t *dst, unsigned si,
                          unsigned di, MP_Params *p, int category, float start, float delta, bool upload,
                          bool readBack) override
        {
            IKernelExecutor *target = category == 22 ? PostProcessingSeams::DefaultExecutor() : m_pOther;
            return target->executeKernel(name, w, h, src, dst, si, di, p, category, start, delta, upload, readBack);
        }

    private:
        IKernelExecutor *m_pOther;
    };
    MP_RegisterEngineOperators();
    CRawStepsExecutor rawSteps(PostProcessingSeams::Executor());
    IKernelExecutor *previous = PostProcessingSeams::RegisterExecutor(&rawSteps);
    CExposure *master = m_pWindow->m_pExposureSeries->m_pMaster;
    const size_t values3 = static_cast<size_t>(master->m_iWidth) * master->m_iHeight * 3;
    const std::vector<uint16_t> before(master->m_pusBuffer, master->m_pusBuffer + values3);
    m_pWindow->UpdateRAWAdjust(values.m_RawAdjust);
    PostProcessingSeams::RegisterExecutor(previous);
    master = m_pWindow->m_pExposureSeries->m_pMaster;
    EXPECT_FALSE(std::equal(before.begin(), before.end(), master->m_pusBuffer)) << "the exposure was developed";
    EXPECT_EQ(Count(OrvMainWindow::EComputation::eMERGE), 1) << "merged with force";
    EXPECT_EQ(Count(OrvMainWindow::EComputation::eMAIN), 1) << "the shown result follows";
}

} // namespace

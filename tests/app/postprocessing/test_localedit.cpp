// Local adjustments and stencils: the switches and the engine flags they
// send, and the order in which the open buttons set the flags and the
// preview mode around a window that answers true or false.

#include "app/frame/GUI_LineEdit.h"
#include "helper/options.h"
#include "app/frame/orvslider.h"
#include "app/options/orvoptionswindow.h"
#include "app/views/orvimagepreview.h"
#include "engine/core/MP_calc_settings.h"
#include "tests/support/fakedockhost.h"
#include "tests/app/postprocessing/ppdocktestsupport.h"
#include "tests/support/usagereports.h"

#include <QtCore/QMetaObject>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolBar>

#include <memory>
#include <ostream>

// Readable failures: the trace as one line per step.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QStringList &list, std::ostream *out)
{
    *out << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}
QT_END_NAMESPACE

namespace
{

// Each test starts from the engine's and the options' defaults and leaves
// them so; the trace collects what the flow did, in order.
class LocalEditTest : public PPDockTest
{
protected:
    void SetUp() override
    {
        m_iStencilBefore = MP_UI_GetPPStencilCopyMode();
        m_bPreviewBuffersBefore = COptions::getInstance()->m_bUsePreviewBuffers;
        // The program's start sets the stencil flag.
        MP_UI_SetPPStencilCopyMode(1);
        PPDockTest::SetUp();
        QObject::connect(m_dock.get(), &Dock::updateCurrentPostProcessing, [this] { Note("recompute"); });
    }
    void TearDown() override
    {
        m_preview.reset();
        m_toolBar.reset();
        PPDockTest::TearDown();
        MP_UI_SetPPSelectiveCalcMode(0);
        MP_UI_SetPPStencilCopyMode(m_iStencilBefore);
        COptions::getInstance()->m_bUsePreviewBuffers = m_bPreviewBuffersBefore;
    }

    // An image preview whose mode button does what the main window does on
    // its toggle: switch the buffers (the recompute is the window's).
    void AddPreview(bool previewBuffers)
    {
        COptions::getInstance()->m_bUsePreviewBuffers = previewBuffers;
        m_toolBar = std::make_unique<QToolBar>();
        m_preview = std::make_unique<OrvImagePreview>(nullptr, m_toolBar.get());
        ASSERT_EQ(m_preview->m_pPreviewModeButton->isChecked(), previewBuffers);
        QObject::connect(m_preview->m_pPreviewModeButton, &QPushButton::toggled, [this](bool checked) {
            COptions::getInstance()->m_bUsePreviewBuffers = checked;
            Note(checked ? "reduced" : "full");
        });
    }

    // A window that the user closed after a change, or one closed by the
    // program.
    static OrvPostProcessingDockWidget::ELocalEditEnd End(bool answered)
    {
        return answered ? OrvPostProcessingDockWidget::ELocalEditEnd::eCHANGED
                        : OrvPostProcessingDockWidget::ELocalEditEnd::eCLOSED_BY_PROGRAM;
    }

    void AnswerPainters(bool answer)
    {
        dock().SetSelectivePainterWindow([this, answer] {
            Note("painter");
            ++m_iWindows;
            return End(answer);
        });
        dock().SetStencilPainterWindow([this, answer](unsigned short *buffer, int width, int height) {
            Note("stencils");
            ++m_iWindows;
            m_bStencilBuffer = buffer != nullptr;
            m_iStencilWidth = width;
            m_iStencilHeight = height;
            return End(answer);
        });
    }

    // The step and the engine's flags at that moment: "painter S1 T0".
    void Note(const char *step)
    {
        m_trace << QStringLiteral("%1 S%2 T%3")
                       .arg(QLatin1String(step))
                       .arg(MP_UI_GetPPSelectiveCalcMode())
                       .arg(MP_UI_GetPPStencilCopyMode());
    }

    QStringList m_trace;
    int m_iWindows = 0;
    bool m_bStencilBuffer = false;
    int m_iStencilWidth = -1;
    int m_iStencilHeight = -1;
    std::unique_ptr<QToolBar> m_toolBar;
    std::unique_ptr<OrvImagePreview> m_preview;

private:
    int m_iStencilBefore = 1;
    bool m_bPreviewBuffersBefore = true;
};

TEST_F(LocalEditTest, BuiltWithMasksAndStencilsOnAndTheWindowsClosed)
{
    ASSERT_NE(dock().m_pSelectivePainterGroupBox, nullptr);
    EXPECT_EQ(dock().m_pSelectivePainterGroupBox->title(), QStringLiteral("lokale Anpassungen"));
    EXPECT_EQ(dock().m_pStencilGroupBox->title(), QStringLiteral("Kratzer/Sensorverunreinigungen"));
    EXPECT_EQ(dock().m_pWebAnimGroupBox->title(), QStringLiteral("Web-Animationen"));
    for (QGroupBox *box : {dock().m_pSelectivePainterGroupBox, dock().m_pStencilGroupBox, dock().m_pWebAnimGroupBox})
        EXPECT_EQ(box->maximumWidth(), 285);

    EXPECT_FALSE(dock().m_pSelectivePainterOptimizerButton->isChecked());
    EXPECT_TRUE(dock().m_pSelectivePainterOptimizerButton->isHidden());
    EXPECT_TRUE(dock().m_pSelectivePainterActiveButton->isChecked());
    EXPECT_TRUE(dock().m_pStencilActiveButton->isChecked());
    for (QPushButton *button : {dock().m_pSelectivePainterOptimizerButton, dock().m_pSelectivePainterActiveButton,
                                dock().m_pStencilActiveButton}) {
        EXPECT_TRUE(button->isCheckable());
        EXPECT_EQ(button->size(), QSize(22, 22));
        EXPECT_TRUE(button->isEnabled());
    }
    // The building sends the masks' switch; the stencils' flag keeps its start.
    EXPECT_EQ(MP_UI_GetPPSelectiveCalcMode(), 1);
    EXPECT_EQ(MP_UI_GetPPStencilCopyMode(), 1);
    EXPECT_FALSE(dock().PanelValues().selectivePainterOptimize);

    // Nothing to open yet: those buttons do nothing, so they are disabled.
    // The web-animation button always starts the export.
    EXPECT_FALSE(dock().m_pSelectivePainterOpenButton->isEnabled());
    EXPECT_FALSE(dock().m_pStencilOpenButton->isEnabled());
    EXPECT_TRUE(dock().m_pWebAnimSaveButton->isEnabled());
    EXPECT_EQ(dock().m_pWebAnimQualitySlider->GetValueInt(), 80);
    EXPECT_EQ(dock().m_pWebAnimQualitySlider->GetCenterValueInt(), 80);

    dock().SetSelectivePainterWindow([] { return End(true); });
    dock().SetStencilPainterWindow([](unsigned short *, int, int) { return End(true); });
    EXPECT_TRUE(dock().m_pSelectivePainterOpenButton->isEnabled());
    EXPECT_TRUE(dock().m_pStencilOpenButton->isEnabled());
    dock().SetSelectivePainterWindow({});
    EXPECT_FALSE(dock().m_pSelectivePainterOpenButton->isEnabled());
}

TEST_F(LocalEditTest, FinishModeShowsTheTwoPanelsExpertModeNone)
{
    struct SCase
    {
        bool expert;
        bool localEditShown;
    };
    for (const SCase c : {SCase{true, false}, SCase{false, true}}) {
        dock().m_pExpertModeButton->setChecked(c.expert);
        dock().m_pFinishModeButton->setChecked(!c.expert);
        dock().SetupDockWidgetByMode();
        EXPECT_EQ(!dock().m_pSelectivePainterGroupBox->isHidden(), c.localEditShown) << c.expert;
        EXPECT_EQ(!dock().m_pStencilGroupBox->isHidden(), c.localEditShown) << c.expert;
        EXPECT_TRUE(dock().m_pWebAnimGroupBox->isHidden()) << c.expert;
    }
}

// Each switch sends its state and asks for one recompute; the optimizer
// switches the masks on and is what the pipeline's snapshot reports.
TEST_F(LocalEditTest, SwitchesSendTheirFlagsAndRecompute)
{
    dock().m_pSelectivePainterActiveButton->click();
    EXPECT_EQ(m_trace, QStringList{QStringLiteral("recompute S0 T1")});
    EXPECT_FALSE(dock().m_pSelectivePainterActiveButton->isChecked());

    m_trace.clear();
    dock().m_pSelectivePainterOptimizerButton->click();
    EXPECT_EQ(m_trace, QStringList{QStringLiteral("recompute S1 T1")});
    EXPECT_TRUE(dock().m_pSelectivePainterActiveButton->isChecked());
    EXPECT_TRUE(dock().PanelValues().selectivePainterOptimize);

    m_trace.clear();
    dock().m_pStencilActiveButton->click();
    dock().m_pStencilActiveButton->click();
    EXPECT_EQ(m_trace, (QStringList{QStringLiteral("recompute S1 T0"), QStringLiteral("recompute S1 T1")}));
    EXPECT_EQ(Recomputes(), 4);

    // The reset turns the switches back without telling the engine.
    dock().m_pSelectivePainterActiveButton->click();
    dock().ResetSelectivePainterArea();
    EXPECT_FALSE(dock().m_pSelectivePainterOptimizerButton->isChecked());
    EXPECT_TRUE(dock().m_pSelectivePainterActiveButton->isChecked());
    EXPECT_FALSE(dock().PanelValues().selectivePainterOptimize);
    EXPECT_EQ(MP_UI_GetPPSelectiveCalcMode(), 0);
}

// The flags and the preview mode around each window, for both answers and
// both preview modes. The masks start switched off (S0) in the painter's
// cases: opening the painter switches them on.
TEST_F(LocalEditTest, OpenButtonsSetFlagsAndPreviewModeInOrder)
{
    struct SCase
    {
        bool stencils;
        bool previewBuffers;
        bool answer;
        QStringList trace;
        bool previewBuffersAfter;
    };
    const auto list = [](std::initializer_list<const char *> steps) {
        QStringList out;
        for (const char *step : steps)
            out << QLatin1String(step);
        return out;
    };
    const SCase cases[] = {
        {false, true, true, list({"full S0 T0", "painter S0 T0", "reduced S1 T1"}), true},
        {false, true, false, list({"full S0 T0", "painter S0 T0"}), false},
        {false, false, true, list({"recompute S0 T0", "painter S0 T0", "recompute S1 T1"}), false},
        {false, false, false, list({"recompute S0 T0", "painter S0 T0"}), false},
        {true, true, true, list({"recompute S1 T0", "stencils S1 T1", "recompute S1 T1"}), true},
        {true, true, false, list({"recompute S1 T0", "stencils S1 T1"}), true},
        {true, false, true, list({"reduced S1 T0", "stencils S1 T1", "full S1 T1"}), false},
        {true, false, false, list({"reduced S1 T0", "stencils S1 T1"}), true},
    };
    CFakeDockHost host;
    host.postProcessed = {std::vector<unsigned short>(4 * 3 * 3, 0), 4, 3};
    const CUsageReports usage;
    for (const SCase &c : cases) {
        const QString label = QStringLiteral("%1 preview %2 answer %3")
                                  .arg(c.stencils ? "stencils" : "painter")
                                  .arg(c.previewBuffers)
                                  .arg(c.answer);
        AddPreview(c.previewBuffers);
        AnswerPainters(c.answer);
        if (!c.stencils)
            dock().m_pSelectivePainterActiveButton->click();
        dock().m_pStencilActiveButton->setChecked(false);
        m_preset.m_bParametersChanged = false;
        m_preset.m_bNoPresetChange = false;
        m_trace.clear();

        (c.stencils ? dock().m_pStencilOpenButton : dock().m_pSelectivePainterOpenButton)->click();

        EXPECT_EQ(m_trace, c.trace) << label.toStdString();
        // Opening counts, whatever the window answers.
        EXPECT_EQ(usage.Take(), QStringList{c.stencils ? QStringLiteral("m_iStencilWindowOpened=1")
                                                       : QStringLiteral("m_iSelectivePaintWindowOpened=1")})
            << label.toStdString();
        EXPECT_EQ(COptions::getInstance()->m_bUsePreviewBuffers, c.previewBuffersAfter) << label.toStdString();
        EXPECT_EQ(MP_UI_GetPPSelectiveCalcMode(), 1) << label.toStdString();
        EXPECT_EQ(MP_UI_GetPPStencilCopyMode(), 1) << label.toStdString();
        EXPECT_TRUE(dock().m_pSelectivePainterActiveButton->isChecked()) << label.toStdString();
        EXPECT_EQ(dock().m_pStencilActiveButton->isChecked(), c.stencils) << label.toStdString();
        // A confirmed window leaves the preset marked changed.
        if (c.answer) {
            EXPECT_TRUE(m_preset.m_bParametersChanged) << label.toStdString();
            EXPECT_TRUE(m_preset.m_bNoPresetChange) << label.toStdString();
        }
        m_dock->m_pStencilActiveButton->setChecked(true);
        m_preview.reset();
    }
    EXPECT_TRUE(m_bStencilBuffer);
    EXPECT_EQ(m_iStencilWidth, 4);
    EXPECT_EQ(m_iStencilHeight, 3);
    EXPECT_EQ(host.undoPoints, 0);
}

// Without a post-processing result the stencil window gets null and 0 x 0.
TEST_F(LocalEditTest, StencilWindowWithoutAResultGetsNothing)
{
    CFakeDockHost host;
    AnswerPainters(false);
    dock().m_pStencilOpenButton->click();
    EXPECT_EQ(m_iWindows, 1);
    EXPECT_FALSE(m_bStencilBuffer);
    EXPECT_EQ(m_iStencilWidth, 0);
    EXPECT_EQ(m_iStencilHeight, 0);
}

TEST_F(LocalEditTest, UndoPointOnlyWhenItsOptionIsChecked)
{
    CFakeDockHost host;
    OrvOptionsWindow options;
    ASSERT_EQ(g_pOptionsWindow, &options);
    AnswerPainters(false);
    struct SCase
    {
        bool selective;
        bool stencil;
        int undoPoints;
    };
    for (const SCase c : {SCase{false, false, 0}, SCase{true, false, 1}, SCase{false, true, 1}}) {
        options.m_pAutoUndoSelectivePaintCheckBox->setChecked(c.selective);
        options.m_pAutoUndoStencilCheckBox->setChecked(c.stencil);
        host.undoPoints = 0;
        dock().m_pSelectivePainterOpenButton->click();
        dock().m_pStencilOpenButton->click();
        EXPECT_EQ(host.undoPoints, c.undoPoints) << c.selective << c.stencil;
    }
}

// A confirmed painter marks the preset before the preview switches back;
// without a bound preset there is nothing to mark, and the switch back still
// happens.
TEST_F(LocalEditTest, ConfirmedPainterWithoutABoundPresetSwitchesBackOnly)
{
    dock().SetCurrentPostProcessing(nullptr);
    AddPreview(true);
    AnswerPainters(true);
    dock().m_pSelectivePainterOpenButton->click();
    EXPECT_EQ(m_trace, (QStringList{QStringLiteral("full S0 T0"), QStringLiteral("painter S1 T0"),
                                    QStringLiteral("reduced S1 T1")}));
    EXPECT_TRUE(COptions::getInstance()->m_bUsePreviewBuffers);
    EXPECT_EQ(Recomputes(), 0);
}

// Clicks that arrive while a window's handler runs (the events it processes
// itself, or the window's own loop) do not open a second window inside it.
TEST_F(LocalEditTest, ClicksDuringTheHandlerAreNotRunNested)
{
    CFakeDockHost host;
    int selective = 0;
    int stencils = 0;
    dock().SetSelectivePainterWindow([&] {
        ++selective;
        dock().m_pSelectivePainterOpenButton->click();
        dock().m_pStencilOpenButton->click();
        return End(true);
    });
    dock().SetStencilPainterWindow([&](unsigned short *, int, int) {
        ++stencils;
        dock().m_pStencilOpenButton->click();
        return End(true);
    });
    QMetaObject::invokeMethod(dock().m_pSelectivePainterOpenButton, &QPushButton::click, Qt::QueuedConnection);
    QMetaObject::invokeMethod(dock().m_pStencilOpenButton, &QPushButton::click, Qt::QueuedConnection);
    const CUsageReports usage;
    dock().m_pSelectivePainterOpenButton->click();
    EXPECT_EQ(selective, 1);
    EXPECT_EQ(stencils, 0);
    // Only the window that opened is counted.
    EXPECT_EQ(usage.Take(), QStringList{QStringLiteral("m_iSelectivePaintWindowOpened=1")});
    EXPECT_EQ(MP_UI_GetPPSelectiveCalcMode(), 1);
    EXPECT_EQ(MP_UI_GetPPStencilCopyMode(), 1);

    // Once the handler has ended the buttons work again.
    dock().m_pStencilOpenButton->click();
    EXPECT_EQ(stencils, 1);
}

// The panel's button and the video slot hand the panel's texts and quality
// to the two exports: no metadata, the default size, no effect pass.
TEST_F(LocalEditTest, WebAnimationSlotsCallTheExportsWithThePanelsValues)
{
    CFakeDockHost host;
    dock().m_pWebAnimTitleEdit->setText(QStringLiteral("Bergsee"));
    dock().m_pWebAnimAuthorEdit->setText(QStringLiteral("Jana"));
    struct SCase
    {
        int slider;
        int quality;
    };
    for (const SCase c : {SCase{80, 80}, SCase{10, 10}, SCase{100, 100}, SCase{55, 55}}) {
        host.animCalls.clear();
        dock().m_pWebAnimQualitySlider->SetValueInt(c.slider);
        EXPECT_EQ(dock().WebAnimQuality(), c.quality) << c.slider;
        dock().m_pWebAnimSaveButton->click();
        dock().webAnimVideoSaveButtonClicked();
        ASSERT_EQ(host.animCalls.size(), 2u);
        EXPECT_FALSE(host.animCalls[0].video);
        EXPECT_TRUE(host.animCalls[1].video);
        for (const CFakeDockHost::SAnimCall &call : host.animCalls) {
            EXPECT_FALSE(call.copyMetadata);
            EXPECT_EQ(call.quality, c.quality);
            EXPECT_EQ(call.targetWidth, 0);
            for (int selector : call.selectors)
                EXPECT_EQ(selector, 0);
            EXPECT_EQ(call.author, QStringLiteral("Jana"));
            EXPECT_EQ(call.title, QStringLiteral("Bergsee"));
        }
    }
}

TEST_F(LocalEditTest, SaveBrowserImageWritesTheResultAtFullQuality)
{
    CFakeDockHost host;
    EXPECT_FALSE(dock().SaveBrowserImage(QStringLiteral("/tmp/none.jpg"))) << "no result";
    EXPECT_TRUE(host.savedImages.empty());
    host.result.data.assign(size_t(6) * 4 * 3, 100);
    host.result.width = 6;
    host.result.height = 4;
    EXPECT_TRUE(dock().SaveBrowserImage(QStringLiteral("/tmp/browser.jpg")));
    ASSERT_EQ(host.savedImages.size(), 1u);
    EXPECT_EQ(host.savedImages[0].path, QStringLiteral("/tmp/browser.jpg"));
    EXPECT_EQ(host.savedImages[0].buffer, host.result.data.data());
    EXPECT_EQ(host.savedImages[0].quality, 100);
    EXPECT_FALSE(host.savedImages[0].hdr);
    EXPECT_EQ(host.savedImages[0].width, 6);
    EXPECT_EQ(host.savedImages[0].height, 4);
}

} // namespace

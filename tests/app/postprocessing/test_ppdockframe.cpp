// The post-processing dock's frame: construction order and output, the
// operator documents of add-ons, editing modes, finders, the recompute
// request and the pipeline seams.

#include "app/postprocessing/orvoperatorlists.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "engine/core/inifile.h"
#include "model/postprocessing.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMap>
#include <QtCore/QTemporaryDir>
#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QListWidgetItem>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

namespace {

// The text is cut into lines in printed order. The empty part after the last line feed is dropped,
// so the index of an entry can stand for its place in the output.
QStringList OutputLines(const std::string &output)
{
    return QString::fromLocal8Bit(output.c_str()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The step texts of the timing lines (" <ms> ms - <step>"), in order.
QStringList StepTexts(const QStringList &lines)
{
    QStringList steps;
    for (const QString &line : lines) {
        // For " 12 ms - Clear Data" the marker is found at 3. The number is the two characters
        // from 1 on, and the step starts at 3 + 6 = 9, six being the length of the marker.
        const int at = line.indexOf(QLatin1String(" ms - "));
        if (at < 0 || !line.startsWith(QLatin1Char(' ')))
            continue;
        bool isNumber = false;
        // The text before the marker has to be a whole number. This keeps out other output that
        // merely contains the marker.
        line.mid(1, at - 1).toLongLong(&isNumber);
        if (isNumber)
            steps << line.mid(at + 6);
    }
    return steps;
}

QString Operator(const QString &kernel)
{
    // Both %1 places are filled by the one arg() call, so name and kernel are equal. The % of the
    // unit is followed by a quote and not by a digit, so arg() leaves it alone.
    return QStringLiteral(
               "  <operator visible=\"1\" version=\"0\" pano=\"0\" name=\"%1\" kernel=\"%1\" type=\"enhance\""
               " precalcSmooth=\"0\" readBWpoint=\"0\" calcBW=\"0\" calcGradation=\"0\">\n"
               "    <slider visible=\"1\" version=\"0\" name=\"Stärke\" tooltip=\"tooltip\" low=\"schwach\""
               " high=\"stark\" unit=\"%\" min=\"0\" max=\"100\" default=\"0.5\" grating=\"0\" style=\" \""
               " isradius=\"0\" hastexture=\"0\"/>\n"
               "  </operator>\n")
        .arg(kernel);
}

QByteArray Document(const QStringList &kernels)
{
    // The operators follow the order of the list, which the tests on the order of registration
    // rely on. The text is returned as UTF-8 to match the declaration, which matters for the
    // umlaut in the slider's name.
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<operators>\n");
    for (const QString &kernel : kernels)
        text += Operator(kernel);
    text += QStringLiteral("</operators>\n");
    return text.toUtf8();
}

// A user folder with add-on documents; the add-on source is reset when the
// fixture goes.
class DockFrame : public ::testing::Test
{
protected:
    // This runs after the test body, when a dock held in a local variable is already gone and has
    // given back its seams. The source must be reset because its functions hold a pointer to this
    // fixture.
    void TearDown() override
    {
        OrvPostProcessingDockWidget::SetAddonDefinitionSource({});
        PostProcessingSeams::RegisterPanel(nullptr);
        PostProcessingSeams::RegisterKernelCatalogue(nullptr);
    }

    QString WriteAddon(const QString &name, const QByteArray &content)
    {
        // mkpath also succeeds when the folder is already there, so several documents can be
        // written in one test. The returned path is spelled as the dock prints it, which lets
        // tests compare whole lines.
        QDir(m_User.path()).mkpath(QStringLiteral("Addons/xml"));
        const QString path = m_User.path() + QStringLiteral("/Addons/xml/") + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    // Add-ons by slot: its document name; every listed slot is valid unless
    // named in invalid.
    void UseAddons(const QMap<int, QString> &names, const QList<int> &invalid = {})
    {
        // Call this before Build(), as the documents are read while the dock is constructed. The
        // map and the list are captured by value, because the source is used after this function
        // has returned.
        OrvPostProcessingDockWidget::SAddonDefinitionSource source;
        source.userFolder = m_User.path() + QLatin1Char('/');
        source.isValid = [names, invalid, this](int slot) {
            m_ExaminedSlots << slot;
            // Once false, the flag stays false, so a single question asked before the dock set its
            // global pointer is remembered to the end.
            m_PointerSetWhileReading = m_PointerSetWhileReading && g_pOrvPostProcessingDockWidget != nullptr;
            return names.contains(slot) && !invalid.contains(slot);
        };
        source.xmlName = [names, this](int slot) {
            m_NamedSlots << slot;
            // A slot that is not in the map gives an empty name, just like slot 5 in the test
            // below, so both count as having no document.
            return names.value(slot);
        };
        OrvPostProcessingDockWidget::SetAddonDefinitionSource(source);
    }

    // Builds a dock and answers what it printed.
    std::unique_ptr<OrvPostProcessingDockWidget> Build(QStringList *lines = nullptr)
    {
        // The capture spans the constructor alone. It also runs when the caller wants no lines,
        // which keeps the dock's output out of the test log.
        testing::internal::CaptureStdout();
        auto dock = std::make_unique<OrvPostProcessingDockWidget>(QStringLiteral("Expertenmodus"), nullptr);
        const std::string output = testing::internal::GetCapturedStdout();
        if (lines)
            *lines = OutputLines(output);
        return dock;
    }

    QTemporaryDir m_User;
    QList<int> m_ExaminedSlots;
    QList<int> m_NamedSlots;
    bool m_PointerSetWhileReading = true;
};

TEST_F(DockFrame, ConstructionPrintsItsStepsInOrderAndSetsUpMembers)
{
    // The dock announces itself through a global pointer, so one left over from another test would
    // spoil the checks that follow.
    ASSERT_EQ(g_pOrvPostProcessingDockWidget, nullptr);
    QStringList lines;
    auto dock = Build(&lines);

    const QStringList expected = {
        QStringLiteral("Clear Data"),
        QStringLiteral("SetupOptimizerTrends"),
        QStringLiteral("InitializeEditingMode"),
        QStringLiteral("InitializeExportArea"),
        QStringLiteral("InitializeRadarLabel"),
        QStringLiteral("InitializePointOfInterestArea"),
        QStringLiteral("InitializeExpertInfoArea"),
        QStringLiteral("InitializeTonemappingPostprocessList"),
        QStringLiteral("InitializeGreyConversion"),
        QStringLiteral("InitializeFilmtypes"),
        QStringLiteral("InitializeMultipleTonemapping"),
        QStringLiteral("InitializeStructureDetection"),
        QStringLiteral("InitializeSharpenArea"),
        QStringLiteral("InitializeOptimizerArea"),
        QStringLiteral("InitializeColorTones"),
        QStringLiteral("InitializeSelectivePainter"),
        QStringLiteral("InitializeStencilPainter"),
        QStringLiteral("InitializeWebAnimArea"),
        QStringLiteral("InitializeFilterStack"),
        QStringLiteral("AddEffectsToStackedWidget"),
        QStringLiteral("Addons AddEffectsToStackedWidget"),
        QStringLiteral("AddEffectsToListWidgets"),
        QStringLiteral("RecalcExpertInfoArea"),
        QStringLiteral("updateListHeader"),
        QStringLiteral("SetDynamicStyleSheets"),
        QStringLiteral("ResetAllFilterButtons"),
        QStringLiteral("SetupDockWidgetByMode"),
    };
    // The lists are compared as a whole: a step that is absent, added or moved makes the test
    // fail, and the message then shows the full output.
    EXPECT_EQ(StepTexts(lines), expected) << lines.join(QLatin1Char('\n')).toStdString();
    for (const QString &line : lines) {
        // No add-on source is set here, so neither a success line nor an error line for a document
        // may appear.
        EXPECT_FALSE(line.startsWith(QLatin1String("Addon XML"))) << line.toStdString();
        EXPECT_FALSE(line.startsWith(QLatin1String("ERROR in"))) << line.toStdString();
    }

    EXPECT_EQ(g_pOrvPostProcessingDockWidget, dock.get());
    // The starting values are neutral: the optimum in the middle at 0.5, no trend, structure
    // values of 1 and an empty geometry clipboard.
    for (const auto &optimizer : dock->m_Optimizers) {
        EXPECT_FLOAT_EQ(optimizer.optimum, 0.5f);
        EXPECT_FLOAT_EQ(optimizer.userTrend, 0.0f);
        EXPECT_FLOAT_EQ(optimizer.storedTrend, 0.0f);
    }
    for (const auto &type : dock->m_fStructureValues)
        for (float value : type)
            EXPECT_FLOAT_EQ(value, 1.0f);
    for (float value : dock->m_fGeometryClipboard)
        EXPECT_FLOAT_EQ(value, 0.0f);
    EXPECT_EQ(dock->GetCurrentPostProcessing(), nullptr);

    // The built-in operators only.
    EXPECT_FALSE(dock->m_slKernelNames.isEmpty());
    EXPECT_TRUE(dock->m_slKernelNames.contains(QStringLiteral("MP_calcPixelTMfattal")));

    // The title bar carries the editing-mode row.
    ASSERT_NE(dock->m_pTitleBarWidget, nullptr);
    EXPECT_EQ(dock->titleBarWidget(), dock->m_pTitleBarWidget);
    EXPECT_EQ(dock->m_pTitleBarWidget->width(), 302);
    ASSERT_NE(dock->m_pFinishModeButton, nullptr);
    ASSERT_NE(dock->m_pExpertModeButton, nullptr);
    EXPECT_TRUE(dock->m_pTitleBarWidget->isAncestorOf(dock->m_pFinishModeButton));
    EXPECT_EQ(dock->m_pFinishModeButton->text(), QStringLiteral("Finalisieren"));
    EXPECT_TRUE(dock->m_pFinishModeButton->isChecked());
    EXPECT_EQ(dock->m_pFinishModeButton->toolTip(),
              QStringLiteral("<H3><p>tooltip Finalisieren Button</p></H3><p></p>"));
    EXPECT_EQ(dock->m_pExpertModeButton->text(), QStringLiteral("Experte"));
    EXPECT_FALSE(dock->m_pExpertModeButton->isChecked());
    // isHidden() tells whether the button itself was hidden. isVisible() would be false in any
    // case, because the dock is not shown in this test.
    EXPECT_TRUE(dock->m_pExpertModeButton->isHidden());

    dock.reset();
    EXPECT_EQ(g_pOrvPostProcessingDockWidget, nullptr);
}

TEST_F(DockFrame, AddonDocumentsAreReadSlotBySlot)
{
    // The second kernel is one of the built-in operators, so this document also tests a name that
    // is already registered.
    const QString first = WriteAddon(QStringLiteral("first.xml"),
                                     Document({QStringLiteral("MP_calcAddonFirst"),
                                               QStringLiteral("MP_calcPixelTMfattal")}));
    // This document, read last, repeats the kernel of the first one. The check on duplicates thus
    // also covers two add-ons.
    const QString last = WriteAddon(QStringLiteral("last.xml"),
                                    Document({QStringLiteral("MP_calcAddonLast"), QStringLiteral("MP_calcAddonFirst")}));
    // The text stops in the middle of an attribute, so the parser must report an error with its
    // place.
    const QString broken = WriteAddon(QStringLiteral("broken.xml"), QByteArray("<operators><operator kernel="));
    WriteAddon(QStringLiteral("invalid.xml"), Document({QStringLiteral("MP_calcAddonInvalid")}));
    // Slot 5: a valid add-on without a document; slot 9: its file is
    // missing; slot 40: not valid; slot 127: the last one asked.
    UseAddons({{3, QStringLiteral("first.xml")},
               {5, QString()},
               {9, QStringLiteral("missing.xml")},
               {20, QStringLiteral("broken.xml")},
               {40, QStringLiteral("invalid.xml")},
               {127, QStringLiteral("last.xml")}},
              {40});

    QStringList lines;
    auto dock = Build(&lines);

    // The name is asked for once per slot from 0 to 127. It comes before the question of validity,
    // which is why slot 5 has a name request but no validity request.
    EXPECT_EQ(m_NamedSlots.size(), 128);
    EXPECT_EQ(m_NamedSlots.first(), 0);
    EXPECT_EQ(m_NamedSlots.last(), 127);
    EXPECT_FALSE(m_ExaminedSlots.contains(5)); // no name: not asked for validity
    EXPECT_TRUE(m_ExaminedSlots.contains(127));
    EXPECT_TRUE(m_PointerSetWhileReading);

    const QString firstLine = QStringLiteral("Addon XML ") + first + QStringLiteral(" successful");
    const QString lastLine = QStringLiteral("Addon XML ") + last + QStringLiteral(" successful");
    const QString errorStart = QStringLiteral("ERROR in ") + broken + QStringLiteral(": ");
    // -1 stands for a line that was not found. The checks below start with firstAt >= 0 and then
    // demand rising positions, so they also prove that the later lines are there.
    int firstAt = -1, lastAt = -1, errorAt = -1, addonsStepAt = -1, addonLines = 0;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i] == firstLine)
            firstAt = i;
        if (lines[i] == lastLine)
            lastAt = i;
        if (lines[i].startsWith(errorStart)) {
            errorAt = i;
            EXPECT_TRUE(lines[i].contains(QLatin1String(" at line ")));
            EXPECT_TRUE(lines[i].contains(QLatin1String(" column ")));
        }
        if (lines[i].startsWith(QLatin1String("Addon XML ")))
            ++addonLines;
        if (lines[i].endsWith(QLatin1String(" ms - Addons AddEffectsToStackedWidget")))
            addonsStepAt = i;
    }
    // Only slots 3 and 127 report success. The missing file, the broken document and the invalid
    // add-on must add no such line.
    EXPECT_EQ(addonLines, 2);
    EXPECT_GE(firstAt, 0);
    EXPECT_GT(errorAt, firstAt);
    // The broken document in slot 20 does not end the reading: slot 127 is still loaded after it,
    // and the step's timing line comes when the slots are done.
    EXPECT_GT(lastAt, errorAt);
    EXPECT_GT(addonsStepAt, lastAt);

    const QStringList &kernels = dock->m_slKernelNames;
    EXPECT_TRUE(kernels.contains(QStringLiteral("MP_calcAddonFirst")));
    EXPECT_TRUE(kernels.contains(QStringLiteral("MP_calcAddonLast")));
    EXPECT_FALSE(kernels.contains(QStringLiteral("MP_calcAddonInvalid")));
    // A kernel met again gets no second registration; the earlier one stays.
    EXPECT_EQ(kernels.count(QStringLiteral("MP_calcPixelTMfattal")), 1);
    EXPECT_EQ(kernels.count(QStringLiteral("MP_calcAddonFirst")), 1);
    // The built-in operators are registered first, so a built-in name that turns up again in an
    // add-on keeps its earlier place.
    EXPECT_LT(kernels.indexOf(QStringLiteral("MP_calcPixelTMfattal")),
              kernels.indexOf(QStringLiteral("MP_calcAddonFirst")));
}

TEST_F(DockFrame, KernelNamesCompareWithoutCase)
{
    auto dock = Build();
    // The list is cut down to one name, so that no other operator can make a case succeed.
    // "MP_calcPixelGradient" is the start of that name and must still be unknown: the whole name
    // has to match.
    dock->m_slKernelNames = {QStringLiteral("MP_calcPixelGradientSharpen")};
    const struct
    {
        const char *kernel;
        bool known;
    } cases[] = {
        {"MP_calcPixelGradientSharpen", true},
        {"mp_calcpixelgradientsharpen", true},
        {"MP_CALCPIXELGRADIENTSHARPEN", true},
        {"MP_calcPixelGradient", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dock->IsKernelInWidgetList(QString::fromUtf8(c.kernel)), c.known) << c.kernel;
    // The pipeline asks the dock through its seam.
    ASSERT_NE(PostProcessingSeams::KernelCatalogue(), nullptr);
    // This goes through the interface instead of the dock, with yet another mix of cases, so both
    // ways have to agree.
    EXPECT_TRUE(PostProcessingSeams::KernelCatalogue()->IsKernelInWidgetList(QStringLiteral("MP_CALCpixelGRADIENTsharpen")));
}

TEST_F(DockFrame, RecomputeRequestNeedsABoundPreset)
{
    auto dock = Build();
    int requests = 0;
    QObject::connect(dock.get(), &OrvPostProcessingDockWidget::updateCurrentPostProcessing, [&] { ++requests; });

    // No preset is bound yet, so there is nothing to store the flags in and no signal is sent.
    dock->UpdatePostProcessing(true, true);
    EXPECT_EQ(requests, 0);

    const struct
    {
        bool first, second;
    } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    for (const auto &c : cases) {
        // A new preset with both flags false starts each case. The first argument ends up in
        // m_bParametersChanged, the second in m_bNoPresetChange.
        CPostProcessing preset;
        preset.m_bParametersChanged = false;
        preset.m_bNoPresetChange = false;
        dock->SetCurrentPostProcessing(&preset);
        requests = 0;
        dock->UpdatePostProcessing(c.first, c.second);
        // One request is sent whatever the flags are, even for {false, false}: they describe the
        // request and do not decide whether it is made.
        EXPECT_EQ(requests, 1);
        EXPECT_EQ(preset.m_bParametersChanged, c.first);
        EXPECT_EQ(preset.m_bNoPresetChange, c.second);
        // The preset is a local of the loop, so it is unbound before it goes out of scope and the
        // dock keeps no pointer to it.
        dock->SetCurrentPostProcessing(nullptr);
    }
}

TEST_F(DockFrame, EditingModesSwitchThePanels)
{
    auto dock = Build();
    QListWidget *chosen = dock->m_pChosenFilterList;
    QWidget *stack = dock->m_pParameterStack;
    ASSERT_NE(chosen, nullptr);
    ASSERT_NE(stack, nullptr);
    // Expert mode shows the parameters only when an operator has been chosen, so the list needs an
    // entry before the modes are compared.
    chosen->addItem(QStringLiteral("operator"));

    // A click on the checked finish button keeps the finish layout.
    dock->m_pFinishModeButton->click();
    EXPECT_TRUE(dock->m_pFinishModeButton->isChecked());
    EXPECT_FALSE(dock->m_pExpertModeButton->isChecked());
    EXPECT_TRUE(stack->isHidden());

    dock->m_pExpertModeButton->show();
    dock->m_pExpertModeButton->click();
    EXPECT_TRUE(dock->m_pExpertModeButton->isChecked());
    EXPECT_FALSE(dock->m_pFinishModeButton->isChecked());
    EXPECT_FALSE(stack->isHidden());

    // Without a chosen operator the expert mode hides the parameters.
    delete chosen->takeItem(0);
    dock->SetupDockWidgetByMode();
    EXPECT_TRUE(stack->isHidden());

    // Both checked: the finish layout wins.
    chosen->addItem(QStringLiteral("operator"));
    // setChecked() does not emit clicked(), so the expert button stays checked beside it. This
    // makes the state in which both are on, which a click would not leave.
    dock->m_pFinishModeButton->setChecked(true);
    dock->SetupDockWidgetByMode();
    EXPECT_TRUE(stack->isHidden());

    // Called directly, the slot also settles the double state: the expert button is switched off
    // and one mode remains.
    dock->finishModeButtonClicked();
    EXPECT_TRUE(dock->m_pFinishModeButton->isChecked());
    EXPECT_FALSE(dock->m_pExpertModeButton->isChecked());
    EXPECT_TRUE(stack->isHidden());
}

// The hidden panels stay hidden in both modes: the grey conversion, film
// type, light effect, structure and optimizer panels are hidden by each
// mode even when something showed them; the colour tones keep their built
// state.
TEST_F(DockFrame, EditingModesKeepTheHiddenPanelsHidden)
{
    auto dock = Build();
    QGroupBox *const switched[] = {dock->m_pGreyScaleGroupBox, dock->m_pFilmTypGroupBox,
                                   dock->m_pTonemappingMultipleGroupBox, dock->m_pStructureGroupBox,
                                   dock->m_pOptimizeGroupBox};
    for (QGroupBox *panel : switched) {
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->isHidden()) << panel->title().toStdString();
    }
    ASSERT_NE(dock->m_pColorTonesGroupBox, nullptr);
    dock->m_pExpertModeButton->show();
    // The expert button comes first because the dock starts in finish mode. In this order both
    // clicks really change the mode.
    for (QPushButton *mode : {dock->m_pExpertModeButton, dock->m_pFinishModeButton}) {
        for (QGroupBox *panel : switched)
            panel->show();
        mode->click();
        EXPECT_TRUE(mode->isChecked());
        for (QGroupBox *panel : switched)
            EXPECT_TRUE(panel->isHidden()) << panel->title().toStdString() << " " << mode->text().toStdString();
        EXPECT_TRUE(dock->m_pColorTonesGroupBox->isHidden()) << mode->text().toStdString();
    }
}

TEST_F(DockFrame, FindersAnswerMinusOneForUnknownOperators)
{
    auto dock = Build();
    // The built-in items are set aside and put back at the end. The replacements live on the stack
    // and go before the dock does, so the dock must not be left with pointers to them.
    const QVector<QListWidgetItem *> builtIn = dock->m_pOperatorListItems;
    dock->m_pOperatorListItems.clear();
    // No items at all.
    EXPECT_EQ(dock->FindOperatorListItemIdx(7), -1);
    EXPECT_EQ(dock->FindOperatorListItem(7), nullptr);
    EXPECT_EQ(dock->FindOperatorListItemIdxByRow(0), -1);

    QListWidgetItem first, second;
    first.setData(Qt::UserRole, 11u);
    second.setData(Qt::UserRole, 22u);
    dock->m_pOperatorListItems = {&first, &second};
    QListWidget *chosen = dock->m_pChosenFilterList;
    // An item created with the list as its parent is appended to it and belongs to it. Its user
    // data carries the operator's id, which need not match its row.
    auto *row0 = new QListWidgetItem(QStringLiteral("b"), chosen);
    row0->setData(Qt::UserRole, 22u);
    auto *row1 = new QListWidgetItem(QStringLiteral("x"), chosen);
    row1->setData(Qt::UserRole, 99u);

    const struct
    {
        unsigned id;
        int index;
    } ids[] = {{11, 0}, {22, 1}, {99, -1}, {0, -1}};
    for (const auto &c : ids) {
        EXPECT_EQ(dock->FindOperatorListItemIdx(c.id), c.index) << c.id;
        EXPECT_EQ(dock->FindOperatorListItem(c.id), c.index < 0 ? nullptr : dock->m_pOperatorListItems[c.index]);
    }
    // The search goes from the row to the id and from there to the index: row 0 holds id 22, which
    // is at index 1. Row 1 holds the unknown id 99, row 2 is past the end, and 0xffffffff would be
    // -1 as a signed row.
    const struct
    {
        unsigned row;
        int index;
    } rows[] = {{0, 1}, {1, -1}, {2, -1}, {0xffffffffu, -1}};
    for (const auto &c : rows)
        EXPECT_EQ(dock->FindOperatorListItemIdxByRow(c.row), c.index) << c.row;
    dock->m_pOperatorListItems = builtIn;
}

TEST_F(DockFrame, WorkerThreadsGetTheLastSnapshot)
{
    auto dock = Build();
    if (!dock->m_pSharpenRGB0Button) {
        // The button may not have been built, so a checkable one takes its place. It belongs to
        // the dock and is deleted with it.
        dock->m_pSharpenRGB0Button = new QPushButton(dock.get());
        dock->m_pSharpenRGB0Button->setCheckable(true);
    }
    dock->m_pSharpenRGB0Button->setChecked(true);
    EXPECT_TRUE(dock->PanelValues().autoColorBasis); // the GUI thread refreshes

    // The button changes without a new call from the GUI thread, so the stored snapshot still says
    // true. This difference shows which of the two the worker gets.
    dock->m_pSharpenRGB0Button->setChecked(false);
    SPostProcessingPanelValues seen;
    std::thread worker([&] { seen = PostProcessingSeams::Panel()->PanelValues(); });
    // join() makes sure that the worker has finished writing before seen is read here.
    worker.join();
    // Widgets may be used on the GUI thread only, so the worker gets the stored values, even if
    // they are out of date, and does not look at the button.
    EXPECT_TRUE(seen.autoColorBasis);
    EXPECT_TRUE(seen.hasPositionPicker) << "the point of interest's picker";
    EXPECT_EQ(seen.filmType, 0);
    EXPECT_FLOAT_EQ(seen.filmIntensity, SPostProcessingPanelValues().filmIntensity);

    // The same call on the GUI thread reads the button again and replaces the snapshot.
    EXPECT_FALSE(dock->PanelValues().autoColorBasis);
    EXPECT_TRUE(dock->FilmTypes().isEmpty());
}

TEST_F(DockFrame, MeasuresAndPointSpreadPicturesComeBack)
{
    auto dock = Build();
    dock->SetImageSharpness(0.25f);
    dock->SetResultSharpness(0.75f);
    dock->SetPercentiles(0.1f, 0.5f, 0.9f);
    EXPECT_FLOAT_EQ(dock->m_fBlurEstimate, 0.25f);
    EXPECT_FLOAT_EQ(dock->m_fResultSharpness, 0.75f);
    EXPECT_FLOAT_EQ(dock->m_fLuminancePercentile5, 0.1f);
    EXPECT_FLOAT_EQ(dock->m_fLuminancePercentile50, 0.5f);
    EXPECT_FLOAT_EQ(dock->m_fLuminancePercentile95, 0.9f);

    // The dock's own labels are set aside and put back at the end, because the ones used below are
    // locals of this test.
    QLabel *source = dock->m_pSharpenPSFsrcLabel;
    QLabel *result = dock->m_pSharpenPSFdstLabel;
    dock->m_pSharpenPSFsrcLabel = nullptr;
    dock->m_pSharpenPSFdstLabel = nullptr;
    QImage picture(101, 101, QImage::Format_RGB32);
    picture.fill(Qt::white);
    dock->SetPSFSourcePicture(picture); // no label: ignored
    dock->SetPSFResultPicture(picture);

    QLabel ownSource, ownResult;
    dock->m_pSharpenPSFsrcLabel = &ownSource;
    dock->m_pSharpenPSFdstLabel = &ownResult;
    dock->SetPSFSourcePicture(picture);
    // From another thread the picture may not be put on the label directly. The call returns first
    // and the label changes when the GUI thread handles its events; the source picture above, set
    // on the GUI thread, is there at once.
    std::thread worker([&] { dock->SetPSFResultPicture(picture); });
    worker.join();
    EXPECT_EQ(ownSource.pixmap().size(), QSize(101, 101));
    EXPECT_TRUE(ownResult.pixmap().isNull()); // queued to the GUI thread
    // This delivers the queued picture. Without it the label would stay empty, since no event loop
    // is running in the test.
    QCoreApplication::processEvents();
    EXPECT_EQ(ownResult.pixmap().size(), QSize(101, 101));
    dock->m_pSharpenPSFsrcLabel = source;
    dock->m_pSharpenPSFdstLabel = result;
}

TEST_F(DockFrame, SeamsFollowTheDocksLifetime)
{
    auto dock = Build();
    // The dock implements both interfaces, and each part may have its own address within the
    // object. The cast yields the pointer that was registered.
    EXPECT_EQ(PostProcessingSeams::Panel(), static_cast<IPostProcessingPanel *>(dock.get()));
    EXPECT_EQ(PostProcessingSeams::KernelCatalogue(), static_cast<IKernelCatalogue *>(dock.get()));
    dock.reset();
    EXPECT_EQ(PostProcessingSeams::Panel(), nullptr);
    EXPECT_EQ(PostProcessingSeams::KernelCatalogue(), nullptr);

    // A seam someone else took over stays theirs.
    dock = Build();
    COperatorDefinitions otherCatalogue;
    // The dock registered itself when it was built, and another object now takes over one of its
    // two seams. On destruction the dock may clear a seam only while it still points to the dock
    // itself.
    PostProcessingSeams::RegisterKernelCatalogue(&otherCatalogue);
    dock.reset();
    EXPECT_EQ(PostProcessingSeams::KernelCatalogue(), &otherCatalogue);
    // The panel seam was still the dock's and is cleared. The other one keeps pointing to a local
    // of this test until TearDown() resets it.
    EXPECT_EQ(PostProcessingSeams::Panel(), nullptr);
}

TEST_F(DockFrame, InfoTextStyleSheetAndEmptyEntryPoints)
{
    auto dock = Build();
    QString text;
    dock->GetInfoText(text);
    // The text goes to the caller's string, and the dock keeps the same text in m_strInfoText.
    EXPECT_EQ(text, QStringLiteral("OrvPostProcessingDockWidget acutix VERSION_PRO</br>"));
    EXPECT_EQ(dock->m_strInfoText, text);

    const QString sheet = OrvPostProcessingDockWidget::SharpenAutoButtonStyleText();
    for (const char *state : {"QPushButton {", ":disabled", ":hover", ":hover:checked", ":checked", ":pressed"})
        EXPECT_TRUE(sheet.contains(QLatin1String(state))) << state;
    EXPECT_TRUE(sheet.contains(QLatin1String("#6f8f6f")));
    EXPECT_TRUE(sheet.contains(QLatin1String("#5f7f5f")));
    if (!dock->m_pSharpenCat1AutoButton)
        dock->m_pSharpenCat1AutoButton = new QPushButton(dock.get());
    dock->SetSharpenAreaStyleSheets();
    const QString applied = dock->m_pSharpenCat1AutoButton->styleSheet();
    EXPECT_TRUE(applied.contains(QLatin1String("#6f8f6f")));
    // The names starting with STYLE_ have to be replaced by real colours before the sheet is
    // applied, as a style sheet cannot resolve them.
    EXPECT_FALSE(applied.contains(QLatin1String("STYLE_")));

    float values[8];
    // -1 is not a value the call returns, so it marks outputs that were not written. The third
    // pointer is null and is skipped, which leaves values[2] at -1 while the others become 0.5.
    for (float &v : values)
        v = -1.0f;
    dock->GetFarbSpektrumColorValues(&values[0], &values[1], nullptr, &values[3], &values[4], &values[5],
                                     &values[6], &values[7]);
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(values[i], i == 2 ? -1.0f : 0.5f) << i;

    // The size is asserted first because the lines below read entry 7, the last of the eight.
    ASSERT_EQ(OrvPostProcessingDockWidget::s_PPOperatorColors.size(), 8u);
    EXPECT_EQ(OrvPostProcessingDockWidget::s_PPOperatorColors[0], QColor(255, 127, 57, 28));
    EXPECT_EQ(OrvPostProcessingDockWidget::s_PPOperatorColors[7], QColor(128, 128, 128, 28));
    for (const QColor &colour : OrvPostProcessingDockWidget::s_PPOperatorColors)
        EXPECT_EQ(colour.alpha(), 28);

    // The path has to be set before the states are saved, as it decides where collapsibles.ini is
    // written. It is given with its trailing slash.
    dock->SetInitialUserPath(m_User.path() + QLatin1Char('/'));
    EXPECT_EQ(dock->m_strUserPath, m_User.path() + QLatin1Char('/'));
    // Only the magnifier's open state is kept.
    dock->CollapsiblesToSettings();
    CIniFile ini;
    ASSERT_TRUE(ini.Read(m_User.path() + QStringLiteral("/collapsibles.ini")));
    // The full list of keys is compared, so the state of any further panel in the file would make
    // the test fail.
    EXPECT_EQ(ini.Keys(), QStringList{QStringLiteral("PostProcessingDock/Radar")});
}

TEST_F(DockFrame, ContentLayoutFrame)
{
    auto dock = Build();
    auto *content = dock->widget()->findChild<QVBoxLayout *>();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->spacing(), 19);
    EXPECT_EQ(content->contentsMargins(), QMargins(9, 11, 7, 11));
    // SetFixedSize ties the content widget to the size its layout asks for, so the content grows
    // and shrinks as panels are shown and hidden.
    EXPECT_EQ(content->sizeConstraint(), QLayout::SetFixedSize);
    EXPECT_EQ(content->alignment(), Qt::AlignTop | Qt::AlignHCenter);
}

} // namespace

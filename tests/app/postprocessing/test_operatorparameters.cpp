// The values of the operator pages: edits reaching the preset's groups,
// blend modes and layer icons, loading and resetting a row, binding a
// preset, hostile presets, and the page buttons (blend-mode browser,
// geometry clipboard, texture choice).

#include "tests/app/postprocessing/operatorstackfixture.h"

#include "app/frame/guistyle.h"
#include "helper/options.h"
#include "app/frame/orvalgorithmbrowser.h"
#include "app/tools/OrvTextureSelector.h"
#include "engine/core/MP_calc_textures.h"
#include "engine/core/MP_calc_settings.h"
#include "tests/support/fakedockhost.h"
#include "tests/support/gui_input.h"

#include <QtGui/QIcon>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QGroupBox>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{
// Both operators keep their layer group, blend mode and opacity, at index 6 of Parameters and
// their geometry group at index 7. The tests below use these as fixed indices, so a change in the
// order of a page's groups shifts what they read and write.
constexpr const char *kFattal = "MP_calcPixelTMfattal";
constexpr const char *kSharpen = "MP_calcPixelGradientSharpen";

// Runs action on the blend-mode browser once it is shown.
void WhenBrowserShown(const std::function<void(OrvAlgorithmBrowser &)> &action)
{
    // Call this before the call that opens the browser: that call comes back once the browser is
    // closed, so nothing after it could act on the open window. The timer polls from within the
    // browser's event loop. The callers' actions capture locals by reference, so those must live
    // until the action has run.
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *browser = qobject_cast<OrvAlgorithmBrowser *>(widget);
            if (!browser || !browser->isVisible())
                continue;
            // The timer stops before the action runs, because an action that processes events
            // would otherwise let the next tick start it a second time. It is released with
            // deleteLater since this code runs inside the timer's own signal.
            timer->stop();
            timer->deleteLater();
            action(*browser);
            // A run the action did not end fails the test instead of hanging.
            if (browser->isVisible()) {
                ADD_FAILURE() << "the browser stayed open";
                browser->CloseControlled();
            }
            return;
        }
    });
    timer->start();
}

// The window's run hooks as far as the playback reaches them: it records
// the usage reports and does nothing else.
class CStatisticHost : public IPostProcessingHost
{
public:
    // RegisterHost hands back the host it replaces, and the destructor puts that one back. Nested
    // hosts therefore have to end in the reverse order of their construction, as locals do.
    CStatisticHost() : m_pPrevious(PostProcessingSeams::RegisterHost(this)) {}
    ~CStatisticHost() override { PostProcessingSeams::RegisterHost(m_pPrevious); }
    void FitToScreenOnFirstCalculation() override {}
    void RunStarted() override {}
    void UpdateWindowTitle() override {}
    void HandleStatistic(const QString &key, double value) override
    {
        reports << key + QLatin1Char('=') + QString::number(value);
    }
    void SetLuminanceRGBBySliderValues() override {}
    const unsigned short *GetActualHDRBuffer(QSize &size) const override
    {
        size = QSize();
        return nullptr;
    }
    const void *GetStencilRawData() const override { return nullptr; }
    void *GetSelectivePainterData() const override { return nullptr; }
    void RecoverySave() override {}

    QStringList reports;

private:
    IPostProcessingHost *m_pPrevious;
};
} // namespace

// An edit writes the slider's value into the preset in all three cases. The changed flag needs a
// checked row and a difference above the tolerance, which lies between 0.0001 and 0.01; the
// request for a recomputation needs just the checked row.
TEST_F(OperatorStack, SliderEditsStoreAlwaysAndMarkChangesAboveTheTolerance)
{
    Build();
    const struct
    {
        const char *name;
        bool active;
        float offset; // stored value minus the slider's new value
        bool changed;
        int recomputes;
    } cases[] = {
        {"below the tolerance", true, 0.0001f, false, 1},
        {"above the tolerance", true, 0.01f, true, 1},
        {"unchecked row", false, 0.01f, false, 0},
    };
    for (const auto &c : cases) {
        CPostProcessing preset;
        preset.m_Operators = {MakeOperator(kSharpen, c.active)};
        Bind(preset);
        OrvSlider *slider = dock().m_ParameterSets[Page(kSharpen)].Sliders[1];
        float &stored = preset.m_Operators[0].Parameters[1].pfValues[0];
        // The stored value is shifted instead of the slider, so the difference is the offset
        // itself and not one rounded to the slider's steps. Emitting the signal by hand then plays
        // the user's edit.
        stored = slider->GetValueF() + c.offset;
        emit slider->valueUpdated();
        EXPECT_FLOAT_EQ(stored, slider->GetValueF()) << c.name;
        EXPECT_EQ(preset.m_bParametersChanged, c.changed) << c.name;
        EXPECT_EQ(Recomputes(), c.recomputes) << c.name;
        // The preset ends with this pass of the loop while the dock works on it by pointer, so it
        // is unbound first.
        dock().SetCurrentPostProcessing(nullptr);
    }
}

TEST_F(OperatorStack, BlendModesStoreTheirNumberAndSetTheLayerIcon)
{
    // The program's icon theme, so that the rows' icons carry their names.
    GUI::InitFrameResources();
    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QString themeName = QIcon::themeName();
    QIcon::setThemeSearchPaths({QStringLiteral(":/icons")});
    QIcon::setThemeName(QStringLiteral("silk"));
    Build();
    CPostProcessing preset;
    // Without a parameter group there is nowhere to store a blend mode, which is what the
    // impossible icon and the words "nicht verfügbar" report for this row.
    SOperator bare = MakeOperator(kFattal, true);
    bare.Parameters.clear();
    preset.m_Operators = {MakeOperator(kSharpen, true), bare};
    Bind(preset);
    GUI::CComboBox *combo = dock().m_ParameterSets[Page(kSharpen)].ComboBoxes[0];
    // The combo box has 52 entries but 43 blend modes: an entry counts as a mode when it carries a
    // mode number in its user data, and the other nine do not. A position in the combo is
    // therefore not a mode number.
    ASSERT_EQ(combo->count(), 52);
    int modes = 0;
    for (int i = 0; i < combo->count(); ++i)
        modes += combo->itemData(i, Qt::UserRole).isValid() ? 1 : 0;
    EXPECT_EQ(modes, 43);

    _QListWidget *list = dock().m_pChosenFilterList;
    auto word = [list](int row) { return list->item(row)->toolTip(); };
    auto icon = [list](int row) { return list->item(row)->data(Qt::DecorationRole).value<QIcon>().name(); };
    EXPECT_EQ(icon(0), QStringLiteral("Layer_00_normal"));
    EXPECT_EQ(icon(1), QStringLiteral("Layer_xx_impossible"));
    EXPECT_TRUE(word(0).contains(QStringLiteral("Layer Effekt: normal<br/><br/>tooltip MP_calcPixelGradientSharpen")));
    EXPECT_TRUE(word(1).contains(QStringLiteral("Layer Effekt: nicht verfügbar")));

    // Pins the entry before it is used by position. This mode goes by three numbers: position 5 in
    // the combo, tile 4 in the browser and 3 as the stored mode.
    ASSERT_EQ(combo->itemText(5), QStringLiteral("Blendmode Multiplizieren"));
    combo->setCurrentIndex(5);
    const SParameter &layer = preset.m_Operators[0].Parameters[6];
    ASSERT_EQ(layer.eType, eCOMBO);
    EXPECT_FLOAT_EQ(layer.pfValues[0], 3.0f);
    EXPECT_FLOAT_EQ(layer.pfValues[1], 100.0f);
    EXPECT_TRUE(preset.m_bParametersChanged);
    EXPECT_EQ(Recomputes(), 1);
    EXPECT_TRUE(word(0).contains(QStringLiteral("Layer Effekt: aktiv")));
    EXPECT_EQ(icon(0), QStringLiteral("Layer_01_lighten"));

    QDoubleSpinBox *opacity = dock().m_ParameterSets[Page(kSharpen)].OpacitySpinBoxes[0];
    opacity->setValue(40.0);
    EXPECT_FLOAT_EQ(layer.pfValues[1], 40.0f);
    EXPECT_EQ(Recomputes(), 2);
    // While the engine calculates, the opacity box reaches nothing.
    MP_UI_SetIsCalculatingMode(1);
    // The box itself moves to 60, but the preset keeps 40 and the count stays at 2. The
    // calculating mode is a state of the engine, not of the dock, so it has to be cleared again by
    // hand.
    opacity->setValue(60.0);
    MP_UI_SetIsCalculatingMode(0);
    EXPECT_FLOAT_EQ(layer.pfValues[1], 40.0f);
    EXPECT_EQ(Recomputes(), 2);

    // The index adds up: 1 for a mode other than normal and 2 for a selective layer, so 3 is both.
    // 4 is the row without a layer group, and -1 gives an empty name.
    const std::pair<int, const char *> icons[] = {{0, "Layer_00_normal"},          {1, "Layer_01_lighten"},
                                                  {2, "Layer_00_normal+selective"}, {3, "Layer_01_lighten+selective"},
                                                  {4, "Layer_xx_impossible"},       {-1, ""}};
    for (const auto &[index, name] : icons)
        EXPECT_EQ(Dock::LayerIconName(index), QString::fromUtf8(name)) << index;
    QIcon::setThemeName(themeName);
    QIcon::setThemeSearchPaths(searchPaths);
}

TEST_F(OperatorStack, SelectingARowLoadsItsGroupsAndResetRestoresTheDefaults)
{
    Build();
    CPostProcessing preset;
    SOperator op = MakeOperator(kSharpen, true);
    // Mode, opacity and shape differ from the defaults 0, 100 and 0 that the reset restores, so
    // both loading and reset leave a visible trace. The shape's values run from 0.1 to 0.8, which
    // would reveal swapped ones.
    op.Parameters[0].pfValues[0] = 0.25f;
    op.Parameters[1].pfValues[0] = 1.0f;
    op.Parameters[6].pfValues[0] = 3.0f;
    op.Parameters[6].pfValues[1] = 40.0f;
    for (int i = 0; i < 8; ++i)
        op.Parameters[7].pfValues[i] = 0.1f * float(i + 1);
    // The operator under test is in row 1, because binding makes row 0 current and choosing the
    // current row again would load nothing.
    preset.m_Operators = {MakeOperator(kFattal, true), op};
    Bind(preset);

    const Dock::SParameterSet &set = dock().m_ParameterSets[Page(kSharpen)];
    dock().m_pChosenFilterList->setCurrentRow(1);
    EXPECT_EQ(dock().m_pParameterStack->currentIndex(), Page(kSharpen));
    EXPECT_NEAR(set.Sliders[0]->GetValueF(), 0.25f, 0.02f);
    EXPECT_FLOAT_EQ(set.Sliders[1]->GetValueF(), 1.0f);
    EXPECT_EQ(set.ComboBoxes[0]->currentData(Qt::UserRole).toInt(), 3);
    EXPECT_DOUBLE_EQ(set.OpacitySpinBoxes[0]->value(), 40.0);
    float shape[8] = {};
    set.GeometryPickers[0]->GetGeometry(&shape[0], &shape[1], &shape[2], &shape[3], &shape[4], &shape[5], &shape[6],
                                        &shape[7], 0);
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(shape[i], 0.1f * float(i + 1)) << i;
    // Loading changes nothing in the preset and asks for no recomputation.
    EXPECT_EQ(Recomputes(), 0);
    EXPECT_FALSE(preset.m_bParametersChanged);

    dock().resetOperator(dock().m_pChosenFilterList->item(1));
    const SOperator &reset = preset.m_Operators[1];
    // The default of a slider is its centre value, which need not equal the value it starts with:
    // the tone mapping's radius starts at 251 with its centre at 250. The preset takes the centre
    // value and the slider moves there too; the layer goes back to mode 0 at opacity 100, and the
    // shape to zeros.
    EXPECT_FLOAT_EQ(reset.Parameters[0].pfValues[0], set.Sliders[0]->GetCenterValueF());
    EXPECT_FLOAT_EQ(set.Sliders[1]->GetValueF(), set.Sliders[1]->GetCenterValueF());
    EXPECT_FLOAT_EQ(reset.Parameters[6].pfValues[0], 0.0f);
    EXPECT_FLOAT_EQ(reset.Parameters[6].pfValues[1], 100.0f);
    EXPECT_EQ(set.ComboBoxes[0]->currentIndex(), 0);
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(reset.Parameters[7].pfValues[i], 0.0f) << i;
    // Reset moves the widgets silently: one request, from the reset itself.
    EXPECT_EQ(Recomputes(), 1);
    EXPECT_TRUE(preset.m_bParametersChanged);
    EXPECT_TRUE(dock().m_pChosenFilterList->item(1)->toolTip().contains(QStringLiteral("Layer Effekt: normal")));
}

TEST_F(OperatorStack, BindingAPresetListsItsOperatorsWithTheirStates)
{
    Build();
    CPostProcessing preset;
    // Its id comes from the kernel name in the same way as the ids of the list items, so just the
    // missing page sets this operator apart. It is also the one active operator of the three.
    SOperator unknown;
    unknown.strKernel = QStringLiteral("MP_calcUnknown");
    unknown.uiID = PostProcessingOperatorId(unknown.strKernel);
    unknown.bActive = true;
    preset.m_Operators = {MakeOperator(kFattal, false), MakeOperator(kSharpen, false), unknown};
    Bind(preset);
    _QListWidget *list = dock().m_pChosenFilterList;
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(list->item(2)->checkState(), Qt::Checked);
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(preset.m_Operators[0].strDisplayName, QStringLiteral("Tonemapping Fattal"));
    EXPECT_EQ(preset.m_Operators[1].strDisplayName, QStringLiteral("adaptive Bildschärfe"));
    EXPECT_EQ(dock().m_pChosenGroupBox->title(), QStringLiteral("gewählte Filter (1/3)"));
    // The empty list takes 22 pixels and each row 21 more: 22 + 3 x 21 = 85.
    EXPECT_EQ(list->height(), 85);
    // An operator no page declares has a row but no page to edit.
    EXPECT_EQ(dock().PageOfRow(2), -1);
    list->setCurrentRow(2);
    dock().resetOperator(list->item(2));
    EXPECT_EQ(Recomputes(), 0);

    dock().SetCurrentPostProcessing(nullptr);
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(dock().m_pChosenGroupBox->title(), QStringLiteral("gewählte Filter (0/0)"));
}

// Binding a preset hands it to the pickers that draw from it (position,
// line, curve and region shapes) on every page, whether or not the preset
// holds that page's operator; the colour pickers take nothing from it.
TEST_F(OperatorStack, BindingAPresetReachesThePickersOfEveryPageButTheColourPickers)
{
    // The built-in pages have no position or line pickers, so an add-on page brings one picker of
    // each kind, the colour picker included.
    Build(R"(<?xml version="1.0" encoding="UTF-8"?>
<operators>
  <operator visible="1" version="0" pano="0" name="Wähler" kernel="MP_calcTestPickers" type="color"
            precalcSmooth="0" readBWpoint="0" calcBW="0" calcGradation="0">
    <position visible="1" version="0" type="0" x="0.5" y="0.5"/>
    <line visible="1" version="0" x1="0.1" y1="0.2" x2="0.3" y2="0.4"/>
    <spline visible="1" version="0" name="Kurve" tooltip="t" category="1" default="1"/>
    <color visible="1" version="0" r="0.5" g="0.5" b="0.5"/>
    <geometry visible="1" version="0" tooltip="t"/>
  </operator>
</operators>
)");
    const Dock::SParameterSet &pickers = dock().m_ParameterSets[Page("MP_calcTestPickers")];
    ASSERT_EQ(pickers.PositionPickers.size(), 1);
    ASSERT_EQ(pickers.LinePickers.size(), 1);
    ASSERT_EQ(pickers.SplinePickers.size(), 1);
    ASSERT_EQ(pickers.ColorPickers.size(), 1);
    ASSERT_EQ(pickers.GeometryPickers.size(), 1);
    // The second binding replaces the first.
    CPostProcessing first;
    // Neither preset holds the add-on's operator, and each leaves out one of the built-in ones, so
    // both bindings also have to reach pages that have no row.
    first.m_Operators = {MakeOperator(kFattal, true)};
    CPostProcessing second;
    second.m_Operators = {MakeOperator(kSharpen, true)};
    for (CPostProcessing *preset : {&first, &second}) {
        SCOPED_TRACE(preset == &first ? "first" : "second");
        dock().SetCurrentPostProcessing(preset);
        // Counts the pickers looked at, since loops over empty lists would pass without checking
        // anything.
        int drawing = 0;
        for (const Dock::SParameterSet &set : dock().m_ParameterSets) {
            for (const auto *kind : {&set.PositionPickers, &set.LinePickers, &set.SplinePickers, &set.GeometryPickers})
            {
                for (const OrvPositionPicker *picker : *kind) {
                    EXPECT_EQ(picker->m_pPostProcessing, preset);
                    ++drawing;
                }
            }
            for (const OrvPositionPicker *picker : set.ColorPickers)
                EXPECT_EQ(picker->m_pPostProcessing, nullptr);
        }
        // The tone mapping's curve and region pickers, the sharpening's
        // region picker, and the add-on's four.
        EXPECT_EQ(drawing, 2 + 1 + 4);
    }
    dock().SetCurrentPostProcessing(nullptr);
}

// A preset file may carry up to 16 groups of any kinds against a page.
TEST_F(OperatorStack, MixedGroupsNeverReachBeyondTheOperatorOrTheRecord)
{
    Build();
    CPostProcessing preset;
    SOperator op = MakeOperator(kFattal, true);
    op.Parameters.clear();
    constexpr float kMarker = 0.123f;
    for (int g = 0; g < 16; ++g) {
        SParameter group;
        // 5 and 7 have no common factor, so the types run through all seven values in a mixed
        // order: 3, 1, 6, 4, 2, 0, 5 for the groups 0 to 6, then the same again. eSLIDER is 0, so
        // group 5 is the first slider group and group 12 the second.
        group.eType = static_cast<uint32_t>((g * 5 + 3) % 7);
        std::fill(std::begin(group.pfValues), std::end(group.pfValues), kMarker);
        op.Parameters.push_back(group);
    }
    // Makes the last group a slider too, where the formula gives 1, so a search by type that ran
    // past the record would find a target there.
    op.Parameters[15].eType = eSLIDER;
    preset.m_Operators = {op};
    Bind(preset);

    const Dock::SParameterSet &set = dock().m_ParameterSets[Page(kFattal)];
    // The page has five sliders but the record just one slider group, so four of the sliders find
    // no group of their own. Their edits must not land in a group beyond the record.
    for (OrvSlider *slider : set.Sliders) {
        slider->SetValueInt(slider->maximum());
        emit slider->valueUpdated();
    }
    set.ComboBoxes[0]->setCurrentIndex(7);
    set.OpacitySpinBoxes[0]->setValue(10.0);
    set.SplinePickers[0]->ForceValueUpdate();
    set.GeometryPickers[0]->ForceValueUpdate();
    dock().resetOperator(dock().m_pChosenFilterList->item(0));
    dock().m_pChosenFilterList->setCurrentRow(0);

    ASSERT_EQ(preset.m_Operators[0].Parameters.size(), 16u);
    // The record ends at kMaxRecordGroups. The groups behind it must still hold the marker in all
    // their values, although the preset itself keeps its 16 groups.
    for (int g = SOperator::kMaxRecordGroups; g < 16; ++g)
        for (float value : preset.m_Operators[0].Parameters[size_t(g)].pfValues)
            ASSERT_FLOAT_EQ(value, kMarker) << "group " << g;
    // The one slider group within the record (group 5) took the reset value.
    ASSERT_EQ(preset.m_Operators[0].Parameters[5].eType, eSLIDER);
    // Sliders and slider groups are paired by their order among their own kind: the first slider
    // goes with group 5, whatever kinds stand in front of it.
    EXPECT_FLOAT_EQ(preset.m_Operators[0].Parameters[5].pfValues[0], set.Sliders[0]->GetCenterValueF());
}

// For a checked operator the browser runs through the modes to draw a tile of each, storing them
// in the preset on the way. How it is closed decides which mode stays: the chosen tile's, the one
// stored before, or the last one previewed.
TEST_F(OperatorStack, BlendModeBrowserShowsEveryModeAndAppliesTheChosenTile)
{
    Build();
    CFakeDockHost host;
    const struct
    {
        const char *name;
        bool picture;
        std::function<void(OrvAlgorithmBrowser &)> action;
        int tiles;
        int mode; // stored afterwards
        int recomputes;
        bool active = true;
    } cases[] = {
        {"double click on tile 2", true,
         [](OrvAlgorithmBrowser &b) {
             // The pointer moves onto the tile and the view is recomputed before the double click,
             // as with a real mouse. Tile 2 holds mode 2, which replaces the stored 3.
             const QPoint centre = b.TileRect(2).center();
             const QPointF local(centre);
             QMouseEvent move(QEvent::MouseMove, local, local, local, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
             QCoreApplication::sendEvent(b.ViewLabel(), &move);
             b.calcView();
             TestInput::SendMouse(b.ViewLabel(), QEvent::MouseButtonDblClick, centre);
         },
         43, 2, 45},
        {"Escape", true, [](OrvAlgorithmBrowser &b) { TestInput::SendKey(&b, Qt::Key_Escape); }, 43, 3, 45},
        {"no result picture", false, [](OrvAlgorithmBrowser &b) { TestInput::SendKey(&b, Qt::Key_Escape); }, 0, 3,
         45},
        // One request per previewed mode, and no choice to compute.
        {"closed under control", true, [](OrvAlgorithmBrowser &b) { b.CloseControlled(); }, 43, 42, 43},
        // No mode of an unchecked operator is computed; only the choice is.
        {"unchecked operator, Escape", true, [](OrvAlgorithmBrowser &b) { TestInput::SendKey(&b, Qt::Key_Escape); },
         43, 3, 1, false},
    };
    for (const auto &c : cases) {
        host.result = {};
        if (c.picture)
            host.result = {std::vector<unsigned short>(160 * 120 * 3, 0x8000), 160, 120};
        CPostProcessing preset;
        SOperator op = MakeOperator(kSharpen, c.active);
        op.Parameters[6].pfValues[0] = 3.0f; // "Blendmode Multiplizieren"
        preset.m_Operators = {op};
        Bind(preset);
        int tiles = -1;
        QStringList names;
        int marked = -1;
        WhenBrowserShown([&](OrvAlgorithmBrowser &b) {
            tiles = b.m_iNumImages;
            names = b.m_NameList;
            marked = b.m_iMarkedIndex;
            c.action(b);
        });
        // The run reports its progress on standard output. Catching it keeps the test log readable
        // and allows the check that the message comes in all cases, even without a picture or with
        // an unchecked operator.
        testing::internal::CaptureStdout();
        dock().layermodeTypBrowserButtonClicked();
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_NE(output.find("Create Images: "), std::string::npos) << c.name;
        EXPECT_EQ(tiles, c.tiles) << c.name;
        if (c.tiles == 43) {
            EXPECT_EQ(names.size(), 43) << c.name;
            // The mark sits on the tile of the mode stored before opening, and mode 3 is tile 4.
            EXPECT_EQ(names.value(4), QStringLiteral("Blendmode Multiplizieren")) << c.name;
            EXPECT_EQ(marked, 4) << c.name;
        }
        EXPECT_FLOAT_EQ(preset.m_Operators[0].Parameters[6].pfValues[0], float(c.mode)) << c.name;
        // With an active operator one request per previewed mode, one for
        // the choice, and the final one with both changed flags.
        EXPECT_EQ(Recomputes(), c.recomputes) << c.name;
        if (c.mode != 42) {
            EXPECT_TRUE(preset.m_bNoPresetChange) << c.name;
        }
        EXPECT_EQ(MP_UI_GetShowPreviewGenerationMode(), 0) << c.name;
        dock().SetCurrentPostProcessing(nullptr);
    }
}

TEST_F(OperatorStack, GeometryButtonsMoveShapesThroughTheClipboard)
{
    Build();
    CPostProcessing preset;
    SOperator source = MakeOperator(kSharpen, true);
    // Sixteen rising values from 0.05 to 0.8, so that the first and the last together show that
    // the whole group was carried over.
    for (int i = 0; i < 16; ++i)
        source.Parameters[7].pfValues[i] = 0.05f * float(i + 1);
    preset.m_Operators = {source, MakeOperator(kFattal, true)};
    Bind(preset);
    const Dock::SParameterSet &sharpen = dock().m_ParameterSets[Page(kSharpen)];
    const Dock::SParameterSet &fattal = dock().m_ParameterSets[Page(kFattal)];

    testing::internal::CaptureStdout();
    sharpen.GeometryCopyButtons[0]->click();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("corresponding GeometryPicker found"), std::string::npos);
    EXPECT_FLOAT_EQ(dock().m_fGeometryClipboard[0], 0.05f);
    EXPECT_FLOAT_EQ(dock().m_fGeometryClipboard[15], 0.8f);
    // The copy enables the paste button of another page as well; on a new dock that button starts
    // disabled.
    EXPECT_TRUE(fattal.GeometryPasteButtons[0]->isEnabled());

    dock().m_pChosenFilterList->setCurrentRow(1);
    const int geometryGroup = 7; // five sliders, spline, combo, geometry
    ASSERT_EQ(preset.m_Operators[1].Parameters[size_t(geometryGroup)].eType, eGEO);
    // A row's layer icon and its tooltip are refreshed together: a stale
    // tooltip shows whether a button refreshed them.
    const QString stale = QStringLiteral("stale");
    const auto markStale = [this, &stale] {
        for (int row = 0; row < dock().m_pChosenFilterList->count(); ++row)
            dock().m_pChosenFilterList->item(row)->setToolTip(stale);
    };
    const auto refreshed = [this, &stale] { return dock().m_pChosenFilterList->item(1)->toolTip() != stale; };
    QString title;
    // The answer is arranged before the click, because the question blocks until it is answered.
    AnswerQuestion(false, &title);
    markStale();
    fattal.GeometryPasteButtons[0]->click();
    EXPECT_EQ(title, QStringLiteral("Geometrien einfügen"));
    // Refusing to paste leaves values, count and icons as they were.
    EXPECT_FLOAT_EQ(preset.m_Operators[1].Parameters[size_t(geometryGroup)].pfValues[0], 0.0f);
    EXPECT_EQ(Recomputes(), 0);
    EXPECT_FALSE(refreshed());

    AnswerQuestion(true, &title);
    fattal.GeometryPasteButtons[0]->click();
    EXPECT_FLOAT_EQ(preset.m_Operators[1].Parameters[size_t(geometryGroup)].pfValues[0], 0.05f);
    EXPECT_FLOAT_EQ(preset.m_Operators[1].Parameters[size_t(geometryGroup)].pfValues[15], 0.8f);
    EXPECT_EQ(Recomputes(), 1);
    EXPECT_TRUE(refreshed());

    AnswerQuestion(false, &title);
    markStale();
    fattal.GeometryClearButtons[0]->click();
    EXPECT_EQ(title, QStringLiteral("Alle Geometrien löschen"));
    EXPECT_FLOAT_EQ(preset.m_Operators[1].Parameters[size_t(geometryGroup)].pfValues[0], 0.05f);
    EXPECT_EQ(Recomputes(), 1);
    // "Nein" to clearing still refreshes the icons.
    EXPECT_TRUE(refreshed());
    AnswerQuestion(true, &title);
    fattal.GeometryClearButtons[0]->click();
    EXPECT_FLOAT_EQ(preset.m_Operators[1].Parameters[size_t(geometryGroup)].pfValues[0], 0.0f);
    EXPECT_EQ(Recomputes(), 2);
}

TEST_F(OperatorStack, TextureButtonsOpenTheSelectorForTheirSlider)
{
    Build(TextureAddonDocument().constData());
    CPostProcessing preset;
    preset.m_Operators = {MakeOperator("MP_calcTestTexture", true)};
    Bind(preset);
    const Dock::SParameterSet &set = dock().m_ParameterSets[Page("MP_calcTestTexture")];
    int asked = 0;
    int answer = 6;
    int offered = -1;
    // Replaces the selector window with a function that gets the slider and returns a slot, or -1
    // for none. It reads the answer by reference, so the test can change it between clicks.
    dock().SetTextureSelectorWindow([&](const OrvSlider *slider) {
        ++asked;
        offered = slider->GetValueInt();
        return answer;
    });

    // Without a current row the button does nothing.
    {
        // Blocked signals keep the dock from reacting to the lost row. The block ends with the
        // braces, so the later choice of row 0 is noticed.
        const QSignalBlocker blocker(dock().m_pChosenFilterList);
        dock().m_pChosenFilterList->setCurrentRow(-1);
    }
    set.TextureButtons[0]->click();
    EXPECT_EQ(asked, 0);

    dock().m_pChosenFilterList->setCurrentRow(0);
    set.TextureButtons[0]->click();
    // The selector is offered the slider's present slot 3. Its answer 6 goes to the slider and
    // from there into the preset, with one request in all.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(offered, 3);
    EXPECT_EQ(set.Sliders[0]->GetValueInt(), 6);
    EXPECT_FLOAT_EQ(preset.m_Operators[0].Parameters[0].pfValues[0], set.Sliders[0]->GetValueF());
    EXPECT_EQ(Recomputes(), 1);

    answer = -1;
    set.TextureButtons[0]->click();
    EXPECT_EQ(set.Sliders[0]->GetValueInt(), 6);
    EXPECT_EQ(Recomputes(), 1);

    // Closed without a choice, the selector answers the slider's value:
    // nothing is set again and nothing recomputed.
    answer = 6;
    set.TextureButtons[0]->click();
    // Three questions for four clicks, since the first click had no row.
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(Recomputes(), 1);
}

// End to end: a texture button with 13 textures in its slider's range opens
// the real selector, and the pressed thumbnail's slot becomes the slider's.
TEST_F(OperatorStack, TheTextureButtonSetsTheSlotPressedInTheSelector)
{
    Build(TextureAddonDocument(900, 912).constData());
    for (int slot = 900; slot <= 912; ++slot) {
        // The selector needs real textures in the engine's table. Twelve 16-bit values fill 2 x 2
        // pixels of three channels, and each texture is filled with its own slot number.
        MP_UI_AllocTextureData(slot, 2, 2, 6, 2);
        std::fill_n(static_cast<uint16_t *>(MP_UI_GetTexturePointer(slot)), 12, uint16_t(slot));
    }
    CPostProcessing preset;
    preset.m_Operators = {MakeOperator("MP_calcTestTexture", true)};
    Bind(preset);
    const Dock::SParameterSet &set = dock().m_ParameterSets[Page("MP_calcTestTexture")];
    CTextureSelector selector;
    dock().SetTextureSelectorWindow([&](const OrvSlider *slider) { return selector.Show(slider); });
    dock().m_pChosenFilterList->setCurrentRow(0);
    ASSERT_EQ(set.Sliders[0]->minimum(), 900);
    ASSERT_EQ(set.Sliders[0]->maximum(), 912);
    const int before = set.Sliders[0]->GetValueInt();

    int offered = 0;
    // This runs once the selector's event loop starts, since the click further down blocks until
    // the selector is closed.
    QTimer::singleShot(0, &selector, [&] {
        for (QAbstractButton *button : selector.m_pButtonGroup->buttons())
            offered += button->isEnabled() ? 1 : 0;
        // The eleventh slot: row 2, column 0 of the 5 x 3 grid.
        QTest::mousePress(selector.m_pThumbnailButtons[2][0], Qt::LeftButton);
        // A press that did not end the dialog would leave the test waiting, so the dialog is
        // rejected and the check of the slot fails instead.
        if (selector.isVisible())
            selector.reject();
    });
    set.TextureButtons[0]->click();
    EXPECT_EQ(offered, 13);
    EXPECT_NE(before, 910);
    // Row 2 and column 0 give 2 x 5 + 0 = 10, and 900 + 10 = 910.
    EXPECT_EQ(set.Sliders[0]->GetValueInt(), 910);
    EXPECT_EQ(Recomputes(), 1);
    for (int slot = 900; slot <= 912; ++slot)
        MP_UI_FreeTextureData(slot);
}

TEST_F(OperatorStack, SliderPlaybackSweepsUntilAKeyIsPressed)
{
    Build(TextureAddonDocument().constData());
    CPostProcessing preset;
    preset.m_Operators = {MakeOperator("MP_calcTestPlay", true)};
    Bind(preset);
    const Dock::SParameterSet &set = dock().m_ParameterSets[Page("MP_calcTestPlay")];
    QPushButton *button = set.TextureButtons[0];
    QObject::connect(button, &QPushButton::pressed, &dock(), &Dock::sliderButtonPressed);
    // The options are shared by the whole process, so the preview setting is kept here and put
    // back at the end.
    COptions *options = COptions::getInstance();
    const bool preview = options->m_bUsePreviewBuffers;
    const float sampleRate = MP_UI_GetKernelSampleRate();

    const CStatisticHost host;

    // Outside the preview mode it asks first; "Nein" plays nothing.
    options->m_bUsePreviewBuffers = false;
    QString title;
    AnswerQuestion(false, &title);
    emit button->pressed();
    EXPECT_EQ(title, QStringLiteral("Titel Echtzeit-Wiedergabe"));
    EXPECT_EQ(Recomputes(), 0);
    EXPECT_TRUE(host.reports.isEmpty());

    // A key pressed during the first round ends the sweep there; the slider
    // keeps the swept value, which the operator takes.
    options->m_bUsePreviewBuffers = true;
    const float start = set.Sliders[0]->GetValueF();
    float duringRun = 0.0f;
    // The playback processes events once before its rounds begin.
    QTimer::singleShot(0, [&] {
        // The outer call fires in that first pass and queues this inner one, which then runs
        // within the first round. A single call would set the key before the sweep had begun.
        QTimer::singleShot(0, [&] {
            duringRun = MP_UI_GetKernelSampleRate();
            MP_UI_SetKeyPressedMode(1);
        });
    });
    emit button->pressed();
    EXPECT_FLOAT_EQ(duringRun, 0.45f);
    EXPECT_FLOAT_EQ(MP_UI_GetKernelSampleRate(), sampleRate);
    EXPECT_EQ(MP_UI_GetAnimMode(), 0);
    EXPECT_EQ(Recomputes(), 1);
    EXPECT_GT(set.Sliders[0]->GetValueF(), start);
    EXPECT_FLOAT_EQ(preset.m_Operators[0].Parameters[0].pfValues[0], set.Sliders[0]->GetValueF());
    EXPECT_EQ(host.reports, QStringList{QStringLiteral("m_iAnimModeUsed=1")});
    // The pressed key is engine state and would otherwise still be set for whatever runs next.
    MP_UI_SetKeyPressedMode(0);
    options->m_bUsePreviewBuffers = preview;
}

// In the program the browser is the main window's, which a new project
// closes under control: the combo then keeps the last previewed mode.
TEST_F(OperatorStack, BlendModeBrowserIsTheMainWindowsOne)
{
    // Declared before the dock, so it is destroyed after it: the dock leaves its parent first and
    // is not deleted a second time by it.
    QWidget mainWindow;
    auto *shared = new OrvAlgorithmBrowser(&mainWindow);
    // The name is set before the dock is built, so that the dock can recognise this browser as the
    // window's.
    shared->setObjectName(QStringLiteral("Orvalgorithmbrowser"));
    testing::internal::CaptureStdout();
    Dock dock(QStringLiteral("Expertenmodus"), &mainWindow);
    testing::internal::GetCapturedStdout();
    CFakeDockHost host;
    host.result = {std::vector<unsigned short>(160 * 120 * 3, 0x4000), 160, 120};
    CPostProcessing preset;
    SOperator op = MakeOperatorFor(dock, kSharpen, true);
    preset.m_Operators = {op};
    dock.SetCurrentPostProcessing(&preset);

    OrvAlgorithmBrowser *shown = nullptr;
    WhenBrowserShown([&](OrvAlgorithmBrowser &b) {
        shown = &b;
        b.CloseControlled();
    });
    testing::internal::CaptureStdout();
    dock.layermodeTypBrowserButtonClicked();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(shown, shared);
    EXPECT_FLOAT_EQ(preset.m_Operators[0].Parameters[6].pfValues[0], 42.0f);
    dock.SetCurrentPostProcessing(nullptr);
}

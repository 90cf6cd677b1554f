// The operator dock: the definition file and its reading rules, the HDR
// preset table, the dock's state after construction, presets, smoothing,
// fusion mode, the reset menu and the copy that worker threads read.

#include "app/operatordock/orvoperatordockwidget.h"

#include "app/frame/GUI_ComboBox.h"
#include "helper/options.h"
#include "app/frame/orvslider.h"
#include "model/exposureseries.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtGui/QContextMenuEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

// Stands in for the main window: it offers the two slots the dock connects to.
class OperatorDockParent : public QWidget
{
    Q_OBJECT

public:
    // Counts the announcements that reach the parent. Tests set it back to 0 before the step they
    // want to look at, since applying a preset already announces changes.
    int updated = 0;
    // Counted apart from updated, so a test can tell a forced announcement from an ordinary one.
    int forced = 0;

public slots:
    void operatorUpdated() { ++updated; }
    void operatorUpdatedForced() { ++forced; }
};

namespace {

// Returns an empty array when the resource cannot be opened. The test that uses it asserts the
// parser's flag and the number of operators before it looks at any entry.
QByteArray BuiltInDefinitions()
{
    QFile file(QStringLiteral(":/operators/HDROperators.xml"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// A definition file with one operator made of the given parameter elements.
QByteArray OneOperator(const QString &operatorAttributes, const QStringList &parameters)
{
    // The attributes and parameters are pasted in as they are, with no escaping, so callers must
    // pass well-formed attribute text including its quotes.
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<operators>\n<operator ") +
                   operatorAttributes + QStringLiteral(">\n");
    for (const QString &p : parameters)
        text += QStringLiteral("<parameter ") + p + QStringLiteral("/>\n");
    text += QStringLiteral("</operator>\n</operators>\n");
    return text.toUtf8();
}

// Builds the attributes of one valid, visible slider from 0 to 100 with default 0.5; cases then
// bend single attributes with replace() or extra. The arg() calls are chained, so a name
// containing a marker such as %2 would be filled in by the next call. The lone % of the unit
// stays, because no digit follows it.
QString Parameter(const QString &name, int order, const QString &extra = QString())
{
    return QStringLiteral("visible=\"1\" type=\"slider\" style=\" \" tooltip=\"t\" name=\"%1\" low=\"l\" high=\"h\" "
                          "unit=\"%\" min=\"0\" max=\"100\" default=\"0.5\" grating=\"0\" order=\"%2\" %3")
        .arg(name)
        .arg(order)
        .arg(extra);
}

// An operator that is accepted for certain, used where a test varies the parameters and not the
// operator itself.
const QString kOperator = QStringLiteral("visible=\"1\" version=\"0\" name=\"Op\" kernel=\"K\"");

// Each test gets a new dock built from the built-in definitions inside a new OperatorDockParent,
// so counters, presets and slider values start from the state right after construction.
class OperatorDockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pParent = std::make_unique<OperatorDockParent>();
        // The dock is created with the parent widget as its owner, so there is no delete for it
        // here. The parent must exist first.
        m_pDock = new OrvOperatorDockWidget(QStringLiteral("HDR Algorithmen"), m_pParent.get());
    }
    void TearDown() override
    {
        // Destroying the parent deletes the dock too; m_pDock points to nothing valid after this
        // line.
        m_pParent.reset();
        OrvOperatorDockWidget::SetDefinitionFilePath(QString());
    }

    // The main window resets the dock once more when it hides its sub-windows.
    void ResetAsTheWindowDoes()
    {
        // Blocking applies to the dock's own signals, so the parent's counters do not move. The
        // signals of the sliders and combo boxes inside still arrive, and the dock goes on
        // following its controls.
        m_pDock->blockSignals(true);
        m_pDock->ResetAllValues();
        m_pDock->blockSignals(false);
    }

    // Gives null for a slot without a slider. Callers that dereference the result rely on the
    // built-in file: slot 2 for row 0, slots 2 to 4 for row 1.
    OrvSlider *Slider(unsigned row, int slot) { return m_pDock->ParameterSlider(row, slot); }

    std::unique_ptr<OperatorDockParent> m_pParent;
    // A plain observing pointer; m_pParent owns the dock.
    OrvOperatorDockWidget *m_pDock = nullptr;
};

// --- the preset table ---------------------------------------------------------

TEST(HDRPresetTable, RowsHoldTheirOperatorAndSlotFractions)
{
    // The first value of a row is the operator's row number and the next five are the fractions
    // for slots 0 to 4. Row 4, {1, 0.01, 0.5, 0, 0.5, 0.2}, therefore means operator 1 with slot 2
    // at 0, slot 3 at 0.5 and slot 4 at 0.2.
    struct Row
    {
        int row;
        std::vector<float> values;
        const char *textId;
    };
    const std::vector<Row> rows = {
        {1, {0, 0.01f, 0, 0.2f, 0.5f, 0}, "HDR Preset Durchschintt"},
        {4, {1, 0.01f, 0.5f, 0, 0.5f, 0.2f}, "HDR Preset Entropie weich"},
        {5, {1, 0.01f, 0.5f, 0.1f, 0.5f, 0.5f}, "HDR Preset Entropie sehr weich"},
        {12, {3, 0.01f, 0.2f, 0.1f, 0.5f, 1}, "HDR Preset Farbmix sehr weich"},
        {42, {13, 0.01f, 0.5f, 0, 0.5f, 0.25f}, "HDR Preset RGBabsDist normal"},
        {48, {14, 0.01f, 0.5f, 0.1f, 0.5f, 1}, "HDR Preset MaxEntropie sehr weich"},
        {55, {17, 0.5f, 0.5f, 0, 0, 0.25f}, "HDR Preset FocusStackPMSE scharf"},
        {72, {22, 0.75f, 0, 0, 0, 1}, "HDR Preset FocusStackLum sehr weich"},
        {74, {23, 0.05f, 0.6f, 0, 0, 0.1f}, "HDR Preset DetailRemoveMedian normal"},
        {78, {24, 0.1f, 0.6f, 0, 0, 0.2f}, "HDR Preset DetailRevealLUM weich"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.row);
        // The loop reads as many values as the table has columns, so the expected lists must have
        // that length. The fractions are compared exactly, since both sides are the same float
        // literals.
        for (int c = 0; c < kHDRPresetColumns; ++c)
            EXPECT_EQ(HDRpresets[r.row][c], r.values[size_t(c)]) << "column " << c;
        // Row 0 is the "no preset" row and has no text, so the text of row r stands at index r -
        // 1: row 4 uses entry 3.
        EXPECT_STREQ(HDRpresetTextIds[r.row - 1], r.textId);
    }
}

TEST(HDRPresetTable, HasNoPresetRowThenSeventyEightSortedPresets)
{
    // Row 0 carries -1 in the operator column, a number no operator row can have, and 0 in the
    // rest.
    for (int c = 0; c < kHDRPresetColumns; ++c)
        EXPECT_EQ(HDRpresets[0][c], c == 0 ? -1.0f : 0.0f);

    // Presets per operator row 0..24.
    const int expected[25] = {1, 4, 4, 3, 3, 3, 3, 3, 3, 3, 4, 3, 3, 4, 4, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
    int counts[25] = {};
    for (int r = 1; r < kHDRPresetRows; ++r) {
        const int op = int(HDRpresets[r][0]);
        // Fatal, because op is used as an index into counts right after; an operator below 0 or
        // above 24 would write outside the array.
        ASSERT_GE(op, 0);
        ASSERT_LT(op, 25);
        ++counts[op];
        if (r > 1) {
            // Rows must not go back to a smaller operator, so the presets of one operator lie next
            // to each other. The comparison begins with row 2, since row 0 is no preset.
            EXPECT_GE(op, int(HDRpresets[r - 1][0])) << "row " << r;
        }
        // rfind with position 0 looks at the start of the string alone, so this asks whether the
        // text begins with the prefix.
        EXPECT_EQ(std::string(HDRpresetTextIds[r - 1]).rfind("HDR Preset ", 0), 0u);
    }
    for (int op = 0; op < 25; ++op)
        EXPECT_EQ(counts[op], expected[op]) << "operator " << op;
}

// --- reading definitions ------------------------------------------------------

TEST(OperatorDefinitions, TheBuiltInFileHoldsAverageAndEntropy)
{
    // Starts as false, so the check below passes only if the parser really reported success.
    bool parsed = false;
    const auto ops = ParseFusionOperatorDefinitions(BuiltInDefinitions(), &parsed);
    ASSERT_TRUE(parsed);
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].strName, QStringLiteral("Durchschnitt"));
    EXPECT_EQ(ops[0].strKernel, QStringLiteral("MP_calcPixelHDRaverage"));
    EXPECT_EQ(ops[1].strName, QStringLiteral("Entropie"));
    EXPECT_EQ(ops[1].strKernel, QStringLiteral("MP_calcPixelFastHDRentropy"));

    // Position and slot are two different numbers: position is the place in the layout, slot the
    // place the value takes in the parameter block. In "Entropie" the slider at position 1 belongs
    // to slot 4 and the one at position 2 to slot 3.
    struct Expected
    {
        size_t op;
        size_t position;
        int slot;
        const char *name;
        int min;
        int max;
        float def;
        const char *unit;
    };
    const std::vector<Expected> table = {
        {0, 0, 2, "Entrauschung", 0, 100, 0.0f, "%"},
        {1, 0, 2, "Entrauschung", 0, 100, 0.0f, "%"},
        {1, 1, 4, "Glättung", 0, 100, 0.5f, "%"},
        {1, 2, 3, "Nacht-Tag", -360, 360, 0.5f, "min"},
    };
    EXPECT_EQ(ops[0].vecSliders.size(), 1u);
    EXPECT_EQ(ops[1].vecSliders.size(), 3u);
    for (const Expected &e : table) {
        SCOPED_TRACE(e.name);
        // Fatal, so that a definition with too few sliders ends the test here rather than reading
        // past the end of the vector.
        ASSERT_LT(e.position, ops[e.op].vecSliders.size());
        const SFusionSliderDefinition &s = ops[e.op].vecSliders[e.position];
        EXPECT_EQ(s.iSlot, e.slot);
        EXPECT_EQ(s.strName, QString::fromUtf8(e.name));
        EXPECT_EQ(s.iMin, e.min);
        EXPECT_EQ(s.iMax, e.max);
        EXPECT_FLOAT_EQ(s.fDefault, e.def);
        EXPECT_EQ(s.strUnit, QString::fromUtf8(e.unit));
        EXPECT_EQ(s.uiGrating, 0u);
    }
}

TEST(OperatorDefinitions, AcceptanceOfOperators)
{
    struct Case
    {
        const char *attributes;
        bool accepted;
    };
    // The highest accepted version is 300. "abc" is no number and reads as 0, which is accepted.
    // An operator whose visible attribute is missing is treated like one with visible set to 0.
    const std::vector<Case> cases = {
        {"visible=\"1\" version=\"300\" name=\"A\" kernel=\"K\"", true},
        {"visible=\"1\" version=\"301\" name=\"A\" kernel=\"K\"", false},
        {"visible=\"1\" version=\"abc\" name=\"A\" kernel=\"K\"", true},
        {"visible=\"0\" version=\"0\" name=\"A\" kernel=\"K\"", false},
        {"version=\"0\" name=\"A\" kernel=\"K\"", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.attributes);
        const auto ops = ParseFusionOperatorDefinitions(OneOperator(QString::fromLatin1(c.attributes), {Parameter("P", 0)}));
        EXPECT_EQ(ops.size(), c.accepted ? 1u : 0u);
    }
}

TEST(OperatorDefinitions, SlidersFollowVisibilityTypeAndOrder)
{
    struct Case
    {
        const char *what;
        QStringList parameters;
        std::vector<int> slotsInLayoutOrder;
    };
    // The slot is the parameter's place in the document, and order sorts the layout: orders 1, 0,
    // 2 give slots 1, 0, 2. A skipped parameter still takes its slot and still counts: beside an
    // invisible "a", "b" keeps slot 1, and its order 1 is accepted because it is below the count
    // of 2. An order of 2 with two parameters, or a negative one, drops the slider.
    const std::vector<Case> cases = {
        {"ascending order", {Parameter("a", 1), Parameter("b", 0), Parameter("c", 2)}, {1, 0, 2}},
        {"equal order in document order", {Parameter("a", 0), Parameter("b", 0)}, {0, 1}},
        {"order not below the count", {Parameter("a", 0), Parameter("b", 2)}, {0}},
        {"negative order", {Parameter("a", -1), Parameter("b", 0)}, {1}},
        {"invisible", {Parameter("a", 0, "visible=\"0\"").replace("visible=\"1\" ", ""), Parameter("b", 1)}, {1}},
        {"without visible", {QStringLiteral("order=\"0\" type=\"slider\" name=\"a\""), Parameter("b", 1)}, {1}},
        {"not a slider", {Parameter("a", 0).replace("type=\"slider\"", "type=\"combo\""), Parameter("b", 1)}, {1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto ops = ParseFusionOperatorDefinitions(OneOperator(kOperator, c.parameters));
        ASSERT_EQ(ops.size(), 1u);
        std::vector<int> layout;
        // Collects the slots in the order the sliders were laid out, so one vector comparison
        // checks both which sliders remain and how they are sorted.
        for (const auto &s : ops[0].vecSliders)
            layout.push_back(s.iSlot);
        EXPECT_EQ(layout, c.slotsInLayoutOrder);
    }
}

TEST(OperatorDefinitions, UnreadableNumbersReadAsZero)
{
    // Each bad text makes its own field 0 and leaves the slider in place: "0.0" is no whole
    // number, "x" and "half" are no numbers. The grating of 5 in the second parameter shows that a
    // good value beside a bad one is still read.
    const auto ops = ParseFusionOperatorDefinitions(OneOperator(
        kOperator, {Parameter("a", 0).replace("grating=\"0\"", "grating=\"0.0\"").replace("max=\"100\"", "max=\"x\""),
                    Parameter("b", 1).replace("grating=\"0\"", "grating=\"5\"").replace("default=\"0.5\"",
                                                                                        "default=\"half\"")}));
    ASSERT_EQ(ops.size(), 1u);
    ASSERT_EQ(ops[0].vecSliders.size(), 2u);
    EXPECT_EQ(ops[0].vecSliders[0].uiGrating, 0u);
    EXPECT_EQ(ops[0].vecSliders[0].iMax, 0);
    EXPECT_EQ(ops[0].vecSliders[1].uiGrating, 5u);
    EXPECT_EQ(ops[0].vecSliders[1].fDefault, 0.0f);
}

TEST(OperatorDefinitions, ParametersBeyondElevenSlotsAreIgnoredWithADiagnostic)
{
    QStringList parameters;
    // Twelve parameters with orders 0 to 11, one more than there are slots; each order is below
    // the count, so the slot limit alone can remove one.
    for (int i = 0; i < 12; ++i)
        parameters << Parameter(QStringLiteral("p%1").arg(i), i);
    testing::internal::CaptureStdout();
    const auto ops = ParseFusionOperatorDefinitions(OneOperator(kOperator, parameters));
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(ops.size(), 1u);
    ASSERT_EQ(ops[0].vecSliders.size(), 11u);
    // The last remaining slider has slot 10, so it is the twelfth parameter, p11, that was left
    // out. The message still names all twelve.
    EXPECT_EQ(ops[0].vecSliders.back().iSlot, 10);
    EXPECT_NE(out.find("12 parameters"), std::string::npos) << out;
}

TEST(OperatorDefinitions, AFileThatCannotBeParsedPrintsWhereAndYieldsNothing)
{
    // Starts as true, the opposite of the expected result, so a parser that leaves the flag alone
    // fails.
    bool parsed = true;
    testing::internal::CaptureStdout();
    const auto ops = ParseFusionOperatorDefinitions(QByteArray("<operators>\n<operator visible=\"1\">\n</operators>"), &parsed);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(parsed);
    EXPECT_TRUE(ops.empty());
    EXPECT_EQ(out.rfind("ERROR in HDROperators.xml: ", 0), 0u) << out;
    EXPECT_NE(out.find(" at line 3 column "), std::string::npos) << out;
}

// --- the dock -------------------------------------------------------------------

TEST_F(OperatorDockTest, ConstructionBuildsTwoOperatorsAndFivePresets)
{
    // The constructor enters the dock in the global pointer, through which other code can reach
    // it.
    EXPECT_EQ(g_pOrvOperatorDockWidget, m_pDock);
    EXPECT_EQ(m_pDock->OperatorAmount(), 2u);
    ASSERT_EQ(m_pDock->OperatorListWidget()->count(), 2);
    EXPECT_EQ(m_pDock->OperatorListWidget()->item(0)->text(), QStringLiteral("Durchschnitt"));
    // An entry shows the operator's name and carries its kernel name as user data, so the kernel
    // need not be looked up by the visible text.
    EXPECT_EQ(m_pDock->OperatorListWidget()->item(1)->data(Qt::UserRole).toString(),
              QStringLiteral("MP_calcPixelFastHDRentropy"));
    EXPECT_EQ(m_pDock->OperatorStackedWidget()->count(), 2);

    // Of the 78 presets the combo box offers those whose operator the definition file holds: one
    // for operator 0 and four for operator 1.
    const QStringList presets = {"HDR Preset Durchschintt", "HDR Preset Entropie scharf",
                                 "HDR Preset Entropie normal", "HDR Preset Entropie weich",
                                 "HDR Preset Entropie sehr weich"};
    ASSERT_EQ(m_pDock->PresetComboBox()->count(), presets.size());
    for (int i = 0; i < presets.size(); ++i)
        EXPECT_EQ(m_pDock->PresetComboBox()->itemText(i), presets[i]);

    // Sliders sit in the slot of their parameter; the others are empty.
    for (int slot = 0; slot < kOperatorParameterSlots; ++slot) {
        // A comparison of two truth values checks used and unused slots in the same line: a slider
        // must be there exactly when the slot is one of the operator's own.
        EXPECT_EQ(Slider(0, slot) != nullptr, slot == 2) << "slot " << slot;
        EXPECT_EQ(Slider(1, slot) != nullptr, slot >= 2 && slot <= 4) << "slot " << slot;
    }
    ASSERT_NE(Slider(1, 3), nullptr);
    EXPECT_EQ(Slider(1, 3)->minimum(), -360);
    EXPECT_EQ(Slider(1, 3)->maximum(), 360);
    // The default is a fraction of the range: -360 + 0.5 * 720 = 0, the middle of the slider.
    EXPECT_EQ(Slider(1, 3)->GetValueInt(), 0);
    EXPECT_EQ(Slider(1, 3)->GetName(), QStringLiteral("Nacht-Tag"));

    // The row height has a lower bound of 8 pixels. With two operators the list is three rows
    // high, which leaves an empty strip under the last entry; the menu test below clicks into it.
    const int rowHeight = std::max(8, m_pDock->OperatorListWidget()->sizeHintForRow(0));
    EXPECT_EQ(m_pDock->OperatorListWidget()->height(), 3 * rowHeight);
}

TEST_F(OperatorDockTest, OnlyThePresetGroupIsShownInANinetyPixelDock)
{
    EXPECT_EQ(m_pDock->height(), 90);
    EXPECT_EQ(m_pDock->width(), 312);
    EXPECT_EQ(m_pDock->PresetComboBox()->width(), 272);
    EXPECT_FALSE(m_pDock->PresetGroupBox()->isHidden());
    EXPECT_FALSE(m_pDock->PresetComboBox()->isHidden());
    // The group boxes and other widgets beside the preset group share this parent. Searching
    // direct children alone leaves out what lies inside the preset group, which must stay shown.
    QWidget *inner = m_pDock->PresetGroupBox()->parentWidget();
    for (QWidget *w : inner->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (w != m_pDock->PresetGroupBox()) {
            EXPECT_TRUE(w->isHidden()) << w->metaObject()->className();
        }
    }
    // At the start the button of mode 2 is checked although the fusion combo box stands at index
    // 0. The fusion test depends on this: its first click on that button still changes something.
    EXPECT_TRUE(m_pDock->HDRMode2Button()->isChecked());
    EXPECT_FALSE(m_pDock->HDRMode1Button()->isChecked());
    EXPECT_EQ(m_pDock->FusionComboBox()->currentIndex(), 0);
}

TEST_F(OperatorDockTest, ConstructionEndsOnTheAveragePresetWithoutAnnouncing)
{
    // The constructor applies the first preset and so moves controls, yet neither counter may have
    // gone up.
    EXPECT_EQ(m_pParent->updated, 0);
    EXPECT_EQ(m_pParent->forced, 0);
    EXPECT_EQ(m_pDock->OperatorListWidget()->currentRow(), 0);
    EXPECT_EQ(m_pDock->OperatorStackedWidget()->currentIndex(), 0);
    EXPECT_EQ(m_pDock->PresetComboBox()->currentIndex(), 0);
    // The definition file gives this slider a default of 0.0; the 0.2 comes from preset row 1,
    // which is applied after the sliders are built.
    EXPECT_FLOAT_EQ(Slider(0, 2)->GetValueF(), 0.2f);
    EXPECT_EQ(m_pDock->OperatorGroupBox()->title(), QStringLiteral("Durchschnitt"));
    EXPECT_EQ(m_pDock->GetKernelName(), QStringLiteral("MP_calcPixelHDRaverage"));
    // The first operator offers no smoothing.
    EXPECT_FALSE(m_pDock->SmoothingComboBox()->isEnabled());
    // One entry is left because the average operator has no slider in slot 4, which the smoothing
    // entries stand for.
    ASSERT_EQ(m_pDock->SmoothingComboBox()->count(), 1);
    EXPECT_EQ(m_pDock->SmoothingComboBox()->itemText(0), QStringLiteral("individuell"));
}

// The reset differs from the state after construction: it ends on operator row 1 and gives the
// sliders the defaults of the definition file, not the values of a preset.
TEST_F(OperatorDockTest, TheWindowsResetLeavesEntropyWithItsDefaults)
{
    ResetAsTheWindowDoes();
    EXPECT_EQ(m_pParent->updated, 0);
    EXPECT_EQ(m_pDock->OperatorListWidget()->currentRow(), 1);
    // The preset box stays at index 0 although that preset belongs to operator 0. After a reset
    // the shown preset and the current operator do not have to agree.
    EXPECT_EQ(m_pDock->PresetComboBox()->currentIndex(), 0);
    EXPECT_EQ(m_pDock->GetKernelName(), QStringLiteral("MP_calcPixelFastHDRentropy"));
    EXPECT_FLOAT_EQ(Slider(0, 2)->GetValueF(), 0.0f);
    // Slot 4 is back at its default of 0.5, and "weich" is the entry for that value.
    EXPECT_EQ(m_pDock->SmoothingComboBox()->currentText(), QStringLiteral("weich"));
    EXPECT_EQ(m_pDock->SmoothingGroupBox()->title(), QStringLiteral("Entropie Glättung"));
}

TEST_F(OperatorDockTest, TheParameterBlockHoldsEachSlidersFractionInItsRow)
{
    // Filled with -1, which no slider fraction gives, so a float that GetParameterValues leaves
    // out would be noticed.
    std::vector<float> block(kOperatorParameterFloats, -1.0f);
    m_pDock->GetParameterValues(block.data());
    // The block is flat: slot n begins at n * kOperatorParameterRowLength and its value is the
    // first float there. After construction only slot 2 holds something, the 0.2 of the average
    // preset.
    for (int i = 0; i < kOperatorParameterFloats; ++i)
        ASSERT_EQ(block[size_t(i)], i == 2 * kOperatorParameterRowLength ? 0.2f : 0.0f) << "float " << i;

    ResetAsTheWindowDoes();
    m_pDock->GetParameterValues(block.data());
    EXPECT_EQ(block[2 * kOperatorParameterRowLength], 0.0f);
    // Slots 3 and 4 now hold the entropy defaults of 0.5. The block follows the current operator,
    // and slot 2 fell from 0.2 to 0.
    EXPECT_EQ(block[3 * kOperatorParameterRowLength], 0.5f);
    EXPECT_EQ(block[4 * kOperatorParameterRowLength], 0.5f);
    EXPECT_EQ(block[0], 0.0f);
}

TEST_F(OperatorDockTest, ApplyingAPresetSetsItsOperatorAndSlotsAndKeepsIt)
{
    m_pParent->updated = 0;
    // Index 3 is table row 4: operator 1 with 0.01, 0.5, 0, 0.5, 0.2 for slots 0 to 4. The first
    // two fractions have no slider in this operator and lead to nothing.
    m_pDock->PresetComboBox()->setCurrentIndex(3);
    // Applying the preset moves the sliders, and those moves must not be taken for a change by the
    // user, which would send the box back to 0.
    EXPECT_EQ(m_pDock->PresetComboBox()->currentIndex(), 3);
    EXPECT_EQ(m_pDock->OperatorListWidget()->currentRow(), 1);
    EXPECT_EQ(Slider(1, 2)->GetValueF(), 0.0f);
    EXPECT_EQ(Slider(1, 3)->GetValueF(), 0.5f);
    EXPECT_EQ(Slider(1, 4)->GetValueF(), 0.2f);
    // At least one announcement is asked for, not a fixed number, because one preset sets several
    // sliders.
    EXPECT_GE(m_pParent->updated, 1);
    // 0.2 is not one of the smoothing entries.
    EXPECT_EQ(m_pDock->SmoothingComboBox()->currentIndex(), 0);
}

TEST_F(OperatorDockTest, AUserChangeAwayFromThePresetFallsBackToPresetZero)
{
    m_pDock->PresetComboBox()->setCurrentIndex(3);
    m_pParent->updated = 0;
    // Setting the value and emitting valueUpdated together play the part of a user who moves the
    // slider. The new 0.75 no longer equals the preset's 0.2.
    Slider(1, 4)->SetValueF(0.75f);
    emit Slider(1, 4)->valueUpdated();
    // The box goes to preset 0 and that preset is applied as well: the operator changes to row 0
    // and its slider gets 0.2.
    EXPECT_EQ(m_pDock->PresetComboBox()->currentIndex(), 0);
    EXPECT_EQ(m_pDock->OperatorListWidget()->currentRow(), 0);
    EXPECT_EQ(Slider(0, 2)->GetValueF(), 0.2f);
    EXPECT_GE(m_pParent->updated, 1);
}

TEST_F(OperatorDockTest, SmoothingEntryFollowsSlotFour)
{
    ResetAsTheWindowDoes();
    struct Case
    {
        float value;
        int index;
    };
    // Index 0 is "individuell", shown when no entry fits. The slider has 100 steps, so 0.255 lies
    // between two of them and still finds entry 2, while 0.24 finds none. The last case goes back
    // to 0.0 to show that an entry is found again after a miss.
    const std::vector<Case> cases = {{0.2f, 0}, {0.255f, 2}, {0.75f, 4}, {0.24f, 0}, {0.0f, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        Slider(1, 4)->SetValueF(c.value);
        emit Slider(1, 4)->valueUpdated();
        // After the reset the preset box already stands at 0, and from there a user change keeps
        // the entropy row. If the row moved to operator 0, slot 4 would be gone and the checks
        // below would mean nothing.
        ASSERT_EQ(m_pDock->OperatorListWidget()->currentRow(), 1);
        EXPECT_TRUE(m_pDock->SmoothingComboBox()->isEnabled());
        EXPECT_EQ(m_pDock->SmoothingComboBox()->count(), 5);
        EXPECT_EQ(m_pDock->SmoothingComboBox()->currentIndex(), c.index);
    }
}

TEST_F(OperatorDockTest, ChoosingASmoothingEntrySetsSlotFourSilentlyOnPresetZero)
{
    m_pDock->PresetComboBox()->setCurrentIndex(3);
    m_pParent->updated = 0;
    // The preset's 0.2 fits no entry, so the box already stands at 0. Setting the same index
    // changes nothing, and nothing is announced.
    m_pDock->SmoothingComboBox()->setCurrentIndex(0);
    EXPECT_EQ(m_pParent->updated, 0);

    m_pDock->SmoothingComboBox()->setCurrentIndex(1); // "scharf"
    EXPECT_EQ(Slider(1, 4)->GetValueF(), 0.0f);
    // Here the preset box falls back to 0 without applying that preset, unlike after a slider
    // change, where operator 0 takes over.
    EXPECT_EQ(m_pDock->PresetComboBox()->currentIndex(), 0);
    // Preset zero was not applied: the operator stays.
    EXPECT_EQ(m_pDock->OperatorListWidget()->currentRow(), 1);
    // Exactly one announcement: setting the slider and moving the preset box must not add one of
    // their own.
    EXPECT_EQ(m_pParent->updated, 1);
}

TEST_F(OperatorDockTest, FusionModeButtonsFollowTheFusionCombo)
{
    // The button is already checked, but the combo box is still at index 0, so the click moves it
    // to 1 and forces an update. The state of the combo box decides, not that of the button.
    m_pDock->HDRMode2Button()->click();
    EXPECT_EQ(m_pParent->forced, 1);
    EXPECT_EQ(m_pDock->FusionComboBox()->currentIndex(), 1);
    EXPECT_TRUE(m_pDock->HDRMode2Button()->isChecked());
    EXPECT_FALSE(m_pDock->HDRMode1Button()->isChecked());
    EXPECT_FALSE(m_pDock->FusionMetricComboBox()->isHidden());

    // The active button again: nothing changes, nothing is announced.
    m_pDock->HDRMode2Button()->click();
    EXPECT_EQ(m_pParent->forced, 1);
    EXPECT_TRUE(m_pDock->HDRMode2Button()->isChecked());

    m_pDock->HDRMode1Button()->click();
    EXPECT_EQ(m_pParent->forced, 2);
    EXPECT_TRUE(m_pDock->HDRMode1Button()->isChecked());
    EXPECT_FALSE(m_pDock->HDRMode2Button()->isChecked());
    // The metric box is shown in mode 2 and hidden in mode 1, so its visibility follows the mode.
    EXPECT_TRUE(m_pDock->FusionMetricComboBox()->isHidden());

    // The metric box is hidden at this point; a change of its index is announced all the same.
    m_pDock->FusionMetricComboBox()->setCurrentIndex(4);
    EXPECT_EQ(m_pParent->forced, 3);
}

TEST_F(OperatorDockTest, ARowChangeShowsItsPageBeforeTheDockAnnouncesIt)
{
    // The value -1 means that no announcement came. The lambda below takes the page at the moment
    // of the signal; reading it afterwards could not show whether the page or the signal came
    // first.
    int pageAtAnnouncement = -1;
    QObject::connect(m_pDock, &OrvOperatorDockWidget::operatorUpdated, m_pDock,
                     [&] { pageAtAnnouncement = m_pDock->OperatorStackedWidget()->currentIndex(); });
    ResetAsTheWindowDoes(); // row 1; announcement blocked
    // Leaves row 1, which the blocked reset made current, so the row really changes and the dock
    // announces it.
    m_pDock->OperatorListWidget()->setCurrentRow(0);
    EXPECT_EQ(pageAtAnnouncement, 0);
    EXPECT_EQ(m_pDock->OperatorGroupBox()->title(), QStringLiteral("Durchschnitt"));
}

std::vector<QAction *> g_menuActions;
void RecordMenu(const QList<QAction *> &actions)
{
    // Keeps the actions of the menu instead of opening it, so the test can trigger one itself. The
    // pointers are copied, not the actions.
    g_menuActions.assign(actions.begin(), actions.end());
}

TEST_F(OperatorDockTest, TheResetMenuResetsTheOperatorUnderTheMouse)
{
    // The runner is set for the class, not for one list, so it has to be taken away again at the
    // end of the test.
    _QListWidgetWithContextMenu::SetMenuRunner(&RecordMenu);
    _QListWidgetWithContextMenu *list = m_pDock->OperatorListWidget();
    ResetAsTheWindowDoes(); // row 1 current
    // The position of an item is known once the list has been laid out; the forced layout makes
    // the rectangle used below valid.
    list->show();
    list->doItemsLayout();
    // Changes operator 0 while row 1 is current. The menu must reset the operator under the mouse,
    // and a reset of the current one would leave this 0.8 in place.
    Slider(0, 2)->SetValueF(0.8f);

    struct Case
    {
        QPoint position;
        bool onItem;
    };
    // The first position is the middle of the first row. The second lies 2 pixels above the lower
    // edge, in the strip that stays free because the list is three rows high and holds two.
    const std::vector<Case> cases = {{list->visualItemRect(list->item(0)).center(), true},
                                     {QPoint(5, list->viewport()->height() - 2), false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.onItem);
        g_menuActions.clear();
        QContextMenuEvent event(QContextMenuEvent::Mouse, c.position, list->viewport()->mapToGlobal(c.position));
        // Sent to the viewport, because an item view receives its mouse and menu events there and
        // the positions above are in the viewport's coordinates.
        QApplication::sendEvent(list->viewport(), &event);
        if (!c.onItem) {
            EXPECT_TRUE(g_menuActions.empty());
            // A click beside the rows must also clear the remembered item, or a later reset could
            // act on the one from the case before.
            EXPECT_EQ(list->m_pContextItem, nullptr);
            continue;
        }
        ASSERT_EQ(g_menuActions.size(), 1u);
        EXPECT_EQ(g_menuActions[0]->text(), QStringLiteral("zurücksetzen"));
        EXPECT_EQ(list->m_pContextItem, list->item(0));
        g_menuActions[0]->trigger();
        EXPECT_EQ(Slider(0, 2)->GetValueF(), 0.0f);
        // The reset leaves the selection alone: row 1 is still current after operator 0 was reset.
        EXPECT_EQ(list->currentRow(), 1);
    }
    _QListWidgetWithContextMenu::SetMenuRunner(nullptr);

    // A double click on a row does the same.
    Slider(1, 3)->SetValueF(0.9f);
    emit list->itemDoubleClicked(list->item(1));
    // The default of this slider is 0.5, so the 0.9 set before is gone.
    EXPECT_EQ(Slider(1, 3)->GetValueF(), 0.5f);
}

TEST_F(OperatorDockTest, InfoTextAndOperatorTooltip)
{
    QString text;
    m_pDock->GetInfoText(text);
    EXPECT_EQ(text, QStringLiteral("OrvOperatorDockWidget acutix"));
    // The signal is emitted by hand in place of a mouse moving over the row. The tooltip is set on
    // the list as a whole and built from the kernel name of the entry.
    emit m_pDock->OperatorListWidget()->itemEntered(m_pDock->OperatorListWidget()->item(0));
    EXPECT_EQ(m_pDock->OperatorListWidget()->toolTip(),
              QStringLiteral("<H3><p>tooltip MP_calcPixelHDRaverage</p></H3><p></p>"));
}

TEST_F(OperatorDockTest, TheContrastLineShowsTheSeriesDynamicRange)
{
    // Without a series the line keeps its text.
    m_pDock->HDRContrastLabel()->setText(QStringLiteral("kept"));
    m_pDock->UpdateHDRContrastLabel();
    EXPECT_EQ(m_pDock->HDRContrastLabel()->text(), QStringLiteral("kept"));

    COptions *options = COptions::getInstance();
    // The option lives in a shared instance, so its value is kept and put back at the end for the
    // tests that follow.
    const bool preview = options->m_bUsePreviewBuffers;
    options->m_bUsePreviewBuffers = false;
    // The label's update takes no argument: making the series is enough for the dock to find it.
    // It is a local and goes before TearDown deletes the dock.
    CExposureSeries series(true);
    struct Case
    {
        float ratio;
        const char *text;
    };
    // The expected EV is the base-2 logarithm of the ratio plus one: log2(1 + 1) = 1, log2(255 +
    // 1) = 8 and log2(4095 + 1) = 12. Without the added one, 255 would show 7.99. The number is
    // padded to five characters, hence the blank before 1.00.
    const Case cases[] = {
        {1.0f, "Dynamik: 1:1 ( 1.00 EV)"},
        {255.0f, "Dynamik: 255:1 ( 8.00 EV)"},
        {4095.0f, "Dynamik: 4095:1 (12.00 EV)"},
    };
    for (const Case &c : cases) {
        series.m_fDynamicRange = c.ratio;
        m_pDock->UpdateHDRContrastLabel();
        EXPECT_EQ(m_pDock->HDRContrastLabel()->text(), QString::fromLatin1(c.text));
    }
    options->m_bUsePreviewBuffers = preview;
}

TEST_F(OperatorDockTest, ANewDocumentsDepthMapControlsStartAtTheirDefaults)
{
    int forced = 0;
    QObject::connect(m_pDock, &OrvOperatorDockWidget::operatorUpdatedForced, [&forced] { ++forced; });
    m_pDock->DepthmapSmoothSlider()->SetValueF(0.9f);
    m_pDock->DepthmapInvertButton()->setChecked(true);
    m_pDock->DepthmapGroupBox()->show();
    // The changes above may have been announced, so counting starts again right before the call
    // under test.
    forced = 0;

    m_pDock->ResetDepthmapControls();

    EXPECT_FLOAT_EQ(m_pDock->DepthmapSmoothSlider()->GetValueF(), m_pDock->DepthmapSmoothSlider()->GetCenterValueF());
    // Makes sure that the reset moved the slider, in case the centre value were ever the 0.9 set
    // above.
    EXPECT_NE(m_pDock->DepthmapSmoothSlider()->GetValueF(), 0.9f);
    EXPECT_FALSE(m_pDock->DepthmapInvertButton()->isChecked());
    EXPECT_TRUE(m_pDock->DepthmapGroupBox()->isHidden());
    // A new document has nothing to merge again.
    EXPECT_EQ(forced, 0);
}

TEST_F(OperatorDockTest, WorkerThreadsReadTheCopyTakenOnTheGuiThread)
{
    ResetAsTheWindowDoes();
    Slider(1, 4)->SetValueF(0.75f);
    // The report of the slider makes the dock take notice of the new value, which the worker must
    // then find in the copy.
    emit Slider(1, 4)->valueUpdated();

    std::vector<float> gui(kOperatorParameterFloats);
    m_pDock->GetParameterValues(gui.data());
    const QString guiKernel = m_pDock->GetKernelName();

    // Starts with values other than those on the GUI side, so equal blocks at the end mean that
    // the worker filled this one.
    std::vector<float> worker(kOperatorParameterFloats, -1.0f);
    QString workerKernel;
    SOperatorSnapshot snapshot;
    // Qt widgets may be used on the GUI thread alone, so these calls have to be answered from the
    // copy. They must not wait for the GUI thread either, which is blocked in join() meanwhile.
    std::thread thread([&] {
        workerKernel = m_pDock->GetKernelName();
        m_pDock->GetParameterValues(worker.data());
        snapshot = m_pDock->Snapshot();
    });
    // After join() the worker's writes are visible here, so the results can be read without a
    // lock.
    thread.join();

    EXPECT_EQ(workerKernel, guiKernel);
    EXPECT_EQ(workerKernel, QStringLiteral("MP_calcPixelFastHDRentropy"));
    EXPECT_EQ(worker, gui);
    EXPECT_EQ(worker[4 * kOperatorParameterRowLength], 0.75f);
    EXPECT_EQ(snapshot.strKernelName, guiKernel);
    // This form of std::equal checks no second length, so the snapshot must hold at least
    // kOperatorParameterFloats values.
    EXPECT_TRUE(std::equal(gui.begin(), gui.end(), snapshot.afParameters.begin()));
}

TEST(OperatorDockPresets, APresetValueTheSliderCannotHoldNeverMatches)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Two operators; the second's smoothing slider spans 0..2, where the
    // preset fraction 0.2 has no exact value.
    const QString average = QStringLiteral("<operator visible=\"1\" version=\"0\" name=\"A\" kernel=\"KA\">") +
                            QStringLiteral("<parameter %1/></operator>").arg(Parameter("n", 0));
    struct Case
    {
        const char *what;
        int smoothingMax;
        int presetAfterUserChange;
    };
    // Preset 3 asks slot 4 for 0.2. A slider from 0 to 100 holds it as 20 / 100, so the preset
    // stays. One from 0 to 2 can stand at 0, 0.5 or 1, so the comparison fails and the box falls
    // back to 0.
    const std::vector<Case> cases = {{"representable", 100, 3}, {"not representable", 2, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><operators>") + average +
                       QStringLiteral("<operator visible=\"1\" version=\"0\" name=\"B\" kernel=\"KB\">");
        // Five parameters give the operator a slider in each slot a preset sets, so slot 4 with
        // its changed range is the one that decides.
        for (int slot = 0; slot < 5; ++slot) {
            QString p = Parameter(QStringLiteral("s%1").arg(slot), slot);
            if (slot == 4)
                p.replace(QStringLiteral("max=\"100\""), QStringLiteral("max=\"%1\"").arg(c.smoothingMax));
            text += QStringLiteral("<parameter ") + p + QStringLiteral("/>");
        }
        text += QStringLiteral("</operator></operators>");
        const QString path = dir.filePath(QString::fromLatin1(c.what));
        {
            // The inner block closes the file, and so writes it out, before the dock reads it.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(text.toUtf8());
        }
        // The path has to be set before the dock is built, since the definitions are read during
        // construction. It is put back right after, so later tests see the usual file.
        OrvOperatorDockWidget::SetDefinitionFilePath(path);
        testing::internal::CaptureStdout();
        auto dock = std::make_unique<OrvOperatorDockWidget>(QStringLiteral("HDR Algorithmen"));
        dock->PresetComboBox()->setCurrentIndex(3);
        testing::internal::GetCapturedStdout();
        OrvOperatorDockWidget::SetDefinitionFilePath(QString());
        // Applying makes operator row 1 current, whose check compares the
        // values again; so does a user report without a real change.
        emit dock->ParameterSlider(1, 2)->valueUpdated();
        EXPECT_EQ(dock->PresetComboBox()->currentIndex(), c.presetAfterUserChange);
    }
}

TEST(OperatorDockWithoutDefinitions, IsBuiltEmptyAndAnswersEmpty)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case
    {
        const char *what;
        QByteArray content; // empty: no file at all
    };
    // The first case writes no file, so the path leads nowhere. The second has elements that are
    // never closed and cannot be parsed. Both must give the same empty dock.
    const std::vector<Case> cases = {{"missing file", QByteArray()}, {"broken file", QByteArray("<operators><x>")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QString::fromLatin1(c.what));
        if (!c.content.isEmpty()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        OrvOperatorDockWidget::SetDefinitionFilePath(path);
        testing::internal::CaptureStdout();
        auto dock = std::make_unique<OrvOperatorDockWidget>(QStringLiteral("HDR Algorithmen"));
        // Ends the capture and drops the text; what is printed is not part of this test.
        testing::internal::GetCapturedStdout();
        OrvOperatorDockWidget::SetDefinitionFilePath(QString());

        EXPECT_EQ(dock->OperatorAmount(), 0u);
        EXPECT_EQ(dock->OperatorListWidget()->count(), 0);
        // The list keeps the lower bound of 8 pixels although it has no row to measure.
        EXPECT_EQ(dock->OperatorListWidget()->height(), 8);
        // Presets are offered for operators that exist, so without operators the box is empty.
        EXPECT_EQ(dock->PresetComboBox()->count(), 0);
        EXPECT_EQ(dock->OperatorStackedWidget()->count(), 0);
        EXPECT_TRUE(dock->GetKernelName().isEmpty());
        std::vector<float> block(kOperatorParameterFloats, -1.0f);
        dock->GetParameterValues(block.data());
        // The block is overwritten with zeros, not left at the -1 it was filled with, so a caller
        // gets defined values even without an operator.
        EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](float v) { return v == 0.0f; }));
    }
}

} // namespace

#include "test_operatordock.moc"

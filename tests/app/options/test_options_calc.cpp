// The calculation page of the options dialog: built but never shown, its
// controls hold the calculation values; its slots draw the preview pictures,
// hand the tone-mapping iterations to the engine and publish the luminance
// weights for the worker threads.

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/orvdialogs.h"
#include "app/frame/orvslider.h"
#include "app/options/orvoptionswindow.h"
#include "engine/core/MP_calc_draw.h"
#include "engine/core/MP_calc_settingpics.h"
#include "engine/core/MP_calc_settings.h"
#include "model/serieshost.h"
#include "tests/support/modalwindows.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Builds the options dialog under a temporary home folder, moves its calculation controls and
// compares the outcome with the engine itself. An expected picture comes from calling the engine's
// drawing function directly into a plain buffer; the label's pixmap must match it pixel for pixel.
// UserMoves goes through the inner slider and so starts the dialog's slots, while SetValueInt only
// puts a control into a starting position. The engine's iterations and weights and the published
// series settings are shared by the process, so several tests first plant a value the dialog would
// not produce. The fixture owns the dialogs until TearDown.
QString Tip(const QString &text)
{
    // The tests compare the complete tool tip string, markup included, so a change to the wrapper
    // in the dialog has to be repeated here.
    return QStringLiteral("<H3><p>") + text + QStringLiteral("</p></H3><p></p>");
}

// Answers every message box that comes up while it lives, by its only
// button, and keeps the texts in order.
class CMessageBoxAnswerer
{
public:
    // Declared before m_Boxes because the handler appends to it: members are destroyed in reverse
    // order, so the list outlives the handler.
    QStringList m_texts;

private:
    // The handler captures this, so an answerer has to stay where it was built; it also has to
    // exist before the click that brings the box up, because that click returns only after the box
    // has been answered.
    TestModal::CShownWindows<OrvMessageBox> m_Boxes{[this](OrvMessageBox &box) {
        // The text is taken before the button is clicked, since the click ends the box.
        m_texts << box.text();
        const QList<QAbstractButton *> buttons = box.buttons();
        // A box without buttons offers nothing to click; done(0) ends it, so the modal call that
        // opened it can return and the test does not hang.
        if (buttons.isEmpty())
            box.done(0);
        else
            buttons.first()->click();
    }};
};

// The picture an engine drawing function makes at that size, for comparing
// with what a label shows.
QImage EnginePicture(int width, int height, const std::function<void(uint32_t *, int, int, int)> &paint)
{
    // One 32-bit value per pixel and no padding between rows. The vector starts zeroed, so a pixel
    // the painter leaves out is transparent black and not a random value.
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    // The engine takes the pitch in pixels, whereas QImage below wants bytes per line: a picture
    // 101 wide passes 101 here and 404 there.
    paint(pixels.data(), width, height, width);
    // The first QImage only refers to the vector's memory. The conversion to another format makes
    // a copy with its own pixels, and without it the returned image would point into a buffer that
    // is gone when the function ends.
    return QImage(reinterpret_cast<const uchar *>(pixels.data()), width, height, 4 * width, QImage::Format_ARGB32)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage Shown(const QLabel *label)
{
    // QImage's comparison also looks at the format, so both sides are brought to premultiplied
    // ARGB; otherwise equal pixels could still compare as different.
    return label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage LatitudePicture(float exponent)
{
    // 101 x 51 is the size of m_pOptimizeLabel, which ControlsHaveTheirRangesTextsAndData pins
    // down; the two have to change together.
    return EnginePicture(101, 51, [exponent](uint32_t *p, int w, int h, int pitch) {
        MP_UI_argb_paintOptimizeLatitudeExponent(p, w, h, pitch, exponent);
    });
}

// The size is a parameter because the dialog scales this picture with the quality slider, while
// the exponent comes from the superquadric slider.
QImage KernelPicture(int size, float exponent)
{
    return EnginePicture(size, size, [exponent](uint32_t *p, int w, int h, int pitch) {
        MP_UI_argb_paintSuperquadricKernel(p, w, h, pitch, exponent);
    });
}

// Takes the weights as fractions, as they are published: a slider at 33 is 0.33 here, and the
// three need not add up to one.
QImage GreyCirclePicture(float red, float green, float blue)
{
    return EnginePicture(101, 101, [=](uint32_t *p, int w, int h, int pitch) {
        MP_UI_argb_paintColorCircleGreyscale(p, w, h, pitch, red, green, blue);
    });
}

// A change the user makes on the slider itself (the only kind the slider
// reports).
void UserMoves(OrvSlider *slider, int value)
{
    // Setting a Qt slider to the value it already has sends no signal, so the slot would not run
    // and the test would look at the previous state. The fatal check leaves only this helper; the
    // calling test carries on.
    ASSERT_NE(slider->GetValueInt(), value) << "the slider must really move";
    // Going through the inner slider is what makes this count as a user's move; SetValueInt on the
    // OrvSlider changes the value without reporting it.
    slider->InnerSlider()->setValue(value);
}

// Gives each test its own home folder, so that an options file on the machine cannot change the
// defaults the tests expect.
class OptionsCalcTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        // qgetenv returns an empty array both for an unset and for an empty variable; the flag
        // keeps the two apart, so that TearDown can remove HOME again where there was none.
        m_bHadHome = qEnvironmentVariableIsSet("HOME");
        m_oldHome = qgetenv("HOME");
        // Has to come before the first NewDialog, because the dialog reads its options file while
        // it is being constructed.
        qputenv("HOME", QFile::encodeName(m_home.path()));
    }

    void TearDown() override
    {
        // The dialogs go while HOME still names the temporary folder, so none of them outlives the
        // home it was built under.
        m_dialogs.clear();
        if (m_bHadHome)
            qputenv("HOME", m_oldHome);
        else
            qunsetenv("HOME");
    }

    // A dialog as the program builds it at start (defaults, options file).
    OrvOptionsWindow &NewDialog()
    {
        // The vector holds pointers, so a reference returned earlier stays valid when another
        // dialog is added and the vector moves its elements.
        m_dialogs.push_back(std::make_unique<OrvOptionsWindow>());
        return *m_dialogs.back();
    }

    static void ExpectWeights(const OrvOptionsWindow &dialog, int red, int green, int blue)
    {
        EXPECT_EQ(dialog.m_pLuminanceRSlider->GetValueInt(), red);
        EXPECT_EQ(dialog.m_pLuminanceGSlider->GetValueInt(), green);
        EXPECT_EQ(dialog.m_pLuminanceBSlider->GetValueInt(), blue);
    }

    // The published weights are the sliders' fractions, and the grey circle
    // shows them.
    static void ExpectPublishedAndDrawn(const OrvOptionsWindow &dialog, int red, int green, int blue)
    {
        // Taken once into a local, so that the checks below look at one and the same published
        // state.
        const SSeriesSettings settings = SeriesSettings();
        EXPECT_TRUE(settings.luminanceSlidersSet);
        // The published fractions are not normalised: the linear preset publishes 0.33 three
        // times, which adds up to 0.99. Only the engine's own weights are scaled to a sum of one.
        EXPECT_FLOAT_EQ(settings.luminanceRed, static_cast<float>(red) / 100.0f);
        EXPECT_FLOAT_EQ(settings.luminanceGreen, static_cast<float>(green) / 100.0f);
        EXPECT_FLOAT_EQ(settings.luminanceBlue, static_cast<float>(blue) / 100.0f);
        // Catches weights that are published without the picture being redrawn, or the other way
        // round.
        EXPECT_EQ(Shown(dialog.m_pLuminanceGrayLabel),
                  GreyCirclePicture(static_cast<float>(red) / 100.0f, static_cast<float>(green) / 100.0f,
                                    static_cast<float>(blue) / 100.0f));
    }

    QTemporaryDir m_home;
    bool m_bHadHome = false;
    QByteArray m_oldHome;
    std::vector<std::unique_ptr<OrvOptionsWindow>> m_dialogs;
};

using OptionsCalcPage = OptionsCalcTest;
using OptionsCalcSlots = OptionsCalcTest;
using OptionsCalcLuminance = OptionsCalcTest;

// ---------------------------------------------------------------------------
// The page

TEST_F(OptionsCalcPage, IsBuiltButInNoTabAndItsGroupsAreHidden)
{
    OrvOptionsWindow &dialog = NewDialog();
    QWidget *page = dialog.m_pCalcWidget;
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->objectName(), QStringLiteral("properties_calc"));
    EXPECT_EQ(page->parentWidget(), nullptr);
    ASSERT_NE(dialog.m_pTabWidget, nullptr);
    EXPECT_EQ(dialog.m_pTabWidget->indexOf(page), -1);
    // An empty tab widget would also answer -1 above, so this makes sure that the result means
    // something.
    EXPECT_GT(dialog.m_pTabWidget->count(), 0);

    // Direct children only, so a group nested inside another would not upset the count; they come
    // in the order they were added, which is the order of the titles.
    const QList<QGroupBox *> groups = page->findChildren<QGroupBox *>(Qt::FindDirectChildrenOnly);
    const QStringList titles = {OrvOptionsWindow::tr("Qualität"), OrvOptionsWindow::tr("HDR Optionen"),
                                OrvOptionsWindow::tr("Tonemapping Optionen"),
                                OrvOptionsWindow::tr("Luminanzkonvertierung")};
    // Fatal, because the loop uses the index of a group to read the titles.
    ASSERT_EQ(groups.size(), titles.size());
    for (int i = 0; i < groups.size(); ++i) {
        EXPECT_EQ(groups[i]->title(), titles[i]);
        // isHidden reads the group's own flag. isVisible would be false in any case, as the page
        // is not shown here, and would prove nothing.
        EXPECT_TRUE(groups[i]->isHidden()) << titles[i].toStdString();
    }

    // Showing the dialog shows none of it.
    dialog.show();
    EXPECT_FALSE(page->isVisible());
    EXPECT_FALSE(dialog.m_pQualitySlider->isVisible());
    dialog.hide();
}

TEST_F(OptionsCalcPage, ControlsHaveTheirRangesTextsAndData)
{
    OrvOptionsWindow &dialog = NewDialog();
    struct SliderCase
    {
        const char *name;
        OrvSlider *slider;
        // The centre is a setting of its own and not the middle of the range: quality runs from 1
        // to 200 around 100, but the iterations run from 0 to 20 with the centre at 0.
        int min, max, centre;
        QString tip;
    } const sliders[] = {
        {"quality", dialog.m_pQualitySlider, 1, 200, 100, OrvOptionsWindow::tr("m_pQualitySlider")},
        {"superquadric", dialog.m_pSuperquadricSlider, 1, 100, 50, OrvOptionsWindow::tr("m_pSuperquadricSlider")},
        {"exposure curve", dialog.m_pOptimizeSlider, -100, 100, 0, OrvOptionsWindow::tr("m_pOptimizeSlider")},
        {"iterations", dialog.m_pTM3dRSlider, 0, 20, 0, OrvOptionsWindow::tr("Tooltip Options m_pTM3dRSlider")},
        {"red", dialog.m_pLuminanceRSlider, 0, 100, 50, OrvOptionsWindow::tr("m_pLuminanceRSlider")},
        {"green", dialog.m_pLuminanceGSlider, 0, 100, 50, OrvOptionsWindow::tr("m_pLuminanceGSlider")},
        {"blue", dialog.m_pLuminanceBSlider, 0, 100, 50, OrvOptionsWindow::tr("m_pLuminanceBSlider")},
    };
    for (const SliderCase &c : sliders) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.slider, nullptr);
        EXPECT_EQ(c.slider->minimum(), c.min);
        EXPECT_EQ(c.slider->maximum(), c.max);
        EXPECT_EQ(c.slider->GetCenterValueInt(), c.centre);
        EXPECT_EQ(c.slider->width(), 320);
        EXPECT_TRUE(c.slider->GetUpdateWhileDragging());
        EXPECT_EQ(c.slider->toolTip(), Tip(c.tip));
    }

    const QStringList rateTexts = {OrvOptionsWindow::tr("niedrig"), OrvOptionsWindow::tr("normal"),
                                   OrvOptionsWindow::tr("hoch"),    OrvOptionsWindow::tr("ultra"),
                                   OrvOptionsWindow::tr("extrem"),  OrvOptionsWindow::tr("ultimativ")};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        QPushButton *button = dialog.m_pSampleRateButton[i];
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), rateTexts[i]);
        EXPECT_TRUE(button->isCheckable());
        EXPECT_EQ(button->size(), QSize(181, 18));
        EXPECT_EQ(button->toolTip(), Tip(OrvOptionsWindow::tr("Tooltip Abtastrate low")));
        // The top two rates are hidden from the user but still exist, checkable and connected; the
        // sample rate test clicks them in code.
        EXPECT_EQ(button->isHidden(), i >= 4);
        EXPECT_EQ(button->isFlat(), i >= 4);
    }

    // Position and data differ: SDTV stands at index 2 with data 3, HDTV at index 3 with data 2.
    // Code that takes the one for the other swaps the two presets.
    const struct
    {
        QString text;
        int data;
    } presets[] = {{OrvOptionsWindow::tr("Benutzer"), -1},
                   {OrvOptionsWindow::tr("Linear"), 1},
                   {OrvOptionsWindow::tr("SDTV"), 3},
                   {OrvOptionsWindow::tr("HDTV"), 2}};
    ASSERT_EQ(dialog.m_pLuminancePresetsComboBox->count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(dialog.m_pLuminancePresetsComboBox->itemText(i), presets[i].text);
        EXPECT_EQ(dialog.m_pLuminancePresetsComboBox->itemData(i).toInt(), presets[i].data);
    }
    ASSERT_EQ(dialog.m_pBlurModeComboBox->count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(dialog.m_pBlurModeComboBox->itemData(i).toInt(), i);

    EXPECT_EQ(dialog.m_pQualityLabel->size(), QSize(101, 101));
    EXPECT_EQ(dialog.m_pOptimizeLabel->size(), QSize(101, 51));
    EXPECT_EQ(dialog.m_pLuminanceColorLabel->size(), QSize(101, 101));
    EXPECT_EQ(dialog.m_pLuminanceGrayLabel->size(), QSize(101, 101));
    EXPECT_EQ(dialog.m_pLuminanceArrowLabel->size(), QSize(34, 101));
    EXPECT_FALSE(dialog.m_pLuminanceArrowLabel->pixmap().isNull()) << "the arrow icon is missing";
}

TEST_F(OptionsCalcPage, HoldsTheDefaultsAndTheirPicturesAfterConstruction)
{
    OrvOptionsWindow &dialog = NewDialog();
    // The constructor enters the new dialog in the global pointer. Fatal, because the next two
    // checks go through it.
    ASSERT_EQ(g_pOptionsWindow, &dialog);
    EXPECT_EQ(g_pOptionsWindow->m_pQualitySlider->GetValueInt(), 100);
    EXPECT_EQ(g_pOptionsWindow->m_pSuperquadricSlider->GetValueInt(), 50);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(dialog.m_pSampleRateButton[i]->isChecked(), i == 1) << i;
    EXPECT_EQ(dialog.m_pBlurModeComboBox->currentIndex(), 1);
    EXPECT_EQ(dialog.m_pOptimizeSlider->GetValueInt(), 0);
    EXPECT_EQ(dialog.m_pTM3dRSlider->GetValueInt(), 0);
    EXPECT_EQ(dialog.m_pLuminancePresetsComboBox->currentIndex(), 1);
    ExpectWeights(dialog, 33, 33, 33);

    // The defaults drew every preview.
    EXPECT_EQ(Shown(dialog.m_pQualityLabel), KernelPicture(68, (1.0f - 49.0f / 99.0f) * 7.0f));
    // At 0 the slider stands in the middle of -100 to 100, so the fraction is 0.5 and the exponent
    // 0.5 x 3.75 + 0.25 = 2.125.
    EXPECT_EQ(Shown(dialog.m_pOptimizeLabel), LatitudePicture(0.5f * 3.75f + 0.25f));
    EXPECT_FALSE(dialog.m_pLuminanceColorLabel->pixmap().isNull());
    ExpectPublishedAndDrawn(dialog, 33, 33, 33);
}

// ---------------------------------------------------------------------------
// Sample rate, preview size, iterations, exposure curve, quality

TEST_F(OptionsCalcSlots, SampleRateButtonsAreExclusiveAndTheTopTwoWarn)
{
    const struct
    {
        int clicked;
        QStringList warnings;
    } cases[] = {
        {0, {}},
        {1, {}},
        {3, {}},
        {2, {}},
        {4, {OrvOptionsWindow::tr("Achtung: Abtastdichte Stufe 5")}},
        {5, {OrvOptionsWindow::tr("Achtung: Abtastdichte Stufe 6")}},
    };
    OrvOptionsWindow &dialog = NewDialog();
    // One dialog serves all cases, so each starts with the button checked by the one before and
    // then checks several more.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.clicked);
        // Several checked before, the clicked one among them: afterwards it
        // alone is checked.
        for (int i : {0, 2, 3, c.clicked})
            dialog.m_pSampleRateButton[i]->setChecked(true);
        // Switched off first, so that an enabled button afterwards can only come from this click.
        dialog.m_pApplyButton->setEnabled(false);
        CMessageBoxAnswerer answerer;
        // The button is already checked, so the click itself unchecks it. The slot therefore has
        // to check it again as well as clear the others.
        dialog.m_pSampleRateButton[c.clicked]->click();
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(dialog.m_pSampleRateButton[i]->isChecked(), i == c.clicked) << "button " << i;
        EXPECT_EQ(answerer.m_texts, c.warnings);
        EXPECT_TRUE(dialog.m_pApplyButton->isEnabled());
    }
}

TEST_F(OptionsCalcSlots, PreviewSizeButtonsExcludeEachOtherAndLockTheSize)
{
    OrvOptionsWindow &dialog = NewDialog();
    QPushButton *oneToOne = dialog.m_pPreviewSize1to1Button;
    QPushButton *fast = dialog.m_pPreviewSizeFastButton;
    ASSERT_NE(oneToOne, nullptr);
    ASSERT_NE(fast, nullptr);
    // The rows are one sequence and start where the row before ended, so they cannot be reordered.
    // The size can be edited exactly when neither button is checked.
    const struct
    {
        QPushButton *clicked;
        bool oneToOneChecked, fastChecked, sizeEnabled;
    } steps[] = {
        {oneToOne, true, false, false},
        {fast, false, true, false},
        {oneToOne, true, false, false},
        {oneToOne, false, false, true}, // clicking the checked one frees the size again
        {fast, false, true, false},
        {fast, false, false, true},
    };
    int step = 0;
    for (const auto &s : steps) {
        SCOPED_TRACE(step++);
        s.clicked->click();
        EXPECT_EQ(oneToOne->isChecked(), s.oneToOneChecked);
        EXPECT_EQ(fast->isChecked(), s.fastChecked);
        EXPECT_EQ(dialog.m_pPreviewSizeSpinBox->isEnabled(), s.sizeEnabled);
    }
}

TEST_F(OptionsCalcSlots, IterationsSliderHandsItsValueToTheEngine)
{
    OrvOptionsWindow &dialog = NewDialog();
    // The slider starts at 0 and UserMoves demands a real move, so 0 can only come after another
    // value.
    for (int value : {1, 7, 13, 20, 0}) {
        SCOPED_TRACE(value);
        // 99 lies outside the slider's 0 to 20, so the number read back cannot be a leftover from
        // the case before.
        MP_UI_SetTM3dIterations(99);
        dialog.m_pApplyButton->setEnabled(false);
        UserMoves(dialog.m_pTM3dRSlider, value);
        EXPECT_EQ(MP_UI_GetTM3dIterations(), value);
        EXPECT_TRUE(dialog.m_pApplyButton->isEnabled());
    }
    // Values set in code are not handed on.
    MP_UI_SetTM3dIterations(99);
    dialog.m_pTM3dRSlider->SetValueInt(5);
    EXPECT_EQ(MP_UI_GetTM3dIterations(), 99);
}

TEST_F(OptionsCalcSlots, ExposureCurvePictureFollowsTheSlider)
{
    const struct
    {
        // 0 comes after 100 because it is also the starting value, and moving there first would be
        // no move. As an example, 60 is the fraction 0.8, which gives 0.2 x 3.75 + 0.25 = 1.0.
        int value;
        float exponent; // (1 - fraction) x 3.75 + 0.25
    } cases[] = {{-100, 4.0f}, {-50, 3.0625f}, {100, 0.25f}, {0, 2.125f}, {60, 1.0f}};
    OrvOptionsWindow &dialog = NewDialog();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        UserMoves(dialog.m_pOptimizeSlider, c.value);
        const QImage shown = Shown(dialog.m_pOptimizeLabel);
        EXPECT_EQ(shown.size(), QSize(101, 51));
        EXPECT_EQ(shown, LatitudePicture(c.exponent));
        // For 0 the exponent is 2.125 itself, so the picture has to be equal there and the check
        // would contradict the one above.
        if (c.value != 0) {
            EXPECT_NE(shown, LatitudePicture(2.125f)) << "the picture does not depend on the slider";
        }
    }
}

TEST_F(OptionsCalcSlots, QualityPictureScalesWithQualityAndShapesWithSuperquadric)
{
    const struct
    {
        int quality, superquadric;
        // The product is cut off, not rounded: at the top quality 101 x 0.95 = 95.95 gives 95.
        int size; // int(101 x (0.55 q + 0.4)), q the quality fraction
    } cases[] = {{1, 1, 40}, {200, 100, 95}, {50, 20, 54}, {100, 50, 68}, {200, 1, 95}};
    OrvOptionsWindow &dialog = NewDialog();
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.quality << "/" << c.superquadric);
        // The superquadric slider moves first, the quality slider last; each
        // redraws.
        if (dialog.m_pSuperquadricSlider->GetValueInt() != c.superquadric)
            UserMoves(dialog.m_pSuperquadricSlider, c.superquadric);
        // A row that repeats the current quality needs a step aside first, or the last move would
        // not be one. From 1 the step goes up to 2, because 0 is below the slider's range.
        if (dialog.m_pQualitySlider->GetValueInt() == c.quality)
            UserMoves(dialog.m_pQualitySlider, c.quality == 1 ? 2 : c.quality - 1);
        UserMoves(dialog.m_pQualitySlider, c.quality);
        // The range starts at 1, hence the subtraction and the 99: a slider at 1 gives 7, one at
        // 100 gives 0, and 50 gives about 3.54.
        const float exponent = (1.0f - static_cast<float>(c.superquadric - 1) / 99.0f) * 7.0f;
        const QImage shown = Shown(dialog.m_pQualityLabel);
        EXPECT_EQ(shown.size(), QSize(c.size, c.size));
        EXPECT_EQ(shown, KernelPicture(c.size, exponent));
    }
    // Rounding the superquadric differently shows a different shape.
    EXPECT_NE(Shown(dialog.m_pQualityLabel), KernelPicture(95, 3.5f));
}

// ---------------------------------------------------------------------------
// Luminance weights

TEST_F(OptionsCalcLuminance, MovingOneWeightSharesTheRestAmongTheOthers)
{
    // The values double as indexes into the sliders array and into the start and expected triples.
    enum EMoved { RED, GREEN, BLUE };
    const struct
    {
        const char *name;
        EMoved moved;
        int start[3];
        int target;
        // The moved weight keeps its target and the others share the rest in their old ratio: blue
        // at 40 leaves 60, which 30:60 splits into 20 and 40. With 0/0 there is no ratio, so the
        // rest is halved. In the last row 67 would give 33.5 each; both take 33 and red rises to
        // 34.
        int expected[3];
    } cases[] = {
        {"red to 50, others 25/25 stay", RED, {20, 25, 25}, 50, {50, 25, 25}},
        {"red to 100, others 0/0 stay", RED, {50, 0, 0}, 100, {100, 0, 0}},
        {"red to 40, others 0/0 share equally", RED, {50, 0, 0}, 40, {40, 30, 30}},
        {"red to 0, others 0/0 take half each", RED, {40, 0, 0}, 0, {0, 50, 50}},
        {"green to 50 between equal weights", GREEN, {20, 60, 20}, 50, {25, 50, 25}},
        {"blue to 40 keeps the 1:2 of the others", BLUE, {30, 60, 10}, 40, {20, 40, 40}},
        {"the steps' remainder goes to the moved weight", RED, {10, 45, 45}, 33, {34, 33, 33}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        OrvOptionsWindow &dialog = NewDialog(); // a fresh slider reports every move
        OrvSlider *sliders[3] = {dialog.m_pLuminanceRSlider, dialog.m_pLuminanceGSlider, dialog.m_pLuminanceBSlider};
        // A preset is chosen so that index 0 afterwards must come from the move. It precedes the
        // starting values because choosing a preset overwrites the sliders.
        dialog.m_pLuminancePresetsComboBox->setCurrentIndex(3);
        for (int i = 0; i < 3; ++i)
            sliders[i]->SetValueInt(c.start[i]);

        UserMoves(sliders[c.moved], c.target);

        ExpectWeights(dialog, c.expected[0], c.expected[1], c.expected[2]);
        // Checks the table itself, so that a wrongly typed row is not taken for the dialog's rule.
        EXPECT_EQ(c.expected[0] + c.expected[1] + c.expected[2], 100);
        EXPECT_EQ(dialog.m_pLuminancePresetsComboBox->currentIndex(), 0) << "the user's own weights";
        ExpectPublishedAndDrawn(dialog, c.expected[0], c.expected[1], c.expected[2]);
    }
}

TEST_F(OptionsCalcLuminance, PresetsSetTheSlidersThePublishedAndTheEngineWeights)
{
    const struct
    {
        const char *name;
        int index;
        int expected[3];
    } cases[] = {
        {"HDTV", 3, {21, 72, 7}},
        {"SDTV", 2, {30, 59, 11}},
        {"Linear", 1, {33, 33, 33}},
        {"HDTV again", 3, {21, 72, 7}},
    };
    OrvOptionsWindow &dialog = NewDialog();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The combo box reports only a real change of index, so it leaves the last preset first.
        // The weights 90/5/5 then differ from each preset in all three places, and a slider that
        // is not set shows up.
        dialog.m_pLuminancePresetsComboBox->setCurrentIndex(0);
        dialog.m_pLuminanceRSlider->SetValueInt(90);
        dialog.m_pLuminanceGSlider->SetValueInt(5);
        dialog.m_pLuminanceBSlider->SetValueInt(5);

        dialog.m_pLuminancePresetsComboBox->setCurrentIndex(c.index);

        ExpectWeights(dialog, c.expected[0], c.expected[1], c.expected[2]);
        EXPECT_EQ(dialog.m_pLuminancePresetsComboBox->currentIndex(), c.index) << "the preset stays chosen";
        ExpectPublishedAndDrawn(dialog, c.expected[0], c.expected[1], c.expected[2]);

        // Before engine work the dialog's weights go to the engine, which
        // normalises them.
        MP_UI_SetLuminanzConvRGB(1.0f, 0.0f, 0.0f);
        // Hands the current slider values to the engine, replacing the pure red planted just
        // before.
        dialog.SetLuminanceRGBBySliderValues();
        float red = 0.0f, green = 0.0f, blue = 0.0f;
        MP_UI_GetLuminanzConvRGB(&red, &green, &blue);
        // The linear preset adds up to 99, so the engine holds 33/99 = 0.3333 and not 0.33; the
        // other presets add up to 100 and pass through unchanged.
        const float sum = static_cast<float>(c.expected[0] + c.expected[1] + c.expected[2]);
        EXPECT_NEAR(red, static_cast<float>(c.expected[0]) / sum, 1e-5f);
        EXPECT_NEAR(green, static_cast<float>(c.expected[1]) / sum, 1e-5f);
        EXPECT_NEAR(blue, static_cast<float>(c.expected[2]) / sum, 1e-5f);
    }
}

TEST_F(OptionsCalcLuminance, UserEntryOrNoPresetChangesNothing)
{
    OrvOptionsWindow &dialog = NewDialog();
    for (int index : {0, -1}) {
        SCOPED_TRACE(index);
        // Starts from SDTV, so that going to 0 or to -1 is a real change of index and the slot has
        // a reason to run.
        dialog.m_pLuminancePresetsComboBox->setCurrentIndex(2);
        dialog.m_pLuminanceRSlider->SetValueInt(70);
        dialog.m_pLuminanceGSlider->SetValueInt(20);
        dialog.m_pLuminanceBSlider->SetValueInt(10);
        // Taken after the sliders are set and right before the selection, so a difference could
        // only come from the selection.
        const QImage greyBefore = Shown(dialog.m_pLuminanceGrayLabel);

        dialog.m_pLuminancePresetsComboBox->setCurrentIndex(index);

        EXPECT_EQ(dialog.m_pLuminancePresetsComboBox->currentIndex(), index);
        ExpectWeights(dialog, 70, 20, 10);
        EXPECT_EQ(Shown(dialog.m_pLuminanceGrayLabel), greyBefore);
    }
}

TEST_F(OptionsCalcLuminance, ColourCircleIsDrawnOnceAndKept)
{
    OrvOptionsWindow &dialog = NewDialog();
    dialog.m_pLuminancePresetsComboBox->setCurrentIndex(3);
    const uint32_t *buffer = dialog.m_pColorCircleBuffer;
    ASSERT_NE(buffer, nullptr);
    const QImage circle = EnginePicture(
        101, 101, [](uint32_t *p, int w, int h, int pitch) { MP_UI_argb_paintColorCircle(p, w, h, pitch); });
    EXPECT_EQ(Shown(dialog.m_pLuminanceColorLabel), circle);

    // A preset and a user's move are two ways to change the weights; neither may allocate the
    // buffer again or repaint the coloured circle.
    dialog.m_pLuminancePresetsComboBox->setCurrentIndex(2);
    UserMoves(dialog.m_pLuminanceGSlider, 80);
    EXPECT_EQ(dialog.m_pColorCircleBuffer, buffer);
    EXPECT_EQ(Shown(dialog.m_pLuminanceColorLabel), circle);
    // The grey version follows the weights.
    EXPECT_NE(Shown(dialog.m_pLuminanceGrayLabel), GreyCirclePicture(0.30f, 0.59f, 0.11f));
}

TEST_F(OptionsCalcLuminance, SettingTheWeightsInCodeLeavesWholePercentsAndMovesOnFromThere)
{
    OrvOptionsWindow &dialog = NewDialog();
    MP_UI_SetLuminanzConvRGB(1.0f, 0.0f, 0.0f);
    dialog.SetLuminanceRGBSliderValues(0.299f, 0.587f, 0.114f);
    ExpectWeights(dialog, 30, 59, 11);
    float red = 0.0f, green = 0.0f, blue = 0.0f;
    // The engine receives the rounded slider percents, 0.30 and not the 0.299 passed in; the
    // tolerance is narrow enough to tell them apart.
    MP_UI_GetLuminanzConvRGB(&red, &green, &blue);
    EXPECT_NEAR(red, 0.30f, 1e-5f);
    EXPECT_NEAR(green, 0.59f, 1e-5f);
    EXPECT_NEAR(blue, 0.11f, 1e-5f);

    // A user's move from there: blue to 41 leaves 59 % to share 30:59.
    UserMoves(dialog.m_pLuminanceBSlider, 41);
    // 59 x 30 / 89 is 19.9 and 59 x 59 / 89 is 39.1, which gives 20 and 39, and with blue's 41 the
    // sum is 100.
    ExpectWeights(dialog, 20, 39, 41);
    ExpectPublishedAndDrawn(dialog, 20, 39, 41);
}

} // namespace

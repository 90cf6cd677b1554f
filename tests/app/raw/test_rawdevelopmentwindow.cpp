// The RAW development options dialog: what it shows, rawdev.ini (missing,
// partial, damaged, too large, not writable), the defaults, the exclusive
// buttons, the enabling rules, the white-balance picker, the getters, the
// group-state bracket, the deghosting mirror and the ends of a run.

#include "app/raw/orvrawdevelopmentwindow.h"

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/orvslider.h"
#include "engine/core/MP_calc_settingpics.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/inifile.h"
#include "engine/core/stagedfile.h"
#include "tests/support/gui_input.h"
#include "tests/support/messageboxes.h"
#include "tests/support/temporaryhome.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QFocusEvent>
#include <QtGui/QImage>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Gives each test its own home folder, and with it its own rawdev.ini. The published load settings
// and the engine's panorama mode are shared by the whole process, so SetUp saves both and TearDown
// puts them back; a test can change them without affecting the next one.
class RawDevelopmentWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Home.isValid());
        m_Saved = RawLoadSettings();
        m_iPanorama = MP_UI_GetPainterPanoramaMode();
    }
    void TearDown() override
    {
        SetRawLoadSettings(m_Saved);
        MP_UI_SetPainterPanoramaMode(m_iPanorama);
    }
    QString IniPath() const { return m_Home.UserFolder() + QStringLiteral("rawdev.ini"); }
    // Writes the bytes exactly as given, so damaged content reaches the dialog unchanged. The
    // folder is made first because QFile does not create missing folders, and Truncate lets a loop
    // replace the file of the previous case. A failed assertion leaves only this helper, not the
    // calling test.
    void WriteIni(const QByteArray &text) const
    {
        QDir().mkpath(m_Home.UserFolder());
        QFile file(IniPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    // The constructor already reads rawdev.ini and publishes the settings, so a test has to call
    // WriteIni before Make.
    std::unique_ptr<OrvRAWDevelopmentWindow> Make() { return std::make_unique<OrvRAWDevelopmentWindow>(); }

    CTemporaryHome m_Home;
    SRawLoadSettings m_Saved;
    int m_iPanorama = 0;
};

// The column of the strip's marker: the one column that is the inverse of
// the unmarked strip; -1 when none is.
int MarkerColumn(const OrvRAWDevelopmentWindow &w)
{
    // Converting to ARGB32 makes the pixels directly comparable with the 32-bit values painted
    // below. Besides the results named above, -2 means that the label's pixmap is not 100 x 30.
    const QImage shown = w.WhiteBalanceColorLabel()->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    std::array<uint32_t, 100 * 30> plain{};
    // The temperature -1 paints the strip without a marker, which gives the reference to compare
    // with; the range 1000 to 16500 is the one the spin box has.
    MP_UI_paintColorTemperatur(plain.data(), 100, 30, 100, 1000.0f, 16500.0f, -1.0f);
    if (shown.width() != 100 || shown.height() != 30)
        return -2;
    int marker = -1;
    for (int c = 0; c < 100; ++c) {
        const QRgb s = shown.pixel(c, 10);
        const QRgb p = plain[size_t(10 * 100 + c)];
        if (s == p)
            continue;
        // Each channel may be off by one from the exact inverse, which leaves room for rounding. A
        // column that differs in some other way is skipped, and if several are inverted the last
        // one is returned.
        const bool inverted = std::abs(qRed(s) - (255 - qRed(p))) <= 1 && std::abs(qGreen(s) - (255 - qGreen(p))) <= 1 &&
                              std::abs(qBlue(s) - (255 - qBlue(p))) <= 1;
        if (inverted)
            marker = c;
    }
    return marker;
}

// The hidden groups are still built and can be reached through their getters, so their titles,
// item lists and ranges are checked along with those of the two visible groups.
TEST_F(RawDevelopmentWindow, OnlyColourSpaceAndWhiteBalanceAreShown)
{
    const auto w = Make();
    EXPECT_EQ(g_pRAWDevelopment, w.get());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("RAW-Entwicklung acutix"));
    const struct
    {
        QGroupBox *group;
        const char *title;
        bool shown;
        bool checkable;
    } groups[] = {
        {w->ImageTypeGroupBox(), "ImageType", false, false},
        {w->ScaleGroupBox(), "Skalierung", false, false},
        {w->ColorspaceGroupBox(), "Farbraum", true, true},
        {w->WhiteBalanceGroupBox(), "Weißabgleich", true, true},
        {w->RAWOptionsGroupBox(), "RAW-Optionen", false, false},
        {w->DenoiseGroupBox(), "Entrauschen", false, true},
        {w->OptimizeGroupBox(), "Optimierung der Belichtung", false, true},
        {w->AlignmentGroupBox(), "Ausrichtung", false, true},
        {w->DeGhostGroupBox(), "Geisterbildkorrektur", false, true},
    };
    for (const auto &g : groups) {
        SCOPED_TRACE(g.title);
        EXPECT_EQ(g.group->title(), QString::fromUtf8(g.title));
        // The dialog itself is never shown in this test, so isVisible would be false for every
        // group. isVisibleTo tells whether the group would appear once the dialog does.
        EXPECT_EQ(g.group->isVisibleTo(w.get()), g.shown);
        EXPECT_EQ(g.group->isCheckable(), g.checkable);
        EXPECT_EQ(g.group->width(), 320);
        EXPECT_EQ(g.group->objectName().isEmpty(), false);
        // The defaults leave every option group off.
        EXPECT_FALSE(g.group->isCheckable() && g.group->isChecked());
    }
    EXPECT_TRUE(w->ShowAgainCheckBox()->isVisibleTo(w.get()));
    EXPECT_EQ(w->ShowAgainCheckBox()->text(), QStringLiteral("Fenster immer anzeigen"));
    EXPECT_EQ(w->ConfirmButton()->size(), QSize(34, 34));
    EXPECT_EQ(w->DefaultButton()->size(), QSize(34, 34));
    EXPECT_EQ(w->findChild<QGroupBox *>(QStringLiteral("m_pAlignmentGroupBox")), w->AlignmentGroupBox());
    EXPECT_EQ(w->WhiteBalanceColorLabel()->size(), QSize(270, 30));
    // Item lists.
    EXPECT_EQ(w->ColorspaceComboBox()->count(), 16);
    EXPECT_EQ(w->ColorspaceComboBox()->itemText(1), QStringLiteral("Colorspace Adobe RGB"));
    EXPECT_EQ(w->ColorspaceComboBox()->itemText(15), QStringLiteral("Colorspace SMPTE-C RGB"));
    EXPECT_EQ(w->ScaleComboBox()->count(), 6);
    EXPECT_EQ(w->ScaleComboBox()->itemText(4), QStringLiteral("O-Spline"));
    EXPECT_EQ(w->AlignmentReduceArtifactsComboBox()->count(), 7);
    EXPECT_EQ(w->DeGhostLocalComboBox()->count(), 4);
    EXPECT_EQ(w->DeGhostLocalComboBox()->itemText(2), QStringLiteral("Menschen/Tiere"));
    // Ranges.
    EXPECT_EQ(w->WhiteBalanceSpinBox()->minimum(), 1000);
    EXPECT_EQ(w->WhiteBalanceSpinBox()->maximum(), 16500);
    EXPECT_EQ(w->ScaleSpinBox()->minimum(), 10.0);
    EXPECT_EQ(w->ScaleSpinBox()->maximum(), 400.0);
    EXPECT_EQ(w->ScaleSpinBox()->singleStep(), 10.0);
    EXPECT_EQ(w->ScaleSpinBox()->decimals(), 0);
    const struct
    {
        OrvSlider *slider;
        int min, max, centre;
    } sliders[] = {
        {w->DenoiseSlider(), 1, 100, 25},
        {w->AlignmentAccuracySlider(), 1, 100, 50},
        {w->AlignmentSearchRadiusSlider(), 0, 100, 50},
        {w->DeGhostBlendSlider(), 0, 200, 100},
        {w->DeGhostSlider(), 1, 100, 50},
    };
    // A new slider stands at its centre value, so one number serves for both checks; for the blend
    // slider that is 100 in the range 0 to 200.
    for (const auto &s : sliders) {
        EXPECT_EQ(s.slider->minimum(), s.min);
        EXPECT_EQ(s.slider->maximum(), s.max);
        EXPECT_EQ(s.slider->GetCenterValueInt(), s.centre);
        EXPECT_EQ(s.slider->GetValueInt(), s.centre);
    }
}

TEST_F(RawDevelopmentWindow, LightSourcesCarryTheirTemperatureAndTint)
{
    const auto w = Make();
    // Rows in list order with the temperature each item keeps under Qt::UserRole. The -1 of the
    // first row stands for automatic, and the last row is the hidden one that becomes current when
    // a temperature is typed or picked on the strip.
    const struct
    {
        const char *text;
        int kelvin;
    } rows[] = {{"automatisch", -1},
                {"Kerzenschein", 1500},
                {"Glühbirne 60 Watt", 2680},
                {"Glühbirne 100 Watt", 2800},
                {"Glühbirne 200 Watt", 3000},
                {"Halogenlampe", 3200},
                {"Leuchtstofflampe", 4000},
                {"Morgen-/Abendsonne", 5000},
                {"Vor-/Nachmittagssonne", 5500},
                {"Mittagssonne", 5700},
                {"bedeckter Himmel", 7000},
                {"Nebel", 8000},
                {"Blauer Himmel (Schatten)", 9000},
                {"nördliches Himmelslicht", 15000},
                {"###invisible###", 0}};
    QListWidget *list = w->WhiteBalanceListWidget();
    ASSERT_EQ(list->count(), 15);
    for (int i = 0; i < 15; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list->item(i)->text(), QString::fromUtf8(rows[i].text));
        EXPECT_EQ(list->item(i)->data(Qt::UserRole).toInt(), rows[i].kelvin);
        EXPECT_EQ(list->item(i)->isHidden(), i == 14);
        const QBrush background = list->item(i)->background();
        if (i == 0) {
            // The automatic row has no temperature to show as a colour, so it has no brush at all;
            // the other rows carry a tint with alpha 64, about a quarter of full opacity.
            EXPECT_EQ(background.style(), Qt::NoBrush);
        } else {
            EXPECT_EQ(background.color().alpha(), 64);
        }
    }
    EXPECT_EQ(list->currentRow(), 0);
}

TEST_F(RawDevelopmentWindow, WithoutAFileTheDefaultsStandAndTheEndWritesAll48Keys)
{
    ASSERT_FALSE(QFile::exists(IniPath()));
    const auto w = Make();
    EXPECT_EQ(w->ColorspaceComboBox()->currentIndex(), 1);
    EXPECT_EQ(w->ScaleComboBox()->currentIndex(), 4);
    EXPECT_EQ(w->ScaleSpinBox()->value(), 100.0);
    EXPECT_EQ(w->DeGhostLocalComboBox()->currentIndex(), 2);
    EXPECT_TRUE(w->RAWOptimizeCheckBox()->isChecked());
    EXPECT_TRUE(w->DenoiseDarkCheckBox()->isChecked());
    EXPECT_TRUE(w->OptimizeExposureCheckBox()->isChecked());
    EXPECT_TRUE(w->OptimizeUseSensorDataCheckBox()->isChecked());
    EXPECT_TRUE(w->DeGhostLocalCheckBox()->isChecked());
    // The local switch is on by default, but its group is off, and the method can be chosen only
    // when both are on.
    EXPECT_FALSE(w->DeGhostLocalComboBox()->isEnabled());
    EXPECT_TRUE(w->DenoiseQualityButton1()->isChecked());
    EXPECT_TRUE(w->AlignmentQualityButton2()->isChecked());
    EXPECT_EQ(w->getImageTypeIndex(), 0);
    EXPECT_LT(w->WhiteBalanceTemperature(), 0.0f);
    // The model reads what the dialog holds.
    const SRawLoadSettings published = RawLoadSettings();
    EXPECT_EQ(published.colourSpaceIndex, 1);
    EXPECT_EQ(published.scaleMethod, 4);
    EXPECT_LT(published.whiteBalanceTemperature, 0.0f);
    // Sliders are published as fractions: the default 100 in the range 0 to 200 becomes 0.5. The
    // file holds the same fraction, as the check near the end of this test shows.
    EXPECT_FLOAT_EQ(published.deghostIntensity, 0.5f);

    // The spy has to be connected before the dialog ends, or the one closed signal would be
    // missed.
    QSignalSpy closed(w.get(), &OrvRAWDevelopmentWindow::closed);
    w->show();
    // Escape ends the dialog without confirming it, and the settings are written all the same;
    // Confirmed is the only thing here that tells this end from the confirm button.
    TestInput::SendKey(w.get(), Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->Confirmed());
    EXPECT_EQ(closed.count(), 1);
    CIniFile file;
    ASSERT_TRUE(file.Read(IniPath()));
    EXPECT_EQ(file.Keys().size(), 48);
    EXPECT_EQ(file.Value(QStringLiteral("Typ9Button")).toString(), QStringLiteral("false"));
    EXPECT_EQ(file.Value(QStringLiteral("m_pColorspaceComboBox")).toString(), QStringLiteral("1"));
    EXPECT_EQ(file.Value(QStringLiteral("m_pRAWOptimizeCheckBox")).toString(), QStringLiteral("true"));
    EXPECT_FLOAT_EQ(file.Value(QStringLiteral("m_pDeGhostBlendSlider")).toFloat(), 0.5f);
    // The accuracy slider has no key of its own in the file, so a change to the set of keys has to
    // keep both this check and the count of 48 in step.
    EXPECT_FALSE(file.Contains(QStringLiteral("m_pAlignmentAccuracySlider")));
}

TEST_F(RawDevelopmentWindow, AFileWithSomeKeysSetOnlyThoseControlsAlsoHiddenOnes)
{
    // Two denoise quality buttons are set at once, and several keys belong to groups the dialog
    // does not show. This checks that loading applies each key by itself, without the exclusive
    // behaviour that a click has.
    WriteIni("[General]\nm_pDenoiseQualityButton3=true\nm_pDenoiseQualityButton1=true\nm_pColorspaceComboBox=5\n"
             "m_pScaleSpinBox=250\nm_pDeGhostSlider=@Variant(\\0\\0\\0\\x87?\\x80\\0\\0)\n"
             "m_pAlignmentDetailCheckBox=true\nTyp4Button=true\n");
    const auto w = Make();
    EXPECT_TRUE(w->DenoiseQualityButton3()->isChecked());
    EXPECT_TRUE(w->DenoiseQualityButton1()->isChecked());
    // With buttons 1 and 3 both checked the getter takes the highest one and counts from zero, so
    // button 3 gives 2.
    EXPECT_EQ(w->GetDenoiseQualityByCheckdState(), 2);
    EXPECT_EQ(w->ColorspaceComboBox()->currentIndex(), 5);
    EXPECT_EQ(w->ScaleSpinBox()->value(), 250.0);
    // The stored number is a fraction of the slider's range, so 1.0 lands on the maximum of 100.
    EXPECT_EQ(w->DeGhostSlider()->GetValueInt(), 100); // the float 1.0
    // The detail correction from the file is enough to enable the genetic switch, so the enabling
    // rules have been applied after loading and not only on user input.
    EXPECT_TRUE(w->AlignmentAlignGeneticCheckBox()->isEnabled());
    EXPECT_EQ(w->getImageTypeIndex(), 4);
    // The keys the file does not hold keep their defaults.
    EXPECT_EQ(w->ScaleComboBox()->currentIndex(), 4);
    EXPECT_TRUE(w->AlignmentQualityButton2()->isChecked());
    const SRawLoadSettings published = RawLoadSettings();
    EXPECT_EQ(published.colourSpaceIndex, 5);
    EXPECT_EQ(published.denoiseQuality, 2);
    EXPECT_EQ(published.scalePercent, 250.0);
}

// Indexes outside an item list, damaged and oversized files: the defaults,
// never an index the loading code cannot choose with.
TEST_F(RawDevelopmentWindow, DamagedFilesGiveTheDefaults)
{
    // One file content with the four indexes the dialog must show afterwards. logLine is set where
    // the constructor has to print the file's path exactly once. The bad indexes include the first
    // one past the end, such as 6 for the six scale methods, and the case "last ones" holds the
    // highest valid index of each list.
    struct SCase
    {
        const char *label;
        QByteArray text;
        int colourSpace;
        int scale;
        int artefacts;
        int deghost;
        bool logLine;
    };
    // The file starts with a valid colour space of 3 before the padding of two megabytes. Since
    // the expected index is the default 1, the case fails if an oversized file is read even in
    // part.
    const QByteArray big = QByteArray("[General]\nm_pColorspaceComboBox=3\n") + QByteArray(2 * 1024 * 1024, '#');
    const SCase cases[] = {
        {"colour space 99", "m_pColorspaceComboBox=99\n", 1, 4, 0, 2, false},
        {"colour space -5", "m_pColorspaceComboBox=-5\nm_pScaleComboBox=6\n", 1, 4, 0, 2, false},
        {"not numbers", "m_pColorspaceComboBox=banana\nm_pAlignmentReduceArtifactsComboBox=7\n"
                        "m_pDeGhostLocalComboBox=-1\nm_pScaleSpinBox=nan\nm_pDenoiseSlider=inf\n"
                        "m_pRAWOptimizeCheckBox=maybe\n",
         1, 4, 0, 2, false},
        {"last ones", "m_pColorspaceComboBox=15\nm_pScaleComboBox=5\nm_pAlignmentReduceArtifactsComboBox=6\n"
                      "m_pDeGhostLocalComboBox=3\n",
         15, 5, 6, 3, false},
        {"garbage", QByteArray("\x01\xff[[[=\n@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x1e)=2\nm_pColorspaceComboBox\n\0\0", 40),
         1, 4, 0, 2, false},
        {"2 MB", big, 1, 4, 0, 2, true},
    };
    for (const SCase &k : cases) {
        SCOPED_TRACE(k.label);
        // Texts that bring their own header, and the garbage that has to stay as it is, are
        // written unchanged; the others are bare keys and get the [General] header in front.
        WriteIni(k.text.startsWith("[") || k.text.startsWith("\x01") ? k.text : "[General]\n" + k.text);
        // The capture encloses just the constructor, because that is where the file is read and
        // any line about it is printed.
        testing::internal::CaptureStdout();
        const auto w = Make();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(w->ColorspaceComboBox()->currentIndex(), k.colourSpace);
        EXPECT_EQ(w->ScaleComboBox()->currentIndex(), k.scale);
        EXPECT_EQ(w->AlignmentReduceArtifactsComboBox()->currentIndex(), k.artefacts);
        EXPECT_EQ(w->DeGhostLocalComboBox()->currentIndex(), k.deghost);
        EXPECT_EQ(w->ScaleSpinBox()->value(), 100.0);
        EXPECT_EQ(w->DenoiseSlider()->GetValueInt(), 25);
        EXPECT_TRUE(w->RAWOptimizeCheckBox()->isChecked());
        const SRawLoadSettings published = RawLoadSettings();
        EXPECT_EQ(published.colourSpaceIndex, k.colourSpace);
        // A published index must never be negative, whatever the file held; the combo boxes are
        // checked above, and these lines check what the loading code receives.
        EXPECT_GE(published.scaleMethod, 0);
        EXPECT_GE(published.alignmentInterpolation, 0);
        EXPECT_GE(published.deghostLocalMethod, 0);
        if (k.logLine) {
            const std::string name = IniPath().toStdString();
            // The second search starts one character after the first hit, so it finds nothing only
            // if the path was printed once.
            const size_t first = out.find(name);
            EXPECT_NE(first, std::string::npos) << out;
            EXPECT_EQ(out.find(name, first + 1), std::string::npos) << out;
        }
    }
}

// A settings "file" that is a folder cannot be read: the defaults, one line
// naming it; the end of the dialog leaves the folder alone.
TEST_F(RawDevelopmentWindow, AnUnreadableFileGivesTheDefaultsAndOneLine)
{
    // Making a folder under the file's own name gives a path that exists but cannot be opened as a
    // file, which needs no change of permissions.
    ASSERT_TRUE(QDir().mkpath(IniPath()));
    testing::internal::CaptureStdout();
    const auto w = Make();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string name = IniPath().toStdString();
    const size_t first = out.find(name);
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_EQ(out.find(name, first + 1), std::string::npos) << out;
    EXPECT_EQ(w->ColorspaceComboBox()->currentIndex(), 1);
    // Dismisses a message box that the end of the dialog may bring up; a modal box without an
    // answer would hold the test forever.
    TestMessageBoxes::CMessageBoxAnswerer answer([](QMessageBox *box) { box->reject(); });
    w->show();
    w->reject();
    EXPECT_TRUE(QFileInfo(IniPath()).isDir());
}

TEST_F(RawDevelopmentWindow, AFailedWriteKeepsTheOldFileAndSaysSo)
{
    WriteIni("[General]\nm_pColorspaceComboBox=3\n");
    QFile before(IniPath());
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    // The old content is kept as raw bytes, so the later comparison catches a shortened or
    // rewritten file and not just a changed value.
    const QByteArray old = before.readAll();
    before.close();
    const auto w = Make();
    w->ColorspaceComboBox()->setCurrentIndex(7);
    QStringList texts;
    {
        // The simulated full disk lasts as long as this object lives. The inner block therefore
        // ends it before the second attempt, which has to succeed.
        const auto full = CStagedFileFault::DiskFull(0);
        TestMessageBoxes::CMessageBoxAnswerer answer([](QMessageBox *box) { box->reject(); });
        w->show();
        w->reject();
        // The texts are copied out here because the answerer is gone once the block ends.
        texts = answer.Texts();
    }
    QFile after(IniPath());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), old);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts.first().contains(QStringLiteral("rawdev.ini"))) << texts.first().toStdString();
    // The dialog's values stay in use for the run.
    EXPECT_EQ(w->ColorspaceComboBox()->currentIndex(), 7);
    EXPECT_EQ(RawLoadSettings().colourSpaceIndex, 7);
    // With room on the disk the next end writes them.
    w->show();
    w->reject();
    CIniFile file;
    ASSERT_TRUE(file.Read(IniPath()));
    EXPECT_EQ(file.Value(QStringLiteral("m_pColorspaceComboBox")).toString(), QStringLiteral("7"));
}

// The list, the spin box and the strip are three views of one temperature. The test changes it
// through each in turn and checks that the other views follow, and the published settings too for
// the list and the spin box.
TEST_F(RawDevelopmentWindow, WhiteBalanceRowsBoxAndStrip)
{
    const auto w = Make();
    QListWidget *list = w->WhiteBalanceListWidget();
    // "automatisch": negative temperature, 1000 with hidden digits, no marker.
    EXPECT_LT(w->WhiteBalanceTemperature(), 0.0f);
    // The spin box cannot hold the negative value of the automatic setting, so it stands at its
    // minimum and the transparent text colour hides the number.
    EXPECT_EQ(w->WhiteBalanceSpinBox()->value(), 1000);
    EXPECT_TRUE(w->WhiteBalanceSpinBox()->styleSheet().contains(QStringLiteral("color: transparent")));
    EXPECT_EQ(MarkerColumn(*w), -1);

    const QList<QListWidgetItem *> noon = list->findItems(QStringLiteral("Mittagssonne"), Qt::MatchExactly);
    ASSERT_EQ(noon.size(), 1);
    list->setCurrentItem(noon.first());
    EXPECT_FLOAT_EQ(w->WhiteBalanceTemperature(), 5700.0f);
    EXPECT_EQ(w->WhiteBalanceSpinBox()->value(), 5700);
    EXPECT_FALSE(w->WhiteBalanceSpinBox()->styleSheet().contains(QStringLiteral("transparent")));
    EXPECT_FALSE(w->WhiteBalanceSpinBox()->styleSheet().contains(QStringLiteral("STYLE_")));
    // The marker's column is the temperature's share of the range, cut to a whole column: (5700 -
    // 1000) / 15500 x 100 = 30.3, so column 30.
    EXPECT_EQ(MarkerColumn(*w), 30);
    EXPECT_FLOAT_EQ(RawLoadSettings().whiteBalanceTemperature, 5700.0f);

    // 4321 typed and left: the hidden row, no light source highlighted.
    // The picker takes input while its group is checked.
    w->WhiteBalanceGroupBox()->setChecked(true);
    TestInput::ShowActive(w.get());
    // The focus event is sent directly, so the check that the digits turn black does not depend on
    // the window system giving the box the focus.
    QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(w->WhiteBalanceSpinBox(), &focus);
    EXPECT_TRUE(w->WhiteBalanceSpinBox()->styleSheet().contains(QStringLiteral("color: black")));
    w->WhiteBalanceSpinBox()->setValue(4321);
    // setValue does not emit editingFinished, so the signal is sent by hand to stand for leaving
    // the box.
    emit w->WhiteBalanceSpinBox()->editingFinished();
    EXPECT_FLOAT_EQ(w->WhiteBalanceTemperature(), 4321.0f);
    EXPECT_EQ(list->currentRow(), 14);
    // (4321 - 1000) / 15500 x 100 = 21.4, so column 21.
    EXPECT_EQ(MarkerColumn(*w), 21);
    EXPECT_FLOAT_EQ(RawLoadSettings().whiteBalanceTemperature, 4321.0f);

    // The strip: its left edge 1000 K, its right edge 16500 K, beyond
    // clamped.
    QWidget *strip = w->WhiteBalanceColorLabel();
    // The order of the rows matters: the press comes first, the moves follow as one drag, and the
    // release is sent after the loop. The middle of the strip gives 1000 + 15500 / 2 = 8750 K at
    // column 50. The right edge would be column 100, which does not exist, so the marker stays on
    // 99.
    const struct
    {
        QEvent::Type type;
        int x;
        float kelvin;
        int column;
    } presses[] = {{QEvent::MouseButtonPress, 0, 1000.0f, 0},
                   {QEvent::MouseMove, strip->width(), 16500.0f, 99},
                   {QEvent::MouseMove, -40, 1000.0f, 0},
                   {QEvent::MouseMove, strip->width() + 40, 16500.0f, 99},
                   {QEvent::MouseMove, strip->width() / 2, 8750.0f, 50}};
    for (const auto &p : presses) {
        SCOPED_TRACE(p.x);
        TestInput::SendMouse(strip, p.type, QPoint(p.x, 15));
        EXPECT_NEAR(w->WhiteBalanceTemperature(), p.kelvin, 0.5f);
        EXPECT_EQ(list->currentRow(), 14);
        EXPECT_EQ(MarkerColumn(*w), p.column);
    }
    TestInput::SendMouse(strip, QEvent::MouseButtonRelease, QPoint(strip->width() / 2, 15));
    w->hide();
}

TEST_F(RawDevelopmentWindow, ExclusiveButtonsAndGetters)
{
    const auto w = Make();
    // The buttons of an unchecked group take no clicks.
    w->DenoiseQualityButton3()->click();
    EXPECT_FALSE(w->DenoiseQualityButton3()->isChecked());
    // From here on the groups are checked, so the clicks on their quality buttons take effect.
    w->DenoiseGroupBox()->setChecked(true);
    w->AlignmentGroupBox()->setChecked(true);
    w->Typ3Button()->click();
    EXPECT_EQ(w->getImageTypeIndex(), 3);
    w->Typ7Button()->click();
    EXPECT_EQ(w->getImageTypeIndex(), 7);
    EXPECT_FALSE(w->Typ3Button()->isChecked());
    // Unlike the quality buttons, a type button can be released by clicking it again, which leaves
    // no type chosen and the index at 0.
    w->Typ7Button()->click();
    EXPECT_EQ(w->getImageTypeIndex(), 0);

    w->DenoiseQualityButton1()->click(); // the checked one stays checked
    EXPECT_TRUE(w->DenoiseQualityButton1()->isChecked());
    w->DenoiseQualityButton2()->click();
    EXPECT_EQ(w->GetDenoiseQualityByCheckdState(), 1);
    EXPECT_FALSE(w->DenoiseQualityButton1()->isChecked());
    w->AlignmentQualityButton4()->click();
    EXPECT_EQ(w->GetAlignQualityByCheckdState(), 3);
    EXPECT_EQ(RawLoadSettings().alignmentQuality, 3);

    // Check states that clicks cannot produce, with none or several buttons down, and the quality
    // each getter must derive from them. With nothing checked both answer 1; otherwise the highest
    // checked button decides, so buttons 1 and 3 give 2, and buttons 2 and 4 give 3.
    struct SCase
    {
        std::array<bool, 4> align;
        int alignQuality;
        std::array<bool, 3> denoise;
        int denoiseQuality;
    };
    const SCase cases[] = {
        {{false, false, false, false}, 1, {false, false, false}, 1},
        {{true, false, false, false}, 0, {true, false, false}, 0},
        {{true, false, true, false}, 2, {true, false, true}, 2},
        {{false, true, false, true}, 3, {false, true, false}, 1},
    };
    QPushButton *aligns[] = {w->AlignmentQualityButton1(), w->AlignmentQualityButton2(), w->AlignmentQualityButton3(),
                             w->AlignmentQualityButton4()};
    QPushButton *denoises[] = {w->DenoiseQualityButton1(), w->DenoiseQualityButton2(), w->DenoiseQualityButton3()};
    for (const SCase &k : cases) {
        // setChecked sets every button separately and does not release the others, so the states
        // of the table are reached whatever the previous case left behind.
        for (int i = 0; i < 4; ++i)
            aligns[i]->setChecked(k.align[size_t(i)]);
        for (int i = 0; i < 3; ++i)
            denoises[i]->setChecked(k.denoise[size_t(i)]);
        EXPECT_EQ(w->GetAlignQualityByCheckdState(), k.alignQuality);
        EXPECT_EQ(w->GetDenoiseQualityByCheckdState(), k.denoiseQuality);
    }
}

TEST_F(RawDevelopmentWindow, EnablingRules)
{
    const auto w = Make();
    // The deghosting method needs the group and the local switch.
    w->DeGhostGroupBox()->setChecked(true);
    // setChecked on the group emits no clicked signal, so the slot is called directly here, and
    // the signal is emitted by hand further down, to have the rule evaluated again.
    w->deGhostLocalClicked();
    EXPECT_TRUE(w->DeGhostLocalComboBox()->isEnabled());
    w->DeGhostGroupBox()->setChecked(false);
    emit w->DeGhostGroupBox()->clicked(false);
    EXPECT_FALSE(w->DeGhostLocalComboBox()->isEnabled());
    // Switching the group off only disables the method; the local switch keeps its state, so
    // switching the group on again restores the earlier choice.
    EXPECT_TRUE(w->DeGhostLocalCheckBox()->isChecked());
    w->DeGhostGroupBox()->setChecked(true);
    emit w->DeGhostGroupBox()->clicked(true);
    EXPECT_TRUE(w->DeGhostLocalComboBox()->isEnabled());
    w->DeGhostLocalCheckBox()->click();
    EXPECT_FALSE(w->DeGhostLocalComboBox()->isEnabled());
    w->DeGhostLocalCheckBox()->click();
    EXPECT_TRUE(w->DeGhostLocalComboBox()->isEnabled());

    // The genetic algorithm needs one of the five corrections; its check
    // state stays.
    w->AlignmentAlignGeneticCheckBox()->setChecked(true);
    // Two corrections are switched on and then taken away one at a time: the first removal must
    // leave the genetic switch enabled and only the second disables it. No clicked signal is sent,
    // so the rule has to react to the change of state itself.
    w->AlignmentRotateCheckBox()->setChecked(true);
    w->AlignmentMicroDetailsCheckBox()->setChecked(true);
    EXPECT_TRUE(w->AlignmentAlignGeneticCheckBox()->isEnabled());
    w->AlignmentRotateCheckBox()->setChecked(false);
    EXPECT_TRUE(w->AlignmentAlignGeneticCheckBox()->isEnabled());
    w->AlignmentMicroDetailsCheckBox()->setChecked(false);
    EXPECT_FALSE(w->AlignmentAlignGeneticCheckBox()->isEnabled());
    EXPECT_TRUE(w->AlignmentAlignGeneticCheckBox()->isChecked());
    // The published value follows the check state and not the enabled state, so it remains true
    // while the switch is disabled.
    EXPECT_TRUE(RawLoadSettings().alignmentGenetic);
}

TEST_F(RawDevelopmentWindow, DefaultButtonRestoresEveryOption)
{
    const auto w = Make();
    // At least one control of each kind is moved away from its default: a group, a list index, a
    // number, an exclusive button, a check box, sliders and the light source. A reset that leaves
    // out one kind is noticed.
    w->ColorspaceGroupBox()->setChecked(true);
    w->ColorspaceComboBox()->setCurrentIndex(9);
    w->ScaleSpinBox()->setValue(40.0);
    w->Typ2Button()->click();
    w->ShowAgainCheckBox()->setChecked(true);
    w->DeGhostBlendSlider()->SetValueF(0.9f);
    w->AlignmentAccuracySlider()->SetValueF(0.1f);
    w->WhiteBalanceListWidget()->setCurrentRow(3);
    w->DeGhostPanoramaCheckBox()->setChecked(true);
    w->DefaultButton()->click();
    EXPECT_FALSE(w->ColorspaceGroupBox()->isChecked());
    EXPECT_EQ(w->ColorspaceComboBox()->currentIndex(), 1);
    EXPECT_EQ(w->ScaleSpinBox()->value(), 100.0);
    EXPECT_EQ(w->getImageTypeIndex(), 0);
    EXPECT_FALSE(w->ShowAgainCheckBox()->isChecked());
    EXPECT_EQ(w->DeGhostBlendSlider()->GetValueInt(), 100);
    EXPECT_EQ(w->AlignmentAccuracySlider()->GetValueInt(), 50);
    EXPECT_EQ(w->WhiteBalanceListWidget()->currentRow(), 0);
    EXPECT_LT(w->WhiteBalanceTemperature(), 0.0f);
    // The panorama switch is the engine's, not the defaults'.
    EXPECT_TRUE(w->DeGhostPanoramaCheckBox()->isChecked());
    // The reset also reaches the published settings at once, without the dialog being closed.
    const SRawLoadSettings published = RawLoadSettings();
    EXPECT_FALSE(published.colourSpaceGroup);
    EXPECT_EQ(published.scalePercent, 100.0);
    // The file waits for the end of the dialog.
    EXPECT_FALSE(QFile::exists(IniPath()));
}

// The three calls form a bracket: remember the states, switch the groups off, and recover them
// after the load. rememberGroupboxStates has to come first, since the states would otherwise be
// lost when the groups are switched off.
TEST_F(RawDevelopmentWindow, HandOverLoadsSeeTheSixGroupsOffAndThenAsBefore)
{
    const auto w = Make();
    QGroupBox *groups[] = {w->ColorspaceGroupBox(), w->WhiteBalanceGroupBox(), w->DenoiseGroupBox(),
                           w->OptimizeGroupBox(),   w->AlignmentGroupBox(),    w->DeGhostGroupBox()};
    // On and off are mixed, so recovering must restore each group by itself; switching them all on
    // would fail.
    const bool states[] = {true, false, true, true, false, true};
    for (int i = 0; i < 6; ++i)
        groups[i]->setChecked(states[i]);
    w->rememberGroupboxStates();
    w->disableAllGroupboxStates();
    for (QGroupBox *group : groups)
        EXPECT_FALSE(group->isChecked());
    // The settings are read between the calls, as a load at that moment would read them, to check
    // that the switched-off groups have been published and not just shown.
    SRawLoadSettings during = RawLoadSettings();
    EXPECT_FALSE(during.colourSpaceGroup || during.whiteBalanceGroup || during.denoiseGroup ||
                 during.optimizeGroup || during.alignmentGroup || during.deghostGroup);
    w->recoverGroupboxStates();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(groups[i]->isChecked(), states[i]) << i;
    EXPECT_TRUE(RawLoadSettings().colourSpaceGroup);
    EXPECT_TRUE(RawLoadSettings().deghostGroup);
}

// Stands in for the dock on the other side of the mirror. It hands out m_Values when asked, and
// when told to take the dialog's values it counts the call and copies the published settings of
// that moment. The copy shows whether the dialog published its values before it told the dock.
class CFakeDeGhostDock : public IRawDevelopmentDeGhostPeer
{
public:
    SDeGhostValues GetDeGhostValues() const override { return m_Values; }
    void SetDeGhostValuesFromRAWDevelopment() override
    {
        ++m_iTaken;
        m_Taken = RawLoadSettings();
    }
    SDeGhostValues m_Values;
    int m_iTaken = 0;
    SRawLoadSettings m_Taken;
};

TEST_F(RawDevelopmentWindow, DeGhostingMirrorsTheOperatorDock)
{
    const auto w = Make();
    CFakeDeGhostDock dock;
    OrvRAWDevelopmentWindow::SHost host;
    host.deGhostPeer = &dock;
    w->SetHost(host);
    // The values in order: group on, local on, method 0, blend 0.25, strength 0.75 and panorama
    // on. The two fractions differ, so swapping the sliders would be noticed; 0.25 in the range 0
    // to 200 gives 50.
    dock.m_Values = {true, true, 0, 0.25f, 0.75f, true};
    w->SetDeGhostValuesFromHDROperator();
    EXPECT_TRUE(w->DeGhostGroupBox()->isChecked());
    EXPECT_EQ(w->DeGhostLocalComboBox()->currentIndex(), 0);
    EXPECT_TRUE(w->DeGhostLocalComboBox()->isEnabled());
    EXPECT_EQ(w->DeGhostBlendSlider()->GetValueInt(), 50);
    EXPECT_EQ(w->DeGhostSlider()->GetValueInt(), 76); // 1 + trunc(100 x 0.75)
    EXPECT_TRUE(w->DeGhostPanoramaCheckBox()->isChecked());
    const SRawLoadSettings published = RawLoadSettings();
    EXPECT_TRUE(published.deghostGroup);
    EXPECT_EQ(published.deghostLocalMethod, 0);
    EXPECT_FLOAT_EQ(published.deghostIntensity, 0.25f);
    // Taking values from the dock must not send them back, or the two sides could go on calling
    // each other.
    EXPECT_EQ(dock.m_iTaken, 0);

    // A method the dialog does not have keeps the current one.
    dock.m_Values.method = 9;
    w->SetDeGhostValuesFromHDROperator();
    EXPECT_EQ(w->DeGhostLocalComboBox()->currentIndex(), 0);

    // Show takes the engine's panorama mode; confirm gives it back and the
    // dock takes the values at confirm and at the end.
    MP_UI_SetPainterPanoramaMode(0);
    w->show();
    EXPECT_FALSE(w->DeGhostPanoramaCheckBox()->isChecked());
    w->DeGhostPanoramaCheckBox()->setChecked(true);
    QSignalSpy closed(w.get(), &OrvRAWDevelopmentWindow::closed);
    w->ConfirmButton()->click();
    EXPECT_TRUE(w->Confirmed());
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(MP_UI_GetPainterPanoramaMode(), 1);
    // Confirming also ends the dialog, so one click leads to both calls.
    EXPECT_EQ(dock.m_iTaken, 2);
    EXPECT_TRUE(dock.m_Taken.deghostPanorama);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(QFile::exists(IniPath()));
    // The next show starts unconfirmed.
    w->show();
    EXPECT_FALSE(w->Confirmed());
    // The box is on again because the confirm set the engine's mode to 1 and show reads it from
    // there.
    EXPECT_TRUE(w->DeGhostPanoramaCheckBox()->isChecked());
    w->reject();
}

} // namespace

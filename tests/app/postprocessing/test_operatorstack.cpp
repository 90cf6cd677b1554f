// The operator stack of the post-processing dock: the pages the registry
// builds through the dock, the three lists with their menus, the category
// filter, the activation modes and the chosen rows kept in step with the
// current preset.

#include "tests/app/postprocessing/operatorstackfixture.h"

#include "app/frame/guistyle.h"
#include "app/frame/orvcollapsible.h"
#include "engine/core/MP_calc_textures.h"
#include "model/exposureseries.h"
#include "tests/model/seriesfixtures.h"

#include <QtGui/QAction>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QIcon>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedWidget>
#include <QtCore/QFile>
#include <QtCore/QTimer>

#include <algorithm>

namespace
{
// findChildren also goes into nested widgets, and hidden labels count as well; the text has to
// match exactly.
int CountLabels(QWidget *page, const QString &text)
{
    int n = 0;
    for (const QLabel *label : page->findChildren<QLabel *>())
        if (label->text() == text)
            ++n;
    return n;
}

// The menus' action lists mark a separator with a null pointer, which becomes a bar here so that
// its place can be compared too.
QStringList ActionTexts(const QList<QAction *> &actions)
{
    QStringList texts;
    for (const QAction *action : actions)
        texts << (action ? action->text() : QStringLiteral("|"));
    return texts;
}

// Rows hidden by a filter are listed too, so the result shows the order and not what is visible.
QStringList ListTexts(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// The program's look on a widget: the application sheet and the icon theme,
// whose paddings and icons decide how tall rows and pages are drawn. The
// previous theme comes back when the look ends.
class CApplicationLook
{
public:
    // The members take over the present theme before the body changes it. In the body the
    // resources are registered first, since the icon paths and the sheet both lie in them. A sheet
    // that does not open fails the running test.
    explicit CApplicationLook(QWidget *widget)
        : m_strTheme(QIcon::themeName()), m_Paths(QIcon::themeSearchPaths())
    {
        GUI::InitFrameResources();
        QIcon::setThemeSearchPaths({QStringLiteral(":/icons")});
        QIcon::setThemeName(QStringLiteral("silk"));
        QFile sheet(QStringLiteral(":/styles/style_flat.css"));
        EXPECT_TRUE(sheet.open(QIODevice::ReadOnly));
        // The sheet contains codes that have to be replaced with the values of a style state
        // before Qt parses it.
        widget->setStyleSheet(GUI::ReplaceStyleSheetCodes(QString::fromLatin1(sheet.readAll()), GUI::SStyleState{}));
    }
    // Puts back the theme, which belongs to the process. The sheet stays on the widget.
    ~CApplicationLook()
    {
        QIcon::setThemeName(m_strTheme);
        QIcon::setThemeSearchPaths(m_Paths);
    }

private:
    QString m_strTheme;
    QStringList m_Paths;
};

// A widget's rectangle in the coordinates of an ancestor.
QRect RectIn(const QWidget *widget, const QWidget *ancestor)
{
    // mapTo walks up through the parents, so ancestor must really be one of them. Widgets with
    // different parents become comparable this way.
    return {widget->mapTo(ancestor, QPoint(0, 0)), widget->size()};
}

// The add-on document of the page and list tests.
const char *const kAddon = R"(<?xml version="1.0" encoding="UTF-8"?>
<operators>
  <operator visible="1" version="0" pano="0" name="Textur" kernel="MP_calcTestTexture" type="artwork"
            precalcSmooth="0" readBWpoint="0" calcBW="0" calcGradation="0">
    <combo visible="0" version="0" tooltip="t"/>
    <slider visible="1" version="0" name="Textur" tooltip="t" low="a" high="b" unit="" min="3" max="7"
            default="0" grating="0" style=" " isradius="0" hastexture="1"/>
  </operator>
  <operator visible="1" version="0" pano="0" name="Leer" kernel="MP_calcTestEmpty" type="exposure"
            precalcSmooth="0" readBWpoint="0" calcBW="0" calcGradation="0"/>
  <operator visible="1" version="0" pano="0" name="Verborgen" kernel="MP_calcTestHidden" type="exposure"
            precalcSmooth="0" readBWpoint="0" calcBW="0" calcGradation="0">
    <slider visible="0" version="0" name="x" tooltip="t" low="a" high="b" unit="" min="0" max="10"
            default="0" grating="0" style=" " isradius="0" hastexture="0"/>
  </operator>
  <operator visible="1" version="0" pano="0" name="gamma" kernel="MP_calcTestGamma" type="smooth"
            precalcSmooth="0" readBWpoint="0" calcBW="0" calcGradation="0"/>
  <operator visible="1" version="0" pano="0" name="Beta" kernel="MP_calcTestBeta" type="smooth"
            precalcSmooth="0" readBWpoint="0" calcBW="0" calcGradation="0"/>
  <operator visible="1" version="0" pano="1" name="alpha" kernel="MP_calcTestAlpha" type="smooth"
            precalcSmooth="0" readBWpoint="0" calcBW="0" calcGradation="0"/>
  <operator visible="1" version="0" pano="0" name="Feindlich" kernel="MP_calcTestHostile" type="geometry"
            precalcSmooth="0" readBWpoint="0" calcBW="0" calcGradation="0">
    <slider visible="1" version="0" name="verkehrt" tooltip="t" low="a" high="b" unit="" min="500" max="-3"
            default="7" grating="-4" style=" " isradius="0" hastexture="0"/>
    <slider visible="1" version="0" name="Texturen" tooltip="t" low="a" high="b" unit="" min="1000"
            max="99999999" default="0.5" grating="0" style=" " isradius="0" hastexture="1"/>
  </operator>
</operators>
)";
} // namespace

TEST_F(OperatorStack, TheToneMappingPageHasItsWidgetsByKind)
{
    Build();
    // One page index leads to the widget sets, the stacked pages and the list items alike, so the
    // three have to stay in the same order.
    const int page = Page("MP_calcPixelTMfattal");
    ASSERT_GE(page, 0);
    const Dock::SParameterSet &set = dock().m_ParameterSets[page];
    // Counts and expected values are matched by position, so a new kind of widget has to be added
    // at the same place in both arrays.
    const int counts[] = {int(set.ComboBoxes.size()),        int(set.OpacitySpinBoxes.size()),
                          int(set.Sliders.size()),           int(set.TextureButtons.size()),
                          int(set.PositionPickers.size()),   int(set.LinePickers.size()),
                          int(set.ColorPickers.size()),      int(set.SplinePickers.size()),
                          int(set.GeometryPickers.size()),   int(set.GeometryEditButtons.size()),
                          int(set.GeometryCopyButtons.size()), int(set.GeometryPasteButtons.size()),
                          int(set.GeometryClearButtons.size())};
    const int expected[] = {1, 1, 5, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1};
    EXPECT_TRUE(std::equal(std::begin(counts), std::end(counts), std::begin(expected)));

    // "Radius" 1..500 at 0.5: value min + trunc(500 x 0.5), centre min + trunc(499 x 0.5).
    EXPECT_EQ(set.Sliders[0]->GetValueInt(), 251);
    // 250 added to the minimum 1 gives the value 251, while the centre drops the half of 249.5 and
    // gives 250. The two differ by one although both stand for 0.5.
    EXPECT_EQ(set.Sliders[0]->GetCenterValueInt(), 250);
    EXPECT_TRUE(set.Sliders[0]->m_bIsRadius);
    EXPECT_FALSE(set.Sliders[1]->m_bIsRadius);
    EXPECT_DOUBLE_EQ(set.OpacitySpinBoxes[0]->value(), 100.0);
    EXPECT_EQ(set.ComboBoxes[0]->count(), 52);
    // isHidden reads the widget's own flag, which works although the dock has not been shown;
    // isVisible would be false for all its widgets.
    EXPECT_TRUE(set.GeometryPickers[0]->isHidden());
    // Nothing has been copied yet, so there is nothing to paste.
    EXPECT_FALSE(set.GeometryPasteButtons[0]->isEnabled());
    QWidget *widget = dock().m_pParameterStack->widget(page);
    EXPECT_EQ(CountLabels(widget, QStringLiteral("Deckkraft")), 1);
    EXPECT_EQ(static_cast<QGroupBox *>(widget)->title(), QStringLiteral("Tonemapping Fattal"));

    // The list item: id, category colour, owned by the tone-mapping list.
    QListWidgetItem *item = dock().m_pOperatorListItems[page];
    EXPECT_EQ(item->data(Qt::UserRole).toUInt(), PostProcessingOperatorId(QStringLiteral("MP_calcPixelTMfattal")));
    EXPECT_EQ(item->data(Qt::BackgroundRole).value<QColor>(), Dock::s_PPOperatorColors[0]);
    EXPECT_EQ(item->listWidget(), dock().m_pTonemappingList);
}

TEST_F(OperatorStack, AddonPagesKeepInactiveWidgetsAndMarkTheirTextures)
{
    // Which textures are needed is recorded in the engine's table, not in the dock. The table is
    // emptied before the build, so that the marks found below come from this document, and again
    // at the end.
    for (int slot = 0; slot < MP_MAX_TEXTURES; ++slot)
        MP_UI_SetTextureNeeded(slot, 0);
    Build(kAddon);

    const int texture = Page("MP_calcTestTexture");
    ASSERT_GE(texture, 0);
    const Dock::SParameterSet &set = dock().m_ParameterSets[texture];
    // A combo declared invisible is still created, together with its opacity box, and just hidden,
    // so the widget lists keep their positions. Its label is left out.
    ASSERT_EQ(set.ComboBoxes.size(), 1);
    EXPECT_TRUE(set.ComboBoxes[0]->isHidden());
    EXPECT_TRUE(set.OpacitySpinBoxes[0]->isHidden());
    EXPECT_EQ(CountLabels(dock().m_pParameterStack->widget(texture), QStringLiteral("Deckkraft")), 0);
    ASSERT_EQ(set.TextureButtons.size(), 1);
    EXPECT_FALSE(set.TextureButtons[0]->isHidden());
    // A slider with textures gives its place on the page to the button, but it still holds the
    // slot number.
    EXPECT_TRUE(set.Sliders[0]->isHidden());
    // The slider's range 3 to 7 marks these five slots; the neighbours 2 and 8 must stay unmarked.
    for (int slot = 0; slot <= 9; ++slot)
        EXPECT_EQ(MP_UI_GetTextureNeeded(slot), slot >= 3 && slot <= 7 ? 1 : 0) << slot;

    // The note belongs to a page without a declared parameter. The operator whose one slider is
    // invisible does declare one, so its page goes without the note.
    const QString none = QStringLiteral("keine Parameter verfügbar");
    EXPECT_EQ(CountLabels(dock().m_pParameterStack->widget(Page("MP_calcTestEmpty")), none), 1);
    EXPECT_EQ(CountLabels(dock().m_pParameterStack->widget(Page("MP_calcTestHidden")), none), 0);
    EXPECT_EQ(CountLabels(dock().m_pParameterStack->widget(texture), none), 0);

    // Hostile ranges arrive bounded: a usable slider, texture slots only
    // within the engine's table.
    const Dock::SParameterSet &hostile = dock().m_ParameterSets[Page("MP_calcTestHostile")];
    ASSERT_EQ(hostile.Sliders.size(), 2);
    // Declared with 500 as minimum and -3 as maximum, the slider must still end up with a range it
    // can move in.
    EXPECT_LT(hostile.Sliders[0]->minimum(), hostile.Sliders[0]->maximum());
    // The minimum 1000 is kept and the maximum 99999999 is cut to the engine's table. The marking
    // follows the bounded range: the last slot is marked, and 999, just below the minimum, is not.
    EXPECT_EQ(hostile.Sliders[1]->minimum(), 1000);
    EXPECT_LE(hostile.Sliders[1]->maximum(), MP_MAX_TEXTURES - 1);
    EXPECT_EQ(MP_UI_GetTextureNeeded(MP_MAX_TEXTURES - 1), 1);
    EXPECT_EQ(MP_UI_GetTextureNeeded(999), 0);
    for (int slot = 0; slot < MP_MAX_TEXTURES; ++slot)
        MP_UI_SetTextureNeeded(slot, 0);
}

TEST_F(OperatorStack, ListsAreSortedWithoutCaseAndFilteredByCategory)
{
    Build(kAddon);
    EXPECT_EQ(ListTexts(dock().m_pTonemappingList), QStringList{QStringLiteral("Tonemapping Fattal")});
    const QStringList rows = ListTexts(dock().m_pPostProcessList);
    // Comparing character codes would put Beta before alpha, since capitals come first. The three
    // names sort next to each other, so one slice shows their order.
    const int alpha = int(rows.indexOf(QStringLiteral("alpha")));
    ASSERT_GE(alpha, 0);
    EXPECT_EQ(rows.mid(alpha, 3), (QStringList{QStringLiteral("alpha"), QStringLiteral("Beta"), QStringLiteral("gamma")}));
    EXPECT_TRUE(Dock::caseInsensitiveLessThan(QStringLiteral("Beta"), QStringLiteral("gamma")));
    // Names that differ in case alone count as equal, so neither comes before the other, as a sort
    // requires of its comparison.
    EXPECT_FALSE(Dock::caseInsensitiveLessThan(QStringLiteral("beta"), QStringLiteral("Beta")));

    // Construction ends by pressing "all": every row shown.
    QListWidget *list = dock().m_pPostProcessList;
    auto shown = [list] {
        int n = 0;
        for (int i = 0; i < list->count(); ++i)
            n += list->item(i)->isHidden() ? 0 : 1;
        return n;
    };
    const int total = list->count();
    EXPECT_EQ(shown(), total);
    // %1 stands twice in the pattern and the one argument fills both places: shown rows and total
    // are equal here.
    EXPECT_EQ(dock().m_pPostProcessCollapsible->TitleLabel()->text(),
              QStringLiteral("Post-Processing Filter (%1/%1)").arg(total));
    dock().m_pFilterNoneButton->click();
    EXPECT_EQ(shown(), 0);
    EXPECT_FALSE(dock().m_pFilterGeometryButton->isChecked());
    dock().m_pFilterSmoothButton->click();
    // gamma, Beta and alpha are the smooth operators of the add-on, and no built-in one joins
    // them.
    EXPECT_EQ(shown(), 3);
    // Panorama keeps only the operators that support it.
    dock().m_pFilterPanoramaButton->click();
    // The panorama switch works on top of the categories: with all of them on, alpha is left as
    // the one operator declared with pano 1. Pressing "all" does not switch panorama off.
    dock().m_pFilterAllButton->click();
    EXPECT_EQ(shown(), 1);
    EXPECT_FALSE(list->item(alpha)->isHidden());
    dock().m_pFilterPanoramaButton->click();
    EXPECT_EQ(shown(), total);
    EXPECT_EQ(dock().m_pPostProcessCollapsible->TitleLabel()->text(),
              QStringLiteral("Post-Processing Filter (%1/%1)").arg(total));
}

// The effects add-on's document in the per-user add-on folder, named by its
// add-on slot: its artwork operators fill the artistic filter of the list,
// and a preset's rows of them lead to their pages.
TEST_F(OperatorStack, InstalledEffectsAddonListsItsArtworkOperators)
{
    QFile document(QStringLiteral(ACUTIX_EFFECTS_ADDON_DIR "/xml/acutix_effects.xml"));
    ASSERT_TRUE(document.open(QIODevice::ReadOnly));
    // Build takes a plain pointer, so the text is held in a variable that outlives the call.
    const QByteArray text = document.readAll();
    Build(text.constData());
    // This list must name all the artwork operators of the document, since the filtered rows are
    // compared with it as a whole: an operator added there has to be added here. The names are
    // sorted later, so the order here can follow the subject.
    const char *const artwork[] = {
        "MP_calcPixelAddGrain",   "MP_calcPixelFractalGrain", "MP_calcPixelAnalogGrain",   "MP_calcPixelColorPalette",
        "MP_calcPixelColorSpectrum", "MP_calcPixelPsycho",    "MP_calcPixelMandelbrot",    "MP_calcPixelDoppler",
        "MP_calcPixelOrnament",   "MP_calcPixelRain",         "MP_calcPixelStars",         "MP_calcPixelBubble",
        "MP_calcPixelThemeMosaik", "MP_calcPixelFotoMosaik",
        // Drawings, reliefs and paintings.
        "MP_calcPixelPencilPaint", "MP_calcPixelColorPencilPaint", "MP_calcPixelComicPaint", "MP_calcPixelLightTuner",
        "MP_calcPixelWaxPaint",   "MP_calcPixelPlastics",     "MP_calcPixelAddReflector",  "MP_calcPixelSoftRelief",
        "MP_calcPixelPainting",   "MP_calcPixelOelbild",
        // Posterizing and polygons.
        "MP_calcPixelPosterize", "MP_calcPixelPopart", "MP_calcPixelDitherFS", "MP_calcPixelC64",
        "MP_calcPixelOilpaint", "MP_calcPixelPolygonize",
        // Chalk, brush, strokes, dots and streak glows.
        "MP_calcPixelPointilize", "MP_calcPixelDissolve", "MP_calcPixelHalftone", "MP_calcPixelHatching",
        "MP_calcPixelChalkPaint", "MP_calcPixelPaintbrush", "MP_calcPixelKirlian", "MP_calcPixelSoftKirlian",
        "MP_calcPixelFluidKirlian", "MP_calcPixelSmoke", "MP_calcPixelFire",
        // Structure and light textures.
        "MP_calcPixelStructureCloth", "MP_calcPixelStructureCrack", "MP_calcPixelStructureLinen",
        "MP_calcPixelStructureStone", "MP_calcPixelStructurePaper", "MP_calcPixelStructureMetal",
        "MP_calcPixelStructureWave", "MP_calcPixelStructurePuzzle", "MP_calcPixelGlasStruct", "MP_calcPixelMotiv",
        "MP_calcPixelHWMotiv", "MP_calcPixelFlags", "MP_calcPixelStructureFilmframe", "MP_calcPixelStructureVignette",
        "MP_calcPixelStructureProjection", "MP_calcPixelTiltFog", "MP_calcPixelStructureDouble",
        "MP_calcPixelStructureFirework", "MP_calcPixelStructureGlow", "MP_calcPixelStructureLight",
        "MP_calcPixelStructureTone", "MP_calcPixelStructureSpot", "MP_calcPixelMoon", "MP_calcPixelStructureDust",
        "MP_calcPixelCubify", "MP_calcPixelSoapBubbles", "MP_calcPixelAirBubbles", "MP_calcPixelSnow",
    };
    QListWidget *list = dock().m_pPostProcessList;
    QStringList expected;
    for (const char *kernel : artwork) {
        const int page = Page(kernel);
        ASSERT_GE(page, 0) << kernel;
        const QListWidgetItem *item = dock().m_pOperatorListItems.at(page);
        EXPECT_EQ(item->listWidget(), list) << kernel;
        expected << dock().m_OperatorDefinitions.Definitions().at(page).strName;
    }
    // Sorted by the dock's own comparison, so the expected order follows the list's rule for upper
    // and lower case.
    std::stable_sort(expected.begin(), expected.end(), Dock::caseInsensitiveLessThan);

    // "None" comes first, as construction leaves all categories on; after it the artistic one
    // stands alone.
    dock().m_pFilterNoneButton->click();
    dock().m_pFilterArtisticButton->click();
    QStringList shown;
    for (int i = 0; i < list->count(); ++i)
        if (!list->item(i)->isHidden())
            shown << list->item(i)->text();
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(dock().m_pPostProcessCollapsible->TitleLabel()->text(),
              QStringLiteral("Post-Processing Filter (%1/%2)").arg(expected.size()).arg(list->count()));

    // Chosen rows of a preset: choosing one shows the operator's page; the
    // theme mosaic's texture slider offers the slots it chooses from.
    CPostProcessing preset;
    preset.m_Operators = {MakeOperator("MP_calcPixelMandelbrot", true), MakeOperator("MP_calcPixelThemeMosaik", true)};
    Bind(preset);
    ASSERT_EQ(dock().m_pChosenFilterList->count(), 2);
    // Row 0 is current after the binding, so row 1 is chosen to make the page change.
    dock().m_pChosenFilterList->setCurrentRow(1);
    const int theme = Page("MP_calcPixelThemeMosaik");
    EXPECT_EQ(dock().m_pParameterStack->currentIndex(), theme);
    const Dock::SParameterSet &set = dock().m_ParameterSets[theme];
    ASSERT_EQ(set.TextureButtons.size(), 1);
    ASSERT_FALSE(set.Sliders.isEmpty());
    EXPECT_EQ(set.Sliders[0]->minimum(), 540);
    EXPECT_EQ(set.Sliders[0]->maximum(), 542);
}

TEST_F(OperatorStack, TheToneMappingListHeightFollowsItsItems)
{
    Build();
    // A row takes 18 pixels and the height allows for at least four: 4 x 18 - 3 = 69, 5 x 18 - 3 =
    // 87 and 10 x 18 - 3 = 177. An empty list therefore still gets 69.
    const std::pair<int, int> cases[] = {{0, 69}, {4, 69}, {5, 87}, {10, 177}};
    for (const auto &[items, height] : cases)
        EXPECT_EQ(Dock::TonemappingListHeight(items), height) << items;
    EXPECT_EQ(dock().m_pTonemappingList->height(), 69);
    EXPECT_EQ(dock().m_pTonemappingCollapsible->TitleLabel()->text(), QStringLiteral("Tonemapping (1)"));
}

TEST_F(OperatorStack, ChosenListHeightFollowsTheRows)
{
    Build();
    _QListWidget *list = dock().m_pChosenFilterList;
    EXPECT_EQ(list->height(), 22);
    // 22 pixels and 21 more per row: three rows give 22 + 63 = 85. The height ends at 4182, as 198
    // rows would need 4180 and 199 rows already 4201.
    const std::pair<int, int> cases[] = {{0, 22}, {1, 43}, {2, 64}, {3, 85}, {199, 4182}, {250, 4182}};
    for (const auto &[rows, height] : cases) {
        // Blocked signals keep the dock from taking these bare rows for edits of a preset, so the
        // height has to be asked for by hand. The block is renewed in each pass.
        const QSignalBlocker blocker(list);
        list->clear();
        for (int i = 0; i < rows; ++i)
            list->addItem(QStringLiteral("row"));
        dock().updateListHeader();
        EXPECT_EQ(list->height(), height) << rows;
    }
}

TEST_F(OperatorStack, ChosenListShowsEveryRowWithoutAScrollBar)
{
    Build();
    const CApplicationLook look(&dock());
    // The chosen group is hidden outside the expert mode, and its rows can be measured only once
    // the list is shown and laid out.
    dock().m_pExpertModeButton->show();
    dock().m_pExpertModeButton->click();
    dock().show();
    _QListWidget *list = dock().m_pChosenFilterList;
    // The layer icons and the sheet's padding make rows taller than the
    // list's height allows unless the rows keep to it; up to the cap.
    for (const int rows : {2, 4, 199}) {
        CPostProcessing preset;
        // The two operators alternate and every third row is active, so rows of different look are
        // mixed. With 199 rows the height is at its cap, where 199 x 21 = 4179 still fits into
        // 4182.
        for (int i = 0; i < rows; ++i)
            preset.m_Operators.push_back(
                MakeOperator(i % 2 ? "MP_calcPixelGradientSharpen" : "MP_calcPixelTMfattal", i % 3 == 0));
        Bind(preset);
        ASSERT_EQ(list->count(), rows);
        // Choosing the last row must not scroll the first one away.
        for (const int current : {0, rows - 1}) {
            list->setCurrentRow(current);
            // Layout and scrolling may still wait in the event queue, so it is worked off before
            // measuring.
            QApplication::processEvents();
            // A row counts when its whole rectangle lies in the viewport; one that is cut at the
            // edge does not.
            int shown = 0;
            for (int i = 0; i < rows; ++i)
                shown += list->viewport()->rect().contains(list->visualItemRect(list->item(i))) ? 1 : 0;
            EXPECT_EQ(shown, rows) << "rows fully shown with row " << current << " current";
            EXPECT_FALSE(list->verticalScrollBar()->isVisible()) << rows << " rows";
        }
    }
}

TEST_F(OperatorStack, LayerRowsStandAboveTheFirstSlider)
{
    Build();
    const CApplicationLook look(&dock());
    CPostProcessing preset;
    preset.m_Operators = {MakeOperator("MP_calcPixelTMfattal", true), MakeOperator("MP_calcPixelGradientSharpen", true)};
    Bind(preset);
    dock().m_pExpertModeButton->show();
    dock().m_pExpertModeButton->click();
    dock().show();
    // Both built-in pages have a layer row, a hidden geometry row and sliders.
    for (int row = 0; row < 2; ++row) {
        dock().m_pChosenFilterList->setCurrentRow(row);
        QApplication::processEvents();
        QWidget *page = dock().m_pParameterStack->currentWidget();
        // Positions mean something only on a page that is shown and laid out.
        ASSERT_TRUE(page && page->isVisible());
        const Dock::SParameterSet &set = dock().m_ParameterSets[dock().m_pParameterStack->currentIndex()];
        ASSERT_EQ(set.ComboBoxes.size(), 1);
        ASSERT_FALSE(set.Sliders.isEmpty());
        // The layer row is the combo, the opacity box and its label. The label is not kept in the
        // widget set, so it is looked up by its text, and the count of three shows that it was
        // found exactly once.
        QList<QWidget *> layerRow = {set.ComboBoxes[0], set.OpacitySpinBoxes[0]};
        for (QLabel *label : page->findChildren<QLabel *>())
            if (label->text() == QStringLiteral("Deckkraft"))
                layerRow << label;
        ASSERT_EQ(layerRow.size(), 3);
        const QRect slider = RectIn(set.Sliders[0], page);
        for (QWidget *widget : layerRow) {
            EXPECT_TRUE(widget->isVisible());
            // bottom is the last line of pixels inside the rectangle, so being less than the
            // slider's top means that the two may touch but share no pixel.
            EXPECT_LT(RectIn(widget, page).bottom(), slider.top())
                << static_cast<QGroupBox *>(page)->title().toStdString() << ": "
                << widget->metaObject()->className() << " reaches into the slider at " << slider.top();
        }
    }
}

TEST_F(OperatorStack, ChosenMenuOffersRowEntriesOnlyOverARow)
{
    Build();
    CPostProcessing preset;
    preset.m_Operators = {MakeOperator("MP_calcPixelTMfattal", true), MakeOperator("MP_calcPixelGradientSharpen", false)};
    Bind(preset);
    _QListWidget *list = dock().m_pChosenFilterList;

    const QPoint overChecked = list->visualItemRect(list->item(0)).center();
    const QPoint overUnchecked = list->visualItemRect(list->item(1)).center();
    // Two pixels above the lower edge: the list is a little taller than its two rows, so no item
    // lies there.
    const QPoint empty(5, list->viewport()->height() - 2);
    ASSERT_EQ(list->itemAt(empty), nullptr);
    const QString sep = QStringLiteral("|");
    const struct
    {
        QPoint at;
        QStringList texts;
    } cases[] = {
        {overChecked,
         {QStringLiteral("deaktivieren"), sep, QStringLiteral("m_pFilterAllActivateAct"),
          QStringLiteral("m_pFilterAllToggleAct"), QStringLiteral("m_pFilterAllSingleAct"),
          QStringLiteral("m_pFilterAllDeactivateAct"), sep, QStringLiteral("zurücksetzen")}},
        {overUnchecked,
         {QStringLiteral("aktivieren"), sep, QStringLiteral("m_pFilterAllActivateAct"),
          QStringLiteral("m_pFilterAllToggleAct"), QStringLiteral("m_pFilterAllSingleAct"),
          QStringLiteral("m_pFilterAllDeactivateAct"), sep, QStringLiteral("zurücksetzen")}},
        {empty, {QStringLiteral("m_pFilterAllActivateAct"), QStringLiteral("m_pFilterAllDeactivateAct"), sep}},
    };
    // The first entry offers the opposite of the row's check state. Over empty space the entries
    // for a single row are missing, and the actions end in a separator.
    for (const auto &c : cases)
        EXPECT_EQ(ActionTexts(list->MenuActionsAt(c.at)), c.texts);

    // The real menu over the checked row: "deaktivieren" acts like a click
    // on the check box.
    QStringList shown;
    // The context menu blocks until it closes, so this runs from its event loop. The texts are
    // read while the menu is open; it is then closed, and the list's own action is triggered in
    // place of a click on the entry.
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction *action : menu->actions())
            shown << (action->isSeparator() ? sep : action->text());
        menu->close();
        list->m_pDeactivateAct->trigger();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, overChecked, list->viewport()->mapToGlobal(overChecked));
    QCoreApplication::sendEvent(list->viewport(), &event);
    EXPECT_EQ(shown, cases[0].texts);
    // Row, preset and title change together, with one request for all of it.
    EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(preset.m_Operators[0].bActive);
    EXPECT_EQ(Recomputes(), 1);
    EXPECT_EQ(dock().m_pChosenGroupBox->title(), QStringLiteral("gewählte Filter (0/2)"));

    // The tone-mapping list has no menu over empty space; the filter list's
    // category icons follow the toggles.
    EXPECT_TRUE(dock().m_pTonemappingList->MenuActionsAt(QPoint(5, 60)).isEmpty());
    // The one item lies at the top of the list, so (5, 5) hits it while (5, 60) lies below it.
    EXPECT_EQ(ActionTexts(dock().m_pTonemappingList->MenuActionsAt(QPoint(5, 5))),
              QStringList{QStringLiteral("hinzufügen")});
    dock().m_pFilterNoneButton->click();
    dock().m_pFilterGeometryButton->click();
    QStringList icons;
    // The category entries carry the name of their icon as data, which tells them from the other
    // entries.
    for (QAction *action : dock().m_pPostProcessList->MenuActionsAt(QPoint(5, 200)))
        if (action && action->data().isValid())
            icons << action->data().toString();
    EXPECT_EQ(icons, (QStringList{QStringLiteral("FilterListEnhanceInActive"), QStringLiteral("FilterListGeometryActive"),
                                  QStringLiteral("FilterListLuminanceInActive"), QStringLiteral("FilterListColorInActive"),
                                  QStringLiteral("FilterListSmoothInActive"), QStringLiteral("FilterListArtisticInActive")}));
}

TEST_F(OperatorStack, ActivationModesSwitchRowsAndPresetAlike)
{
    Build();
    // Each preset starts with its even rows active. "Up to row 2" includes that row and switches
    // row 4 off. Without a selection the up-to button leaves row 0 active, while the only-this
    // button switches all rows off.
    const struct
    {
        const char *name;
        QPushButton *Dock::*button;
        int selected; // -1: none
        std::vector<bool> active;
        int rows;
    } cases[] = {
        {"up to row 2", &Dock::m_pChosenUpToThisButton, 2, {true, true, true, false, false}, 5},
        {"up to nothing", &Dock::m_pChosenUpToThisButton, -1, {true, false, false, false, false}, 5},
        {"only row 3", &Dock::m_pChosenOnlyThisButton, 3, {false, false, false, true, false}, 5},
        {"only nothing", &Dock::m_pChosenOnlyThisButton, -1, {false, false, false, false, false}, 5},
        {"all inactive", &Dock::m_pChosenAllInactiveButton, 1, {false, false, false, false, false}, 5},
        {"all active", &Dock::m_pChosenAllActiveButton, 1, {true, true, true, true, true}, 5},
        {"all active, no rows", &Dock::m_pChosenAllActiveButton, -1, {}, 0},
    };
    for (const auto &c : cases) {
        CPostProcessing preset;
        for (int i = 0; i < c.rows; ++i)
            preset.m_Operators.append(MakeOperator(i % 2 ? "MP_calcPixelGradientSharpen" : "MP_calcPixelTMfattal", i % 2 == 0));
        Bind(preset);
        _QListWidget *list = dock().m_pChosenFilterList;
        list->clearSelection();
        if (c.selected >= 0)
            list->setCurrentRow(c.selected);
        // Binding and choosing a row are preparation; the count begins with the click.
        ResetRecomputes();
        (dock().*c.button)->click();
        int on = 0;
        for (int i = 0; i < c.rows; ++i) {
            EXPECT_EQ(list->item(i)->checkState() == Qt::Checked, c.active[size_t(i)]) << c.name << " row " << i;
            EXPECT_EQ(preset.m_Operators[i].bActive, c.active[size_t(i)]) << c.name << " row " << i;
            on += c.active[size_t(i)] ? 1 : 0;
        }
        // There is one request however many rows change, and also when there are no rows.
        EXPECT_EQ(Recomputes(), 1) << c.name;
        EXPECT_EQ(dock().m_pChosenGroupBox->title(), QStringLiteral("gewählte Filter (%1/%2)").arg(on).arg(c.rows))
            << c.name;
        dock().SetCurrentPostProcessing(nullptr);
    }
}

TEST_F(OperatorStack, OnlyTheCheckBoxOfARowStartsARecalculation)
{
    Build();
    CPostProcessing preset;
    preset.m_Operators = {MakeOperator("MP_calcPixelTMfattal", true), MakeOperator("MP_calcPixelGradientSharpen", true)};
    Bind(preset);
    QListWidgetItem *row = dock().m_pChosenFilterList->item(1);
    row->setCheckState(Qt::Unchecked);
    EXPECT_EQ(Recomputes(), 1);
    EXPECT_FALSE(preset.m_Operators[1].bActive);
    EXPECT_EQ(dock().m_pChosenGroupBox->title(), QStringLiteral("gewählte Filter (1/2)"));
    // A new text makes the list report a changed item just as the check box does, so the dock has
    // to tell the two apart; the count stays at 1.
    row->setText(QStringLiteral("umbenannt"));
    EXPECT_EQ(Recomputes(), 1);
    EXPECT_EQ(dock().m_pChosenGroupBox->title(), QStringLiteral("gewählte Filter (1/2)"));
}

TEST_F(OperatorStack, MovingARowToTheTopReordersThePreset)
{
    Build(kAddon);
    CPostProcessing preset;
    preset.m_Operators = {MakeOperator("MP_calcPixelTMfattal", true), MakeOperator("MP_calcPixelGradientSharpen", true),
                          MakeOperator("MP_calcTestTexture", true)};
    Bind(preset);
    _QListWidget *list = dock().m_pChosenFilterList;
    // The returned actions are not used: the call is made so that the list knows row 2 as the one
    // its actions are for.
    list->MenuActionsAt(list->visualItemRect(list->item(2)).center());
    list->m_pTopAct->trigger();
    // Each entry gives the old row of what now stands at its position: 2, 0, 1 means that the
    // third operator came first and the other two moved down. The preset is put in order by this
    // list.
    ASSERT_EQ(_QListWidget::OldIndexList.size(), 3);
    EXPECT_EQ(_QListWidget::OldIndexList[0], 2u);
    EXPECT_EQ(_QListWidget::OldIndexList[1], 0u);
    EXPECT_EQ(_QListWidget::OldIndexList[2], 1u);
    ASSERT_EQ(preset.m_Operators.size(), 3);
    EXPECT_EQ(preset.m_Operators[0].strKernel, QStringLiteral("MP_calcTestTexture"));
    EXPECT_EQ(preset.m_Operators[1].strKernel, QStringLiteral("MP_calcPixelTMfattal"));
    EXPECT_EQ(preset.m_Operators[2].strKernel, QStringLiteral("MP_calcPixelGradientSharpen"));
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(Recomputes(), 1);

    // A reorder that does not fit the preset leaves it alone.
    _QListWidget::OldIndexList = {0, 7, 1};
    // Index 7 does not exist among three operators, so the order is refused and the first operator
    // stays in its place.
    dock().operatorOrderChanged();
    EXPECT_EQ(preset.m_Operators[0].strKernel, QStringLiteral("MP_calcTestTexture"));
}

TEST_F(OperatorStack, RemovingAllOperatorsAsksFirst)
{
    Build();
    CPostProcessing preset;
    preset.m_Operators = {MakeOperator("MP_calcPixelTMfattal", true), MakeOperator("MP_calcPixelGradientSharpen", true)};
    Bind(preset);
    // "No" comes first, so both rows are still there for the pass with "yes".
    for (const bool yes : {false, true}) {
        QString title;
        AnswerQuestion(yes, &title);
        dock().m_pChosenFilterList->m_pRemoveAllAct->trigger();
        EXPECT_EQ(title, QStringLiteral("Alle Operatoren entfernen"));
        EXPECT_EQ(dock().m_pChosenFilterList->count(), yes ? 0 : 2);
        EXPECT_EQ(preset.m_Operators.size(), yes ? 0 : 2);
        EXPECT_EQ(Recomputes(), yes ? 1 : 0);
    }
    EXPECT_EQ(dock().m_pChosenGroupBox->title(), QStringLiteral("gewählte Filter (0/0)"));
}

TEST_F(OperatorStack, ListsShowTheOperatorsTooltipOnHover)
{
    Build();
    CPostProcessing preset;
    preset.m_Operators = {MakeOperator("MP_calcPixelTMfattal", true)};
    Bind(preset);
    _QListWidget *list = dock().m_pChosenFilterList;
    // Emitted by hand in place of a hovering pointer. The text goes to the list's own tooltip, as
    // a heading with an empty paragraph below it.
    emit list->itemEntered(list->item(0));
    EXPECT_EQ(list->toolTip(), QStringLiteral("<H3><p>tooltip MP_calcPixelTMfattal</p></H3><p></p>"));
}

TEST_F(OperatorStack, PanoramaAndRadiusSwitchesReachTheEngine)
{
    Build();
    // An empty preset is enough: the switches act on the engine, and they ask for a recomputation
    // even without an operator.
    CPostProcessing preset;
    Bind(preset);
    dock().m_pPanoramaModeCheckBox->click();
    EXPECT_EQ(MP_UI_GetPanoramaMode(), 1);
    dock().m_pRadiusDisplayButton->click();
    EXPECT_EQ(MP_UI_GetRadiusDisplayMode(), 1);
    EXPECT_EQ(Recomputes(), 2);
    EXPECT_TRUE(preset.m_bNoPresetChange);
    dock().m_pPanoramaModeCheckBox->click();
    dock().m_pRadiusDisplayButton->click();
    EXPECT_EQ(MP_UI_GetPanoramaMode(), 0);
    EXPECT_EQ(MP_UI_GetRadiusDisplayMode(), 0);

    // With a document open the panorama switch asks its series to merge
    // again, unforced: it merges only while its state differs from the one
    // the window remembered.
    seriesfixtures::CRecordingHost host;
    {
        // The inner scope ends the series while the host that records its merges still exists.
        CExposureSeries series(true);
        series.AddExposure(seriesfixtures::MakeExposure(64, 48, seriesfixtures::Shifted(0, 0), QStringLiteral("a")));
        series.UpdateMaster();
        dock().m_pPanoramaModeCheckBox->click();
        EXPECT_EQ(host.m_iStarted, 1);
        // Remembering makes the present state the one to compare with, so the next click finds no
        // difference and starts no merge.
        series.RememberState();
        dock().m_pPanoramaModeCheckBox->click();
        EXPECT_EQ(host.m_iStarted, 1);
        // Two clicks in each of three rounds, on, off and with the series: 2 + 2 + 2 = 6. The
        // switch asks for a recomputation even when no merge starts.
        EXPECT_EQ(Recomputes(), 6);
    }
    EXPECT_EQ(MP_UI_GetPanoramaMode(), 0);
}

TEST_F(OperatorStack, ModesShowTheChosenGroupOnlyForExpertsAndNeverTheCatalogue)
{
    Build();
    CPostProcessing preset;
    preset.m_Operators = {MakeOperator("MP_calcPixelTMfattal", true)};
    Bind(preset);
    // A bound preset alone does not show the chosen group; the mode decides.
    EXPECT_TRUE(dock().m_pChosenGroupBox->isHidden());
    dock().m_pExpertModeButton->show();
    dock().m_pExpertModeButton->click();
    EXPECT_FALSE(dock().m_pChosenGroupBox->isHidden());
    EXPECT_FALSE(dock().m_pParameterStack->isHidden());
    EXPECT_TRUE(dock().m_pTonemappingCollapsible->isHidden());
    EXPECT_TRUE(dock().m_pPostProcessCollapsible->isHidden());
    // Emptying the list in expert mode hides the pages.
    dock().SetCurrentPostProcessing(nullptr);
    EXPECT_TRUE(dock().m_pParameterStack->isHidden());
    // The finish mode hides the chosen group again and does not bring the catalogue lists back.
    dock().m_pFinishModeButton->click();
    EXPECT_TRUE(dock().m_pChosenGroupBox->isHidden());
    EXPECT_TRUE(dock().m_pTonemappingCollapsible->isHidden());
}

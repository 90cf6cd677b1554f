// Region shapes as the photographer draws them, headless in the real main
// window: in the expert's mode the geometry edit button of "Tonemapping
// Fattal" opens the window's region-geometry editor, a positive shape is
// added, dragged, resized and made sharp, and the editor closed. The picker
// and the operator hold the shape, the preview and the saved result carry
// the tone mapping inside it only, and the editor opened again shows it
// unselected and keeps it when its reset is answered "Nein" (and removes it
// without a question while the safety questions are off). A new project
// closes an open editor.

#include "app/mainwindow/orvmainwindow.h"

#include "app/crop/geometrylabel.h"
#include "app/crop/orvgeometrypainter.h"
#include "helper/options.h"
#include "app/frame/orvslider.h"
#include "app/options/orvoptionswindow.h"
#include "app/postprocessing/orvpositionpicker.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "app/postprocessing/orvpresetgroupbox.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "app/views/orvimagepreview.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_start.h"
#include "engine/core/inifile.h"
#include "model/exposureseries.h"
#include "tests/app/mainwindow/resultprobe.h"
#include "tests/model/imagefixtures.h"
#include "tests/support/gui_input.h"
#include "tests/support/modalwindows.h"
#include "tests/support/temporaryhome.h"

#include <FreeImage.h>
#include <QtGui/QAction>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace geometrypaintertest {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

int ResultAt(OrvMainWindow &window, int x, int y)
{
    return resultprobe::ResultAt(window, x, y, kWidth, kHeight);
}

using resultprobe::RedAt;

// A photo with local contrast for the tone mapping to work on: blocks of two
// brightnesses with fine stripes.
BitmapPtr MakeTexturedBitmap(int width, int height)
{
    BitmapPtr bitmap(FreeImage_Allocate(width, height, 24));
    if (!bitmap)
        return bitmap;
    for (int y = 0; y < height; ++y) {
        BYTE *line = FreeImage_GetScanLine(bitmap.get(), height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const int block = ((x / 50) + (y / 50)) % 2 ? 150 : 60;
            const int v = block + ((x / 3) % 2 ? 30 : 0);
            line[3 * x + FI_RGBA_RED] = BYTE(v);
            line[3 * x + FI_RGBA_GREEN] = BYTE(v * 9 / 10);
            line[3 * x + FI_RGBA_BLUE] = BYTE(v * 8 / 10);
        }
    }
    return bitmap;
}

void Pointer(QWidget *w, QEvent::Type type, QPoint p, bool held)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = held ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent e(type, QPointF(p), QPointF(p), QPointF(w->mapToGlobal(p)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// A pointer drag in the view from one point to another, hovering first.
void Drag(QWidget *view, QPoint from, QPoint to)
{
    Pointer(view, QEvent::MouseMove, from, false);
    Pointer(view, QEvent::MouseButtonPress, from, true);
    for (int i = 1; i <= 4; ++i)
        Pointer(view, QEvent::MouseMove, from + (to - from) * i / 4, true);
    Pointer(view, QEvent::MouseButtonRelease, to, false);
}

// Runs the page's edit button and acts on the editor once it is shown.
bool EditShapes(QPushButton *edit, CGeometryPainter *painter, const std::function<void(CGeometryPainter &)> &action)
{
    const TestModal::CShownWindows<CGeometryPainter> shown(
        [&](CGeometryPainter &shownPainter) {
            EXPECT_EQ(&shownPainter, painter);
            action(shownPainter);
        },
        TestModal::eFirst);
    edit->click();
    return shown.Shown() == 1;
}

// In the editor: a positive shape added, dragged to (0.3, 0.4) of the
// picture, widened by its bottom-right handle to radii of 0.3, its edge made
// sharp, and the editor finished.
void DrawShape(CGeometryPainter &p)
{
    EXPECT_EQ(p.View()->GetNumGeometries(), 0u);
    p.findChild<QPushButton *>(QStringLiteral("geometry_add_positive"))->click();
    CGeometryLabel *view = p.View();
    CGeometry *shape = view->Geometry(0);
    ASSERT_TRUE(shape->IsInUse());
    ASSERT_TRUE(shape->IsSelected());
    const Helper::SRangedRect<int> &frame = view->GetImageFrame();
    const QPoint target(frame.Left() + int(0.3f * float(frame.Width())), frame.Top() + int(0.4f * float(frame.Height())));
    Drag(view, shape->GetCenter(), target);
    EXPECT_NEAR(shape->GetData().m_fCenterX, 0.3f, 0.01f);
    EXPECT_NEAR(shape->GetData().m_fCenterY, 0.4f, 0.01f);
    p.Refresh();
    const CSizeHandle &corner = shape->SizeControl().Handle(2); // bottom-right
    ASSERT_TRUE(corner.IsVisible());
    Drag(view, corner.GetPos(), corner.GetPos() + QPoint(frame.Width() / 20, frame.Height() / 20));
    EXPECT_NEAR(shape->GetData().m_fRadiusX, 0.30f, 0.01f);
    EXPECT_NEAR(shape->GetData().m_fRadiusY, 0.30f, 0.01f);
    _QSlider *sharpness = p.Slider(1)->InnerSlider();
    sharpness->setSliderDown(true);
    sharpness->setValue(sharpness->maximum());
    sharpness->setSliderDown(false);
    p.findChild<QPushButton *>(QStringLiteral("geometry_finish"))->click();
}

TEST(GeometryPainterEndToEnd, AShapeDrawnInTheEditorConfinesTheOperator)
{
    // The engine's tables as the program's start makes them (the windowed
    // tone mappings read its exponential table).
    MP_UI_Init("", MP_UI_GetIdealThreadCount());
    MP_RegisterEngineOperators();
    CTemporaryHome home;
    ASSERT_TRUE(home.isValid());
    CFixtureFolder folder;
    const QString photo = folder.Path(QStringLiteral("photo.jpg"));
    {
        BitmapPtr source(MakeTexturedBitmap(kWidth, kHeight));
        ASSERT_TRUE(source);
        ASSERT_TRUE(SaveFixture(source.get(), FIF_JPEG, photo, JPEG_QUALITYSUPERB));
    }
    const int askForSave = MP_UI_GetAskForSaveProjectMode();
    MP_UI_SetAskForSaveProjectMode(0);
    OrvMainWindow window(0, photo, QStringLiteral("Linux (x64 Client)"));
    ASSERT_NE(window.m_pExposureSeries, nullptr);
    CGeometryPainter *painter = window.m_pGeometryPainter;
    ASSERT_NE(painter, nullptr);
    EXPECT_EQ(painter->objectName(), QStringLiteral("geometry_painter_window"));
    OrvPostProcessingDockWidget &dock = *window.m_pPostProcessingDockWidget;

    // The neutral preset (its first operator "Tonemapping Fattal") in the
    // expert's mode, which only a project that stores it opens.
    OrvPresetsDockWidget &presets = *window.m_pPresetsDockWidget;
    OrvPresetGroupBox *neutral = presets.GetPresetGroupBox(0);
    ASSERT_NE(neutral, nullptr);
    presets.resetLabelHighlights();
    neutral->SetLabelHighlight(true);
    window.updatePostProcessing(neutral->m_pPostProcessing, neutral, false);
    const QString project = folder.Path(QStringLiteral("Expert.acutixProject"));
    window.m_strProjectPath = project;
    ASSERT_TRUE(window.saveProject());
    {
        CIniFile file;
        ASSERT_TRUE(file.Read(project));
        file.SetValue(QStringLiteral("PostProcessingDock/SplittedModeExpertChecked"), true);
        file.SetValue(QStringLiteral("PostProcessingDock/SplittedModeFinishChecked"), false);
        ASSERT_TRUE(file.Write(project));
    }
    ASSERT_TRUE(window.newProject());
    window.openProject(project);
    ASSERT_TRUE(dock.m_pExpertModeButton->isChecked());
    ASSERT_EQ(dock.m_pChosenFilterList->count(), 2);
    ASSERT_EQ(dock.m_pPostProcessing->m_Operators[0].strDisplayName, QStringLiteral("Tonemapping Fattal"));
    const auto page = [&](int row) -> const OrvPostProcessingDockWidget::SParameterSet & {
        dock.m_pChosenFilterList->setCurrentRow(row);
        return dock.m_ParameterSets[dock.PageOfRow(row)];
    };

    // On the tone mapping: the editor opens on its picker with its name.
    const OrvPostProcessingDockWidget::SParameterSet &fattal = page(0);
    ASSERT_EQ(fattal.GeometryEditButtons.size(), 1);
    QPushButton *edit = fattal.GeometryEditButtons[0];
    OrvPositionPicker *picker = fattal.GeometryPickers[0];
    EXPECT_TRUE(edit->isHidden()); // no control of the program shows it
    // The pictures to compare with: the operator off, and on without shapes.
    resultprobe::CResultSaver saver(window, folder);
    auto save = [&](const QString &name) { return saver.Save(name); };
    const QPoint inside(260, 250);
    const QPoint outside(640, 470);
    dock.m_pChosenFilterList->item(0)->setCheckState(Qt::Unchecked);
    const int outsideOff = ResultAt(window, outside.x(), outside.y());
    const BitmapPtr off = save(QStringLiteral("off.tiff"));
    ASSERT_TRUE(off);
    const int insideOff = ResultAt(window, inside.x(), inside.y());
    dock.m_pChosenFilterList->item(0)->setCheckState(Qt::Checked);
    const int insideOn = ResultAt(window, inside.x(), inside.y());
    ASSERT_GT(std::abs(insideOn - insideOff), 300) << "the tone mapping changes the picture there";
    ASSERT_GT(std::abs(ResultAt(window, outside.x(), outside.y()) - outsideOff), 300);

    int writes = 0;
    QObject::connect(picker, &OrvPositionPicker::valueUpdated, [&] { ++writes; });
    // The editor works on the preview-size result: preview mode is switched
    // on for it and back off when the user closes it.
    QPushButton *previewMode = window.m_pImagePreview->m_pPreviewModeButton;
    const bool previewBefore = COptions::getInstance()->m_bUsePreviewBuffers;
    if (previewMode->isChecked())
        previewMode->toggle();
    ASSERT_FALSE(COptions::getInstance()->m_bUsePreviewBuffers);
    QString caption;
    bool previewWhileEditing = false;
    ASSERT_TRUE(EditShapes(edit, painter, [&](CGeometryPainter &p) {
        caption = p.TitleLabel()->text();
        previewWhileEditing = COptions::getInstance()->m_bUsePreviewBuffers && previewMode->isChecked();
        DrawShape(p);
    }));
    EXPECT_EQ(caption, QStringLiteral("Tonemapping Fattal"));
    EXPECT_TRUE(previewWhileEditing);
    EXPECT_FALSE(COptions::getInstance()->m_bUsePreviewBuffers);
    EXPECT_FALSE(previewMode->isChecked());
    EXPECT_EQ(writes, 4); // add, drag, resize, sharpness: each finished edit once

    // The picker and the operator hold the record.
    float shape[8] = {};
    picker->GetGeometry(&shape[0], &shape[1], &shape[2], &shape[3], &shape[4], &shape[5], &shape[6], &shape[7], 0);
    EXPECT_EQ(shape[0], 1.0f);
    EXPECT_NEAR(shape[1], 0.30f, 0.01f);
    EXPECT_GT(shape[3], 0.95f);
    EXPECT_NEAR(shape[6], 0.3f, 0.01f);
    EXPECT_NEAR(shape[7], 0.4f, 0.01f);
    const auto stored = [&](int row, int value) {
        const SOperator &op = dock.m_pPostProcessing->m_Operators[row];
        const int group = OrvPostProcessingDockWidget::GroupOfWidget(op, eGEO, 0);
        return group >= 0 ? op.Parameters[size_t(group)].pfValues[value] : -1.0f;
    };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(stored(0, i), shape[i]) << i;

    // The preview: the tone mapping inside the shape, the plain picture
    // outside; the saved result at full size as well.
    const int insideWithShape = ResultAt(window, inside.x(), inside.y());
    EXPECT_GT(std::abs(insideWithShape - insideOff), 300);
    EXPECT_NEAR(ResultAt(window, outside.x(), outside.y()), outsideOff, 2);
    const BitmapPtr drawn = save(QStringLiteral("drawn.tiff"));
    ASSERT_TRUE(drawn);
    EXPECT_GT(std::abs(RedAt(drawn.get(), inside.x(), inside.y()) - RedAt(off.get(), inside.x(), inside.y())), 300);
    EXPECT_NEAR(RedAt(drawn.get(), outside.x(), outside.y()), RedAt(off.get(), outside.x(), outside.y()), 2);

    // Opened again: the shape, unselected; the reset answered "Nein" keeps it.
    int asked = 0;
    CGeometryPainter::SetResetQuestion([&] {
        ++asked;
        return false;
    });
    const int writesBefore = writes;
    EXPECT_TRUE(EditShapes(edit, painter, [&](CGeometryPainter &p) {
        EXPECT_EQ(p.View()->GetNumGeometries(), 1u);
        EXPECT_FALSE(p.View()->IsGeometrySelected());
        QPushButton *reset = p.findChild<QPushButton *>(QStringLiteral("geometry_reset"));
        EXPECT_TRUE(reset->isEnabled());
        reset->click();
        EXPECT_EQ(p.View()->GetNumGeometries(), 1u);
        p.close();
    }));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(writes, writesBefore);
    EXPECT_EQ(stored(0, 0), 1.0f);

    // With "Sicherheitsabfragen immer anzeigen" off the reset asks nothing,
    // says so, and the shapes go at once.
    ASSERT_NE(window.m_pOptionsWindow, nullptr);
    QCheckBox *safety = window.m_pOptionsWindow->m_pAutoSafeBoxCheckBox;
    {
        const QSignalBlocker blocker(safety); // no warning box for the test's own switch
        safety->setChecked(false);
    }
    testing::internal::CaptureStdout();
    EXPECT_TRUE(EditShapes(edit, painter, [&](CGeometryPainter &p) {
        p.findChild<QPushButton *>(QStringLiteral("geometry_reset"))->click();
        EXPECT_EQ(p.View()->GetNumGeometries(), 0u);
        p.accept();
    }));
    const std::string said = testing::internal::GetCapturedStdout();
    {
        const QSignalBlocker blocker(safety);
        safety->setChecked(true);
    }
    CGeometryPainter::SetResetQuestion({});
    EXPECT_NE(said.find("CGeometryPainter::OnReset() -> Security query suppressed."), std::string::npos);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(writes, writesBefore + 1);
    EXPECT_EQ(stored(0, 0), 0.0f);
    // Without shapes the tone mapping acts everywhere: inside the shape it
    // had acted fully.
    EXPECT_NEAR(ResultAt(window, inside.x(), inside.y()), insideWithShape, 40);

    // A new project closes an open editor under program control.
    bool closedByProgram = false;
    EXPECT_TRUE(EditShapes(edit, painter, [&](CGeometryPainter &p) {
        window.SetProjectChanged(false);
        EXPECT_TRUE(window.newProject());
        closedByProgram = !p.isVisible();
    }));
    EXPECT_TRUE(closedByProgram);
    // Closed by the program, the editor leaves preview mode as it set it.
    EXPECT_TRUE(previewMode->isChecked());
    COptions::getInstance()->m_bUsePreviewBuffers = previewBefore;
    MP_UI_SetAskForSaveProjectMode(askForSave);
}

} // namespace geometrypaintertest

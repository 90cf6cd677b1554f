// A gallery of the widget toolkit: a dock with two collapsible panels (the
// second one closed), rows of application sliders (plain, centred, radius)
// and composite sliders, buttons and value widgets, and a tool window with
// its help panel open. For looking at the toolkit as a whole.
//
//   acutix-widgetgallery                 shows the gallery until it is closed
//   acutix-widgetgallery --grab FILE.png takes a picture of the whole screen
//                                        once everything is shown, and ends
#include "app/frame/GUI_ButtonGroup.h"
#include "app/frame/GUI_ComboBox.h"
#include "app/frame/GUI_LineEdit.h"
#include "app/frame/GUI_OpacityWidgets.h"
#include "app/frame/GUI_PushButton.h"
#include "app/frame/GUI_SectionFrame.h"
#include "app/frame/GUI_Slider.h"
#include "app/frame/GUI_SpinBox.h"
#include "app/frame/guistyle.h"
#include "app/frame/orvcollapsible.h"
#include "app/frame/orvdialogs.h"
#include "app/frame/orvdockwidget.h"
#include "app/frame/orvslider.h"

#include "engine/core/MP_calc_settings.h"
#include "tools/toolarguments.h"

#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QVBoxLayout>

#include <cstdio>

namespace {

// The #STYLE_ words are placeholders that Qt cannot parse as colours, so main passes this text
// through GUI::ReplaceStyleSheetCodes before each setStyleSheet. The QWidget selector also matches
// subclasses, so the child widgets take the same two colours.
const char *const kWindowStyle = "QWidget { background-color: #STYLE_BACKGROUND; color: #STYLE_TEXTCOLOR; }";

// The constructor fills the dock: each panel is a child of the inherited m_pInnerWidget and is
// placed by the inherited m_pContentLayout, and each slider is a child of its own panel.
class CGalleryDock : public OrvDockWidget
{
public:
    explicit CGalleryDock(QWidget *parent) : OrvDockWidget(QStringLiteral("Nachschärfen"), parent)
    {
        auto *structure = new OrvCollapsible(m_pInnerWidget);
        structure->SetHeader(QStringLiteral("Struktur"));
        auto *strength = new OrvSlider(structure, QStringLiteral("Stärke"), QStringLiteral("schwach"),
                                       QStringLiteral("stark"), QStringLiteral("%"), 0, 100, false);
        strength->SetValueInt(35);
        // The last argument is true here because the range runs to both sides of zero, -100 to
        // 100; the one-sided sliders of this panel pass false.
        auto *balance = new OrvSlider(structure, QStringLiteral("Balance"), QStringLiteral("links"),
                                      QStringLiteral("rechts"), QStringLiteral("%"), -100, 100, true);
        balance->SetValueInt(-20);
        auto *radius = new OrvSlider(structure, QStringLiteral("Radius"), QStringLiteral("klein"),
                                     QStringLiteral("groß"), QStringLiteral("px"), 1, 100, false);
        // Set before the value, so that SetValueInt already works on a radius slider. The range
        // starts at 1 rather than 0.
        radius->m_bIsRadius = true;
        radius->SetValueInt(12);
        structure->AddWidget(strength, true, true);
        structure->AddWidget(balance, true, true);
        structure->AddWidget(radius, true, true);
        structure->SetModified(true);
        m_pContentLayout->addWidget(structure);

        auto *colour = new OrvCollapsible(m_pInnerWidget);
        colour->SetHeader(QStringLiteral("Farbe"));
        // The shorter constructor, without unit and range. No value is set either, so this slider
        // shows the state it starts in.
        auto *saturation = new OrvSlider(colour, QStringLiteral("Sättigung"), QStringLiteral("weniger"),
                                         QStringLiteral("mehr"), true);
        colour->AddWidget(saturation, true, true);
        // Comes after AddWidget, so the panel already has its slider when it closes.
        colour->Collapse(false);
        m_pContentLayout->addWidget(colour);
        // The stretch takes up the spare height below, which keeps both panels at the top of the
        // dock.
        m_pContentLayout->addStretch(1);
    }

    void GetInfoText(QString &text) override { text = QStringLiteral("Regler der Schärfung."); }
};

// The tool window of the gallery, its help panel open.
class CGalleryToolWindow : public OrvInfoDialog
{
public:
    // The order matters: the contents go into m_pMainLayout first, then CreateInfoArea runs, and
    // only then are the help panel and its button used.
    explicit CGalleryToolWindow(QWidget *parent) : OrvInfoDialog(parent)
    {
        setWindowTitle(QStringLiteral("Werkzeugfenster"));
        // Built without a parent; addLayout below hands it to m_pMainLayout, which then owns it.
        // The widgets in it are children of the dialog from the start.
        auto *contents = new QVBoxLayout;
        auto *amount = new GUI::CSlider(this, QStringLiteral("Menge"), QStringLiteral("wenig"),
                                        QStringLiteral("viel"), QStringLiteral("%"), 0, 100, 48);
        amount->SetValue(60, true);
        contents->addWidget(amount);
        auto *check = new GUI::CCheckBox(this);
        check->setText(QStringLiteral("Vorschau"));
        check->SetValue(true, true);
        contents->addWidget(check);
        auto *name = new GUI::QLineEditExt(this);
        name->setText(QStringLiteral("Mein Preset"));
        contents->addWidget(name);
        auto *close = new QPushButton(QStringLiteral("Schließen"), this);
        contents->addWidget(close);
        m_pMainLayout->addLayout(contents);
        CreateInfoArea();
        m_pHelpPanel->setHtml(QStringLiteral(
            "<h3>Hilfe</h3><p>Die Menge bestimmt, wie stark die Wirkung ins Bild gemischt wird.</p>"));
        // setChecked changes the button's state but does not emit clicked, so the handler is
        // called by hand to bring the panel in line with the button.
        m_pHelpButton->setChecked(true);
        infoButtonClicked();
    }
};

// Builds one horizontal row of value widgets. The row belongs to parent, but the caller still has
// to put it into a layout.
QWidget *ValueRow(QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    auto *spin = new GUI::CSpinBoxExt(row, 0, 100);
    // The neutral value is 50 and the value set below is 42, so the box is shown away from
    // neutral.
    spin->SetNeutralValue(50);
    spin->SetNeutralValueEnabled(true);
    spin->SetValue(42, true);
    auto *combo = new GUI::CComboBox(row);
    combo->addItems({QStringLiteral("Normal"), QStringLiteral("Multiplizieren"), QStringLiteral("Negativ")});
    auto *plain = new GUI::CPushButton(row);
    plain->setText(QStringLiteral("Normal"));
    auto *modified = new GUI::CPushButton(row);
    modified->setText(QStringLiteral("Geändert"));
    // The two buttons are set up alike but for their text and this call, so the modified look can
    // be compared side by side.
    modified->SetModified(true);
    layout->addWidget(spin);
    layout->addWidget(combo);
    layout->addWidget(plain);
    layout->addWidget(modified);
    return row;
}

// Stacks a heading, three application sliders, a composite one and the row from ValueRow in one
// frame. All are children of the frame, which belongs to parent.
QWidget *SliderRows(QWidget *parent)
{
    auto *frame = new GUI::CSectionFrame(parent);
    auto *layout = new QVBoxLayout(frame);
    layout->addWidget(new QLabel(QStringLiteral("Schieberegler"), frame));
    auto *plain = new OrvSlider(frame, QStringLiteral("Deckkraft"), QStringLiteral("0"), QStringLiteral("100"),
                                QStringLiteral("%"), 0, 100, false);
    plain->SetValueInt(75);
    auto *centred = new OrvSlider(frame, QStringLiteral("Belichtung"), QStringLiteral("dunkel"),
                                  QStringLiteral("hell"), QStringLiteral("EV"), -50, 50, true);
    centred->SetValueInt(15);
    auto *radius = new OrvSlider(frame, QStringLiteral("Radius"), QStringLiteral("klein"), QStringLiteral("groß"),
                                 QStringLiteral("px"), 1, 200, false);
    radius->m_bIsRadius = true;
    radius->SetValueInt(30);
    auto *composite = new GUI::CSlider(frame, QStringLiteral("Detail"), QStringLiteral("fein"),
                                       QStringLiteral("grob"), QStringLiteral("%"), 0, 100, 48);
    composite->SetValue(25, true);
    // The casts give the braced list one element type; OrvSlider and GUI::CSlider pointers
    // together would not let the loop deduce one. The list order is the order from top to bottom.
    for (QWidget *w : {static_cast<QWidget *>(plain), static_cast<QWidget *>(centred), static_cast<QWidget *>(radius),
                       static_cast<QWidget *>(composite)})
        layout->addWidget(w);
    layout->addWidget(ValueRow(frame));
    return frame;
}

} // namespace

// Ends with 2 for an unknown option, with 0 or 1 after a grab, and otherwise with the result of
// the event loop.
int main(int argc, char **argv)
{
    // The framework takes its own options (-platform, -style) first.
    QApplication app(argc, argv);
    // Must follow the QApplication constructor, which removes the options it knows from argc and
    // argv; before it, "-platform" would be refused as unknown. A picture name starting with "-"
    // is refused too.
    if (toolargs::RefuseUnknownOption(argc, argv, "usage: acutix-widgetgallery [--grab PICTURE.png]\n", {"--grab"}))
        return 2;
    QString grabFile;
    // The bound keeps argv[i + 1] a real argument: with "--grab a.png" argc is 3 and only i = 1 is
    // tried. If the option is repeated, the last name wins.
    for (int i = 1; i + 1 < argc; ++i)
        if (QString::fromLocal8Bit(argv[i]) == QLatin1String("--grab"))
            grabFile = QString::fromLocal8Bit(argv[i + 1]);

    GUI::InitFrameResources();
    // A path starting with ":/" lies in the resources built into the program, not on disk. The
    // theme is chosen before the first widget is made, so icons looked up during construction come
    // from it.
    QIcon::setThemeSearchPaths({QStringLiteral(":/icons")});
    QIcon::setThemeName(QStringLiteral("silk"));
    MP_UI_SetCalculationQuality(0.5f);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Acutix – Bausteine"));
    window.setStyleSheet(GUI::ReplaceStyleSheetCodes(QLatin1String(kWindowStyle)));
    auto *centre = new QWidget(&window);
    auto *centreLayout = new QVBoxLayout(centre);
    centreLayout->addWidget(SliderRows(centre));
    centreLayout->addStretch(1);
    window.setCentralWidget(centre);
    window.addDockWidget(Qt::RightDockWidgetArea, new CGalleryDock(&window));
    window.resize(900, 560);
    window.move(10, 10);
    window.show();

    // On the stack although it has a parent: declared after window, it is destroyed first and
    // leaves the parent's list of children, so window does not delete it again.
    CGalleryToolWindow tool(&window);
    tool.setModal(false);
    tool.setStyleSheet(GUI::ReplaceStyleSheetCodes(QLatin1String(kWindowStyle)));
    tool.show();
    // The main window starts at (10, 10) and is 560 high, so the tool window lies over its lower
    // left part.
    tool.move(60, 330);

    if (!grabFile.isEmpty()) {
        // The timer can fire only once app.exec runs, and the 1500 ms leave time for both windows
        // to be painted. The lambda captures by reference, which holds because main's locals
        // outlive the event loop.
        QTimer::singleShot(1500, &app, [&] {
            // Window 0 stands for the whole primary screen, so other windows on it are in the
            // picture too. Where the platform does not allow a grab the pixmap is null, which
            // counts as not saved.
            const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
            const bool saved = !shot.isNull() && shot.save(grabFile, "PNG");
            std::printf("%s %s\n", saved ? "written" : "could not write", qPrintable(grabFile));
            // Ends the event loop, and app.exec below returns this value as the exit code.
            app.exit(saved ? 0 : 1);
        });
    }
    return app.exec();
}

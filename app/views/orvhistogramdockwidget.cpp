/*
 * Lays out a row of check boxes above a clickable picture and passes user actions on as signals.
 * It draws nothing itself: a toggled switch emits updateHistogram, the receiver reads the check
 * boxes, and the finished picture comes back through SetPixmap.
 */
#include "app/views/orvhistogramdockwidget.h"

#include "app/frame/clickablelabel.h"
#include "app/frame/guistyle.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QPixmap>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>

OrvHistogramDockWidget::OrvHistogramDockWidget(const QString &title, QWidget *parent, Qt::WindowFlags flags)
    : OrvDockWidget(title, parent, flags)
{
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);
    // The content keeps the size its layout asks for, so the height taken at the end of the
    // constructor stays right.
    m_pContentLayout->setSizeConstraint(QLayout::SetFixedSize);

    auto *switches = new QHBoxLayout;
    m_pContentLayout->addLayout(switches);
    // Creates one switch and appends it to the row, so the order of the calls below is the order
    // on screen. A null style sheet leaves the text in the normal colour.
    auto makeSwitch = [this, switches](const QString &text, const QString &toolTip, bool checked,
                                       const char *styleSheet) {
        auto *box = new QCheckBox(text, this);
        box->setChecked(checked);
        if (styleSheet)
            box->setStyleSheet(QLatin1String(styleSheet));
        box->setToolTip(GUI::RichToolTip(toolTip));
        switches->addWidget(box);
        // Connected after setChecked, so building the switches asks for no histogram.
        connect(box, &QCheckBox::toggled, this, &OrvHistogramDockWidget::checkBoxToggled);
        return box;
    };
    m_pLuminanceCheckBox = makeSwitch(tr("Luminanz"), tr("tooltip Histogramm Luminanz"), true, nullptr);
    m_pRedCheckBox = makeSwitch(tr("R"), tr("tooltip Histogramm Rotanteil"), true, "QCheckBox { color: red; }");
    m_pGreenCheckBox =
        makeSwitch(tr("G"), tr("tooltip Histogramm Grünanteil"), true, "QCheckBox { color: green; }");
    // A lighter blue: pure blue is hardly readable on the dark grey.
    m_pBlueCheckBox = makeSwitch(tr("B"), tr("tooltip Histogramm Blauanteil"), true, "QCheckBox { color: #5f8fff; }");
    m_pCumulativeCheckBox = makeSwitch(tr("kumulativ"), tr("tooltip Histogramm kumulativ"), false, nullptr);

    m_pHistogramLabel = new _QLabel(this);
    m_pHistogramLabel->setFixedSize(kPictureWidth, kPictureHeight);
    m_pContentLayout->addWidget(m_pHistogramLabel);
    connect(m_pHistogramLabel, &_QLabel::clicked, this, &OrvHistogramDockWidget::labelClicked);

    // The inner widget needs its final size before its height is read. Widgets added to the layout
    // after this point would not be counted.
    m_pInnerWidget->adjustSize();
    setFixedHeight(m_pInnerWidget->height() + 25);
}

// Emits nothing, so it can be called in answer to updateHistogram without a loop.
void OrvHistogramDockWidget::SetPixmap(const QPixmap &pixmap)
{
    m_pHistogramLabel->setPixmap(pixmap);
}

void OrvHistogramDockWidget::GetInfoText(QString & /*text*/) {}

// Shared by the five switches; the signal does not say which one changed, so a receiver reads them
// all.
void OrvHistogramDockWidget::checkBoxToggled()
{
    emit updateHistogram();
}

void OrvHistogramDockWidget::labelClicked()
{
    emit showHistogram();
}

void OrvHistogramDockWidget::closeEvent(QCloseEvent *event)
{
    // Sent before the base class handles the event, so receivers run while the dock is still open.
    emit closeClicked();
    OrvDockWidget::closeEvent(event);
}

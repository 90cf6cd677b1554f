#pragma once
// The histogram dock: the histogram of the current picture with five
// switches for its luminance, red, green and blue curves and the cumulative
// form. The main window draws the picture with the switches' states and
// hands it over; the dock asks it for a new one when a switch changes and
// for the large view in the main preview when the picture is clicked.

#include "app/frame/orvdockwidget.h"

class QCheckBox;
class QCloseEvent;
class QPixmap;
class _QLabel;

class OrvHistogramDockWidget : public OrvDockWidget
{
    Q_OBJECT

public:
    static constexpr int kPictureWidth = 270;
    static constexpr int kPictureHeight = 160;

    explicit OrvHistogramDockWidget(const QString &title, QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    void SetPixmap(const QPixmap &pixmap);
    // The dock gives no help text.
    void GetInfoText(QString &text) override;

    // Read by the main window whenever it draws a histogram.
    QCheckBox *m_pLuminanceCheckBox = nullptr;
    QCheckBox *m_pRedCheckBox = nullptr;
    QCheckBox *m_pGreenCheckBox = nullptr;
    QCheckBox *m_pBlueCheckBox = nullptr;
    QCheckBox *m_pCumulativeCheckBox = nullptr;
    _QLabel *m_pHistogramLabel = nullptr;

signals:
    void updateHistogram();
    void showHistogram();
    void closeClicked();

public slots:
    void checkBoxToggled();
    void labelClicked();

protected:
    void closeEvent(QCloseEvent *event) override;
};

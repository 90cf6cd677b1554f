#pragma once
// The EXIF dock: the metadata of one exposure in eight collapsible
// categories, each an HTML table of the exposure's EXIF record, sized to its
// rows, and a button that opens the exposure's GPS position in a web map.
//
// The record is built (and its file texts escaped) by the exposure; the dock
// shows it as it is and never follows a link in it. The dock keeps a pointer
// to the record of the exposure last shown, which the main window drops at
// every new project, before the exposure goes away.

#include "app/frame/orvdockwidget.h"

#include <array>
#include <functional>

class CExposure;
class OrvCollapsible;
class QCloseEvent;
class QLabel;
class QPushButton;
class QShowEvent;
class QTextBrowser;
struct SExifData;

class OrvExifDockwidget : public OrvDockWidget
{
    Q_OBJECT

public:
    // Category k shows the FreeImage metadata model k (1 main EXIF data to 8
    // GeoTIFF data).
    static constexpr int kCategories = 8;
    static constexpr int kCategoryWidth = 580;
    static constexpr int kCollapsedHeight = 50;
    static constexpr int kRowHeight = 17;
    static constexpr int kOpenedExtraHeight = 67;

    explicit OrvExifDockwidget(const QString &title, QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    // Shows the exposure's metadata (read from its file on first use).
    void UpdateExif(CExposure *exposure);
    // Opens the first two categories and collapses the others without
    // resizing, and forgets the record shown: a new project is starting and
    // the exposure it belongs to is about to go.
    void ShowDefaultCategories();
    // The dock gives no help text.
    void GetInfoText(QString &text) override;

    // The web map's address of a position given as decimal-degree texts.
    static QString MapAddress(const QString &latitude, const QString &longitude);

    // The open series' master exposure, null without a series; set by the
    // main window.
    std::function<CExposure *()> m_fnMasterExposure;

    std::array<OrvCollapsible *, kCategories> m_apCategory{};
    std::array<QTextBrowser *, kCategories> m_apBrowser{};
    QPushButton *m_pGPSButton = nullptr;
    // Shown in place of the categories when the picture carries none.
    QLabel *m_pNoMetadataLabel = nullptr;
    // The record last shown; owned by its exposure.
    SExifData *m_pExifData = nullptr;

signals:
    void closeClicked();

public slots:
    void resizeContent();
    void gpsButtonClicked();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The master exposure's latitude and longitude texts, both non-empty,
    // or false.
    bool MasterPosition(QString &latitude, QString &longitude) const;
};

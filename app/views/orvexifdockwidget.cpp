/*
 * Fills a dock with the metadata tables of one exposure and opens a GPS position in a web map.
 * UpdateExif takes the record from the exposure, gives each category found in it a header and an
 * HTML table, hides the others and ends in resizeContent, which works out the heights from the
 * tables of the same record. Opening or collapsing a category leads to resizeContent as well,
 * through the collapse signal. The record pointer is borrowed, and while it is null nothing is
 * resized. The map button does not use the record: it asks the master exposure hook for the
 * position.
 */
#include "app/views/orvexifdockwidget.h"

#include "app/frame/guistyle.h"
#include "app/frame/orvcollapsible.h"
#include "model/exposure.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSignalBlocker>
#include <QtCore/QUrl>
#include <QtGui/QCloseEvent>
#include <QtGui/QDesktopServices>
#include <QtGui/QShowEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTextBrowser>

namespace
{
// The OpenStreetMap web map; the fragment chooses zoom and centre.
constexpr char kMapBaseAddress[] = "https://www.openstreetmap.org/";
constexpr int kMapZoom = 17;
constexpr int kGapHeight = 10;
constexpr int kButtonHeight = 30;
// Beside the categories: the inner widget's margin, and the dock's frame
// beside the inner widget.
constexpr int kInnerExtraWidth = 20;
constexpr int kInnerExtraHeight = 50;
constexpr int kDockExtraWidth = 20;
} // namespace

OrvExifDockwidget::OrvExifDockwidget(const QString &title, QWidget *parent, Qt::WindowFlags flags)
    : OrvDockWidget(title, parent, flags)
{
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);
    // The width constant serves as the minimum height too.
    setMinimumSize(kDockWidth, kDockWidth);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    m_pContentLayout->setContentsMargins(1, 1, 1, 1);
    m_pContentLayout->setSpacing(1);
    m_pContentLayout->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    for (int k = 0; k < kCategories; ++k) {
        auto *category = new OrvCollapsible(this);
        category->setStyleSheet(QStringLiteral("padding-top: 0px;"));
        // The maker note's header is the camera maker's name from the file.
        category->TitleLabel()->setTextFormat(Qt::PlainText);
        m_pContentLayout->addWidget(category);

        auto *browser = new QTextBrowser(this);
        browser->setStyleSheet(QStringLiteral("padding-top: 6px;"));
        browser->setContextMenuPolicy(Qt::NoContextMenu);
        browser->horizontalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
        browser->verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
        // The tables are the file's text: a link in them leads nowhere.
        browser->setOpenLinks(false);
        browser->setOpenExternalLinks(false);
        category->AddWidget(browser, true, true);
        // The argument means opened, not collapsed: true for the first two categories, false for
        // the other six.
        category->Collapse(k < 2);

        m_apCategory[static_cast<size_t>(k)] = category;
        m_apBrowser[static_cast<size_t>(k)] = browser;
    }
    // Connected only after the loop, so the initial Collapse calls above do not reach
    // resizeContent while the arrays are still being filled.
    for (OrvCollapsible *category : m_apCategory)
        connect(category, &OrvCollapsible::collapse, this, &OrvExifDockwidget::resizeContent);

    m_pNoMetadataLabel = new QLabel(tr("Dieses Bild enthält keine Metadaten."), this);
    m_pNoMetadataLabel->hide();
    m_pContentLayout->addWidget(m_pNoMetadataLabel);

    auto *gap = new QLabel(this);
    gap->setFixedHeight(kGapHeight);
    m_pContentLayout->addWidget(gap);

    m_pGPSButton = new QPushButton(tr("GPS auf Google Maps öffnen"), this);
    m_pGPSButton->setToolTip(GUI::RichToolTip(tr("tooltip GPS auf Google Maps öffnen")));
    m_pGPSButton->setFixedHeight(kButtonHeight);
    m_pContentLayout->addWidget(m_pGPSButton);
    connect(m_pGPSButton, &QPushButton::clicked, this, &OrvExifDockwidget::gpsButtonClicked);

    ShowDefaultCategories();
}

void OrvExifDockwidget::UpdateExif(CExposure *exposure)
{
    // Without an exposure only the pointer is dropped; title and tables stay as they were, and
    // resizeContent does nothing until the next record arrives.
    if (!exposure) {
        m_pExifData = nullptr;
        return;
    }
    setWindowTitle(m_strTitle + QStringLiteral(": ") + exposure->m_sFileName);
    m_pExifData = exposure->GetExif();
    bool anyShown = false;
    for (int k = 0; k < kCategories; ++k) {
        // Both maps of the record are keyed by the model number, which starts at 1, while the
        // arrays start at 0.
        const auto model = static_cast<unsigned int>(k + 1);
        OrvCollapsible *category = m_apCategory[static_cast<size_t>(k)];
        if (m_pExifData->m_mapCategory.contains(model)) {
            // The header text itself is the translation key; a text without a translation, such as
            // a maker's name, comes back unchanged.
            category->SetHeader(QCoreApplication::translate("OrvExifDockwidget",
                                                          m_pExifData->m_mapCategory.value(model).toUtf8().constData()));
            m_apBrowser[static_cast<size_t>(k)]->setHtml(m_pExifData->m_mapTable.value(model));
            category->show();
            anyShown = true;
        } else {
            category->hide();
        }
    }
    m_pNoMetadataLabel->setVisible(!anyShown);
    // Must come last: the sizes depend on which categories were just shown or hidden and on the
    // new record's tables.
    resizeContent();
}

void OrvExifDockwidget::ShowDefaultCategories()
{
    m_pExifData = nullptr;
    for (int k = 0; k < kCategories; ++k) {
        OrvCollapsible *category = m_apCategory[static_cast<size_t>(k)];
        // Keeps the collapse signal from reaching resizeContent, so a reset leaves the sizes
        // alone.
        const QSignalBlocker blocker(category);
        category->Collapse(k < 2);
    }
}

void OrvExifDockwidget::GetInfoText(QString & /*text*/) {}

QString OrvExifDockwidget::MapAddress(const QString &latitude, const QString &longitude)
{
    // Latitude "48.1" and longitude "11.5" give the fragment "#map=17/48.1/11.5". The zoom is
    // filled in before the texts are appended, so a percent sign in them is not taken for a
    // placeholder.
    return QLatin1String(kMapBaseAddress) + QStringLiteral("#map=%1/").arg(kMapZoom) + latitude +
           QLatin1Char('/') + longitude;
}

void OrvExifDockwidget::resizeContent()
{
    if (!m_pExifData)
        return;
    int height = 0;
    for (int k = 0; k < kCategories; ++k) {
        OrvCollapsible *category = m_apCategory[static_cast<size_t>(k)];
        // Asks whether the category itself was hidden, not whether it is on screen; isVisible
        // would be false for every category while the dock is closed, and the height would come
        // out too small.
        if (!category->isVisibleTo(m_pInnerWidget))
            continue;
        int categoryHeight = kCollapsedHeight;
        if (category->IsOpened()) {
            const QString table = m_pExifData->m_mapTable.value(static_cast<unsigned int>(k + 1));
            // Rows are counted by the bare tag in either case; a row tag with attributes would not
            // match and its row would get no height.
            const auto rows = static_cast<int>(table.count(QLatin1String("<tr>"), Qt::CaseInsensitive));
            // A table of 10 rows gets 17 * 10 + 67 = 237 pixels, a collapsed category 50.
            categoryHeight = kRowHeight * rows + kOpenedExtraHeight;
        }
        category->setFixedSize(kCategoryWidth, categoryHeight);
        height += categoryHeight;
    }
    // Every shown category has the same width; with none shown the content
    // keeps that width too.
    m_pInnerWidget->setFixedSize(kCategoryWidth + kInnerExtraWidth, height + kInnerExtraHeight);
    // The inner widget is 580 + 20 = 600 wide, so the dock may grow to 620.
    setMaximumWidth(m_pInnerWidget->width() + kDockExtraWidth);
}

bool OrvExifDockwidget::MasterPosition(QString &latitude, QString &longitude) const
{
    // The hook may be unset, which counts as no series.
    const CExposure *master = m_fnMasterExposure ? m_fnMasterExposure() : nullptr;
    if (!master)
        return false;
    latitude = master->GetGPSNSvalue();
    longitude = master->GetGPSWEvalue();
    // Both texts are needed for a map address. The outputs are written even when the result is
    // false, so callers must go by the result.
    return !latitude.isEmpty() && !longitude.isEmpty();
}

void OrvExifDockwidget::gpsButtonClicked()
{
    // The series may have gone, or changed, since the dock was shown.
    QString latitude;
    QString longitude;
    if (!MasterPosition(latitude, longitude))
        return;
    QDesktopServices::openUrl(QUrl(MapAddress(latitude, longitude)));
}

void OrvExifDockwidget::closeEvent(QCloseEvent *event)
{
    emit closeClicked();
    OrvDockWidget::closeEvent(event);
}

void OrvExifDockwidget::showEvent(QShowEvent *event)
{
    QString latitude;
    QString longitude;
    // Decided at each show only. The position is the master exposure's, which need not be the
    // exposure whose tables are shown.
    m_pGPSButton->setVisible(MasterPosition(latitude, longitude));
    OrvDockWidget::showEvent(event);
    resizeContent();
    if (!isVisible())
        return;
    if (isFloating()) {
        // Replaces the fixed width that an earlier docked show may have left, so that a floating
        // dock can be widened up to its content.
        setMinimumWidth(kDockWidth);
        setMaximumWidth(m_pInnerWidget->width() + kDockExtraWidth);
    } else {
        // Has to follow resizeContent, which sets a maximum width of its own and would otherwise
        // undo this one.
        setFixedWidth(kDockWidth);
    }
}

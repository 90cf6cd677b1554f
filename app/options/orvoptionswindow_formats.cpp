// The pages "Speicherformate" (how result images are encoded as JPEG, TIFF
// and PNG) and "Automatiken" (safety questions, automatic undo points and
// the automatic steps of import, point of interest and the batch browser).
// The image writer, the tools and the batch browser read these controls.

#include "app/options/orvoptionswindow.h"

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/orvslider.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSizePolicy>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QVBoxLayout>

namespace {

// Takes the free width of a row between its controls.
QSpacerItem *NewExpandingSpacer()
{
    // The width of 10 is only a hint and the height of 1 is fixed, so the item stretches sideways
    // and adds nothing to the height of the row. Several spacers in one row share the space left
    // over. The layout that takes the item through addItem owns and deletes it.
    return new QSpacerItem(10, 1, QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Layout is a box layout class such as QHBoxLayout or QVBoxLayout. The group must not have a
// layout yet, because Qt does not install a second one on the same widget.
template <typename Layout>
Layout *NewGroupLayout(QGroupBox *pGroup)
{
    // Passing the group to the constructor installs the layout on it. Widgets added later are then
    // reparented to the group, which is why the page builders can create their controls with the
    // page as parent.
    auto *pLayout = new Layout(pGroup);
    pLayout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return pLayout;
}

} // namespace

// Fills the page group by group and connects the change signals last, so that the values set while
// building do not reach anythingChanged. The controls are kept in members because StoredValues
// maps each of them to its key in the options file.
void OrvOptionsWindow::BuildFileFormatPage()
{
    // defaultClicked asks this widget whether it is visible to decide if the file format group is
    // reset, so the member has to be the page itself and not one of its groups.
    m_pFileFormatWidget = PagesNewPage(QStringLiteral("properties_fileformat"));
    QWidget *pPage = m_pFileFormatWidget;

    // JPEG: quality, optimised Huffman tables, progressive encoding.
    auto *pJpgRow = NewGroupLayout<QHBoxLayout>(PagesNewGroup(pPage, tr("Jpeg")));
    // The options file holds the position of this slider as a fraction from 0 to 1, not as the
    // percentage shown to the user.
    m_pFFjpgQualitySlider = new OrvSlider(pPage, tr("Qualität"), tr("kleine Datei"), tr("hoch"),
                                          QStringLiteral("%"), 10, 100, 1, 1, true,
                                          QStringLiteral("stop:0 #bf3f3f, stop:1 #3fbf3f"), false);
    m_pFFjpgQualitySlider->setFixedWidth(250);
    // This is also the factory default of the quality: the table of stored values gives none for
    // this slider, and both ResetKeyToDefault and defaultClickedSelective send it to its centre
    // value.
    m_pFFjpgQualitySlider->SetCenterValueInt(95);
    m_pFFjpgQualitySlider->setToolTip(OptionsToolTip(tr("Tooltip jpg qualität")));
    pJpgRow->addWidget(m_pFFjpgQualitySlider);
    pJpgRow->addItem(NewExpandingSpacer());
    m_pFFjpgOptimizeCheckBox = new QCheckBox(tr("Optimiertes Jpeg"), pPage);
    // FromSettings leaves this box as it is when its key is missing from the file, so the state
    // set here can outlast the reading.
    m_pFFjpgOptimizeCheckBox->setChecked(false);
    m_pFFjpgOptimizeCheckBox->setToolTip(OptionsToolTip(tr("Tooltip Jpeg optimize")));
    pJpgRow->addWidget(m_pFFjpgOptimizeCheckBox);
    pJpgRow->addItem(NewExpandingSpacer());
    m_pFFjpgProgressiveCheckBox = new QCheckBox(tr("Progressive Jpeg speichern"), pPage);
    m_pFFjpgProgressiveCheckBox->setChecked(false);
    m_pFFjpgProgressiveCheckBox->setToolTip(OptionsToolTip(tr("Tooltip Jpeg progressive")));
    pJpgRow->addWidget(m_pFFjpgProgressiveCheckBox);
    pJpgRow->addItem(NewExpandingSpacer());

    // TIFF: the compression, stored as the item index (no item data).
    auto *pTifRow = NewGroupLayout<QHBoxLayout>(PagesNewGroup(pPage, tr("Tiff")));
    m_pFFtifCompressionLabel = new QLabel(tr("Kompression"), pPage);
    m_pFFtifCompressionLabel->setFixedWidth(120);
    pTifRow->addWidget(m_pFFtifCompressionLabel);
    m_pFFtifCompressionComboBox = new GUI::CComboBox(pPage);
    m_pFFtifCompressionComboBox->setFixedWidth(200);
    // The order of the items is part of the file format, because only the index is stored. The
    // default index 3 means LZW here; inserting an entry before it would give existing option
    // files another meaning. The first item added becomes current, so the box starts at index 0.
    m_pFFtifCompressionComboBox->addItem(tr("nicht komprimiert"));
    m_pFFtifCompressionComboBox->addItem(tr("Packbits"));
    m_pFFtifCompressionComboBox->addItem(tr("Deflate"));
    m_pFFtifCompressionComboBox->addItem(tr("LZW"));
    m_pFFtifCompressionComboBox->setToolTip(OptionsToolTip(tr("Tooltip Fileformat Tif Compression Type")));
    pTifRow->addWidget(m_pFFtifCompressionComboBox);

    // PNG: the compression as the item index, and interlacing.
    auto *pPngRow = NewGroupLayout<QHBoxLayout>(PagesNewGroup(pPage, tr("Png")));
    m_pFFpngCompressionLabel = new QLabel(tr("Kompression"), pPage);
    m_pFFpngCompressionLabel->setFixedWidth(120);
    pPngRow->addWidget(m_pFFpngCompressionLabel);
    m_pFFpngCompressionComboBox = new GUI::CComboBox(pPage);
    m_pFFpngCompressionComboBox->setFixedWidth(200);
    // As with TIFF, the position is what gets stored: 0 is uncompressed and the default 2 is
    // "normal". Reading accepts an index from 0 to 3 and replaces others by the default, so a new
    // entry belongs at the end.
    m_pFFpngCompressionComboBox->addItem(tr("nicht komprimiert"));
    m_pFFpngCompressionComboBox->addItem(tr("png compress schnell"));
    m_pFFpngCompressionComboBox->addItem(tr("png compress normal"));
    m_pFFpngCompressionComboBox->addItem(tr("png compress maximal"));
    m_pFFpngCompressionComboBox->setToolTip(OptionsToolTip(tr("Tooltip Fileformat Png Compression Type")));
    pPngRow->addWidget(m_pFFpngCompressionComboBox);
    pPngRow->addItem(NewExpandingSpacer());
    m_pFFpngInterlaceCheckBox = new QCheckBox(tr("Interlaced"), pPage);
    m_pFFpngInterlaceCheckBox->setChecked(false);
    m_pFFpngInterlaceCheckBox->setToolTip(OptionsToolTip(tr("Tooltip png interlace")));
    pPngRow->addWidget(m_pFFpngInterlaceCheckBox);
    pPngRow->addItem(NewExpandingSpacer());

    connect(m_pFFjpgQualitySlider, &OrvSlider::valueUpdated, this, &OrvOptionsWindow::anythingChanged);
    // toggled is sent only when the state really changes, but also when code changes it, for
    // instance while stored values are read.
    for (QCheckBox *pCheckBox : {m_pFFjpgOptimizeCheckBox, m_pFFjpgProgressiveCheckBox, m_pFFpngInterlaceCheckBox})
        connect(pCheckBox, &QAbstractButton::toggled, this, &OrvOptionsWindow::anythingChanged);
    // The new index sent with the signal is dropped, since the slot takes no argument.
    for (GUI::CComboBox *pComboBox : {m_pFFtifCompressionComboBox, m_pFFpngCompressionComboBox})
        connect(pComboBox, &QComboBox::currentIndexChanged, this, &OrvOptionsWindow::anythingChanged);
}

// Creates every control of the page, including those the user does not see: reading, writing and
// resetting the options use all of these pointers without a null check.
void OrvOptionsWindow::BuildAutomaticsPage()
{
    m_pAutomaticsWidget = PagesNewPage(QStringLiteral("properties_automatics"));
    QWidget *pPage = m_pAutomaticsWidget;

    auto newCheckBox = [pPage](const QString &text, const QString &toolTip) {
        auto *pCheckBox = new QCheckBox(text, pPage);
        // Unchecked is only the starting state. The factory defaults check two of these boxes,
        // m_pAutoSafeBoxCheckBox and m_pAutoRawDevOnImportCheckBox.
        pCheckBox->setChecked(false);
        pCheckBox->setToolTip(OptionsToolTip(toolTip));
        return pCheckBox;
    };

    // Which picture a finished series shows first; kept, but not offered.
    QGroupBox *pFirstImageGroup = PagesNewGroup(pPage, tr("Primäre Anzeige"));
    auto *pFirstImageRow = NewGroupLayout<QHBoxLayout>(pFirstImageGroup);
    m_pAutoFirstImageLabel = new QLabel(tr("Erste Bildanzeige:"), pPage);
    m_pAutoFirstImageLabel->setFixedWidth(150);
    pFirstImageRow->addWidget(m_pAutoFirstImageLabel);
    m_pAutoFirstImageComboBox = new GUI::CComboBox(pPage);
    m_pAutoFirstImageComboBox->setFixedWidth(300);
    // Stored by index, so the order must stay: the default 1 selects the tone mapping entry.
    m_pAutoFirstImageComboBox->addItem(tr("HDR-Bild"));
    m_pAutoFirstImageComboBox->addItem(tr("Tonemapping/Post-Processing"));
    m_pAutoFirstImageComboBox->setToolTip(OptionsToolTip(tr("Tooltip AutoFirstImage ComboBox")));
    pFirstImageRow->addWidget(m_pAutoFirstImageComboBox);

    auto *pSafeRow = NewGroupLayout<QHBoxLayout>(PagesNewGroup(pPage, tr("Sicherheitsabfragen")));
    // SafetyPromptsWanted reads this box through g_pOptionsWindow and answers true as long as the
    // window or the box does not exist.
    m_pAutoSafeBoxCheckBox =
        newCheckBox(tr("Sicherheitsabfragen immer anzeigen"), tr("Tooltip Sicherheitsabfragen CheckBox"));
    pSafeRow->addWidget(m_pAutoSafeBoxCheckBox);

    auto *pUndoList = NewGroupLayout<QVBoxLayout>(PagesNewGroup(pPage, tr("automatische Undo-Punkte")));
    pUndoList->setSpacing(20);
    m_pAutoUndoRAWCheckBox = newCheckBox(tr("automatischen Undo-Punkt vor der RAW-Entwicklung"),
                                         tr("Tooltip AutoUndoRAW CheckBox"));
    m_pAutoUndoHDRpaintCheckBox = newCheckBox(tr("automatischen Undo-Punkt vor dem HDR-Painter"),
                                              tr("Tooltip AutoUndoHDRpaint CheckBox"));
    m_pAutoUndoStencilCheckBox = newCheckBox(tr("automatischen Undo-Punkt vor der Sensorfehlerkorrektur"),
                                             tr("Tooltip AutoUndoStencil CheckBox"));
    m_pAutoUndoSelectivePaintCheckBox = newCheckBox(tr("automatischen Undo-Punkt vor dem selektiven Zeichnen"),
                                                    tr("Tooltip AutoUndoSelectivePaint CheckBox"));
    // The order of these calls sets the order on screen, and each call moves the box from the page
    // into the group.
    pUndoList->addWidget(m_pAutoUndoRAWCheckBox);
    pUndoList->addWidget(m_pAutoUndoHDRpaintCheckBox);
    pUndoList->addWidget(m_pAutoUndoStencilCheckBox);
    pUndoList->addWidget(m_pAutoUndoSelectivePaintCheckBox);

    auto *pImportRow = NewGroupLayout<QHBoxLayout>(PagesNewGroup(pPage, tr("Bildvorbereitung")));
    m_pAutoRawDevOnImportCheckBox =
        newCheckBox(tr("Bildvorbereitung bei Import anzeigen"), tr("Tooltip BildvorbereitungImport CheckBox"));
    pImportRow->addWidget(m_pAutoRawDevOnImportCheckBox);

    // A group without options yet; it keeps its place in the page.
    QGroupBox *pSaveGroup = PagesNewGroup(pPage, tr("Bildspeicherung"));
    NewGroupLayout<QHBoxLayout>(pSaveGroup);

    QGroupBox *pPoiGroup = PagesNewGroup(pPage, tr("Point of Interest"));
    auto *pPoiRow = NewGroupLayout<QHBoxLayout>(pPoiGroup);
    m_pAutoPOIFullsizeCheckBox = newCheckBox(tr("bei Aktivierung automatisch volle Auflösung aktivieren"),
                                             tr("Tooltip AutoPOIFullsize CheckBox"));
    pPoiRow->addWidget(m_pAutoPOIFullsizeCheckBox);

    // The auto-load option stands above the subfolder option.
    auto *pBatchList =
        NewGroupLayout<QVBoxLayout>(PagesNewGroup(pPage, tr("Bilddatenbrowser / Stapelverarbeitung")));
    pBatchList->setSpacing(20);
    m_pBatchAutoLoadCheckBox =
        newCheckBox(tr("den Bilddatenbrowser automatisch mit dem zuletzt genutzten Verzeichnis starten"),
                    tr("Tooltip BatchAutoLoad CheckBox"));
    m_pBatchRecsursiveCheckBox =
        newCheckBox(tr("im Bilddatenbrowser / Stapelverarbeitung 'Unterordner einbeziehen'' aktivieren"),
                    tr("Tooltip BatchRecursive CheckBox"));
    pBatchList->addWidget(m_pBatchAutoLoadCheckBox);
    pBatchList->addWidget(m_pBatchRecsursiveCheckBox);

    // Built, holding their values, but not offered to the user.
    pFirstImageGroup->setVisible(false);
    // Hidden by itself, as the other three boxes of its group stay on offer. An explicitly hidden
    // widget stays hidden when the page is shown, and the layout closes the gap it would leave.
    m_pAutoUndoHDRpaintCheckBox->setVisible(false);
    pSaveGroup->setVisible(false);
    pPoiGroup->setVisible(false);

    connect(m_pAutoFirstImageComboBox, &QComboBox::currentIndexChanged, this, &OrvOptionsWindow::anythingChanged);
    // The hidden boxes are connected too, as code can still change them. A new box has to be added
    // here as well as to StoredValues and defaultClickedSelective.
    for (QCheckBox *pCheckBox :
         {m_pAutoSafeBoxCheckBox, m_pAutoUndoRAWCheckBox, m_pAutoUndoHDRpaintCheckBox, m_pAutoUndoStencilCheckBox,
          m_pAutoUndoSelectivePaintCheckBox, m_pAutoRawDevOnImportCheckBox, m_pAutoPOIFullsizeCheckBox,
          m_pBatchRecsursiveCheckBox, m_pBatchAutoLoadCheckBox})
        connect(pCheckBox, &QAbstractButton::toggled, this, &OrvOptionsWindow::anythingChanged);
}

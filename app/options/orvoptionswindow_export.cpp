// The page "Export" of the options dialog: the format and naming of an
// exported result and the four external editors, one of which receives it.
// The shared page and group builders of the dialog's pages live here too.

#include "app/options/orvoptionswindow.h"

#include "app/frame/guistyle.h"
#include "app/frame/GUI_ComboBox.h"
#include "app/frame/GUI_LineEdit.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSizePolicy>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QVBoxLayout>

namespace {

// Every page and every group box on it has this width.
constexpr int iPAGE_WIDTH = 798;

} // namespace

QString OrvOptionsWindow::OptionsToolTip(const QString &text)
{
    return GUI::RichToolTip(text);
}

QWidget *OrvOptionsWindow::PagesNewPage(const QString &objectName)
{
    // The tab widget takes the page over; until then it has no parent.
    auto *pPage = new QWidget(nullptr);
    pPage->setObjectName(objectName);
    pPage->setFixedWidth(iPAGE_WIDTH);
    auto *pLayout = new QVBoxLayout(pPage);
    pLayout->setContentsMargins(1, 1, 1, 1);
    pLayout->setSpacing(20);
    pLayout->setSizeConstraint(QLayout::SetFixedSize);
    return pPage;
}

QGroupBox *OrvOptionsWindow::PagesNewGroup(QWidget *page, const QString &title)
{
    auto *pGroup = new QGroupBox(title, page);
    pGroup->setFixedWidth(iPAGE_WIDTH);
    page->layout()->addWidget(pGroup);
    return pGroup;
}

void OrvOptionsWindow::BuildExportPage()
{
    // The page looks like the page "Programm", so it takes the same style rule.
    m_pExportWidget = PagesNewPage(QStringLiteral("properties_program"));
    QWidget *pPage = m_pExportWidget;

    QGroupBox *pGroup = PagesNewGroup(pPage, tr("Externe Programme"));
    auto *pGroupLayout = new QHBoxLayout(pGroup);
    pGroupLayout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    pGroupLayout->setSizeConstraint(QLayout::SetFixedSize);
    auto *pRows = new QVBoxLayout;
    // The editor rows sit tight; the gaps between the blocks are explicit.
    pRows->setSpacing(0);
    pGroupLayout->addLayout(pRows);
    pGroupLayout->addSpacing(100);

    // Format of the exported file, and whether it goes beside the original.
    auto *pFormatRow = new QHBoxLayout;
    m_pExportFormatLabel = new QLabel(tr("Exportformat:"), pPage);
    m_pExportFormatLabel->setFixedWidth(208);
    pFormatRow->addWidget(m_pExportFormatLabel);
    m_pExportFormatComboBox = new GUI::CComboBox(pPage);
    m_pExportFormatComboBox->setFixedWidth(155);
    // The item data are the file extensions; they are never translated.
    m_pExportFormatComboBox->addItem(tr("TIF 8-Bit (*.tif)"), QStringLiteral(".tif"));
    m_pExportFormatComboBox->addItem(tr("Jpeg 8-Bit (*.jpg)"), QStringLiteral(".jpg"));
    m_pExportFormatComboBox->addItem(tr("TIFF 16-Bit (*.tiff)"), QStringLiteral(".tiff"));
    m_pExportFormatComboBox->setCurrentIndex(2);
    m_pExportFormatComboBox->setToolTip(OptionsToolTip(tr("tooltip Exportformat")));
    pFormatRow->addWidget(m_pExportFormatComboBox);
    pFormatRow->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_pExportOriginalPathCheckBox = new QCheckBox(tr("Exportdateien im Originalpfad speichern"), pPage);
    m_pExportOriginalPathCheckBox->setChecked(false);
    m_pExportOriginalPathCheckBox->setToolTip(OptionsToolTip(tr("Tooltip im Originalpfad speichern")));
    pFormatRow->addWidget(m_pExportOriginalPathCheckBox);
    pRows->addLayout(pFormatRow);
    pRows->addSpacing(10);

    // Naming of a file exported beside its original: prefix, suffix and an
    // example of the resulting name.
    auto *pNameRow = new QHBoxLayout;
    pNameRow->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pExportPrefixLabel = new QLabel(tr("Datei-Prefix:"), pPage);
    m_pExportPrefixLabel->setFixedWidth(90);
    pNameRow->addWidget(m_pExportPrefixLabel);
    m_pExportPrefixLineEdit = new GUI::QLineEditExt(pPage);
    m_pExportPrefixLineEdit->setFixedSize(110, 24);
    m_pExportPrefixLineEdit->setContextMenuPolicy(Qt::NoContextMenu);
    m_pExportPrefixLineEdit->setToolTip(OptionsToolTip(tr("Prefix eingeben")));
    m_pExportPrefixLineEdit->setText(QStringLiteral("Export"));
    pNameRow->addWidget(m_pExportPrefixLineEdit);
    pNameRow->addSpacing(20);
    m_pExportSuffixLabel = new QLabel(tr("Datei-Suffix:"), pPage);
    m_pExportSuffixLabel->setFixedWidth(90);
    pNameRow->addWidget(m_pExportSuffixLabel);
    m_pExportSuffixLineEdit = new GUI::QLineEditExt(pPage);
    m_pExportSuffixLineEdit->setFixedSize(110, 24);
    m_pExportSuffixLineEdit->setContextMenuPolicy(Qt::NoContextMenu);
    m_pExportSuffixLineEdit->setToolTip(OptionsToolTip(tr("Suffix eingeben")));
    pNameRow->addWidget(m_pExportSuffixLineEdit);
    pNameRow->addSpacing(20);
    m_pExportExampleLabel = new QLabel(pPage);
    m_pExportExampleLabel->setFixedWidth(210);
    pNameRow->addWidget(m_pExportExampleLabel);
    pRows->addLayout(pNameRow);
    pRows->addSpacing(10);

    // The four external editors; the slots tell the rows apart by the sender.
    m_strExternalName[EXTERNAL_EDITOR] = tr("Bildbearbeiter");
    m_strExternalName[EXTERNAL_EDITOR_CS6] = tr("Bildbearbeiter CS6");
    m_strExternalName[EXTERNAL_EDITOR_LR4] = tr("Bildbearbeiter LR4");
    m_strExternalName[EXTERNAL_EDITOR_ELE11] = tr("Bildbearbeiter ELE11");
    for (int i = 0; i < EXTERNAL_COUNT; ++i) {
        auto *pRow = new QHBoxLayout;
        pRow->setSpacing(10);
        pRow->setContentsMargins(0, 0, 0, 0);
        m_pExternalCheckBox[i] = new QCheckBox(m_strExternalName[i], pPage);
        m_pExternalCheckBox[i]->setFixedWidth(204);
        m_pExternalCheckBox[i]->setChecked(false);
        pRow->addWidget(m_pExternalCheckBox[i]);
        m_pExternalLineEdit[i] = new GUI::QLineEditExt(pPage);
        m_pExternalLineEdit[i]->setFixedSize(400, 24);
        m_pExternalLineEdit[i]->setContextMenuPolicy(Qt::NoContextMenu);
        pRow->addWidget(m_pExternalLineEdit[i]);
        m_pExternalButton[i] = new QPushButton(tr("..."), this);
        m_pExternalButton[i]->setFixedSize(64, 24);
        m_pExternalButton[i]->setToolTip(OptionsToolTip(tr("Programm auswählen")));
        pRow->addWidget(m_pExternalButton[i], 0, Qt::AlignRight | Qt::AlignVCenter);
        pRows->addLayout(pRow);
    }
    m_pExternalLineEdit[EXTERNAL_EDITOR]->setToolTip(OptionsToolTip(tr("EXTERNAL_EDITOR")));

    connect(m_pExportFormatComboBox, &QComboBox::currentIndexChanged, this, &OrvOptionsWindow::anythingChanged);
    // Only the user's click counts here; setting the box in code stays quiet.
    connect(m_pExportOriginalPathCheckBox, &QAbstractButton::clicked, this, &OrvOptionsWindow::anythingChanged);
    connect(m_pExportPrefixLineEdit, &QLineEdit::textChanged, this, &OrvOptionsWindow::anythingChanged);
    connect(m_pExportSuffixLineEdit, &QLineEdit::textChanged, this, &OrvOptionsWindow::anythingChanged);
    for (int i = 0; i < EXTERNAL_COUNT; ++i) {
        connect(m_pExternalCheckBox[i], &QAbstractButton::clicked, this,
                &OrvOptionsWindow::selectExternalCheckboxClicked);
        connect(m_pExternalLineEdit[i], &QLineEdit::textChanged, this, &OrvOptionsWindow::anythingChanged);
        connect(m_pExternalButton[i], &QAbstractButton::clicked, this, &OrvOptionsWindow::selectExternalClicked);
    }
}

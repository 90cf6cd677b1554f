/*
 * Lets the user pick an interface colour from a painted field and choose a bright or dark variant
 * and round or square borders. A press or drag on the field arrives as fractions of its size; the
 * field is repainted for them, and the paint call's result becomes the edited colour and fills the
 * preview. The edited values stay apart from the current ones until the user confirms. Call
 * SetData before each show: showing derives the edited colour anew from the current one but leaves
 * the border choice as it was.
 */
#include "app/tools/orvstyleselectwindow.h"

#include "app/frame/guistyle.h"
#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settingpics.h"

#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QPixmap>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>

namespace {

constexpr char kLabelFrame[] = "QLabel { border-style: solid; border-width: 1px; border-color: black; }";

// The red, green and blue bytes of a colour above this sum ask for the
// bright variant of the field.
constexpr int kBrightSum = 383;

// The top byte is ignored. Grey 0x808080 sums to 384 and is bright, 0x7F7F7F sums to 381 and is
// not.
bool IsBright(int colour)
{
    return ((colour >> 16) & 0xFF) + ((colour >> 8) & 0xFF) + (colour & 0xFF) > kBrightSum;
}

} // namespace

// --- The colour label ----------------------------------------------------------

OrvStyleColorLabel::OrvStyleColorLabel(QWidget *parent) : QLabel(parent)
{
}

OrvStyleColorLabel::~OrvStyleColorLabel() = default;

void OrvStyleColorLabel::mousePressEvent(QMouseEvent *event)
{
    QLabel::mousePressEvent(event);
    reportPosition(event);
}

// Without mouse tracking, which this class does not turn on, Qt sends moves only while a button is
// held, so this follows a drag that began with a press.
void OrvStyleColorLabel::mouseMoveEvent(QMouseEvent *event)
{
    QLabel::mouseMoveEvent(event);
    reportPosition(event);
}

void OrvStyleColorLabel::reportPosition(const QMouseEvent *event)
{
    // Positions past the edges (a drag that leaves the label) stay on the
    // nearest edge, and never reach the field's width or height, one past its
    // last pixel.
    const QPointF position = event->position();
    // On a label 200 wide, x = 50 gives 0.25; x = 200 gives 1.0, clamped to 0.999, and x = -10
    // gives -0.05, clamped to 0.001. Fractions keep the receiver independent of the label's size.
    const float x = static_cast<float>(position.x()) / static_cast<float>(width());
    const float y = static_cast<float>(position.y()) / static_cast<float>(height());
    emit valueSelected(MP_clamp(x, 0.001f, 0.999f), MP_clamp(y, 0.001f, 0.999f));
}

// --- The window ---------------------------------------------------------------

OrvStyleSelectWindow::OrvStyleSelectWindow(QWidget *parent) : OrvInfoDialog(parent)
{
    setWindowTitle(tr("Interface Stil anpassen"));

    auto *column = new QVBoxLayout;
    column->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    m_pMainLayout->addLayout(column);

    auto *group = new QGroupBox(tr("Stil anpassen"), this);
    group->setFixedWidth(550);
    // This layout is installed on the group, so widgets added to it or to its inner layouts become
    // children of the group, despite being created with the window as parent. Qt deletes them
    // along with the window.
    auto *groupLayout = new QVBoxLayout(group);
    column->addWidget(group);

    auto *pictures = new QHBoxLayout;
    groupLayout->addLayout(pictures);
    m_pColorSelectLabel = new OrvStyleColorLabel(this);
    m_pColorSelectLabel->setToolTip(GUI::RichToolTip(tr("Tooltip ColorSelectLabel")));
    m_pColorSelectLabel->setScaledContents(true);
    m_pColorSelectLabel->setFixedSize(kFieldWidth, kFieldHeight);
    m_pColorSelectLabel->setStyleSheet(QString::fromLatin1(kLabelFrame));
    connect(m_pColorSelectLabel, &OrvStyleColorLabel::valueSelected, this, &OrvStyleSelectWindow::styleColorSelected);
    pictures->addWidget(m_pColorSelectLabel, 129);
    // The preview reports its presses too, but nothing listens.
    m_pColorLabel = new OrvStyleColorLabel(this);
    m_pColorLabel->setToolTip(GUI::RichToolTip(tr("Tooltip ColorLabel")));
    m_pColorLabel->setScaledContents(true);
    m_pColorLabel->setFixedSize(kPreviewSize, kPreviewSize);
    m_pColorLabel->setStyleSheet(QString::fromLatin1(kLabelFrame));
    pictures->addWidget(m_pColorLabel, 130);

    auto *boxes = new QHBoxLayout;
    groupLayout->addLayout(boxes);
    m_pBrightCheckBox = new QCheckBox(tr("helles Design"), this);
    m_pBrightCheckBox->setToolTip(GUI::RichToolTip(tr("Tooltip helles Design")));
    m_pBrightCheckBox->setChecked(true);
    // Connected to clicked, which setChecked does not emit. With toggled, setting the box in
    // showEvent would repaint the field at the old pick before the new position is found.
    connect(m_pBrightCheckBox, &QCheckBox::clicked, this, &OrvStyleSelectWindow::brightCheckBoxClicked);
    boxes->addWidget(m_pBrightCheckBox, 0, Qt::AlignLeft | Qt::AlignBottom);
    m_pBorderCheckBox = new QCheckBox(tr("rundes Design"), this);
    m_pBorderCheckBox->setToolTip(GUI::RichToolTip(tr("Tooltip rundes Design")));
    m_pBorderCheckBox->setChecked(true);
    connect(m_pBorderCheckBox, &QCheckBox::clicked, this, &OrvStyleSelectWindow::borderCheckBoxClicked);
    boxes->addWidget(m_pBorderCheckBox, 0, Qt::AlignLeft | Qt::AlignBottom);

    auto *buttons = new QHBoxLayout;
    column->addLayout(buttons);
    buttons->addItem(new QSpacerItem(1, 1, QSizePolicy::MinimumExpanding, QSizePolicy::Fixed));
    m_pConfirmButton = new QPushButton(tr("Übernehmen"), this);
    m_pConfirmButton->setFixedSize(106, 34);
    m_pConfirmButton->setToolTip(GUI::RichToolTip(tr("tooltip Übernehmen")));
    connect(m_pConfirmButton, &QPushButton::clicked, this, &OrvStyleSelectWindow::confirmClicked);
    buttons->addWidget(m_pConfirmButton, 0, Qt::AlignRight | Qt::AlignBottom);
    m_pDiscardButton = new QPushButton(tr("Verwerfen"), this);
    m_pDiscardButton->setFixedSize(106, 34);
    m_pDiscardButton->setToolTip(GUI::RichToolTip(tr("tooltip Verwerfen")));
    connect(m_pDiscardButton, &QPushButton::clicked, this, &OrvStyleSelectWindow::discardClicked);
    buttons->addWidget(m_pDiscardButton, 0, Qt::AlignRight | Qt::AlignBottom);
}

OrvStyleSelectWindow::~OrvStyleSelectWindow() = default;

// Sets the current and the edited values alike, so confirming without a change to the borders
// keeps them. The brightness box and the pictures are left to showEvent, which derives them from
// the colour.
void OrvStyleSelectWindow::SetData(int colour, bool round)
{
    m_iCurrentColor = colour;
    m_iEditedColor = colour;
    m_bCurrentRound = round;
    m_bEditedRound = round;
    m_pBorderCheckBox->setChecked(round);
}

void OrvStyleSelectWindow::showEvent(QShowEvent *event)
{
    // The order matters: the search for the colour's position needs the variant, and
    // updateColorSelectLabel reads the variant from the check box, so the box must be set before
    // it runs.
    const bool bright = IsBright(m_iCurrentColor);
    m_pBrightCheckBox->setChecked(bright);
    MP_UI_getStyleColorSelectPos(kSearchWidth, kSearchHeight, m_iCurrentColor, bright, &m_fPickX, &m_fPickY);
    // Also replaces the edited colour with the one the field yields at the found position, so
    // confirming without a click stores that colour.
    updateColorSelectLabel(m_fPickX, m_fPickY);
    // The window keeps the place it was given, as a plain dialog does.
    QDialog::showEvent(event);
}

void OrvStyleSelectWindow::updateColorSelectLabel(float x, float y)
{
    // The pictures are painted straight into images that own their pixels,
    // so the pixmaps never refer to memory that goes with this call.
    QImage field(kFieldWidth, kFieldHeight, QImage::Format_ARGB32);
    // Paints the field and returns the colour picked at x, y. The row step is passed in pixels,
    // hence the bytes per line divided by the 4 bytes of an ARGB32 pixel.
    m_iEditedColor = MP_UI_paintStyleColorSelect(reinterpret_cast<uint32_t *>(field.bits()), kFieldWidth,
                                                 kFieldHeight, static_cast<int>(field.bytesPerLine() / 4),
                                                 m_pBrightCheckBox->isChecked(), x, y);
    m_pColorSelectLabel->setPixmap(QPixmap::fromImage(field));

    QImage preview(kPreviewSize, kPreviewSize, QImage::Format_ARGB32);
    // Forces the alpha byte to opaque and drops whatever the colour has there: 0x00336699 becomes
    // 0xFF336699. With an alpha of 0 the preview would be transparent.
    preview.fill(0xFF000000u | static_cast<uint32_t>(m_iEditedColor & 0xFFFFFF));
    m_pColorLabel->setPixmap(QPixmap::fromImage(preview));
}

void OrvStyleSelectWindow::styleColorSelected(float x, float y)
{
    // The pick is remembered so that a later change of brightness can repaint at the same place.
    m_fPickX = x;
    m_fPickY = y;
    updateColorSelectLabel(x, y);
}

// The same place in the other variant generally means another colour, so the edited colour is
// renewed together with the pictures.
void OrvStyleSelectWindow::brightCheckBoxClicked()
{
    updateColorSelectLabel(m_fPickX, m_fPickY);
}

void OrvStyleSelectWindow::borderCheckBoxClicked()
{
    m_bEditedRound = m_pBorderCheckBox->isChecked();
}

// Leaves the current values as they were, which is all that discarding needs.
void OrvStyleSelectWindow::discardClicked()
{
    close();
}

void OrvStyleSelectWindow::confirmClicked()
{
    // The values are taken over before the window closes, so they are in place for code that goes
    // on once it has ended. Both buttons end through close(), so the difference between them lies
    // in the current values and not in the way the dialog ends.
    m_iCurrentColor = m_iEditedColor;
    m_bCurrentRound = m_bEditedRound;
    close();
}

void OrvStyleSelectWindow::done(int r)
{
    QDialog::done(r);
}

/*
 * Thumbnails turn a texture index or a picture into a button icon, and the selector lays them out
 * in a grid and reports the chosen texture. A thumbnail keeps what it should show apart from what
 * it last made, and SetIcon runs a maker only when the two types differ. Set and SetFixedSize
 * therefore reset the shown type to force a new icon, while Clear lets an unchanged state pass.
 * The selector builds its grid once, Init assigns the textures, and each resize gives the
 * thumbnails a new side.
 */
#include "app/localedit/SePa_Selector.h"

#include "helper/helper_math.h"
#include "helper/helper_utils.h"
#include "engine/core/MP_calc_display.h"
#include "engine/core/MP_calc_toolviews.h"

#include <QtGui/QPainter>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QVBoxLayout>

#include <vector>

// ---- thumbnail ---------------------------------------------------------------------

CSePa_Thumbnail::CSePa_Thumbnail(bool checkerboard, QWidget *parent) : QPushButton(parent), m_bCheckerboard(checkerboard)
{
    // No picture is made here: both icon types are still eICON_NONE, so SetIcon returns at once
    // until Set or Clear picks a type.
    SetFixedSize(Helper::CSize(iMIN_SIDE, iMIN_SIDE));
}

void CSePa_Thumbnail::SetFixedSize(const Helper::CSize &size)
{
    // An empty or negative size is ignored and the former size stays.
    if (size.width < 1 || size.height < 1)
        return;
    const QSize side(Helper::MathMax(size.width, iMIN_SIDE), Helper::MathMax(size.height, iMIN_SIDE));
    setFixedSize(side);
    setIconSize(side - QSize(iICON_INSET, iICON_INSET));
    // The icon has to be made again for the new size although its type is unchanged; without this
    // reset SetIcon would return early.
    m_eIconTypeShown = eICON_NONE;
    SetIcon();
}

void CSePa_Thumbnail::Set(int textureIdx, bool selected)
{
    // A negative index means no texture, so the thumbnail falls back to its empty look.
    if (textureIdx < 0) {
        Clear();
        return;
    }
    const SIconParam param(textureIdx, selected);
    if (param == m_IconParam)
        return;
    m_IconParam = param;
    m_eIconType = eICON_TEXTURE;
    // Going from one texture to another keeps the type eICON_TEXTURE, so the shown type is reset
    // or the old picture would stay.
    m_eIconTypeShown = eICON_NONE;
    SetIcon();
}

void CSePa_Thumbnail::Set(const Helper::SImageMetric &image)
{
    if (!image.IsValid()) {
        Clear();
        return;
    }
    const SIconParam param(image);
    if (param == m_IconParam)
        return;
    m_IconParam = param;
    m_eIconType = eICON_IMAGE;
    m_eIconTypeShown = eICON_NONE;
    SetIcon();
}

void CSePa_Thumbnail::Clear()
{
    m_IconParam.Clear();
    // The shown type is not reset here, so clearing twice makes the checkerboard only once.
    m_eIconType = m_bCheckerboard ? eICON_CHECKERBOARD : eICON_EMPTY;
    SetIcon();
}

void CSePa_Thumbnail::SetIcon()
{
    if (m_eIconType == m_eIconTypeShown)
        return;
    switch (m_eIconType) {
    case eICON_EMPTY:
        if (!icon().isNull())
            setIcon(QIcon());
        break;
    case eICON_CHECKERBOARD:
        SetCheckerboard();
        break;
    case eICON_IMAGE:
        SetImage();
        break;
    case eICON_TEXTURE:
        SetTexture();
        break;
    case eICON_NONE:
        break;
    }
    // Set even when a maker returned without an icon, so the attempt is not repeated until the
    // content or the size is set again.
    m_eIconTypeShown = m_eIconType;
}

void CSePa_Thumbnail::TakeIcon(const QImage &picture)
{
    // The icon keeps its own copy; the pixel buffers behind the picture are
    // temporary.
    setIcon(QIcon(QPixmap::fromImage(picture.copy())));
    ++m_iIconsMade;
}

void CSePa_Thumbnail::SetCheckerboard()
{
    const QSize size = iconSize();
    // The smallest thumbnail just passes: a side of 20 less the inset of 10 leaves an icon of 10.
    if (size.width() < 10 || size.height() < 10)
        return;
    QImage picture(size, QImage::Format_ARGB32);
    if (Helper::DrawCheckerboard(picture, 8, QColor(0x58, 0x58, 0x58), QColor(0xA8, 0xA8, 0xA8)))
        TakeIcon(picture);
}

void CSePa_Thumbnail::SetTexture()
{
    const QSize size = iconSize();
    if (size.width() < 10 || size.height() < 10 || m_IconParam.iTextureIdx < 0)
        return;
    const int w = size.width();
    const int h = size.height();
    std::vector<uint32_t> pixels(size_t(w) * h);
    if (MP_UI_previewTextureView(w, h, pixels.data(), m_IconParam.iTextureIdx) != 1)
        return; // a texture without data leaves the former icon
    // The image only wraps the vector's memory, so the vector must outlive it; a row is 4 * w
    // bytes without padding.
    QImage picture(reinterpret_cast<uchar *>(pixels.data()), w, h, 4 * w, QImage::Format_ARGB32);
    if (m_IconParam.bSelected) {
        // A two-pixel red frame with a dark line inside it.
        QPainter p(&picture);
        const QColor rings[3] = {QColor(Qt::red), QColor(Qt::red), QColor(0x2E, 0x2E, 0x2E)};
        for (int i = 0; i < 3; ++i) {
            p.setPen(QPen(rings[i], 1));
            // A one-pixel pen covers one pixel more than the rectangle's width. With w = 50 the
            // outer ring has width 49 and covers columns 0 to 49, the third starts at 2 with width
            // 45 and ends at 47.
            p.drawRect(QRect(i, i, w - 1 - 2 * i, h - 1 - 2 * i));
        }
    }
    TakeIcon(picture);
}

void CSePa_Thumbnail::SetImage()
{
    const QSize icon = iconSize();
    const Helper::SImageMetric &image = m_IconParam.Image;
    if (icon.width() < 10 || icon.height() < 10 || !image.IsValid())
        return;
    const QSize target = Helper::MathAdjustAspect(icon, QSize(image.m_Size));
    // A picture so elongated that a side of its thumbnail vanishes shows
    // nothing.
    if (target.width() < 1 || target.height() < 1)
        return;
    const int w = target.width();
    const int h = target.height();
    // Three 16-bit channels a pixel, converted to one 32-bit value a pixel below because the icon
    // is built from ARGB32.
    std::vector<uint16_t> rgb(size_t(w) * h * 3);
    std::vector<uint32_t> argb(size_t(w) * h);
    MP_MT_zoomPreviewPicture(image.m_pBuffer, rgb.data(), float(w), float(h), float(w), float(image.m_Size.width),
                             float(image.m_Size.height), 0.0f, 0.0f, float(image.m_Size.width),
                             float(image.m_Size.height));
    MP_UI_ConvertRGB48toARGB8888(w, h, rgb.data(), argb.data());
    TakeIcon(QImage(reinterpret_cast<uchar *>(argb.data()), w, h, 4 * w, QImage::Format_ARGB32));
}

// ---- selector ----------------------------------------------------------------------

CSePa_Selector::CSePa_Selector(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(iSPACING, iSPACING, iSPACING, iSPACING);
    // Both counts must be set before CreateGrid reads them; 8 x 8 gives 64 places, as many as
    // there are textures from 800 to 863.
    m_iRows = Helper::MathRound(8.0f);
    m_iColumns = Helper::MathRound(8.0f);
    CreateGrid();
}

void CSePa_Selector::CreateGrid()
{
    if (m_iRows < 1 || m_iColumns < 1)
        return;
    auto *holder = new QWidget();
    // The holder may not grow beyond its size hint, so spare room stays around the grid and the
    // alignment can centre it.
    holder->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    layout()->addWidget(holder);
    layout()->setAlignment(holder, Qt::AlignHCenter | Qt::AlignVCenter);
    auto *grid = new QGridLayout(holder);
    grid->setSpacing(iSPACING);
    m_vThumbnails.clear();
    for (int r = 0; r < m_iRows; ++r)
        for (int c = 0; c < m_iColumns; ++c) {
            // Created without a parent; adding it to the grid makes the holder its parent and
            // owner.
            auto *thumbnail = new CSePa_Thumbnail(false, nullptr);
            // Taken before the append, so it is the thumbnail's own position, which the lambda
            // keeps by value.
            const int index = int(m_vThumbnails.size());
            m_vThumbnails.append(thumbnail);
            grid->addWidget(thumbnail, r, c);
            connect(thumbnail, &QPushButton::released, this, [this, index] { OnThumbnailSelected(index); });
        }
}

void CSePa_Selector::Init(int selectedTextureIdx)
{
    for (int i = 0; i < m_vThumbnails.size(); ++i) {
        const int t = iFIRST_TEXTURE + i;
        if (t <= iLAST_TEXTURE) {
            // Set skips unchanged thumbnails, so moving the selection from 805 to 810 remakes just
            // those two icons.
            m_vThumbnails[i]->Set(t, t == selectedTextureIdx);
            m_vThumbnails[i]->setEnabled(true);
        } else {
            m_vThumbnails[i]->Clear();
            m_vThumbnails[i]->setEnabled(false);
        }
    }
}

void CSePa_Selector::ResizeGrid()
{
    const QRect contents = contentsRect().marginsRemoved(layout()->contentsMargins());
    const int w = contents.width();
    const int h = contents.height();
    if (w <= 0 || h <= 0 || m_iRows < 1 || m_iColumns < 1)
        return;
    // For 800 x 800 free pixels a cell is 100 and the side 82; eight sides and seven gaps take
    // 782, so the grid fits. A side below 20 is raised to 20 by SetFixedSize.
    const int side = Helper::MathMin(w / m_iColumns, h / m_iRows) - iSPACING;
    if (side > 0)
        for (CSePa_Thumbnail *t : m_vThumbnails)
            t->SetFixedSize(Helper::CSize(side, side));
}

void CSePa_Selector::resizeEvent(QResizeEvent *event)
{
    ResizeGrid();
    QWidget::resizeEvent(event);
}

void CSePa_Selector::OnThumbnailSelected(int iIdx)
{
    // The texture is read from the thumbnail itself, so it is the one last set there; the close
    // signal follows even for an index out of range.
    if (iIdx >= 0 && iIdx < m_vThumbnails.size())
        emit SigTextureSelected(m_vThumbnails[iIdx]->IconParam().iTextureIdx);
    emit SigClose();
}

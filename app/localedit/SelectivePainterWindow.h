#pragma once
// What the parts of the selective painter (containers, painter, storage)
// need of their window and, through it, of the main window: one narrow
// interface. The painter window implements it; tests use a small fake.

#include "helper/helper_types.h"

#include <QtCore/QString>
#include <QtGui/QColor>

class CSePa_MaskContainer;
class CSePa_ImageContainer;
class CSePa_Painter;
class CSePa_PaintParam;

class ISelectivePainterWindow
{
public:
    // The update flags: none repaints the picture only; build the composite
    // picture anew; build the radar's picture anew; move the brush with the
    // pointer (drawing modes); move the pick preview with the pointer (pick
    // mode); repaint only the region the brush touched.
    enum EUpdate : quint32
    {
        eUPDATE_REPAINT = 0,
        eUPDATE_IMAGE = 0x01,
        eUPDATE_RADAR = 0x02,
        eUPDATE_BRUSH = 0x04,
        eUPDATE_PICK = 0x08,
        eUPDATE_PARTIAL = 0x10,
    };

    virtual ~ISelectivePainterWindow() = default;

    // The window's parts.
    virtual CSePa_MaskContainer &MaskContainer() = 0;
    virtual CSePa_ImageContainer &ImageContainer() = 0;
    virtual CSePa_Painter &Painter() = 0;
    // The brush and pick settings of the paint controls.
    virtual const CSePa_PaintParam &GetPaintParam() const = 0;
    // The mask colour of the mask display controls.
    virtual QColor GetMaskColor() const = 0;
    // The post-processing result the window paints over, and the merged
    // picture before post-processing (RGB48, invalid when none).
    virtual Helper::SImageMetric GetSourceImage() const = 0;
    virtual Helper::SImageMetric GetHDRImage() const = 0;

    // The main window's picture services.
    // The chosen picture file, or an empty text when cancelled.
    virtual QString ImageFileDialog() = 0;
    // The picture scaled to width x height as (R + G + B) / 3 per pixel into
    // target: 0, -1 (cannot be loaded), -2 (null target), -7 (a side below
    // 1), -8 (empty path); the target is written only on 0.
    virtual int LoadImageToGrey16Buffer(const QString &path, int width, int height, unsigned short *target) = 0;
    // Asks for a file and writes the mask as a grey picture.
    virtual void SaveGrey16BufferToImage(int width, int height, const unsigned short *data) = 0;
};

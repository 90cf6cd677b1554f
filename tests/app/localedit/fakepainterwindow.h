#pragma once
// A stand-in for the selective painter window: it owns the containers, the
// painter and the paint settings, and holds two 600 x 400 pictures (the
// post-processing result and the merged picture before it).

#include "app/localedit/SePa_ImageContainer.h"
#include "app/localedit/SePa_MaskContainer.h"
#include "app/localedit/SePa_Painter.h"
#include "app/localedit/SelectivePainterWindow.h"

#include <QtCore/QStringList>

#include <random>
#include <vector>

class CFakePainterWindow : public ISelectivePainterWindow
{
public:
    explicit CFakePainterWindow(int width = 600, int height = 400)
        : m_Width(width), m_Height(height), m_Source(static_cast<size_t>(width) * height * 3),
          m_HDR(static_cast<size_t>(width) * height * 3), m_Masks(this), m_Images(this), m_Painter(this)
    {
        // A picture with soft gradients and one hard edge down the middle.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c) {
                    const size_t i = (static_cast<size_t>(y) * width + x) * 3 + c;
                    m_Source[i] = static_cast<uint16_t>((x < width / 2 ? 12000 : 46000) + 30 * y + 1500 * c);
                    m_HDR[i] = static_cast<uint16_t>(20000 + 40 * x + 700 * c);
                }
        m_Param.Init(1.0f);
    }

    // Creates the masks at the picture size and opens the painter as the
    // window does when it is shown.
    void Open()
    {
        m_Masks.tCreateMasks(Helper::CSize(m_Width, m_Height));
        m_Images.tCreateImages(Helper::CSize(m_Width, m_Height));
        m_Masks.tInit();
        m_Images.tInit();
        m_Painter.tInit();
    }

    CSePa_MaskContainer &MaskContainer() override { return m_Masks; }
    CSePa_ImageContainer &ImageContainer() override { return m_Images; }
    CSePa_Painter &Painter() override { return m_Painter; }
    const CSePa_PaintParam &GetPaintParam() const override { return m_Param; }
    QColor GetMaskColor() const override { return m_MaskColour; }
    Helper::SImageMetric GetSourceImage() const override
    {
        return Helper::SImageMetric(const_cast<uint16_t *>(m_Source.data()), Helper::CSize(m_Width, m_Height));
    }
    Helper::SImageMetric GetHDRImage() const override
    {
        return Helper::SImageMetric(const_cast<uint16_t *>(m_HDR.data()), Helper::CSize(m_Width, m_Height));
    }
    QString ImageFileDialog() override
    {
        ++m_iDialogs;
        return m_strDialogAnswer;
    }
    int LoadImageToGrey16Buffer(const QString &path, int width, int height, unsigned short *target) override
    {
        m_LoadedPaths.append(path);
        if (m_iLoadResult == 0)
            std::fill(target, target + static_cast<size_t>(width) * height, m_usLoadValue);
        return m_iLoadResult;
    }
    void SaveGrey16BufferToImage(int width, int height, const unsigned short *) override
    {
        m_SavedSizes.append(QSize(width, height));
    }

    int m_Width, m_Height;
    std::vector<uint16_t> m_Source, m_HDR;
    CSePa_PaintParam m_Param;
    QColor m_MaskColour = QColor(255, 128, 0);
    QString m_strDialogAnswer;
    int m_iDialogs = 0;
    int m_iLoadResult = 0;
    unsigned short m_usLoadValue = 40000;
    QStringList m_LoadedPaths;
    QList<QSize> m_SavedSizes;

    CSePa_MaskContainer m_Masks;
    CSePa_ImageContainer m_Images;
    CSePa_Painter m_Painter;
};

// Enables the dormant sub-types (all twelve standard effects, the four
// composite and sixteen texture slots) for its lifetime.
class CAllSubTypesEnabled
{
public:
    CAllSubTypesEnabled()
    {
        using D = CSePa_MaskDescription;
        std::vector<D::ESubType> standard, composite, texture;
        for (int i = 0; i < 12; ++i)
            standard.push_back(static_cast<D::ESubType>(i));
        for (int i = 0; i < 4; ++i)
            composite.push_back(static_cast<D::ESubType>(D::eSUBTYPE_COMPOSITE_FIRST + i));
        for (int i = 0; i < 16; ++i)
            texture.push_back(static_cast<D::ESubType>(D::eSUBTYPE_TEXTURE_FIRST + i));
        D::sOverrideSubTypes(standard, composite, texture);
    }
    ~CAllSubTypesEnabled() { CSePa_MaskDescription::sRestoreSubTypes(); }
    CAllSubTypesEnabled(const CAllSubTypesEnabled &) = delete;
    CAllSubTypesEnabled &operator=(const CAllSubTypesEnabled &) = delete;
};

inline CSePa_MaskDescription StandardMask(int slot)
{
    return CSePa_MaskDescription(CSePa_MaskDescription::eTYPE_STANDARD, static_cast<unsigned int>(slot));
}

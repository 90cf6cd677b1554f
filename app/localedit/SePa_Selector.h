#pragma once
// The texture selector of the selective painter window and its thumbnails.
// A thumbnail is a push button showing one small picture (an engine
// texture, an RGB48 picture, the grey checkerboard or nothing), made anew
// only when what it should show changes. The selector is the 8 x 8 grid of
// the effect textures 800 to 863 that fills the central area while a texture
// mask's texture is chosen.

#include "helper/helper_types.h"

#include <QtCore/QVarLengthArray>
#include <QtWidgets/QPushButton>

class CSePa_Thumbnail : public QPushButton
{
    Q_OBJECT
public:
    enum EIconType
    {
        eICON_NONE = 0,
        eICON_EMPTY = 1,
        eICON_CHECKERBOARD = 2,
        eICON_IMAGE = 3,
        eICON_TEXTURE = 4,
    };

    struct SIconParam
    {
        SIconParam() { Clear(); }
        SIconParam(int textureIdx, bool selected)
        {
            Clear();
            iTextureIdx = textureIdx;
            bSelected = selected;
        }
        explicit SIconParam(const Helper::SImageMetric &image)
        {
            Clear();
            Image = image;
        }
        void Clear()
        {
            bSelected = false;
            iTextureIdx = -1;
            Image.Reset();
        }
        bool operator==(const SIconParam &o) const
        {
            return bSelected == o.bSelected && iTextureIdx == o.iTextureIdx && Image == o.Image;
        }
        bool operator!=(const SIconParam &o) const { return !(*this == o); }

        bool bSelected;
        int iTextureIdx;
        Helper::SImageMetric Image;
    };

    // The smallest side of a thumbnail; its icon is 10 pixels smaller.
    static constexpr int iMIN_SIDE = 20;
    static constexpr int iICON_INSET = 10;

    CSePa_Thumbnail(bool checkerboard, QWidget *parent);

    void SetFixedSize(const Helper::CSize &size);
    void Set(int textureIdx, bool selected);
    void Set(const Helper::SImageMetric &image);
    void Clear();

    EIconType IconTypeShown() const { return m_eIconTypeShown; }
    EIconType IconType() const { return m_eIconType; }
    const SIconParam &IconParam() const { return m_IconParam; }
    // How many icons the thumbnail has made so far; the lazy making is
    // visible through it.
    int IconsMade() const { return m_iIconsMade; }

private:
    void SetIcon();
    void SetTexture();
    void SetImage();
    void SetCheckerboard();
    void TakeIcon(const QImage &picture);

    bool m_bCheckerboard;
    EIconType m_eIconTypeShown = eICON_NONE;
    EIconType m_eIconType = eICON_NONE;
    SIconParam m_IconParam;
    int m_iIconsMade = 0;
};

class CSePa_Selector : public QWidget
{
    Q_OBJECT
public:
    static constexpr int iFIRST_TEXTURE = 800;
    static constexpr int iLAST_TEXTURE = 863;
    static constexpr int iSPACING = 18;

    explicit CSePa_Selector(QWidget *parent = nullptr);

    void Init(int selectedTextureIdx);
    int Count() const { return int(m_vThumbnails.size()); }
    CSePa_Thumbnail *Thumbnail(int i) const { return m_vThumbnails[i]; }

signals:
    void SigTextureSelected(int iTextureIdx);
    void SigClose();

public slots:
    void OnThumbnailSelected(int iIdx);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void CreateGrid();
    void ResizeGrid();

    int m_iRows;
    int m_iColumns;
    QVarLengthArray<CSePa_Thumbnail *, 256> m_vThumbnails;
};

#pragma once
// The texture selector: a modal dialog that offers the texture slots of a
// slider's range as thumbnails the engine renders, marks the slider's current
// texture, and closes as soon as a thumbnail is pressed. Show returns the
// pressed slot, or the slider's value when the dialog closed without a
// choice (or was not shown).
//
// The grid geometry depends on nothing but the screen size (GridsForArea,
// GridIndexFor), so it is the same for a test as on the user's screen.

#include "helper/helper_buffers.h"

#include <QtCore/QSize>
#include <QtWidgets/QDialog>

#include <array>

class OrvSlider;
class QButtonGroup;
class QPushButton;
class QShowEvent;
class QVBoxLayout;

// The geometry of one grid of thumbnails.
struct SGridData
{
    SGridData() { Reset(); }

    // At most 10 columns and 5 rows; the thumbnail is the largest square that
    // fits area / (columns, rows) less the frame on either side. A grid whose
    // columns, rows or thumbnail would be 0 or less stays reset (capacity 0).
    void Set(int columns, int rows, int frame, const QSize &area);
    void Reset();

    int GetNumX() const { return m_iNumX; }
    int GetNumY() const { return m_iNumY; }
    int MaxThumbnails() const { return m_iNumX * m_iNumY; }
    QSize GetThumbnailSize() const { return {m_iThumbnailSize, m_iThumbnailSize}; }
    // The size of a button: the thumbnail with its frame on every side.
    QSize GetFrameSize() const
    {
        return {m_iThumbnailSize + 2 * m_iFrameSize, m_iThumbnailSize + 2 * m_iFrameSize};
    }
    QSize GetGridSize() const
    {
        return {m_iNumX * GetFrameSize().width(), m_iNumY * GetFrameSize().height()};
    }

    int m_iNumX;
    int m_iNumY;
    int m_iThumbnailSize;
    int m_iFrameSize;
};

class CTextureSelector : public QDialog
{
    Q_OBJECT

public:
    static constexpr float fWINDOW_SCALE = 0.7f;
    static constexpr unsigned int uiGRID_COUNT = 17;
    static constexpr int iROWS = 5;
    static constexpr int iCOLUMNS = 10;
    using Grids = std::array<SGridData, uiGRID_COUNT>;

    explicit CTextureSelector(QWidget *parent = nullptr);
    ~CTextureSelector() override;

    // Offers the slots of the slider's range; the chosen slot, or the
    // slider's value when nothing was chosen or the range cannot be shown.
    int Show(const OrvSlider *slider);

    // The room for the thumbnails on a screen of that size.
    static QSize AreaForScreen(const QSize &screen);
    // The 17 grids for that room.
    static Grids GridsForArea(const QSize &area);
    // The smallest grid that holds count thumbnails; the last one when none
    // does.
    static unsigned int GridIndexFor(const Grids &grids, int count);

    bool ParameterValid() const;
    unsigned int GetGridIdx(int count) const { return GridIndexFor(m_Grids, count); }
    const SGridData &GetGridData() const;
    void SetupGrids() { m_Grids = GridsForArea({m_iAreaWidth, m_iAreaHeight}); }
    void CreateGrid(QVBoxLayout *layout);
    void RemoveThumbnails();
    void SetThumbnails();

    // The screen Show takes its size from; the default screen when empty.
    // For tests.
    QSize m_ScreenOverride;

    unsigned int m_uiGridIdx = 0;
    int m_iAreaWidth = 0;
    int m_iAreaHeight = 0;
    int m_iValue = -1;
    int m_iMin = -1;
    int m_iMax = -1;
    int m_iCount = 0;
    Helper::CGrowingBuffer<unsigned int> m_PixelBuffer;
    Grids m_Grids;
    QPushButton *m_pThumbnailButtons[iROWS][iCOLUMNS];
    QButtonGroup *m_pButtonGroup = nullptr;

public slots:
    void OnTextureSelected(int iTextureIdx);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QSize ScreenSize() const;
};

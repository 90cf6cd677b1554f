#pragma once
// The region-shape view: the picture area of the region-geometry editor. It
// shows the current result picture as the engine renders it at the view's
// size with the combined mask of the shapes, holds the 32 shapes of one
// geometry parameter, routes the pointer to them, paints their overlays and
// offers the operations on the list of shapes. It asks its editor whether
// shapes are shown, in which display mode and how strongly.

#include "app/crop/geometry.h"
#include "app/frame/GUI_BaseLabel.h"
#include "helper/helper_buffers.h"
#include "helper/helper_types.h"

#include <QtCore/QSize>

#include <array>

class CGeometryPainter;
class OrvPositionPicker;

class CGeometryLabel : public GUI::CBaseLabel
{
    Q_OBJECT

public:
    static constexpr unsigned int kGeometries = 32;
    static constexpr unsigned int kValues = kGeometries * SGeometryData::kRecordSize;
    // No slot: every bit set; callers test a slot for being above 31.
    static constexpr unsigned int kNone = 0xffffffffu;
    // Space between the widget's edge and the picture.
    static constexpr int kBorder = 5;
    static constexpr float kCyclePeriod = 2000.0f;
    enum EDisplayMode : unsigned int { eDISPLAY_NONE = 0, eDISPLAY_SELECTED = 1, eDISPLAY_ALL = 2 };

    explicit CGeometryLabel(CGeometryPainter *pParent);
    ~CGeometryLabel() override;

    void Reset();

    // Queries.
    unsigned int GetNumGeometries() const;
    bool IsGeometryInUse() const;
    unsigned int GetUnusedGeometry() const;
    bool IsGeometryUnused() const;
    unsigned int GetHighestUsedGeometry() const;
    unsigned int GetSelectedGeometry() const;
    bool IsGeometrySelected() const;
    const Helper::SRangedRect<int> &GetImageFrame() const { return m_rcImageFrame; }
    const Helper::SRangedRect<int> &GetFrame() const { return m_rcFrame; }
    bool IsHittingFrame(const QPoint &p) const;
    bool ShowGeometries() const;
    unsigned int DisplayGeometriesMode() const;
    float DisplayGeometriesIntensity() const;
    float CycleTime() const { return m_fCycleTime; }
    QSize WorkingSize() const { return m_WorkingSize; }
    CGeometry *Geometry(unsigned int slot) const { return slot < kGeometries ? m_Geometries[slot] : nullptr; }
    // The 256 values last handed to the engine.
    const float *Values() const { return m_fValues; }

    // Commands.
    void SetWorkingSize(const QSize &size) { m_WorkingSize = size; }
    void DeselectGeometries();
    void SelectGeometry(unsigned int slot);
    void SelectOther(bool bNext);
    void AddGeometry(bool bPositive);
    void DuplicateSelectedGeometry();
    void DeleteSelectedGeometry();
    void InvertGeometry(unsigned int slot);
    void InvertSelectedGeometry();
    void InvertAll();
    void GetGeometries(OrvPositionPicker *pPicker) const;
    void SetGeometries(const OrvPositionPicker *pPicker);
    // One record for the whole run: reset at each call, then the selected
    // shape's values (it stays reset without a selection).
    const SGeometryData &GetSelectedData() const;
    void SetSelectedData(const SGeometryData &data);
    void Update();
    void OnTimer(float fMilliseconds);

signals:
    void SigUpdate();

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    bool HasPicture() const;

    CGeometryPainter *m_pPainter;
    float m_fCycleTime = 0.0f;
    QSize m_WorkingSize{-1, -1};
    Helper::CGrowingBuffer<unsigned int> m_PictureBuffer;
    Helper::SRangedRect<int> m_rcFrame;
    Helper::SRangedRect<int> m_rcImageFrame;
    std::array<CGeometry *, kGeometries> m_Geometries{};
    float m_fValues[kValues] = {};
};

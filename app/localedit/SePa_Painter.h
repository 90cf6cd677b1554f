#pragma once
// The editing core of the selective painter: the edit mode, brush dabs on
// the selected mask, picks and fills, the selective-painting data block and
// the window's result picture computed through the engine.

#include "helper/helper_buffers.h"
#include "helper/helper_types.h"
#include "engine/core/MP_calc_spbrush.h"
#include "engine/core/MP_calc_spdata.h"

#include <QtCore/QObject>
#include <QtGui/QImage>

class ISelectivePainterWindow;

// One computed brush: its size, position and picture.
struct SSePa_Brush
{
    SSePa_Brush() { Reset(); }
    void Reset();
    void Set(const Helper::CPoint &view, const Helper::CPoint &imagePoint, int size, float sizeRel,
             const QImage &picture);
    bool IsValid() const;

    int iSize = 0;          // diameter in image pixels
    float fSizeRel = 0.0f;  // relative to the 1024-pixel brush window
    Helper::CPoint ptView;  // pointer position in the painting view
    Helper::CPoint ptImage; // the same in image pixels
    QImage image;
    bool bValid = false;
};

// The brush and pick settings of the paint controls, as relative values.
class CSePa_PaintParam
{
public:
    // What a pick compares: the colour or the luminance around the point.
    enum EPickMode : int
    {
        ePICK_NONE = 0,
        ePICK_COLOUR = 1,
        ePICK_LUMINANCE = 2,
    };
    // How the brush is shaped: by rays or by a fill, both stopping at edges.
    enum EBrushMode : int
    {
        eBRUSH_NONE = 0,
        eBRUSH_RAY_CAST = kSPBrushRayCast,
        eBRUSH_FILL = kSPBrushFill,
    };

    struct SParam
    {
        void Reset() { *this = SParam(); }
        EPickMode ePickMode = ePICK_NONE;
        EBrushMode eBrushMode = eBRUSH_NONE;
        int iBrushSize = 0;
        float fBrushSizeRel = 0.0f;
        float fOpacity = 0.0f;
        float fEdgeDetect = 0.0f;
        float fSoftness = 0.0f;
        float fTolerance = 0.0f;
    };

    CSePa_PaintParam() { Reset(); }
    void Reset();
    // The largest brush: clamp(round(x x 1024), 2, 1024).
    void Init(float x);
    void SetBrushSizeRel(float v);
    void SetOpacityRel(float v);
    void SetEdgeDetectRel(float v);
    void SetSoftnessRel(float v);
    void SetToleranceRel(float v);
    void EnableRayCast(bool on) { m_bRayCast = on; }
    void EnablePickLuminance(bool on) { m_bPickLuminance = on; }
    int GetBrushSize() const;
    SParam GetParam() const;

    Helper::SRange<int> m_BrushSizeRange;
    Helper::SRange<float> m_OpacityRange;
    Helper::SRange<float> m_EdgeDetectRange;
    Helper::SRange<float> m_SoftnessRange;
    Helper::SRange<float> m_ToleranceRange;
    bool m_bRayCast = false;
    bool m_bPickLuminance = false;
    float m_fBrushSizeRel = 0.495f;
    float m_fOpacityRel = 0.5f;
    float m_fEdgeDetectRel = 0.5f;
    float m_fSoftnessRel = 0.5f;
    float m_fToleranceRel = 0.5f;
};

class CSePa_Painter : public QObject
{
    Q_OBJECT
public:
    enum EMode
    {
        eNone = 0,
        eAdd = 1,
        eAddClip = 2,
        eSubtract = 3,
        eSubtractClip = 4,
        eSmooth = 5,
        ePick = 6,
        eFill = 7,
    };

    explicit CSePa_Painter(ISelectivePainterWindow *painter);
    ~CSePa_Painter() override;

    void SetActive(EMode mode) { m_eMode = mode; }
    EMode Mode() const { return m_eMode; }
    bool IsDrawMode() const { return m_eMode >= eAdd && m_eMode <= eSmooth; }
    bool IsPickMode() const { return m_eMode == ePick; }
    bool IsFillMode() const { return m_eMode == eFill; }
    // A stroke runs between BeginDrawBlock and EndDrawBlock.
    bool IsDrawBlockOpen() const { return m_iBlock == 1; }
    const SSePa_Brush &GetBrush() const { return IsDrawMode() ? m_Brush : m_EmptyBrush; }
    Helper::SImageMetric GetDestImage();

    // CSePa_ExceptionMasksNotAvailable without masks, CExceptionInvalidParameter
    // when the pictures are missing or differ in size.
    void tInit();
    void Exit();
    void Reset();
    void ResetData() { m_Data.Reset(); }

    void BeginDrawBlock();
    void BeginPickBlock();
    void BeginFillBlock();
    bool EndDrawBlock();
    bool EndPickBlock();
    bool EndFillBlock();

    void GenerateBrush(const Helper::CPoint &view, const Helper::CPoint &imagePoint);
    int MinAddDistance() const;
    bool IsPositionAvailable(const Helper::CPoint &p) const;
    void CommitBrush();
    void Fill(const Helper::CPoint &p);
    void Pick(const Helper::CPoint &p, bool overlay);

    void PrepareData(bool internal);
    // Returns the engine's result (MP_SUCCESS ... ), also written as a
    // diagnostic line.
    int CalcResult(const SSePa_Brush &brush);

    SSePa_Data &Data() { return m_Data; }
    const SSePa_Data &Data() const { return m_Data; }
    unsigned int CommittedDabs() const { return m_uiCommitted; }
    const Helper::CPoint &LastCommitted() const { return m_ptLastCommitted; }

    // The picture margin of the last committed dab's softness blur: the one
    // dab recompute and the mask picture widen the brush area by it.
    int SoftnessReach() const;

signals:
    void SigUpdate(quint32 flags);

private:
    bool BeginBlock(int block, const char *name);
    // The engine's brush at an image point with the paint controls' settings.
    void CalcBrushAt(const Helper::CPoint &point, const Helper::SImageMetric &source) const;
    // Applies the engine's brush as a dab at the brush's image point.
    void ApplyDab(const SSePa_Brush &brush);

    ISelectivePainterWindow *m_pSelectivePainter;
    EMode m_eMode = eNone;
    int m_iBlock = 0;
    bool m_bMaskInactive = false;
    unsigned int m_uiCommitted = 0;
    Helper::CPoint m_ptLastCommitted{-1, -1};
    SSePa_Data m_Data;
    SSePa_Brush m_Brush;
    SSePa_Brush m_EmptyBrush;
    Helper::CRGB48Buffer m_DestImage;
    Helper::CARGB32Buffer m_BrushPicture;
};

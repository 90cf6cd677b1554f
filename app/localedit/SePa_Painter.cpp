/*
 * Edits the selected mask by brush, fill or pick and has the engine work the mask slots into a
 * copy of the source picture. An edit runs as a block: the Begin call saves the mask for undo and
 * sets m_iBlock, CommitBrush(), Fill() or Pick() changes mask pixels, and the End call
 * recalculates the picture through CalcResult(). GenerateBrush() must come before CommitBrush(),
 * because the brush shape lives in the engine and the mask calls stamp the shape calculated last.
 * Settings are kept as relative values from 0 to 1 and become real values in GetParam().
 */
#include "app/localedit/SePa_Painter.h"

#include "helper/helper_math.h"
#include "app/localedit/SePa_Exceptions.h"
#include "app/localedit/SePa_ImageContainer.h"
#include "app/localedit/SePa_MaskContainer.h"
#include "app/localedit/SelectivePainterWindow.h"
#include "engine/core/MP_calc_display.h"
#include "engine/core/MP_calc_spbrush.h"
#include "engine/core/MP_calc_speffects.h"
#include "engine/core/MP_calc_spmask.h"

#include <cmath>
#include <cstdio>
#include <cstring>

using Desc = CSePa_MaskDescription;

// --- SSePa_Brush ---------------------------------------------------------------

void SSePa_Brush::Reset()
{
    iSize = 0;
    fSizeRel = 0.0f;
    // Negative coordinates mean "no position"; IsValid() tests for them as well as for bValid.
    ptView = Helper::CPoint(-1, -1);
    ptImage = Helper::CPoint(-1, -1);
    image = QImage();
    bValid = false;
}

void SSePa_Brush::Set(const Helper::CPoint &view, const Helper::CPoint &imagePoint, int size, float sizeRel,
                      const QImage &picture)
{
    // Clears the fields before the references are read, so the arguments must not refer to this
    // brush's own points or image.
    Reset();
    ptView = view;
    ptImage = imagePoint;
    iSize = size;
    fSizeRel = sizeRel;
    image = picture;
    bValid = true;
}

bool SSePa_Brush::IsValid() const
{
    // A brush whose view point is negative is invalid even if its image point lies within the
    // picture. CalcResult() takes an invalid brush as "no area limit", so this test also decides
    // between a partial and a full calculation.
    return bValid && iSize > 0 && fSizeRel > 0.0f && ptView.x >= 0 && ptView.y >= 0 && ptImage.x >= 0 &&
           ptImage.y >= 0 && !image.isNull();
}

// --- CSePa_PaintParam ----------------------------------------------------------

void CSePa_PaintParam::Reset()
{
    // Until Init() sets the upper end, the range is a single value and GetBrushSize() gives 2 for
    // every slider position.
    m_BrushSizeRange.Set(2, 2);
    m_OpacityRange.Set(0.0f, 1.0f);
    m_EdgeDetectRange.Set(0.0f, 1.0f);
    m_SoftnessRange.Set(0.0f, 1.0f);
    m_ToleranceRange.Set(0.0f, 1.0f);
    m_bRayCast = false;
    m_bPickLuminance = false;
    m_fBrushSizeRel = 0.495f;
    m_fOpacityRel = 0.5f;
    m_fEdgeDetectRel = 0.5f;
    m_fSoftnessRel = 0.5f;
    m_fToleranceRel = 0.5f;
}

void CSePa_PaintParam::Init(float x)
{
    // x is the largest brush as a share of 1024 pixels: 0.25 gives the range 2 to 256. The clamp
    // keeps the upper end from falling below the lower one, so 0.001, which rounds to 1, still
    // gives 2.
    m_BrushSizeRange.Set(2, Helper::MathClamp(Helper::MathRound(x * 1024.0f), 2, 1024));
    std::printf("CSePa_BrushParam::Init() -> Brush size: %d - %d\n", m_BrushSizeRange.Min(), m_BrushSizeRange.Max());
}

namespace {
// NaN is caught first because its comparisons are all false, so a clamp cannot be relied on to
// bring it into range.
float Unit(float v) { return std::isnan(v) ? 0.0f : Helper::MathClamp(v, 0.0f, 1.0f); }
} // namespace

void CSePa_PaintParam::SetBrushSizeRel(float v)
{
    std::printf("CSePa_PaintParam::SetBrushSizeRel() -> %f\n", static_cast<double>(v));
    m_fBrushSizeRel = Unit(v);
}
void CSePa_PaintParam::SetOpacityRel(float v) { m_fOpacityRel = Unit(v); }
void CSePa_PaintParam::SetEdgeDetectRel(float v) { m_fEdgeDetectRel = Unit(v); }
void CSePa_PaintParam::SetSoftnessRel(float v) { m_fSoftnessRel = Unit(v); }
void CSePa_PaintParam::SetToleranceRel(float v) { m_fToleranceRel = Unit(v); }

int CSePa_PaintParam::GetBrushSize() const
{
    // The relative size is a position within the range, not a share of 1024: with the range 2 to
    // 1024, 0.5 gives 2 + 0.5 * 1022 = 513.
    return Helper::MathLerp<int>(m_BrushSizeRange.Min(), m_BrushSizeRange.Max(), m_fBrushSizeRel);
}

CSePa_PaintParam::SParam CSePa_PaintParam::GetParam() const
{
    SParam p;
    p.ePickMode = m_bPickLuminance ? ePICK_LUMINANCE : ePICK_COLOUR;
    p.eBrushMode = m_bRayCast ? eBRUSH_RAY_CAST : eBRUSH_FILL;
    p.iBrushSize = GetBrushSize();
    // Unlike m_fBrushSizeRel, this is the final pixel size as a share of 1024 (the factor is
    // 1/1024). A size of 256 gives 0.25 wherever the slider stands in its range. The engine and
    // the brush areas work with this value.
    p.fBrushSizeRel = Helper::MathClamp(static_cast<float>(p.iBrushSize) * 0.0009765625f, 0.0f, 1.0f);
    p.fOpacity = Helper::MathLerp<float>(m_OpacityRange.Min(), m_OpacityRange.Max(), m_fOpacityRel);
    p.fEdgeDetect = Helper::MathLerp<float>(m_EdgeDetectRange.Min(), m_EdgeDetectRange.Max(), m_fEdgeDetectRel);
    p.fSoftness = Helper::MathLerp<float>(m_SoftnessRange.Min(), m_SoftnessRange.Max(), m_fSoftnessRel);
    p.fTolerance = Helper::MathLerp<float>(m_ToleranceRange.Min(), m_ToleranceRange.Max(), m_fToleranceRel);
    return p;
}

// --- CSePa_Painter -------------------------------------------------------------

CSePa_Painter::CSePa_Painter(ISelectivePainterWindow *painter) : m_pSelectivePainter(painter) { Reset(); }

CSePa_Painter::~CSePa_Painter() = default;

Helper::SImageMetric CSePa_Painter::GetDestImage()
{
    // Hands out a view of the painter's own buffer, with a null pointer while there is no picture.
    // It must not be kept across tInit() or Exit(), which destroy the buffer.
    return Helper::SImageMetric(m_DestImage.IsEmpty() ? nullptr : m_DestImage.Data(), m_DestImage.Size());
}

void CSePa_Painter::Reset()
{
    m_eMode = eNone;
    m_iBlock = 0;
    m_bMaskInactive = false;
    m_uiCommitted = 0;
    m_ptLastCommitted = Helper::CPoint(-1, -1);
    m_Brush.Reset();
    m_EmptyBrush.Reset();
    ResetData();
}

void CSePa_Painter::tInit()
{
    // Releases the earlier picture before anything is checked, so when one of the checks below
    // throws, the old result is already gone and the mode is eNone.
    Exit();
    Reset();
    if (!m_pSelectivePainter->MaskContainer().IsCreated())
        throw CSePa_ExceptionMasksNotAvailable();
    const Helper::SImageMetric hdr = m_pSelectivePainter->GetHDRImage();
    const Helper::SImageMetric source = m_pSelectivePainter->GetSourceImage();
    // The engine gets both pictures with a single resolution, so differing sizes are refused here.
    if (!hdr.IsValid() || !source.IsValid() || !(hdr.m_Size == source.m_Size))
        throw Helper::CExceptionInvalidParameter();
    m_DestImage.Create(source.m_Size);
    // The result starts as a plain copy of the source. The byte count takes three 16-bit values
    // per pixel with no padding between rows.
    std::memcpy(m_DestImage.Data(), source.m_pBuffer, static_cast<size_t>(source.m_Size.Area()) * 3 * sizeof(uint16_t));
}

void CSePa_Painter::Exit()
{
    // Rebuilds m_Data without filling in the picture pointers, ahead of the destruction of the
    // result buffer one of them would refer to. The mask and image containers must still exist at
    // this point, because they are read here.
    PrepareData(false);
    MP_UI_ReleaseCreateMaskBuffer();
    m_DestImage.Destroy();
    m_BrushPicture.Destroy();
    m_Brush.Reset();
}

bool CSePa_Painter::BeginBlock(int block, const char *name)
{
    std::printf("CSePa_Painter::%s()\n", name);
    m_iBlock = block;
    m_bMaskInactive = false;
    // An inactive mask does not stop the block. The state is remembered as it was at the start,
    // because EndDrawBlock() then recalculates the full picture instead of one dab's area.
    if (!m_pSelectivePainter->MaskContainer().GetSelectedMaskParam().bActive) {
        std::printf("CSePa_Painter::%s() -> Mask needs to be anabled.\n", name);
        m_bMaskInactive = true;
    }
    // The undo copy has to be taken before the first pixel changes; one block is therefore one
    // undo step, however many dabs it holds.
    m_pSelectivePainter->MaskContainer().CopySelectedMaskToUndo();
    return true;
}

void CSePa_Painter::BeginDrawBlock()
{
    if (!IsDrawMode())
        return;
    // Forgetting the last position lets the first dab through at any place and keeps CommitBrush()
    // from drawing a line from the end of the previous stroke.
    m_uiCommitted = 0;
    m_ptLastCommitted = Helper::CPoint(-1, -1);
    BeginBlock(1, "BeginDrawBlock");
}

void CSePa_Painter::BeginPickBlock()
{
    if (IsPickMode())
        BeginBlock(2, "BeginPickBlock");
}

void CSePa_Painter::BeginFillBlock()
{
    if (IsFillMode())
        BeginBlock(3, "BeginFillBlock");
}

int CSePa_Painter::SoftnessReach() const
{
    const CSePa_PaintParam::SParam p = m_pSelectivePainter->GetPaintParam().GetParam();
    // The lower limit covers tiny brushes: size 2 gives 0.00195 * 510, which truncates to 0 and is
    // raised to 1.
    const int r = std::max(1, static_cast<int>(p.fBrushSizeRel * 510.0f));
    // Gives the blur's reach in pixels. A brush of size 512 has r = 255; with softness 0.5 the
    // reach is 0.354 * 255 * 0.1 = 9.02, so 9. Small brushes come out at 0.
    return static_cast<int>(std::pow(Helper::MathClamp(p.fSoftness, 0.0f, 1.0f), 1.5f) * static_cast<float>(r) * 0.1f);
}

bool CSePa_Painter::EndDrawBlock()
{
    if (!IsDrawMode() || m_iBlock != 1)
        return false;
    // The block is closed before the count is looked at, so a stroke without a dab ends it too,
    // although false is returned.
    m_iBlock = 0;
    std::printf("CSePa_Painter::EndDrawBlock() -> %u Brush(es) has/have been committed.\n", m_uiCommitted);
    if (m_uiCommitted == 0)
        return false;
    m_pSelectivePainter->MaskContainer().RefreshSelectedMaskImage();
    // One dab changes one small area, while several may be spread over the picture. Dabs that
    // CommitBrush() adds between two pointer positions count as well, so a single quick drag leads
    // to the full calculation.
    if (m_uiCommitted == 1 && !m_bMaskInactive && m_Brush.IsValid()) {
        // Only the dab's area needs recomputing: around the dab as it was
        // committed, widened by the reach of its softness blur.
        SSePa_Brush area = m_Brush;
        // m_Brush follows the pointer and may have been generated anew since the commit, so the
        // centre is taken from the recorded position.
        area.ptImage = m_ptLastCommitted;
        const int radius = static_cast<int>(m_Brush.fSizeRel * 512.0f) + SoftnessReach() + 1;
        // The half keeps the radius intact when the value is multiplied by 512 and truncated
        // again. For size 256 and softness 0.5 the radius is 128 + 4 + 1 = 133, stored as 133.5 /
        // 512.
        area.fSizeRel = (static_cast<float>(radius) + 0.5f) / 512.0f;
        CalcResult(area);
    } else {
        CalcResult(SSePa_Brush());
    }
    return true;
}

bool CSePa_Painter::EndPickBlock()
{
    if (!IsPickMode() || m_iBlock != 2)
        return false;
    std::printf("CSePa_Painter::EndPickBlock()\n");
    // No dab count is kept for picks: the full picture is recalculated at the end of the block,
    // even if Pick() changed nothing.
    CalcResult(SSePa_Brush());
    m_iBlock = 0;
    return true;
}

bool CSePa_Painter::EndFillBlock()
{
    if (!IsFillMode() || m_iBlock != 3)
        return false;
    std::printf("CSePa_Painter::EndFillBlock()\n");
    // A fill can spread far from the clicked point, so no area is given and the full picture is
    // recalculated.
    CalcResult(SSePa_Brush());
    m_iBlock = 0;
    return true;
}

void CSePa_Painter::GenerateBrush(const Helper::CPoint &view, const Helper::CPoint &imagePoint)
{
    // Resetting first means that each early return leaves an invalid brush, which CommitBrush()
    // then ignores.
    m_Brush.Reset();
    if (!IsDrawMode())
        return;
    const Helper::SImageMetric source = m_pSelectivePainter->GetSourceImage();
    if (!source.IsValid() || imagePoint.x < 0 || imagePoint.y < 0 || imagePoint.x >= source.m_Size.width ||
        imagePoint.y >= source.m_Size.height)
        return;
    const CSePa_PaintParam::SParam p = m_pSelectivePainter->GetPaintParam().GetParam();
    // Must precede the conversion below, which reads the shape from the engine's brush buffer.
    CalcBrushAt(imagePoint, source);
    m_BrushPicture.Create(Helper::CSize(kSPBrushWindow, kSPBrushWindow));
    const QColor colour = m_pSelectivePainter->GetMaskColor();
    MP_MT_ConvertGrey16toARGB8888(kSPBrushWindow, kSPBrushWindow, 0, 0, kSPBrushWindow, kSPBrushWindow, 0.25f,
                                  kSPBrushWindow, kSPBrushWindow, MP_UI_GetSPBrushPointer(), m_BrushPicture.Data(), true,
                                  colour.red(), colour.green(), colour.blue());
    // This QImage constructor wraps the pixels without copying them, and copies of the image share
    // them. The pictures in m_Brush and in the dabs taken from it therefore depend on
    // m_BrushPicture staying alive and unchanged.
    const QImage picture(reinterpret_cast<uchar *>(m_BrushPicture.Data()), kSPBrushWindow, kSPBrushWindow,
                         kSPBrushWindow * 4, QImage::Format_ARGB32);
    m_Brush.Set(view, imagePoint, p.iBrushSize, p.fBrushSizeRel, picture);
}

int CSePa_Painter::MinAddDistance() const
{
    // The spacing is a quarter of the brush size, kept within 1 to 5 pixels: size 2 gives 0 and is
    // raised to 1, size 12 gives 3, and 20 or more gives 5.
    return Helper::MathClamp(m_pSelectivePainter->GetPaintParam().GetBrushSize() / 4, 1, 5);
}

bool CSePa_Painter::IsPositionAvailable(const Helper::CPoint &p) const
{
    // A negative position means that no dab has been set in this stroke yet.
    if (m_ptLastCommitted.x < 0 || m_ptLastCommitted.y < 0)
        return true;
    const int64_t dx = p.x - m_ptLastCommitted.x, dy = p.y - m_ptLastCommitted.y;
    const int64_t d = MinAddDistance();
    // Comparing squares avoids a root, and the 64-bit products cannot overflow for int distances.
    // With a spacing of 5, an offset of (3, 4) is accepted as 25 >= 25, while (3, 3) with 18 is
    // refused.
    return dx * dx + dy * dy >= d * d;
}

void CSePa_Painter::CalcBrushAt(const Helper::CPoint &point, const Helper::SImageMetric &source) const
{
    const CSePa_PaintParam::SParam p = m_pSelectivePainter->GetPaintParam().GetParam();
    // The shape is left in the engine and not returned, so this const method still changes shared
    // state: the next ApplyDab() stamps what was calculated here. It depends on the source pixels
    // around the point and has to be calculated anew for each position.
    MP_UI_CalcSPBrush(p.eBrushMode, point.x, point.y, source.m_Size.width, source.m_Size.height, source.m_pBuffer,
                      p.fBrushSizeRel, p.fOpacity, p.fEdgeDetect, p.fSoftness);
}

void CSePa_Painter::CommitBrush()
{
    CSePa_MaskContainer &masks = m_pSelectivePainter->MaskContainer();
    if (!IsDrawMode() || m_iBlock != 1 || !masks.IsMaskSelected())
        return;
    CSePa_MaskBuffer &mask = masks.AccessSelectedMask();
    // A pointer that moved less than the spacing adds no dab, which keeps a slow drag from
    // stamping nearly the same place over and over.
    if (!mask.IsValid() || !m_Brush.IsValid() || !IsPositionAvailable(m_Brush.ptImage))
        return;
    // A quick drag moves the pointer farther between two events than the
    // dabs' spacing: the stroke is laid along the straight path from the
    // last dab at the spacing, each dab with the brush of its own place, so
    // that it stays one continuous stroke.
    const Helper::SImageMetric source = m_pSelectivePainter->GetSourceImage();
    if (m_ptLastCommitted.x >= 0 && m_ptLastCommitted.y >= 0 && source.IsValid()) {
        // The start has to be a copy, because ApplyDab() moves m_ptLastCommitted with each dab in
        // the loop.
        const Helper::CPoint from = m_ptLastCommitted, to = m_Brush.ptImage;
        const double dx = double(to.x - from.x), dy = double(to.y - from.y);
        const double length = std::sqrt(dx * dx + dy * dy);
        const double spacing = double(MinAddDistance());
        // For a move of (30, 40) with spacing 5 the length is 50 and there are 10 steps: the loop
        // sets nine dabs from (3, 4) to (27, 36), and the last call below sets the one at the
        // pointer. A length of 12 gives one dab between, at 5, and leaves a final gap of 7.
        const int steps = int(length / spacing);
        // Below two steps there is no room for a dab between. The test also rules out a zero
        // length, by which the loop divides.
        if (steps >= 2) {
            for (int i = 1; i < steps; ++i) {
                const double t = double(i) * spacing / length;
                // The copy keeps the pointer's view position, size and picture; just the image
                // position is replaced.
                SSePa_Brush dab = m_Brush;
                dab.ptImage = Helper::CPoint(int(std::lround(double(from.x) + t * dx)),
                                             int(std::lround(double(from.y) + t * dy)));
                // Needed before ApplyDab(), which would otherwise stamp the shape of the previous
                // place.
                CalcBrushAt(dab.ptImage, source);
                ApplyDab(dab);
            }
            // The engine's brush is the pointer's again.
            CalcBrushAt(to, source);
        }
    }
    ApplyDab(m_Brush);
}

void CSePa_Painter::ApplyDab(const SSePa_Brush &brush)
{
    CSePa_MaskContainer &masks = m_pSelectivePainter->MaskContainer();
    CSePa_MaskBuffer &mask = masks.AccessSelectedMask();
    const CSePa_PaintParam::SParam p = m_pSelectivePainter->GetPaintParam().GetParam();
    // Scales the opacity to the 16-bit mask range, so 1.0 becomes 65535. The two clip modes use it
    // as their limit; the opacity has already gone into the engine's brush through CalcBrushAt()
    // as well.
    const int clip = Helper::MathLerp<unsigned short>(0, 65535, p.fOpacity);
    const int x = brush.ptImage.x, y = brush.ptImage.y, w = mask.Width(), h = mask.Height();
    switch (m_eMode) {
    case eAdd: MP_UI_AddSPBrushToMask(x, y, w, h, mask.Data()); break;
    case eAddClip: MP_UI_AddSPBrushToMaskClip(x, y, w, h, mask.Data(), clip); break;
    case eSubtract: MP_UI_SubSPBrushToMask(x, y, w, h, mask.Data()); break;
    case eSubtractClip: MP_UI_SubSPBrushToMaskClip(x, y, w, h, mask.Data(), clip); break;
    case eSmooth: MP_UI_BlurSPBrushToMask(x, y, w, h, mask.Data()); break;
    default: break;
    }
    // The area touched around the dab is wider than the brush by the softness blur. The margin is
    // set before UtilizeSelectedMask() is given the brush; a reach of 9 gives 11.
    masks.SetPartialMargin(SoftnessReach() + 2);
    masks.UtilizeSelectedMask(brush);
    // This position serves three purposes: the spacing test, the start of the next connecting line
    // and the centre of the area in EndDrawBlock().
    m_ptLastCommitted = brush.ptImage;
    ++m_uiCommitted;
}

void CSePa_Painter::Fill(const Helper::CPoint &pt)
{
    CSePa_MaskContainer &masks = m_pSelectivePainter->MaskContainer();
    if (!IsFillMode() || m_iBlock != 3 || !masks.IsMaskSelected())
        return;
    CSePa_MaskBuffer &mask = masks.AccessSelectedMask();
    const Helper::SImageMetric source = m_pSelectivePainter->GetSourceImage();
    if (!mask.IsValid() || !source.IsValid())
        return;
    const CSePa_PaintParam::SParam p = m_pSelectivePainter->GetPaintParam().GetParam();
    // The opacity sets the value written into the mask: 0 gives 0 and full opacity gives 65535.
    const unsigned short value = Helper::MathLerp<unsigned short>(0, 65535, p.fOpacity);
    // The point is checked against both sizes, since Fill(), unlike Pick(), does not require mask
    // and picture to be equal in size.
    if (pt.x < 0 || pt.y < 0 || pt.x >= source.m_Size.width || pt.y >= source.m_Size.height ||
        pt.x >= mask.Width() || pt.y >= mask.Height()) {
        std::printf("CSePa_Painter::Fill() -> Position isn't within image.\n");
        return;
    }
    MP_UI_FillMaskAtPos(pt.x, pt.y, mask.Width(), mask.Height(), mask.Data(), value);
    // The empty brush is invalid and so names no area. The result picture itself waits for
    // EndFillBlock().
    masks.UtilizeSelectedMask(SSePa_Brush());
}

void CSePa_Painter::Pick(const Helper::CPoint &pt, bool overlay)
{
    if (!IsPickMode())
        return;
    CSePa_MaskContainer &masks = m_pSelectivePainter->MaskContainer();
    // The overlay is a separate mask, so it needs neither an open block, with its undo copy, nor a
    // selected mask.
    if (!overlay && (m_iBlock != 2 || !masks.IsMaskSelected()))
        return;
    CSePa_MaskBuffer &target = overlay ? masks.AccessOverlayMask() : masks.AccessSelectedMask();
    const Helper::SImageMetric source = m_pSelectivePainter->GetSourceImage();
    if (!target.IsValid() || !source.IsValid())
        return;
    // The pick compares the mask's pixels with the picture's: both must
    // have one size.
    if (!(target.Size() == source.m_Size))
        return;
    if (pt.x < 0 || pt.y < 0 || pt.x >= source.m_Size.width || pt.y >= source.m_Size.height) {
        // Outside the picture the overlay is emptied so that the last preview does not linger; a
        // pick into the selected mask leaves it as it was.
        if (overlay)
            masks.ClearOverlayMask();
        return;
    }
    const CSePa_PaintParam::SParam p = m_pSelectivePainter->GetPaintParam().GetParam();
    const int colour = p.ePickMode == CSePa_PaintParam::ePICK_COLOUR ? 1 : 0;
    MP_UI_CreateMaskAtPos(colour, overlay ? 0 : 1, pt.x, pt.y, target.Width(), target.Height(), p.fTolerance,
                          target.Data(), source.m_pBuffer);
    if (overlay)
        masks.UtilizeOverlayMask();
    else
        masks.UtilizeSelectedMask(SSePa_Brush());
}

void CSePa_Painter::PrepareData(bool internal)
{
    // Starts over on each call, because the data holds pointers into the containers' buffers and
    // not copies. Calling this before each calculation picks up buffers and settings that have
    // changed since.
    ResetData();
    CSePa_MaskContainer &masks = m_pSelectivePainter->MaskContainer();
    CSePa_ImageContainer &images = m_pSelectivePainter->ImageContainer();
    m_Data.SetMaskResolution(masks.IsCreated() ? masks.Size() : Helper::CSize(0, 0));
    // An empty buffer is passed on as a null pointer.
    auto data = [](CSePa_MaskBuffer &b) { return b.IsEmpty() ? nullptr : b.Data(); };
    for (unsigned int k = 0; k < kSePaStandardSlots; ++k) {
        const Desc d(Desc::eTYPE_STANDARD, k);
        m_Data.apStandardMask[k] = data(masks.AccessMask(d));
        const SSePa_MaskParam &p = masks.GetParam(d);
        m_Data.aiStandardActive[k] = p.bActive ? 1 : 0;
        m_Data.afStandardIntensity[k] = p.Intensity();
    }
    for (unsigned int k = 0; k < kSePaCompositeSlots; ++k) {
        const Desc d(Desc::eTYPE_COMPOSITE, k);
        m_Data.apCompositeMask[k] = data(masks.AccessMask(d));
        // A composite slot needs its own picture besides the mask, and either one may be missing
        // independently of the other.
        CSePa_ImageBuffer &image = images.AccessCompositeImage(k);
        m_Data.apCompositeImage[k] = image.IsEmpty() ? nullptr : image.Data();
        const SSePa_MaskParam &p = masks.GetParam(d);
        m_Data.aiCompositeActive[k] = p.bActive ? 1 : 0;
        m_Data.afCompositeIntensity[k] = p.Intensity();
        m_Data.afCompositeZoom[k] = p.COM_Zoom();
        m_Data.afCompositeScrollH[k] = p.COM_ScrollH();
        m_Data.afCompositeScrollV[k] = p.COM_ScrollV();
        m_Data.aiCompositeTiling[k] = p.bCOM_Tiling ? 1 : 0;
        m_Data.afCompositeLuminance[k] = p.COM_Luminance();
        m_Data.aiCompositeAutoAspect[k] = p.bCOM_AutoAspect ? 1 : 0;
        m_Data.afCompositeAspect[k] = p.COM_Aspect();
        m_Data.aiCompositeOriginalWidth[k] = p.iCOM_OriginalWidth;
        m_Data.aiCompositeOriginalHeight[k] = p.iCOM_OriginalHeight;
    }
    for (unsigned int k = 0; k < kSePaTextureSlots; ++k) {
        const Desc d(Desc::eTYPE_TEXTURE, k);
        m_Data.apTextureMask[k] = data(masks.AccessMask(d));
        const SSePa_MaskParam &p = masks.GetParam(d);
        m_Data.aiTextureActive[k] = p.bActive ? 1 : 0;
        m_Data.afTextureIntensity[k] = p.Intensity();
        m_Data.aiTextureIdx[k] = p.iTXT_TextureIdx;
        m_Data.afTextureScale[k] = p.TXT_Scale();
        m_Data.afTextureSpecularity[k] = p.TXT_Specularity();
        m_Data.afTextureLuminance[k] = p.TXT_Luminance();
        m_Data.afTextureImageStructure[k] = p.TXT_ImageStructure();
        m_Data.afTextureDistortH[k] = p.TXT_DistortH();
        m_Data.afTextureDistortV[k] = p.TXT_DistortV();
        m_Data.afTextureColorSource[k] = p.TXT_ColorSource();
    }
    if (internal) {
        const Helper::SImageMetric hdr = m_pSelectivePainter->GetHDRImage();
        const Helper::SImageMetric source = m_pSelectivePainter->GetSourceImage();
        // The pictures are handed over together or not at all: the engine gets one resolution for
        // all three, so a differing size would make it read or write past a buffer.
        if (hdr.IsValid() && source.IsValid() && hdr.m_Size == source.m_Size && !m_DestImage.IsEmpty() &&
            m_DestImage.Size() == source.m_Size) {
            m_Data.pHDRImage = hdr.m_pBuffer;
            m_Data.pSourceImage = source.m_pBuffer;
            m_Data.pResultImage = m_DestImage.Data();
            m_Data.SetImageResolution(m_DestImage.Size());
        }
        std::printf("CSePa_Painter::PrepareData() -> Prepared for internal use.\n");
    } else {
        std::printf("CSePa_Painter::PrepareData() -> Prepared for external use.\n");
    }
}

int CSePa_Painter::CalcResult(const SSePa_Brush &brush)
{
    if (IsDrawMode())
        std::printf("CSePa_Painter::CalcResult() -> Brush area only: %s\n", brush.IsValid() ? "Yes" : "No");
    PrepareData(true);
    // Has to follow PrepareData(), which resets the data first. An invalid brush is replaced by
    // m_EmptyBrush, which stands for the full picture.
    m_Data.SetBrush(brush.IsValid() ? brush : m_EmptyBrush);
    // The output goes into m_DestImage through the pResultImage pointer. A failure does not throw;
    // its code is logged and returned.
    const int result = MP_UI_CalcSPEffects(&m_Data);
    const char *name = result == MP_SUCCESS       ? "MP_SUCCESS"
                       : result == MP_OUTOFMEMORY ? "MP_OUTOFMEMORY"
                       : result == MP_ZEROPOINTER ? "MP_ZEROPOINTER"
                       : result == MP_CANCELLED   ? "MP_CANCELLED"
                                                  : "___UNKNOWN___";
    std::printf("CSePa_Painter::CalcResult() -> Calculation: %s\n", name);
    return result;
}

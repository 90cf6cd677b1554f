/*
 * Keeps the painted 16-bit masks and their settings, and derives from them the coloured pictures
 * that the window shows. tCreateMasks() must run before tInit(), and a mask counts as selected
 * only once tInit() has succeeded and OnSelectMask() has passed in a valid description. Editing
 * methods fetch the selected buffer through AccessMask(), change it in place, set its occupied
 * flag and then rebuild the picture. The undo and clipboard buffers each pair with a description
 * that says whether, and from which mask, they were filled. Geometry commands arrive through the
 * tPerform overrides and meet in one tPerformTask(), which transforms the enabled masks and drops
 * whatever no longer fits them.
 */
#include "app/localedit/SePa_MaskContainer.h"

#include "app/localedit/SePa_Exceptions.h"
#include "app/localedit/SePa_Painter.h"
#include "app/localedit/SelectivePainterWindow.h"
#include "engine/core/MP_calc_display.h"
#include "engine/core/MP_calc_spmask.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

const QString CSePa_MaskContainer::ID_RESOLUTION = QStringLiteral("MaskResolution");
const QString CSePa_MaskContainer::ID_STANDARD_MASK = QStringLiteral("StandardMask");
const QString CSePa_MaskContainer::ID_COMPOSITE_MASK = QStringLiteral("CompositeMask");
const QString CSePa_MaskContainer::ID_TEXTURE_MASK = QStringLiteral("TextureMask");

using Desc = CSePa_MaskDescription;
using PT = SSePa_ParamBase;
// Converting -1 to unsigned gives the largest value, 4294967295 with 32 bits, which is beyond any
// slot number of the three arrays.
constexpr unsigned int kNoIndex = static_cast<unsigned int>(-1);

// Creates the buffer and record objects for disabled slots too, so the rest of the class
// dereferences these pointers without a null check. No pixel memory is requested here; that waits
// for tCreateMasks().
CSePa_MaskContainer::CSePa_MaskContainer(ISelectivePainterWindow *painter, QObject *parent)
    : QObject(parent), CSePa_BufferContainer<CSePa_MaskBuffer>(painter)
{
    // The two invalid objects are stand-by targets: AccessMask() and GetParam() return references,
    // so they need something to refer to when a description matches no slot.
    m_pInvalidMask = std::make_unique<CSePa_MaskBuffer>(PT::ePARAM_NONE, kNoIndex);
    m_pInvalidParam = std::make_unique<SSePa_MaskParam>(PT::ePARAM_NONE, kNoIndex);
    m_pClipboardBuffer = std::make_unique<CSePa_MaskBuffer>(PT::ePARAM_NONE, kNoIndex);
    m_pUndoBuffer = std::make_unique<CSePa_MaskBuffer>(PT::ePARAM_NONE, kNoIndex);
    m_pOverlayMask = std::make_unique<CSePa_MaskBuffer>(PT::ePARAM_NONE, kNoIndex);
    for (unsigned int i = 0; i < m_apStandardMask.size(); ++i) {
        m_apStandardMask[i] = std::make_unique<CSePa_MaskBuffer>(PT::ePARAM_STANDARD_MASK, i);
        m_apStandardParam[i] = std::make_unique<SSePa_MaskParam>(PT::ePARAM_STANDARD_TYPE, i);
    }
    for (unsigned int i = 0; i < m_apCompositeMask.size(); ++i) {
        m_apCompositeMask[i] = std::make_unique<CSePa_MaskBuffer>(PT::ePARAM_COMPOSITE_MASK, i);
        m_apCompositeParam[i] = std::make_unique<SSePa_MaskParam>(PT::ePARAM_COMPOSITE_TYPE, i);
    }
    for (unsigned int i = 0; i < m_apTextureMask.size(); ++i) {
        m_apTextureMask[i] = std::make_unique<CSePa_MaskBuffer>(PT::ePARAM_TEXTURE_MASK, i);
        m_apTextureParam[i] = std::make_unique<SSePa_MaskParam>(PT::ePARAM_TEXTURE_TYPE, i);
    }
    Reset();
}

CSePa_MaskContainer::~CSePa_MaskContainer() { DestroyMasks(); }

// Forgets the selection and the undo and clipboard records but leaves buffers and settings alone.
// Clearing a record is enough to make its buffer unavailable, because the IsUndoAvailable() and
// IsClipboardAvailable() tests look at the description, not at the pixels.
void CSePa_MaskContainer::Reset()
{
    m_bInitialised = false;
    m_bSelectedImageValid = false;
    m_bOverlayImageValid = false;
    m_SelectedMask.Reset();
    m_ClipboardMask.Reset();
    m_UndoMask.Reset();
}

void CSePa_MaskContainer::ForEachEnabled(
    const std::function<void(Desc::EType, unsigned int, CSePa_MaskBuffer &, SSePa_MaskParam &)> &visit)
{
    for (unsigned int i = 0; i < m_apStandardMask.size(); ++i)
        if (Desc::sIsEnabled(Desc::eTYPE_STANDARD, i))
            visit(Desc::eTYPE_STANDARD, i, *m_apStandardMask[i], *m_apStandardParam[i]);
    for (unsigned int i = 0; i < m_apCompositeMask.size(); ++i)
        if (Desc::sIsEnabled(Desc::eTYPE_COMPOSITE, i))
            visit(Desc::eTYPE_COMPOSITE, i, *m_apCompositeMask[i], *m_apCompositeParam[i]);
    for (unsigned int i = 0; i < m_apTextureMask.size(); ++i)
        if (Desc::sIsEnabled(Desc::eTYPE_TEXTURE, i))
            visit(Desc::eTYPE_TEXTURE, i, *m_apTextureMask[i], *m_apTextureParam[i]);
}

// Offers the base class the enabled masks only. The clipboard, undo and overlay buffers are left
// out because tPerformTask() remakes them empty-handed instead of transforming them.
void CSePa_MaskContainer::ForEachTaskBuffer(const std::function<void(CSePa_MaskBuffer &)> &visit)
{
    ForEachEnabled([&](Desc::EType, unsigned int, CSePa_MaskBuffer &mask, SSePa_MaskParam &) { visit(mask); });
}

void CSePa_MaskContainer::tCreateMasks(const Helper::CSize &size)
{
    // A container that already has the wanted size returns here untouched. One enabled buffer of
    // another size, or one that is not valid, is enough to go on to the full rebuild.
    if (m_bCreated) {
        bool same = IsBufferValid(*m_pClipboardBuffer, size) && IsBufferValid(*m_pUndoBuffer, size) &&
                    IsBufferValid(*m_pOverlayMask, size);
        ForEachEnabled([&](Desc::EType, unsigned int, CSePa_MaskBuffer &mask, SSePa_MaskParam &) {
            same = same && IsBufferValid(mask, size);
        });
        if (same)
            return;
    }
    // The size is checked before anything is copied or destroyed, so a refused call leaves the
    // existing masks as they were.
    if (size.width < 1 || size.height < 1)
        throw Helper::CExceptionInvalidParameter();

    // Painted masks of another size follow the picture: they are resampled,
    // never thrown away.
    std::vector<std::pair<CSePa_MaskBuffer *, std::unique_ptr<Helper::CMono16Buffer>>> kept;
    // The copies must be taken before the destroy step, since each mask is both source and target
    // of its own resampling. The stored pointers stay usable because the slot objects live on and
    // only their pixel memory is renewed.
    ForEachEnabled([&](Desc::EType, unsigned int, CSePa_MaskBuffer &mask, SSePa_MaskParam &) {
        if (!mask.IsOccupied() || !mask.IsValid())
            return;
        auto copy = std::make_unique<Helper::CMono16Buffer>();
        copy->Create(mask.Size());
        // Capacity() counts 16-bit elements, not bytes: a mask of 100 by 100 pixels has 10000
        // elements and needs 20000 bytes copied.
        std::memcpy(copy->Data(), mask.Data(), static_cast<size_t>(mask.Capacity()) * sizeof(uint16_t));
        kept.emplace_back(&mask, std::move(copy));
    });
    if (m_bCreated) {
        // Records survive a resampling; DestroyMasks would reset them.
        BeginDestroy();
        DestroyBuffer(*m_pClipboardBuffer);
        DestroyBuffer(*m_pUndoBuffer);
        DestroyBuffer(*m_pOverlayMask);
        ForEachEnabled([&](Desc::EType, unsigned int, CSePa_MaskBuffer &mask, SSePa_MaskParam &) { DestroyBuffer(mask); });
        CommitDestroy();
    }
    BeginCreate();
    std::vector<CSePa_MaskBuffer *> buffers{m_pClipboardBuffer.get(), m_pUndoBuffer.get(), m_pOverlayMask.get()};
    ForEachEnabled([&](Desc::EType, unsigned int, CSePa_MaskBuffer &mask, SSePa_MaskParam &) { buffers.push_back(&mask); });
    CreateBuffers(buffers, size);
    for (auto &[mask, copy] : kept) {
        SePa_ResampleNearest(*copy, *mask);
        // The flag is set again by hand after the new buffer has been filled; without it the mask
        // would count as blank and be skipped by the next resize.
        mask->Param().bOccupied = true;
        std::printf("CSePa_MaskContainer::tCreateMasks() -> Mask resampled from %d/%d to %d/%d.\n", copy->Width(),
                    copy->Height(), size.width, size.height);
    }
    SetCreated(size);
}

// Unlike the rebuild in tCreateMasks(), this walks the whole arrays, disabled slots included, and
// also resets the settings records, so activity and intensity are lost along with the pixels.
void CSePa_MaskContainer::DestroyMasks()
{
    BeginDestroy();
    DestroyBuffer(*m_pClipboardBuffer);
    DestroyBuffer(*m_pUndoBuffer);
    DestroyBuffer(*m_pOverlayMask);
    for (auto &m : m_apStandardMask)
        DestroyBuffer(*m);
    for (auto &m : m_apCompositeMask)
        DestroyBuffer(*m);
    for (auto &m : m_apTextureMask)
        DestroyBuffer(*m);
    for (auto &p : m_apStandardParam)
        p->Reset();
    for (auto &p : m_apCompositeParam)
        p->Reset();
    for (auto &p : m_apTextureParam)
        p->Reset();
    CommitDestroy();
}

// Starts from a clean state by calling Exit() and Reset() first, so it can be repeated, but each
// call loses the selection. The initialised flag is raised last; if an exception leaves the method
// early, IsMaskSelected() stays false.
void CSePa_MaskContainer::tInit()
{
    Exit();
    Reset();
    if (!m_bCreated)
        throw CSePa_ExceptionMasksNotAvailable();
    if (m_Size.width < 1 || m_Size.height < 1)
        throw Helper::CExceptionInvalidParameter();
    m_SelectedMaskPixels.Create(m_Size);
    m_OverlayMaskPixels.Create(m_Size);
    m_bInitialised = true;
}

// Releases the pictures but not the masks. The QImage objects wrap the pixel buffers without
// owning them, so they are replaced by empty images here and the valid flags are dropped, which
// keeps the getters from handing out a picture of released memory.
void CSePa_MaskContainer::Exit()
{
    m_SelectedMaskPixels.Destroy();
    m_OverlayMaskPixels.Destroy();
    m_PartialPixels.Destroy();
    m_SelectedMaskImage = QImage();
    m_OverlayMaskImage = QImage();
    m_bSelectedImageValid = false;
    m_bOverlayImageValid = false;
    m_bInitialised = false;
}

// Finds the buffer for a description, using the sub type index as array position; the limits 12, 4
// and 16 must match the array sizes in the class. With no match it returns the shared invalid
// mask, so callers test IsValid() before they touch pixels.
CSePa_MaskBuffer &CSePa_MaskContainer::AccessMask(const Desc &mask)
{
    if (m_bCreated && mask.IsValid()) {
        const int i = mask.SubTypeIdx();
        switch (mask.m_eType) {
        case Desc::eTYPE_STANDARD:
            if (i >= 0 && i < 12)
                return *m_apStandardMask[i];
            break;
        case Desc::eTYPE_COMPOSITE:
            if (i >= 0 && i < 4)
                return *m_apCompositeMask[i];
            break;
        case Desc::eTYPE_TEXTURE:
            if (i >= 0 && i < 16)
                return *m_apTextureMask[i];
            break;
        default: break;
        }
    }
    m_pInvalidMask->Empty();
    return *m_pInvalidMask;
}

// Follows the same lookup as AccessMask() for the settings. Without a match the caller gets a
// shared record that is reset on each such request, so a value written to it does not last until
// the next one.
SSePa_MaskParam &CSePa_MaskContainer::GetParam(const Desc &mask)
{
    if (m_bCreated && mask.IsValid()) {
        const int i = mask.SubTypeIdx();
        switch (mask.m_eType) {
        case Desc::eTYPE_STANDARD:
            if (i >= 0 && i < 12)
                return *m_apStandardParam[i];
            break;
        case Desc::eTYPE_COMPOSITE:
            if (i >= 0 && i < 4)
                return *m_apCompositeParam[i];
            break;
        case Desc::eTYPE_TEXTURE:
            if (i >= 0 && i < 16)
                return *m_apTextureParam[i];
            break;
        default: break;
        }
    }
    m_pInvalidParam->Reset();
    return *m_pInvalidParam;
}

bool CSePa_MaskContainer::IsMaskSelected() const { return m_bInitialised && m_SelectedMask.IsValid(); }
// The snapshot belongs to one mask. Selecting another mask hides it without deleting it, and going
// back makes it available again as long as it has not been replaced or cleared meanwhile.
bool CSePa_MaskContainer::IsUndoAvailable() const
{
    return IsMaskSelected() && m_UndoMask.IsValid() && m_UndoMask == m_SelectedMask;
}
// Does not compare the source with the selection, as the undo test does: a copied mask may be
// pasted into a different one.
bool CSePa_MaskContainer::IsClipboardAvailable() const { return IsMaskSelected() && m_ClipboardMask.IsValid(); }

const QImage &CSePa_MaskContainer::GetSelectedMaskImage() const
{
    return IsMaskSelected() && m_bSelectedImageValid ? m_SelectedMaskImage : m_EmptyImage;
}
const QImage &CSePa_MaskContainer::GetOverlayMaskImage() const
{
    return m_bOverlayImageValid ? m_OverlayMaskImage : m_EmptyImage;
}

// Stores the description without checking it, so an invalid one simply leaves no mask selected.
// The picture and the result are computed before the signal goes out, so that receivers find both
// up to date.
void CSePa_MaskContainer::OnSelectMask(const Desc &mask)
{
    if (!m_bInitialised)
        return;
    m_SelectedMask = mask;
    GenerateSelectedMaskImage(SSePa_Brush());
    if (m_pSelectivePainter)
        m_pSelectivePainter->Painter().CalcResult(SSePa_Brush());
    emit SigUpdate(ISelectivePainterWindow::eUPDATE_IMAGE);
}

namespace {
// The engine scales a tint of 0..256 by the level / 256: the mask colour's
// component times the level / 256.
int Tint(int component) { return std::clamp(component, 0, 255); }
}

// Creates the pixel buffer at the mask's size, fills it with the tinted mask and wraps it in a
// QImage. The image does not copy the pixels: the buffer has to outlive it, and a later Create()
// on the buffer requires a new image.
void CSePa_MaskContainer::ConvertToPicture(const CSePa_MaskBuffer &mask, Helper::CARGB32Buffer &pixels, QImage &image)
{
    const QColor colour = m_pSelectivePainter ? m_pSelectivePainter->GetMaskColor() : QColor(Qt::white);
    pixels.Create(mask.Size());
    MP_MT_ConvertGrey16toARGB8888(mask.Width(), mask.Height(), 0, 0, mask.Width(), mask.Height(), 1.0f, mask.Width(),
                                  mask.Height(), mask.Data(), pixels.Data(), true, Tint(colour.red()),
                                  Tint(colour.green()), Tint(colour.blue()));
    image = QImage(reinterpret_cast<uchar *>(pixels.Data()), mask.Width(), mask.Height(), 4 * mask.Width(),
                   QImage::Format_ARGB32);
}

// Updates the picture in one of two ways. With an invalid brush, or while no valid picture exists,
// the whole mask is converted; otherwise only the area around the brush is, which keeps the cost
// of a stroke independent of the mask size.
void CSePa_MaskContainer::GenerateSelectedMaskImage(const SSePa_Brush &brush)
{
    if (!IsMaskSelected())
        return;
    CSePa_MaskBuffer &mask = AccessSelectedMask();
    if (!m_bSelectedImageValid || !brush.IsValid()) {
        m_bSelectedImageValid = false;
        if (mask.IsValid()) {
            ConvertToPicture(mask, m_SelectedMaskPixels, m_SelectedMaskImage);
            m_bSelectedImageValid = true;
        }
        return;
    }
    if (!mask.IsValid())
        return;
    const int s = brush.iSize;
    const int half = Helper::MathRound(static_cast<float>(s) * 0.5f);
    const int x0 = brush.ptImage.x - half, y0 = brush.ptImage.y - half;
    const int margin = m_iPartialMargin;
    // This QRect constructor takes the last pixel inclusively, hence the -1. For a brush of size
    // 10 at x = 100 and margin 2, half is 5, x0 is 95, and the columns run from 93 to 106: 14
    // pixels, the brush plus 2 on both sides.
    QRect r(QPoint(x0 - margin, y0 - margin), QPoint(x0 + s + margin - 1, y0 + s + margin - 1));
    // Near the border the square is cut to the mask; a brush wholly outside leaves an empty
    // rectangle and nothing to do.
    r = r.intersected(QRect(0, 0, mask.Width(), mask.Height()));
    if (r.isEmpty())
        return;
    const QColor colour = m_pSelectivePainter ? m_pSelectivePainter->GetMaskColor() : QColor(Qt::white);
    m_PartialPixels.Create(Helper::CSize(r.width(), r.height()));
    // QRect::right() and bottom() name the last pixel inside, while the end passed here is one
    // beyond it: columns 93 to 106 are passed as 93 and 107.
    MP_MT_ConvertGrey16toARGB8888(mask.Width(), mask.Height(), r.left(), r.top(), r.right() + 1, r.bottom() + 1, 1.0f,
                                  r.width(), r.height(), mask.Data(), m_PartialPixels.Data(), true, Tint(colour.red()),
                                  Tint(colour.green()), Tint(colour.blue()));
    // The rows go straight into the memory that m_SelectedMaskImage wraps, so the image shows the
    // change without being rebuilt.
    for (int row = 0; row < r.height(); ++row)
        std::memcpy(m_SelectedMaskPixels.Pixel(r.left(), r.top() + row),
                    m_PartialPixels.Data() + static_cast<size_t>(row) * r.width(), static_cast<size_t>(r.width()) * 4);
}

void CSePa_MaskContainer::RefreshSelectedMaskImage() { GenerateSelectedMaskImage(SSePa_Brush()); }

void CSePa_MaskContainer::GenerateOverlayMaskImage()
{
    m_bOverlayImageValid = false;
    if (m_pOverlayMask->IsValid()) {
        ConvertToPicture(*m_pOverlayMask, m_OverlayMaskPixels, m_OverlayMaskImage);
        m_bOverlayImageValid = true;
    }
}

// Refuses buffers of different capacity, so the copy cannot run past the target. Flags and
// settings are not copied; the callers set those.
bool CSePa_MaskContainer::CopyMask(const CSePa_MaskBuffer &from, CSePa_MaskBuffer &to)
{
    if (!from.IsValid() || !to.IsValid() || from.Capacity() != to.Capacity())
        return false;
    std::memcpy(to.Data(), from.Data(), static_cast<size_t>(from.Capacity()) * sizeof(uint16_t));
    return true;
}

// To be called after the selected mask has been painted: it marks the mask as occupied and active,
// then passes the brush on so that just the painted area of the picture is renewed.
bool CSePa_MaskContainer::UtilizeSelectedMask(const SSePa_Brush &brush)
{
    if (!IsMaskSelected() || !AccessSelectedMask().IsValid())
        return false;
    AccessSelectedMask().Param().bOccupied = true;
    GetSelectedMaskParam().bActive = true;
    GenerateSelectedMaskImage(brush);
    return true;
}

// Blanks the pixels and the occupied flag but leaves the settings record alone, so an active mask
// stays active. CSePa_MaskControls::OnRemove() resets the record separately.
bool CSePa_MaskContainer::ClearSelectedMask()
{
    if (!IsMaskSelected())
        return false;
    CSePa_MaskBuffer &mask = AccessSelectedMask();
    if (!mask.IsValid())
        return false;
    std::fill(mask.Data(), mask.Data() + mask.Capacity(), uint16_t{0});
    mask.Param().bOccupied = false;
    RefreshSelectedMaskImage();
    return true;
}

bool CSePa_MaskContainer::InvertSelectedMask()
{
    if (!IsMaskSelected())
        return false;
    CSePa_MaskBuffer &mask = AccessSelectedMask();
    if (!mask.IsValid())
        return false;
    // Mirrors each level within the 16-bit range: 0 becomes 65535 and 1000 becomes 64535. A blank
    // mask turns completely full, which is why it counts as occupied afterwards.
    for (unsigned int i = 0; i < mask.Capacity(); ++i)
        mask.Data()[i] = static_cast<uint16_t>(65535 - mask.Data()[i]);
    mask.Param().bOccupied = true;
    RefreshSelectedMaskImage();
    return true;
}

// Runs the engine filter in place, so the caller has to take the undo snapshot beforehand. The
// strong flag selects 5 instead of 1 for eroding and dilating, and 1 instead of 0 for smoothing.
// The picture is refreshed whatever the filter returns; only result 0 is reported as success.
bool CSePa_MaskContainer::PerformOnSelectedMask(EMaskOperations op, bool strong)
{
    if (!IsMaskSelected())
        return false;
    CSePa_MaskBuffer &mask = AccessSelectedMask();
    if (!mask.IsValid())
        return false;
    std::printf("CSePa_MaskContainer::PerformOnSelectedMask() -> Operation: %d   Strong: %d\n", static_cast<int>(op),
                strong ? 1 : 0);
    int result = -1;
    switch (op) {
    case eERODE: result = MP_MT_CalcSPGrey16Erode(strong ? 5 : 1, mask.Width(), mask.Height(), mask.Data()); break;
    case eDILATE: result = MP_MT_CalcSPGrey16Dilate(strong ? 5 : 1, mask.Width(), mask.Height(), mask.Data()); break;
    case eSMOOTH: result = MP_MT_CalcSPGrey16Smooth(strong ? 1 : 0, mask.Width(), mask.Height(), mask.Data()); break;
    default: return false;
    }
    RefreshSelectedMaskImage();
    return result == 0;
}

void CSePa_MaskContainer::CopySelectedMaskToUndo()
{
    if (!IsMaskSelected())
        return;
    // The record changes only after a successful copy, so it always names the mask whose pixels
    // are really in the buffer.
    if (CopyMask(AccessSelectedMask(), *m_pUndoBuffer))
        m_UndoMask = m_SelectedMask;
}

bool CSePa_MaskContainer::CopyUndoToSelectedMask()
{
    if (!IsUndoAvailable())
        return false;
    CSePa_MaskBuffer &mask = AccessSelectedMask();
    if (!CopyMask(*m_pUndoBuffer, mask))
        return false;
    mask.Param().bOccupied = true;
    // Dropping the record makes the undo a single step: the state that was just replaced is not
    // kept, so there is no redo.
    ClearUndo();
    RefreshSelectedMaskImage();
    return true;
}

void CSePa_MaskContainer::ClearUndo() { m_UndoMask.Reset(); }

void CSePa_MaskContainer::CopySelectedMaskToClipboard()
{
    if (!IsMaskSelected())
        return;
    if (CopyMask(AccessSelectedMask(), *m_pClipboardBuffer))
        m_ClipboardMask = m_SelectedMask;
}

// The clipboard record is kept, so the same copy can be pasted repeatedly. Pasting also activates
// the target, which allows it on a mask that was switched off.
bool CSePa_MaskContainer::CopyClipboardToSelectedMask()
{
    if (!IsClipboardAvailable())
        return false;
    CSePa_MaskBuffer &mask = AccessSelectedMask();
    if (!CopyMask(*m_pClipboardBuffer, mask))
        return false;
    mask.Param().bOccupied = true;
    GetSelectedMaskParam().bActive = true;
    RefreshSelectedMaskImage();
    return true;
}

namespace {
const char *LoadResultName(int result)
{
    switch (result) {
    case 0: return "MP_SUCCESS";
    case -8: return "MP_NOPATH";
    case -7: return "MP_NORESOLUTION";
    case -2: return "MP_ZEROPOINTER";
    case -1: return "MP_OUTOFMEMORY";
    default: return "___UNKNOWN___";
    }
}
} // namespace

// Reads the chosen file directly into the mask's buffer at the mask's own size. An empty path
// means that no file was chosen and ends the call silently; the flags and the picture change only
// on result 0.
bool CSePa_MaskContainer::LoadToSelectedMask()
{
    if (!IsMaskSelected() || !m_pSelectivePainter)
        return false;
    CSePa_MaskBuffer &mask = AccessSelectedMask();
    if (!mask.IsValid())
        return false;
    const QString path = m_pSelectivePainter->ImageFileDialog();
    if (path.isEmpty())
        return false;
    const int result = m_pSelectivePainter->LoadImageToGrey16Buffer(path, mask.Width(), mask.Height(), mask.Data());
    if (result == 0) {
        mask.Param().bOccupied = true;
        GetSelectedMaskParam().bActive = true;
        RefreshSelectedMaskImage();
    }
    std::printf("CSePa_MaskContainer::LoadToSelectedMask() -> Resolution: %d/%d    Result: %s\n", mask.Width(),
                mask.Height(), LoadResultName(result));
    return result == 0;
}

void CSePa_MaskContainer::SaveSelectedMask() const
{
    // AccessSelectedMask() is not const because it hands out a writable buffer; the cast allows
    // its use here, where the pixels are just read.
    auto *self = const_cast<CSePa_MaskContainer *>(this);
    if (!IsMaskSelected() || !m_pSelectivePainter)
        return;
    const CSePa_MaskBuffer &mask = self->AccessSelectedMask();
    if (!mask.IsValid())
        return;
    std::printf("CSePa_MaskContainer::SaveSelectedMask() -> Resolution: %d/%d\n", mask.Width(), mask.Height());
    m_pSelectivePainter->SaveGrey16BufferToImage(mask.Width(), mask.Height(), mask.Data());
}

// To be called once the overlay's pixels have been written: ClearOverlayMask() skips an overlay
// that is not marked as occupied.
void CSePa_MaskContainer::UtilizeOverlayMask()
{
    if (!m_pOverlayMask->IsValid())
        return;
    m_pOverlayMask->Param().bOccupied = true;
    GenerateOverlayMaskImage();
}

void CSePa_MaskContainer::ClearOverlayMask()
{
    if (!m_pOverlayMask->IsValid() || !m_pOverlayMask->IsOccupied())
        return;
    m_pOverlayMask->Param().bOccupied = false;
    std::fill(m_pOverlayMask->Data(), m_pOverlayMask->Data() + m_pOverlayMask->Capacity(), uint16_t{0});
    GenerateOverlayMaskImage();
    std::printf("CSePa_MaskContainer::ClearOverlayMask() -> Done.\n");
}

void CSePa_MaskContainer::tPerformTask(ETask task, const Helper::CRect &rect, CSePa_MaskBuffer &temp)
{
    // The undo and clipboard buffers are remade at the new size rather than transformed, so their
    // records must go first; otherwise an undo or a paste could bring back unrelated content.
    ClearUndo();
    m_ClipboardMask.Reset();
    Remake(*m_pClipboardBuffer, temp.Size());
    Remake(*m_pUndoBuffer, temp.Size());
    Remake(*m_pOverlayMask, temp.Size());
    m_pOverlayMask->Param().bOccupied = false;
    const bool rotation = task == eTASK_ROTATE_LEFT || task == eTASK_ROTATE_RIGHT;
    ForEachEnabled([&](Desc::EType type, unsigned int, CSePa_MaskBuffer &mask, SSePa_MaskParam &param) {
        // The base class version handles one mask at a time with temp as working buffer. It needs
        // the qualified name because the three-argument method of this class hides it.
        CSePa_BufferContainer::tPerformTask(task, rect, temp, mask);
        // A quarter turn exchanges the sides of the stored original size, so 300 by 200 becomes
        // 200 by 300. Crop, mirror and flip leave these values as they are.
        if (type == Desc::eTYPE_COMPOSITE && rotation)
            Helper::Swap(param.iCOM_OriginalWidth, param.iCOM_OriginalHeight);
    });
    // Both pictures still wrap memory of the former size. Lowering the flags makes the getters
    // return the empty image and forces the next update to convert the whole mask, even when a
    // brush is given.
    m_bSelectedImageValid = false;
    m_bOverlayImageValid = false;
    if (m_bInitialised) {
        m_SelectedMaskPixels.Create(temp.Size());
        m_OverlayMaskPixels.Create(temp.Size());
    }
}

void CSePa_MaskContainer::tPerformCrop(const Helper::CRect &rect, CSePa_MaskBuffer &temp)
{
    std::printf("CSePa_MaskContainer::tPerformCrop()\n");
    tPerformTask(eTASK_CROP, rect, temp);
}
void CSePa_MaskContainer::tPerformMirror(CSePa_MaskBuffer &temp)
{
    std::printf("CSePa_MaskContainer::tPerformMirror()\n");
    tPerformTask(eTASK_MIRROR, Helper::CRect(), temp);
}
void CSePa_MaskContainer::tPerformFlip(CSePa_MaskBuffer &temp)
{
    std::printf("CSePa_MaskContainer::tPerformFlip()\n");
    tPerformTask(eTASK_FLIP, Helper::CRect(), temp);
}
void CSePa_MaskContainer::tPerformRotateLeft(CSePa_MaskBuffer &temp)
{
    std::printf("CSePa_MaskContainer::tPerformRotateLeft()\n");
    tPerformTask(eTASK_ROTATE_LEFT, Helper::CRect(), temp);
}
void CSePa_MaskContainer::tPerformRotateRight(CSePa_MaskBuffer &temp)
{
    std::printf("CSePa_MaskContainer::tPerformRotateRight()\n");
    tPerformTask(eTASK_ROTATE_RIGHT, Helper::CRect(), temp);
}

QString CSePa_MaskContainer::FilePath(const QString &folder, const QString &identifier, unsigned int index) const
{
    // The slot number is padded to two digits: folder "a", identifier "StandardMask" and index 5
    // give "a/StandardMask05.dat".
    return QStringLiteral("%1/%2%3.dat").arg(folder, identifier).arg(index, 2, 10, QLatin1Char('0'));
}

/*
 * Moves rectangles and sizes between the filter code and the host's record in whichever coordinate
 * form is active. Each public setter names a pair of fields, and one shared helper writes just one
 * of the two. GetImageSize makes the same choice when reading, so both directions agree for a
 * given record.
 */
#include "plugins/photoshop/common/FilterHost.h"

#include "plugins/photoshop/common/Error.h"
#include "plugins/photoshop/common/Text.h"

namespace acutix::photoshop::_hlp {
void SetRect(VRect &rect, std::uint32_t uLeft, std::uint32_t uRight, std::uint32_t uTop, std::uint32_t uBottom)
{
    // 2147483647 is the largest int32; without the limit 3000000000 would turn negative in the
    // cast.
    const auto limit = [](std::uint32_t u) { return static_cast<int32>(std::min<std::uint32_t>(u, 2147483647u)); };
    rect.left = limit(uLeft);
    rect.right = limit(uRight);
    rect.top = limit(uTop);
    rect.bottom = limit(uBottom);
}

void CopyRect(VRect &destination, const VRect &source)
{
    destination = source;
}
} // namespace acutix::photoshop::_hlp

namespace acutix::photoshop::_flt {
namespace {
// The initialiser is positional: top, left, bottom, right. Only values up to 32767 keep their
// meaning in this form.
Rect16 Cut(const VRect &rect)
{
    return {static_cast<int16>(rect.top), static_cast<int16>(rect.left), static_cast<int16>(rect.bottom),
            static_cast<int16>(rect.right)};
}

void SetRect(FilterRecord *pRecord, const VRect &rect, VRect BigDocumentRecord::*pBig, Rect16 FilterRecord::*pSmall)
{
    Require(pRecord != nullptr);
    if (Uses32BitCoordinates(*pRecord))
        pRecord->bigDocumentData->*pBig = rect;
    else
        pRecord->*pSmall = Cut(rect);
}
} // namespace

bool Uses32BitCoordinates(const FilterRecord &record)
{
    // The null test has to come first, and callers dereference bigDocumentData on the strength of
    // a true result.
    return record.bigDocumentData != nullptr && record.bigDocumentData->pluginUsing32BitCoordinates != 0;
}

void SetInRect(FilterRecord *pRecord, const VRect &rect)
{
    SetRect(pRecord, rect, &BigDocumentRecord::inRect32, &FilterRecord::inRect);
}

void SetOutRect(FilterRecord *pRecord, const VRect &rect)
{
    SetRect(pRecord, rect, &BigDocumentRecord::outRect32, &FilterRecord::outRect);
}

void SetMaskRect(FilterRecord *pRecord, const VRect &rect)
{
    SetRect(pRecord, rect, &BigDocumentRecord::maskRect32, &FilterRecord::maskRect);
}

VPoint GetImageSize(const FilterRecord *pRecord)
{
    Require(pRecord != nullptr);
    // VPoint takes the vertical value first, so v is the row count and h the column count.
    VPoint size = Uses32BitCoordinates(*pRecord) ? pRecord->bigDocumentData->imageSize32
                                                 : VPoint{pRecord->imageSize.v, pRecord->imageSize.h};
    size.v = std::max(size.v, 0);
    size.h = std::max(size.h, 0);
    return size;
}

std::uint32_t GetNumPixel(const VRect &region)
{
    // Both edges are raised to 0 before the subtraction, which therefore cannot overflow. A region
    // from -5 to 1 counts as one row; an inverted one such as left 10, right 4 gives 0 pixels.
    const int32 top = std::max(region.top, 0);
    const int32 bottom = std::max(region.bottom, 0);
    if (bottom - top != 1)
        return 0;
    const int32 left = std::max(region.left, 0);
    const int32 right = std::max(region.right, 0);
    return static_cast<std::uint32_t>(std::max(right - left, 0));
}

std::string GetImageName(const FilterRecord *pRecord)
{
    Require(pRecord != nullptr);
    return _hlp::RemoveIllegalChars("Unknown");
}
} // namespace acutix::photoshop::_flt

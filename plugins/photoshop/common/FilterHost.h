#pragma once
// The filter record's rectangles and sizes in the host's 16-bit or 32-bit
// form, whichever the host uses; rectangle and number helpers.

#include "plugins/photoshop/host/HostInterface.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace acutix::photoshop::_hlp {
// Sets the four fields from the arguments in this order, each limited to
// 2147483647.
void SetRect(VRect &rect, std::uint32_t uLeft, std::uint32_t uRight, std::uint32_t uTop, std::uint32_t uBottom);
void CopyRect(VRect &destination, const VRect &source);

template <typename T>
T MathMin(T a, T b)
{
    return b < a ? b : a;
}
template <typename T>
T MathMax(T a, T b)
{
    return a < b ? b : a;
}
template <typename T>
T MathClamp(T value, T low, T high)
{
    return value < low ? low : (high < value ? high : value);
}
template <typename T>
void MiscFill(T *pBuffer, std::size_t uCount, T value)
{
    std::fill(pBuffer, pBuffer + uCount, value);
}
} // namespace acutix::photoshop::_hlp

namespace acutix::photoshop::_flt {
// True when the host gave the big-document record and uses its 32-bit form.
bool Uses32BitCoordinates(const FilterRecord &record);
// Each writes the 32-bit rectangle, or the 16-bit one with the values cut to
// 16 bits. EError on a null record.
void SetInRect(FilterRecord *pRecord, const VRect &rect);
void SetOutRect(FilterRecord *pRecord, const VRect &rect);
void SetMaskRect(FilterRecord *pRecord, const VRect &rect);
// (rows, columns); a negative value is 0. EError on a null record.
VPoint GetImageSize(const FilterRecord *pRecord);
// The pixels of a region one row high (negative coordinates taken as 0);
// any other height gives 0.
std::uint32_t GetNumPixel(const VRect &region);
// The base name of the filter's exchange image: "Unknown".
std::string GetImageName(const FilterRecord *pRecord);
} // namespace acutix::photoshop::_flt

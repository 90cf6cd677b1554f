#pragma once
// The fusion operator as a worker takes it: its kernel name and its
// parameter block, copied off the operator dock on the GUI thread. Kept free
// of widgets so that the batch's row objects and their threads can hold it.

#include <QtCore/QString>

#include <array>

// Number of parameter slots of a fusion operator and floats per parameter row.
inline constexpr int kOperatorParameterSlots = 11;
inline constexpr int kOperatorParameterRowLength = 256;
inline constexpr int kOperatorParameterFloats = kOperatorParameterSlots * kOperatorParameterRowLength;

// What a worker needs of the dock for one merge.
struct SOperatorSnapshot
{
    QString strKernelName;
    std::array<float, kOperatorParameterFloats> afParameters{};
};

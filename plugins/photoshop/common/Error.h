#pragma once
// The one exception of the plug-in code: thrown by value on an invalid
// argument and caught only by a module's entry procedure, which hands its
// value to the host.

namespace acutix::photoshop {
enum EError
{
    EERROR_INVALID_ARGUMENT = -1715,
};

// Throws EError when the condition does not hold.
inline void Require(bool bCondition)
{
    if (!bCondition)
        throw EERROR_INVALID_ARGUMENT;
}
} // namespace acutix::photoshop

#pragma once
// Vector lanes that stand in for a function of the C library.
//
// The lanes are used only while they are allowed (tests turn them off to
// compare with the library) and only where, on a fixed sample of arguments,
// they gave the library's results bit for bit on this machine: another C
// library keeps its own results, and a picture must not depend on whether
// the lanes ran.

#include <atomic>
#include <cmath>
#include <cstdint>
#include <mutex>

class CLibraryLanes
{
public:
    // matchesLibrary runs once, at the first question, and says whether the
    // lanes give the library's results here.
    constexpr explicit CLibraryLanes(bool (*matchesLibrary)()) : m_matchesLibrary(matchesLibrary) {}

    bool InUse() const
    {
        if (!m_allowed.load(std::memory_order_relaxed))
            return false;
        std::call_once(m_checked, [this] { m_match = m_matchesLibrary(); });
        return m_match;
    }

    void Allow(bool allowed) { m_allowed.store(allowed); }

private:
    bool (*m_matchesLibrary)();
    std::atomic<bool> m_allowed{true};
    mutable std::once_flag m_checked;
    mutable bool m_match = false;
};

// The arguments of such a sample: a fixed xorshift sequence.
class CLanesSample
{
public:
    explicit CLanesSample(uint32_t seed) : m_state(seed) {}

    uint32_t Next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }

    // A positive float with a mantissa from the sequence and an exponent
    // from lowest to lowest + count - 1, also from the sequence (mantissa
    // first).
    float Magnitude(int lowest, int count)
    {
        const float mantissa = 1.0f + static_cast<float>(Next() >> 9) * 0x1p-23f;
        return std::ldexp(mantissa, static_cast<int>(Next() % static_cast<uint32_t>(count)) + lowest);
    }

private:
    uint32_t m_state;
};

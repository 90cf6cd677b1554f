#pragma once
// A file system that cuts writes short, for the tests of the writers.
//
// While a CFileSizeLimit lives, no file of this process can grow beyond
// limit bytes: a write that crosses the limit stores what fits and returns
// the shorter count, the next one fails (EFBIG), as writes behave on a disk
// that fills up. Unlike a read-only folder this holds for root too. The
// limit applies to every thread of the process: keep it to a test's own
// writes.

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>

namespace testsupport {

class CFileSizeLimit
{
public:
    explicit CFileSizeLimit(rlim_t limit)
    {
        // Crossing the limit raises SIGXFSZ, which would end the process.
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &m_previous), 0);
        rlimit lowered = m_previous;
        lowered.rlim_cur = limit;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &lowered), 0);
    }

    ~CFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }

    CFileSizeLimit(const CFileSizeLimit &) = delete;
    CFileSizeLimit &operator=(const CFileSizeLimit &) = delete;

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = SIG_DFL;
};

} // namespace testsupport

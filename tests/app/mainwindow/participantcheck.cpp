// Every window test runs in the same process, and a document's series and
// the docks register as project participants in a table of the process. One
// that outlives its test (a series a test put in place of the window's
// without deleting the old one) would be loaded into by the next project
// any later test opens: its picture goes into a series that is already
// full, and that progress window waits for the user's "continue". Here the
// test that leaves one behind fails instead, and the table is emptied so
// that the tests after it start as a fresh program does.

#include "model/exposureseries.h"
#include "model/project/project.h"

#include <gtest/gtest.h>

namespace
{
class CParticipantCheck : public ::testing::EmptyTestEventListener
{
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        for (int i = 0; i < IProject::kSlots; ++i) {
            EXPECT_EQ(IProject::s_ppPtr[i], nullptr) << "project participant left registered in slot " << i;
            IProject::s_ppPtr[i] = nullptr;
        }
        EXPECT_EQ(g_pExposureSeries, nullptr) << "a document series outlived the test";
        g_pExposureSeries = nullptr;
    }
};

// Before the first test: the list of listeners exists as soon as it is asked
// for, and the test entry's set-up leaves what is appended to it.
const bool g_bParticipantCheckInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new CParticipantCheck);
    return true;
}();
} // namespace

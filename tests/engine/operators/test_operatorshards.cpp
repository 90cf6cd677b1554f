// The operator test program's shards: each test in exactly one shard, the
// tests of one operator and of one texture family together.
#include "tests/support/operatorkit.h"
#include "tests/support/operatorshards.h"

#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace testsupport;

// Checks in three ways how tests are dealt out to shards. A hand-made list is dealt out and
// compared with the exact filter of each shard. Then this program is started again, once without
// shard variables and once for each of four shards, and the listings are compared. Last, the
// variables and the filter flag are set inside this process for ShardByOperator to rewrite, which
// is state the test has to clean up afterwards.
TEST(OperatorShards, GroupsAreDealtOutWhole)
{
    // Flat/Blur and Wide/Blur group by the part after the slash, while Grain and Film are tied
    // together by their common texture family. The Pinned tests have no slash and go out one by
    // one.
    const std::vector<SShardTest> tests = {
        {"Registered/Props", "Flat/Blur", ""},     {"Registered/Props", "Flat/Grain", "an_grain"},
        {"Registered/Props", "Flat/Film", "an_grain"}, {"Registered/Props", "Flat/Sharpen", ""},
        {"Registered/Props", "Wide/Blur", ""},     {"Registered/Props", "Wide/Grain", "an_grain"},
        {"Registered/Props", "Wide/Film", "an_grain"}, {"Registered/Props", "Wide/Sharpen", ""},
        {"Pinned", "Results", ""},                 {"Pinned", "Sizes", ""},
    };
    struct SCase
    {
        int count;
        std::vector<std::string> filters;
    };
    // With three shards the groups leave loads of 2, 4 and 2. Pinned.Results takes the lower index
    // of the tie, shard 0, which then holds 3, so Pinned.Sizes goes to shard 2.
    const SCase cases[] = {
        // Blur (2 tests) to shard 0, the grain family (4) to 1, Sharpen (2)
        // to 0, then the plain tests to whichever has fewer.
        {2, {"*/Blur:*/Sharpen:Pinned.Results", "*/Grain:*/Film:Pinned.Sizes"}},
        {3, {"*/Blur:Pinned.Results", "*/Grain:*/Film", "*/Sharpen:Pinned.Sizes"}},
        {1, {"*/Blur:*/Grain:*/Film:*/Sharpen:Pinned.Results:Pinned.Sizes"}},
        // More shards than groups: the last runs nothing.
        {6, {"*/Blur", "*/Grain:*/Film", "*/Sharpen", "Pinned.Results", "Pinned.Sizes", "-*"}},
    };
    for (const SCase &c : cases)
        for (int index = 0; index < c.count; ++index)
            EXPECT_EQ(OperatorShardFilter(tests, index, c.count), c.filters[static_cast<size_t>(index)])
                << "shard " << index << " of " << c.count;
    // With no tests at all, a shard still gets a filter that excludes everything.
    EXPECT_EQ(OperatorShardFilter({}, 0, 2), "-*");
}

// The tests this program lists with the given shard variables (none: -1).
std::vector<std::string> listedTests(int index, int count)
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // This test may itself run in a sharded run, whose variables the child would inherit and list
    // only a part.
    environment.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    environment.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    if (count > 0) {
        environment.insert(QStringLiteral("GTEST_TOTAL_SHARDS"), QString::number(count));
        environment.insert(QStringLiteral("GTEST_SHARD_INDEX"), QString::number(index));
    }
    program.setProcessEnvironment(environment);
    // On Linux this path names the running executable, so the child is the same build whatever the
    // working directory.
    program.start(QStringLiteral("/proc/self/exe"), {QStringLiteral("--gtest_list_tests")});
    // A timeout or a failed child gives an empty list, which the size and emptiness checks of the
    // caller report.
    if (!program.waitForFinished(120000) || program.exitCode() != 0)
        return {};
    std::vector<std::string> names;
    std::string suite;
    for (const QByteArray &line : program.readAllStandardOutput().split('\n')) {
        // Parameterized tests are listed with a trailing "  # GetParam() = ..." comment; without
        // one, find gives npos and the whole line stays.
        const std::string text = line.toStdString().substr(0, line.toStdString().find("  #"));
        if (text.empty())
            continue;
        // Suite lines start in the first column and end in a dot, tests are indented by two
        // spaces: "Pinned." and "  Sizes" give "Pinned.Sizes".
        if (text[0] != ' ')
            suite = text;
        else
            names.push_back(suite + text.substr(2));
    }
    return names;
}

TEST(OperatorShards, EveryTestIsListedInExactlyOneShard)
{
    const std::vector<std::string> all = listedTests(-1, 0);
    // Stops here if the listing failed, since the comparisons below would say nothing about an
    // empty list.
    ASSERT_GT(all.size(), OperatorEntries().size());
    std::map<std::string, int> shardOf;
    std::map<std::string, std::set<int>> shardsOfFamily;
    std::map<std::string, std::string> familyOf;
    for (const SOperatorEntry &entry : OperatorEntries())
        if (entry.textures)
            familyOf[EntryName(entry.kernel)] = entry.textures;
    for (int index = 0; index < 4; ++index) {
        const std::vector<std::string> listed = listedTests(index, 4);
        EXPECT_FALSE(listed.empty()) << "shard " << index;
        for (const std::string &name : listed) {
            // emplace keeps the first shard and returns false for a name seen before.
            EXPECT_TRUE(shardOf.emplace(name, index).second) << name << " in two shards";
            // Without a slash, npos + 1 wraps to 0 and the whole name is looked up; the check for
            // a slash below leaves such tests out.
            const auto family = familyOf.find(name.substr(name.rfind('/') + 1));
            if (name.find('/') != std::string::npos && family != familyOf.end())
                shardsOfFamily[family->second].insert(index);
        }
    }
    EXPECT_EQ(shardOf.size(), all.size());
    for (const std::string &name : all)
        EXPECT_EQ(shardOf.count(name), 1u) << name << " in no shard";
    // Without a family found, the loop below would pass without checking anything.
    EXPECT_FALSE(shardsOfFamily.empty());
    for (const auto &[family, shards] : shardsOfFamily)
        EXPECT_EQ(shards.size(), 1u) << "texture family " << family << " drawn in " << shards.size() << " shards";
}

// The shard variables become this program's filter and are cleared, unless
// they are not valid or a filter already picks tests.
TEST(OperatorShards, ShardVariablesBecomeTheFilter)
{
    struct SCase
    {
        const char *total;
        const char *index;
        const char *given;
        bool cut;
    };
    const SCase cases[] = {
        {"4", "1", "*", true},   {"4", "3", "-Slow.*:Other.*", true}, {"4", "1", "", true},
        {nullptr, nullptr, "*", false}, {"4", nullptr, "*", false},   {"4", "4", "*", false},
        {"4", "x", "*", false},   {"0", "0", "*", false},              {"4", "-1", "*", false},
        {"4", "1", "OperatorKit.*", false},                           {"4", "1", "OperatorKit.*-Slow.*", false},
    };
    const std::string saved = GTEST_FLAG_GET(filter);
    const std::vector<SShardTest> tests = RegisteredShardTests();
    for (const SCase &c : cases) {
        const auto put = [](const char *variable, const char *value) {
            if (value)
                setenv(variable, value, 1);
            else
                unsetenv(variable);
        };
        put("GTEST_TOTAL_SHARDS", c.total);
        put("GTEST_SHARD_INDEX", c.index);
        GTEST_FLAG_SET(filter, c.given);
        ShardByOperator();
        const std::string given = c.given;
        // Only the part from the first '-' on survives a cut, so "-Slow.*:Other.*" is appended to
        // the shard's filter and "*" adds nothing. The min turns npos into the length, as substr
        // would throw beyond it. The stoi calls run for cut cases only, so null and "x" never
        // reach them.
        const std::string expected =
            c.cut ? OperatorShardFilter(tests, std::stoi(c.index), std::stoi(c.total)) +
                        given.substr(std::min(given.find('-'), given.size()))
                  : given;
        EXPECT_EQ(GTEST_FLAG_GET(filter), expected) << c.given;
        // After a cut the variables must be gone, or GoogleTest would shard the filtered tests a
        // second time. Without a cut they stay as they were set.
        EXPECT_EQ(std::getenv("GTEST_TOTAL_SHARDS") == nullptr, c.cut || !c.total) << c.given;
        EXPECT_EQ(std::getenv("GTEST_SHARD_INDEX") == nullptr, c.cut || !c.index) << c.given;
    }
    // The checks in the loop are EXPECTs, so a failed case still gets here.
    unsetenv("GTEST_TOTAL_SHARDS");
    unsetenv("GTEST_SHARD_INDEX");
    GTEST_FLAG_SET(filter, saved);
}

} // namespace

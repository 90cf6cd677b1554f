/*
 * Splits a test program's tests over parallel processes by building a GoogleTest filter for the
 * current one. ShardByOperator reads shard count and index from the environment, collects the
 * registered tests, has them grouped and dealt out, and installs the resulting filter. The
 * processes share nothing: each computes the whole deal and keeps its own part, so the result must
 * depend only on the tests, their order and the count.
 */
#include "tests/support/operatorshards.h"

#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace testsupport {

// Keeps a name without the prefix unchanged; "MP_calcPixelDeNoiseColor" becomes "DeNoiseColor".
std::string EntryName(const char *kernel)
{
    const std::string name = kernel;
    const std::string prefix = "MP_calcPixel";
    return name.compare(0, prefix.size(), prefix) == 0 ? name.substr(prefix.size()) : name;
}

// Needs count of at least 1, which ShardByOperator checks: with no shards, load would have no
// element to index.
std::string OperatorShardFilter(const std::vector<SShardTest> &tests, int index, int count)
{
    // A group: the filter patterns of its tests and how many there are.
    struct SGroup
    {
        std::vector<std::string> patterns;
        size_t tests = 0;
    };
    std::vector<SGroup> groups;
    std::map<std::string, size_t> groupOf; // group key -> index in groups
    std::map<std::string, bool> patternSeen;
    for (const SShardTest &test : tests) {
        const size_t slash = test.name.rfind('/');
        // Both names need a slash: a typed suite such as "Suite/0" has one too, but its plain test
        // names carry no parameter.
        const bool parameterised = test.suite.find('/') != std::string::npos && slash != std::string::npos;
        std::string key;
        std::string pattern;
        if (parameterised) {
            const std::string parameter = test.name.substr(slash + 1);
            // The leading word keeps an operator and a texture family of the same name in separate
            // groups.
            key = test.textures.empty() ? "operator " + parameter : "textures " + test.textures;
            pattern = "*/" + parameter;
        } else {
            key = "test " + test.suite + "." + test.name;
            pattern = test.suite + "." + test.name;
        }
        auto found = groupOf.find(key);
        if (found == groupOf.end()) {
            found = groupOf.emplace(key, groups.size()).first;
            groups.emplace_back();
        }
        SGroup &group = groups[found->second];
        ++group.tests;
        if (!patternSeen[pattern]) {
            patternSeen[pattern] = true;
            group.patterns.push_back(pattern);
        }
    }
    std::vector<size_t> load(static_cast<size_t>(count), 0);
    std::string filter;
    // Groups of 5, 3 and 4 tests on two shards: 5 goes to shard 0, 3 to shard 1, then 4 to shard 1
    // (3 < 5), ending at 5 and 7. Ties go to the lower shard.
    for (const SGroup &group : groups) {
        size_t shard = 0;
        for (size_t s = 1; s < load.size(); ++s)
            if (load[s] < load[shard])
                shard = s;
        // Counted before the index check, because later choices depend on the loads of all shards.
        load[shard] += group.tests;
        if (static_cast<int>(shard) != index)
            continue;
        for (const std::string &pattern : group.patterns)
            filter += (filter.empty() ? "" : ":") + pattern;
    }
    // A shard without a group runs nothing: "-*", every test but all.
    return filter.empty() ? "-*" : filter;
}

namespace {

// Leaves value untouched on failure; a number too large for long comes back as LONG_MAX and fails
// the upper limit.
bool readIndex(const char *variable, int &value)
{
    const char *text = std::getenv(variable);
    if (!text || !*text)
        return false;
    char *end = nullptr;
    const long number = std::strtol(text, &end, 10);
    if (*end || number < 0 || number > 1000)
        return false;
    value = static_cast<int>(number);
    return true;
}

} // namespace

std::vector<SShardTest> RegisteredShardTests()
{
    std::map<std::string, std::string> texturesOf;
    for (const SOperatorEntry &entry : OperatorEntries())
        if (entry.textures)
            texturesOf[EntryName(entry.kernel)] = entry.textures;
    std::vector<SShardTest> tests;
    const ::testing::UnitTest &unit = *::testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const ::testing::TestSuite &suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const ::testing::TestInfo &info = *suite.GetTestInfo(t);
            SShardTest test{info.test_suite_name(), info.name(), ""};
            const size_t slash = test.name.rfind('/');
            if (info.value_param() && slash != std::string::npos) {
                const auto found = texturesOf.find(test.name.substr(slash + 1));
                if (found != texturesOf.end())
                    test.textures = found->second;
            }
            tests.push_back(test);
        }
    }
    return tests;
}

void ShardByOperator()
{
    int count = 0;
    int index = 0;
    if (!readIndex("GTEST_TOTAL_SHARDS", count) || !readIndex("GTEST_SHARD_INDEX", index) || count < 1 ||
        index >= count)
        return;
    const std::string given = GTEST_FLAG_GET(filter);
    const size_t dash = given.find('-');
    const std::string positive = given.substr(0, dash);
    if (!positive.empty() && positive != "*")
        return;
    const std::string negative = dash == std::string::npos ? "" : given.substr(dash);

    const std::vector<SShardTest> tests = RegisteredShardTests();
    const std::string mine = OperatorShardFilter(tests, index, count);
    // "-*" already excludes everything, so the given negative part is not appended to it.
    GTEST_FLAG_SET(filter, mine == "-*" ? mine : mine + negative);
    // Left set, these would make GoogleTest shard the already filtered tests a second time and
    // skip some.
    unsetenv("GTEST_TOTAL_SHARDS");
    unsetenv("GTEST_SHARD_INDEX");
}

} // namespace testsupport

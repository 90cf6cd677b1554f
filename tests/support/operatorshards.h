// Shards of an operator test program by operator: ctest starts the program as
// n shards side by side (GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX); GoogleTest's
// own sharding deals the tests out one by one, so every shard runs every
// operator and draws every texture family the operators read. Here each
// operator's tests (and all operators reading one texture family) go to one
// shard, so each family is drawn in one process only.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// The name GoogleTest gives the entry of this kernel as a test parameter:
// the kernel name without "MP_calcPixel".
std::string EntryName(const char *kernel);

// One registered test: its suite, its name and the texture family its
// operator reads ("" when none or when it is no operator's test).
struct SShardTest
{
    std::string suite;
    std::string name;
    std::string textures;
};

// The filter of shard `index` of `count` over the tests: the tests of one
// operator (the name's part after its last '/' in a parameterised suite) or
// of one texture family stay together; such groups, and the other tests one
// by one, are dealt out in their order of registration to the shard with
// the fewest tests so far. Every test matches exactly one shard's filter;
// a shard without a group gets "-*".
std::string OperatorShardFilter(const std::vector<SShardTest> &tests, int index, int count);

// Every test registered with GoogleTest, in order, with the texture family of
// its operator from the kit's table.
std::vector<SShardTest> RegisteredShardTests();

// Reads the shard variables ctest set; when both are valid and the filter
// given to GoogleTest selects every test (a negative part is kept), replaces
// GoogleTest's sharding by OperatorShardFilter over the registered tests and
// clears the variables. Otherwise leaves both as they are. Call after
// testing::InitGoogleTest.
void ShardByOperator();

} // namespace testsupport

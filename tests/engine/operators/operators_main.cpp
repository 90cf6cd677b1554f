// The operator tests' start: GoogleTest's, with the shards ctest runs cut by
// operator (tests/support/operatorshards.h).
#include "tests/support/operatorshards.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::ShardByOperator();
    return RUN_ALL_TESTS();
}

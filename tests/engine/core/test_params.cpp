/*
 * Pins down the byte layout, clearing and copying of MP_Params, and the rules for kernel names.
 * The layout tests compare field offsets with fixed numbers, so a moved or resized field fails
 * here. The name tests run one table through the length, form and copy functions, which must agree
 * on every row.
 */
#include "engine/core/MP_params.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

size_t byteOffset(const MP_Params &params, const void *field)
{
    return static_cast<size_t>(static_cast<const char *>(field) - reinterpret_cast<const char *>(&params));
}

TEST(ParamsLayout, ParameterRowsSitWhereTheKernelsReadThem)
{
    MP_Params params;
    EXPECT_EQ(sizeof(MP_Params), 13768u);
    EXPECT_EQ(byteOffset(params, &params.p[0][0]), 480u);
    // Rows hold 256 four-byte values, so p[3][5] sits at 480 + (3 * 256 + 5) * 4 = 3572.
    EXPECT_EQ(byteOffset(params, &params.p[3][5]), 3572u);
    EXPECT_EQ(byteOffset(params, &params.p[10][255]), 11740u);
    // Eleven rows of p end at 480 + 11 * 1024 = 11744, where lx starts; its entries take two bytes
    // each.
    EXPECT_EQ(byteOffset(params, &params.lx[500]), 11744u + 1000u);
    EXPECT_EQ(byteOffset(params, &params.xp[6]), 476u);
}

TEST(ParamsLayout, ClearZeroesEveryByteIncludingReservedFields)
{
    MP_Params params;
    // Filling with a nonzero pattern first means a byte that MP_ClearParams skips, padding
    // included, shows up as 0xA5.
    std::memset(static_cast<void *>(&params), 0xA5, sizeof params);
    MP_ClearParams(&params);
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(&params);
    for (size_t i = 0; i < sizeof params; ++i)
        ASSERT_EQ(bytes[i], 0) << "byte " << i;
    EXPECT_EQ(params.depthmapwidth, 0);
    EXPECT_EQ(params.depthmapheight, 0);
    EXPECT_EQ(params.depthmap, nullptr);
    MP_ClearParams(nullptr); // harmless
}

TEST(ParamsLayout, CopiedRecordKeepsExecutionFieldsAndRowWidths)
{
    MP_Params caller;
    MP_ClearParams(&caller);
    caller.cpu_loopstep_mulitplier = 11.375f;
    caller.lx[500] = 7;
    caller.lx_max = 7;
    caller.p[2][0] = 0.25f;

    MP_Params composite = caller; // what a composite operator does before changing rows
    composite.p[2][0] = 0.75f;
    EXPECT_EQ(composite.cpu_loopstep_mulitplier, 11.375f);
    EXPECT_EQ(composite.lx[500], 7);
    EXPECT_EQ(composite.lx_max, 7);
    EXPECT_EQ(caller.p[2][0], 0.25f);
}

struct KernelNameCase
{
    std::string name;
    bool wellFormed;
    int length;
};

class KernelNames : public ::testing::TestWithParam<KernelNameCase>
{
};

TEST_P(KernelNames, LengthAndFormAreChecked)
{
    const KernelNameCase &c = GetParam();
    EXPECT_EQ(MP_IsKernelName(c.name.c_str()), c.wellFormed);
    EXPECT_EQ(MP_KernelNameLength(c.name.c_str()), c.length);

    char buffer[MP_KERNELNAME_BUFFER];
    std::memset(buffer, 'x', sizeof buffer);
    const bool copied = MP_CopyKernelName(buffer, c.name.c_str());
    // Copying depends on length alone, so a malformed name such as the bare prefix is still
    // copied. A refused copy must leave an empty string, not the 'x' fill.
    EXPECT_EQ(copied, c.length >= 0);
    EXPECT_STREQ(buffer, copied ? c.name.c_str() : "");
}

// The prefix is 12 characters, so 243 more reach the longest accepted length, 255, and 244 more
// give -1.
const KernelNameCase kKernelNamesCases[] = {
    {"MP_calcPixelSharpen", true, 19},
    {"MP_calcPixelbwpoint", true, 19},
    {"MP_calcPixel", false, 12},        // the bare prefix names no operator
    {"", false, 0},
    {"mp_calcPixelSharpen", false, 19}, // case matters
    {"MP_calcPixel" + std::string(243, 'a'), true, 255},
    {"MP_calcPixel" + std::string(244, 'a'), false, -1}, // 256 characters
    {std::string(5000, 'M'), false, -1},
};

INSTANTIATE_TEST_SUITE_P(
    Table, KernelNames,
    ::testing::ValuesIn(kKernelNamesCases));

TEST(KernelNamesNull, NullIsRefused)
{
    char buffer[MP_KERNELNAME_BUFFER] = "stale";
    EXPECT_EQ(MP_KernelNameLength(nullptr), -1);
    EXPECT_FALSE(MP_IsKernelName(nullptr));
    EXPECT_FALSE(MP_CopyKernelName(buffer, nullptr));
    EXPECT_STREQ(buffer, "");
}

} // namespace

/*
 * Checks the blur members of the engine against a slow reference that sums each window afresh, and
 * against results worked out by hand. A table describes each member's element type, edge rule,
 * rounding and split of the radius into passes; the reference and the tests are driven by it.
 * Pictures travel as vectors of double, are converted to the member's own type for the call and
 * converted back for comparison. The fixture clears the allocation hook and the kept buffers after
 * each test, because both outlive a single call.
 */
#include "engine/core/MP_calc_blur.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "tests/support/testpicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// The blur members under test, described for the slow reference below.

enum class EForm { U16, S16, RGB48, RGB48RedBlue, FloatRGB, Float, S16Record, S16Wrapped, U16Wrapped };
// Double holds each 16-bit integer and each float exactly, so a picture survives the trip from
// double to any of these types and back without loss.
enum class EElement { U16, S16, F32 };
// Fixed truncates to a whole number after the rows and again after the columns. RawThenSquared
// keeps plain row sums and divides once, by the squared window size. ScaledNonNegative divides
// after each stage and turns negative results into 0, but only after the columns.
enum class EMean { Fixed, RawThenSquared, ScaledNonNegative };
// Selects which of the three radius lists of SPlanCase a member must follow.
enum class EPlan { Spread, Divided, WrappedSpread };

// One row of the table below. Reference and tests read a member's behaviour from here, so a wrong
// entry shows up as a failed comparison even when the member itself is right.
struct SForm
{
    const char *name;
    EForm form;
    EElement element;
    int stride;                // values per pixel
    std::vector<int> channels; // channels that are blurred
    // True when a window that leaves the picture continues at the opposite edge; otherwise the
    // edge value is repeated.
    bool wrap;
    EMean mean;
    EPlan plan;
    // Members marked here are also run with several threads and must give the same values each
    // time.
    bool threaded;
};

// The table is a local static, built on first use, so it is ready even when called while other
// globals are still being initialised. References into it stay valid until the program ends.
const std::vector<SForm> &Forms()
{
    static const std::vector<SForm> forms = {
        {"U16", EForm::U16, EElement::U16, 1, {0}, false, EMean::Fixed, EPlan::Spread, true},
        {"S16", EForm::S16, EElement::S16, 1, {0}, false, EMean::Fixed, EPlan::Divided, true},
        {"RGB48", EForm::RGB48, EElement::U16, 3, {0, 1, 2}, false, EMean::Fixed, EPlan::Divided, true},
        {"RGB48RedBlue", EForm::RGB48RedBlue, EElement::U16, 3, {0, 2}, false, EMean::Fixed, EPlan::Divided, true},
        {"FloatRGB", EForm::FloatRGB, EElement::F32, 3, {0, 1, 2}, false, EMean::RawThenSquared, EPlan::Divided, true},
        {"Float", EForm::Float, EElement::F32, 1, {0}, false, EMean::ScaledNonNegative, EPlan::Divided, false},
        {"S16Record", EForm::S16Record, EElement::S16, 1, {0}, false, EMean::Fixed, EPlan::Divided, false},
        {"S16Wrapped", EForm::S16Wrapped, EElement::S16, 1, {0}, true, EMean::Fixed, EPlan::Divided, false},
        {"U16Wrapped", EForm::U16Wrapped, EElement::U16, 1, {0}, true, EMean::Fixed, EPlan::WrappedSpread, false},
    };
    return forms;
}

// Searches by enum value, so the order of the table does not matter. A form without an entry
// throws instead of running with the wrong description.
const SForm &Form(EForm form)
{
    for (const SForm &f : Forms())
        if (f.form == form)
            return f;
    throw std::logic_error("unknown form");
}

// The cast truncates and does not clamp, so values must already lie in the range of T. Pictures
// meet this because they are generated for the element type of their form.
template <typename T>
std::vector<T> Typed(const std::vector<double> &values)
{
    std::vector<T> typed(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        typed[i] = static_cast<T>(values[i]);
    return typed;
}

template <typename T>
std::vector<double> Untyped(const std::vector<T> &typed)
{
    return std::vector<double>(typed.begin(), typed.end());
}

// The record members take radius and passes as floats from these two slots. The rest of the record
// is zeroed, so no result can depend on leftover memory.
std::unique_ptr<MP_Params> Record(float radius, float passes)
{
    auto record = std::make_unique<MP_Params>();
    std::memset(record.get(), 0, sizeof(MP_Params));
    record->p[0][0] = radius;
    record->p[1][0] = passes;
    return record;
}

// Runs a member on typed buffers: source and target may be the same.
template <typename T>
int Call(EForm form, float radius, float passes, int w, int h, const T *source, T *target)
{
    // The integer forms get what a caller's cast would give; a value that is
    // not a number reaches only the record forms.
    const auto whole = [](float v) { return std::isfinite(v) && std::fabs(v) < 1e9f ? static_cast<int>(v) : 0; };
    // Casting a float that is not finite or too large for int is undefined in C++, so such values
    // become 0 here; 2.5 becomes 2. The record below still receives the original floats.
    const int R = whole(radius);
    const int n = whole(passes);
    const auto record = Record(radius, passes);
    // The element type is decided at compile time because each member accepts one pointer type;
    // the branches for the other types are not instantiated. Within a branch the form picks the
    // member.
    if constexpr (std::is_same_v<T, uint16_t>) {
        switch (form) {
        case EForm::U16: return MP_MT_BlurUnsignedShortBufferKernelSize(R, n, w, h, source, target, 2, 2);
        case EForm::RGB48: return MP_MT_BlurUnsignedShort3BufferKernelSize(R, n, w, h, source, target, 0, 6);
        case EForm::RGB48RedBlue: return MP_MT_BlurUnsignedShort3RBBufferKernelSize(R, n, w, h, source, target, 6, 6);
        case EForm::U16Wrapped: return MP_BlurUnsignedShortBufferNoClip(w, h, source, target, 2, 2, record.get());
        default: break;
        }
    } else if constexpr (std::is_same_v<T, int16_t>) {
        switch (form) {
        case EForm::S16: return MP_MT_BlurSignedShortBufferKernelSize(R, n, w, h, source, target, 2, 2);
        case EForm::S16Record: return MP_BlurSignedShortBuffer(w, h, source, target, 2, 2, record.get());
        case EForm::S16Wrapped: return MP_BlurSignedShortBufferNoClip(w, h, source, target, 2, 2, record.get());
        default: break;
        }
    } else {
        switch (form) {
        case EForm::FloatRGB: return MP_MT_BlurFloat3BufferKernelSize(R, n, w, h, source, target, 12, 12);
        case EForm::Float: return MP_BlurFloatBufferKernelSize(R, n, w, h, source, target, 4, 4);
        default: break;
        }
    }
    // Reached when a form is called with a buffer type that is not its own. Throwing stops the
    // test from mistaking a call that never happened for a result.
    throw std::logic_error("form and element type do not match");
}

// Runs a member in place on `values`, as every caller does.
int RunInPlace(const SForm &f, float radius, float passes, int w, int h, std::vector<double> &values)
{
    switch (f.element) {
    case EElement::U16: {
        auto buffer = Typed<uint16_t>(values);
        const int result = Call(f.form, radius, passes, w, h, buffer.data(), buffer.data());
        // The buffer is copied back even when the call failed. The memory tests depend on this: it
        // lets them see that a refused call left the values as they were.
        values = Untyped(buffer);
        return result;
    }
    case EElement::S16: {
        auto buffer = Typed<int16_t>(values);
        const int result = Call(f.form, radius, passes, w, h, buffer.data(), buffer.data());
        values = Untyped(buffer);
        return result;
    }
    case EElement::F32: {
        auto buffer = Typed<float>(values);
        const int result = Call(f.form, radius, passes, w, h, buffer.data(), buffer.data());
        values = Untyped(buffer);
        return result;
    }
    }
    // No enum value leads here. The number differs from 0, -1 and -99, the results the tests
    // expect, so it could not pass for one of them.
    return -1000;
}

// The same form, size and seed give the same picture again within one build. Some tests use this
// to regenerate a source and prove that a call did not write to it.
std::vector<double> RandomPicture(const SForm &f, int w, int h, unsigned seed)
{
    std::mt19937 random(seed);
    // The width is widened first, so the whole product is computed in size_t and cannot overflow
    // int.
    std::vector<double> values(static_cast<size_t>(w) * h * f.stride);
    for (double &v : values) {
        switch (f.element) {
        case EElement::U16: v = std::uniform_int_distribution<int>(0, 65535)(random); break;
        case EElement::S16: v = std::uniform_int_distribution<int>(-32768, 32767)(random); break;
        // Rounding to float here means the later conversion to the member's buffer changes
        // nothing. The range includes negative values so that the member which turns negative
        // means into 0 is exercised.
        case EElement::F32: v = static_cast<float>(std::uniform_real_distribution<double>(-50.0, 200.0)(random)); break;
        }
    }
    return values;
}

// ---------------------------------------------------------------------------
// Slow reference: every window summed afresh, in int64 or double.

int64_t FixedMean(int64_t sum, int r)
{
    // The division by the window size is replaced by a multiplication with a truncated factor:
    // radius 1 gives 65536 / 3 = 21845. A window of more than 65,536 values would give 0 and turn
    // the whole picture black.
    const int64_t factor = 65536 / (2 * r + 1);
    // Working on the magnitude keeps the shifts from rounding negative sums downwards; the sign is
    // put back at the end.
    const int64_t magnitude = sum < 0 ? -sum : sum;
    // The shift by 16 is split in two, and the low 8 bits of the sum are lost before the
    // multiplication. Three values of 65,535 sum to 196,605; >> 8 gives 767, and 21845 * 767 >> 8
    // gives 65,449. Merging the shifts would change results.
    const int64_t mean = (factor * (magnitude >> 8)) >> 8;
    return sum < 0 ? -mean : mean;
}

// One pass in two stages: row means go into an intermediate picture, then column means of that
// picture form the result. The input is never modified, so each window sees unblurred neighbours.
std::vector<double> ReferencePass(const SForm &f, const std::vector<double> &in, int w, int h, int r)
{
    const auto index = [&](int i, int size) {
        // The remainder of a negative number is negative in C++, hence the second step: -1 with
        // size 5 gives -1, then 4. Indices several pictures away also work: -7 gives -2, then 3.
        if (f.wrap)
            return ((i % size) + size) % size;
        return std::clamp(i, 0, size - 1);
    };
    const auto at = [&](const std::vector<double> &picture, int x, int y, int c) -> double {
        return picture[(static_cast<size_t>(y) * w + x) * f.stride + c];
    };
    std::vector<double> rows(in.size(), 0.0);
    // Starting from a copy lets channels that are not listed, such as green in the red and blue
    // form, pass through unchanged.
    std::vector<double> out = in;
    const double size = 2.0 * r + 1.0;
    for (int c : f.channels) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int64_t isum = 0;
                double fsum = 0.0;
                for (int i = -r; i <= r; ++i) {
                    // Both sums are built for each form, and the switch below uses the one that
                    // fits. For float pictures the integer sum has lost the fractions and is
                    // ignored.
                    isum += static_cast<int64_t>(at(in, index(x + i, w), y, c));
                    fsum += at(in, index(x + i, w), y, c);
                }
                double &value = rows[(static_cast<size_t>(y) * w + x) * f.stride + c];
                switch (f.mean) {
                case EMean::Fixed: value = static_cast<double>(FixedMean(isum, r)); break;
                // The undivided sum is kept here; the column stage divides by the window size
                // twice at once.
                case EMean::RawThenSquared: value = fsum; break;
                case EMean::ScaledNonNegative: value = fsum / size; break;
                }
            }
        // The rows of this channel must be complete before this loop starts, since a column window
        // reads rows below the current one.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int64_t isum = 0;
                double fsum = 0.0;
                for (int j = -r; j <= r; ++j) {
                    isum += static_cast<int64_t>(at(rows, x, index(y + j, h), c));
                    fsum += at(rows, x, index(y + j, h), c);
                }
                double &value = out[(static_cast<size_t>(y) * w + x) * f.stride + c];
                switch (f.mean) {
                case EMean::Fixed: value = static_cast<double>(FixedMean(isum, r)); break;
                case EMean::RawThenSquared: value = fsum / (size * size); break;
                // The clamp applies to the column result alone. A negative row mean still takes
                // part in the column sum and can pull a positive neighbour down.
                case EMean::ScaledNonNegative: value = std::max(0.0, fsum / size); break;
                }
            }
    }
    return out;
}

// Passes with the given radii, each cut to width - 1 and skipped at 0.
std::vector<double> Reference(const SForm &f, std::vector<double> values, int w, int h, const std::vector<int> &radii)
{
    for (int radius : radii) {
        // The limit comes from the width even though the radius is also used along the columns. A
        // picture 1 wide and 6 high is therefore never blurred, while one 211 wide and 3 high gets
        // windows far taller than itself.
        const int r = std::min(radius, w - 1);
        if (r > 0)
            values = ReferencePass(f, values, w, h, r);
    }
    return values;
}

// A failed assertion returns from this helper only, so the calling test goes on after it.
void ExpectSame(const SForm &f, const std::vector<double> &expected, const std::vector<double> &actual)
{
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        // Integer results must match exactly. Float results may differ by a thousandth of the
        // expected value, with 0.001 as the smallest allowance: 200 allows 0.2, while 0.01 allows
        // 0.001.
        if (f.element == EElement::F32)
            ASSERT_NEAR(expected[i], actual[i], 1e-3 * std::max(1.0, std::fabs(expected[i]))) << "value " << i;
        else
            ASSERT_EQ(expected[i], actual[i]) << "value " << i;
    }
}

class BlurTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // A test that stops at a failed assertion may leave the refusal in place, and later tests
        // would then fail for lack of memory.
        MP_SetAllocationRefusal(nullptr);
        // The blur keeps its working memory between calls. Releasing it here makes each test start
        // without any, whatever order the tests run in.
        MP_ReleaseBlurBuffers();
    }

    // Lives as long as the fixture: it is built before the test body runs and destroyed after
    // TearDown.
    testsupport::CEngineStateGuard m_guard;
};

// ---------------------------------------------------------------------------
// Every member against the reference: pass plans from the text, pictures of
// odd sizes including single rows and columns, radii beyond the picture.

struct SPlanCase
{
    int radius;
    int passes;
    std::vector<int> spread;        // ceil(R / n) per pass from the rest
    std::vector<int> divided;       // R / n for every pass
    std::vector<int> wrappedSpread; // min(rest, (R + 1) / n), rest shrinking by (R + 1) / n
};

// Radius 10 in 3 passes shows the three rules. Spread takes steps of ceil(10 / 3) = 4 until the
// radius is used up: 4, 4, 2. Divided repeats 10 / 3 = 3. Wrapped spread takes steps of 11 / 3 = 3
// and leaves 1 unused. Passes of radius 0 are left out of the lists: radius 1 in 2 passes divides
// to 0, so that list is empty.
const SPlanCase kPlans[] = {
    {1, 1, {1}, {1}, {1}},
    {2, 1, {2}, {2}, {2}},
    {2, 2, {1, 1}, {1, 1}, {1, 1}},
    {10, 3, {4, 4, 2}, {3, 3, 3}, {3, 3, 3}},
    {4, 3, {2, 2}, {1, 1, 1}, {1, 1, 1}},
    {5, 2, {3, 2}, {2, 2}, {3, 2}},
    {9, 1, {9}, {9}, {9}},
    {1, 2, {1}, {}, {1}},
    {0, 2, {}, {}, {}},
    {-3, 1, {}, {}, {}},
};

struct SSize
{
    int w;
    int h;
};

// 211 columns: rows longer than one chunk of the row mean.
const SSize kSizes[] = {{1, 1}, {1, 6}, {6, 1}, {2, 2}, {7, 5}, {13, 9}, {211, 3}};

class BlurReference : public BlurTest, public ::testing::WithParamInterface<EForm>
{
};

// The expected picture is computed once for each plan and size, then compared with the result for
// each thread count.
TEST_P(BlurReference, MatchesSlowReference)
{
    const SForm &f = Form(GetParam());
    // With 8 threads many of the small pictures have fewer rows or columns than there are threads,
    // so empty shares of the work are covered too.
    const std::vector<int> threadCounts = f.threaded ? std::vector<int>{1, 8} : std::vector<int>{1};
    unsigned seed = 1;
    for (const SPlanCase &plan : kPlans) {
        const std::vector<int> &radii = f.plan == EPlan::Spread    ? plan.spread
                                      : f.plan == EPlan::Divided   ? plan.divided
                                                                   : plan.wrappedSpread;
        for (const SSize &size : kSizes) {
            // The seed advances with each plan and size, so each combination gets a picture of its
            // own, and a rerun gets the same ones.
            const std::vector<double> picture = RandomPicture(f, size.w, size.h, seed++);
            const std::vector<double> expected = Reference(f, picture, size.w, size.h, radii);
            for (int threads : threadCounts) {
                SCOPED_TRACE(std::string(f.name) + " R " + std::to_string(plan.radius) + " n "
                             + std::to_string(plan.passes) + " size " + std::to_string(size.w) + "x"
                             + std::to_string(size.h) + " threads " + std::to_string(threads));
                MP_UI_SetIdealThreadCount(threads);
                // The member overwrites its buffer, so each thread count must start from a fresh
                // copy.
                std::vector<double> actual = picture;
                ASSERT_EQ(RunInPlace(f, static_cast<float>(plan.radius), static_cast<float>(plan.passes), size.w,
                                     size.h, actual),
                          0);
                ExpectSame(f, expected, actual);
            }
        }
    }
}

// The suite runs what is listed here, not what Forms() holds. A new form needs an entry in both
// places, or it is never compared with the reference.
const EForm kBlurReferenceCases[] = {
    EForm::U16,
    EForm::S16,
    EForm::RGB48,
    EForm::RGB48RedBlue,
    EForm::FloatRGB,
    EForm::Float,
    EForm::S16Record,
    EForm::S16Wrapped,
    EForm::U16Wrapped,
};

// The form's name becomes part of the test name, so names in the table must be unique and use only
// letters, digits and underscores, as googletest requires.
INSTANTIATE_TEST_SUITE_P(Blur, BlurReference,
                         ::testing::ValuesIn(kBlurReferenceCases),
                         [](const ::testing::TestParamInfo<EForm> &info) { return std::string(Form(info.param).name); });

// ---------------------------------------------------------------------------
// Anchors.

using BlurAnchors = BlurTest;

// Each stage truncates: 65,535 -> 65,449 along the rows, 65,449 -> 65,364
// along the columns.
TEST_F(BlurAnchors, WhiteAtRadiusOneIsDarkenedByTruncation)
{
    // In a flat picture repeated edges and wrapped edges supply the same values, so one expected
    // number fits clamped and wrapped members alike.
    for (EForm form : {EForm::U16, EForm::RGB48, EForm::RGB48RedBlue, EForm::U16Wrapped}) {
        const SForm &f = Form(form);
        SCOPED_TRACE(f.name);
        std::vector<double> values(7 * 5 * f.stride, 65535.0);
        ASSERT_EQ(RunInPlace(f, 1, 1, 7, 5, values), 0);
        for (size_t i = 0; i < values.size(); ++i) {
            // A form that blurs as many channels as it stores changes each value. The red and blue
            // form blurs two of three, so the values at index 1, 4, 7 and so on must stay white.
            const bool blurred = f.channels.size() == static_cast<size_t>(f.stride) || i % 3 != 1;
            ASSERT_EQ(values[i], blurred ? 65364.0 : 65535.0) << "value " << i;
        }
    }
}

TEST_F(BlurAnchors, SignedMeansTruncateTowardsZeroAlike)
{
    // A flat picture of -v comes out as the negated result of +v: -1 stays
    // below the fixed-point step and becomes 0 (it was -171 when the shifts
    // rounded towards minus infinity); 300 gives 900 >> 8 = 3, 21845 * 3 >> 8
    // = 255 along the rows and 765 >> 8 = 2, 21845 * 2 >> 8 = 170 along the
    // columns.
    const struct
    {
        double value;
        double expected;
    } cases[] = {{-1.0, 0.0}, {1.0, 0.0}, {-300.0, -170.0}, {300.0, 170.0}, {-32768.0, -32682.0}};
    // The most negative value has a magnitude of 32,768, one more than a signed 16-bit number can
    // hold. Its sum of 98,304 gives 384, then 32,767 along the rows; 98,301 gives 383, then 32,682
    // along the columns. The negation must therefore be done in a wider type.
    for (EForm form : {EForm::S16, EForm::S16Record, EForm::S16Wrapped}) {
        const SForm &f = Form(form);
        SCOPED_TRACE(f.name);
        for (const auto &c : cases) {
            SCOPED_TRACE(c.value);
            std::vector<double> values(6 * 4, c.value);
            ASSERT_EQ(RunInPlace(f, 1, 1, 6, 4, values), 0);
            for (double v : values)
                ASSERT_EQ(v, c.expected);
        }
    }
}

TEST_F(BlurAnchors, FloatMembersKeepConstantPictures)
{
    const struct
    {
        EForm form;
        double value;
        double expected;
    } cases[] = {
        {EForm::FloatRGB, 0.37, 0.37},
        {EForm::FloatRGB, -2.5, -2.5},
        {EForm::Float, 0.37, 0.37},
        {EForm::Float, -2.5, 0.0}, // negative column means become 0
    };
    // Radius 6 in 2 passes means two passes of radius 3. Any mean of equal values is that value,
    // so edges and window size cannot matter. In the last case the rows keep -2.5, the first
    // column stage gives 0, and the second pass stays there.
    for (const auto &c : cases) {
        const SForm &f = Form(c.form);
        SCOPED_TRACE(std::string(f.name) + " " + std::to_string(c.value));
        std::vector<double> values(9 * 7 * f.stride, static_cast<float>(c.value));
        ASSERT_EQ(RunInPlace(f, 6, 2, 9, 7, values), 0);
        for (double v : values)
            ASSERT_NEAR(v, c.expected, 1e-5);
    }
}

// A column at x = 0 spreads r columns to the right; on a torus it also
// spreads r columns in from the right edge.
TEST_F(BlurAnchors, BrightColumnAtTheLeftEdge)
{
    const int w = 12, h = 4;
    for (EForm form : {EForm::U16, EForm::S16Record, EForm::S16Wrapped, EForm::U16Wrapped}) {
        const SForm &f = Form(form);
        SCOPED_TRACE(f.name);
        std::vector<double> values(w * h, 0.0);
        for (int y = 0; y < h; ++y)
            values[static_cast<size_t>(y) * w] = 30000.0;
        ASSERT_EQ(RunInPlace(f, 2, 1, w, h, values), 0); // one pass of radius 2
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Columns 0 to 2 have the bright column within their window; on a torus columns 10
                // and 11 reach it across the edge. A window that meets it once gives 30000 >> 8 =
                // 117, then 5,990 along the rows and 5,939 along the columns, so truncation cannot
                // hide a reached column.
                const bool reached = x <= 2 || (f.wrap && x >= w - 2);
                const double v = values[static_cast<size_t>(y) * w + x];
                if (reached)
                    EXPECT_GT(v, 0.0) << x << "," << y;
                else
                    EXPECT_EQ(v, 0.0) << x << "," << y;
            }
    }
}

// The full member serves as the reference for red and blue, which also shows that blurring green
// has no influence on its neighbours.
TEST_F(BlurAnchors, RedBlueMemberLeavesGreenAlone)
{
    const int w = 11, h = 8;
    const std::vector<double> picture = RandomPicture(Form(EForm::RGB48), w, h, 77);
    std::vector<double> all = picture;
    std::vector<double> redBlue = picture;
    ASSERT_EQ(RunInPlace(Form(EForm::RGB48), 6, 2, w, h, all), 0);
    ASSERT_EQ(RunInPlace(Form(EForm::RGB48RedBlue), 6, 2, w, h, redBlue), 0);
    for (size_t i = 0; i < picture.size(); ++i)
        ASSERT_EQ(redBlue[i], i % 3 == 1 ? picture[i] : all[i]) << "value " << i;
}

// The record's quotient is taken in single precision: 6 / 2.5 = 2.4 gives
// radius 2 for int(2.5) = 2 passes, not 6 / 2 = 3.
TEST_F(BlurAnchors, RecordRadiusIsTheFloatQuotient)
{
    for (EForm form : {EForm::S16Record, EForm::S16Wrapped}) {
        const SForm &f = Form(form);
        SCOPED_TRACE(f.name);
        const std::vector<double> picture = RandomPicture(f, 9, 7, 5);
        std::vector<double> actual = picture;
        ASSERT_EQ(RunInPlace(f, 6.0f, 2.5f, 9, 7, actual), 0);
        // The width of 9 does not cut either radius, so passes of 3, 3 would give a visibly
        // different picture.
        ExpectSame(f, Reference(f, picture, 9, 7, {2, 2}), actual);
    }
}

// Nothing to do: result 0, and a target distinct from the source keeps its
// content.
TEST_F(BlurAnchors, NoPassLeavesTheTargetAlone)
{
    // The cases reach zero passes in different ways: a quotient below 1, such as 3 / 4; a radius
    // of 0; a pass count of 0 or below, which must not lead to a division by zero in the integer
    // members; and a radius that is not a number.
    const struct
    {
        EForm form;
        float radius;
        float passes;
    } cases[] = {
        {EForm::S16, 1, 2},          {EForm::RGB48, 3, 4},
        {EForm::RGB48RedBlue, 1, 2}, {EForm::FloatRGB, 2, 3},
        {EForm::Float, 1, 2},        {EForm::S16Record, 1, 2},
        {EForm::S16Wrapped, 1, 2},   {EForm::U16, 0, 2},
        {EForm::U16, 5, 0},          {EForm::U16Wrapped, 0, 1},
        {EForm::U16Wrapped, 4, 0},   {EForm::S16Record, 3, 0},
        {EForm::S16Record, std::numeric_limits<float>::quiet_NaN(), 2},
        {EForm::RGB48, 4, -2},
    };
    const int w = 5, h = 4;
    for (const auto &c : cases) {
        const SForm &f = Form(c.form);
        SCOPED_TRACE(std::string(f.name) + " R " + std::to_string(c.radius) + " n " + std::to_string(c.passes));
        const size_t count = static_cast<size_t>(w) * h * f.stride;
        // A start value that no member returns, so a branch that failed to set it could not look
        // like success.
        int result = -1000;
        bool untouched = false;
        if (f.element == EElement::U16) {
            // Source and target hold different values, so a member that merely copied its input
            // would be noticed.
            const std::vector<uint16_t> source(count, 1000);
            std::vector<uint16_t> target(count, 7);
            result = Call(f.form, c.radius, c.passes, w, h, source.data(), target.data());
            untouched = target == std::vector<uint16_t>(count, 7);
        } else if (f.element == EElement::S16) {
            const std::vector<int16_t> source(count, -1000);
            std::vector<int16_t> target(count, 7);
            result = Call(f.form, c.radius, c.passes, w, h, source.data(), target.data());
            untouched = target == std::vector<int16_t>(count, 7);
        } else {
            const std::vector<float> source(count, 1000.0f);
            std::vector<float> target(count, 7.0f);
            result = Call(f.form, c.radius, c.passes, w, h, source.data(), target.data());
            untouched = target == std::vector<float>(count, 7.0f);
        }
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(untouched);
    }
}

TEST_F(BlurAnchors, RGB48RejectsAnEmptyPicture)
{
    std::vector<uint16_t> picture(30, 500);
    for (const SSize size : {SSize{0, 5}, SSize{5, 0}, SSize{-1, 5}, SSize{5, -2}}) {
        // Radius 4 in 2 passes would be real work, so the result comes from the size alone.
        EXPECT_EQ(MP_MT_BlurUnsignedShort3BufferKernelSize(4, 2, size.w, size.h, picture.data(), picture.data(), 0, 6),
                  -99);
        // The size is checked before anything else.
        EXPECT_EQ(MP_MT_BlurUnsignedShort3BufferKernelSize(0, 2, size.w, size.h, nullptr, nullptr, 0, 6), -99);
    }
    EXPECT_EQ(picture, std::vector<uint16_t>(30, 500));
}

// Every pass reads the source: with a target of its own the passes do not
// compound, the last pass alone decides the result.
TEST_F(BlurAnchors, PassesCompoundOnlyInPlace)
{
    const int w = 9, h = 7;
    for (EForm form : {EForm::U16, EForm::S16Record}) {
        const SForm &f = Form(form);
        SCOPED_TRACE(f.name);
        const std::vector<double> picture = RandomPicture(f, w, h, 21);
        std::vector<double> target(picture.size(), 0.0);
        int result = -1000;
        if (f.element == EElement::U16) {
            const auto source = Typed<uint16_t>(picture);
            std::vector<uint16_t> out(picture.size());
            result = Call(f.form, 10, 3, w, h, source.data(), out.data());
            // Comparing the source afterwards confirms that the passes wrote to the target and not
            // to their input.
            EXPECT_EQ(Untyped(source), picture);
            target = Untyped(out);
        } else {
            const auto source = Typed<int16_t>(picture);
            std::vector<int16_t> out(picture.size());
            result = Call(f.form, 10, 3, w, h, source.data(), out.data());
            EXPECT_EQ(Untyped(source), picture);
            target = Untyped(out);
        }
        ASSERT_EQ(result, 0);
        const int lastPass = f.plan == EPlan::Spread ? 2 : 3; // 4, 4, 2 or 3, 3, 3
        ExpectSame(f, Reference(f, picture, w, h, {lastPass}), target);
    }
}

// The member reading a source of its own gives what copying the source into
// the target and blurring in place gives: the passes compound, and when no
// pass runs the target is the copy.
TEST_F(BlurAnchors, RGB48FromSourceIsCopyThenInPlace)
{
    const SForm &f = Form(EForm::RGB48);
    struct SCase
    {
        int radius, passes, w, h;
    };
    // The first two cases run three and four passes of radius 3. The others run none: 3 / 4 and 0
    // / 4 are 0, and in the last the radius of 3 is cut to 0 by the width of 1. There the member
    // still has to copy.
    for (const SCase c : {SCase{10, 3, 9, 7}, SCase{13, 4, 40, 30}, SCase{3, 4, 9, 7}, SCase{0, 4, 9, 7},
                          SCase{6, 2, 1, 5}}) {
        SCOPED_TRACE(::testing::Message() << c.radius << "/" << c.passes << " on " << c.w << "x" << c.h);
        const auto source = Typed<uint16_t>(RandomPicture(f, c.w, c.h, 17));
        std::vector<uint16_t> expected = source;
        ASSERT_EQ(MP_MT_BlurUnsignedShort3BufferKernelSize(c.radius, c.passes, c.w, c.h, expected.data(),
                                                           expected.data(), 0, 6),
                  0);
        // The 7s would remain visible if the copy were left out when no pass runs.
        std::vector<uint16_t> target(source.size(), 7);
        EXPECT_EQ(MP_MT_BlurUnsignedShort3BufferKernelSizeFrom(c.radius, c.passes, c.w, c.h, source.data(),
                                                               target.data()),
                  0);
        EXPECT_EQ(target, expected);
        EXPECT_EQ(source, Typed<uint16_t>(RandomPicture(f, c.w, c.h, 17)));
    }
    std::vector<uint16_t> picture(30, 500);
    EXPECT_EQ(MP_MT_BlurUnsignedShort3BufferKernelSizeFrom(4, 2, 0, 5, picture.data(), picture.data()), -99);
    // Even with a radius of 0 a missing source is an error here, because the source would have to
    // be copied.
    EXPECT_EQ(MP_MT_BlurUnsignedShort3BufferKernelSizeFrom(0, 2, 5, 2, nullptr, picture.data()), -1);
    EXPECT_EQ(picture, std::vector<uint16_t>(30, 500));
}

// The member handing its rows to a sink gives every row once, in a task of
// the last stage, with the values the member writing a target gives: with
// and without passes, a row shorter than the radius, rows wider than one
// chunk of the row mean, and more tasks than rows.
struct SRowsCollector
{
    std::vector<uint16_t> rows;
    // Counts how often each row arrived, so that both a missing row and a repeated one can be told
    // from a correct hand-over.
    std::vector<int> handed;
    int width = 0;
    // Must be set to the thread count before the call; part numbers are valid from 0 up to one
    // less.
    int parts = 0;
    bool partOutside = false;
};

// May run in several tasks at once. Each row has its own slice of the buffer and its own counter,
// so no lock is needed as long as no row is handed to two tasks.
void CollectRow(void *context, int part, int y, const uint16_t *values)
{
    auto *c = static_cast<SRowsCollector *>(context);
    // A bad part number is recorded instead of asserted, and the test checks the flag once the
    // call has returned.
    if (part < 0 || part >= c->parts)
        c->partOutside = true;
    const size_t n = static_cast<size_t>(c->width) * 3;
    // The values are copied out at once, so nothing here depends on how long the pointer stays
    // valid.
    std::memcpy(c->rows.data() + static_cast<size_t>(y) * n, values, n * sizeof(uint16_t));
    ++c->handed[static_cast<size_t>(y)];
}

TEST_F(BlurAnchors, RGB48RowsHandOverWhatFromSourceWrites)
{
    const SForm &f = Form(EForm::RGB48);
    struct SCase
    {
        int radius, passes, w, h;
    };
    // Radius 200 in 4 passes gives windows of 101 values on a picture 6 rows high. Radius 9 on a
    // width of 5 is cut to 4. Two cases run no pass at all, and their rows must be handed over as
    // they are.
    for (const SCase c : {SCase{13, 4, 40, 30}, SCase{10, 3, 9, 7}, SCase{0, 4, 9, 7}, SCase{6, 2, 1, 5},
                          SCase{200, 4, 301, 6}, SCase{9, 1, 5, 3}}) {
        const auto source = Typed<uint16_t>(RandomPicture(f, c.w, c.h, 23));
        std::vector<uint16_t> expected(source.size());
        ASSERT_EQ(MP_MT_BlurUnsignedShort3BufferKernelSizeFrom(c.radius, c.passes, c.w, c.h, source.data(),
                                                               expected.data()),
                  0);
        for (int threads : {1, 8}) {
            SCOPED_TRACE(::testing::Message() << c.radius << "/" << c.passes << " on " << c.w << "x" << c.h << ", "
                                              << threads << " threads");
            MP_UI_SetIdealThreadCount(threads);
            SRowsCollector collected;
            collected.rows.assign(source.size(), 7);
            collected.handed.assign(static_cast<size_t>(c.h), 0);
            collected.width = c.w;
            collected.parts = threads;
            // The working picture is separate from the source, which must come through unchanged;
            // what it holds after the call is not checked.
            std::vector<uint16_t> scratch(source.size());
            EXPECT_EQ(MP_MT_BlurUnsignedShort3BufferKernelSizeRows(c.radius, c.passes, c.w, c.h, source.data(),
                                                                   scratch.data(),
                                                                   MP_BlurRowSink{CollectRow, &collected}),
                      0);
            EXPECT_EQ(collected.rows, expected);
            // Exactly one for each row: 0 would be a row left out and 2 a row given by two tasks.
            EXPECT_EQ(collected.handed, std::vector<int>(static_cast<size_t>(c.h), 1));
            EXPECT_FALSE(collected.partOutside);
            EXPECT_EQ(source, Typed<uint16_t>(RandomPicture(f, c.w, c.h, 23)));
        }
    }
    // This collector has no room for rows, so a call that is refused must return before it hands
    // any over.
    SRowsCollector untouched;
    std::vector<uint16_t> picture(30, 500);
    EXPECT_EQ(MP_MT_BlurUnsignedShort3BufferKernelSizeRows(4, 2, 0, 5, picture.data(), picture.data(),
                                                           MP_BlurRowSink{CollectRow, &untouched}),
              -99);
    // Without a function to receive the rows the call fails, even though the size and both buffers
    // are usable.
    EXPECT_EQ(MP_MT_BlurUnsignedShort3BufferKernelSizeRows(4, 2, 5, 2, picture.data(), picture.data(),
                                                           MP_BlurRowSink{nullptr, nullptr}),
              -1);
    EXPECT_EQ(picture, std::vector<uint16_t>(30, 500));
}

// ---------------------------------------------------------------------------
// Sums that pass 2^31: a window of 34,001 white values. With a factor of 1
// a wrapped 32-bit sum would still give the right low 16 bits, so the
// sanitizer build (ACUTIX_SANITIZE) is what catches an overflow here; the
// values check the wide arithmetic itself.

using BlurLargeRadius = BlurTest;

TEST_F(BlurLargeRadius, WideWindowsDoNotOverflow)
{
    // The window has 2 * 17000 + 1 = 34,001 values, and 34,001 * 65,535 = 2,228,255,535 is above
    // 2^31. The width leaves the radius uncut, since 17,000 is less than 19,999.
    const int w = 20000, h = 2, r = 17000;
    // In a flat picture the sum is the window size times the value. The factor is 65536 / 34001 =
    // 1, so a stage just shifts: white gives 34,000 along the rows, and that gives 17,639 along
    // the columns.
    const auto stage = [](int64_t value) { return FixedMean((2 * r + 1) * value, r); };
    const double expected = static_cast<double>(stage(stage(65535)));
    ASSERT_EQ(expected, 17639.0);
    // Signed values cannot pass the limit with this window: 34,001 * 32,768 = 1,114,144,768 stays
    // below 2^31.
    for (EForm form : {EForm::U16, EForm::RGB48, EForm::U16Wrapped}) {
        const SForm &f = Form(form);
        SCOPED_TRACE(f.name);
        std::vector<double> values(static_cast<size_t>(w) * h * f.stride, 65535.0);
        ASSERT_EQ(RunInPlace(f, r, 1, w, h, values), 0);
        for (double v : values)
            ASSERT_EQ(v, expected);
    }
}

// ---------------------------------------------------------------------------
// Threads: rows and column ranges are cut by the thread count, the arithmetic
// of every row and column is not.

using BlurThreads = BlurTest;

TEST_F(BlurThreads, SameResultForAnyThreadCount)
{
    // Neither size divides evenly by 3 or 8, so the threads get shares of unequal length.
    const int w = 97, h = 61;
    for (const SForm &f : Forms()) {
        if (!f.threaded)
            continue;
        SCOPED_TRACE(f.name);
        const std::vector<double> picture = RandomPicture(f, w, h, 3);
        std::vector<double> first;
        for (int threads : {1, 3, 8}) {
            MP_UI_SetIdealThreadCount(threads);
            std::vector<double> values = picture;
            ASSERT_EQ(RunInPlace(f, 14, 2, w, h, values), 0);
            // The first run uses one thread and sets the standard. The comparison is exact for the
            // float member too, so a sum must not depend on where a thread's share begins.
            if (first.empty())
                first = values;
            else
                ASSERT_EQ(values, first) << threads << " threads";
        }
        // If no pass had run, the thread counts would agree trivially; this rules that out.
        ASSERT_NE(first, picture);
    }
}

// Series jobs call the single-threaded members from parallel threads; each
// call must work in memory of its own.
TEST_F(BlurThreads, SingleThreadedMembersRunInParallel)
{
    const int w = 200, h = 150, rounds = 10;
    const std::vector<EForm> forms = {EForm::Float, EForm::S16Record, EForm::S16Wrapped, EForm::U16Wrapped};
    std::vector<std::vector<double>> pictures, expected;
    for (size_t i = 0; i < forms.size(); ++i) {
        pictures.push_back(RandomPicture(Form(forms[i]), w, h, 40 + static_cast<unsigned>(i)));
        // The expected result is made before any thread starts, so it comes from a call that had
        // no competition.
        std::vector<double> once = pictures[i];
        ASSERT_EQ(RunInPlace(Form(forms[i]), 6, 2, w, h, once), 0);
        expected.push_back(once);
    }
    // Each thread increments its own element, so the counters need no lock.
    std::vector<int> failures(forms.size(), 0);
    std::vector<std::thread> threads;
    // The index is captured by value because the loop changes it while the threads run. The rest
    // is captured by reference and outlives the threads, which are joined below.
    for (size_t i = 0; i < forms.size(); ++i)
        threads.emplace_back([&, i] {
            for (int round = 0; round < rounds; ++round) {
                std::vector<double> values = pictures[i];
                if (RunInPlace(Form(forms[i]), 6, 2, w, h, values) != 0 || values != expected[i])
                    ++failures[i];
            }
        });
    // Joining comes before the counters are read, which makes the threads' last writes visible
    // here.
    for (std::thread &t : threads)
        t.join();
    for (size_t i = 0; i < forms.size(); ++i)
        EXPECT_EQ(failures[i], 0) << Form(forms[i]).name;
}

// ---------------------------------------------------------------------------
// Memory.

using BlurMemory = BlurTest;

// Returning true refuses the request; the size is ignored, so even the smallest one fails.
bool RefuseEverything(size_t)
{
    return true;
}

TEST_F(BlurMemory, RefusedMemoryLeavesThePictureUnchanged)
{
    const int w = 13, h = 9;
    for (const SForm &f : Forms()) {
        SCOPED_TRACE(f.name);
        const std::vector<double> picture = RandomPicture(f, w, h, 9);
        std::vector<double> values = picture;
        // Memory kept from an earlier call would let this one succeed without asking for any, so
        // it has to go before the refusal is set.
        MP_ReleaseBlurBuffers();
        MP_SetAllocationRefusal(RefuseEverything);
        const int result = RunInPlace(f, 6, 2, w, h, values);
        // The refusal is lifted before the checks, so it covers just the call under test.
        MP_SetAllocationRefusal(nullptr);
        EXPECT_EQ(result, -1);
        EXPECT_EQ(values, picture);
    }
}

// Refused memory: -1 and the target untouched, so the caller can fall back
// on a copy of its own.
TEST_F(BlurMemory, RefusedMemoryLeavesTheTargetOfFromSourceUnchanged)
{
    const int w = 13, h = 9;
    const auto source = Typed<uint16_t>(RandomPicture(Form(EForm::RGB48), w, h, 9));
    std::vector<uint16_t> target(source.size(), 7);
    // Both calls below must find no kept memory, or they would succeed in spite of the refusal.
    MP_ReleaseBlurBuffers();
    MP_SetAllocationRefusal(RefuseEverything);
    const int result = MP_MT_BlurUnsignedShort3BufferKernelSizeFrom(6, 2, w, h, source.data(), target.data());
    SRowsCollector collected;
    collected.rows.assign(source.size(), 7);
    collected.handed.assign(static_cast<size_t>(h), 0);
    collected.width = w;
    // The thread count is not set in this test, so the valid part numbers follow the current one.
    collected.parts = MP_UI_GetIdealThreadCount();
    // The same target serves as the working picture here, so the check of the target below covers
    // both calls.
    const int rowsResult = MP_MT_BlurUnsignedShort3BufferKernelSizeRows(6, 2, w, h, source.data(), target.data(),
                                                                        MP_BlurRowSink{CollectRow, &collected});
    MP_SetAllocationRefusal(nullptr);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(target, std::vector<uint16_t>(source.size(), 7));
    // The member with a sink hands nothing over.
    EXPECT_EQ(rowsResult, -1);
    EXPECT_EQ(collected.handed, std::vector<int>(static_cast<size_t>(h), 0));
}

// The working memory stays between calls and only grows.
TEST_F(BlurMemory, KeptMemoryServesLaterCalls)
{
    const SForm &f = Form(EForm::RGB48);
    const std::vector<double> picture = RandomPicture(f, 40, 30, 4);
    std::vector<double> values = picture;
    // This first call obtains the memory that the refused calls below live on, so it must run
    // before the refusal is set.
    ASSERT_EQ(RunInPlace(f, 4, 2, 40, 30, values), 0);

    MP_SetAllocationRefusal(RefuseEverything);
    std::vector<double> again = picture;
    EXPECT_EQ(RunInPlace(f, 4, 2, 40, 30, again), 0);
    EXPECT_EQ(again, values);
    // A smaller picture fits into what is kept, so it needs no new memory.
    std::vector<double> smaller = RandomPicture(f, 20, 10, 5);
    EXPECT_EQ(RunInPlace(f, 4, 2, 20, 10, smaller), 0);

    // Twice the width needs more than is kept. The request is refused, and the call must fail
    // before it has changed a single value.
    std::vector<double> larger = RandomPicture(f, 80, 30, 6);
    const std::vector<double> before = larger;
    EXPECT_EQ(RunInPlace(f, 4, 2, 80, 30, larger), -1);
    EXPECT_EQ(larger, before);
    MP_SetAllocationRefusal(nullptr);
}

// Source, target and record are left out in turn. Radius 2 in 1 pass would be real work, so the
// refusal is not hidden by a call that has nothing to do.
TEST_F(BlurMemory, MissingBuffersAreRefused)
{
    std::vector<uint16_t> picture(20, 9);
    const auto record = Record(2, 1);
    EXPECT_EQ(MP_MT_BlurUnsignedShortBufferKernelSize(2, 1, 5, 4, nullptr, picture.data(), 2, 2), -1);
    EXPECT_EQ(MP_BlurUnsignedShortBufferNoClip(5, 4, picture.data(), nullptr, 2, 2, record.get()), -1);
    EXPECT_EQ(MP_BlurUnsignedShortBufferNoClip(5, 4, picture.data(), picture.data(), 2, 2, nullptr), -1);
    EXPECT_EQ(picture, std::vector<uint16_t>(20, 9));
}

} // namespace

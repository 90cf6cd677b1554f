// Selective-painting effects: every slot against a reference computed in
// double precision, the brush area, the work-buffer preparations, threads,
// and the mended faults of the failure paths.

#include "engine/core/MP_calc_blur.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_speffects.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_textures.h"
#include "tests/support/enginestart.h"
#include "tests/support/testpicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

using testsupport::CEngineStateGuard;
using testsupport::CPicture;

// Pictures and a mask filled with repeatable noise, plus the parameter block that ties them
// together for the engine. The block holds bare pointers into the members, so a scene must not be
// copied, nor its buffers reallocated: the block of a copy would still point into the first scene.
// The mask may have a different grid from the pictures.
struct SScene
{
    CPicture source, hdr, result;
    std::vector<uint16_t> mask;
    int mW, mH;
    SSePa_Data data;

    SScene(int w, int h, int mw, int mh, unsigned seed = 7)
        : source(w, h), hdr(w, h), result(w, h), mask(static_cast<size_t>(mw) * mh), mW(mw), mH(mh)
    {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> any(0, 65535);
        for (auto &v : source.pixels)
            v = static_cast<uint16_t>(any(rng));
        for (auto &v : hdr.pixels)
            v = static_cast<uint16_t>(any(rng));
        for (auto &v : mask)
            v = static_cast<uint16_t>(any(rng));
        mask[0] = 0; // one pixel without effect
        data.iImageWidth = w;
        data.iImageHeight = h;
        data.iMaskWidth = mw;
        data.iMaskHeight = mh;
        data.pHDRImage = hdr.data();
        data.pSourceImage = source.data();
        data.pResultImage = result.data();
    }
    // Switches one slot on. Slots switched on this way share the scene's single mask, and calls
    // for several slots add up.
    void Standard(int slot, float intensity)
    {
        data.apStandardMask[slot] = mask.data();
        data.aiStandardActive[slot] = 1;
        data.afStandardIntensity[slot] = intensity;
    }
    // Finds the mask value for a picture pixel by scaling the position and rounding down, without
    // interpolation. With a mask 7 wide over 16 columns, x = 15 gives 6.56 and so mask column 6.
    int MaskAt(int x, int y) const
    {
        const int mx = std::clamp(static_cast<int>(static_cast<float>(x) * static_cast<float>(mW) / static_cast<float>(source.width)), 0, mW - 1);
        const int my = std::clamp(static_cast<int>(static_cast<float>(y) * static_cast<float>(mH) / static_cast<float>(source.height)), 0, mH - 1);
        return mask[static_cast<size_t>(my) * mW + mx];
    }
};

// Turns a value in 0 to 1 into a 16-bit one, clamped at both ends and rounded down, so 0.5 becomes
// 32767.
int Word(double v) { return v > 1.0 ? 65535 : v < 0.0 ? 0 : static_cast<int>(v * 65535.0); }

// Reference value of channel c at (x, y) for a scene where only `slot` runs;
// aux is the luminance map (slots 6, 8, 9) or the blurred copy (slot 7).
int Reference(const SScene &s, int slot, float intensity, int x, int y, int c, const std::vector<uint16_t> &aux)
{
    const int W = s.source.width, H = s.source.height;
    const int v = s.source.at(x, y, c);
    const int m = s.MaskAt(x, y);
    if (m == 0)
        return v;
    const int I = static_cast<int>(16384.0f * intensity);
    // Mask and intensity are combined in two scales. The integer effects use st as a share of
    // 16384, which reaches 16383 at full mask and intensity 1, so a blend keeps a trace of the
    // source. The others use a, which reaches exactly 1.0 there.
    const int st = (m * I) >> 16;
    const double a = static_cast<double>((m * I) >> 14) / 65535.0;
    const double f = v / 65535.0;
    const int h = s.hdr.at(x, y, c);
    const int avg = (s.source.at(x, y, 0) + s.source.at(x, y, 1) + s.source.at(x, y, 2)) / 3;
    switch (slot) {
    case 0: return st > 0 ? (v * (16384 - st) + h * st) >> 14 : v;
    case 1: return static_cast<int>((std::pow(0.999 * f, 4.0) * a + f * (1 - a)) * 65535.0);
    // The value is cut to a 16-bit step before the root is taken, and the reference has to repeat
    // that because the root is steep near black. The added 0.001 lifts black to step 65, which at
    // full strength comes out at about 11600.
    case 2: return static_cast<int>((a * std::pow(static_cast<int>((f * 0.999 + 0.001) * 65535.0) / 65535.0, 0.25) + f * (1 - a)) * 65535.0);
    // The distance from the grey mean is enlarged, by up to nearly three times its size. For
    // channels below the mean the product is negative and the shift rounds downwards, which a
    // division would not do.
    case 3: return std::clamp(v + 2 * (((v - avg) * st) >> 14), 0, 65535);
    case 4: return (v * (16384 - st) + avg * st) >> 14;
    case 5: {
        if (st <= 0)
            return v;
        // st reaches 16383, so w runs from 0 to just under 1.
        const double w = 4.0 * st / 65535.0;
        double sv = 0, sh = 0;
        for (int k = 0; k < 3; ++k) {
            sv += s.source.at(x, y, k);
            sh += s.hdr.at(x, y, k);
        }
        // The HDR pixel supplies the colour and the source the brightness: h is scaled by the
        // ratio of the two channel sums. The 0.001 keeps a black HDR pixel from dividing by zero.
        // No term is negative, so an upper limit is enough.
        const double value = h * ((sv + 0.001) / (sh + 0.001) * w) + v * (1 - w);
        return value > 65535.0 ? 65535 : static_cast<int>(value);
    }
    case 6: {
        const int l = aux[static_cast<size_t>(y) * W + x];
        // The formula below divides by l, so a black centre has to leave before it.
        if (l == 0)
            return 0;
        int mx = 0, mn = 65535;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                // At the borders the outermost pixels are repeated, so each pixel has nine
                // neighbourhood values.
                const int n = aux[static_cast<size_t>(std::clamp(y + dy, 0, H - 1)) * W + std::clamp(x + dx, 0, W - 1)];
                mx = std::max(mx, n);
                mn = std::min(mn, n);
            }
        double factor = 1.0;
        if (mx - mn > 0) {
            // d grows with the local range and reaches its limit of 1.5 at a range of 3277. Above
            // 1 the term 1 - d turns negative, so the factor may too, and Word cuts the result to
            // 0.
            const double d = std::min(1.5, (mx - mn) * 0.00045777066);
            factor = 1 - a + a * ((1 - d) + d * (l - mn / 2) / ((mx / 2 + 32768 - mn / 2) * (l / 65535.0)));
        }
        return Word(f * factor);
    }
    case 7: return (v * (16384 - st) + aux[(static_cast<size_t>(y) * W + x) * 3 + c] * st) >> 14;
    case 8:
    case 9: {
        double ch[3];
        // The floor of one 16-bit step keeps w above 0 even for a black pixel.
        for (int k = 0; k < 3; ++k)
            ch[k] = std::max(1.0 / 65535.0, s.source.at(x, y, k) / 65535.0);
        const double w = (ch[0] + ch[1] + ch[2]) * (slot == 8 ? 0.33333 : 0.333333);
        // w x q compares the pixel with its blurred surroundings: above 1 it is brighter than they
        // are, below 1 darker. The 0.001 keeps q finite where the blurred luminance is 0.
        const double q = 1.0 / (aux[static_cast<size_t>(y) * W + x] / 65535.0 + 0.001);
        double G = 0;
        if (slot == 8) {
            const double D = w * q * a + (1 - a);
            const double E1 = (w * D * q * a + (1 - a)) * D;
            const double E = 1 - std::fabs(w - std::min(1.0, E1 * w));
            const double F = (1 - E) + E * E1;
            // A is 1 at middle grey and falls to 0 at black and white, so the gain G tends to 1 at
            // both ends and leaves them nearly alone. Slot 9 does the same with a straight fall in
            // place of a parabola.
            const double A = 1 - 4 * (0.5 - w) * (0.5 - w);
            G = (1 - A) + A * F;
        } else {
            const double D = (a + 1) - w * q * a;
            const double A = 1 - 2 * std::fabs(0.5 - w);
            G = (1 - A) + ((a + 1) - D * w * q * a) * D * A;
        }
        double K = 0;
        for (int k = 0; k < 3; ++k)
            K += std::clamp(ch[k] * G, 0.0, 1.0);
        // The three channels are multiplied by one common K, taken from their clamped sum, so
        // their ratios hold even when one of them would have run over. The 0.001 makes K slightly
        // smaller than the gain: with G = 1 and w = 0.5 it is about 0.998.
        K = K * 0.33333 / (w + 0.001);
        return Word(ch[c] * K);
    }
    // Contrast turns about 32767: the distance from it is stretched here by up to nearly 2 and in
    // slot 11 shrunk towards 0.
    case 10: return std::clamp((((v - 32767) * (16384 + st)) >> 14) + 32767, 0, 65535);
    case 11: return std::clamp((((v - 32767) * (16384 - st)) >> 14) + 32767, 0, 65535);
    default: return v;
    }
}

// One third is taken as 5461 / 16384, slightly too small, so white gives 65531 and not 65535. The
// reference needs the same integer arithmetic, because a different rounding would carry over into
// slots 6, 8 and 9.
std::vector<uint16_t> Luminance(const CPicture &p)
{
    std::vector<uint16_t> lum(static_cast<size_t>(p.width) * p.height);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            lum[static_cast<size_t>(y) * p.width + x] =
                static_cast<uint16_t>(((p.at(x, y, 0) + p.at(x, y, 1) + p.at(x, y, 2)) * 5461) >> 14);
    return lum;
}

// Prepares the second input that Reference needs for slots 6 to 9. The blurs are the engine's own,
// so a test built on this checks the effect and not the blur. For other slots the result is empty,
// and their branches do not read it.
std::vector<uint16_t> Aux(const SScene &s, int slot)
{
    const int W = s.source.width, H = s.source.height;
    if (slot == 6)
        return Luminance(s.source);
    if (slot == 7) {
        std::vector<uint16_t> copy(s.source.pixels);
        MP_MT_BlurUnsignedShort3BufferKernelSize(std::max(W, H) / 10, 2, W, H, copy.data(), copy.data(), 6, 6);
        return copy;
    }
    if (slot == 8 || slot == 9) {
        std::vector<uint16_t> lum = Luminance(s.source);
        // Two percent of the longer side, but at least 3: a picture 16 wide would otherwise get
        // radius 0.
        const int r = std::max(3, static_cast<int>(static_cast<float>(std::max(W, H)) * 0.02f));
        MP_MT_BlurUnsignedShortBufferKernelSize(r, 3, W, H, lum.data(), lum.data(), 2, 2);
        return lum;
    }
    return {};
}

struct SSlotCase
{
    int slot;
    int w, h, mw, mh;
    float intensity;
    // Slots worked in integers (0, 3, 4, 7, 10 and 11) are held to an exact match in the list
    // below.
    int tolerance; // float effects may differ from the double reference by this much
};

class SPEffectSlot : public ::testing::TestWithParam<SSlotCase>
{
};

TEST_P(SPEffectSlot, MatchesTheDoubleReference)
{
    const SSlotCase c = GetParam();
    SScene s(c.w, c.h, c.mw, c.mh, 11 + c.slot);
    s.Standard(c.slot, c.intensity);
    ASSERT_EQ(MP_UI_CalcSPEffects(&s.data), MP_SUCCESS);
    // The source is still unchanged at this point because the scene's result goes to a separate
    // buffer, so the same inputs can be prepared again.
    const std::vector<uint16_t> aux = Aux(s, c.slot);
    int worst = 0;
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x)
            for (int ch = 0; ch < 3; ++ch)
                worst = std::max(worst, std::abs(s.result.at(x, y, ch) - Reference(s, c.slot, c.intensity, x, y, ch, aux)));
    EXPECT_LE(worst, c.tolerance) << "slot " << c.slot;
    // The pixel under mask value 0 is untouched by every effect.
    if (s.MaskAt(0, 0) == 0 && c.slot != 6) {
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_EQ(s.result.at(0, 0, ch), s.source.at(0, 0, ch));
    }
}

INSTANTIATE_TEST_SUITE_P(Slots, SPEffectSlot,
                         ::testing::Values(SSlotCase{0, 16, 12, 16, 12, 1.0f, 0}, SSlotCase{0, 16, 12, 7, 5, 0.4f, 0},
                                           SSlotCase{1, 16, 12, 16, 12, 1.0f, 1}, SSlotCase{1, 13, 9, 5, 7, 0.6f, 1},
                                           SSlotCase{2, 16, 12, 16, 12, 1.0f, 1}, SSlotCase{2, 16, 12, 8, 6, 0.3f, 1},
                                           SSlotCase{3, 16, 12, 16, 12, 1.0f, 0}, SSlotCase{4, 16, 12, 9, 4, 0.7f, 0},
                                           SSlotCase{5, 16, 12, 16, 12, 1.0f, 1}, SSlotCase{6, 16, 12, 16, 12, 1.0f, 1},
                                           SSlotCase{6, 12, 16, 6, 8, 0.5f, 1}, SSlotCase{7, 16, 12, 16, 12, 1.0f, 0},
                                           SSlotCase{7, 60, 40, 16, 12, 0.8f, 0}, SSlotCase{8, 16, 12, 16, 12, 1.0f, 2},
                                           SSlotCase{8, 16, 12, 5, 5, 0.5f, 2}, SSlotCase{9, 16, 12, 16, 12, 1.0f, 2},
                                           SSlotCase{9, 11, 12, 16, 12, 0.25f, 2}, SSlotCase{10, 16, 12, 16, 12, 1.0f, 0},
                                           SSlotCase{11, 16, 12, 3, 2, 0.9f, 0}));

// Rows are worked eight pixels at a time where they have them and pixel by
// pixel at their end: an effect over whole rows equals the same effect run
// on one column at a time, bit for bit, also under mask values of 0 between
// others and with the mask on a different grid.
TEST(SPEffectColumns, WholeRowsEqualSingleColumns)
{
    using Plain = void (*)(const SSePa_Data *, int, int, int, int, int, const int *, const int *);
    using WithWork = void (*)(const SSePa_Data *, int, int, int, int, int, const int *, const int *, const uint16_t *);
    // Exactly one of the two function pointers is set per entry; run picks the call by testing
    // plain. The second kind takes a work buffer with workChannels values per pixel.
    struct SEffect
    {
        int slot;
        Plain plain;
        WithWork withWork;
        int workChannels;
    };
    const SEffect effects[] = {
        {0, MP_CalcSPEffects_OriginalBlend, nullptr, 0},   {1, MP_CalcSPEffects_Expose_Neg, nullptr, 0},
        {2, MP_CalcSPEffects_Expose, nullptr, 0},          {3, MP_CalcSPEffects_ColorIntensity, nullptr, 0},
        {4, MP_CalcSPEffects_ColorIntensity_Neg, nullptr, 0}, {5, MP_CalcSPEffects_OriginalColor, nullptr, 0},
        {6, nullptr, MP_CalcSPEffects_Sharpen, 1},         {7, nullptr, MP_CalcSPEffects_Blur, 3},
        {8, nullptr, MP_CalcSPEffects_Details, 1},         {9, nullptr, MP_CalcSPEffects_Details_Neg, 1},
        {10, MP_CalcSPEffects_Contrast, nullptr, 0},       {11, MP_CalcSPEffects_Contrast_Neg, nullptr, 0}};
    for (const int maskWidth : {37, 23}) {
        for (const SEffect &e : effects) {
            // 37 columns are four groups of eight and a rest of five, so both ways of working a
            // row occur.
            const int W = 37, H = 5;
            SScene s(W, H, maskWidth, H, 40 + e.slot);
            // Every fifth value is 0, and since 5 and 8 share no divisor the zeros fall on
            // changing places within the groups of eight.
            for (size_t i = 0; i < s.mask.size(); i += 5)
                s.mask[i] = 0;
            s.Standard(e.slot, 0.85f);
            std::vector<int> colmap(W), rowmap(H);
            for (int x = 0; x < W; ++x)
                colmap[x] = x * maskWidth / W;
            for (int y = 0; y < H; ++y)
                rowmap[y] = y;
            std::vector<uint16_t> work(static_cast<size_t>(W) * H * std::max(e.workChannels, 1));
            std::mt19937 rng(e.slot);
            // Noise will do in place of a real luminance map or blur: both runs read the same
            // buffer, and the test asks for equality and not for a correct picture.
            for (uint16_t &v : work)
                v = static_cast<uint16_t>(rng() & 0xffff);
            // Runs the effect on columns x0 up to but not including x1 and sends the output to the
            // given picture, while the input stays s.source.
            auto run = [&](CPicture &picture, int x0, int x1) {
                s.data.pResultImage = picture.data();
                if (e.plain)
                    e.plain(&s.data, e.slot, x0, 0, x1, H, colmap.data(), rowmap.data());
                else
                    e.withWork(&s.data, e.slot, x0, 0, x1, H, colmap.data(), rowmap.data(), work.data());
            };
            // Both start as copies of the source, so pixels that an effect leaves alone agree as
            // well.
            CPicture whole = s.source, columns = s.source;
            run(whole, 0, W);
            for (int x = 0; x < W; ++x)
                run(columns, x, x + 1);
            EXPECT_EQ(whole, columns) << "slot " << e.slot << ", mask width " << maskWidth;
            // Without this an effect that did nothing at all would pass the comparison above.
            EXPECT_NE(whole, s.source) << "slot " << e.slot;
        }
    }
}

// --- anchors -----------------------------------------------------------------

struct SContrastCase
{
    int slot;
    uint16_t in, out;
};

TEST(SPEffectAnchors, ContrastAtFullMask)
{
    // At full mask st is 16383. For 49151 the distance 16384 becomes 16384 x 32767 >> 14 = 32767,
    // which gives 65534. For 50000 the sum passes 65535 and is clamped, and 32767 has no distance
    // to change.
    for (const SContrastCase c : {SContrastCase{10, 49151, 65534}, SContrastCase{10, 50000, 65535},
                                  SContrastCase{11, 32767, 32767}, SContrastCase{10, 0, 0}}) {
        SScene s(1, 1, 1, 1);
        // The constructor sets mask[0] to 0, and in this scene that is the whole mask.
        s.mask[0] = 65535;
        s.source.pixels = {c.in, c.in, c.in};
        s.Standard(c.slot, 1.0f);
        ASSERT_EQ(MP_UI_CalcSPEffects(&s.data), MP_SUCCESS);
        EXPECT_EQ(s.result.at(0, 0, 0), c.out) << c.in;
    }
}

TEST(SPEffectAnchors, GreyPixelKeepsItsValueUnderMoreSaturation)
{
    SScene s(4, 3, 4, 3);
    std::fill(s.mask.begin(), s.mask.end(), 65535);
    // With three equal channels the mean is exactly the value itself, so there is no distance to
    // enlarge and the result must match bit for bit.
    s.source.fill([](int x, int y, int) { return static_cast<uint16_t>(1000 * (x + 4 * y) + 77); });
    s.Standard(3, 1.0f);
    ASSERT_EQ(MP_UI_CalcSPEffects(&s.data), MP_SUCCESS);
    EXPECT_EQ(s.result, s.source);
}

TEST(SPEffectAnchors, BrushAreaAtTheMaskCorner)
{
    SSePa_Data d;
    d.iImageWidth = 2000;
    d.iImageHeight = 1000;
    d.iMaskWidth = 1000;
    d.iMaskHeight = 500;
    d.iBrushPosX = 0;
    d.iBrushPosY = 0;
    d.fBrushSize = 0.1f; // r = 51: mask columns and rows 0..50
    MP_SPArea a = MP_CalcSPArea(d);
    EXPECT_EQ(a.x0, 0);
    EXPECT_EQ(a.y0, 0);
    // The picture has twice the mask's size, so the 51 mask columns end before picture column 102.
    // x1 and y1 are the first positions outside the area.
    EXPECT_EQ(a.x1, 102);
    EXPECT_EQ(a.y1, 102);
    d.iBrushPosX = -1;
    a = MP_CalcSPArea(d);
    EXPECT_EQ(a.x1, 2000);
    EXPECT_EQ(a.y1, 1000);
}

TEST(SPEffectAnchors, BrushCallTouchesOnlyItsArea)
{
    SScene s(300, 200, 300, 200);
    // A marker value shows which pixels were written. The area runs from 125 to 174 across and
    // from 75 to 124 down, and the checks sit on both sides of its limits.
    std::fill(s.result.pixels.begin(), s.result.pixels.end(), uint16_t{4242});
    s.Standard(1, 1.0f);
    s.data.iBrushPosX = 150;
    s.data.iBrushPosY = 100;
    s.data.fBrushSize = 0.05f; // r = 25
    ASSERT_EQ(MP_UI_CalcSPEffects(&s.data), MP_SUCCESS);
    EXPECT_EQ(s.result.at(124, 100, 0), 4242);
    EXPECT_EQ(s.result.at(175, 100, 0), 4242);
    EXPECT_NE(s.result.at(125, 75, 0), 4242);
    EXPECT_NE(s.result.at(174, 124, 0), 4242);
}

TEST(SPEffectAnchors, ReferenceBlockIsResetAndWithoutMasksTheResultIsTheSource)
{
    SSePa_Data fresh;
    EXPECT_EQ(fresh.iBrushPosX, -1);
    EXPECT_EQ(fresh.iBrushPosY, -1);
    for (int i = 0; i < kSePaTextureSlots; ++i)
        EXPECT_EQ(fresh.aiTextureIdx[i], -1);
    SScene s(9, 7, 9, 7);
    ASSERT_EQ(MP_UI_CalcSPEffects(&s.data), MP_SUCCESS);
    EXPECT_EQ(s.result, s.source);
    s.Standard(2, 0.0f); // intensity 0: skipped
    ASSERT_EQ(MP_UI_CalcSPEffects(&s.data), MP_SUCCESS);
    EXPECT_EQ(s.result, s.source);
}

TEST(SPEffectAnchors, InPlaceEqualsSeparateBuffers)
{
    SScene s(40, 30, 20, 15);
    for (int slot : {7, 0, 1, 2, 8, 9, 5, 3, 4, 10, 11, 6})
        s.Standard(slot, 0.8f);
    ASSERT_EQ(MP_UI_CalcSPEffects(&s.data), MP_SUCCESS);
    // The first run left the source alone, so this copy starts from the same picture.
    CPicture inPlace = s.source;
    s.data.pSourceImage = inPlace.data();
    s.data.pResultImage = inPlace.data();
    ASSERT_EQ(MP_UI_CalcSPEffects(&s.data), MP_SUCCESS);
    // The blur reads the source: in place it is the result so far, which
    // before the first slot (7) is still the source.
    EXPECT_EQ(inPlace, s.result);
}

TEST(SPEffectThreads, OneAndEightThreadsAgree)
{
    CEngineStateGuard guard;
    // The same seed gives both scenes identical contents. 77 rows do not divide evenly by eight
    // threads, so the shares differ in size.
    SScene one(123, 77, 61, 40, 3), eight(123, 77, 61, 40, 3);
    for (int slot = 0; slot < kSePaStandardSlots; ++slot) {
        one.Standard(slot, 0.7f);
        eight.Standard(slot, 0.7f);
    }
    MP_UI_SetIdealThreadCount(1);
    ASSERT_EQ(MP_UI_CalcSPEffects(&one.data), MP_SUCCESS);
    MP_UI_SetIdealThreadCount(8);
    ASSERT_EQ(MP_UI_CalcSPEffects(&eight.data), MP_SUCCESS);
    EXPECT_EQ(one.result, eight.result);
}

// --- faults ------------------------------------------------------------------

TEST(SPEffectFaults, NoMaskSizeOrNoActiveSlotAllocatesNothing)
{
    SScene s(64, 48, 64, 48);
    s.Standard(1, 1.0f);
    // A work buffer kept from an earlier test would hide whether these calls need memory, so it is
    // given back first.
    MP_ReleaseSPEffectsBuffers();
    {
        // Allocations are refused until the end of this block; the call after it is the first one
        // that can get its buffer.
        testsupport::CRefuseAllocations refuse;
        s.data.iMaskWidth = 0;
        s.data.iMaskHeight = 0;
        EXPECT_EQ(MP_UI_CalcSPEffects(&s.data), MP_SUCCESS);
        EXPECT_EQ(s.result, s.source);
        s.data.iMaskWidth = 64;
        s.data.iMaskHeight = 48;
        s.data.aiStandardActive[1] = 0;
        EXPECT_EQ(MP_UI_CalcSPEffects(&s.data), MP_SUCCESS);
        s.data.aiStandardActive[1] = 1;
        // With a slot to run the work buffer is needed: refused, nothing changes.
        std::fill(s.result.pixels.begin(), s.result.pixels.end(), uint16_t{9});
        EXPECT_EQ(MP_UI_CalcSPEffects(&s.data), MP_OUTOFMEMORY);
        EXPECT_TRUE(std::all_of(s.result.pixels.begin(), s.result.pixels.end(), [](uint16_t v) { return v == 9; }));
    }
    // Once had, the work buffer is kept: a smaller picture needs no new one.
    ASSERT_EQ(MP_UI_CalcSPEffects(&s.data), MP_SUCCESS);
    SScene small(32, 24, 32, 24);
    small.Standard(1, 1.0f);
    testsupport::CRefuseAllocations refuse;
    EXPECT_EQ(MP_UI_CalcSPEffects(&small.data), MP_SUCCESS);
}

TEST(SPEffectFaults, SharpenWritesBlackForABlackCentre)
{
    SScene s(5, 5, 5, 5);
    std::fill(s.mask.begin(), s.mask.end(), 65535);
    s.source.fill([](int x, int y, int) { return static_cast<uint16_t>(x == 2 && y == 2 ? 0 : 30000); });
    s.Standard(6, 1.0f);
    ASSERT_EQ(MP_UI_CalcSPEffects(&s.data), MP_SUCCESS);
    EXPECT_EQ(s.result.at(2, 2, 0), 0);
    EXPECT_EQ(s.result.at(2, 2, 2), 0);
}

TEST(SPEffectFaults, CancelledCallIsNotReportedAsDone)
{
    SScene s(32, 32, 32, 32);
    s.Standard(2, 1.0f);
    MP_UI_SetIsCalculatingCancelRequest(1);
    // The result is stored and the request withdrawn before anything is checked, because the
    // request stays in the engine and would reach later calls too.
    const int result = MP_UI_CalcSPEffects(&s.data);
    MP_UI_SetIsCalculatingCancelRequest(0);
    EXPECT_EQ(result, MP_CANCELLED);
    EXPECT_EQ(MP_UI_CalcSPEffects(&s.data), MP_SUCCESS);
}

TEST(SPEffectFaults, MissingPicturesAreRefused)
{
    SScene s(4, 4, 4, 4);
    EXPECT_EQ(MP_UI_CalcSPEffects(nullptr), MP_ZEROPOINTER);
    // No slot is switched on here, yet the missing HDR picture is refused: the pointers are
    // required whatever the effects need.
    s.data.pHDRImage = nullptr;
    EXPECT_EQ(MP_UI_CalcSPEffects(&s.data), MP_ZEROPOINTER);
}

// --- composite and texture slots ---------------------------------------------

TEST(SPCompositeEffect, ToneTableExponents)
{
    SSePa_Data d;
    // A luminance of 1 keeps middle grey at half, 0.1 darkens it to about 5370 and 1.9 lightens it
    // to about 52300. The table is shared by the engine, so it is read right after each
    // preparation.
    for (const auto &[lum, e] : {std::pair{1.0f, 1.0f}, std::pair{0.1f, 3.61f}, std::pair{1.9f, 0.325f}}) {
        d.afCompositeLuminance[0] = lum;
        MP_Pre_CalcSPEffects_Composite(&d, 0);
        const int expected = static_cast<int>(std::pow(32768.0f / 65535.0f, e) * 65535.0f);
        EXPECT_NEAR(MP_itemp_table[32768], expected, 2) << lum;
    }
}

TEST(SPCompositeEffect, NeutralCompositeShowsThePictureAndTilingNoChecker)
{
    SScene s(32, 32, 32, 32);
    std::fill(s.mask.begin(), s.mask.end(), 65535);
    CPicture composite(32, 32);
    // Large sums wrap in the cast to 16 bits, for example 75100 to 9564 at (30, 30) in channel 1.
    // The checks read the expected value from this same picture, so that does no harm.
    composite.fill([](int x, int y, int c) { return static_cast<uint16_t>(2000 * x + 500 * y + 100 * c); });
    s.data.apCompositeMask[0] = s.mask.data();
    s.data.apCompositeImage[0] = composite.data();
    s.data.aiCompositeActive[0] = 1;
    s.data.afCompositeIntensity[0] = 1.0f;
    s.data.afCompositeZoom[0] = 1.0f;
    s.data.afCompositeLuminance[0] = 1.0f;
    s.data.afCompositeAspect[0] = 1.0f;
    ASSERT_EQ(MP_UI_CalcSPEffects(&s.data), MP_SUCCESS);
    for (int y = 0; y < 32; y += 5)
        for (int x = 0; x < 32; x += 5)
            EXPECT_NEAR(s.result.at(x, y, 1), composite.at(x, y, 1), 8) << x << "," << y;

    // Zoom 0.5 without tiling: the corners show the checkerboard colours.
    s.data.afCompositeZoom[0] = 0.5f;
    ASSERT_EQ(MP_UI_CalcSPEffects(&s.data), MP_SUCCESS);
    const int checker = MP_UI_GetCheckerBoardColor(50);
    // The colour is packed in bytes; bits 16 to 23 hold channel 0, and x 256 brings it to the
    // 16-bit scale.
    EXPECT_NEAR(s.result.at(0, 0, 0), ((checker >> 16) & 0xFF) * 256, 8);
    s.data.aiCompositeTiling[0] = 1;
    ASSERT_EQ(MP_UI_CalcSPEffects(&s.data), MP_SUCCESS);
    // tx = ((0 - 0.5) x 32 + 0.5) x 32 = -496 wraps to column 16, and so does the row.
    EXPECT_NEAR(s.result.at(0, 0, 1), composite.at(16, 16, 1), 8);
}

TEST(SPTextureEffect, ZeroLuminanceLeavesTheMaskedShareOfThePicture)
{
    constexpr int kSlot = 900;
    std::vector<uint8_t> texels(64 * 64 * 3);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<uint8_t>((i * 37) & 0xFF);
    MP_UI_AllocTextureData(kSlot, 64, 64, 3, 1);
    // The copy below writes through this pointer, so the test must stop here if the slot got no
    // memory.
    ASSERT_NE(MP_UI_GetTexturePointer(kSlot), nullptr);
    std::copy(texels.begin(), texels.end(), static_cast<uint8_t *>(MP_UI_GetTexturePointer(kSlot)));
    SScene s(24, 16, 24, 16);
    std::fill(s.mask.begin(), s.mask.end(), 32768);
    s.data.apTextureMask[3] = s.mask.data();
    s.data.aiTextureActive[3] = 1;
    s.data.afTextureIntensity[3] = 1.0f;
    // The index starts as -1 in a fresh block, so the slot needs a texture assigned as well as
    // being switched on.
    s.data.aiTextureIdx[3] = kSlot;
    s.data.afTextureScale[3] = 1.0f;
    s.data.afTextureSpecularity[3] = 1.0f;
    s.data.afTextureLuminance[3] = 0.0f;
    s.data.afTextureColorSource[3] = 0.3f;
    ASSERT_EQ(MP_UI_CalcSPEffects(&s.data), MP_SUCCESS);
    // Luminance 0 makes the texture's own share black, so what remains is the source times 1 - a.
    // The mask of 32768 makes a just over one half, and a source value of 40000 comes out at
    // 19999.
    const double a = static_cast<double>((32768 * 16384) >> 14) / 65535.0;
    for (int y = 0; y < 16; y += 3)
        for (int x = 0; x < 24; x += 5)
            EXPECT_NEAR(s.result.at(x, y, 0), static_cast<int>(s.source.at(x, y, 0) * (1 - a)), 2);
    // A texture index outside the engine's slots skips the slot.
    s.data.aiTextureIdx[3] = 1024;
    ASSERT_EQ(MP_UI_CalcSPEffects(&s.data), MP_SUCCESS);
    EXPECT_EQ(s.result, s.source);
    // The engine's texture slots outlive the test, so the texture is freed by hand.
    MP_UI_FreeTextureData(kSlot);
}

} // namespace

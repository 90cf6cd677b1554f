// Hue sector operators (hue exposure, hue shift, greyscale) and the HSV
// adjustments (global and selective).
#include "engine/operators/colour/MP_calccl_colour.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

namespace {

using namespace testsupport;

using Pixel = std::array<int, 3>;

const char *const kExpose = "MP_calcPixelHueExpose";
const char *const kShift = "MP_calcPixelHueShift";
const char *const kGrey = "MP_calcPixelGreyscale";
const char *const kHSL = "MP_calcPixelHSL";
const char *const kAdjust = "MP_calcPixelAdjustHSL";

// Number of parameter rows the operator itself reads, which is also the index of its first layer
// row. The HSV adjustment has three sliders and a curve in row 3, the selective one three sliders,
// a selectivity row and a reference colour in row 4, and the sector operators one row for each of
// six sectors.
int layerRowOf(const std::string &kernel)
{
    if (kernel == kHSL)
        return 4;
    if (kernel == kAdjust)
        return 5;
    return 6;
}

// A record as the application makes it, with the examples' luminance weights.
void defaults(MP_Params &p, const char *kernel)
{
    SetOperatorDefaults(&p, layerRowOf(kernel));
    // These must stay equal to kLum below, because the reference models compute luminance from
    // that copy. They sum to 1, so a grey's luminance is its own level.
    p.lumr = 0.2125f;
    p.lumg = 0.7154f;
    p.lumb = 0.0721f;
}

// Row k belongs to the hue at 60k degrees, so row 0 is red. The value 0.5 is the middle, where 2v
// - 1 is 0 and 2v is 1.
void allSectors(MP_Params &p, float v)
{
    for (int k = 0; k < 6; ++k)
        p.p[k][0] = v;
}

// The HSV adjustments at no turn and no moves, weight curve 1 everywhere.
void hslNeutral(MP_Params &p)
{
    // Row 0 turns the hue by 360v - 180 degrees, rows 1 and 2 add 2v - 1 to saturation and value,
    // so 0.5 leaves all three alone.
    p.p[0][0] = p.p[1][0] = p.p[2][0] = 0.5f;
    SetCurve(&p, 3, 1.0f);
}

// Names are compared by content through std::string. An unlisted name ends at the selective
// adjustment here but at six rows in layerRowOf, so a new operator has to be entered in both
// functions.
MP_KernelEntry entryOf(const std::string &kernel)
{
    if (kernel == kExpose)
        return MP_calcPixelHueExpose;
    if (kernel == kShift)
        return MP_calcPixelHueShift;
    if (kernel == kGrey)
        return MP_calcPixelGreyscale;
    if (kernel == kHSL)
        return MP_calcPixelHSL;
    return MP_calcPixelAdjustHSL;
}

class HueOperators : public COperatorTest
{
protected:
    // Runs the entry of kernel on src (directly: the manager skips the hue
    // sliders' middle, and these tests are of the operator's own results);
    // full: the full task at a normal blend (a region shape covering every
    // pixel), else the reduced task.
    CPicture runTask(const char *kernel, const CPicture &src, bool full,
                     const std::function<void(MP_Params &)> &settings)
    {
        // The order matters: defaults first, then the test's own settings on top, which may also
        // replace the luminance weights, and the region shape last so that it decides which task
        // runs.
        defaults(m_params, kernel);
        settings(m_params);
        if (full)
            m_params.p[layerRowOf(kernel) + 1][0] = 3.0f;
        CPicture dst(src.width, src.height);
        // EXPECT rather than ASSERT, since a fatal assertion can only return from a void function
        // and this one has to hand back the picture.
        EXPECT_EQ(entryOf(kernel)(src.width, src.height, src.data(), dst.data(), 6, 6, &m_params), 0);
        return dst;
    }
    // Runs a 1 x 1 picture through runTask. Channels are held as int so that sums and differences
    // in the checks cannot wrap, but inputs must lie in 0 to 65535 because the cast to uint16_t
    // keeps only the low 16 bits.
    Pixel runPixel(const char *kernel, Pixel in, const std::function<void(MP_Params &)> &settings,
                   bool full = false)
    {
        CPicture src(1, 1);
        src.fill([&](int, int, int c) { return static_cast<uint16_t>(in[c]); });
        const CPicture dst = runTask(kernel, src, full, settings);
        return Pixel{dst.at(0, 0, 0), dst.at(0, 0, 1), dst.at(0, 0, 2)};
    }
};

// One hand-computed result. The tolerance is that of the reduced task; the loop over the anchors
// adds one level for the full task.
struct SAnchor
{
    const char *name;
    const char *kernel;
    std::function<void(MP_Params &)> rows;
    Pixel in;
    Pixel expected;
    int tolerance;
};

// The expected values can be worked out by hand. Mid-grey 32768 has L = 0.5, so the exposure gives
// 32768 x 0.998 = 32702. Dark red 655 squares to table index 6, and the root of 6 / 65535 is level
// 627. Pure red at greyscale weight 2 gives 2 x 65535 x 0.3333 = 43685.
TEST_F(HueOperators, AnchorsOfTheEdgeCases)
{
    auto sectorsAt = [](float v) { return [v](MP_Params &p) { allSectors(p, v); }; };
    // Moves only the red row and leaves the other five at the middle, so any change in the result
    // comes from the red slider.
    auto redAt = [](float red) {
        return [red](MP_Params &p) {
            allSectors(p, 0.5f);
            p.p[0][0] = red;
        };
    };
    const SAnchor anchors[] = {
        {"hue exposure, all 0.5: mid-grey times L / (L + 0.001)", kExpose, sectorsAt(0.5f), {32768, 32768, 32768},
         {32702, 32702, 32702}, 0},
        // A grey has no hue: the red slider does not reach it (it got 26005).
        {"hue exposure, red 1: dark grey as at 0.5", kExpose, redAt(1.0f), {100, 100, 100}, {60, 60, 60}, 0},
        {"hue exposure, red 0: dark grey as at 0.5", kExpose, redAt(0.0f), {100, 100, 100}, {60, 60, 60}, 0},
        {"hue exposure, red 1: (655, 655, 655) stays grey", kExpose, redAt(1.0f), {655, 655, 655},
         {595, 595, 595}, 1},
        {"hue exposure, red 1: pure red brightened to full", kExpose, redAt(1.0f), {40000, 0, 0}, {65535, 0, 0}, 0},
        {"hue exposure: black stays black", kExpose, redAt(1.0f), {0, 0, 0}, {0, 0, 0}, 0},
        {"hue shift, all 0.5", kShift, sectorsAt(0.5f), {40000, 20000, 10000}, {39999, 19999, 9998}, 0},
        {"hue shift, all 0.5: red", kShift, sectorsAt(0.5f), {32768, 0, 0}, {32767, 0, 0}, 0},
        {"hue shift, all 0.5: dark red through the root table", kShift, sectorsAt(0.5f), {655, 0, 0},
         {627, 0, 0}, 0},
        // It turned into (627, 0, 0) and (2000, 2000, 2000) into pure red.
        {"hue shift, all 0.5: dark grey stays", kShift, sectorsAt(0.5f), {655, 655, 655}, {655, 655, 655}, 1},
        {"hue shift, all 0.5: grey 2000 stays", kShift, sectorsAt(0.5f), {2000, 2000, 2000}, {2000, 2000, 2000},
         1},
        {"hue shift, all 1: grey stays", kShift, sectorsAt(1.0f), {100, 100, 100}, {100, 100, 100}, 1},
        {"hue shift: black stays black", kShift, sectorsAt(0.0f), {0, 0, 0}, {0, 0, 0}, 0},
        {"greyscale, red 1: pure red", kGrey, redAt(1.0f), {65535, 0, 0}, {43685, 43685, 43685}, 0},
        {"greyscale, red 0: pure red", kGrey, redAt(0.0f), {65535, 0, 0}, {0, 0, 0}, 0},
        {"greyscale, all 0.5: (R + G + B) x 0.3333", kGrey, sectorsAt(0.5f), {40000, 20000, 10000},
         {23331, 23331, 23331}, 0},
        {"greyscale: grey 0.9999 of itself at any weight", kGrey, sectorsAt(0.0f), {30000, 30000, 30000},
         {29997, 29997, 29997}, 0},
        {"greyscale: black stays black", kGrey, sectorsAt(1.0f), {0, 0, 0}, {0, 0, 0}, 0},
        // 180 x 0.016666666 gives sector 2 with f just below 1, not sector 3.
        {"HSV, red + 180 degrees", kHSL,
         [](MP_Params &p) {
             hslNeutral(p);
             p.p[0][0] = 1.0f;
         },
         {65535, 0, 0}, {0, 65535, 65534}, 0},
        {"HSV, neutral: colour back", kHSL, hslNeutral, {40000, 20000, 10000}, {40000, 20000, 10000}, 1},
        {"HSV, neutral: grey loses 0.001 in green and blue", kHSL, hslNeutral, {32768, 32768, 32768},
         {32768, 32702, 32702}, 0},
        {"HSV, black with value + 0.5", kHSL,
         [](MP_Params &p) {
             // Black has value 0 and saturation 0. The slider at 0.75 adds 0.5 to the value, and
             // the saturation is raised to its floor of 0.001, so green and blue come out at
             // 32767.5 x 0.999 = 32734 after truncation.
             hslNeutral(p);
             p.p[2][0] = 0.75f;
         },
         {0, 0, 0}, {32767, 32734, 32734}, 0},
        {"HSV, saturation 0: almost grey at the value", kHSL,
         [](MP_Params &p) {
             // Saturation 0.75 - 1 is held at the floor 0.001, not at 0. Blue becomes 40000 x
             // 0.999 = 39960, and green, at hue 20 degrees, loses two thirds of that step: 39973.
             hslNeutral(p);
             p.p[1][0] = 0.0f;
         },
         {40000, 20000, 10000}, {40000, 39973, 39960}, 1},
        {"HSV, value 1: full value", kHSL,
         [](MP_Params &p) {
             // The value is held at 1 while saturation stays 0.75, so blue is a quarter of full
             // scale and green, at hue 20 degrees, a half.
             hslNeutral(p);
             p.p[2][0] = 1.0f;
         },
         {40000, 20000, 10000}, {65535, 32767, 16383}, 1},
        {"HSV, value 0: black", kHSL,
         [](MP_Params &p) {
             hslNeutral(p);
             p.p[2][0] = 0.0f;
         },
         {40000, 20000, 10000}, {0, 0, 0}, 0},
        {"selective, neutral: colour back", kAdjust,
         [](MP_Params &p) {
             // Columns 2 to 4 of row 4 hold the reference colour, here with red at full. With the
             // three sliders at the middle each move is multiplied by 0, so the resemblance to the
             // reference has no effect.
             p.p[0][0] = p.p[1][0] = p.p[2][0] = 0.5f;
             p.p[4][2] = 1.0f;
         },
         {40000, 20000, 10000}, {40000, 20000, 10000}, 1},
        {"selective, neutral: grey loses 0.001 in green and blue", kAdjust,
         [](MP_Params &p) { p.p[0][0] = p.p[1][0] = p.p[2][0] = 0.5f; }, {32768, 32768, 32768},
         {32768, 32702, 32702}, 0},
    };
    for (const SAnchor &a : anchors)
        for (bool full : {false, true}) {
            // The full task writes through the output conversion: one level more.
            const Pixel out = runPixel(a.kernel, a.in, a.rows, full);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(out[c], a.expected[c], a.tolerance + (full ? 1 : 0))
                    << a.name << (full ? " (full)" : "") << " channel " << c;
        }
}

// Selectivity 1 (0.95): only hues within 18 degrees of the reference move.
TEST_F(HueOperators, SelectiveAdjustmentReachesEighteenDegrees)
{
    // Turns by up to 180 degrees, scaled by the resemblance to red. The threshold is 0.95, so the
    // weight reaches 0 at a distance of 0.05 x 360 = 18 degrees.
    auto turnFromRed = [](MP_Params &p) {
        p.p[0][0] = 1.0f;
        p.p[1][0] = p.p[2][0] = 0.5f;
        p.p[3][0] = 1.0f;
        p.p[4][2] = 1.0f;
    };
    // Full saturation and value, hues 17 and 19 degrees: green = 65535 h / 60.
    const Pixel near{65535, 18568, 0};
    const Pixel far{65535, 20753, 0};
    const Pixel moved = runPixel(kAdjust, near, turnFromRed);
    // At 17 degrees the weight is (1 - 17/360 - 0.95) / 0.05, about 0.056, which turns the hue by
    // some 10 degrees. That raises green by far more than the 1000 asked for here.
    EXPECT_GT(moved[1], near[1] + 1000);
    const Pixel kept = runPixel(kAdjust, far, turnFromRed);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(kept[c], far[c], 1);
    // Selectivity 0 (0.55) still reaches 150 degrees away, but not 170.
    auto wide = [&](MP_Params &p) {
        // The threshold falls to 0.55, which puts the edge at 0.45 x 360 = 162 degrees. The two
        // pixels below lie on either side of it.
        turnFromRed(p);
        p.p[3][0] = 0.0f;
    };
    EXPECT_NE(runPixel(kAdjust, {0, 65535, 16384}, wide), (Pixel{0, 65535, 16384})); // 135 degrees
    const Pixel cyanish = runPixel(kAdjust, {0, 65535, 52000}, wide);               // about 168 degrees
    EXPECT_NEAR(cyanish[2], 52000, 1);
}

// The resemblance of two dark greys: their floor saturations (0.001 / V) lie
// far above 1 and apart, which made the resemblance negative and large, so
// that lowering the value turned near-black pixels white.
TEST_F(HueOperators, SelectiveResemblanceIsNeverNegative)
{
    for (bool full : {false, true}) {
        // Level 1 has a floor saturation of about 65.5 and the reference 0.00002 one of 50, so 1 -
        // |difference| is about -14.5. Multiplied by the value slider's -1 this would raise the
        // value instead of lowering it, hence the resemblance has to stop at 0.
        const Pixel out = runPixel(
            kAdjust, {1, 1, 1},
            [](MP_Params &p) {
                p.p[0][0] = p.p[1][0] = 0.5f;
                p.p[2][0] = 0.0f;
                p.p[4][2] = p.p[4][3] = p.p[4][4] = 0.00002f;
            },
            full);
        for (int c = 0; c < 3; ++c)
            EXPECT_LE(out[c], 1) << c << (full ? " full" : "");
    }
}

// Every grey 0 to 65535 keeps equal channels through the hue-sector
// operators, and no slider changes them: the result at sliders 0 and 1 is
// the one at 0.5.
TEST_F(HueOperators, GreysStayGreyAtEverySlider)
{
    const CPicture greys = EveryValuePicture();
    for (const char *kernel : {kExpose, kShift, kGrey}) {
        for (bool full : {false, true}) {
            // The middle result is taken separately for each task, because the full task's output
            // conversion may differ by a level and the comparison below is exact.
            const CPicture middle = runTask(kernel, greys, full, [](MP_Params &p) { allSectors(p, 0.5f); });
            for (float v : {0.0f, 0.5f, 1.0f}) {
                const CPicture out = runTask(kernel, greys, full, [v](MP_Params &p) { allSectors(p, v); });
                for (int y = 0; y < greys.height; ++y)
                    for (int x = 0; x < greys.width; ++x) {
                        const int g = greys.at(x, y, 0);
                        // Fatal assertions stop at the first bad grey; otherwise one fault could
                        // print a failure for each of the 65536 levels.
                        ASSERT_EQ(out.at(x, y, 1), out.at(x, y, 0)) << kernel << " grey " << g << " at " << v;
                        ASSERT_EQ(out.at(x, y, 2), out.at(x, y, 0)) << kernel << " grey " << g << " at " << v;
                        ASSERT_EQ(out.at(x, y, 0), middle.at(x, y, 0)) << kernel << " grey " << g << " at " << v;
                        double expected = g; // the hue shift keeps a grey
                        if (kernel == kExpose) {
                            const double l = (0.2125f + 0.7154f + 0.0721f) * (g / 65535.0);
                            expected = g * l / (l + 0.001);
                        } else if (kernel == kGrey) {
                            // At saturation 0 the sector weight drops out of the formula and only
                            // the channel sum times 0.3333 remains: 30000 gives 29997.
                            expected = 3.0 * g * 0.3333;
                        }
                        // The operators truncate their single-precision result.
                        ASSERT_NEAR(out.at(x, y, 0), std::floor(expected), 1.0)
                            << kernel << " grey " << g << " at " << v;
                    }
            }
        }
    }
}

// --- Double-precision references --------------------------------------------------

struct SHSV
{
    // Hue in degrees from 0 up to but not including 360, value on the scale of the input.
    // Saturation can exceed 1 for a dark grey when the floor is divided by a small value.
    double h, s, v;
};

// Analysis with the chroma floor; grey: saturation 0 (hue sectors) or
// floor / V (HSV adjustments); black all 0.
SHSV analyse(double r, double g, double b, bool greyUnsaturated, double floor = 0.001)
{
    const double M = std::max({r, g, b});
    const double m = std::min({r, g, b});
    if (M == 0.0)
        return {0.0, 0.0, 0.0};
    const bool grey = !(M - m > 0.0);
    const double d = grey ? floor : M - m;
    // Ties go to red first, then green, so a grey takes the red branch and gets hue 0. For (40000,
    // 20000, 10000) the hue is 60 x 10000 / 30000 = 20 degrees and the saturation 0.75.
    double h = r == M ? (g - b) / d : (g == M ? (b - r) / d + 2.0 : (r - g) / d + 4.0);
    h *= 60.0;
    // Only the red branch can go negative, when blue exceeds green: (1, 0, 0.5) gives -30, which
    // becomes 330.
    if (h < 0.0)
        h += 360.0;
    return {h, grey && greyUnsaturated ? 0.0 : d / M, M};
}

void rebuild(double h, double s, double v, double out[3])
{
    // Inverse of analyse: hue 20, saturation 0.75 and value 40000 give P = 10000 and T = 20000 in
    // sector 0, that is (40000, 20000, 10000) again.
    const double x = h / 60.0;
    const int i = static_cast<int>(std::floor(x));
    const double f = x - i;
    const double P = v * (1 - s), Q = v * (1 - s * f), T = v * (1 - s * (1 - f));
    const double table[6][3] = {{v, T, P}, {Q, v, P}, {P, v, T}, {P, Q, v}, {T, P, v}, {v, P, Q}};
    // Outside the six sectors, out keeps what it held, so callers fill it before the call.
    if (i < 0 || i > 5)
        return;
    for (int c = 0; c < 3; ++c)
        out[c] = table[i][c];
}

// One correction each way is enough for a hue below 360 turned by at most 180 degrees, which lies
// between -180 and 540. The result is below 360, as rebuild needs.
double wrapOnce(double h)
{
    if (h < 0.0)
        h += 360.0;
    if (h >= 360.0)
        h -= 360.0;
    return h;
}

// Sector index of a hue and its distance from the sector's centre.
int sectorOf(double h, double *dist)
{
    // Sectors reach 30 degrees to either side of their centre, and a hue exactly on a border goes
    // to the upper one: 30 belongs to sector 1, not 0.
    int j = 0;
    for (int k = 1; k <= 6; ++k)
        if (h >= 60.0 * k - 30.0)
            j = k;
    *dist = std::fabs(60.0 * j - h);
    // Red lies at both ends of the circle. Hue 350 is found as index 6 with distance 10 from 360
    // and only then folded to 0; folding before the distance is taken would give 350.
    return j % 6;
}

// Double-precision copy of the weights that defaults() puts into the record.
const double kLum[3] = {0.2125, 0.7154, 0.0721};
double lum(const double x[3]) { return kLum[0] * x[0] + kLum[1] * x[1] + kLum[2] * x[2]; }

// Pairs an operator's settings with a formula for its result. The settings and the constants
// inside the formula describe the same sliders and must be changed together.
struct SReference
{
    const char *kernel;
    std::function<void(MP_Params &)> rows;
    // The result in 0..65535 of a pixel x (0..1) by the reduced or the full
    // task; *slack: a table step the result may move by.
    std::function<void(const double x[3], bool full, double out[3], double *slack)> model;
};

TEST_F(HueOperators, DoublePrecisionReferences)
{
    // Six different values, none at the middle, so that picking a wrong neighbour sector changes
    // the result.
    const float sliders[6] = {0.2f, 0.65f, 0.8f, 0.4f, 0.1f, 0.7f};
    auto setSliders = [sliders](MP_Params &p) {
        for (int k = 0; k < 6; ++k)
            p.p[k][0] = sliders[k];
    };
    const SReference references[] = {
        {kExpose, setSliders,
         [sliders](const double x[3], bool, double out[3], double *) {
             // Hue and saturation are taken from the squared channels, while luminance and the
             // final gain work on the channels as they are.
             const SHSV c = analyse(x[0] * x[0], x[1] * x[1], x[2] * x[2], true);
             double dist;
             const int j = sectorOf(c.h, &dist);
             const double l = lum(x);
             // The sector's influence falls from 1 at its centre to 0 at 30 degrees. A saturated
             // colour at the centre of sector 2, slider 0.8, gets a factor of 1.6 before the
             // luminance quotient.
             const double F = (std::sqrt(1.0 - dist / 30.0) * c.s * (2.0 * sliders[j] - 1.0) + 1.0) * l / (l + 0.001);
             for (int i = 0; i < 3; ++i)
                 out[i] = 65535.0 * std::clamp(x[i] * F, 0.0, 1.0);
         }},
        {kShift, setSliders,
         [sliders](const double x[3], bool full, double out[3], double *slack) {
             double a[3] = {x[0] * x[0], x[1] * x[1], x[2] * x[2]};
             const SHSV c = analyse(a[0], a[1], a[2], true);
             double dist;
             const int j = sectorOf(c.h, &dist);
             const double exponents[6] = {1.0, 1.0, 0.8, 0.6, 0.5, 0.6};
             const double u = 1.0 - dist / 30.0;
             double k = u;
             // Sectors 0 and 1 use the linear falloff. The others raise it to a power through a
             // table, so the index is cut to a whole number as a lookup would; the two tasks form
             // that index differently, and the full task takes a direct square root in sector 4.
             if (j > 1) {
                 const double index = full ? std::floor(65535.0 * u) : std::floor(65535.0 - dist * 2184.5);
                 k = full && j == 4 ? std::sqrt(std::max(0.0, u)) : std::pow(std::max(0.0, index) / 65535.0, exponents[j]);
             }
             const double h = wrapOnce(c.h + 360.0 * sliders[j] - 180.0);
             const double q = std::clamp(c.s, 0.001, 1.0);
             // Share of the shifted colour in the result. It is 0 for a grey, which therefore
             // keeps its level although q has been raised to 0.001.
             const double B = c.s > 0.0 ? std::pow(std::floor(65535.0 * q) / 65535.0, 0.1) * k : 0.0;
             // The array already holds the squared channels, which remain if the hue falls in no
             // sector. The square root below undoes the squaring after the turn.
             rebuild(h, q, c.v, a);
             for (int i = 0; i < 3; ++i) {
                 const double n = std::floor(65535.0 * a[i]);
                 const double root = std::sqrt(n / 65535.0);
                 out[i] = 65535.0 * (x[i] * (1.0 - B) + B * root);
                 // One step of the root table, of its index, may separate float and double.
                 *slack = std::max(*slack, 65535.0 * B * (std::sqrt((n + 1.0) / 65535.0) - root));
             }
         }},
        {kGrey, setSliders,
         [sliders](const double x[3], bool, double out[3], double *) {
             const double a[3] = {65535.0 * x[0], 65535.0 * x[1], 65535.0 * x[2]};
             const SHSV c = analyse(a[0], a[1], a[2], true);
             // Here a sector runs from one slider's hue to the next, unlike the centred ones of
             // sectorOf. Hue 20 lies between sliders 0.2 and 0.65, so W = (40 x 0.4 + 20 x 1.3) /
             // 60 = 0.7. The modulo joins the last sector to red.
             const int j = std::min(5, static_cast<int>(c.h / 60.0));
             const double w0 = 2.0 * sliders[j], w1 = 2.0 * sliders[(j + 1) % 6];
             const double W = ((60.0 * (j + 1) - c.h) * w0 + (c.h - 60.0 * j) * w1) / 60.0;
             const double g = std::clamp((W * c.s + 1.0 - c.s) * (a[0] + a[1] + a[2]) * 0.3333, 0.0, 65535.0);
             out[0] = out[1] = out[2] = g;
         }},
        {kHSL,
         [](MP_Params &p) {
             p.p[0][0] = 0.8f;
             p.p[1][0] = 0.6f;
             p.p[2][0] = 0.45f;
             SetCurve(&p, 3, 0.7f);
         },
         [](const double x[3], bool, double out[3], double *) {
             const SHSV c = analyse(x[0], x[1], x[2], false);
             double n[3] = {x[0], x[1], x[2]};
             // The constants are the settings above after conversion: 0.8 - 0.5 of a full turn, 2
             // x 0.6 - 1 and 2 x 0.45 - 1.
             rebuild(wrapOnce(c.h + 360.0 * 0.3), std::clamp(c.s + 0.2, 0.001, 1.0),
                     std::clamp(c.v - 0.1, 0.0, 1.0), n);
             // The curve is 0.7 at every luminance, so source and adjusted colour mix at 0.3 to
             // 0.7.
             for (int i = 0; i < 3; ++i)
                 out[i] = 65535.0 * std::clamp(x[i] * 0.3 + n[i] * 0.7, 0.0, 1.0);
         }},
        {kAdjust,
         [](MP_Params &p) {
             p.p[0][0] = 0.3f;
             p.p[1][0] = 0.9f;
             p.p[2][0] = 0.7f;
             p.p[3][0] = 0.3f;
             p.p[4][2] = 0.9f;
             p.p[4][3] = 0.6f;
             p.p[4][4] = 0.3f;
         },
         [](const double x[3], bool, double out[3], double *) {
             const SHSV ref = analyse(0.9, 0.6, 0.3, false);
             // Selectivity 0.3 gives a threshold of about 0.905, so only hues within some 34
             // degrees of the reference are changed.
             const double t = std::pow(0.3, 0.1) * 0.4 + 0.55;
             const SHSV c = analyse(x[0], x[1], x[2], false);
             double dh = std::fabs(ref.h - c.h);
             // Takes the shorter way round the circle: hues 350 and 10 are 20 degrees apart, not
             // 340.
             dh = std::min(dh, 360.0 - dh);
             const double m = std::max(0.0, 1.0 - dh / 360.0 - t);
             const double w =
                 std::max(0.0, (1.0 - std::fabs(ref.v - c.v)) * (1.0 - std::fabs(ref.s - c.s)) * m / (1.0 - t));
             double n[3] = {x[0], x[1], x[2]};
             // All three moves scale with the resemblance w. The saturation move also grows with
             // the pixel's own saturation, and the value move is cut to a quarter.
             rebuild(wrapOnce(c.h + 360.0 * -0.2 * w), std::clamp(c.s + 0.8 * w * c.s * 2.0, 0.001, 1.0),
                     std::clamp(c.v + 0.4 * w * 0.25, 0.0, 1.0), n);
             for (int i = 0; i < 3; ++i)
                 out[i] = 65535.0 * n[i];
         }},
    };
    // The hue shift's root table is coarse in the deep shadows; its picture
    // keeps every channel at a quarter of full scale or more.
    CPicture bright(32, 24);
    // A fixed seed gives the same picture on every run. The upper 16 bits modulo 49152 plus 16384
    // cover 16384 to 65535.
    uint32_t state = 77;
    bright.fill([&](int, int, int) {
        state = state * 1664525u + 1013904223u;
        return static_cast<uint16_t>(16384 + (state >> 16) % 49152);
    });
    for (const SReference &ref : references) {
        const bool shift = std::string(ref.kernel) == kShift;
        const CPicture pictures[] = {shift ? bright : PhotoLikePicture(32, 24), NoisePicture(32, 24, 5)};
        for (const CPicture &src : pictures) {
            // The hue shift is checked on the bright picture only. The test compares addresses, so
            // the loop has to go over the pictures by reference.
            if (shift && &src != &pictures[0])
                continue;
            for (bool full : {false, true}) {
                const CPicture out = runTask(ref.kernel, src, full, ref.rows);
                for (int y = 0; y < 24; ++y)
                    for (int x = 0; x < 32; ++x) {
                        double in[3], expected[3];
                        for (int c = 0; c < 3; ++c)
                            in[c] = src.at(x, y, c) / 65535.0;
                        // Starts from 0 for each pixel, because the model only ever raises it; a
                        // value carried over would loosen the checks that follow.
                        double slack = 0.0;
                        ref.model(in, full, expected, &slack);
                        for (int c = 0; c < 3; ++c)
                            ASSERT_NEAR(out.at(x, y, c), expected[c], 2.0 + slack)
                                << ref.kernel << (full ? " full" : " reduced") << " at " << x << "," << y << " c"
                                << c;
                    }
            }
        }
    }
}

// The reduced tasks take eight packed pixels at a time and the rest of a row
// one by one: a row of 16 and a column of 16 give the same bits.
TEST_F(HueOperators, EightPixelPathEqualsThePixelPath)
{
    // Sixteen pixels in a row fill two groups of eight with no remainder, while each row of the
    // column has a single pixel and cannot form a group.
    const CPicture noise = NoisePicture(16, 1, 21);
    CPicture column(1, 16);
    column.fill([&](int, int y, int c) { return noise.at(y, 0, c); });
    const std::pair<const char *, std::function<void(MP_Params &)>> runs[] = {
        {kExpose, [](MP_Params &p) { allSectors(p, 0.8f); }},
        {kShift, [](MP_Params &p) { allSectors(p, 0.3f); }},
        {kGrey, [](MP_Params &p) { allSectors(p, 0.9f); }},
        {kHSL,
         [](MP_Params &p) {
             hslNeutral(p);
             p.p[0][0] = 0.7f;
         }},
        {kAdjust,
         [](MP_Params &p) {
             p.p[0][0] = 0.9f;
             p.p[1][0] = p.p[2][0] = 0.6f;
             p.p[4][2] = 0.5f;
         }},
    };
    for (const auto &[kernel, settings] : runs) {
        const CPicture row = runTask(kernel, noise, false, settings);
        const CPicture one = runTask(kernel, column, false, settings);
        for (int x = 0; x < 16; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(row.at(x, 0, c), one.at(0, x, c)) << kernel << " pixel " << x;
        // Without a visible change, two paths that merely copied the source would also compare
        // equal.
        EXPECT_FALSE(row == noise) << kernel;
    }
}

// Custom weights that sum above 1 must not index past the HSV adjustment's
// weight table; sliders beyond 0..1 count as 0..1.
TEST_F(HueOperators, LuminanceAndSlidersAreHeld)
{
    // Weights of 0.8 give white a luminance of 2.4, well past full scale. Black as the result
    // shows that the adjustment still applies there with the curve's weight of 1.
    const Pixel white{65535, 65535, 65535};
    const Pixel out = runPixel(kHSL, white, [](MP_Params &p) {
        hslNeutral(p);
        p.lumr = p.lumg = p.lumb = 0.8f;
        p.p[2][0] = 0.0f;
    });
    EXPECT_EQ(out, (Pixel{0, 0, 0}));
    // A slider of 10 has to give the result of 1, and the NaN below that of 0: the same 43685 and
    // 0 as the greyscale anchors for pure red.
    EXPECT_EQ(runPixel(kGrey, {65535, 0, 0}, [](MP_Params &p) {
                  allSectors(p, 0.5f);
                  p.p[0][0] = 10.0f;
              }),
              (Pixel{43685, 43685, 43685}));
    EXPECT_EQ(runPixel(kGrey, {65535, 0, 0}, [](MP_Params &p) {
                  allSectors(p, 0.5f);
                  p.p[0][0] = std::nanf("");
              }),
              (Pixel{0, 0, 0}));
}

} // namespace

#include "engine/operators/colour/MP_calccl_colour.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"

namespace {

// Entry 0 of the inverse table (XYZ to sRGB) as the engine has always stored
// it: converted pictures of every user depend on these exact digits.
constexpr MP_ColourMatrix kXyzToSrgb = {3.133856f,  -1.6168667f, -0.4906146f, -0.9787684f, 1.9161415f,
                                        0.033454f,  0.0719453f,  -0.2289914f, 1.4052427f};

// x rounded to seven significant digits, the precision of the forward table.
constexpr double roundToSevenDigits(double x)
{
    if (x == 0.0)
        return 0.0;
    const double a = x < 0.0 ? -x : x;
    // Exact powers of ten up to 10^22 keep the scaling itself free of error.
    double scale = 1.0;
    int digits = 0;
    while (a * scale < 1.0e6 && digits < 22) {
        scale *= 10.0;
        ++digits;
    }
    double shrink = 1.0;
    while (a / shrink >= 1.0e7)
        shrink *= 10.0;
    const double scaled = digits > 0 ? a * scale : a / shrink;
    const double rounded = static_cast<double>(static_cast<long long>(scaled + 0.5));
    const double r = digits > 0 ? rounded / scale : rounded * shrink;
    return x < 0.0 ? -r : r;
}

// The inverse of a 3 x 3 row-major matrix by its adjugate, in double.
constexpr MP_ColourMatrix invertedMatrix(const MP_ColourMatrix &f)
{
    double m[9] = {};
    for (int i = 0; i < 9; ++i)
        m[i] = static_cast<double>(f[i]);
    const double c00 = m[4] * m[8] - m[5] * m[7];
    const double c01 = m[5] * m[6] - m[3] * m[8];
    const double c02 = m[3] * m[7] - m[4] * m[6];
    const double det = m[0] * c00 + m[1] * c01 + m[2] * c02;
    const double adjugate[9] = {
        c00, m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
        c01, m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
        c02, m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3],
    };
    MP_ColourMatrix inverse{};
    for (int i = 0; i < 9; ++i)
        inverse[i] = static_cast<float>(roundToSevenDigits(adjugate[i] / det));
    return inverse;
}

constexpr MP_ColourSpaceTable invertedTable(const MP_ColourSpaceTable &forward)
{
    MP_ColourSpaceTable inverse{};
    inverse[0] = kXyzToSrgb;
    for (int k = 1; k < MP_COLOUR_SPACE_COUNT; ++k)
        inverse[k] = invertedMatrix(forward[k]);
    return inverse;
}

// Fixed-point coefficient of one matrix element: the integer part of 1024 x
// value. Values that are not numbers count as 0; the bound keeps the 64-bit
// sums of a damaged record exact (2^20 x 65535 x 3 and its product with the
// second matrix stay far below 2^63), and lies far beyond any real matrix.
int fixedCoefficient(float value)
{
    constexpr int kBound = 1 << 20;
    return MP_iclamp(MP_TruncToInt(1024.0f * value), -kBound, kBound);
}

// A channel of the result, held to the 16-bit range.
inline uint16_t storeFixed(int64_t v)
{
    return static_cast<uint16_t>(v < 0 ? 0 : (v > 65535 ? 65535 : v));
}

} // namespace

// Linear RGB of each colour space to CIE XYZ, referred to the D50 white
// (spaces with another white adapted by the Bradford transform).
constinit const MP_ColourSpaceTable ColorSpacesRGBXYZ = {{
    {0.4360747f, 0.3850649f, 0.1430804f, 0.2225045f, 0.7168786f, 0.0606169f, 0.0139322f, 0.0971045f, 0.7141733f},
    {0.6097559f, 0.2052401f, 0.149224f, 0.3111242f, 0.625656f, 0.0632197f, 0.0194811f, 0.0608902f, 0.7448387f},
    {0.7976749f, 0.1351917f, 0.0313534f, 0.2880402f, 0.7118741f, 8.57e-05f, 0.0f, 0.0f, 0.82521f},
    {0.4755678f, 0.3396722f, 0.14898f, 0.2551812f, 0.6725693f, 0.0722496f, 0.0184697f, 0.1133771f, 0.6933632f},
    {0.6326696f, 0.2045558f, 0.1269946f, 0.2284569f, 0.7373523f, 0.0341908f, 0.0f, 0.0095142f, 0.8156958f},
    {0.6712537f, 0.1745834f, 0.1183829f, 0.3032726f, 0.6637861f, 0.0329413f, 0.0f, 0.040701f, 0.784509f},
    {0.4941816f, 0.3204834f, 0.149555f, 0.2521531f, 0.6844869f, 0.06336f, 0.0157886f, 0.0629304f, 0.7464909f},
    {0.486887f, 0.3062984f, 0.1710347f, 0.1746583f, 0.8247541f, 0.0005877f, -0.0012563f, 0.0169832f, 0.8094831f},
    {0.5093439f, 0.3209071f, 0.1339691f, 0.274884f, 0.6581315f, 0.0669845f, 0.0242545f, 0.1087821f, 0.6921735f},
    {0.6457711f, 0.1933511f, 0.1250978f, 0.2783496f, 0.6879702f, 0.0336802f, 0.0037113f, 0.0179861f, 0.8035125f},
    {0.6502043f, 0.1780774f, 0.1359384f, 0.3202499f, 0.6020711f, 0.0776791f, 0.0f, 0.067839f, 0.757371f},
    {0.5938914f, 0.2729801f, 0.0973485f, 0.2606286f, 0.7349465f, 0.0044249f, 0.0f, 0.0419969f, 0.7832131f},
    {0.6343706f, 0.1852204f, 0.144629f, 0.3109496f, 0.5915984f, 0.097452f, -0.0011817f, 0.0555518f, 0.7708399f},
    {0.4552773f, 0.36755f, 0.1413926f, 0.2323025f, 0.7077956f, 0.0599019f, 0.0145457f, 0.1049154f, 0.7057489f},
    {0.416329f, 0.3931464f, 0.1547446f, 0.2216999f, 0.7032549f, 0.0750452f, 0.0136576f, 0.0913604f, 0.720192f},
    {0.7161046f, 0.1009296f, 0.1471858f, 0.2581874f, 0.7249378f, 0.0168748f, 0.0f, 0.0517813f, 0.7734287f},
}};

// XYZ (D50) back to linear RGB of each colour space: the inverses of the
// table above, computed when the program is compiled.
constinit const MP_ColourSpaceTable ColorSpacesXYZRGB = invertedTable(ColorSpacesRGBXYZ);

void MP_Task_calcPixelColorSpaceConversion(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    int64_t a[9];
    int64_t b[9];
    for (int i = 0; i < 9; ++i) {
        a[i] = fixedCoefficient(p->p[3][i]);
        b[i] = fixedCoefficient(p->p[4][i]);
    }
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        uint16_t *d = block->DestinationRow(y);
        for (int x = 0; x < block->width; ++x, s += srcStep, d += dstStep) {
            // Source and destination may be one picture: read the whole pixel first.
            const int64_t c0 = s[0];
            const int64_t c1 = s[1];
            const int64_t c2 = s[2];
            // XYZ scaled by 4 x 65535. The shifts floor (a small negative sum
            // becomes -1, not 0); 1024 x 1024 / (256 x 4096) = 1 overall.
            const int64_t t0 = (a[0] * c0 + a[1] * c1 + a[2] * c2) >> 8;
            const int64_t t1 = (a[3] * c0 + a[4] * c1 + a[5] * c2) >> 8;
            const int64_t t2 = (a[6] * c0 + a[7] * c1 + a[8] * c2) >> 8;
            const int64_t o0 = (b[0] * t0 + b[1] * t1 + b[2] * t2) >> 12;
            const int64_t o1 = (b[3] * t0 + b[4] * t1 + b[5] * t2) >> 12;
            const int64_t o2 = (b[6] * t0 + b[7] * t1 + b[8] * t2) >> 12;
            d[0] = storeFixed(o0);
            d[1] = storeFixed(o1);
            d[2] = storeFixed(o2);
        }
    }
}

int MP_calcPixelColorSpaceConversion(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                     unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    // No layer row, no region shapes, no progress messages: one main task in
    // row blocks. A cancel request drops every task, so the destination then
    // stays as it was.
    MP_RunBlockStage(MP_Task_calcPixelColorSpaceConversion, MP_MakeTaskParams(&block, p), static_cast<int>(height),
                     false);
    return 0;
}

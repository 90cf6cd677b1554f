// Device kernels of the image engine.
//
// The host puts a block of #define lines in front of this text: the layer
// and region-shape features, and one CL_DISABLE_Pixel<Op> line for each
// kernel the CPU road computes better. Every kernel has the same arguments:
// the picture width, the rows held by the buffers, the source and
// destination pictures (interleaved 16-bit RGB) and the operator's record.
// Work item (x, y) computes the pixel of column x and buffer row y; its
// picture row is y_offset + y.

// The operator's record, byte for byte as the host lays it out (13,768
// bytes). The host keeps a pointer in the last field; here it is only room.
#define MP_MAX_PARAMETER 11
#define MP_MAX_PARAMETERSETS 256
#define MP_MAX_GEOMETRYSETS 32
#define MP_MAX_KERNEL_HEIGHT 500

struct Params
{
    int loopstep;
    float lumr;
    float lumg;
    float lumb;
    float lummin;
    float lummax;
    float previewscalingfactor;
    float kernel_exponent;
    float anim_count;
    float gpu_loopstep_mulitplier;
    float cpu_loopstep_mulitplier;
    float unit_kernel_multiplier;
    float tmedgeprotectexp;
    float tmedgeprotectmul;
    int panoramamode;
    int geometry_needed;
    int geometry_addidx[MP_MAX_GEOMETRYSETS];
    int geometry_addam;
    int geometry_subidx[MP_MAX_GEOMETRYSETS];
    int geometry_subam;
    int width;
    int height;
    int y_offset;
    float a[7];
    float b[7];
    float c[7];
    float d[7];
    float xp[7];
    float p[MP_MAX_PARAMETER][MP_MAX_PARAMETERSETS];
    short lx[2 * MP_MAX_KERNEL_HEIGHT + 1];
    short lx_max;
    int depthmapwidth;
    int depthmapheight;
    ulong depthmap;
};

// A 16-bit RGB pixel as three values 0..1, and back: clamped, truncated.
float3 MP_clLoadPixel(__global const ushort *picture, size_t pixel)
{
    const size_t i = pixel * 3;
    return (float3)(picture[i], picture[i + 1], picture[i + 2]) * (1.0f / 65535.0f);
}

void MP_clStorePixel(__global ushort *picture, size_t pixel, float3 c)
{
    const size_t i = pixel * 3;
    const float3 v = clamp(c, 0.0f, 1.0f) * 65535.0f;
    picture[i] = (ushort)v.x;
    picture[i + 1] = (ushort)v.y;
    picture[i + 2] = (ushort)v.z;
}

// The result mixed back towards the source where a region shape covers
// less than the whole pixel, in the engine's order: b w + a (1 - w).
float3 MP_clGeometryBlend(float3 a, float3 b, float w)
{
#pragma OPENCL FP_CONTRACT OFF
    const float v = 1.0f - w;
    return (float3)(b.x * w + a.x * v, b.y * w + a.y * v, b.z * w + a.z * v);
}

// x truncated to an index of a table of n entries: NaN and values not above
// 0 give 0, values from n - 1 on give n - 1.
int MP_clTruncToIndex(float x, int n)
{
    if (!(x > 0.0f))
        return 0;
    if (x >= (float)(n - 1))
        return n - 1;
    return (int)x;
}

// 1 / 65535 as the engine's conversions use it.
#define MP_CL_INV65535 1.52590219e-05f

// --- Device helpers: layer methods, region shapes, curves ---
// The layer method `method` of source colour a and effect colour b, then the
// opacity 0..1; the same table as the engine's CPU blend. The formulas are
// written in the CPU's order without contraction, so both sides round alike.
#define MP_CL_LAYER_EPSILON 0.001f

float MP_clLayerMean(float3 x)
{
#pragma OPENCL FP_CONTRACT OFF
    return (x.x + x.y + x.z) * 0.333f;
}

float MP_clLayerColourDistance(float3 x)
{
#pragma OPENCL FP_CONTRACT OFF
    const float m = MP_clLayerMean(x);
    return fabs(m - x.x) + fabs(m - x.y) + fabs(m - x.z);
}

float3 MP_clLayerMix(float3 a, float3 b, float e)
{
#pragma OPENCL FP_CONTRACT OFF
    const float v = 1.0f - e;
    return (float3)(b.x * e + a.x * v, b.y * e + a.y * v, b.z * e + a.z * v);
}

float MP_clLayerVividLight(float a, float b)
{
#pragma OPENCL FP_CONTRACT OFF
    if (a <= 0.5f)
        return 1.0f - (1.0f - b) / (2.0f * a + MP_CL_LAYER_EPSILON);
    return b / (2.0f * (1.0f - a) + MP_CL_LAYER_EPSILON);
}

// One channel of the per-channel modes (1 to 27 and 31).
float MP_clLayerChannel(int method, float x, float y)
{
#pragma OPENCL FP_CONTRACT OFF
    const float eps = MP_CL_LAYER_EPSILON;
    switch (method) {
    case 1: return fmax(x, y);
    case 2: return fmin(x, y);
    case 3: return x * y;
    case 4: return (x + y) * 0.5f;
    case 5: return sqrt(x * y * (x + y) * 0.5f);
    case 6: return 2.0f * (y - x) + x;
    case 7: return fabs(y - x);
    case 8: return 1.0f - fabs(1.0f - y - x);
    case 9: return 1.0f - (1.0f - x) * (1.0f - y);
    case 10: return x + y - 2.0f * x * y;
    case 11:
        if (x < y)
            return x * x / (y + eps);
        return y * y / (x + eps);
    case 12: {
        const float bp = y > 0.0f ? y : 0.0f;
        if (x <= 0.5f)
            return bp + (2.0f * x - 1.0f) * (bp - bp * bp);
        return bp + (2.0f * x - 1.0f) * (sqrt(bp) - bp);
    }
    case 13:
        if (x <= 0.5f)
            return 2.0f * x * y;
        return 1.0f - 2.0f * (1.0f - x) * (1.0f - y);
    case 14: return y / (1.0f - x + eps);
    case 15: return 1.0f - (1.0f - y) / (x + eps);
    case 16: return x + y;
    case 17: return x + y - 1.0f;
    case 18: return y + 2.0f * x - 1.0f;
    case 19: return MP_clLayerVividLight(x, y);
    case 20:
        if (y < 2.0f * x - 1.0f)
            return 2.0f * x - 1.0f;
        if (y > 2.0f * x)
            return 2.0f * x;
        return y;
    case 21: return MP_clLayerVividLight(x, y) < 0.5f ? 0.0f : 1.0f;
    case 22: return y * y / (1.0f - x + eps);
    case 23: {
        const float inv = 1.0f - y;
        return x * x / ((inv > 0.0f ? inv : 0.0f) + eps);
    }
    case 24: return fmin(x, y) - fmax(x, y) + 1.0f;
    case 25: return y / (x + eps);
    case 26: return sqrt(x * x * x + y * y * y);
    case 27: return sqrt((x * x + y * y) * 0.5f);
    case 31: return y * (1.0f - y) + x;
    default: return y;
    }
}

float3 MP_clLayerMethod(int method, float3 a, float3 b)
{
#pragma OPENCL FP_CONTRACT OFF
    if ((method >= 1 && method <= 27) || method == 31)
        return (float3)(MP_clLayerChannel(method, a.x, b.x), MP_clLayerChannel(method, a.y, b.y),
                        MP_clLayerChannel(method, a.z, b.z));
    switch (method) {
    case 28: { // colour expand
        const float m = MP_clLayerMean(b);
        return (float3)(b.x - 0.5f * (m - a.x), b.y - 0.5f * (m - a.y), b.z - 0.5f * (m - a.z));
    }
    case 29: { // colour compress
        const float m = MP_clLayerMean(b);
        return (float3)(b.x + 0.5f * (m - a.x), b.y + 0.5f * (m - a.y), b.z + 0.5f * (m - a.z));
    }
    case 30: { // overlay by the brightness of the result
        const float q = (b.x + b.y + b.z) * 0.33333f;
        if (q < 0.5f)
            return (float3)(2.0f * a.x * b.x, 2.0f * a.y * b.y, 2.0f * a.z * b.z);
        return (float3)(1.0f - 2.0f * (1.0f - a.x) * (1.0f - b.x), 1.0f - 2.0f * (1.0f - a.y) * (1.0f - b.y),
                        1.0f - 2.0f * (1.0f - a.z) * (1.0f - b.z));
    }
    case 32: return MP_clLayerMix(a, b, 1.0f - MP_clLayerMean(a));
    case 33: return MP_clLayerMix(a, b, 1.0f - 2.0f * fabs(0.5f - MP_clLayerMean(a)));
    case 34: return MP_clLayerMix(a, b, MP_clLayerMean(a));
    case 35: {
        const float t = 1.0f - 0.333f * MP_clLayerColourDistance(a);
        const float t2 = t * t;
        return MP_clLayerMix(a, b, t2 * t2);
    }
    case 36: return MP_clLayerMix(a, b, sqrt(sqrt(0.333f * MP_clLayerColourDistance(a))));
    case 37: return (float3)(b.x, a.y, a.z);
    case 38: return (float3)(a.x, b.y, a.z);
    case 39: return (float3)(a.x, a.y, b.z);
    case 40: return (float3)(a.x, b.y, b.z);
    case 41: return (float3)(b.x, a.y, b.z);
    case 42: return (float3)(b.x, b.y, a.z);
    default: return b;
    }
}

// 0..1 with NaN to 0.
float MP_clClamp01(float x)
{
    if (!(x > 0.0f))
        return 0.0f;
    if (x > 1.0f)
        return 1.0f;
    return x;
}

float3 MP_clLayerMethodOpacity(int method, float3 a, float3 b, float opacity)
{
#pragma OPENCL FP_CONTRACT OFF
    if (method > 0)
        b = MP_clLayerMethod(method, a, b);
    if (opacity < 1.0f) {
        const float v = 1.0f - opacity;
        b = (float3)(b.x * opacity + a.x * v, b.y * opacity + a.y * v, b.z * opacity + a.z * v);
    }
    return (float3)(MP_clClamp01(b.x), MP_clClamp01(b.y), MP_clClamp01(b.z));
}

// Fixed-point distance term of a normalised distance t: t^E in 1/2^28, or
// 2^29 beyond the set's radius (the engine's region-shape tables use the
// same terms, so both sides index the same curve entry).
uint MP_clGeometryTerm(float t, float exponent)
{
#pragma OPENCL FP_CONTRACT OFF
    if (!(t <= 1.0f))
        return 1u << 29;
    float v = pow(t, exponent);
    if (!(v < 1.0f))
        v = 1.0f;
    return (uint)(int)(v * 268435456.0f);
}

// The region-shape weight of the first `needed` sets of the raw geometry
// row: each set is transformed as the host's preparation would, and its
// weight curve is evaluated at the same fixed-point entry.
float MP_clGeometryOpacitySets(int x, int y, int width, int height, int row, int needed,
                               __global const struct Params *p)
{
#pragma OPENCL FP_CONTRACT OFF
    const int sets = min(needed, MP_MAX_GEOMETRYSETS);
    if (sets <= 0)
        return 1.0f;
    if (row < 0 || row >= MP_MAX_PARAMETER)
        return 1.0f;
    const float w = (float)width;
    const float h = (float)height;
    const float fx = (float)x;
    const float fy = (float)y;
    int addam = 0;
    float add = -1.0f;
    float sub = -1.0f;
    for (int set = 0; set < sets; ++set) {
        __global const float *v = &p->p[row][set * 8];
        const float type = v[0];
        if (type == 0.0f)
            continue;
        const bool additive = type == 1.0f;
        const bool subtractive = type == 2.0f;
        if (additive)
            ++addam;
        if (!additive && !subtractive)
            continue;
        const float rx = 1.0f / ((0.999f * v[1] + 0.001f) * w);
        const float ry = 1.0f / ((0.999f * v[2] + 0.001f) * h);
        const float s = (1.0f - v[3]) * 1.999f + 0.001f;
        const float g = 0.999f * v[4] + 0.001f;
        float e;
        if (g < 0.5f) {
            e = 2.0f * g + 1.0f;
        } else {
            const float ae = 8.0f * (g - 0.5f);
            e = ae * ae + 2.0f;
        }
        const float intensity = v[5];
        const float cx = v[6] * w;
        const float cy = v[7] * h;

        float dx = fabs(fx - cx);
        if (p->panoramamode != 0)
            dx = fmin(fmin(fabs(fx - w - cx), dx), fabs(fx + w - cx));
        uint t = MP_clGeometryTerm(fabs(fy - cy) * ry, e);
        if (t > 0x0FFFFFFFu)
            continue;
        const uint tx = MP_clGeometryTerm(dx * rx, e);
        if (tx > 0x0FFFFFFFu)
            continue;
        t += tx;
        if (t > 0x0FFFFFFFu)
            continue;
        const float j = (float)(t >> 14);
        const float q = pow(j / 16383.0f, 1.0f / (0.08f * e + 0.92f));
        const float c = pow(fmax(1.0f - q, 0.0f), s) * intensity;
        if (additive)
            add = fmax(add, c);
        else
            sub = fmax(sub, c);
    }
    if (add < 0.0f)
        add = addam > 0 ? 0.0f : 1.0f;
    const float wt = sub >= 0.0f ? add - sub : add;
    if (!(wt >= 0.0025f))
        return 0.0f;
    return wt < 1.0f ? wt : 1.0f;
}

// The region-shape weight 0..1 of column x, picture row y, from the raw
// geometry row `row` of the record (1 while geometry_needed is 0).
float MP_clGeometryOpacity(int x, int y, int width, int height, int row, __global const struct Params *p)
{
    return MP_clGeometryOpacitySets(x, y, width, height, row, p->geometry_needed, p);
}

// The finishing of a path blur: the layer blend of the effect over the
// source by the layer row, mixed by the region shapes of the next row.
void MP_clFinishPath(__global ushort *dst, size_t at, int x, int row, int width, float3 c, float3 e, int layerRow,
                     __global const struct Params *p)
{
    const float methodValue = p->p[layerRow][0];
    const int method = methodValue >= 1.0f ? (int)fmin(methodValue, 1000.0f) : 0;
    const float opacity = p->p[layerRow][1] * 0.01f;
    float o = 1.0f;
    if (p->geometry_needed != 0) {
        o = MP_clGeometryOpacity(x, row, width, p->height, layerRow + 1, p);
        if (!(o > 0.0f)) {
            MP_clStorePixel(dst, at, c);
            return;
        }
    }
    float3 blended = MP_clLayerMethodOpacity(method, c, e, opacity);
    if (o < 1.0f)
        blended = MP_clGeometryBlend(c, blended, o);
    MP_clStorePixel(dst, at, blended);
}

// The finishing of a windowed twin: the effect stored as it is at a neutral
// layer row, else blended over the source by the layer row and mixed by the
// region shapes of the next row.
void MP_clFinishWindow(__global ushort *dst, size_t at, int x, int row, int width, float3 c, float3 e, int layerRow,
                       __global const struct Params *p)
{
    const float methodValue = p->p[layerRow][0];
    const int method = methodValue >= 1.0f ? (int)fmin(methodValue, 1000.0f) : 0;
    const float opacity = p->p[layerRow][1] * 0.01f;
    if (!((float)method > 0.0f || opacity < 1.0f || p->geometry_needed != 0)) {
        MP_clStorePixel(dst, at, e);
        return;
    }
    MP_clFinishPath(dst, at, x, row, width, c, e, layerRow, p);
}

// The record's curve (spline coefficients a, b, c, d, xp) at x, clamped to
// 0..1: the segment is the last knot at or left of x (the first otherwise).
float MP_clCurve(float x, __global const struct Params *p)
{
#pragma OPENCL FP_CONTRACT OFF
    int k = 1;
    for (int i = 6; i >= 2; --i) {
        if (p->xp[i] <= x) {
            k = i;
            break;
        }
    }
    const float v = x - p->xp[k];
    const float v2 = v * v;
    const float v3 = v2 * v;
    return MP_clClamp01(p->a[k] + p->b[k] * v + p->c[k] * v2 + p->d[k] * v3);
}

// Entry `index` (0..65535) of the 65,536-entry curve table the engine's
// operators read, for the curve of parameter row `row` (x at the even, y at
// the odd places; the record's coefficients belong to that row): a flat
// curve is its value clamped to 0..1, any other the spline at index / 65535.
float MP_clCurveEntry(int row, int index, __global const struct Params *p)
{
#pragma OPENCL FP_CONTRACT OFF
    __global const float *k = p->p[row];
    const float y0 = k[1];
    if (y0 == k[3] && y0 == k[5] && y0 == k[7] && y0 == k[9] && y0 == k[11])
        return MP_clClamp01(y0);
    return MP_clCurve((float)index * (1.0f / 65535.0f), p);
}
// --- end of device helpers ---

// --- Kernels: sharpening ---
#if !defined(CL_DISABLE_PixelHDLumSharpen) || !defined(CL_DISABLE_PixelDeNoiseLumHD)
// The luminance non-local means of the engine's patch tasks, step for step,
// so that a device gives the CPU's picture: each candidate of the search
// diamond of radius L weighs exp(-(j / 65535)^2 / h^2), j the truncated
// patch distance on the 0..65535 scale (the entry of the CPU's weight table,
// computed here in the same single-precision steps); the average is summed
// as differences to the pixel's colour, so that equal colours give it back
// exactly. The window and the patch are limited to the picture rows the
// buffers hold, which the stripes make the whole reach of the window.

// Luminance of a pixel of the buffer, summed in the engine's order.
float MP_clNlmLuminance(__global const ushort *src, size_t pixel, __global const struct Params *p)
{
#pragma OPENCL FP_CONTRACT OFF
    const float3 c = MP_clLoadPixel(src, pixel);
    return (p->lumr * c.x + p->lumg * c.y) + p->lumb * c.z;
}

// The CPU's weight-table entry of a distance already on the 0..65535 scale:
// anything from 65535 on (and NaN) reads the last entry, anything not above
// 0 the first; weights below the smallest normal float are 0.
float MP_clNlmWeight(float d, float invH2)
{
#pragma OPENCL FP_CONTRACT OFF
    const int j = d < 65535.0f ? (d > 0.0f ? (int)d : 0) : 65535;
    const float fj = (float)j;
    const float w = exp(-((fj * MP_CL_INV65535) * fj * MP_CL_INV65535) * invH2);
    return w < FLT_MIN ? 0.0f : w;
}

// Sum of weights (.w) and of the weighted colour differences (.xyz) to the
// pixel's colour c over the search window of the pixel at column x, picture
// row `row` (buffer row row - y_offset). first and last are the first and the
// last picture row the buffers hold.
float4 MP_clNlmSums(int x, int row, int width, int first, int last, int K, int L, float invH2,
                    __global const ushort *src, __global const struct Params *p, float3 c)
{
#pragma OPENCL FP_CONTRACT OFF
    const int y0 = p->y_offset;
    const int top = max(first, 0);
    const int bottom = min(last, p->height - 1);
    float g[13];
    int ox[13], oy[13];
    float pv[13];
    int n = 0;
    float G = 0.0f;
    float4 sums = (float4)(0.0f);

    if (x >= K && x <= width - 1 - K && row >= K && row <= p->height - 1 - K && row - K >= top
        && row + K <= bottom) {
        // A whole patch: the weights normalised once, g' = 65535 g / G, and
        // the candidates whose patch lies inside the picture, in window order.
        for (int dy = -K; dy <= K; ++dy) {
            const int kd = K - abs(dy);
            for (int dx = -kd; dx <= kd; ++dx) {
                g[n] = exp(-(float)(dx * dx + dy * dy) * 1.0f);
                ox[n] = dx;
                oy[n] = dy;
                pv[n] = MP_clNlmLuminance(src, (size_t)(row + dy - y0) * width + (x + dx), p);
                G += g[n];
                ++n;
            }
        }
        const float scale = 65535.0f / G;
        for (int i = 0; i < n; ++i)
            g[i] *= scale;
        const int xLast = width - 1 - K;
        const int yFirst = max(K, top + K);
        const int yLast = min(p->height - 1 - K, bottom - K);
        for (int dy = -L; dy <= L; ++dy) {
            const int yc = row + dy;
            if (yc < yFirst || yc > yLast)
                continue;
            const int l = L - abs(dy);
            for (int dx = -l; dx <= l; ++dx) {
                const int xc = x + dx;
                if (xc < K || xc > xLast)
                    continue;
                float d = 0.0f;
                for (int i = 0; i < n; ++i) {
                    const float e = MP_clNlmLuminance(src, (size_t)(yc + oy[i] - y0) * width + (xc + ox[i]), p) - pv[i];
                    d += g[i] * (e * e);
                }
                const float w = MP_clNlmWeight(d, invH2);
                sums.w += w;
                sums.xyz += w * (MP_clLoadPixel(src, (size_t)(yc - y0) * width + xc) - c);
            }
        }
        return sums;
    }

    // At the picture's edges: the patch clipped to the picture, the same
    // offsets for every candidate, the window limited so that each
    // candidate's patch lies inside.
    const int ky0 = max(top, row - K) - row;
    const int ky1 = min(bottom, row + K) - row;
    const int kx0 = max(0, x - K) - x;
    const int kx1 = min(width - 1, x + K) - x;
    for (int dy = ky0; dy <= ky1; ++dy) {
        const int kd = K - abs(dy);
        for (int dx = max(-kd, kx0); dx <= min(kd, kx1); ++dx) {
            g[n] = exp(-(float)(dx * dx + dy * dy) * 1.0f);
            ox[n] = dx;
            oy[n] = dy;
            pv[n] = MP_clNlmLuminance(src, (size_t)(row + dy - y0) * width + (x + dx), p);
            G += g[n];
            ++n;
        }
    }
    const float scale = 65535.0f / G;
    const int yFirst = max(top, row - L + ky0) - ky0;
    const int yLast = min(bottom, row + L + ky1) - ky1;
    for (int yc = yFirst; yc <= yLast; ++yc) {
        const int l = L - abs(yc - row);
        const int xFirst = max(0, x - l + kx0) - kx0;
        const int xLast = min(width - 1, x + l + kx1) - kx1;
        for (int xc = xFirst; xc <= xLast; ++xc) {
            float d = 0.0f;
            for (int i = 0; i < n; ++i) {
                const float e = MP_clNlmLuminance(src, (size_t)(yc + oy[i] - y0) * width + (xc + ox[i]), p) - pv[i];
                d += g[i] * (e * e);
            }
            const float w = MP_clNlmWeight(d * scale, invH2);
            sums.w += w;
            sums.xyz += w * (MP_clLoadPixel(src, (size_t)(yc - y0) * width + xc) - c);
        }
    }
    return sums;
}

// The shared frame of the luminance non-local-means kernels: filter width
// h = 0.000001 + (0.09 s^2 f) (1 - (1 - f)^0.5), quality tables (patch 1, 1,
// 2, ..., search 1..10), curve row 2 read at the truncated luminance, layer
// row 3, geometry row 4. The result is c + push v (m - c): push 1 moves the
// pixel onto the average (denoise), -1.2 pushes it away (sharpening).
void MP_clNlmLumPixel(int width, int height, __global const ushort *src, __global ushort *dst,
                      __global const struct Params *p, float push)
{
#pragma OPENCL FP_CONTRACT OFF
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    if (x >= width || y >= height)
        return;
    const int row = p->y_offset + y;
    if (row >= p->height)
        return;
    const size_t n = (size_t)y * width + x;
    const float3 c = MP_clLoadPixel(src, n);
    const int method = (int)p->p[3][0];
    const float opacity = p->p[3][1] * 0.01f;
    const int full = (float)method > 0.0f || opacity < 1.0f || p->geometry_needed != 0;

    const float o = MP_clGeometryOpacity(x, row, width, p->height, 4, p);
    if (!(o > 0.0f)) {
        MP_clStorePixel(dst, n, c);
        return;
    }

    const float s = p->p[0][0];
    const float f = p->previewscalingfactor;
    const float h = 0.000001f + (0.09f * s * s * f) * (1.0f - pow(1.0f - f, 0.5f));
    const int Q = MP_clTruncToIndex(9.0f * p->p[1][0] + 0.1f, 10);
    const int K = Q < 2 ? 1 : 2;
    const int L = Q + 1;

    const float4 sums = MP_clNlmSums(x, row, width, p->y_offset, p->y_offset + height - 1, K, L, 1.0f / (h * h),
                                     src, p, c);
    float3 r = c;
    if (sums.w > 0.0f) {
        const float lum = 65535.0f * MP_clNlmLuminance(src, n, p);
        const float v = lum > -2.0e9f && lum < 2.0e9f ? MP_clCurveEntry(2, (int)lum & 0xFFFF, p) : 0.0f;
        const float gain = (push * v) / sums.w;
        r = (float3)(c.x + gain * sums.x, c.y + gain * sums.y, c.z + gain * sums.z);
        if (full) {
            r = MP_clLayerMethodOpacity(method, c, r, opacity);
            if (o < 1.0f)
                r = MP_clGeometryBlend(c, r, o);
        }
    }
    MP_clStorePixel(dst, n, r);
}
#endif

#ifndef CL_DISABLE_PixelHDLumSharpen
// Pushes each pixel away from its non-local-means average: c + 1.2 v (c - m).
__kernel void MP_calcPixelHDLumSharpen(const int width, const int height, __global const ushort *src,
                                       __global ushort *dst, __global const struct Params *p)
{
    MP_clNlmLumPixel(width, height, src, dst, p, -1.2f);
}
#endif
// --- end of kernels: sharpening ---

// --- Kernels: non-local-means denoise ---
#ifndef CL_DISABLE_PixelDeNoiseLumHD
// Mixes each pixel towards its non-local-means average: c + v (m - c).
__kernel void MP_calcPixelDeNoiseLumHD(const int width, const int height, __global const ushort *src,
                                       __global ushort *dst, __global const struct Params *p)
{
    MP_clNlmLumPixel(width, height, src, dst, p, 1.0f);
}
#endif
// --- end of kernels: non-local-means denoise ---

// --- Kernels: median, colour clouds and banding ---
#ifndef CL_DISABLE_PixelDeNoiseMedian
// One exchange of the selection network on the three channels at once: the
// smaller value goes first.
#define MP_CL_MEDIAN_EXCHANGE(a, b)                                                                                  \
    {                                                                                                                \
        const int3 t_ = min(a, b);                                                                                   \
        b = max(a, b);                                                                                               \
        a = t_;                                                                                                      \
    }

// The fifth smallest of nine values per channel (duplicates counted): the
// 19-exchange network, element 4 of the nine.
int3 MP_clMedian9(int3 v0, int3 v1, int3 v2, int3 v3, int3 v4, int3 v5, int3 v6, int3 v7, int3 v8)
{
    MP_CL_MEDIAN_EXCHANGE(v1, v2);
    MP_CL_MEDIAN_EXCHANGE(v4, v5);
    MP_CL_MEDIAN_EXCHANGE(v7, v8);
    MP_CL_MEDIAN_EXCHANGE(v0, v1);
    MP_CL_MEDIAN_EXCHANGE(v3, v4);
    MP_CL_MEDIAN_EXCHANGE(v6, v7);
    MP_CL_MEDIAN_EXCHANGE(v1, v2);
    MP_CL_MEDIAN_EXCHANGE(v4, v5);
    MP_CL_MEDIAN_EXCHANGE(v7, v8);
    MP_CL_MEDIAN_EXCHANGE(v0, v3);
    MP_CL_MEDIAN_EXCHANGE(v5, v8);
    MP_CL_MEDIAN_EXCHANGE(v4, v7);
    MP_CL_MEDIAN_EXCHANGE(v3, v6);
    MP_CL_MEDIAN_EXCHANGE(v1, v4);
    MP_CL_MEDIAN_EXCHANGE(v2, v5);
    MP_CL_MEDIAN_EXCHANGE(v4, v7);
    MP_CL_MEDIAN_EXCHANGE(v4, v2);
    MP_CL_MEDIAN_EXCHANGE(v6, v4);
    MP_CL_MEDIAN_EXCHANGE(v4, v2);
    return v4;
}

int3 MP_clLoadLevels(__global const ushort *picture, size_t pixel)
{
    return convert_int3(vload3(pixel, picture));
}

// 3 x 3 median mixed with the pixel by the strength p[0][0] and the curve of
// row 1 at the pixel's truncated luminance; layer row 2, geometry row 3. Rows beyond
// the picture repeat its edge rows; columns repeat the edge columns, or wrap
// in panorama mode. With a neutral blend the mix is done in 16-bit units as
// on the CPU, so the plain median comes out exactly.
__kernel void MP_calcPixelDeNoiseMedian(const int width, const int height, __global const ushort *src,
                                        __global ushort *dst, __global const struct Params *p)
{
#pragma OPENCL FP_CONTRACT OFF
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    if (x >= width || y >= height)
        return;
    const int row = p->y_offset + y;
    const int up = clamp(max(row - 1, 0) - p->y_offset, 0, height - 1);
    const int down = clamp(min(row + 1, p->height - 1) - p->y_offset, 0, height - 1);
    const int wrap = p->panoramamode != 0;
    const int left = x > 0 ? x - 1 : (wrap ? width - 1 : 0);
    const int right = x + 1 < width ? x + 1 : (wrap ? 0 : width - 1);
    const size_t a = (size_t)up * width;
    const size_t b = (size_t)y * width;
    const size_t c = (size_t)down * width;
    const int3 med = MP_clMedian9(MP_clLoadLevels(src, a + left), MP_clLoadLevels(src, a + x),
                                  MP_clLoadLevels(src, a + right), MP_clLoadLevels(src, b + left),
                                  MP_clLoadLevels(src, b + x), MP_clLoadLevels(src, b + right),
                                  MP_clLoadLevels(src, c + left), MP_clLoadLevels(src, c + x),
                                  MP_clLoadLevels(src, c + right));

    const size_t at = b + x;
    const float s = p->p[0][0];
    const float keep = 1.0f - s;
    const float3 c0 = MP_clLoadPixel(src, at);
    const int method = (int)p->p[2][0];
    const float opacity = p->p[2][1] * 0.01f;
    if (!(method > 0 || opacity < 1.0f || p->geometry_needed != 0)) {
        const float3 v0 = convert_float3(MP_clLoadLevels(src, at));
        const float lum = p->lumr * v0.x + p->lumg * v0.y + p->lumb * v0.z;
        const float t = MP_clCurveEntry(1, MP_clTruncToIndex(lum, 65536), p);
        const float3 m = convert_float3(med) * s + v0 * keep;
        float3 v = t < 1.0f ? m * t + v0 * (1.0f - t) : m;
        v = fmin(fmax(v, 0.0f), 65535.0f);
        vstore3(convert_ushort3_sat_rtz(v), at, dst);
        return;
    }
    float o = 1.0f;
    if (p->geometry_needed != 0) {
        o = MP_clGeometryOpacity(x, row, width, p->height, 3, p);
        if (!(o > 0.0f)) {
            MP_clStorePixel(dst, at, c0);
            return;
        }
    }
    const float t =
        MP_clCurveEntry(1, MP_clTruncToIndex((p->lumr * c0.x + p->lumg * c0.y + p->lumb * c0.z) * 65535.0f, 65536), p);
    const float3 m = convert_float3(med) * (1.0f / 65535.0f) * s + c0 * keep;
    const float3 r = t < 1.0f ? m * t + c0 * (1.0f - t) : m;
    float3 blended = MP_clLayerMethodOpacity(method, c0, r, opacity);
    if (o < 1.0f)
        blended = MP_clGeometryBlend(c0, blended, o);
    MP_clStorePixel(dst, at, blended);
}
#endif

#if !defined(CL_DISABLE_PixelColorClouds) || !defined(CL_DISABLE_PixelDeNoiseBanding)
// Colour clouds and banding as the engine's windowed tasks compute them, so
// that a device gives the CPU's picture: the radius, step and norm of the
// windowed kernel (500 x the radius slider), the kernel weight
// exp(-min(65535, trunc((dx^2 + dy^2) norm)) / 65535), that is
// exp(-(dx^2 + dy^2) / (2 r^2)), the 16-bit luminances with the range weight
// 1 / (d / 65535 + 0.01) of their difference d, and the activity response of
// the truncated activity. A neutral blend runs the CPU's split task in 16-bit
// units, any other its full task in 0..1 units.

// 0.001 x 10 in single precision: one unit in the last place above 0.01f.
#define MP_CL_CLOUDS_EPSILON 0.0100000007f

// The 16-bit luminance of the engine's luminance stage: (wr R + wg G + wb B)
// >> 14 with the weights in 1/16384.
int MP_clLuminance16(__global const ushort *picture, size_t pixel, long3 weights)
{
    const long3 v = convert_long3(vload3(pixel, picture));
    return (int)((weights.x * v.x + weights.y * v.y + weights.z * v.z) >> 14);
}

int MP_clTruncToInt(float x)
{
    if (!(x == x))
        return 0;
    if (x >= 2147483648.0f)
        return 2147483647;
    if (x <= -2147483648.0f)
        return -2147483647 - 1;
    return (int)x;
}

// The windowed kernel of the radius slider: radius, step and norm as the
// engine computes them, the slider held to 0..1 (NaN as 0) as the engine
// holds every radius slider.
struct MP_ClWindowKernel
{
    int radius;
    int step;
    float norm;
};

struct MP_ClWindowKernel MP_clCloudsKernel(__global const struct Params *p)
{
#pragma OPENCL FP_CONTRACT OFF
    const float slider = p->p[0][0] > 0.0f ? fmin(p->p[0][0], 1.0f) : 0.0f;
    const int r0 = clamp(MP_clTruncToInt(500.0f * slider * p->previewscalingfactor
                                         * (float)p->unit_kernel_multiplier),
                         -(1 << 20), 1 << 20);
    const float multiplier = p->cpu_loopstep_mulitplier;
    const int divisor = multiplier >= 2147483648.0f ? 2147483647 : (multiplier >= 1.0f ? (int)multiplier : 1);
    struct MP_ClWindowKernel k;
    k.step = max(1, p->loopstep + r0 / divisor);
    k.radius = min(r0 - r0 % k.step, MP_MAX_KERNEL_HEIGHT);
    k.norm = 32767.5f;
    if (k.radius < 1) {
        k.radius = 1;
    } else {
        const float fr = (float)k.radius;
        k.norm = 65535.0f / (fr * (fr + fr));
    }
    return k;
}

// The kernel weight of offset (dx, dy): the engine's exp table at the
// truncated index (dx^2 + dy^2) norm.
float MP_clCloudsWeight(int dx, int dy, float norm)
{
#pragma OPENCL FP_CONTRACT OFF
    const int e = MP_clTruncToIndex((float)(dx * dx + dy * dy) * norm, 65536);
    return exp(-((float)e / 65535.0f));
}

// Room for the kernel weights of one work group: every window of a group
// visits the same offsets, so the group computes each weight once. A kernel
// with more offsets computes them per sample.
#define MP_CL_CLOUDS_TABLE 4096

// Fills the group's table with the weights of the grid rows dy = -r + i step
// (i < rows) at dx = -h + k step (k < columns), h the row's half width, and
// returns the number of columns per row, or 0 when the offsets do not fit.
// Every work item of the group calls it.
int MP_clCloudsFillWeights(__local float *table, struct MP_ClWindowKernel k, __global const struct Params *p)
{
    const int rows = 2 * k.radius / k.step + 1;
    int widest = 0;
    for (int i = 0; i < rows; ++i)
        widest = max(widest, clamp((int)p->lx[-k.radius + i * k.step + MP_MAX_KERNEL_HEIGHT], 0,
                                   MP_MAX_KERNEL_HEIGHT));
    const int columns = 2 * widest / k.step + 1;
    const int fits = rows * columns <= MP_CL_CLOUDS_TABLE;
    if (fits) {
        const int items = (int)(get_local_size(0) * get_local_size(1));
        for (int n = (int)(get_local_id(1) * get_local_size(0) + get_local_id(0)); n < rows * columns; n += items) {
            const int dy = -k.radius + (n / columns) * k.step;
            const int h = clamp((int)p->lx[dy + MP_MAX_KERNEL_HEIGHT], 0, MP_MAX_KERNEL_HEIGHT);
            const int dx = -h + (n % columns) * k.step;
            table[n] = dx <= h ? MP_clCloudsWeight(dx, dy, k.norm) : 0.0f;
        }
    }
    barrier(CLK_LOCAL_MEM_FENCE);
    return fits ? columns : 0;
}

// The bilateral sums of the window of column x, picture row `row`: sw (.s0),
// sd (.s1) and the weighted differences of the samples' channels to the
// centre's (.s2 to .s4), in 16-bit units; .s5 is the number of samples.
// `first` and `last` are the first and the last picture row the buffers
// hold; the stripes make them the whole reach of the window. Rows on the
// kernel's grid read their weights from the group's table (columns per row,
// 0 for none).
float8 MP_clCloudsSums(int x, int row, int width, int first, int last, __global const ushort *src,
                       __global const struct Params *p, long3 weights, int ic, int3 c0, struct MP_ClWindowKernel k,
                       __local const float *table, int columns)
{
#pragma OPENCL FP_CONTRACT OFF
    const int height = p->height;
    const int r = k.radius;
    const int step = k.step;

    // Window rows: cut at the bottom; at the top raised on the step grid, or
    // in panorama mode started at the picture's first row.
    const int wrap = p->panoramamode != 0;
    int dyFirst = -r;
    const int dyLast = row + r < height - 1 ? r : height - 1 - row;
    if (wrap) {
        if (row - r < 0)
            dyFirst = -row;
    } else if (row + dyFirst < 0) {
        dyFirst += (-(row + dyFirst) + step - 1) / step * step;
    }

    float sw = 0.0f, sd = 0.0f, sr = 0.0f, sg = 0.0f, sb = 0.0f;
    int count = 0;
    for (int dy = dyFirst; dy <= dyLast; dy += step) {
        const int yq = row + dy;
        if (yq < first || yq > last)
            continue;
        const int h = clamp((int)p->lx[dy + MP_MAX_KERNEL_HEIGHT], 0, MP_MAX_KERNEL_HEIGHT);
        int dx0 = -h;
        int dx1 = h;
        if (!wrap) {
            if (x + dx0 < 0)
                dx0 += (-(x + dx0) + step - 1) / step * step;
            dx1 = min(h, width - 1 - x);
        }
        const size_t line = (size_t)(yq - p->y_offset) * width;
        // The row's weights in the table, when the row lies on the grid.
        __local const float *rowWeights = 0;
        if (columns > 0 && (dy + r) % step == 0)
            rowWeights = table + ((dy + r) / step) * columns;
        for (int dx = dx0; dx <= dx1; dx += step) {
            int column = x + dx;
            if (wrap) {
                column %= width;
                if (column < 0)
                    column += width;
            }
            const size_t at = line + column;
            const int d = abs(ic - MP_clLuminance16(src, at, weights));
            const float kw = rowWeights ? rowWeights[(dx + h) / step] : MP_clCloudsWeight(dx, dy, k.norm);
            const float w = kw * (1.0f / ((float)d * MP_CL_INV65535 + MP_CL_CLOUDS_EPSILON));
            const int3 q = convert_int3(vload3(at, src));
            sw += w;
            sd += (float)d * w;
            sr += (float)(q.x - c0.x) * w;
            sg += (float)(q.y - c0.y) * w;
            sb += (float)(q.z - c0.z) * w;
            ++count;
        }
    }
    return (float8)(sw, sd, sr, sg, sb, (float)count, 0.0f, 0.0f);
}

// The activity response of a weighted mean luminance difference a (16-bit
// units): ((a / 65535)^(0.05 + 1.95 s))^2 for colour clouds,
// (a / 65535)^(0.05 + 1.45 s) for banding, a truncated as the table index.
float MP_clCloudsResponse(int rescale, float a, float s)
{
#pragma OPENCL FP_CONTRACT OFF
    const float x = (float)MP_clTruncToIndex(a, 65536) * MP_CL_INV65535;
    if (rescale) {
        const float v = pow(x, s * 1.95f + 0.05f);
        return v * v;
    }
    return pow(x, s * 1.45f + 0.05f);
}

// A 16-bit result of the split task: above 65535 saturates, NaN and
// negatives give 0, otherwise truncated.
ushort MP_clStore16(float v)
{
    if (!(v > 0.0f))
        return 0;
    if (v > 65535.0f)
        return 65535;
    return (ushort)(int)v;
}

// Colour clouds (rescale != 0) and banding: the bilateral mean mixed in the
// more, the flatter the window; curve row 2, layer row 3, geometry row 4.
void MP_clCloudsPixel(int rescale, const int width, const int height, __global const ushort *src,
                      __global ushort *dst, __global const struct Params *p, __local float *table)
{
#pragma OPENCL FP_CONTRACT OFF
    const struct MP_ClWindowKernel k = MP_clCloudsKernel(p);
    const int columns = MP_clCloudsFillWeights(table, k, p);
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    if (x >= width || y >= height)
        return;
    const int row = p->y_offset + y;
    if (row >= p->height)
        return;
    const size_t at = (size_t)y * width + x;
    const int method = MP_clTruncToInt(p->p[3][0]);
    const float opacity = p->p[3][1] * 0.01f;
    const int full = (float)method > 0.0f || opacity < 1.0f || p->geometry_needed != 0;
    const long3 weights = (long3)(MP_clTruncToInt(16384.0f * p->lumr), MP_clTruncToInt(16384.0f * p->lumg),
                                  MP_clTruncToInt(16384.0f * p->lumb));
    const int3 level = convert_int3(vload3(at, src));
    const int first = p->y_offset;
    const int last = p->y_offset + height - 1;
    const float s = p->p[1][0];

    if (!full) {
        // The split task, in 16-bit units.
        const int Yc = MP_clLuminance16(src, at, weights);
        const float8 sums = MP_clCloudsSums(x, row, width, first, last, src, p, weights, Yc, level, k, table, columns);
        if (!(sums.s5 > 0.0f) || !(sums.s0 > 0.0f)) {
            vstore3(vload3(at, src), at, dst);
            return;
        }
        const float sw = sums.s0;
        const float D = MP_clCloudsResponse(rescale, sums.s1 * (1.0f / sw) * 32.0f, s);
        const float t = MP_clCurveEntry(2, Yc, p);
        const float3 X0 = convert_float3(level);
        const float3 M = (float3)((float)level.x + sums.s2 / sw, (float)level.y + sums.s3 / sw,
                                  (float)level.z + sums.s4 / sw);
        float3 v;
        if (rescale) {
            const float m = 1.0f - D;
            const float3 c1 = (float3)(M.x * m + D * X0.x, M.y * m + D * X0.y, M.z * m + D * X0.z);
            const float q = (float)Yc / (p->lumr * c1.x + p->lumg * c1.y + p->lumb * c1.z + 0.001f);
            const float u = 1.0f - t;
            v = (float3)(X0.x * u + c1.x * q * t, X0.y * u + c1.y * q * t, X0.z * u + c1.z * q * t);
        } else {
            const float keep = 1.0f - t + t * D;
            const float E = 1.0f - D;
            v = (float3)(X0.x * keep + M.x * E * t, X0.y * keep + M.y * E * t, X0.z * keep + M.z * E * t);
        }
        vstore3((ushort3)(MP_clStore16(v.x), MP_clStore16(v.y), MP_clStore16(v.z)), at, dst);
        return;
    }

    // The full task, in 0..1 units.
    const float3 c0 = MP_clLoadPixel(src, at);
    float o = 1.0f;
    if (p->geometry_needed != 0) {
        o = MP_clGeometryOpacity(x, row, width, p->height, 4, p);
        if (!(o > 0.0f)) {
            MP_clStorePixel(dst, at, c0);
            return;
        }
    }
    const float L0 = p->lumr * c0.x + p->lumg * c0.y + p->lumb * c0.z;
    const int ic = MP_clTruncToIndex(65535.0f * L0, 65536);
    const float8 sums = MP_clCloudsSums(x, row, width, first, last, src, p, weights, ic, level, k, table, columns);
    float3 result = c0;
    if (sums.s5 > 0.0f && sums.s0 > 0.0f) {
        const float sw = sums.s0;
        const float D = MP_clCloudsResponse(rescale, sums.s1 * (1.0f / sw * MP_CL_INV65535) * 32.0f * 65535.0f, s);
        const float E = 1.0f - D;
        const float3 mean = (float3)((float)level.x + sums.s2 / sw, (float)level.y + sums.s3 / sw,
                                     (float)level.z + sums.s4 / sw);
        float3 c = (float3)(mean.x * MP_CL_INV65535 * E + c0.x * D, mean.y * MP_CL_INV65535 * E + c0.y * D,
                            mean.z * MP_CL_INV65535 * E + c0.z * D);
        if (rescale) {
            const float q = L0 / (p->lumr * c.x + p->lumg * c.y + p->lumb * c.z + 0.001f);
            c = (float3)(fmin(1.0f, c.x * q), fmin(1.0f, c.y * q), fmin(1.0f, c.z * q));
        }
        const float t = MP_clCurveEntry(2, ic, p);
        const float u = 1.0f - t;
        result = (float3)(c0.x * u + c.x * t, c0.y * u + c.y * t, c0.z * u + c.z * t);
    }
    float3 blended = MP_clLayerMethodOpacity(method, c0, result, opacity);
    if (o < 1.0f)
        blended = MP_clGeometryBlend(c0, blended, o);
    MP_clStorePixel(dst, at, blended);
}
#endif

#ifndef CL_DISABLE_PixelColorClouds
__kernel void MP_calcPixelColorClouds(const int width, const int height, __global const ushort *src,
                                      __global ushort *dst, __global const struct Params *p)
{
    __local float table[MP_CL_CLOUDS_TABLE];
    MP_clCloudsPixel(1, width, height, src, dst, p, table);
}
#endif

#ifndef CL_DISABLE_PixelDeNoiseBanding
__kernel void MP_calcPixelDeNoiseBanding(const int width, const int height, __global const ushort *src,
                                         __global ushort *dst, __global const struct Params *p)
{
    __local float table[MP_CL_CLOUDS_TABLE];
    MP_clCloudsPixel(0, width, height, src, dst, p, table);
}
#endif
// --- end of kernels: median, colour clouds and banding ---

// --- Kernels: colour and exposure ---
#ifndef CL_DISABLE_Pixelbwpoint
// One level of the black and white point: the same single-precision steps
// as the engine's level table, so each 16-bit level maps to the same level.
ushort MP_clLevel(ushort level, float lo, float k)
{
#pragma OPENCL FP_CONTRACT OFF
    const float t = ((float)level * (1.0f / 65535.0f) - lo) * k;
    if (!(t > 0.0f))
        return 0;
    if (t >= 1.0f)
        return 65535;
    return (ushort)(int)(65535.0f * t);
}

// Stretches the luminance range lummin..lummax to the full range, channel
// by channel.
__kernel void MP_calcPixelbwpoint(const int width, const int height, __global const ushort *src,
                                  __global ushort *dst, __global const struct Params *p)
{
#pragma OPENCL FP_CONTRACT OFF
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    if (x >= width || y >= height)
        return;
    const float lo = p->lummin;
    const float range = p->lummax - lo;
    const float k = range > 0.0f ? 1.0f / range : 1.0f;
    const size_t i = ((size_t)y * width + x) * 3;
    dst[i] = MP_clLevel(src[i], lo, k);
    dst[i + 1] = MP_clLevel(src[i + 1], lo, k);
    dst[i + 2] = MP_clLevel(src[i + 2], lo, k);
}
#endif
// --- end of kernels: colour and exposure ---

// --- Kernels: chromatic aberration ---
#ifndef CL_DISABLE_PixelChromaticAberration
// The twin of the engine's chromatic aberration correction, in 0..1 units.
// Two differences from the CPU road, which is the reference: the spatial
// weight exp(-(dx^2 + dy^2) / r^2) is computed directly, so it keeps falling
// beyond the radius where the engine's table stops at exp(-1), and the
// bilateral factor 1 / (|Lc - Ln| + 0.05) is symmetric in the sign of the
// difference. Rows are clipped to the rows the buffers hold, columns are
// clipped or, in panorama mode, wrapped by a true modulo.
__kernel void MP_calcPixelChromaticAberration(const int width, const int height, __global const ushort *src,
                                              __global ushort *dst, __global const struct Params *p)
{
#pragma OPENCL FP_CONTRACT OFF
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    if (x >= width || y >= height)
        return;
    const int row = p->y_offset + y;
    if (row >= p->height)
        return;
    const float slider = p->p[0][0] > 0.0f ? fmin(p->p[0][0], 1.0f) : 0.0f;
    const float strength = p->p[1][0] > 0.0f ? fmin(p->p[1][0], 1.0f) : 0.0f;
    // Radius and layer method as integers without a conversion of NaN or of
    // a value beyond int: both only count from 1 on.
    const float rf = 30.0f * slider * p->previewscalingfactor * (float)p->unit_kernel_multiplier;
    const int r = rf >= 1.0f ? (int)fmin(rf, (float)MP_MAX_KERNEL_HEIGHT) : 1;
    const float inverseR2 = 1.0f / ((float)r * (float)r);
    const float k = 20.0f * strength;
    const size_t at = (size_t)y * width + x;
    const float3 c0 = MP_clLoadPixel(src, at);
    const float lc = p->lumr * c0.x + p->lumg * c0.y + p->lumb * c0.z;
    const int wrap = p->panoramamode != 0;
    const int first = p->y_offset;
    const int last = p->y_offset + height - 1;
    const int dyFirst = max(-r, -row);
    const int dyLast = min(r, p->height - 1 - row);
    float sum = 0.0f;
    float total = 0.0f;
    for (int dy = dyFirst; dy <= dyLast; ++dy) {
        const int yq = row + dy;
        if (yq < first || yq > last)
            continue;
        const int h = clamp((int)p->lx[dy + MP_MAX_KERNEL_HEIGHT], 0, MP_MAX_KERNEL_HEIGHT);
        const int dx0 = wrap ? -h : max(-h, -x);
        const int dx1 = wrap ? h : min(h, width - 1 - x);
        const size_t line = (size_t)(yq - p->y_offset) * width;
        for (int dx = dx0; dx <= dx1; ++dx) {
            int column = x + dx;
            if (wrap) {
                column %= width;
                if (column < 0)
                    column += width;
            }
            const float3 n = MP_clLoadPixel(src, line + column);
            const float ln = p->lumr * n.x + p->lumg * n.y + p->lumb * n.z;
            const float w = exp(-(float)(dx * dx + dy * dy) * inverseR2) * (1.0f / (fabs(lc - ln) + 0.05f));
            sum += (fabs(c0.x - n.x) + fabs(c0.y - n.y) + fabs(c0.z - n.z)) * w;
            total += w;
        }
    }
    const float a = clamp((0.3333f * sum / total - 0.02f) * k, 0.0f, 1.0f);
    const float keep = 1.0f - a;
    const float grey = lc * a;
    const float3 result = (float3)(c0.x * keep + grey, c0.y * keep + grey, c0.z * keep + grey);
    MP_clFinishWindow(dst, at, x, row, width, c0, result, 2, p);
}
#endif
// --- end of kernels: chromatic aberration ---

// --- Kernels: geometry warps ---
#ifndef CL_DISABLE_PixelWarp
// The ray warp of the CPU road: every pixel averages the pixels on its ray
// toward the centre of row 2 (held inside the picture), n = Lmax (d /
// diag)^0.6 of them, at least 1, one every 0.003 Lmax / n of the way, adds a
// glow min(1, (c^2 + a^2) 0.707) and mixes the result into the pixel by the
// curve of row 3 at its own luminance; layer row 4, geometry row 5. The
// curve is evaluated from the record's coefficients and the colour clamped
// before it is stored. Reads are held to the uploaded rows: a stripe of a
// picture too large for one device allocation repeats its edge rows where
// the CPU reads beyond them.
__kernel void MP_calcPixelWarp(const int width, const int height, __global const ushort *src,
                               __global ushort *dst, __global const struct Params *p)
{
#pragma OPENCL FP_CONTRACT OFF
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    if (x >= width || y >= height)
        return;
    const int row = p->y_offset + y;
    const size_t pixel = (size_t)y * width + x;
    const float3 c = MP_clLoadPixel(src, pixel);
    const int method = (int)p->p[4][0];
    const float opacity = p->p[4][1] * 0.01f;
    const int full = (float)method > 0.0f || opacity < 1.0f || p->geometry_needed != 0;
    const float o = full ? MP_clGeometryOpacity(x, row, width, p->height, 5, p) : 1.0f;
    if (!(o > 0.0f)) {
        MP_clStorePixel(dst, pixel, c);
        return;
    }

    const float w = (float)width, h = (float)p->height;
    const int length = max(1, (int)(1.0f + 500.0f * MP_clClamp01(p->p[0][0])));
    const float g = MP_clClamp01(p->p[1][0]);
    float cx = w * p->p[2][0], cy = h * p->p[2][1];
    cx = cx >= w ? w - 1.0f : (cx > 0.0f ? cx : 0.0f);
    cy = cy >= h ? h - 1.0f : (cy > 0.0f ? cy : 0.0f);
    const float diag = sqrt(w * w + h * h);
    const float fx = (float)x, fy = (float)row;
    const float dx = fx - cx, dy = fy - cy;
    const int n = max(1, (int)((float)length * pow(sqrt(dx * dx + dy * dy) / diag, 0.6f)));
    const float walk = 0.003f * (float)length / (float)n;
    float px = fx, py = fy;
    int3 sum = (int3)(0, 0, 0);
    for (int i = 0; i < n; ++i) {
        const int ix = (int)clamp(px, 0.0f, w - 1.0f);
        const int iy = clamp((int)clamp(py, 0.0f, h - 1.0f) - p->y_offset, 0, height - 1);
        sum += convert_int3(vload3((size_t)iy * width + ix, src));
        px = px + (cx - px) * walk;
        py = py + (cy - py) * walk;
    }
    const float3 a = convert_float3(sum) / (float)n / 65535.0f;
    const float lum = (p->lumr * c.x + p->lumg * c.y + p->lumb * c.z) * 65535.0f;
    const int index = lum > 0.0f ? (lum < 65535.0f ? (int)lum : 65535) : 0;
    const float v = MP_clCurveEntry(3, index, p);
    const float3 glow = min((c * c + a * a) * 0.707f, 1.0f);
    const float3 gathered = a * (1.0f - g) + glow * g;
    float3 e = c * (1.0f - v) + gathered * v;
    if (full) {
        e = MP_clLayerMethodOpacity(method, c, e, opacity);
        if (o < 1.0f)
            e = MP_clGeometryBlend(c, e, o);
    }
    MP_clStorePixel(dst, pixel, e);
}
#endif
// --- end of kernels: geometry warps ---

// --- Kernels: radial and directional blur, directional sharpen ---
// Switched off by the host (the CPU road is faster); kept in step with the
// CPU tasks, which are the reference. The walks read rows anywhere in the
// picture, so they run on whole pictures only.

// Sine of step i of the CPU's one-turn table.
float MP_clTurnSine(int i)
{
#pragma OPENCL FP_CONTRACT OFF
    return sin(((float)i * 1.5259022e-5f) * 2.0f * 3.1415927f);
}

// Whole pixels of a walk offset, snapped to 1/1024 pixel and floored.
int MP_clWalkOffset(float o)
{
#pragma OPENCL FP_CONTRACT OFF
    const float snapped = floor(clamp(o, -1.0e8f, 1.0e8f) * 1024.0f + 0.5f);
    return (int)floor(snapped * (1.0f / 1024.0f));
}

// The mean colour along the directional walk of pixel (x, row): from the
// pixel offset by -D/8 to +D/8 in ceil(L / s) samples, the step s growing
// with the eighth root of the length beyond 1,000 pixels, the count capped
// at 500 x the preview scale; rows held to the picture, columns held or, in
// panorama mode, wrapped.
float3 MP_clWalkMean(__global const ushort *src, int width, int x, int row, __global const struct Params *p)
{
#pragma OPENCL FP_CONTRACT OFF
    const float W = (float)width, H = (float)p->height;
    const float Dx = p->p[1][2] * W - p->p[1][0] * W;
    const float Dy = p->p[1][3] * H - p->p[1][1] * H;
    const float Ux = 0.25f * Dx, Uy = 0.25f * Dy;
    const float lf = sqrt(Ux * Ux + Uy * Uy);
    const int len = lf < 2.0e9f ? (int)lf : 2000000000;
    const int step = max(1, (int)pow((float)max(len - 1000, 0), 0.125f));
    const float capf = p->previewscalingfactor * 500.0f;
    const int cap = min(capf > 0.0f ? (capf < 4000.0f ? (int)capf : 4000) : 0, 4000);
    const int limit = max(1, min(len, cap));
    const float add = (float)step / (float)limit;
    const int count = (limit + step - 1) / step;
    const int wrap = p->panoramamode == 1;
    long r = 0, g = 0, b = 0;
    for (int n = 0; n < count; ++n) {
        const float t = (float)n * add;
        int cx = x + MP_clWalkOffset(-0.125f * Dx + t * Ux);
        const int cy = clamp(row + MP_clWalkOffset(-0.125f * Dy + t * Uy), 0, p->height - 1);
        if (wrap) {
            cx %= width;
            if (cx < 0)
                cx += width;
        } else {
            cx = clamp(cx, 0, width - 1);
        }
        const size_t i = ((size_t)(cy - p->y_offset) * width + cx) * 3;
        r += src[i];
        g += src[i + 1];
        b += src[i + 2];
    }
    const float f = 1.5259022e-5f * add;
    return (float3)((float)r * f, (float)g * f, (float)b * f);
}

// The luminance-curve weight of a colour, from the record's coefficients of row 2.
float MP_clPathCurve(float3 c, __global const struct Params *p)
{
#pragma OPENCL FP_CONTRACT OFF
    const float lum = (p->lumr * c.x + p->lumg * c.y + p->lumb * c.z) * 65535.0f;
    const int index = lum > 0.0f ? (lum < 65535.0f ? (int)lum : 65535) : 0;
    return MP_clCurveEntry(2, index, p);
}

#ifndef CL_DISABLE_PixelRadialBlur
// The mean of int(200 p[0][0] psf) samples along the arc around the
// picture's centre through the pixel, the angle turning 0.002 a / psf per
// sample in the CPU's fixed-point steps (65,535 a turn, 8 fraction bits);
// outside the inner circle samples beyond the picture are left out.
__kernel void MP_calcPixelRadialBlur(const int width, const int height, __global const ushort *src,
                                     __global ushort *dst, __global const struct Params *p)
{
#pragma OPENCL FP_CONTRACT OFF
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    if (x >= width || y >= height)
        return;
    const int row = p->y_offset + y;
    const size_t at = (size_t)y * width + x;
    const float3 c = MP_clLoadPixel(src, at);
    const float psf = p->previewscalingfactor;
    const float nf = MP_clClamp01(p->p[0][0]) * 200.0f * psf;
    const int N = nf >= 1.0f ? (int)fmin(nf, 1.0e6f) : 0;
    const float a = ((1.0f - MP_clClamp01(p->p[1][0])) - 0.5f) * 2.0f * 3.1415927f;
    const float sf = (1.0f / psf) * 0.002f * a * 2670136.0f;
    const long S = N < 1 ? 0 : (long)clamp(sf, -2.0e9f, 2.0e9f);
    float3 e = c;
    if (N >= 1) {
        const int W = width, H = p->height;
        const float cx = 0.5f * (float)W, cy = 0.5f * (float)H;
        const float inner = 0.5f * (float)min(W - 10, H - 10);
        const float dx = (float)x - cx, dy = (float)row - cy;
        const float r = sqrt(dx * dx + dy * dy);
        const long A = (long)((atan2(dy, dx) - 1.5707964f) * 2670136.0f);
        const int tested = !(r < inner);
        long sr = 0, sg = 0, sb = 0;
        int counted = 0;
        for (int k = 0; k < N; ++k) {
            const int i = (int)(((A + (long)k * S) >> 8) & 0xFFFF);
            const float sine = MP_clTurnSine(i);
            const float cosine = MP_clTurnSine((i + 16384) & 0xFFFF);
            const float colf = cx - sine * r, rowf = r * cosine + cy;
            const int col = (int)clamp(colf, -1.0e9f, 1.0e9f);
            const int rw = (int)clamp(rowf, -1.0e9f, 1.0e9f);
            if (tested && (col < 0 || col >= W || rw < 0 || rw >= H))
                continue;
            const size_t n = ((size_t)(clamp(rw, 0, H - 1) - p->y_offset) * width + clamp(col, 0, W - 1)) * 3;
            sr += src[n];
            sg += src[n + 1];
            sb += src[n + 2];
            ++counted;
        }
        if (counted > 0) {
            const float f = 1.5259022e-5f / (float)(tested ? counted : N);
            e = (float3)((float)sr * f, (float)sg * f, (float)sb * f);
        }
    }
    MP_clFinishPath(dst, at, x, row, width, c, e, 2, p);
}
#endif // CL_DISABLE_PixelRadialBlur

#ifndef CL_DISABLE_PixelDirBlur
// Each channel mixed by the curve of row 2 with the walk's mean and its glow
// min(1, (c^2 + m^2) 0.707) by the glow slider p[0][0]; layer row 3.
__kernel void MP_calcPixelDirBlur(const int width, const int height, __global const ushort *src,
                                  __global ushort *dst, __global const struct Params *p)
{
#pragma OPENCL FP_CONTRACT OFF
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    if (x >= width || y >= height)
        return;
    const int row = p->y_offset + y;
    const size_t at = (size_t)y * width + x;
    const float3 c = MP_clLoadPixel(src, at);
    const float3 m = MP_clWalkMean(src, width, x, row, p);
    const float w = MP_clPathCurve(c, p);
    const float g = MP_clClamp01(p->p[0][0]);
    const float3 glow = min((c * c + m * m) * 0.707f, 1.0f);
    const float3 blurred = m * (1.0f - g) + glow * g;
    MP_clFinishPath(dst, at, x, row, width, c, c * (1.0f - w) + blurred * w, 3, p);
}
#endif // CL_DISABLE_PixelDirBlur

#ifndef CL_DISABLE_PixelDirSharpen
// Each channel pushed away from the walk's mean by (|m - c|)^0.65 (quantised
// to 16 bits as the CPU's table is), mixed by the strength p[0][0] and the
// curve of row 2; layer row 3.
float MP_clSharpenChannel(float sc, float mc, float k, float w)
{
#pragma OPENCL FP_CONTRACT OFF
    const float level = fabs(mc - sc) * 65535.0f;
    const int i = level > 0.0f ? (level < 65535.0f ? (int)level : 65535) : 0;
    const float t = pow((float)i * 1.5259022e-5f, 0.65f);
    const float sharpened = mc >= sc ? sc - t : sc + t;
    const float mixed = sharpened * k + sc * (1.0f - k);
    return sc * (1.0f - w) + mixed * w;
}

__kernel void MP_calcPixelDirSharpen(const int width, const int height, __global const ushort *src,
                                     __global ushort *dst, __global const struct Params *p)
{
#pragma OPENCL FP_CONTRACT OFF
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    if (x >= width || y >= height)
        return;
    const int row = p->y_offset + y;
    const size_t at = (size_t)y * width + x;
    const float3 c = MP_clLoadPixel(src, at);
    const float3 m = MP_clWalkMean(src, width, x, row, p);
    const float w = MP_clPathCurve(c, p);
    const float k = MP_clClamp01(p->p[0][0]);
    const float3 e = (float3)(MP_clSharpenChannel(c.x, m.x, k, w), MP_clSharpenChannel(c.y, m.y, k, w),
                              MP_clSharpenChannel(c.z, m.z, k, w));
    MP_clFinishPath(dst, at, x, row, width, c, e, 3, p);
}
#endif // CL_DISABLE_PixelDirSharpen
// --- end of kernels: radial and directional blur, directional sharpen ---

// --- Kernels: focus, tilt-shift and image bloom ---
// Switched off by the host; kept in step with the CPU tasks, which are the
// reference, and run on whole pictures only.

// The window of a radius slider as the CPU's standard rule gives it: r0 =
// int(500 p[0][0] psf ukm), the step loopstep + r0 / int(cpu multiplier), r
// cut to a multiple of the step and held to 1..500, and the norm of the
// distance weights 65535 / (2 r^2) (32767.5 for a radius raised to 1).
int MP_clWindowRadius(__global const struct Params *p, int *step, float *norm)
{
#pragma OPENCL FP_CONTRACT OFF
    const float slider = 500.0f * MP_clClamp01(p->p[0][0]);
    const float rf = slider * p->previewscalingfactor * p->unit_kernel_multiplier;
    const int r0 = rf > -1048576.0f ? (rf < 1048576.0f ? (int)rf : 1048576) : -1048576;
    const float m = p->cpu_loopstep_mulitplier;
    const int divisor = m >= 2147483648.0f ? 2147483647 : (m >= 1.0f ? (int)m : 1);
    *step = max(1, p->loopstep + r0 / divisor);
    const int r = min(r0 - r0 % *step, MP_MAX_KERNEL_HEIGHT);
    if (r < 1) {
        *norm = 32767.5f;
        return 1;
    }
    const float fr = (float)r;
    *norm = 65535.0f / (fr * (fr + fr));
    return r;
}

// The CPU's 16-bit luminance of a pixel (weights truncated to 1/16384).
int MP_clRecordLuminance16(__global const ushort *picture, size_t pixel, __global const struct Params *p)
{
    const size_t i = pixel * 3;
    const long v = ((long)(int)(16384.0f * p->lumr) * picture[i] + (long)(int)(16384.0f * p->lumg) * picture[i + 1]
                    + (long)(int)(16384.0f * p->lumb) * picture[i + 2]) >> 14;
    return (int)clamp(v, 0L, 65535L);
}

// The first row and column offsets of a clipped window of step e: raised on
// the step grid until they lie inside the picture.
int MP_clGridFirst(int reach, int position, int step)
{
    int first = -reach;
    if (position + first < 0)
        first += ((-(position + first)) + step - 1) / step * step;
    return first;
}

#ifndef CL_DISABLE_PixelFocus
// A bilateral blur outside a round sharp zone: over the window (clipped at
// all edges, sampled every step) the neighbours weigh by exp(-(dx^2 + dy^2)
// norm / 65535) and 1 / (|d| / 65535 + 0.25) of their luminance difference d
// (one level less for a darker one, as the CPU's table is laid out); the
// pixel keeps q of its colour, q = s^4 / (u^2 + w^2 + s^2)^2 of its distance
// from the centre p[2][0..1] in units of the shorter side and the zone s =
// 2 - |1.99 (1 - p[1][0])^0.33|. Layer row 3, geometry row 4.
__kernel void MP_calcPixelFocus(const int width, const int height, __global const ushort *src,
                                __global ushort *dst, __global const struct Params *p)
{
#pragma OPENCL FP_CONTRACT OFF
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    if (x >= width || y >= height)
        return;
    const int row = p->y_offset + y;
    const int H = p->height;
    const size_t at = (size_t)y * width + x;
    const float3 c = MP_clLoadPixel(src, at);
    int e = 1;
    float norm = 0.0f;
    const int r = MP_clWindowRadius(p, &e, &norm);
    const int Lc = MP_clRecordLuminance16(src, at, p);
    const int cr = src[at * 3], cg = src[at * 3 + 1], cb = src[at * 3 + 2];
    float sr = 0.0f, sg = 0.0f, sb = 0.0f, weight = 0.0f;
    int count = 0;
    const int last = row + r < H - 1 ? r : H - 1 - row;
    for (int dy = MP_clGridFirst(r, row, e); dy <= last; dy += e) {
        const int h = clamp((int)p->lx[dy + MP_MAX_KERNEL_HEIGHT], 0, MP_MAX_KERNEL_HEIGHT);
        const int dxLast = min(h, width - 1 - x);
        const size_t line = (size_t)(row + dy - p->y_offset) * width;
        for (int dx = MP_clGridFirst(h, x, e); dx <= dxLast; dx += e, ++count) {
            const size_t n = line + x + dx;
            const int d = MP_clRecordLuminance16(src, n, p) - Lc;
            const float i = fmin((float)(dx * dx + dy * dy) * norm, 65535.0f);
            const float spatial = exp(-(float)(int)i / 65535.0f);
            const float range = 1.0f / ((float)(d >= 0 ? d : -d - 1) * 1.5259022e-5f + 0.25f);
            const float w = spatial * range;
            sr += w * (float)(src[n * 3] - cr);
            sg += w * (float)(src[n * 3 + 1] - cg);
            sb += w * (float)(src[n * 3 + 2] - cb);
            weight += w;
        }
    }
    if (count == 0 || !(weight > 0.0f)) {
        MP_clStorePixel(dst, at, c);
        return;
    }
    const float Wf = (float)width, Hf = (float)H;
    const float m = fmin(Wf, Hf);
    const float zone = 2.0f - fabs(1.99f * pow(1.0f - MP_clClamp01(p->p[1][0]), 0.33f));
    const float u = ((float)x * (1.0f / Wf) - p->p[2][0]) * (Wf / m);
    const float v = ((float)row * (1.0f / Hf) - p->p[2][1]) * (Hf / m);
    const float s2 = zone * zone;
    const float dd = u * u + v * v + s2;
    const float q = s2 * s2 / (dd * dd);
    const float f = (1.0f - q) / weight;
    const float3 effect = (float3)(c.x + sr * f * 1.5259022e-5f, c.y + sg * f * 1.5259022e-5f,
                                   c.z + sb * f * 1.5259022e-5f);
    MP_clFinishWindow(dst, at, x, row, width, c, effect, 3, p);
}
#endif // CL_DISABLE_PixelFocus

#ifndef CL_DISABLE_PixelTiltShift
// Blur growing with the distance from the line p[3][0..3] (fractions of the
// picture): the window mean mixed in three times by w = (2 dist)^k (k =
// 3.99 p[1][0] + 0.001, quantised to 16 bits as the CPU's table is) where w
// is above 0.025, then the colour curve log(x + 1)^c / log(2)^c applied to
// every channel and the channels scaled back to their sum. Layer row 4,
// geometry row 5.
float MP_clTiltCurve(float v, float c)
{
#pragma OPENCL FP_CONTRACT OFF
    const float level = 65535.0f * v;
    const int i = level > 0.0f ? (level < 65535.0f ? (int)level : 65535) : 0;
    const float norm = 1.0f / pow(log(2.0f), c);
    return pow(log((float)i * 1.5259022e-5f + 1.0f), c) * norm;
}

__kernel void MP_calcPixelTiltShift(const int width, const int height, __global const ushort *src,
                                    __global ushort *dst, __global const struct Params *p)
{
#pragma OPENCL FP_CONTRACT OFF
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    if (x >= width || y >= height)
        return;
    const int row = p->y_offset + y;
    const int H = p->height;
    const size_t at = (size_t)y * width + x;
    const float3 source = MP_clLoadPixel(src, at);
    float3 c = source;
    const float k = MP_clClamp01(p->p[1][0]) * 3.99f + 0.001f;
    float t = MP_clClamp01(p->p[2][0]);
    t = t < 0.5f ? t * 0.25f : t - 0.375f;
    const float curve = 10.0f * t;
    // Distance from the line; coinciding points count as |D|^2 = 0.001.
    __global const float *line = p->p[3];
    const float u = (1.0f / (float)width) * (float)x;
    const float v = (1.0f / (float)H) * (float)row;
    const float Dx = line[2] - line[0], Dy = line[3] - line[1];
    const float D2 = Dx * Dx + Dy * Dy;
    const float inverse = D2 > 0.0f ? 1.0f / D2 : 1.0f / 0.001f;
    const float lambda = ((u - line[0]) * Dx + (v - line[1]) * Dy) * inverse;
    const float ex = u - (line[0] + lambda * Dx), ey = v - (line[1] + lambda * Dy);
    const float dist2 = 2.0f * sqrt(ex * ex + ey * ey);
    const float level = dist2 * 65535.0f;
    const int wi = dist2 > 1.0f ? 65535 : (level > 0.0f ? (level < 65535.0f ? (int)level : 65535) : 0);
    const float w = pow((float)wi * 1.5259022e-5f, k);
    if (w > 0.025f) {
        int e = 1;
        float norm = 0.0f;
        const int r = MP_clWindowRadius(p, &e, &norm);
        long sr = 0, sg = 0, sb = 0;
        int count = 0;
        const int last = row + r < H - 1 ? r : H - 1 - row;
        for (int dy = MP_clGridFirst(r, row, e); dy <= last; dy += e) {
            const int h = clamp((int)p->lx[dy + MP_MAX_KERNEL_HEIGHT], 0, MP_MAX_KERNEL_HEIGHT);
            const int dxLast = min(h, width - 1 - x);
            const size_t lineStart = (size_t)(row + dy - p->y_offset) * width;
            for (int dx = MP_clGridFirst(h, x, e); dx <= dxLast; dx += e, ++count) {
                const size_t n = (lineStart + x + dx) * 3;
                sr += src[n];
                sg += src[n + 1];
                sb += src[n + 2];
            }
        }
        if (count > 0) {
            // The quotient in whole levels and the remainder's fraction: the
            // integer mean as the CPU takes it, without double precision.
            const float3 m = (float3)((float)(sr / count) + (float)(sr % count) / (float)count,
                                      (float)(sg / count) + (float)(sg % count) / (float)count,
                                      (float)(sb / count) + (float)(sb % count) / (float)count)
                             * 1.5259022e-5f;
            for (int i = 0; i < 3; ++i)
                c += (m - c) * w;
        }
    }
    const float fr = MP_clTiltCurve(c.x, curve), fg = MP_clTiltCurve(c.y, curve), fb = MP_clTiltCurve(c.z, curve);
    const float sum = fr + fg + fb;
    const float scale = sum > 0.0f ? (c.x + c.y + c.z) / sum : 1.0f;
    const float3 result = (float3)(fmin(1.0f, scale * fr), fmin(1.0f, scale * fg), fmin(1.0f, scale * fb));
    MP_clFinishWindow(dst, at, x, row, width, source, result, 4, p);
}
#endif // CL_DISABLE_PixelTiltShift

#ifndef CL_DISABLE_PixelImageBloom
// A channel level 0..255 of the temperature fit as a linear fraction.
float MP_clTemperatureChannel(float level)
{
#pragma OPENCL FP_CONTRACT OFF
    if (!(level > 0.0f))
        return 0.0f;
    const float fraction = fmin(level, 255.0f) / 255.0f;
    return fraction * fraction;
}

// Bright areas glow into their surroundings: A, the mean luminance of the
// window (radius as the CPU's rule, norm 65535 / r^2; rows cut, columns
// clipped or wrapped in panorama mode), lifts each channel to 1.7 a^2 by the
// strength 0.5 p[1][0], a = (c sqrt(l) / (l + 0.001) + 1 - sqrt(l)) A times
// the tint of the colour temperature 1000 + 15500 p[2][0] K; the curve of
// row 3 over the luminance mixes it in. Layer row 4, geometry row 5. The
// luminance takes the record's weights: with the adaptive colour map on,
// the CPU road weighs by that map instead.
__kernel void MP_calcPixelImageBloom(const int width, const int height, __global const ushort *src,
                                     __global ushort *dst, __global const struct Params *p)
{
#pragma OPENCL FP_CONTRACT OFF
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    if (x >= width || y >= height)
        return;
    const int row = p->y_offset + y;
    const int H = p->height;
    const size_t at = (size_t)y * width + x;
    const float3 c = MP_clLoadPixel(src, at);
    int e = 1;
    float norm = 0.0f;
    const int r = MP_clWindowRadius(p, &e, &norm);
    // Norm 65535 / r^2 (65535 for a radius raised to 1 too): the weight
    // falls to exp(-1) at the radius.
    norm = 65535.0f / ((float)r * (float)r);
    const int wrap = p->panoramamode == 1;
    const int L0 = MP_clRecordLuminance16(src, at, p);
    float sum = 0.0f, total = 0.0f;
    int count = 0;
    const int first = wrap ? (row - r < 0 ? -row : -r) : MP_clGridFirst(r, row, e);
    const int last = row + r < H - 1 ? r : H - 1 - row;
    for (int dy = first; dy <= last; dy += e) {
        const int h = clamp((int)p->lx[dy + MP_MAX_KERNEL_HEIGHT], 0, MP_MAX_KERNEL_HEIGHT);
        const int dx0 = wrap ? -h : MP_clGridFirst(h, x, e);
        const int dx1 = wrap ? h : min(h, width - 1 - x);
        const size_t line = (size_t)(row + dy - p->y_offset) * width;
        for (int dx = dx0; dx <= dx1; dx += e, ++count) {
            int column = x + dx;
            if (wrap) {
                column %= width;
                if (column < 0)
                    column += width;
            }
            const float i = fmin((float)(dx * dx + dy * dy) * norm, 65535.0f);
            const float w = exp(-(float)(int)i / 65535.0f);
            sum += (float)(MP_clRecordLuminance16(src, line + column, p) - L0) * w;
            total += w;
        }
    }
    if (count == 0 || !(total > 0.0f)) {
        MP_clStorePixel(dst, at, c);
        return;
    }
    const float A = ((float)L0 + sum / total) / 65535.0f;
    const float t = 1000.0f + 15500.0f * MP_clClamp01(p->p[2][0]);
    const float pw = pow(t, -1.5f);
    const float lg = log(t);
    const float3 T = (float3)(MP_clTemperatureChannel(t >= 800.0f ? pw * 56100000.0f + 148.0f : lg * 36.09f - 2204.0f),
                              MP_clTemperatureChannel(t > 6500.0f ? pw * 35200000.0f + 184.0f : lg * 100.04f - 623.6f),
                              MP_clTemperatureChannel(lg * 194.18f - 1448.6f));
    const float lift = 1.0f + (T.x + T.y + T.z) * 0.33333f;
    const float3 tint = lift - T;
    const float q = sqrt((float)L0 / 65535.0f);
    const float l0 = (float)L0 * 1.5259022e-5f;
    const float u = MP_clCurveEntry(3, L0, p);
    const float k = 0.5f * MP_clClamp01(p->p[1][0]);
    const float3 a = (c * q / (l0 + 0.001f) + (1.0f - q)) * A * tint;
    const float3 glow = c * (1.0f - k) + 1.7f * a * a * k;
    MP_clFinishWindow(dst, at, x, row, width, c, c * (1.0f - u) + glow * u, 4, p);
}
#endif // CL_DISABLE_PixelImageBloom
// --- end of kernels: focus, tilt-shift and image bloom ---

// --- Kernels: drawings ---
#ifndef CL_DISABLE_PixelPencilPaint
// The pencil drawing of the CPU road: the mean of the difference weights
// (|l1 - l0| / 65535)^(e + 0.001) over the window of radius
// int(25 previewscalingfactor unit_kernel_multiplier) (at least 2), the
// stroke E = 1 - (a)^s of a = (mean - 0.4) 1.66666 and the grey stroke mixed
// in by the curve of row 2; layer row 3, geometry row 4. The luminances are
// the CPU's 16-bit ones, computed here from the pixels, and the powers are
// taken directly where the CPU reads its tables; the curve comes from the
// record's coefficients. Rows are clipped to the rows the buffers hold,
// columns clipped or, in panorama mode, wrapped by a true modulo.
int MP_clPencilLuminance(__global const ushort *picture, size_t pixel, int wr, int wg, int wb)
{
    const size_t i = pixel * 3;
    const long v = ((long)wr * picture[i] + (long)wg * picture[i + 1] + (long)wb * picture[i + 2]) >> 14;
    return (int)clamp(v, 0L, 65535L);
}

__kernel void MP_calcPixelPencilPaint(const int width, const int height, __global const ushort *src,
                                      __global ushort *dst, __global const struct Params *p)
{
#pragma OPENCL FP_CONTRACT OFF
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    if (x >= width || y >= height)
        return;
    const int row = p->y_offset + y;
    if (row >= p->height)
        return;
    const float rf = 25.0f * p->previewscalingfactor * p->unit_kernel_multiplier;
    const int r = rf >= 2.0f ? (int)fmin(rf, (float)MP_MAX_KERNEL_HEIGHT) : 2;
    const float softness = MP_clClamp01(p->p[0][0]);
    const float strength = MP_clClamp01(p->p[1][0]);
    const float e = 1.0f - (0.16f * softness + 0.74f) + 0.001f;
    const float s = (1.0f - strength) * 0.5f + 0.4f;
    const int wr = (int)(16384.0f * p->lumr), wg = (int)(16384.0f * p->lumg), wb = (int)(16384.0f * p->lumb);
    const size_t at = (size_t)y * width + x;
    const int l0 = MP_clPencilLuminance(src, at, wr, wg, wb);
    const int wrap = p->panoramamode != 0;
    const int first = p->y_offset;
    const int last = p->y_offset + height - 1;
    float total = 0.0f;
    int n = 0;
    for (int dy = max(-r, -row); dy <= min(r, p->height - 1 - row); ++dy) {
        const int yq = row + dy;
        if (yq < first || yq > last)
            continue;
        const int h = clamp((int)p->lx[dy + MP_MAX_KERNEL_HEIGHT], 0, MP_MAX_KERNEL_HEIGHT);
        const int dx0 = wrap ? -h : max(-h, -x);
        const int dx1 = wrap ? h : min(h, width - 1 - x);
        const size_t line = (size_t)(yq - p->y_offset) * width;
        float rowSum = 0.0f;
        for (int dx = dx0; dx <= dx1; ++dx) {
            int column = x + dx;
            if (wrap) {
                column %= width;
                if (column < 0)
                    column += width;
            }
            const int d = abs(MP_clPencilLuminance(src, line + column, wr, wg, wb) - l0);
            rowSum += d == 0 ? 0.0f : pow((float)d * (1.0f / 65535.0f), e);
        }
        total += rowSum;
        n += dx1 >= dx0 ? dx1 - dx0 + 1 : 0;
    }
    const float a = (total / (float)max(n, 1) - 0.4f) * 1.66666f;
    const float level = a * 65535.0f;
    const int index = level > 0.0f ? (level < 65535.0f ? (int)level : 65535) : 0;
    const float E = a < 0.0f ? 1.0f : 1.0f - pow((float)index * (1.0f / 65535.0f), s);
    const float v = MP_clCurveEntry(2, l0, p);
    const float3 c0 = MP_clLoadPixel(src, at);
    const float3 result = c0 * (1.0f - v) + E * v;
    MP_clFinishWindow(dst, at, x, row, width, c0, result, 3, p);
}
#endif
// --- end of kernels: drawings ---

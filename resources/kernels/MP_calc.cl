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
// less than the whole pixel.
float3 MP_clGeometryBlend(float3 a, float3 b, float w)
{
    return a + (b - a) * w;
}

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
// --- end of device helpers ---

// --- Kernels: sharpening ---
#if !defined(CL_DISABLE_PixelHDLumSharpen) || !defined(CL_DISABLE_PixelDeNoiseLumHD)
// Luminance of a pixel of the buffer, summed in the engine's order.
float MP_clNlmLuminance(__global const ushort *src, size_t pixel, __global const struct Params *p)
{
#pragma OPENCL FP_CONTRACT OFF
    const float3 c = MP_clLoadPixel(src, pixel);
    return (p->lumr * c.x + p->lumg * c.y) + p->lumb * c.z;
}

// The non-local-means average of pixel (x, y) of the buffer (bh usable rows),
// as its difference m - c from the pixel's colour c (summed as differences,
// so a flat neighbourhood gives exactly 0): every candidate of the search diamond of radius L is weighted by
// exp(-(D/G)^2 / h^2), D the Gaussian-weighted squared luminance difference
// of its patch diamond of radius K against the pixel's patch and G the sum of
// those patch weights. Patch and window are clipped to the picture so that
// every candidate's patch, taken with the pixel's clipped offsets, lies inside.
float3 MP_clNlmDeviation(int x, int y, int width, int bh, int K, int L, float h, __global const ushort *src,
                         __global const struct Params *p)
{
#pragma OPENCL FP_CONTRACT OFF
    const int ky0 = max(0, y - K) - y;
    const int ky1 = min(bh - 1, y + K) - y;
    const int kx0 = max(0, x - K) - x;
    const int kx1 = min(width - 1, x + K) - x;
    const float invH2 = 1.0f / (h * h);

    float G = 0.0f;
    for (int dy = ky0; dy <= ky1; ++dy) {
        const int kd = K - abs(dy);
        for (int dx = max(-kd, kx0); dx <= min(kd, kx1); ++dx)
            G += exp(-(float)(dx * dx + dy * dy));
    }
    const float invG = 1.0f / G;

    const float3 c = MP_clLoadPixel(src, (size_t)y * width + x);
    float3 sum = (float3)(0.0f, 0.0f, 0.0f);
    float wsum = 0.0f;
    const int yFirst = max(0, y - L + ky0) - ky0;
    const int yLast = min(bh - 1, y + L + ky1) - ky1;
    for (int cy = yFirst; cy <= yLast; ++cy) {
        const int l = L - abs(cy - y);
        const int xFirst = max(0, x - l + kx0) - kx0;
        const int xLast = min(width - 1, x + l + kx1) - kx1;
        for (int cx = xFirst; cx <= xLast; ++cx) {
            float D = 0.0f;
            for (int dy = ky0; dy <= ky1; ++dy) {
                const int kd = K - abs(dy);
                for (int dx = max(-kd, kx0); dx <= min(kd, kx1); ++dx) {
                    const float a = MP_clNlmLuminance(src, (size_t)(cy + dy) * width + (cx + dx), p);
                    const float b = MP_clNlmLuminance(src, (size_t)(y + dy) * width + (x + dx), p);
                    const float d = a - b;
                    D += exp(-(float)(dx * dx + dy * dy)) * (d * d);
                }
            }
            const float q = D * invG;
            const float w = exp(-(q * q) * invH2);
            sum += w * (MP_clLoadPixel(src, (size_t)cy * width + cx) - c);
            wsum += w;
        }
    }
    return (1.0f / wsum) * sum;
}

// The shared frame of the luminance non-local-means kernels: filter width
// factor hf (of the strength's square), quality tables, layer row 3 and
// geometry row 4; sharpen 1 pushes the pixel away from the average, 0 mixes
// it towards it, by the curve at the pixel's luminance.
void MP_clNlmLumPixel(int width, int height, __global const ushort *src, __global ushort *dst,
                      __global const struct Params *p, float hf, int sharpen)
{
#pragma OPENCL FP_CONTRACT OFF
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    if (x >= width || y >= height)
        return;
    const int bh = min(height, p->height - p->y_offset);
    if (y >= bh || bh <= 0)
        return;
    const size_t n = (size_t)y * width + x;
    const float3 c = MP_clLoadPixel(src, n);

    const float o = MP_clGeometryOpacity(x, p->y_offset + y, width, p->height, 4, p);
    if (!(o > 0.0f)) {
        MP_clStorePixel(dst, n, c);
        return;
    }

    const float s = p->p[0][0];
    const float f = p->previewscalingfactor;
    const float h = 0.000001f + (hf * s * s * f) * (1.0f - pow(1.0f - f, 0.5f));
    const float qv = 9.0f * p->p[1][0] + 0.1f;
    const int Q = qv >= 9.0f ? 9 : (qv > 0.0f ? (int)qv : 0);
    const int K = Q < 2 ? 1 : 2;
    const int L = Q + 1;

    const float3 mc = MP_clNlmDeviation(x, y, width, bh, K, L, h, src, p);
    const float v = MP_clCurve(MP_clNlmLuminance(src, n, p), p);
    float3 r = sharpen ? c - v * mc : c + v * mc;

    r = MP_clLayerMethodOpacity((int)p->p[3][0], c, r, p->p[3][1] * 0.01f);
    if (o < 1.0f)
        r = MP_clGeometryBlend(c, r, o);
    MP_clStorePixel(dst, n, r);
}
#endif

#ifndef CL_DISABLE_PixelHDLumSharpen
// Pushes each pixel away from its non-local-means average by the curve at
// its luminance: c + v (c - m).
__kernel void MP_calcPixelHDLumSharpen(const int width, const int height, __global const ushort *src,
                                       __global ushort *dst, __global const struct Params *p)
{
    MP_clNlmLumPixel(width, height, src, dst, p, 0.2f, 1);
}
#endif
// --- end of kernels: sharpening ---

// --- Kernels: non-local-means denoise ---
#ifndef CL_DISABLE_PixelDeNoiseLumHD
// Mixes each pixel towards its non-local-means average by the curve at its
// luminance: c + v (m - c).
__kernel void MP_calcPixelDeNoiseLumHD(const int width, const int height, __global const ushort *src,
                                       __global ushort *dst, __global const struct Params *p)
{
    MP_clNlmLumPixel(width, height, src, dst, p, 0.09f, 0);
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
// row 1 at the pixel's luminance; layer row 2, geometry row 3. Rows beyond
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
    const float t = MP_clCurve(p->lumr * c0.x + p->lumg * c0.y + p->lumb * c0.z, p);
    const int method = (int)p->p[2][0];
    const float opacity = p->p[2][1] * 0.01f;
    if (!(method > 0 || opacity < 1.0f || p->geometry_needed != 0)) {
        const float3 v0 = convert_float3(MP_clLoadLevels(src, at));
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
    const float3 m = convert_float3(med) * (1.0f / 65535.0f) * s + c0 * keep;
    const float3 r = t < 1.0f ? m * t + c0 * (1.0f - t) : m;
    float3 blended = MP_clLayerMethodOpacity(method, c0, r, opacity);
    if (o < 1.0f)
        blended = MP_clGeometryBlend(c0, blended, o);
    MP_clStorePixel(dst, at, blended);
}
#endif

#if !defined(CL_DISABLE_PixelColorClouds) || !defined(CL_DISABLE_PixelDeNoiseBanding)
// The bilateral window of colour clouds and banding around column x, buffer
// row y: every sample on the step grid weighs
//   exp(-(dx^2 + dy^2) / r^2) / (|L0 - L| + 0.01)
// with L0 the centre's and L the sample's luminance (0..1). Gives the
// weighted mean colour (the centre plus the weighted mean difference to it,
// so a window of one colour gives that colour back exactly) and the
// activity 32 x the weighted mean luminance difference. Returns 0 for a
// window without weight.
int MP_clCloudsWindow(int x, int y, int width, int height, __global const ushort *src,
                      __global const struct Params *p, float3 c0, float L0, float3 *mean, float *activity)
{
    const int row = p->y_offset + y;
    const float size = 500.0f * p->p[0][0] * p->previewscalingfactor * p->unit_kernel_multiplier;
    const int r0 = isnan(size) ? 0 : (int)clamp(size, -100000.0f, 100000.0f);
    const float multiplier = p->gpu_loopstep_mulitplier;
    const int divisor = multiplier >= 2147483648.0f ? 2147483647 : (multiplier >= 1.0f ? (int)multiplier : 1);
    const int step = max(1, p->loopstep + r0 / divisor);
    int r = min(r0 - r0 % step, MP_MAX_KERNEL_HEIGHT);
    if (r < 1)
        r = 1;
    const float inverseSquare = 1.0f / (float)(r * r);

    // Rows on the step grid from -r, raised into the picture and the buffer;
    // the last row stops at the picture's bottom and the buffer's end.
    int first = -r;
    const int above = max(-(row + first), -(y + first));
    if (above > 0)
        first += (above + step - 1) / step * step;
    const int last = min(row + r < p->height - 1 ? r : p->height - 1 - row, height - 1 - y);
    const int wrap = p->panoramamode != 0;

    float sw = 0.0f, sd = 0.0f;
    float3 sc = (float3)(0.0f);
    for (int dy = first; dy <= last; dy += step) {
        const int h = clamp((int)p->lx[dy + MP_MAX_KERNEL_HEIGHT], 0, MP_MAX_KERNEL_HEIGHT);
        int dx0 = -h;
        int dx1 = h;
        if (!wrap) {
            if (x + dx0 < 0)
                dx0 += (-(x + dx0) + step - 1) / step * step;
            dx1 = min(h, width - 1 - x);
        }
        const size_t line = (size_t)(y + dy) * width;
        const float ky = (float)(dy * dy);
        for (int dx = dx0; dx <= dx1; dx += step) {
            int column = x + dx;
            if (wrap) {
                column %= width;
                if (column < 0)
                    column += width;
            }
            const float3 cq = MP_clLoadPixel(src, line + column);
            const float d = fabs(L0 - (p->lumr * cq.x + p->lumg * cq.y + p->lumb * cq.z));
            const float w = exp(-((float)(dx * dx) + ky) * inverseSquare) / (d + 0.0100000007f);
            sw += w;
            sd += d * w;
            sc += (cq - c0) * w;
        }
    }
    if (!(sw > 0.0f))
        return 0;
    *mean = c0 + sc / sw;
    *activity = 32.0f * sd / sw;
    return 1;
}

// Colour clouds (rescale != 0) and banding: the bilateral mean mixed in the
// more, the flatter the window; curve row 2, layer row 3, geometry row 4.
void MP_clCloudsPixel(int rescale, const int width, const int height, __global const ushort *src,
                      __global ushort *dst, __global const struct Params *p)
{
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    if (x >= width || y >= height)
        return;
    const int row = p->y_offset + y;
    const size_t at = (size_t)y * width + x;
    const int method = (int)p->p[3][0];
    const float opacity = p->p[3][1] * 0.01f;
    const int neutral = !(method > 0 || opacity < 1.0f || p->geometry_needed != 0);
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
    float3 mean;
    float activity;
    float3 result = c0;
    if (MP_clCloudsWindow(x, y, width, height, src, p, c0, L0, &mean, &activity)) {
        const float s = p->p[1][0];
        const float a = fmin(activity, 1.0f);
        float D;
        if (rescale) {
            const float v = pow(a, s * 1.95f + 0.05f);
            D = v * v;
        } else {
            D = pow(a, s * 1.45f + 0.05f);
        }
        float3 c1 = mean * (1.0f - D) + c0 * D;
        if (rescale) {
            c1 = clamp(c1, 0.001f, 1.0f);
            c1 *= L0 / (p->lumr * c1.x + p->lumg * c1.y + p->lumb * c1.z);
        }
        const float t = MP_clCurve(L0, p);
        result = c0 * (1.0f - t) + c1 * t;
    } else if (neutral) {
        // Nothing to average: the pixel stays as it is.
        vstore3(vload3(at, src), at, dst);
        return;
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
    MP_clCloudsPixel(1, width, height, src, dst, p);
}
#endif

#ifndef CL_DISABLE_PixelDeNoiseBanding
__kernel void MP_calcPixelDeNoiseBanding(const int width, const int height, __global const ushort *src,
                                         __global ushort *dst, __global const struct Params *p)
{
    MP_clCloudsPixel(0, width, height, src, dst, p);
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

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
// opacity 0..1; the same table as the engine's CPU blend.
float3 MP_clLayerMethodOpacity(int method, float3 a, float3 b, float opacity);
// The region-shape weight 0..1 of column x, picture row y, from the raw
// geometry row `row` of the record (1 while geometry_needed is 0).
float MP_clGeometryOpacity(int x, int y, int width, int height, int row, __global const struct Params *p);
// The record's curve (spline coefficients a, b, c, d, xp) at x, clamped to 0..1.
float MP_clCurve(float x, __global const struct Params *p);
// --- end of device helpers ---

// --- Kernels: sharpening ---
// --- end of kernels: sharpening ---

// --- Kernels: non-local-means denoise ---
// --- end of kernels: non-local-means denoise ---

// --- Kernels: median, colour clouds and banding ---
// --- end of kernels: median, colour clouds and banding ---

// --- Kernels: colour and exposure ---
// --- end of kernels: colour and exposure ---

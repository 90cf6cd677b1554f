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

// --- Device helpers: layer methods, region shapes, curves ---
// --- end of device helpers ---

// --- Kernels: sharpening ---
// --- end of kernels: sharpening ---

// --- Kernels: noise reduction ---
// --- end of kernels: noise reduction ---

// --- Kernels: colour and exposure ---
// --- end of kernels: colour and exposure ---

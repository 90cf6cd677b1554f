#include "engine/core/MP_calccl_geometry.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/core/kernelthreads.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

int32_t *MP_geo_table[MP_MAX_GEOMETRYSETS] = {};
int64_t MP_geo_size[MP_MAX_GEOMETRYSETS] = {};
float MP_geo_exponent2[MP_MAX_GEOMETRYSETS][MP_GEO_CURVE_SIZE] = {};
float MP_geo_exponent2_par[MP_MAX_GEOMETRYSETS][3] = {};
unsigned char *MP_geo_lineaddidx = nullptr;
unsigned char *MP_geo_linesubidx = nullptr;
int *MP_geo_lineaddam = nullptr;
int *MP_geo_linesubam = nullptr;
int64_t MP_geo_lineaddsize = 0;

namespace {

constexpr int kFloatsPerSet = 8;
static_assert(MP_MAX_GEOMETRYSETS * kFloatsPerSet <= MP_MAX_PARAMETERSETS,
              "the sets of a geometry row must fit into one parameter row");

// The preparation's own task block. Operators call the preparation after
// filling the shared TaskParamsV for their own stages, so it must not be
// touched here.
struct SGeometryStageBlock
{
    int width = 0;
    int height = 0;
    bool panorama = false;

    int active = 0;                              // sets whose type is not 0
    int activeSets[MP_MAX_GEOMETRYSETS] = {};
    int rebuilt = 0;                             // sets whose curve is rebuilt
    int rebuiltSets[MP_MAX_GEOMETRYSETS] = {};
    int addam = 0;
    int addidx[MP_MAX_GEOMETRYSETS] = {};
    int subam = 0;
    int subidx[MP_MAX_GEOMETRYSETS] = {};

    // Transformed values per set number.
    float rx[MP_MAX_GEOMETRYSETS] = {};          // 1 / radius x in pixels
    float ry[MP_MAX_GEOMETRYSETS] = {};
    float cx[MP_MAX_GEOMETRYSETS] = {};          // centre in pixels
    float cy[MP_MAX_GEOMETRYSETS] = {};
    float exponent[MP_MAX_GEOMETRYSETS] = {};    // E
    float sharpness[MP_MAX_GEOMETRYSETS] = {};   // S
    float intensity[MP_MAX_GEOMETRYSETS] = {};
};

SGeometryStageBlock s_geometryBlock;

const SGeometryStageBlock &blockOf(const TaskFuncParams &params)
{
    return *static_cast<const SGeometryStageBlock *>(params.block);
}

// Fixed-point term of a normalised distance t: t^E in 1/2^28, or the outside
// mark beyond 1. The clamp keeps the conversion defined for exponents a
// damaged record could give (t^E above 1 for a negative E).
int32_t distanceTerm(float t, float exponent)
{
    if (!(t <= 1.0f))
        return MP_GEO_OUTSIDE;
    float v = MP_pow(t, exponent);
    if (!(v < 1.0f))
        v = 1.0f;
    return static_cast<int32_t>(v * static_cast<float>(MP_GEO_ONE));
}

// Table stage over the curve entries of the sets whose S, E or intensity
// changed: entry j = (1 - (j / 16383)^(1 / (0.08 E + 0.92)))^S * intensity.
void curveTask(TaskFuncParams params)
{
    const SGeometryStageBlock &b = blockOf(params);
    const int first = params.First();
    const int end = params.End();
    for (int k = 0; k < b.rebuilt; ++k) {
        const int set = b.rebuiltSets[k];
        const float inverse = 1.0f / (0.08f * b.exponent[set] + 0.92f);
        const float s = b.sharpness[set];
        const float intensity = b.intensity[set];
        float *curve = MP_geo_exponent2[set];
        for (int j = first; j < end; ++j) {
            const float q = MP_pow(static_cast<float>(j) / static_cast<float>(MP_GEO_CURVE_SIZE - 1), inverse);
            curve[j] = MP_pow(MP_max(1.0f - q, 0.0f), s) * intensity;
        }
    }
}

// Row stage over the columns: the x term of every active set. In panorama
// mode the picture wraps around, so the nearest of the centre's three images
// counts.
void columnTermTask(TaskFuncParams params)
{
    const SGeometryStageBlock &b = blockOf(params);
    const int first = params.First();
    const int end = params.End();
    const float w = static_cast<float>(b.width);
    for (int k = 0; k < b.active; ++k) {
        const int set = b.activeSets[k];
        const float cx = b.cx[set];
        const float rx = b.rx[set];
        const float e = b.exponent[set];
        int32_t *terms = MP_geo_table[set];
        for (int x = first; x < end; ++x) {
            const float fx = static_cast<float>(x);
            float d = MP_fabs(fx - cx);
            if (b.panorama)
                d = std::min({MP_fabs(fx - w - cx), d, MP_fabs(fx + w - cx)});
            terms[2 * static_cast<size_t>(x)] = distanceTerm(d * rx, e);
        }
    }
}

// Row stage over the rows: the y term of every active set (no wrap-around).
void rowTermTask(TaskFuncParams params)
{
    const SGeometryStageBlock &b = blockOf(params);
    const int first = params.First();
    const int end = params.End();
    for (int k = 0; k < b.active; ++k) {
        const int set = b.activeSets[k];
        const float cy = b.cy[set];
        const float ry = b.ry[set];
        const float e = b.exponent[set];
        int32_t *terms = MP_geo_table[set];
        for (int y = first; y < end; ++y)
            terms[2 * static_cast<size_t>(y) + 1] = distanceTerm(MP_fabs(static_cast<float>(y) - cy) * ry, e);
    }
}

// Appends the sets of `list` whose row term at y is below 1.0 to the row's
// list; returns how many.
int fillRowList(unsigned char *out, const int *list, int count, size_t y)
{
    int used = 0;
    for (int k = 0; k < count; ++k) {
        const int set = list[k];
        if (static_cast<uint32_t>(MP_geo_table[set][2 * y + 1]) <= MP_GEO_INSIDE_MAX)
            out[used++] = static_cast<unsigned char>(set);
    }
    return used;
}

// Row stage over the rows: the sets that reach each row, so that the weight
// of a pixel looks only at those.
void rowListTask(TaskFuncParams params)
{
    const SGeometryStageBlock &b = blockOf(params);
    const int first = params.First();
    const int end = params.End();
    for (int y = first; y < end; ++y) {
        const size_t row = static_cast<size_t>(y);
        const size_t line = row * MP_MAX_GEOMETRYSETS;
        MP_geo_lineaddam[row] = fillRowList(MP_geo_lineaddidx + line, b.addidx, b.addam, row);
        MP_geo_linesubam[row] = fillRowList(MP_geo_linesubidx + line, b.subidx, b.subam, row);
    }
}

// Grows the four row tables together: either all of them are replaced or
// the old ones stay with their capacity.
bool growRowTables(int64_t rows)
{
    const size_t n = static_cast<size_t>(rows);
    const size_t listBytes = n * MP_MAX_GEOMETRYSETS;
    const size_t countBytes = n * sizeof(int);
    void *addidx = MP_Malloc(listBytes);
    void *subidx = MP_Malloc(listBytes);
    void *addam = MP_Malloc(countBytes);
    void *subam = MP_Malloc(countBytes);
    if (!addidx || !subidx || !addam || !subam) {
        std::free(addidx);
        std::free(subidx);
        std::free(addam);
        std::free(subam);
        return false;
    }
    // Cleared so that the lists are well-formed (at most 32 valid set numbers
    // per row) even before a row-list stage has written them.
    std::memset(addidx, 0, listBytes);
    std::memset(subidx, 0, listBytes);
    std::memset(addam, 0, countBytes);
    std::memset(subam, 0, countBytes);

    std::free(MP_geo_lineaddidx);
    std::free(MP_geo_linesubidx);
    std::free(MP_geo_lineaddam);
    std::free(MP_geo_linesubam);
    MP_geo_lineaddidx = static_cast<unsigned char *>(addidx);
    MP_geo_linesubidx = static_cast<unsigned char *>(subidx);
    MP_geo_lineaddam = static_cast<int *>(addam);
    MP_geo_linesubam = static_cast<int *>(subam);
    MP_geo_lineaddsize = rows;
    return true;
}

float shapeExponent(float control)
{
    const float g = 0.999f * control + 0.001f;
    if (g < 0.5f)
        return 2.0f * g + 1.0f;
    const float a = 8.0f * (g - 0.5f);
    return a * a + 2.0f;
}

} // namespace

// The tables are read by the tasks of the operation that prepared them, so
// they are only grown or released under the engine lock.
int MP_geometryAllocBuffers(int width, int height)
{
    CEngineLocker lock;
    const int64_t pairs = std::max<int64_t>({width, height, 0});
    const int64_t rows = std::max<int64_t>(height, 0);
    bool ok = true;

    for (int set = 0; set < MP_MAX_GEOMETRYSETS; ++set) {
        if (MP_geo_size[set] >= pairs)
            continue;
        void *terms = MP_Malloc(static_cast<size_t>(pairs) * 2 * sizeof(int32_t));
        if (!terms) {
            ok = false; // the old array and its capacity stay as they were
            continue;
        }
        std::free(MP_geo_table[set]);
        MP_geo_table[set] = static_cast<int32_t *>(terms);
        MP_geo_size[set] = pairs;
    }

    if (MP_geo_lineaddsize < rows && !growRowTables(rows))
        ok = false;

    return ok ? 0 : -1;
}

void MP_geometryFreeBuffers()
{
    CEngineLocker lock;
    for (int set = 0; set < MP_MAX_GEOMETRYSETS; ++set) {
        std::free(MP_geo_table[set]);
        MP_geo_table[set] = nullptr;
        MP_geo_size[set] = 0;
    }
    std::free(MP_geo_lineaddidx);
    std::free(MP_geo_linesubidx);
    std::free(MP_geo_lineaddam);
    std::free(MP_geo_linesubam);
    MP_geo_lineaddidx = nullptr;
    MP_geo_linesubidx = nullptr;
    MP_geo_lineaddam = nullptr;
    MP_geo_linesubam = nullptr;
    MP_geo_lineaddsize = 0;
}

bool MP_GeometryRowHasSets(const MP_Params *p, int row)
{
    if (!p || row < 0 || row >= MP_MAX_PARAMETER)
        return false;
    for (int set = 0; set < MP_MAX_GEOMETRYSETS; ++set)
        if (p->p[row][set * kFloatsPerSet] != 0.0f)
            return true;
    return false;
}

int MP_calcPrepareGeometry(int width, int height, int row, MP_Params *p)
{
    if (!p)
        return -1;
    p->geometry_needed = 0;
    p->geometry_addam = 0;
    p->geometry_subam = 0;
    if (width <= 0 || height <= 0 || row < 0 || row >= MP_MAX_PARAMETER)
        return -1;

    float *values = p->p[row];
    // An operator without region shapes must not fail for want of their buffers.
    if (!MP_GeometryRowHasSets(p, row))
        return 0;

    CEngineLocker lock;
    if (MP_geometryAllocBuffers(width, height) != 0)
        return -1;

    SGeometryStageBlock &b = s_geometryBlock;
    b = SGeometryStageBlock{};
    b.width = width;
    b.height = height;
    b.panorama = MP_panoramamode != 0;

    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    for (int set = 0; set < MP_MAX_GEOMETRYSETS; ++set) {
        float *v = values + set * kFloatsPerSet;
        const float type = v[0];
        if (type == 0.0f)
            continue;
        if (type == 1.0f)
            b.addidx[b.addam++] = set;
        else if (type == 2.0f)
            b.subidx[b.subam++] = set;

        // A radius of 0 still spans 0.001 of the side, so the reciprocal is finite.
        v[1] = 1.0f / ((0.999f * v[1] + 0.001f) * w);
        v[2] = 1.0f / ((0.999f * v[2] + 0.001f) * h);
        v[3] = (1.0f - v[3]) * 1.999f + 0.001f;
        v[4] = shapeExponent(v[4]);
        v[6] = v[6] * w;
        v[7] = v[7] * h;

        b.activeSets[b.active++] = set;
        b.rx[set] = v[1];
        b.ry[set] = v[2];
        b.sharpness[set] = v[3];
        b.exponent[set] = v[4];
        b.intensity[set] = v[5];
        b.cx[set] = v[6];
        b.cy[set] = v[7];

        float *par = MP_geo_exponent2_par[set];
        if (par[0] != v[3] || par[1] != v[4] || par[2] != v[5]) {
            par[0] = v[3];
            par[1] = v[4];
            par[2] = v[5];
            b.rebuiltSets[b.rebuilt++] = set;
        }
    }

    const TaskFuncParams params = MP_MakeTaskParams(&b, p);
    if (b.rebuilt > 0)
        MP_RunTableStage(curveTask, params, MP_GEO_CURVE_SIZE);
    MP_RunRowStage(columnTermTask, params, width);
    MP_RunRowStage(rowTermTask, params, height);
    MP_RunRowStage(rowListTask, params, height);

    // A cancel request drops tasks that were not yet queued, so a curve may be
    // incomplete: forget its parameters so that the next run builds it again.
    // NaN never compares equal.
    if (MP_UI_GetIsCalculatingCancelRequest() != 0) {
        for (int k = 0; k < b.rebuilt; ++k)
            std::fill_n(MP_geo_exponent2_par[b.rebuiltSets[k]], 3, std::numeric_limits<float>::quiet_NaN());
    }

    std::copy_n(b.addidx, b.addam, p->geometry_addidx);
    std::copy_n(b.subidx, b.subam, p->geometry_subidx);
    p->geometry_addam = b.addam;
    p->geometry_subam = b.subam;
    p->geometry_needed = b.active;
    return 0;
}

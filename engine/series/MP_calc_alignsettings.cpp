/*
 * Holds the tunable values of the alignment searches as plain globals, together with a table of
 * four rows, one per quality. A single call picks a row and writes every global, those common to
 * all qualities included, so nothing set for an earlier quality survives. Registration hands that
 * call to the engine start through a function slot and writes no setting itself.
 */
#include "engine/series/MP_calc_alignsettings.h"

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_start.h"

#include <climits>
#include <cstdio>

// The initial values from here on equal those of table row 1, so a search run before any quality
// is chosen behaves as quality 1. Change row 1 and these together.
int MP_align_skip_on_no_change = 1;
int MP_align_use_self_congruence = 0;
int MP_align_pass_reduce = 0;
float MP_def_pic_min_equality = 0.5f;
float MP_align_minimum_improvement = 0.001f;
float MP_def_pic_percentil_for_equal = 0.99f;
int MP_align_zoom_predict_direction = 0;
float MP_align_multipass_minimumimprove = 0.002f;
int MP_align_mulitpass_maxpasses = 5;
float MP_align_scroll_radius = 0.1f;
int MP_align_scroll_equallinesx_stop = INT_MAX;
int MP_align_scroll_equallinesy_stop = 30;
int MP_align_scroll_abtastrate = 37;
int MP_align_detail_equallines_stop = 30;
float MP_align_zoom_percent = 0.1f;
int MP_align_zoom_steps = 20;
int MP_align_zoom_centersteps = 3;
int MP_align_zoom_abtastrate = 100;
int MP_align_zoom_abtastrateC = 100;
float MP_align_rotate_maxangle = 5.0f;
int MP_align_rotate_anglesteps = 10;
int MP_align_rotate_centersteps = 2;
int MP_align_rotate_abtastrate = 100;
int MP_align_rotate_abtastrateC = 100;

namespace {

// The values of one quality, in the order of the table below.
struct SAlignQuality
{
    // The table fills these fields by position, so a field added or moved here needs the same
    // change in all four rows.
    int maxPasses;
    float scrollRadius;
    int scrollLinesY;
    int detailLines;
    float zoomPercent;
    int zoomSteps;
    int zoomCentreSteps;
    // One rate serves both zoom sample globals, centre at the middle and off it; rotateRate does
    // the same for rotation.
    int zoomRate;
    float rotateMaxAngle;
    int rotateAngleSteps;
    int rotateCentreSteps;
    int rotateRate;
};

// The row index is the quality. Rotation keeps 0.5 degrees of range per step (4/8, 5/10, 6/12,
// 7/14), so a higher quality widens the range, while zoom also gets finer: 0.08/10 = 0.008 per
// step in row 0, 0.15/40 = 0.00375 in row 3.
constexpr SAlignQuality kQualities[4] = {
    {4, 0.06f, 20, 20, 0.08f, 10, 2, 80, 4.0f, 8, 1, 80},
    {5, 0.1f, 30, 30, 0.1f, 20, 3, 100, 5.0f, 10, 2, 100},
    {6, 0.16f, 40, 60, 0.12f, 30, 4, 100, 6.0f, 12, 3, 100},
    {7, 0.24f, 50, 90, 0.15f, 40, 5, 100, 7.0f, 14, 4, 100},
};

// Adapter for the start slot that drops the result. The cast turns a negative quality into a huge
// unsigned value, so -1 ends up as quality 1.
void setQuality(int quality) { MP_UI_SetAlignQualityValues(static_cast<unsigned>(quality)); }

} // namespace

int MP_UI_SetAlignQualityValues(unsigned quality)
{
    // Must come before the table is indexed, which has rows 0..3 only. A request of 7 is also
    // printed and returned as 1.
    if (quality > 3)
        quality = 1;
    const SAlignQuality &q = kQualities[quality];
    MP_align_skip_on_no_change = 1;
    MP_align_use_self_congruence = 0;
    MP_align_pass_reduce = 0;
    MP_def_pic_min_equality = 0.5f;
    MP_align_minimum_improvement = 0.001f;
    MP_def_pic_percentil_for_equal = 0.99f;
    MP_align_zoom_predict_direction = 0;
    MP_align_multipass_minimumimprove = 0.002f;
    MP_align_mulitpass_maxpasses = q.maxPasses;
    MP_align_scroll_radius = q.scrollRadius;
    MP_align_scroll_equallinesx_stop = INT_MAX;
    MP_align_scroll_equallinesy_stop = q.scrollLinesY;
    MP_align_scroll_abtastrate = 37;
    MP_align_detail_equallines_stop = q.detailLines;
    MP_align_zoom_percent = q.zoomPercent;
    MP_align_zoom_steps = q.zoomSteps;
    MP_align_zoom_centersteps = q.zoomCentreSteps;
    MP_align_zoom_abtastrate = q.zoomRate;
    MP_align_zoom_abtastrateC = q.zoomRate;
    MP_align_rotate_maxangle = q.rotateMaxAngle;
    MP_align_rotate_anglesteps = q.rotateAngleSteps;
    MP_align_rotate_centersteps = q.rotateCentreSteps;
    MP_align_rotate_abtastrate = q.rotateRate;
    MP_align_rotate_abtastrateC = q.rotateRate;

    // Printed after the assignments, so the output shows the values now in force.
    if (MP_UI_GetShowExecuteKernelOutput()) {
        std::printf("------------------------------------ \r\n");
        std::printf("Align Quality: %d\r\n", static_cast<int>(quality));
        std::printf("---------------- \r\n");
        std::printf("MP_align_scroll_radius: %f\r\n", static_cast<double>(MP_align_scroll_radius));
        std::printf("MP_align_scroll_abtastrate: %d\r\n", MP_align_scroll_abtastrate);
        std::printf("\r\n");
        std::printf("MP_align_zoom_percent: %f\r\n", static_cast<double>(MP_align_zoom_percent));
        std::printf("MP_align_zoom_steps: %d\r\n", MP_align_zoom_steps);
        std::printf("MP_align_zoom_centersteps: %d\r\n", MP_align_zoom_centersteps);
        std::printf("MP_align_zoom_abtastrate: %d\r\n", MP_align_zoom_abtastrate);
        std::printf("\r\n");
        std::printf("MP_align_rotate_maxangle: %f\r\n", static_cast<double>(MP_align_rotate_maxangle));
        std::printf("MP_align_rotate_anglesteps: %d\r\n", MP_align_rotate_anglesteps);
        std::printf("MP_align_rotate_centersteps: %d\r\n", MP_align_rotate_centersteps);
        std::printf("MP_align_rotate_abtastrate: %d\r\n", MP_align_rotate_abtastrate);
        std::printf("------------------------------------ \r\n");
    }
    return static_cast<int>(quality);
}

void MP_RegisterSeriesServices()
{
    // A slot already filled (a test's stand-in) is kept.
    SEngineStartServices &services = MP_EngineStartServices();
    // Because a filled slot is left alone, calling this again changes nothing.
    if (!services.SetAlignQualityValues)
        services.SetAlignQualityValues = setQuality;
}

#pragma once
// Settings of the alignment searches: engine globals written together by
// MP_UI_SetAlignQualityValues for a quality 0..3 (a larger value counts as
// 1). The engine start sets quality 1; the searches read them at each call,
// and they must not change while searches run.

extern int MP_align_skip_on_no_change;           // series alignment: skip an exposure whose search changes nothing
extern int MP_align_use_self_congruence;         // rotation, zoom
extern int MP_align_pass_reduce;                 // rotation, zoom: fewer samples in later passes
extern float MP_def_pic_min_equality;            // lowest accepted congruence after a transform
extern float MP_align_minimum_improvement;       // least gain over the congruence before
extern float MP_def_pic_percentil_for_equal;     // congruence counted as already aligned
extern int MP_align_zoom_predict_direction;      // zoom
extern float MP_align_multipass_minimumimprove;  // series alignment: least gain of a repeated search
extern int MP_align_mulitpass_maxpasses;         // series alignment: most repetitions of a search
extern float MP_align_scroll_radius;             // shift: search radius as a share of the mean side
extern int MP_align_scroll_equallinesx_stop;     // shift: horizontal candidates without gain (x 2)
extern int MP_align_scroll_equallinesy_stop;     // shift: vertical candidates without gain (x 2)
extern int MP_align_scroll_abtastrate;           // shift: samples per side
extern int MP_align_detail_equallines_stop;      // detail mesh: vertical offsets without gain
extern float MP_align_zoom_percent;              // zoom: largest change of scale
extern int MP_align_zoom_steps;                  // zoom: steps per direction
extern int MP_align_zoom_centersteps;            // zoom: centre candidates per direction
extern int MP_align_zoom_abtastrate;             // zoom: samples per side, centre off the middle
extern int MP_align_zoom_abtastrateC;            // zoom: samples per side, centre at the middle
extern float MP_align_rotate_maxangle;           // rotation: largest angle in degrees
extern int MP_align_rotate_anglesteps;           // rotation: steps per direction
extern int MP_align_rotate_centersteps;          // rotation: centre candidates per direction
extern int MP_align_rotate_abtastrate;           // rotation: samples per side, centre off the middle
extern int MP_align_rotate_abtastrateC;          // rotation: samples per side, centre at the middle

// Writes the settings of a quality (above 3: quality 1) and prints them when
// the engine's timing output is on. The return value carries no meaning.
int MP_UI_SetAlignQualityValues(unsigned quality);

// Fills the engine start's empty slots of the series engine (the alignment
// settings, of quality 1 at every start).
void MP_RegisterSeriesServices();

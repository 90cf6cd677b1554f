// The start of the operator groups: binds each group's entry functions to
// the engine core's dispatch table and fills the group's slots of the engine
// start. It stands above the core and the groups, so that the core never
// reaches up into the operators built on it.

#include "engine/core/MP_calccl_bw.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/operators/artistic/MP_calccl_artistic.h"
#include "engine/operators/colour/MP_calccl_colour.h"
#include "engine/operators/denoise/MP_calccl_denoise.h"
#include "engine/operators/geometry/MP_calccl_geometry.h"
#include "engine/operators/sharpen/MP_calccl_sharpen.h"
#include "engine/series/MP_calc_alignsettings.h"
#include "engine/series/MP_calc_hdr.h"
#include "engine/tonemapping/MP_calc_tm.h"

void MP_RegisterEngineOperators()
{
    MP_RegisterCoreOperators();
    MP_RegisterColourOperators();
    MP_RegisterSharpenOperators();
    MP_RegisterDenoiseOperators();
    MP_RegisterGeometryOperators();
    MP_RegisterSeriesOperators();
    MP_RegisterToneMappingOperators();
    MP_RegisterArtisticOperators();
    MP_RegisterSeriesServices();
}

// The exact output of operators whose row walks, entries or step tables are
// shared with others: a change that only moves code into a shared helper
// must not change a single bit. The checksums were taken before the code was
// shared; a deliberate change of a result updates them with its reason.
#include "engine/core/MP_calc_start.h"
#include "engine/core/MP_calc_textures.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace pinnedresults {

using namespace testsupport;

// Runs each listed operator three times on the same small picture and compares a checksum of each
// output with a stored one. The table in the test names the kernel, OperatorEntry finds its entry,
// and runPinned prepares the settings, runs it and returns the checksum. The fixture fills the
// engine's tables once before the suite and frees the texture data after the test. The parameters
// and the panorama mode are carried from one run to the next, so each run has to set up again what
// it depends on.
class PinnedResults : public COperatorTest
{
protected:
    // The engine's tables filled as the program starts it: the windowed
    // operators read their kernel weights from them.
    static void SetUpTestSuite() { MP_UI_Init("", MP_UI_GetIdealThreadCount()); }
    // The bokeh rows fill texture slots, which a later engine start would
    // drop without freeing.
    void TearDown() override
    {
        // Comes before the base class's own cleanup. It runs once after the whole test and not
        // after each operator, so texture slots filled by one row can still be in place while
        // later rows run.
        MP_UI_FreeTexturesData();
        COperatorTest::TearDown();
    }
};

// One row of the table. To add an operator, give its kernel name and three checksums; the values
// can be read from the failed comparisons, which print the result they got.
struct SPinned
{
    // The key for OperatorEntry, and the label in every failure message, so it has to match the
    // name of the entry exactly.
    const char *kernel;
    // The index is the variant number passed to runPinned, so the order of the three values must
    // not change without changing the conditions on variant there.
    uint64_t checksum[3]; // reduced task, full task (ellipse, layer method 3), panorama mode
};

// The entry's active settings on a small photo-like picture: the plain run,
// a run through one soft ellipse in the left half (its right half lies
// outside every shape) with layer method 3, and the plain run in panorama
// mode.
uint64_t runPinned(const SOperatorEntry &e, MP_Params &p, int variant)
{
    // The picture is built anew for every run, so no run sees what an earlier one did to it. Its
    // size and content are part of every pinned value: another size or another generator would
    // make the whole table invalid at once.
    const CPicture src = PhotoLikePicture(32, 24);
    // The output has the size of the source, also for operators that move or frame the picture.
    CPicture dst(src.width, src.height);
    // The mode is not part of p and outlasts this call, so it is set to 0 as well as to 1. The
    // third run of one row is followed by the first run of the next, which would otherwise still
    // be in panorama mode.
    MP_UI_SetPanoramaMode(variant == 2 ? 1 : 0);
    // Called in every run because all rows and variants share one parameter block. It also has to
    // come before the ellipse is written, so that the layer values below have the last word. Rows
    // whose first and third checksums are equal rely on this block too: they match only if the
    // ellipse of the second run no longer has an effect in the third.
    e.active(&p);
    // Only the second run touches the layer rows. The other two take the layer settings just as
    // the entry's active call leaves them.
    if (variant == 1) {
        // The first value of the entry's layer row selects the layer method; the shape goes into
        // the row after it.
        p.p[e.layerRow][0] = 3.0f;
        // These values are part of the pinned results as well. An ellipse that covers only some of
        // the picture makes one run pass through pixels inside the shape, on its soft edge and
        // outside it, where a plain run has no shape to follow.
        const float ellipse[8] = {1.0f, 0.2f, 0.3f, 0.5f, 0.4995f, 1.0f, 0.25f, 0.5f};
        // Fills the first eight values of the row after the layer row, so that row must exist and
        // hold at least eight floats. Values behind them are left alone.
        std::copy(std::begin(ellipse), std::end(ellipse), p.p[e.layerRow + 1]);
    }
    // An ASSERT would not compile here, because it returns without a value and this function has a
    // result. A nonzero return is therefore reported, and the checksum of whatever is in dst is
    // still taken and compared by the caller.
    EXPECT_EQ(RunEntry(e, src, dst, p), 0) << e.kernel << " variant " << variant;
    // The checksum tells only that the output differs, not where or by how much. To find the
    // pixel, compare the pictures of both builds for the kernel and variant named in the message.
    return PictureChecksum(dst);
}

// All rows run in one test, so a filter cannot pick a single operator, and the rows share the
// fixture's parameters and the engine's state in table order.
TEST_F(PinnedResults, OperatorsGiveTheirEarlierResults)
{
    // Equal first and third values mean that panorama mode makes no difference to that operator
    // here, as for MP_calcPixelFocus; for MP_calcPixelImageBloom they differ.
    // MP_calcPixelLocalContrast and MP_calcPixelMaskLocalContrast have the same three values, so
    // both give the same output with these settings. The ull suffix is needed because many values,
    // such as 11410512318292598837, are above the largest signed 64-bit number,
    // 9223372036854775807.
    const SPinned pinned[] = {
        {"MP_calcPixelFocus", {11410512318292598837ull, 3172747643965986864ull, 11410512318292598837ull}},
        {"MP_calcPixelImageBloom", {8526589834248359245ull, 15436456199586547254ull, 4284735088976456563ull}},
        {"MP_calcPixelTiltShift", {331306044860672074ull, 13004296316290544507ull, 331306044860672074ull}},
        {"MP_calcPixelTiltColor", {14556917558573026550ull, 10308971550519393694ull, 14556917558573026550ull}},
        {"MP_calcPixelTiltGamma", {17552992530202267851ull, 15136191816083920789ull, 17552992530202267851ull}},
        {"MP_calcPixelHueExpose", {3104732428198151511ull, 12622424817551286847ull, 3104732428198151511ull}},
        {"MP_calcPixelHueShift", {8497712617542282526ull, 79422258457178970ull, 8497712617542282526ull}},
        {"MP_calcPixelGreyscale", {9811885346559184821ull, 13113468193593161218ull, 9811885346559184821ull}},
        {"MP_calcPixelRadialBlur", {16412643202027669802ull, 18229406186968582596ull, 16412643202027669802ull}},
        {"MP_calcPixelDirBlur", {6958695567570769761ull, 12238684856752273808ull, 11046221099438956666ull}},
        {"MP_calcPixelDirSharpen", {16085651073735930304ull, 17377766637133317213ull, 17774315108340059397ull}},
        {"MP_calcPixelStyleLomo", {2561174025282798421ull, 9802282008908188073ull, 2561174025282798421ull}},
        {"MP_calcPixelStyleHolga", {14641180562461478473ull, 14944078041935727724ull, 14641180562461478473ull}},
        {"MP_calcPixelStyleButtercream", {6014539441111693811ull, 14918288008818844898ull, 4167605110845759298ull}},
        {"MP_calcPixelReduceFog", {13493943828804276752ull, 13546138754639554726ull, 7464111138446043802ull}},
        {"MP_calcPixelPolfilter", {10967899431060831977ull, 15465342509391367255ull, 16276633945207978005ull}},
        {"MP_calcPixelVignette", {8734552434495035695ull, 543111238034752778ull, 8734552434495035695ull}},
        {"MP_calcPixelBorder", {3634382175043357735ull, 18048874271010127986ull, 3634382175043357735ull}},
        {"MP_calcPixelCenterLight", {11313863874213612917ull, 12268850487836490828ull, 11313863874213612917ull}},
        {"MP_calcPixelLensCorrection", {12357542787945551290ull, 8845062770195959425ull, 12357542787945551290ull}},
        {"MP_calcPixelChromaticMove", {1263962344758690766ull, 12908373384326426289ull, 1263962344758690766ull}},
        {"MP_calcPixelChromaticAberration", {13637646212690544496ull, 6341468615374408505ull, 10183826577557058664ull}},
        {"MP_calcPixelGaussAura", {16248280907972954754ull, 517603706103229844ull, 16248280907972954754ull}},
        {"MP_calcPixelLightPaint", {3567634255407737826ull, 5759136969307987881ull, 3567634255407737826ull}},
        {"MP_calcPixelNeonLight", {14584652060382782581ull, 14117506216192306853ull, 8515147957744641047ull}},
        {"MP_calcPixelBokehBlur", {3171263826682263407ull, 2892613619638744501ull, 3171263826682263407ull}},
        {"MP_calcPixelBokehLight", {8842282922191638080ull, 1455760534110154230ull, 8842282922191638080ull}},
        {"MP_calcPixelWarp", {10449002878232317883ull, 9497194370311233368ull, 10449002878232317883ull}},
        {"MP_calcPixelWaveDistort", {2844670626365165395ull, 5042150721156243089ull, 2844670626365165395ull}},
        {"MP_calcPixelHorMirror", {7341548920908518042ull, 2992821647138177561ull, 7341548920908518042ull}},
        {"MP_calcPixelVerMirror", {8632641622116177572ull, 12535892475192531687ull, 8632641622116177572ull}},
        {"MP_calcPixelReflection", {5579185011070375983ull, 16989858316828193085ull, 5579185011070375983ull}},
        {"MP_calcPixelKaleidoskop", {10321211933622830981ull, 13512956764026408900ull, 10321211933622830981ull}},
        {"MP_calcPixelTwirl", {864757112255736225ull, 8963174809846612888ull, 864757112255736225ull}},
        {"MP_calcPixelMagnet", {10512756947598714836ull, 11363156212867914214ull, 10512756947598714836ull}},
        {"MP_calcPixelAirbag", {6388792025110993215ull, 7967637794961955541ull, 6388792025110993215ull}},
        {"MP_calcPixelPerspective", {15681102912686651982ull, 17971239435859749960ull, 15681102912686651982ull}},
        {"MP_calcPixelTrapez", {9111382296415137522ull, 5951382163336504882ull, 9111382296415137522ull}},
        {"MP_calcPixelAddFrame", {704914829711681878ull, 17440589842931490250ull, 704914829711681878ull}},
        {"MP_calcPixelChromaticZoom", {4681657664004382760ull, 5184317582591111941ull, 4681657664004382760ull}},
        {"MP_calcPixelDoppler", {12728347563641486091ull, 3030899666020574286ull, 3481197747125929582ull}},
        // The grain's blur keeps eight more bits, so small pictures keep their grain.
        {"MP_calcPixelAddGrain", {2817419017378198953ull, 2796306209360685725ull, 14803015515206483053ull}},
        {"MP_calcPixelFractalGrain", {17142206389645912884ull, 8741038877302260741ull, 17142206389645912884ull}},
        {"MP_calcPixelAnalogGrain", {9802341017229904645ull, 8507857522937828422ull, 9802341017229904645ull}},
        {"MP_calcPixelMandelbrot", {2599953010499198550ull, 2344611153373961690ull, 2599953010499198550ull}},
        {"MP_calcPixelOrnament", {3748567459466321327ull, 11050376293399887675ull, 3748567459466321327ull}},
        {"MP_calcPixelColorPalette", {13779906623608630313ull, 1039485864278628557ull, 13779906623608630313ull}},
        {"MP_calcPixelColorSpectrum", {882735146698588570ull, 13575214841366891649ull, 882735146698588570ull}},
        {"MP_calcPixelPsycho", {7226613038589515824ull, 17881637965892762741ull, 7226613038589515824ull}},
        {"MP_calcPixelStars", {5571762966440027129ull, 15660217535750268214ull, 5571762966440027129ull}},
        {"MP_calcPixelDeNoiseAverage", {1764340123222816184ull, 9644195744449135094ull, 12611342442832568302ull}},
        {"MP_calcPixelDeNoiseMedian", {13099744498084197000ull, 3530873201385076515ull, 13281165279680617393ull}},
        {"MP_calcPixelDeNoiseGapfill", {9030781756084593341ull, 3219148426147033605ull, 7698833552764322821ull}},
        {"MP_calcPixelGradientSharpen", {5184392858263020136ull, 13634781569281106600ull, 5184392858263020136ull}},
        {"MP_calcPixelGradientHDSharpen", {14207732108382065326ull, 6371950944745260687ull, 17914371987752675144ull}},
        {"MP_calcPixelSharpen", {7034905004904598138ull, 14101108719711746493ull, 6907159598810806340ull}},
        {"MP_calcPixelGradientSoften", {13064081747047749103ull, 1875705275417341547ull, 2968410691012078293ull}},
        {"MP_calcPixelTMiterHDbrillance", {8491577875467425600ull, 2774392703051013241ull, 5017101461940358599ull}},
        {"MP_calcPixelTMiterHDcontrast", {4013190718671489278ull, 1706489119598915518ull, 7998329731801901695ull}},
        {"MP_calcPixelTMiterbrillance", {16615358175826684525ull, 5413126261736738ull, 9015624793250280007ull}},
        {"MP_calcPixelTMitercontrast", {13004827456333974998ull, 3159499750786101787ull, 16215692926020865973ull}},
        {"MP_calcPixelRetinex", {5810099164847428092ull, 7519085976233773211ull, 5810099164847428092ull}},
        {"MP_calcPixelLumRetinex", {7325474465026494391ull, 14470435072046704816ull, 7325474465026494391ull}},
        {"MP_calcPixelBalanceChroma", {8494204522122150059ull, 8342990838648800450ull, 8494204522122150059ull}},
        {"MP_calcPixelErode", {1424440450763013487ull, 2014741977711815503ull, 5310608268115327135ull}},
        {"MP_calcPixelDilate", {7402750930978461519ull, 17048647394289851531ull, 5829419463373432311ull}},
        {"MP_calcPixelDeNoiseIterative", {15778580675537630704ull, 16302262550358734987ull, 4032162053196607777ull}},
        {"MP_calcPixelKernelSharpen", {13383140590099813392ull, 1727151972632073691ull, 13383140590099813392ull}},
        {"MP_calcPixelChannelSmooth", {13919231253992903879ull, 1157024131323044270ull, 17705280383061312307ull}},
        {"MP_calcPixelImageSmooth", {4788114945701757581ull, 12521060515274924446ull, 13145417907503933930ull}},
        {"MP_calcPixelGaussSmooth", {16827357935572945324ull, 128646067110423132ull, 16827357935572945324ull}},
        {"MP_calcPixelColorClouds", {4428384207041936122ull, 8742741500983932186ull, 6958781272902149006ull}},
        {"MP_calcPixelDeNoiseBanding", {16126438530222541549ull, 11216604439640017352ull, 8963816561244282224ull}},
        {"MP_calcPixelDeNoiseColor", {3208948816590062299ull, 8383555498283668282ull, 16927349109859922780ull}},
        {"MP_calcPixelDeNoiseFlatten", {2504535770997057871ull, 624538873672282027ull, 16443628272313596085ull}},
        {"MP_calcPixelEnhance", {8870283120904320014ull, 17971067305266640713ull, 9587948850565861420ull}},
        {"MP_calcPixelColorEnhance", {11396125524936620398ull, 8667284112334280747ull, 17562428450273612617ull}},
        {"MP_calcPixelArtworkEnhance", {6259496409680284181ull, 11649922788763472854ull, 9162845102540274668ull}},
        {"MP_calcPixelVeilingGlare", {7953634877764204225ull, 8618665051895360688ull, 16317195317877558686ull}},
        {"MP_calcPixelLocalContour", {14621134626677928697ull, 17838788788331591102ull, 6773156238001936540ull}},
        {"MP_calcPixelColorContrast", {11378027701837826679ull, 4993087902330236227ull, 4805073061427887209ull}},
        {"MP_calcPixelSoftDetail", {10617578613561437298ull, 10789053371051374310ull, 13659657095299171110ull}},
        {"MP_calcPixelSoftContrast", {17122814627874939386ull, 8840257950987627731ull, 13989971002979076169ull}},
        {"MP_calcPixelLuminanceContrast", {11452830252594102743ull, 13008969622805498394ull, 11452830252594102743ull}},
        {"MP_calcPixelSoftContour", {5679300932330162186ull, 6998105128736105253ull, 10156632394413102073ull}},
        {"MP_calcPixelSoftRGBContrast", {10779713804064702127ull, 5700957256916682653ull, 10779713804064702127ull}},
        {"MP_calcPixelSoftBorderlight", {5243455565085903721ull, 15452829822437613010ull, 5243455565085903721ull}},
        {"MP_calcPixelDeNoiseVariance", {1272618412404124301ull, 8327383116588647224ull, 18135529797837738705ull}},
        {"MP_calcPixelDeNoiseRecover", {2864471729042036431ull, 18048874271010127986ull, 3923462491610215515ull}},
        {"MP_calcPixelSkySmooth", {5770638475844110227ull, 18126306836499536444ull, 3926307878737444198ull}},
        {"MP_calcPixelColorSmooth", {2670504229677685958ull, 18126306836499536444ull, 18143633784742226810ull}},
        {"MP_calcPixelLocalContrast", {14541543430712173877ull, 16910077889677473653ull, 3214689835504761921ull}},
        {"MP_calcPixelMaskLocalContrast", {14541543430712173877ull, 16910077889677473653ull, 3214689835504761921ull}},
    };
    // Rows are independent in what they expect: a wrong checksum is reported and the loop goes on,
    // so one run shows every operator that a change to a shared helper has affected.
    for (const SPinned &k : pinned) {
        // Looked up by name instead of by position, so the table need not follow the order of the
        // registered entries.
        const SOperatorEntry &e = OperatorEntry(k.kernel);
        // The second run writes to the rows layerRow and layerRow + 1, and a negative index would
        // write in front of the parameter array. Being an ASSERT, it ends the whole test, and the
        // rows after this one are not run.
        ASSERT_GE(e.layerRow, 0) << k.kernel;
        // Variant 0 is the plain run, 1 the ellipse and 2 panorama mode. The order matters little
        // to the results as long as runPinned sets the mode and the settings anew each time.
        for (int variant = 0; variant < 3; ++variant)
            EXPECT_EQ(runPinned(e, m_params, variant), k.checksum[variant]) << k.kernel << " variant " << variant;
    }
}

} // namespace pinnedresults

// The before/after frames of the animation exports: the wipe table, the
// effect passes and their parameter rows, the target sizes of both exports,
// the canvas and the name stem.

#include "model/export/animframes.h"

#include "engine/core/MP_params.h"
#include "model/postprocessing.h"
#include "tests/support/enginestart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

// Two pictures of width x height: the picture before post-processing holds
// its position in each value, the result a value no position reaches.
struct SPictures
{
    // The two value ranges never meet: before holds 0 to 29999 and after holds 40000 to 59999. One
    // value therefore tells which picture it came from, and its offset tells the position, as long
    // as the picture has fewer than 20000 values. A 10 x 3 picture has 90.
    SPictures(int w, int h) : width(w), height(h), before(size_t(w) * h * 3), after(size_t(w) * h * 3)
    {
        for (size_t i = 0; i < before.size(); ++i) {
            before[i] = uint16_t(i % 30000);
            after[i] = uint16_t(40000 + i % 20000);
        }
    }
    int width;
    int height;
    std::vector<uint16_t> before;
    std::vector<uint16_t> after;
};

std::vector<uint16_t> Composed(const SPictures &p, int frame)
{
    // The buffer starts at 1 rather than 0, so that a value Compose leaves unwritten fails the
    // comparison nearly everywhere; only a few positions of the pictures hold 1 themselves.
    std::vector<uint16_t> out(p.before.size(), 1);
    CAnimFrames::Compose(p.before.data(), p.after.data(), p.width, p.height, frame, out.data());
    return out;
}

// Whether every row of frame takes columns [0, split) from left and the rest from right.
bool SplitsAt(const SPictures &p, const std::vector<uint16_t> &frame, int split, const std::vector<uint16_t> &left,
              const std::vector<uint16_t> &right)
{
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            for (int c = 0; c < 3; ++c) {
                const size_t i = (size_t(y) * p.width + x) * 3 + c;
                // The split column itself belongs to the right-hand picture. A split of 0 thus
                // means the whole row comes from right, and a split equal to the width means it
                // all comes from left.
                if (frame[i] != (x < split ? left[i] : right[i]))
                    return false;
            }
    return true;
}

// Renders the frames in order from 0 and returns copies of them, so the result stays valid after
// the next call. The object handed out through keep does not: it lives only until RenderAll runs
// again.
std::vector<std::vector<uint16_t>> RenderAll(const SPictures &p, const SAnimSettings &settings, QSize target,
                                             bool cutMargin, CAnimFrames **keep = nullptr)
{
    // Static, so that the object outlives the call and a test can still ask it for its counters
    // through keep. Each call replaces the one before.
    static std::unique_ptr<CAnimFrames> kept;
    kept = std::make_unique<CAnimFrames>(p.before.data(), p.after.data(), p.width, p.height, settings,
                                         SAnimSeriesInfo{});
    // Has to come before the first Render, which returns null when the allocation was refused.
    EXPECT_TRUE(kept->Allocate(target));
    std::vector<std::vector<uint16_t>> frames;
    for (int i = 0; i < CAnimFrames::kFrameCount; ++i) {
        const uint16_t *frame = kept->Render(i, cutMargin);
        // The frame is copied at once, because Render hands out a plain pointer and nothing here
        // relies on it surviving the next Render. The size is that of the target, not of the
        // source picture.
        frames.emplace_back(frame, frame + size_t(target.width()) * target.height() * 3);
    }
    if (keep)
        *keep = kept.get();
    return frames;
}

} // namespace

TEST(AnimFrames, TheWipeSplitsEveryRowAtTheFramesColumn)
{
    struct SRow
    {
        int width;
        int splits[CAnimFrames::kFrameCount];
    };
    // Frames 1 to 4 and 10 to 13 split at one to four fifths of the width, truncated: at width 7,
    // frame 3 gives 7 * 3 / 5 = 4. Frames 0 and 5 to 9 show a single picture and give 0, so a
    // split of 0 alone does not tell which picture is shown.
    const SRow rows[] = {
        {4, {0, 0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 1, 2, 3}},
        {1000, {0, 200, 400, 600, 800, 0, 0, 0, 0, 0, 200, 400, 600, 800}},
        {7, {0, 1, 2, 4, 5, 0, 0, 0, 0, 0, 1, 2, 4, 5}},
    };
    for (const SRow &row : rows)
        for (int i = 0; i < CAnimFrames::kFrameCount; ++i)
            EXPECT_EQ(CAnimFrames::SplitColumn(i, row.width), row.splits[i]) << row.width << " frame " << i;
}

TEST(AnimFrames, FramesShowBeforeThenTheResultWipingInAndOut)
{
    const SPictures p(10, 3);
    for (int i = 0; i < CAnimFrames::kFrameCount; ++i) {
        SCOPED_TRACE(i);
        const std::vector<uint16_t> frame = Composed(p, i);
        // At width 10 the wipe columns are 2, 4, 6 and 8. The same columns serve both wipes; only
        // the order of the pictures changes: the result enters from the left in frames 1 to 4, and
        // the picture before enters from the left in frames 10 to 13.
        const int s = CAnimFrames::SplitColumn(i, p.width);
        if (i == 0)
            EXPECT_EQ(frame, p.before);
        else if (i <= 4)
            EXPECT_TRUE(SplitsAt(p, frame, s, p.after, p.before));
        else if (i <= 9)
            EXPECT_EQ(frame, p.after);
        else
            EXPECT_TRUE(SplitsAt(p, frame, s, p.before, p.after));
    }
    // Frame 2: the result in the left 2/5 (truncated), the picture before in the rest.
    EXPECT_TRUE(SplitsAt(p, Composed(p, 2), 4, p.after, p.before));
}

TEST(AnimFrames, APictureFourPixelsWideRepeatsFramesOneAndTen)
{
    // One fifth of 4 pixels truncates to column 0, so the first step of either wipe shows nothing
    // new yet.
    const SPictures p(4, 2);
    EXPECT_EQ(Composed(p, 1), Composed(p, 0));
    EXPECT_EQ(Composed(p, 10), Composed(p, 9));
    // The second step splits at 4 * 2 / 5 = 1 and has to differ, otherwise the equalities above
    // would also hold for a Compose that ignores the frame.
    EXPECT_NE(Composed(p, 2), Composed(p, 1));
}

TEST(AnimFrames, EffectPassesAskForTheirKernelsAndLeaveTheFrames)
{
    struct SRow
    {
        const char *name;
        SAnimSettings settings;
        std::vector<std::string> kernels;
    };
    // The arguments are focal, light, rotation and stereo, in this order; the rows below depend on
    // it.
    const auto with = [](int focal, int light, int rotation, int stereo) {
        SAnimSettings s;
        s.focalSelector = focal;
        s.lightSelector = light;
        s.rotationSelector = rotation;
        s.stereoMode = stereo;
        return s;
    };
    // The rows fix which pass wins. Light bit 8 goes before bit 1, so 9 asks for the ray trace
    // alone. A rotation pass takes the place of the stereo pass, but bit 0x20 by itself does not
    // count as a rotation. The order of the names is checked as well.
    const SRow rows[] = {
        {"dock's values", with(0, 0, 0, 0), {}},
        {"light 8", with(0, 8, 0, 0), {"MP_calcPixel3draytrace"}},
        {"light 1", with(0, 1, 0, 0), {"MP_calcPixel3dlight"}},
        {"focal", with(4, 0, 0, 0), {"MP_calcPixel3dfocallength"}},
        {"rotation and stereo", with(0, 0, 2, 1), {"MP_calcPixel3drotation"}},
        {"rotation bit 0x20 only", with(0, 0, 0x20, 1), {"MP_calcPixel3dstereo"}},
        {"stereo 1", with(0, 0, 0, 1), {"MP_calcPixel3dstereo"}},
        {"all", with(1, 9, 8, 3), {"MP_calcPixel3draytrace", "MP_calcPixel3dfocallength", "MP_calcPixel3drotation"}},
    };
    const SPictures p(40, 30);
    const std::vector<std::vector<uint16_t>> plain = RenderAll(p, SAnimSettings{}, QSize(40, 30), false);
    for (const SRow &row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> names;
        for (const char *kernel : CAnimFrames::EffectKernels(row.settings)) {
            names.emplace_back(kernel);
            // None of the five operators is built: each pass is skipped.
            EXPECT_FALSE(CPostProcessing::IsKernelBuilt(kernel));
        }
        EXPECT_EQ(names, row.kernels);
        // These modes blank a colour channel, so the frames cannot be compared with the plain
        // ones. Only the last row is left out here; its kernel list has been checked by then.
        if (row.settings.stereoMode == 2 || row.settings.stereoMode == 3)
            continue;
        CAnimFrames *frames = nullptr;
        EXPECT_EQ(RenderAll(p, row.settings, QSize(40, 30), false, &frames), plain);
        // A kernel is recorded for every frame even though its pass is skipped: one kernel gives 1
        // * 14 = 14 entries, and the dock's values give none. The count is read after RenderAll
        // has filled in frames.
        EXPECT_EQ(frames->KernelsAsked().size(), row.kernels.size() * CAnimFrames::kFrameCount);
    }
}

TEST(AnimFrames, StereoModesTwoAndThreeClearGreenOrBlue)
{
    const SPictures p(20, 10);
    const std::vector<std::vector<uint16_t>> plain = RenderAll(p, SAnimSettings{}, QSize(20, 10), false);
    for (int mode : {2, 3}) {
        SAnimSettings settings;
        settings.stereoMode = mode;
        const std::vector<std::vector<uint16_t>> frames = RenderAll(p, settings, QSize(20, 10), false);
        for (int i = 0; i < CAnimFrames::kFrameCount; ++i)
            for (size_t v = 0; v < frames[i].size(); ++v) {
                const int channel = int(v % 3);
                // Mode 2 clears channel 1 (green) and mode 3 clears channel 2 (blue). The other
                // two channels must keep the plain frame's values.
                const bool cleared = channel == mode - 1;
                ASSERT_EQ(frames[i][v], cleared ? 0 : plain[i][v]) << "mode " << mode << " frame " << i;
            }
    }
}

TEST(AnimFrames, OnlyTheWipeFramesAreComposedWithTheDocksValues)
{
    const SPictures p(64, 48);
    CAnimFrames *frames = nullptr;
    // The target equals the picture size, so scaling changes no value and the frames can be
    // compared exactly with the pictures and with Compose.
    const auto rendered = RenderAll(p, SAnimSettings{}, QSize(64, 48), false, &frames);
    EXPECT_EQ(rendered.size(), size_t(CAnimFrames::kFrameCount));
    // The eight are frames 1 to 4 and 10 to 13. The other six show one whole picture and need no
    // composition.
    EXPECT_EQ(frames->ComposedFrames(), 8);
    // Scaled from the picture itself, frames 0 and 5 are the pictures.
    EXPECT_EQ(rendered[0], p.before);
    EXPECT_EQ(rendered[5], p.after);
    EXPECT_EQ(rendered[2], Composed(p, 2));
}

TEST(AnimFrames, ParameterRowsFollowTheFrame)
{
    SAnimSettings s;
    s.lightSelector = 8 | 4 | 1 | 2;
    s.focalSelector = 7;
    s.rotationSelector = 1 | 8 | 0x40;
    s.stereoMode = 1;
    // Each call starts from a fresh record filled with -7, a value none of the expected rows
    // holds, so an entry the pass leaves alone can be told from one it sets to 0.
    const auto rows = [&s](const char *kernel, int frame) {
        MP_Params record{};
        for (auto &row : record.p)
            for (float &v : row)
                v = -7.0f;
        CAnimFrames::SetEffectRows(record, kernel, s, frame);
        return record;
    };
    const float pi = 3.1415927f;

    MP_Params r = rows("MP_calcPixel3draytrace", 0);
    EXPECT_FLOAT_EQ(r.p[0][0], 1.0f);
    EXPECT_FLOAT_EQ(r.p[1][0], -0.5f);
    EXPECT_FLOAT_EQ(r.p[6][0], 0.5f);
    EXPECT_FLOAT_EQ(r.p[6][1], 1.0f);
    EXPECT_FLOAT_EQ(r.p[7][2], 1.0f);
    EXPECT_FLOAT_EQ(r.p[8][0], 0.0f);
    EXPECT_FLOAT_EQ(r.p[8][1], 100.0f);
    EXPECT_FLOAT_EQ(r.p[9][0], 0.0f);
    EXPECT_FLOAT_EQ(r.p[10][0], -7.0f) << "rows past the pass are left";

    r = rows("MP_calcPixel3dlight", 7);
    // The angle makes one full turn over the 14 frames, so the loop closes without a jump. Frame 7
    // is half a turn, pi: row 1 gets 0.5 * sin(pi / 2) + 0.5 = 1, and row 3 gets 0.75 and 0.
    const float a7 = 7.0f / 14.0f * 2.0f * pi;
    EXPECT_FLOAT_EQ(r.p[1][0], 0.5f * std::sin(a7 - pi / 2.0f) + 0.5f);
    EXPECT_FLOAT_EQ(r.p[3][0], 0.75f * std::sin(a7) + 0.75f);
    EXPECT_FLOAT_EQ(r.p[3][1], 0.75f * std::cos(a7) + 0.75f);
    EXPECT_FLOAT_EQ(r.p[5][1], 100.0f);
    EXPECT_FLOAT_EQ(r.p[6][0], 0.0f);

    r = rows("MP_calcPixel3dfocallength", 3);
    // The focal length pass turns the other way, hence the minus sign. The offset of 0.6 equals
    // the amplitude, which keeps both values between 0 and 1.2.
    const float b3 = -3.0f / 14.0f * 2.0f * pi;
    EXPECT_FLOAT_EQ(r.p[2][0], 0.6f * std::sin(b3) + 0.6f);
    EXPECT_FLOAT_EQ(r.p[2][1], 0.6f * std::cos(b3) + 0.6f);
    EXPECT_FLOAT_EQ(r.p[3][1], 100.0f);

    r = rows("MP_calcPixel3drotation", 7);
    EXPECT_FLOAT_EQ(r.p[0][0], 0.0f);   // m = 0.5 - 7/14
    EXPECT_FLOAT_EQ(r.p[1][0], 0.5f);   // bit 2 not set
    // At frame 7 the sine of minus pi is practically 0, so the value sits at its centre, 0.5.
    EXPECT_FLOAT_EQ(r.p[3][0], 0.3f * std::sin(-7.0f / 14.0f * 2.0f * pi) + 0.5f);
    EXPECT_FLOAT_EQ(r.p[5][0], 1.0f);   // stereo on
    EXPECT_FLOAT_EQ(r.p[6][0], 1.0f);   // bit 0x40
    EXPECT_FLOAT_EQ(r.p[7][0], 0.0f);

    r = rows("MP_calcPixel3dstereo", 0);
    EXPECT_FLOAT_EQ(r.p[3][0], 0.25f);
    EXPECT_FLOAT_EQ(r.p[4][1], 100.0f);
    EXPECT_FLOAT_EQ(r.p[5][0], 0.0f);
}

TEST(AnimFrames, TargetSizesOfTheVideoAndTheWebPage)
{
    struct SRow
    {
        int width, height, target;
        QSize video, web;
    };
    // The video has to fit into 800 x 600. The web page allows a width of 1280, or a height of
    // 1024 for the upright picture, and does not enlarge 1000 x 800. A target above 0 limits the
    // width first: 2000 x 1000 with 1000 becomes 1000 x 500, which the video reduces further to
    // 800 x 400.
    const SRow rows[] = {
        {4000, 3000, 0, {800, 600}, {1280, 960}},
        {3000, 4000, 0, {450, 600}, {768, 1024}},
        {2000, 1000, 1000, {800, 400}, {1000, 500}},
        {1000, 800, 0, {750, 600}, {1000, 800}},
        {2000, 2000, 0, {600, 600}, {1280, 1280}},
        {640, 480, 320, {320, 240}, {320, 240}},
    };
    for (const SRow &row : rows) {
        SCOPED_TRACE(testing::Message() << row.width << " x " << row.height << " t " << row.target);
        EXPECT_EQ(CAnimFrames::VideoTargetSize(row.width, row.height, row.target), row.video);
        EXPECT_EQ(CAnimFrames::WebTargetSize(row.width, row.height, row.target), row.web);
    }
    // A side of 0 gives a default QSize, which Qt treats as invalid (-1 x -1), not as 0 x 0.
    EXPECT_EQ(CAnimFrames::VideoTargetSize(0, 100, 0), QSize());
    EXPECT_EQ(CAnimFrames::WebTargetSize(100, 0, 0), QSize());
}

TEST(AnimFrames, TheCanvasCentresTheFrameOnBlack)
{
    struct SRow
    {
        int w, h, x0, y0;
    };
    // The offsets are half of the space left over: (800 - 450) / 2 = 175 columns, or (600 - 400) /
    // 2 = 100 rows. The last row fills the canvas and has no border.
    for (const SRow &row : {SRow{450, 600, 175, 0}, SRow{800, 400, 0, 100}, SRow{800, 600, 0, 0}}) {
        std::vector<uint16_t> frame(size_t(row.w) * row.h * 3, 1234);
        // Filled with 999, so the black border only passes if PlaceOnCanvas writes it itself.
        std::vector<uint16_t> canvas(size_t(800) * 600 * 3, 999);
        CAnimFrames::PlaceOnCanvas(frame.data(), row.w, row.h, canvas.data());
        size_t framed = 0;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                const bool inside = x >= row.x0 && x < row.x0 + row.w && y >= row.y0 && y < row.y0 + row.h;
                const uint16_t v = canvas[(size_t(y) * 800 + x) * 3 + 1];
                ASSERT_EQ(v, inside ? 1234 : 0) << row.w << " at " << x << "," << y;
                framed += inside;
            }
        // Makes sure the frame lies on the canvas with all its pixels, so that the loop above did
        // not compare border only.
        EXPECT_EQ(framed, size_t(row.w) * row.h);
    }
}

TEST(AnimFrames, MarginCutShowsTheCentralPartOfTheFrame)
{
    // A picture whose outer 3 % are black and whose inside is white: cut,
    // the scaled frame is white everywhere; uncut it has black edges.
    const int w = 400, h = 300;
    SPictures p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // 3 % of 400 is 12 columns and 3 % of 300 is 9 rows. Both pictures get the same
            // values, so the position of the wipe has no influence on the result.
            const bool edge = x < 12 || x >= w - 12 || y < 9 || y >= h - 9;
            for (int c = 0; c < 3; ++c)
                p.before[(size_t(y) * w + x) * 3 + c] = p.after[(size_t(y) * w + x) * 3 + c] = edge ? 0 : 60000;
        }
    const auto cut = RenderAll(p, SAnimSettings{}, QSize(200, 150), true);
    const auto whole = RenderAll(p, SAnimSettings{}, QSize(200, 150), false);
    // One frame of each kind: the picture before, the wipe in, the result and the wipe out.
    for (int i : {0, 2, 7, 12}) {
        EXPECT_EQ(*std::min_element(cut[i].begin(), cut[i].end()), 60000) << i;
        EXPECT_EQ(whole[i][0], 0) << i;
    }
}

TEST(AnimFrames, TheNameStemCarriesTheMomentAsDigits)
{
    const QDateTime moment(QDate(2026, 3, 4), QTime(7, 8, 9));
    // Date and time parts are padded to two digits, so 7:08:09 becomes 070809. The separator is
    // inserted as given, with its own underscores.
    EXPECT_EQ(CAnimFrames::NameStem(QStringLiteral("Acutix"), QStringLiteral("_"), moment),
              QStringLiteral("Acutix_20260304_070809"));
    EXPECT_EQ(CAnimFrames::NameStem(QStringLiteral("Acutix"), QStringLiteral("_html_"), moment),
              QStringLiteral("Acutix_html_20260304_070809"));

    CAnimFrames::SetClock([moment] { return moment; });
    EXPECT_EQ(CAnimFrames::Now(), moment);
    // An empty function brings back the system clock. Without this the fixed moment would stay in
    // force for later tests in the same process.
    CAnimFrames::SetClock({});
    // The two clock readings happen one after the other, so a few seconds of difference are
    // allowed.
    EXPECT_LT(std::abs(CAnimFrames::Now().secsTo(QDateTime::currentDateTime())), 5);
}

TEST(AnimFrames, WithoutPicturesOrTargetNothingIsHeld)
{
    const SPictures p(8, 8);
    // One missing picture is enough for Allocate to refuse, even with a valid target and the other
    // picture present.
    CAnimFrames none(nullptr, p.after.data(), 8, 8, SAnimSettings{}, SAnimSeriesInfo{});
    EXPECT_FALSE(none.Allocate(QSize(8, 8)));
    EXPECT_EQ(none.Render(0, false), nullptr);
    CAnimFrames empty(p.before.data(), p.after.data(), 8, 8, SAnimSettings{}, SAnimSeriesInfo{});
    EXPECT_FALSE(empty.Allocate(QSize(0, 8)));
    // A refused allocation (an exhausted heap) holds nothing either.
    MP_SetAllocationRefusal([](size_t) { return true; });
    CAnimFrames refused(p.before.data(), p.after.data(), 8, 8, SAnimSettings{}, SAnimSeriesInfo{});
    EXPECT_FALSE(refused.Allocate(QSize(8, 8)));
    // The refusal stays in force until it is taken back, and would make allocations in later tests
    // fail too. The check above is an EXPECT, so this line is reached even when it fails.
    MP_SetAllocationRefusal(nullptr);
    EXPECT_EQ(refused.Render(0, false), nullptr);
}

TEST(AnimFrames, RepeatedFramesAreKnownWithoutRendering)
{
    const auto repeats = [](int width, const SAnimSettings &settings) {
        const SPictures p(width, 2);
        // Allocate is never called on this object: RepeatsPrevious must answer from the frame
        // number, the width and the settings alone.
        CAnimFrames frames(p.before.data(), p.after.data(), width, 2, settings, SAnimSeriesInfo{});
        std::vector<int> list;
        for (int i = 0; i < CAnimFrames::kFrameCount; ++i)
            if (frames.RepeatsPrevious(i)) {
                list.push_back(i);
                // It does repeat: the composition is the previous one's.
                EXPECT_EQ(Composed(p, i), Composed(p, i - 1)) << width << " frame " << i;
            }
        return list;
    };
    // Frames 6 to 9 hold the result that frame 5 shows first. Frame 5 is not listed, since frame 4
    // still has a fifth of the picture before.
    EXPECT_EQ(repeats(100, SAnimSettings{}), (std::vector<int>{6, 7, 8, 9}));
    // At width 4 frames 1 and 10 join the list, because their split truncates to column 0.
    EXPECT_EQ(repeats(4, SAnimSettings{}), (std::vector<int>{1, 6, 7, 8, 9, 10}));
    SAnimSettings stereo;
    stereo.stereoMode = 2;
    EXPECT_TRUE(repeats(100, stereo).empty()) << "the stereo pass is asked for";
    SAnimSettings light;
    light.lightSelector = 1;
    EXPECT_TRUE(repeats(100, light).empty()) << "a pass follows the frame";
}

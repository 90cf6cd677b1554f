// The hand-made series' pattern pictures: the pictures drawn once and copied
// hold exactly the values of the pattern function, pixel by pixel.

#include "tests/model/seriesfixtures.h"

#include <gtest/gtest.h>

#include <vector>

using namespace seriesfixtures;

namespace
{
struct SPatternCase
{
    int width, height, dx, dy;
    double scale;
};

TEST(SeriesFixtures, DrawnPatternPicturesEqualThePatternPixelByPixel)
{
    // Covers single rows and columns, odd sizes and a negative shift. The last two cases differ
    // only in their shift, so a stored picture used for the wrong one would show.
    const SPatternCase cases[] = {{1, 1, 0, 0, 1.0},    {9, 1, 0, 0, 1.0},     {1, 9, 3, 2, 1.0},
                                  {2, 33, -5, 7, 2.0},  {67, 45, 250, 170, 1.0}, {300, 260, 0, 0, 2.0},
                                  {600, 520, 0, 0, 1.0}, {600, 520, 3, 3, 1.0}};
    for (const SPatternCase &c : cases) {
        const size_t values = static_cast<size_t>(c.width) * c.height * 3;
        const Fill fill = Shifted(c.dx, c.dy);
        // FillPictureEach supplies the reference, which is itself checked against Pattern before
        // FillPicture is compared with it.
        std::vector<uint16_t> expected(values);
        FillPictureEach(expected.data(), c.width, c.height, fill, c.scale);
        for (size_t i = 0; i < values; i += 3) {
            const int x = static_cast<int>(i / 3 % c.width), y = static_cast<int>(i / 3 / c.width);
            for (int channel = 0; channel < 3; ++channel)
                ASSERT_EQ(expected[i + channel], Pattern(static_cast<int>(x * c.scale) + c.dx,
                                                         static_cast<int>(y * c.scale) + c.dy, channel))
                    << c.width << " x " << c.height;
        }
        // The first fill draws the picture, the second copies it.
        for (int round = 0; round < 2; ++round) {
            // Filled with a marker, so that values FillPicture leaves out do not pass for drawn
            // ones.
            std::vector<uint16_t> picture(values, 0x1234);
            FillPicture(picture.data(), c.width, c.height, fill, c.scale);
            EXPECT_EQ(picture, expected) << c.width << " x " << c.height << " shifted " << c.dx << ", " << c.dy
                                         << " scale " << c.scale << " round " << round;
        }
    }
}

TEST(SeriesFixtures, OtherFillsArePaintedByTheirFunction)
{
    std::vector<uint16_t> flat(4 * 3 * 3);
    FillPicture(flat.data(), 4, 3, Flat(0x8000));
    EXPECT_EQ(flat, std::vector<uint16_t>(flat.size(), 0x8000));

    const Fill ramp = [](int x, int y, int c) { return static_cast<uint16_t>(100 * x + 10 * y + c); };
    // A free function must not be taken for a pattern, or FillPicture would not paint with it.
    EXPECT_FALSE(ramp.IsPattern());
    std::vector<uint16_t> picture(3 * 2 * 3);
    FillPicture(picture.data(), 3, 2, ramp, 2.0);
    // At scale 2.0 the pixel (1, 1) asks for (2, 2), which gives 200 + 20 + c, so 220, 221, 222.
    const std::vector<uint16_t> expected = {0, 1, 2, 200, 201, 202, 400, 401, 402,
                                            20, 21, 22, 220, 221, 222, 420, 421, 422};
    EXPECT_EQ(picture, expected);
}
} // namespace

// The exposure series derived from a result picture: file names, exponents,
// the curve table, and the write of all files or none.

#include "model/export/exposureseries_export.h"
#include "tests/support/filebytes.h"

#include "engine/core/stagedfile.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace ESE = ExposureSeriesExport;

namespace {

// The picture's bytes as the file's content, through the staged writer.
ESE::PictureWriter RawWriter(size_t values)
{
    // The count is captured by value because the lambda outlives this function's parameter. The
    // writer is handed only a pointer, so the count must match the picture given to Write.
    return [values](const QString &path, const unsigned short *picture) {
        return StagedFile::Save(path, QByteArrayView(reinterpret_cast<const char *>(picture),
                                                     qsizetype(values * sizeof(unsigned short))));
    };
}

} // namespace

TEST(ExposureSeriesExport, FileNamesFollowTheChosenFileName)
{
    struct SCase
    {
        const char *chosen;
        int images;
        // An empty string here means that no names at all are expected, as for a path that ends in
        // a folder.
        const char *first;
        const char *last;
    };
    // The numbers start at 01 and have two digits. A chosen ending is kept, and the filter's is
    // used only where none is found: "bild." has nothing after its dot, and the leading dot of
    // ".tif" does not start an ending.
    const SCase cases[] = {
        {"/x/bild.tif", 3, "/x/bild_01.tif", "/x/bild_03.tif"},
        {"/x/bild.tiff", 9, "/x/bild_01.tiff", "/x/bild_09.tiff"},
        // Everything before the name's last dot is the base.
        {"/x/a.b.c.tiff", 5, "/x/a.b.c_01.tiff", "/x/a.b.c_05.tiff"},
        // A dot in a folder's name is no ending: the filter's ending is added.
        {"/home/u/my.photos/bild", 3, "/home/u/my.photos/bild_01.tiff", "/home/u/my.photos/bild_03.tiff"},
        {"/x/.tif", 3, "/x/.tif_01.tiff", "/x/.tif_03.tiff"},
        {"/x/bild.", 3, "/x/bild_01.tiff", "/x/bild_03.tiff"},
        {"/x/", 3, "", ""},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.chosen);
        const QStringList names = ESE::FileNames(QString::fromUtf8(c.chosen), QStringLiteral("tiff"), c.images);
        if (!*c.first) {
            EXPECT_TRUE(names.isEmpty());
            continue;
        }
        ASSERT_EQ(names.size(), c.images);
        EXPECT_EQ(names.first().toStdString(), c.first);
        EXPECT_EQ(names.last().toStdString(), c.last);
        // The chosen name itself is never one of the results, since each of them carries a number.
        EXPECT_FALSE(names.contains(QString::fromUtf8(c.chosen)));
    }
}

TEST(ExposureSeriesExport, ExponentsRunFromDarkToBright)
{
    // An exponent is 2 to the power of minus the EV step, so -2 EV gives 4 and +2 EV gives 0.25.
    // Powers of two are exact in a float, which allows the comparison without a tolerance.
    const std::vector<std::vector<float>> expected = {
        {4, 1, 0.25f}, {4, 2, 1, 0.5f, 0.25f}, {16, 8, 4, 2, 1, 0.5f, 0.25f, 0.125f, 0.0625f}};
    const char *buttons[] = {"Drei (-2, 0 EV, +2)", "Fünf (-2 .. 0 EV .. +2)", "Neun (-4 .. 0 EV .. +4)"};
    for (int i = 0; i < ESE::kChoiceCount; ++i) {
        EXPECT_EQ(ESE::Exponents(ESE::kCountChoices[i]), expected[size_t(i)]);
        EXPECT_STREQ(ESE::kCountChoices[i].button, buttons[i]);
    }
}

TEST(ExposureSeriesExport, TheCurveTableIsTheSinglePrecisionPowerCurve)
{
    std::vector<unsigned short> table;
    for (const float e : {16.0f, 4.0f, 1.0f, 0.25f, 0.0625f}) {
        SCOPED_TRACE(e);
        ESE::FillCurveTable(e, table);
        ASSERT_EQ(table.size(), 65536u);
        // 0 and 1 stay the same under every positive exponent, so black and full white must come
        // out unchanged on each curve.
        EXPECT_EQ(table[0], 0);
        EXPECT_EQ(table[65535], 65535);
        for (int i = 1; i < 65535; i += 97) {
            const double exact = 65535.0 * std::pow(i / 65535.0, double(e));
            // The 1 allows for the step to a whole number, and the relative part for single
            // precision. Near 65535 the two together allow about 1.66.
            EXPECT_NEAR(table[size_t(i)], exact, 1.0 + exact * 1e-5) << i;
            // On values between 0 and 1 an exponent above 1 darkens and one below 1 brightens, so
            // no entry may cross the diagonal.
            if (e > 1.0f) {
                EXPECT_LE(table[size_t(i)], i);
            } else if (e < 1.0f) {
                EXPECT_GE(table[size_t(i)], i);
            }
        }
    }
    // With exponent 1, 512 values come out one lower, 257 among them.
    ESE::FillCurveTable(1.0f, table);
    int lower = 0;
    for (int i = 0; i < 65536; ++i) {
        // Together the two checks allow only i or i - 1. The sum is computed as int, so adding 1
        // to 65535 does not wrap.
        ASSERT_GE(table[size_t(i)] + 1, i);
        ASSERT_LE(table[size_t(i)], i);
        lower += table[size_t(i)] != i;
    }
    EXPECT_EQ(lower, 512);
    EXPECT_EQ(table[257], 256);
}

class ExposureSeriesWriteTest : public ::testing::Test
{
protected:
    static constexpr int kWidth = 7;
    static constexpr int kHeight = 5;
    // Three values for each pixel give 7 * 5 * 3 = 105 values, or 210 bytes a file.
    static constexpr size_t kValues = size_t(kWidth) * kHeight * 3;

    void SetUp() override
    {
        ASSERT_TRUE(m_Folder.isValid());
        // The factor is odd, so no two of the 105 values are equal, and they spread over the whole
        // range: index 35 gives 65485, and index 36 wraps round to 1820.
        for (size_t i = 0; i < kValues; ++i)
            m_Source[i] = static_cast<unsigned short>(i * 1871 % 65536);
    }
    // Hidden files are listed as well, so a leftover with a hidden name would also be counted.
    QStringList Files() const { return QDir(m_Folder.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir m_Folder;
    unsigned short m_Source[kValues];
};

TEST_F(ExposureSeriesWriteTest, EveryFileHoldsItsCurveOfTheSource)
{
    const ESE::SCountChoice &nine = ESE::kCountChoices[2];
    const QStringList names = ESE::FileNames(m_Folder.filePath(QStringLiteral("bild.tiff")), {}, nine.images);
    std::vector<int> reported;
    ASSERT_EQ(ESE::Write(m_Source, kWidth, kHeight, nine, names, RawWriter(kValues),
                         [&reported](int k) { reported.push_back(k); }),
              ESE::EWriteResult::eWritten);
    // The callback runs once for each file, in order and counted from 1.
    EXPECT_EQ(reported, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(Files().size(), 9) << Files().join(QLatin1Char(' ')).toStdString();
    const std::vector<float> exponents = ESE::Exponents(nine);
    std::vector<unsigned short> table;
    for (int k = 0; k < nine.images; ++k) {
        SCOPED_TRACE(k);
        ESE::FillCurveTable(exponents[size_t(k)], table);
        const QByteArray bytes = ReadBytes(names[k]);
        // The size has to be right before the copy below, which takes its length from the file and
        // would otherwise run past the vector.
        ASSERT_EQ(size_t(bytes.size()), kValues * 2);
        std::vector<unsigned short> written(kValues);
        std::memcpy(written.data(), bytes.constData(), size_t(bytes.size()));
        for (size_t i = 0; i < kValues; ++i)
            ASSERT_EQ(written[i], table[m_Source[i]]) << i;
    }
}

// A full disk at any file of the series: none of its files is written, the
// files that were there stay byte for byte, and no staged file is left.
TEST_F(ExposureSeriesWriteTest, AFailedWriteLeavesEveryFileAsItWas)
{
    const ESE::SCountChoice &five = ESE::kCountChoices[1];
    const QStringList names = ESE::FileNames(m_Folder.filePath(QStringLiteral("bild.tiff")), {}, five.images);
    const QByteArray old("an earlier picture");
    ASSERT_TRUE(StagedFile::Save(names[1], old));
    const qint64 fileBytes = qint64(kValues * 2);
    for (const qint64 bytesFree : {qint64(0), fileBytes - 1, fileBytes, 3 * fileBytes + 5, 5 * fileBytes - 1}) {
        SCOPED_TRACE(bytesFree);
        QString failed;
        {
            // The simulated full disk lasts only for this block, so the later write with room for
            // everything is not affected.
            const auto full = CStagedFileFault::DiskFull(bytesFree);
            EXPECT_EQ(ESE::Write(m_Source, kWidth, kHeight, five, names, RawWriter(kValues), {}, &failed),
                      ESE::EWriteResult::eWriteFailed);
        }
        // Whole files that fit come before the failing one. With 210 bytes a file, 209 free bytes
        // fail at index 0, 210 at index 1, 635 at index 3 and 1049 at index 4.
        EXPECT_EQ(failed, names[int(bytesFree / fileBytes)]);
        // Each failed attempt must leave just the earlier file, which is also what lets the cases
        // share one folder.
        EXPECT_EQ(Files(), QStringList{QStringLiteral("bild_02.tiff")});
        EXPECT_EQ(ReadBytes(names[1]), old);
    }
    // With room for all, the old one is replaced.
    ASSERT_EQ(ESE::Write(m_Source, kWidth, kHeight, five, names, RawWriter(kValues), {}), ESE::EWriteResult::eWritten);
    EXPECT_EQ(Files().size(), 5);
    EXPECT_NE(ReadBytes(names[1]), old);
}

TEST_F(ExposureSeriesWriteTest, ExistingFilesAreFoundBeforeAnythingIsWritten)
{
    const QStringList names = ESE::FileNames(m_Folder.filePath(QStringLiteral("bild.tif")), {}, 3);
    EXPECT_TRUE(ESE::ExistingFiles(names).isEmpty());
    ASSERT_TRUE(StagedFile::Save(names[2], "x"));
    // The link's target does not exist, and QFile::exists reports false for such a link. The
    // search has to count the link itself as a taken name.
    ASSERT_TRUE(QFile::link(m_Folder.filePath(QStringLiteral("nowhere")), names[0]));
    EXPECT_EQ(ESE::ExistingFiles(names), (QStringList{names[0], names[2]}));
}

TEST_F(ExposureSeriesWriteTest, WithoutAPictureNothingIsWritten)
{
    const QStringList names = ESE::FileNames(m_Folder.filePath(QStringLiteral("bild.tif")), {}, 3);
    EXPECT_EQ(ESE::Write(nullptr, kWidth, kHeight, ESE::kCountChoices[0], names, RawWriter(kValues), {}),
              ESE::EWriteResult::eWriteFailed);
    // A width of 0 is refused in the same way as a missing picture, even though the source pointer
    // is valid.
    EXPECT_EQ(ESE::Write(m_Source, 0, kHeight, ESE::kCountChoices[0], names, RawWriter(kValues), {}),
              ESE::EWriteResult::eWriteFailed);
    EXPECT_TRUE(Files().isEmpty());
}

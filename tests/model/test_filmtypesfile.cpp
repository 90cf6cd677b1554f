// The shipped film-type file: it must read as the post-processing dock reads
// it, and every film look must stay within the ranges its operators accept.

#include "tests/model/filmtypefixtures.h"

#include <QtCore/QString>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace
{
using namespace filmtypes;

// A record field, the range its operator accepts and its neutral value (the
// value at which the film look leaves the picture alone).
struct SField
{
    const char *name;
    double low;
    double high;
    double neutral;
};

void PrintTo(const SField &field, std::ostream *os)
{
    *os << field.name;
}

// In record order. The gradation keeps its curve within 0..1; the vignette is
// signed (below 0 darkens the corners); the colourize colour and the black and
// white points are used unscaled.
const SField kFields[] = {
    {"gradation", -0.2, 0.2, 0.0},    {"brightness", 0.0, 1.0, 0.5},    {"contrast", 0.0, 1.0, 0.5},
    {"denoisesharp", -1.0, 1.0, 0.0}, {"saturation", 0.0, 1.0, 0.5},    {"temperature", 0.0, 1.0, 0.36},
    {"grainstrength", 0.0, 1.0, 0.2}, {"grainsize", 0.0, 1.0, 0.1},     {"pal_red", 0.0, 1.0, 0.5},
    {"pal_ora", 0.0, 1.0, 0.5},       {"pal_yel", 0.0, 1.0, 0.5},       {"pal_grn", 0.0, 1.0, 0.5},
    {"pal_cya", 0.0, 1.0, 0.5},       {"pal_blu", 0.0, 1.0, 0.5},       {"pal_pur", 0.0, 1.0, 0.5},
    {"pal_mag", 0.0, 1.0, 0.5},       {"infrared", 0.0, 1.0, 0.0},      {"colorize_i", 0.0, 1.0, 0.0},
    {"colorize_r", 0.0, 1.0, 1.0},    {"colorize_g", 0.0, 1.0, 1.0},    {"colorize_b", 0.0, 1.0, 1.0},
    {"aura", 0.0, 1.0, 0.0},          {"vignette", -1.0, 1.0, 0.0},     {"blackpoint", 0.0, 0.5, 0.0},
    {"whitepoint", 0.5, 1.0, 1.0},
};

double Value(const SElement &e, const char *field, bool *ok)
{
    auto it = e.attributes.find(field);
    if (it == e.attributes.end()) {
        *ok = false;
        return 0.0;
    }
    // QString::toDouble reads the C locale's "." whatever the user's locale.
    return it->second.toDouble(ok);
}

TEST(FilmTypesFile, ParsesAsOneDocumentOfOperatorElements)
{
    const SFilmFile &file = ShippedFile();
    ASSERT_TRUE(file.error.isEmpty()) << file.error.toStdString();
    EXPECT_EQ(file.rootName, QStringLiteral("filmtypes"));
    EXPECT_EQ(file.skipped, 0) << "every shipped film look should be listed";
    const std::vector<const SElement *> records = FilmTypes();
    EXPECT_GE(records.size(), 12u);
    EXPECT_LE(records.size(), static_cast<size_t>(kMaxFilmTypes));
}

TEST(FilmTypesFile, FirstEntryIsTheNeutralOneAndNamesAreDistinct)
{
    const std::vector<const SElement *> records = FilmTypes();
    ASSERT_FALSE(records.empty());
    // Film type 0 applies nothing, so its row should say so with neutral values.
    for (const SField &field : kFields) {
        bool ok = false;
        EXPECT_DOUBLE_EQ(Value(*records.front(), field.name, &ok), field.neutral) << field.name;
        EXPECT_TRUE(ok) << field.name;
    }
    std::set<QString> names;
    for (const SElement *e : records) {
        EXPECT_FALSE(e->Name().trimmed().isEmpty()) << "line " << e->line;
        EXPECT_TRUE(names.insert(e->Name()).second) << "duplicate name " << e->Name().toStdString();
    }
}

TEST(FilmTypesFile, EveryFilmLookChangesThePicture)
{
    const std::vector<const SElement *> records = FilmTypes();
    for (size_t i = 1; i < records.size(); ++i) {
        int changed = 0;
        for (const SField &field : kFields) {
            if (std::string(field.name) == "grainstrength" || std::string(field.name) == "grainsize" ||
                std::string(field.name).rfind("colorize_", 0) == 0)
                continue;
            bool ok = false;
            changed += std::abs(Value(*records[i], field.name, &ok) - field.neutral) >= 0.001;
        }
        EXPECT_GT(changed, 0) << records[i]->Name().toStdString();
    }
}

TEST(FilmTypesFile, BlackPointLiesBelowWhitePoint)
{
    for (const SElement *e : FilmTypes()) {
        bool okBlack = false, okWhite = false;
        EXPECT_LT(Value(*e, "blackpoint", &okBlack), Value(*e, "whitepoint", &okWhite))
            << e->Name().toStdString();
    }
}

TEST(FilmTypesFile, SeparatorsSplitTheListButNeverLead)
{
    const std::vector<SElement> &taken = ShippedFile().taken;
    ASSERT_FALSE(taken.empty());
    EXPECT_FALSE(taken.front().IsSeparator());
    for (size_t i = 1; i < taken.size(); ++i)
        EXPECT_FALSE(taken[i].IsSeparator() && taken[i - 1].IsSeparator()) << "line " << taken[i].line;
    EXPECT_FALSE(taken.back().IsSeparator());
}

// The pipeline takes a film type's values by record position: the table
// above, the attribute names and the record must agree on the order, and a
// missing attribute takes the neutral value of the table above.
TEST(FilmTypesFile, RecordsHoldTheAttributesInRecordOrder)
{
    ASSERT_EQ(std::size(kFields), static_cast<size_t>(SFilmTypeRecord::eFieldCount));
    for (int i = 0; i < SFilmTypeRecord::eFieldCount; ++i) {
        EXPECT_STREQ(kFields[i].name, kFilmTypeFields[i].attribute) << i;
        EXPECT_FLOAT_EQ(kFilmTypeFields[i].neutral, static_cast<float>(kFields[i].neutral)) << kFields[i].name;
    }
    SElement bare;
    bare.attributes["whitepoint"] = QStringLiteral("bright");
    bare.attributes["brightness"] = QString();
    const SFilmTypeRecord neutral = bare.Record();
    for (int i = 0; i < SFilmTypeRecord::eFieldCount; ++i)
        EXPECT_FLOAT_EQ(neutral.values[static_cast<size_t>(i)], static_cast<float>(kFields[i].neutral))
            << kFields[i].name;
    for (const SElement *e : FilmTypes()) {
        const SFilmTypeRecord record = e->Record();
        for (int i = 0; i < SFilmTypeRecord::eFieldCount; ++i) {
            bool ok = false;
            EXPECT_FLOAT_EQ(record.values[static_cast<size_t>(i)], static_cast<float>(Value(*e, kFields[i].name, &ok)))
                << e->Name().toStdString() << ": " << kFields[i].name;
        }
    }
}

class FilmTypeField : public ::testing::TestWithParam<SField>
{
};

TEST_P(FilmTypeField, PresentAndWithinRangeInEveryRecord)
{
    const SField &field = GetParam();
    for (const SElement *e : FilmTypes()) {
        bool ok = false;
        const double v = Value(*e, field.name, &ok);
        ASSERT_TRUE(ok) << e->Name().toStdString() << ": " << field.name << " missing or unreadable";
        EXPECT_GE(v, field.low) << e->Name().toStdString();
        EXPECT_LE(v, field.high) << e->Name().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Record, FilmTypeField, ::testing::ValuesIn(kFields),
                         [](const ::testing::TestParamInfo<SField> &info) { return std::string(info.param.name); });

} // namespace

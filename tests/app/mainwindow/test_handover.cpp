// The hand-over file a host's filter plug-in writes: reading it as the
// plug-in writes it, and refusing what no plug-in writes.
#include "model/handoverfile.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <string>
#include <vector>

namespace {

// A real 16-bit binary PPM of 3 x 2 pixels, as the plug-in hands it over.
QByteArray SixteenBitPpm()
{
    // The header takes 13 bytes. The 18 samples (3 x 2 pixels, three channels) follow at two bytes
    // each, so the whole picture has 49 bytes.
    QByteArray data("P6\n3 2\n65535\n");
    for (int i = 0; i < 3 * 2 * 3; ++i) {
        const int value = i * 3000;
        // A PPM with a maximum above 255 stores each sample with its high byte first. The last
        // sample is 17 * 3000 = 51000, or 0xC738, and goes out as C7, then 38. Swapping the two
        // appends would give a picture of the same size with wrong values.
        data.append(static_cast<char>(value >> 8));
        data.append(static_cast<char>(value & 0xff));
    }
    return data;
}

// WriteOnly empties an existing file, so a second call with the same path replaces the first
// content. The result is false when the file does not open or takes fewer bytes than given. The
// file is closed on return, so a reader may open it at once.
bool WriteFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// XML character data as the plug-in writes it.
QByteArray Escaped(const QString &text)
{
    // Quotes need no escape in character data, so they are turned back. The ampersand is escaped
    // as well, so a literal "&quot;" in the text has become "&amp;quot;" and the replacement does
    // not touch it. "acutix & filter" comes out as "acutix &amp; filter".
    return text.toHtmlEscaped().replace(QLatin1String("&quot;"), QLatin1String("\"")).toUtf8();
}

// The thirteen CRLF-ended lines the filter writes.
QByteArray FilterFile(const QString &folder, const QByteArray &count = "1", const QByteArray &image = "Unknown.ppm",
                      const QByteArray &exportImage = "Unknown_Processed.ppm")
{
    // One folder serves as import and export path. It is escaped here, while count, image and
    // exportImage go in as given, so a caller passing markup characters there must escape them
    // itself.
    const QByteArray f = Escaped(folder);
    // The order matters to the reader: a picture named before the import path is refused, and
    // without a count before them only the first picture is taken.
    const QList<QByteArray> lines = {
        "<?xml version=\"1.0\"?>",
        "<General>",
        "<SourceApplication>Photoshop</SourceApplication>",
        "<PluginType>FILTER</PluginType>",
        "<ImageCount>" + count + "</ImageCount>",
        "<ImportPath>" + f + "</ImportPath>",
        "<SourcePath>NA</SourcePath>",
        "<ImageList>",
        "<Image0000>" + image + "</Image0000>",
        "</ImageList>",
        "<ExportPath>" + f + "</ExportPath>",
        "<ExportImage>" + exportImage + "</ExportImage>",
        "</General>",
    };
    QByteArray data;
    // The last line gets its CRLF too, which makes thirteen line ends for thirteen lines.
    for (const QByteArray &line : lines)
        data += line + "\r\n";
    return data;
}

// Each test gets a fresh exchange folder holding a real picture. The hand-over file goes next to
// it, so import path, export path and Data.lif share one folder.
class HandOverFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running, so the tests can rely on the
        // folder and the picture being there.
        ASSERT_TRUE(m_Dir.isValid());
        // A folder name with an ampersand and non-ASCII letters, as a
        // temporary folder may well have.
        m_Folder = m_Dir.filePath(QStringLiteral("acutix & filter Übergabe"));
        ASSERT_TRUE(QDir().mkpath(m_Folder));
        // Besides being the picture handed over, this file serves the hostile table as a path that
        // exists but is no folder.
        ASSERT_TRUE(WriteFile(m_Folder + QStringLiteral("/Unknown.ppm"), SixteenBitPpm()));
    }

    // EXPECT is used because ASSERT cannot stand in a function that returns a value. The file name
    // is fixed, so a second call within a test replaces the first hand-over file.
    QString WriteHandOver(const QByteArray &data)
    {
        const QString path = m_Folder + QStringLiteral("/Data.lif");
        EXPECT_TRUE(WriteFile(path, data));
        return path;
    }

    // Removes the folder and its content when the fixture goes.
    QTemporaryDir m_Dir;
    // A subfolder of m_Dir, not m_Dir itself, so that "%F/.." is also an existing folder belonging
    // to this test.
    QString m_Folder;
};

TEST_F(HandOverFileTest, TheFilterFileReadsBackAsWritten)
{
    const QByteArray data = FilterFile(m_Folder);
    // Checks the fixture before the reader: the tests below cut and replace parts of this text and
    // depend on its shape.
    ASSERT_EQ(data.count("\r\n"), 13);
    const SHandOverFile file = ReadHandOverFile(WriteHandOver(data));

    EXPECT_TRUE(file.accepted()) << file.refusal.toStdString();
    EXPECT_FALSE(file.invalidToken);
    EXPECT_EQ(file.sourceApplication, QStringLiteral("Photoshop"));
    EXPECT_EQ(file.pluginType, QStringLiteral("FILTER"));
    EXPECT_EQ(file.imageCount, 1);
    // The path comes back with its entity and its UTF-8 letters decoded and without a trailing
    // slash, unlike sourcePath, which gains one.
    EXPECT_EQ(file.importPath, m_Folder);
    EXPECT_EQ(file.exportPath, m_Folder);
    EXPECT_EQ(file.exportImage, QStringLiteral("Unknown_Processed.ppm"));
    // "NA" is the plug-in's word for no source folder and must not come through as a path.
    EXPECT_TRUE(file.sourcePath.isEmpty());
    // ASSERT, because front() on an empty list is undefined.
    ASSERT_EQ(file.images.size(), 1);
    EXPECT_EQ(file.images.front(), m_Folder + QStringLiteral("/Unknown.ppm"));
    // The target is accepted although no such file exists yet; what must exist is its folder.
    EXPECT_EQ(file.exportTarget(), m_Folder + QStringLiteral("/Unknown_Processed.ppm"));

    // The picture it names is the plug-in's 16-bit PPM.
    QFile picture(file.images.front());
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    EXPECT_TRUE(picture.readAll().startsWith("P6\n3 2\n65535\n"));
}

// One row of the count table. The name becomes part of the test's name, so it may hold letters,
// digits and underscores but no spaces. FilterFile() writes a single picture element, hence
// expectedImages is at most 1.
struct SCountCase
{
    const char *name;
    QByteArray count;
    bool accepted;
    int expectedCount;
    int expectedImages;
};

class HandOverCountTable : public HandOverFileTest, public ::testing::WithParamInterface<SCountCase>
{
};

TEST_P(HandOverCountTable, CountsAreBounded)
{
    const SCountCase &c = GetParam();
    // Parses the bytes directly without a Data.lif, but the folder named in them still exists
    // through SetUp.
    const SHandOverFile file = ParseHandOverFile(FilterFile(m_Folder, c.count));
    EXPECT_EQ(file.accepted(), c.accepted) << file.refusal.toStdString();
    EXPECT_EQ(file.imageCount, c.expectedCount);
    EXPECT_EQ(file.images.size(), c.expectedImages);
}

// Counts from 0 to 9999 are accepted. The count is an upper limit and no promise: 9999 with one
// picture element gives one picture. Text that gives no number, including one too long for 64
// bits, counts as 0 and names no picture but is no refusal. 2000000000 does fit an int, so it is
// the limit that refuses it and not the conversion.
INSTANTIATE_TEST_SUITE_P(
    Counts, HandOverCountTable,
    ::testing::Values(SCountCase{"one", "1", true, 1, 1}, SCountCase{"zero", "0", true, 0, 0},
                      SCountCase{"no_number", "x", true, 0, 0}, SCountCase{"empty", "", true, 0, 0},
                      SCountCase{"largest", "9999", true, 9999, 1},
                      SCountCase{"negative", "-1", false, 0, 0},
                      SCountCase{"one_too_many", "10000", false, 0, 0},
                      SCountCase{"two_billion", "2000000000", false, 0, 0},
                      SCountCase{"beyond_64_bit", "99999999999999999999999", true, 0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// One hand-over text that must be refused as a whole.
struct SHostileCase
{
    const char *name;
    QByteArray data;  // "%F" stands for the exchange folder
};

class HandOverHostileTable : public HandOverFileTest, public ::testing::WithParamInterface<SHostileCase>
{
};

TEST_P(HandOverHostileTable, IsRefusedAndNamesNoPicture)
{
    // The table is built before any fixture exists and cannot know the folder, so "%F" is filled
    // in here. The path is escaped, since its bare ampersand would break the XML and the case
    // would fail for the wrong reason.
    QByteArray data = GetParam().data;
    data.replace("%F", Escaped(m_Folder));
    const SHandOverFile file = ReadHandOverFile(WriteHandOver(data));
    EXPECT_FALSE(file.accepted());
    EXPECT_FALSE(file.refusal.isEmpty());
    // Several cases name the good Unknown.ppm before the faulty part, so a refusal also has to
    // drop pictures already read.
    EXPECT_TRUE(file.images.isEmpty());
}

// Ends with a count of 1 and a known folder, so the picture element that follows is judged by its
// own content. The cases about order write their own beginning instead.
const QByteArray kHead = "<?xml version=\"1.0\"?>\r\n<General>\r\n<PluginType>FILTER</PluginType>\r\n"
                         "<ImageCount>1</ImageCount>\r\n<ImportPath>%F</ImportPath>\r\n";
// A valid export pair. Cases about the export leave it out and write their own, so that each text
// has one fault.
const QByteArray kExport = "<ExportPath>%F</ExportPath>\r\n<ExportImage>Unknown_Processed.ppm</ExportImage>\r\n";
const QByteArray kTail = "</General>\r\n";

// In "export_target_is_a_folder" the path "%F/.." plus the folder's own name leads back to the
// exchange folder, so the target exists as a directory. "filter_without_export" depends on the
// plug-in type FILTER in kHead; a file without that type may lack an export. The rich text cases
// bring markup in as elements, entities and CDATA, and all three must be refused.
INSTANTIATE_TEST_SUITE_P(
    Hostile, HandOverHostileTable,
    ::testing::Values(
        SHostileCase{"image_climbs_out", kHead + "<Image0000>../../etc/passwd</Image0000>" + kExport + kTail},
        SHostileCase{"image_absolute", kHead + "<Image0000>/etc/passwd</Image0000>" + kExport + kTail},
        SHostileCase{"image_backslash", kHead + "<Image0000>..\\secret.ppm</Image0000>" + kExport + kTail},
        SHostileCase{"image_dot_dot", kHead + "<Image0000>..</Image0000>" + kExport + kTail},
        SHostileCase{"image_empty", kHead + "<Image0000></Image0000>" + kExport + kTail},
        SHostileCase{"image_before_folder",
                     "<General><ImageCount>1</ImageCount><Image0000>Unknown.ppm</Image0000>"
                     "<ImportPath>%F</ImportPath>" + kExport + kTail},
        SHostileCase{"import_path_relative",
                     "<General><ImageCount>1</ImageCount><ImportPath>acutixfilter</ImportPath>"
                     "<Image0000>Unknown.ppm</Image0000>" + kExport + kTail},
        SHostileCase{"more_images_than_count",
                     kHead + "<Image0000>Unknown.ppm</Image0000><Image0000>Unknown.ppm</Image0000>" + kExport + kTail},
        SHostileCase{"export_climbs_out", kHead + "<Image0000>Unknown.ppm</Image0000><ExportPath>%F</ExportPath>"
                                                  "<ExportImage>../../.bashrc</ExportImage>" + kTail},
        SHostileCase{"export_into_subfolder", kHead + "<Image0000>Unknown.ppm</Image0000><ExportPath>%F</ExportPath>"
                                                      "<ExportImage>sub/x.ppm</ExportImage>" + kTail},
        SHostileCase{"export_folder_relative", kHead + "<Image0000>Unknown.ppm</Image0000><ExportPath>tmp</ExportPath>"
                                                       "<ExportImage>x.ppm</ExportImage>" + kTail},
        SHostileCase{"export_folder_missing",
                     kHead + "<Image0000>Unknown.ppm</Image0000><ExportPath>%F/not there</ExportPath>"
                             "<ExportImage>x.ppm</ExportImage>" + kTail},
        SHostileCase{"export_folder_is_a_file",
                     kHead + "<Image0000>Unknown.ppm</Image0000><ExportPath>%F/Unknown.ppm</ExportPath>"
                             "<ExportImage>x.ppm</ExportImage>" + kTail},
        SHostileCase{"export_target_is_a_folder",
                     kHead + "<Image0000>Unknown.ppm</Image0000><ExportPath>%F/..</ExportPath>"
                             "<ExportImage>acutix &amp; filter Übergabe</ExportImage>" + kTail},
        SHostileCase{"filter_without_export", kHead + "<Image0000>Unknown.ppm</Image0000>" + kTail},
        SHostileCase{"source_folder_missing",
                     kHead + "<SourcePath>/no/such/folder</SourcePath><Image0000>Unknown.ppm</Image0000>" + kExport +
                         kTail},
        SHostileCase{"rich_text_element", kHead + "<Image0000><b>Unknown.ppm</b></Image0000>" + kExport + kTail},
        SHostileCase{"rich_text_entities",
                     kHead + "<Image0000>&lt;img src=x&gt;Unknown.ppm</Image0000>" + kExport + kTail},
        SHostileCase{"rich_text_cdata",
                     kHead + "<Image0000><![CDATA[<i>Unknown.ppm</i>]]></Image0000>" + kExport + kTail},
        SHostileCase{"line_break_in_name", kHead + "<Image0000>Unknown&#10;.ppm</Image0000>" + kExport + kTail},
        SHostileCase{"rich_application",
                     "<General><SourceApplication><a href=\"x\">Photoshop</a></SourceApplication>" + kTail}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(HandOverFileTest, ElementsCountInDocumentOrderWhereverTheyStand)
{
    // With a count of 3 the numbers 0 to 2 are valid. Image0002 and Image0000 are taken, Image0003
    // is past the range, and Image00001 has five digits. The last two are passed over without a
    // refusal. The root is not called General and one picture lies a level deeper, which makes no
    // difference.
    const QByteArray data = "<Outer><ImportPath>" + Escaped(m_Folder) +
                            "</ImportPath><ImageCount>3</ImageCount><Deep><Image0002>c.ppm</Image0002></Deep>"
                            "<Image0000>a.ppm</Image0000><Image0003>d.ppm</Image0003><Image00001>e.ppm</Image00001>"
                            "<SourceApplication>  Lightroom  </SourceApplication></Outer>";
    const SHandOverFile file = ParseHandOverFile(data);
    EXPECT_TRUE(file.accepted()) << file.refusal.toStdString();
    // The list follows the document and not the numbers, so c.ppm comes before a.ppm.
    EXPECT_EQ(file.images,
              QStringList({m_Folder + QStringLiteral("/c.ppm"), m_Folder + QStringLiteral("/a.ppm")}));
    EXPECT_EQ(file.sourceApplication, QStringLiteral("Lightroom"));
    // Without a plug-in type the missing export is no refusal, and the target stays empty.
    EXPECT_TRUE(file.exportTarget().isEmpty());
}

TEST_F(HandOverFileTest, BeforeTheCountOnlyTheFirstPictureCounts)
{
    // A missing count differs from a count of "0": here Image0000 is still taken and Image0001
    // passed over, while the explicit zero in the table above gives no picture at all.
    const QByteArray data = "<General><ImportPath>" + Escaped(m_Folder) +
                            "</ImportPath><Image0000>a.ppm</Image0000><Image0001>b.ppm</Image0001></General>";
    const SHandOverFile file = ParseHandOverFile(data);
    EXPECT_TRUE(file.accepted());
    EXPECT_EQ(file.images, QStringList{m_Folder + QStringLiteral("/a.ppm")});
}

TEST_F(HandOverFileTest, AnInvalidTokenEndsTheWalkAndKeepsWhatWasRead)
{
    QByteArray data = FilterFile(m_Folder);
    // Cut after the export elements, so all values are complete and just the closing tag is
    // missing. "<<" can start no valid XML token.
    data.truncate(data.indexOf("</General>"));
    data += "<<garbage";
    const SHandOverFile file = ParseHandOverFile(data);
    EXPECT_TRUE(file.invalidToken);
    EXPECT_TRUE(file.accepted()) << file.refusal.toStdString();
    EXPECT_EQ(file.images, QStringList{m_Folder + QStringLiteral("/Unknown.ppm")});
    EXPECT_EQ(file.exportImage, QStringLiteral("Unknown_Processed.ppm"));

    // Broken off before its export target, a filter file names nothing.
    QByteArray early = FilterFile(m_Folder);
    // Cut after the picture but before the export. The picture had been read, yet a FILTER file
    // without an export is refused and its list emptied.
    early.truncate(early.indexOf("</ImageList>"));
    early += "<<garbage";
    const SHandOverFile broken = ParseHandOverFile(early);
    EXPECT_TRUE(broken.invalidToken);
    EXPECT_FALSE(broken.accepted());
    EXPECT_TRUE(broken.images.isEmpty());
}

// One row for the source path: either the exchange folder, unknown when the table is built, or a
// fixed text.
struct SSourceCase
{
    const char *name;
    bool useFolder;   // the exchange folder itself
    QByteArray text;  // otherwise this text
    bool accepted;
};

class HandOverSourceTable : public HandOverFileTest, public ::testing::WithParamInterface<SSourceCase>
{
};

TEST_P(HandOverSourceTable, SourcePathIsNoneOrAnExistingFolder)
{
    const SSourceCase &c = GetParam();
    QByteArray data = FilterFile(m_Folder);
    // The search text must match FilterFile()'s line exactly. If that line is changed, nothing is
    // replaced and the cases run with "NA".
    data.replace("<SourcePath>NA</SourcePath>",
                 "<SourcePath>" + (c.useFolder ? Escaped(m_Folder) : c.text) + "</SourcePath>");
    const SHandOverFile file = ReadHandOverFile(WriteHandOver(data));
    EXPECT_EQ(file.accepted(), c.accepted) << file.refusal.toStdString();
    if (c.accepted) {
        // An existing folder comes back with a slash appended; "NA" gives an empty string.
        EXPECT_EQ(file.sourcePath, c.useFolder ? m_Folder + QStringLiteral("/") : QString());
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, HandOverSourceTable,
                         ::testing::Values(SSourceCase{"none", false, "NA", true},
                                           SSourceCase{"existing_folder", true, "", true},
                                           SSourceCase{"missing_folder", false, "/no/such/place", false},
                                           SSourceCase{"relative", false, "pictures", false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(HandOverFileTest, UnreadableOrEmptyFilesNameNoPicture)
{
    // A file that cannot be read is not refused, so accepted() alone does not tell whether there
    // is a picture; images has to be looked at too.
    const SHandOverFile missing = ReadHandOverFile(m_Folder + QStringLiteral("/missing.lif"));
    EXPECT_TRUE(missing.images.isEmpty());
    EXPECT_TRUE(missing.accepted());

    // The space after \x02 matters: a hex escape takes all hex digits that follow it.
    const SHandOverFile notXml = ReadHandOverFile(WriteHandOver("GIF89a\x01\x02 not xml at all"));
    EXPECT_TRUE(notXml.images.isEmpty());
    EXPECT_TRUE(notXml.invalidToken);
}

TEST_F(HandOverFileTest, AnOversizedFileIsNotRead)
{
    QByteArray data = FilterFile(m_Folder);
    // Spaces after the root element are valid XML, so the size is the one thing wrong with this
    // file: its text plus kMaxFileSize spaces is past the limit.
    data.append(QByteArray(SHandOverFile::kMaxFileSize, ' '));
    const SHandOverFile file = ReadHandOverFile(WriteHandOver(data));
    EXPECT_FALSE(file.accepted());
    EXPECT_TRUE(file.images.isEmpty());
}

} // namespace

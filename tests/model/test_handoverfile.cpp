// The hand-over file a host's filter plug-in writes: reading it as the
// plug-in writes it, and refusing what no plug-in writes.
#include "model/project/handoverfile.h"
#include "model/imagefile/imagefile.h"
#include "tests/model/imagefixtures.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A real 16-bit binary PPM of 3 x 2 pixels, as the plug-in hands it over.
QByteArray SixteenBitPpm()
{
    // A maximum sample value of 65535 makes a binary PPM store two bytes per sample. The 13-byte
    // header is followed by 3 x 2 pixels of three samples each, so 18 samples or 36 bytes, and the
    // whole file is 49 bytes long.
    QByteArray data("P6\n3 2\n65535\n");
    for (int i = 0; i < 3 * 2 * 3; ++i) {
        // The largest value is 17 * 3000 = 51000, which still fits in 16 bits. PPM stores the high
        // byte first: for i = 1 the value 3000 is 0x0BB8 and goes out as 0x0B, 0xB8. Swapping the
        // two appends would give a little-endian file that still has the right size.
        const int value = i * 3000;
        data.append(static_cast<char>(value >> 8));
        data.append(static_cast<char>(value & 0xff));
    }
    return data;
}

// XML character data as the plug-in writes it.
QByteArray Escaped(const QString &text)
{
    // Qt's escaping also turns double quotes into entities, which character data does not need, so
    // they are turned back. A folder text that itself contains "&quot;" survives this, because its
    // ampersand has already become "&amp;" and the search no longer matches. "acutix & filter"
    // becomes "acutix &amp; filter".
    return text.toHtmlEscaped().replace(QLatin1String("&quot;"), QLatin1String("\"")).toUtf8();
}

// The thirteen CRLF-ended lines the filter writes.
QByteArray FilterFile(const QString &folder, const QByteArray &count = "1", const QByteArray &image = "Unknown.ppm",
                      const QByteArray &exportImage = "Unknown_Processed.ppm")
{
    // The same folder goes into both ImportPath and ExportPath, as the plug-in reads and writes in
    // one exchange folder. Just the folder is escaped here; count, image and exportImage are
    // inserted as raw bytes, so a caller can plant markup or nonsense in them, but has to escape
    // an ordinary name itself if it needs it.
    const QByteArray f = Escaped(folder);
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
    // The line ends are added here and not in the list, so every line, the last one included, ends
    // in CRLF. The cut test relies on those two bytes after the closing tag.
    for (const QByteArray &line : lines)
        data += line + "\r\n";
    return data;
}

// A refused file hands out its reason and nothing else.
void ExpectNothingHandedOut(const SHandOverFile &file)
{
    // The checks do not stop at the first mismatch, so one run shows every field that leaked out
    // of a refused file. invalidToken is left to the callers, because a file can be refused for
    // damaged XML or for what well-formed XML says.
    EXPECT_FALSE(file.accepted());
    EXPECT_FALSE(file.refusal.isEmpty());
    EXPECT_TRUE(file.images.isEmpty());
    EXPECT_EQ(file.imageCount, 0);
    EXPECT_TRUE(file.sourceApplication.isEmpty());
    EXPECT_TRUE(file.pluginType.isEmpty());
    EXPECT_TRUE(file.importPath.isEmpty());
    EXPECT_TRUE(file.exportPath.isEmpty());
    EXPECT_TRUE(file.exportImage.isEmpty());
    EXPECT_TRUE(file.sourcePath.isEmpty());
    EXPECT_TRUE(file.exportTarget().isEmpty());
}

// A file that was taken carries everything the plug-in wrote.
void ExpectSameFile(const SHandOverFile &read, const SHandOverFile &full)
{
    // The caller must pass a full file that was itself accepted, since two refused files would
    // agree in their empty fields. The refusal text is printed on failure to show why a file
    // expected to pass did not.
    EXPECT_TRUE(read.accepted()) << read.refusal.toStdString();
    EXPECT_FALSE(read.invalidToken);
    EXPECT_EQ(read.sourceApplication, full.sourceApplication);
    EXPECT_EQ(read.pluginType, full.pluginType);
    EXPECT_EQ(read.imageCount, full.imageCount);
    EXPECT_EQ(read.importPath, full.importPath);
    EXPECT_EQ(read.exportPath, full.exportPath);
    EXPECT_EQ(read.exportImage, full.exportImage);
    EXPECT_EQ(read.sourcePath, full.sourcePath);
    EXPECT_EQ(read.images, full.images);
}

// A hand-over of two pictures as the export kind writes it: its elements in
// the filter's order, so that a file cut after its pictures names no export
// target that would be missed, and only the XML itself decides.
QByteArray TwoPictureFile(const QString &folder)
{
    // Apart from the plug-in type, the count and the second picture, this matches FilterFile line
    // by line. The damage table searches this text for its markers, so a change to an element here
    // must be carried over to the rows that look for it.
    const QByteArray f = Escaped(folder);
    const QList<QByteArray> lines = {
        "<?xml version=\"1.0\"?>",
        "<General>",
        "<SourceApplication>Photoshop</SourceApplication>",
        "<PluginType>EXPORT</PluginType>",
        "<ImageCount>2</ImageCount>",
        "<ImportPath>" + f + "</ImportPath>",
        "<SourcePath>NA</SourcePath>",
        "<ImageList>",
        "<Image0000>Unknown.ppm</Image0000>",
        "<Image0001>Second.ppm</Image0001>",
        "</ImageList>",
        "<ExportPath>" + f + "</ExportPath>",
        "<ExportImage>Unknown_Processed.ppm</ExportImage>",
        "</General>",
    };
    QByteArray data;
    for (const QByteArray &line : lines)
        data += line + "\r\n";
    return data;
}

// Each test gets a fresh fixture and therefore its own temporary directory. The exchange folder is
// a subfolder of it, which leaves room beside it for the folders and links that the export tests
// place outside the exchange folder but still under the directory that is cleaned up.
class HandOverFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Dir.isValid());
        // A folder name with an ampersand and non-ASCII letters, as a
        // temporary folder may well have.
        m_Folder = m_Dir.filePath(QStringLiteral("acutix & filter Übergabe"));
        ASSERT_TRUE(QDir().mkpath(m_Folder));
        // This is the one picture that really exists. Second.ppm from the two-picture file is
        // never created, yet that file is accepted, so a picture's name is checked without
        // requiring the picture to be on disk.
        ASSERT_TRUE(WriteBytes(m_Folder + QStringLiteral("/Unknown.ppm"), SixteenBitPpm()));
    }

    QString WriteHandOver(const QByteArray &data)
    {
        // The file has to lie inside m_Folder, because the folder that holds the hand-over file
        // decides where the result may go. Writing it elsewhere would make the ordinary export
        // path a refused one. A second call in the same test uses the same path again.
        const QString path = m_Folder + QStringLiteral("/Data.lif");
        // A fatal ASSERT needs a function returning void, so a failed write is merely recorded
        // here, and the test goes on with a path that may hold no file.
        EXPECT_TRUE(WriteBytes(path, data));
        return path;
    }

    QTemporaryDir m_Dir;
    QString m_Folder;
};

TEST_F(HandOverFileTest, TheFilterFileReadsBackAsWritten)
{
    const QByteArray data = FilterFile(m_Folder);
    // Guards the fixture itself: if a line is added to or lost from FilterFile, this test stops
    // here instead of comparing fields of a file that no longer has the plug-in's shape.
    ASSERT_EQ(data.count("\r\n"), 13);
    const SHandOverFile file = ReadHandOverFile(WriteHandOver(data));

    EXPECT_TRUE(file.accepted()) << file.refusal.toStdString();
    EXPECT_FALSE(file.invalidToken);
    EXPECT_EQ(file.sourceApplication, QStringLiteral("Photoshop"));
    EXPECT_EQ(file.pluginType, QStringLiteral("FILTER"));
    EXPECT_EQ(file.imageCount, 1);
    EXPECT_EQ(file.importPath, m_Folder);
    EXPECT_EQ(file.exportPath, m_Folder);
    EXPECT_EQ(file.exportImage, QStringLiteral("Unknown_Processed.ppm"));
    // The file says "NA" for its source path, which is read as no source folder and not as a
    // folder of that name.
    EXPECT_TRUE(file.sourcePath.isEmpty());
    ASSERT_EQ(file.images.size(), 1);
    EXPECT_EQ(file.images.front(), m_Folder + QStringLiteral("/Unknown.ppm"));
    // The target is the export folder and the export name joined by one slash, with the folder's
    // ampersand back in its unescaped form.
    EXPECT_EQ(file.exportTarget(), m_Folder + QStringLiteral("/Unknown_Processed.ppm"));

    // The picture it names is the plug-in's 16-bit PPM.
    QFile picture(file.images.front());
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    EXPECT_TRUE(picture.readAll().startsWith("P6\n3 2\n65535\n"));
}

struct SCountCase
{
    const char *name;
    QByteArray count;
    bool accepted;
    // For a refused row both expected numbers are 0, because a refusal also clears the count that
    // was written in the file.
    int expectedCount;
    int expectedImages;
};

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base. The other tables below are
// built in the same way and run the fixture's SetUp for each row.
class HandOverCountTable : public HandOverFileTest, public ::testing::WithParamInterface<SCountCase>
{
};

TEST_P(HandOverCountTable, CountsAreBounded)
{
    const SCountCase &c = GetParam();
    // The bytes go straight to the parser without a file on disk, so the outcome depends on the
    // count text alone; the picture list stays at one entry for every row.
    const SHandOverFile file = ParseHandOverFile(FilterFile(m_Folder, c.count));
    EXPECT_EQ(file.accepted(), c.accepted) << file.refusal.toStdString();
    EXPECT_EQ(file.imageCount, c.expectedCount);
    EXPECT_EQ(file.images.size(), c.expectedImages);
}

// The row names become part of the test names, which is why they use letters, digits and
// underscores and must be unique within a table. The numeric rows step through the integer sizes:
// 2000000000 still fits a signed 32-bit integer, while the 23 nines exceed even 64 bits, whose
// unsigned maximum is about 1.8e19.
INSTANTIATE_TEST_SUITE_P(
    Counts, HandOverCountTable,
    // The file's one picture must be exactly what the count says: a count
    // of 0 (or none) beside it, or 9999 with one picture, is a lie.
    ::testing::Values(SCountCase{"one", "1", true, 1, 1}, SCountCase{"zero", "0", false, 0, 0},
                      SCountCase{"no_number", "x", false, 0, 0}, SCountCase{"empty", "", false, 0, 0},
                      SCountCase{"largest", "9999", false, 0, 0},
                      SCountCase{"negative", "-1", false, 0, 0},
                      SCountCase{"one_too_many", "10000", false, 0, 0},
                      SCountCase{"two_billion", "2000000000", false, 0, 0},
                      SCountCase{"beyond_64_bit", "99999999999999999999999", false, 0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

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
    QByteArray data = GetParam().data;
    // The rows are built before any fixture exists, so they cannot know the temporary folder and
    // carry a placeholder instead. The folder is inserted in escaped form, as its ampersand would
    // otherwise make the XML malformed and the row would be refused for that reason.
    data.replace("%F", Escaped(m_Folder));
    ExpectNothingHandedOut(ReadHandOverFile(WriteHandOver(data)));
}

// Opens the General element that kTail closes. The XML declaration with its CRLF is exactly 23
// bytes, and the document_type row drops it with mid(23) to put a DOCTYPE between declaration and
// root; a change to the first line must be matched there.
const QByteArray kHead = "<?xml version=\"1.0\"?>\r\n<General>\r\n<PluginType>FILTER</PluginType>\r\n"
                         "<ImageCount>1</ImageCount>\r\n<ImportPath>%F</ImportPath>\r\n";
// Rows that try out a bad export folder or name write their own export elements in place of this
// one, because a repeated export element would be a further reason for refusal.
const QByteArray kExport = "<ExportPath>%F</ExportPath>\r\n<ExportImage>Unknown_Processed.ppm</ExportImage>\r\n";
const QByteArray kTail = "</General>\r\n";

// In entity_expansion, entity a has 16 characters and each following entity repeats the one before
// it eight times: 128, 1024, 8192, 65536 and finally 524288 characters for f, from a few hundred
// bytes of input. In image_missing_from_the_list the count of 2 matches the two pictures, but
// their numbers are 0000 and 0002, so comparing totals alone would not catch it. In two_lists the
// total and the numbering both fit, and just the split into two lists is wrong.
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
                     "<General><SourceApplication><a href=\"x\">Photoshop</a></SourceApplication>" + kTail},
        SHostileCase{"picture_twice", "<General><ImageCount>2</ImageCount><ImportPath>%F</ImportPath>"
                                      "<Image0000>Unknown.ppm</Image0000><Image0000>Unknown.ppm</Image0000>" +
                                          kExport + kTail},
        SHostileCase{"plugin_type_twice",
                     kHead + "<Image0000>Unknown.ppm</Image0000>" + kExport + "<PluginType>EXPORT</PluginType>" + kTail},
        SHostileCase{"export_image_twice",
                     kHead + "<Image0000>Unknown.ppm</Image0000>" + kExport + "<ExportImage>x.ppm</ExportImage>" + kTail},
        SHostileCase{"document_type", "<?xml version=\"1.0\"?>\r\n<!DOCTYPE General>\r\n" + kHead.mid(23) +
                                          "<Image0000>Unknown.ppm</Image0000>" + kExport + kTail},
        SHostileCase{"entity_builds_the_folder",
                     "<!DOCTYPE General [<!ENTITY f \"%F\">]><General><ImageCount>1</ImageCount>"
                     "<ImportPath>&f;</ImportPath><Image0000>Unknown.ppm</Image0000>" + kTail},
        SHostileCase{"entity_expansion",
                     "<!DOCTYPE General [<!ENTITY a \"aaaaaaaaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
                     "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;\">"
                     "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;\">]>"
                     "<General><SourceApplication>&f;</SourceApplication><ImageCount>1</ImageCount>"
                     "<ImportPath>%F</ImportPath><Image0000>Unknown.ppm</Image0000>" + kTail},
        SHostileCase{"recursive_entity",
                     "<!DOCTYPE General [<!ENTITY a \"&b;\"><!ENTITY b \"&a;\">]><General><ImportPath>%F</ImportPath>"
                     "<Image0000>Unknown.ppm</Image0000><SourceApplication>&a;</SourceApplication>" + kTail},
        SHostileCase{"external_entity",
                     "<!DOCTYPE General [<!ENTITY e SYSTEM \"file:///etc/hostname\">]><General>"
                     "<ImportPath>%F</ImportPath><Image0000>Unknown.ppm&e;</Image0000>" + kTail},
        SHostileCase{"undeclared_entity",
                     "<General><ImportPath>%F</ImportPath><Image0000>Unknown&e;.ppm</Image0000>" + kTail},
        SHostileCase{"second_document_after_the_end", FilterFile("%F") + "<General></General>\r\n"},
        SHostileCase{"image_outside_the_list", kHead + "<Image0000>Unknown.ppm</Image0000>" + kExport + kTail},
        SHostileCase{"images_out_of_order",
                     "<General><PluginType>FILTER</PluginType><ImageCount>2</ImageCount><ImportPath>%F</ImportPath>"
                     "<ImageList><Image0001>Second.ppm</Image0001><Image0000>Unknown.ppm</Image0000></ImageList>" +
                         kExport + kTail},
        SHostileCase{"image_missing_from_the_list",
                     "<General><PluginType>FILTER</PluginType><ImageCount>2</ImageCount><ImportPath>%F</ImportPath>"
                     "<ImageList><Image0000>Unknown.ppm</Image0000><Image0002>Third.ppm</Image0002></ImageList>" +
                         kExport + kTail},
        SHostileCase{"two_lists",
                     "<General><PluginType>FILTER</PluginType><ImageCount>2</ImageCount><ImportPath>%F</ImportPath>"
                     "<ImageList><Image0000>Unknown.ppm</Image0000></ImageList>"
                     "<ImageList><Image0001>Second.ppm</Image0001></ImageList>" + kExport + kTail},
        SHostileCase{"fewer_images_than_count",
                     "<General><PluginType>FILTER</PluginType><ImageCount>3</ImageCount><ImportPath>%F</ImportPath>"
                     "<ImageList><Image0000>Unknown.ppm</Image0000></ImageList>" + kExport + kTail},
        SHostileCase{"list_nested_in_a_list",
                     "<General><PluginType>FILTER</PluginType><ImageCount>1</ImageCount><ImportPath>%F</ImportPath>"
                     "<ImageList><ImageList><Image0000>Unknown.ppm</Image0000></ImageList></ImageList>" + kExport +
                         kTail}),
    [](const auto &info) { return std::string(info.param.name); });

// Pictures anywhere but in the one list, in order, as many as the count
// says, are what no plug-in writes: such a file is refused as a whole rather
// than read for the pictures that happen to fit.
TEST_F(HandOverFileTest, PicturesOutsideTheirListOrOrderAreRefused)
{
    // The first text mixes a foreign root element, a nested picture, a gap in the numbers and a
    // five-digit picture name. The second has plain names in order but neither a count nor a list
    // around them.
    const QByteArray cases[] = {
        "<Outer><ImportPath>" + Escaped(m_Folder) +
            "</ImportPath><ImageCount>3</ImageCount><Deep><Image0002>c.ppm</Image0002></Deep>"
            "<Image0000>a.ppm</Image0000><Image0003>d.ppm</Image0003><Image00001>e.ppm</Image00001>"
            "<SourceApplication>  Lightroom  </SourceApplication></Outer>",
        "<General><ImportPath>" + Escaped(m_Folder) +
            "</ImportPath><Image0000>a.ppm</Image0000><Image0001>b.ppm</Image0001></General>",
    };
    for (const QByteArray &data : cases) {
        const SHandOverFile file = ParseHandOverFile(data);
        EXPECT_FALSE(file.accepted()) << data.constData();
        EXPECT_TRUE(file.images.isEmpty());
        // A refusal must carry its reason even when the parser has already passed usable-looking
        // picture names before meeting the problem.
        EXPECT_FALSE(file.refusal.isEmpty());
    }
    // The list as the plug-in writes it, with two pictures.
    const SHandOverFile two = ParseHandOverFile(
        "<General><ImageCount>2</ImageCount><ImportPath>" + Escaped(m_Folder) +
        "</ImportPath><ImageList><Image0000>a.ppm</Image0000><Image0001>b.ppm</Image0001></ImageList></General>");
    // The counterpart to the refused texts: it has no plug-in type and no export elements and is
    // still accepted, so those are not required of such a file. Neither a.ppm nor b.ppm exists in
    // the folder.
    EXPECT_TRUE(two.accepted()) << two.refusal.toStdString();
    EXPECT_EQ(two.images, QStringList({m_Folder + QStringLiteral("/a.ppm"), m_Folder + QStringLiteral("/b.ppm")}));
}

// A damaged copy of the two-picture file: cut after the first occurrence of
// cutAfter, or with insert placed after the first occurrence of insertAfter.
struct SDamageCase
{
    const char *name;
    // An empty marker switches its step off. A row with both markers empty leaves the file
    // untouched and is the one expected to be read in full.
    QByteArray cutAfter;
    QByteArray insertAfter;
    QByteArray insert;  // "%F" stands for the exchange folder
    // The test reads its first character, so this must not be null; a row without an element to
    // name passes an empty text.
    const char *refusalNames;  // an element the refusal names; empty: the damage text
};

class HandOverDamageTable : public HandOverFileTest, public ::testing::WithParamInterface<SDamageCase>
{
};

TEST_P(HandOverDamageTable, IsRefusedAsAWholeOrReadFully)
{
    const SDamageCase &c = GetParam();
    const QByteArray full = TwoPictureFile(m_Folder);
    QByteArray data = full;
    if (!c.cutAfter.isEmpty()) {
        // A marker that no longer occurs in the file would leave the data undamaged, and the row
        // would then pass as a good file without testing anything. The assertion below turns that
        // into a failure.
        const qsizetype at = data.indexOf(c.cutAfter);
        ASSERT_GE(at, 0);
        // The marker itself is kept. For "<Image0001>Seco" the file ends right after "Seco", in
        // the middle of the second picture's name. "<Image00" first occurs in the first picture's
        // start tag, so that cut leaves no complete picture.
        data.truncate(at + c.cutAfter.size());
    }
    if (!c.insertAfter.isEmpty()) {
        const qsizetype at = data.indexOf(c.insertAfter);
        ASSERT_GE(at, 0);
        // Here the placeholder becomes m_Dir, the directory above the exchange folder. A repeated
        // path element therefore names a different folder that also exists, so it contradicts the
        // file's own element instead of merely repeating it. The replacement works on a copy, as
        // the row is const.
        data.insert(at + c.insertAfter.size(), QByteArray(c.insert).replace("%F", Escaped(m_Dir.path())));
    }
    const SHandOverFile file = ReadHandOverFile(WriteHandOver(data));

    // The undamaged row is recognised by its bytes and not by its name. It also checks that
    // reading from disk and parsing the same bytes in memory give equal results.
    if (data == full) {
        ExpectSameFile(file, ParseHandOverFile(full));
        EXPECT_EQ(file.images, QStringList({m_Folder + QStringLiteral("/Unknown.ppm"),
                                            m_Folder + QStringLiteral("/Second.ppm")}));
        EXPECT_EQ(file.exportTarget(), m_Folder + QStringLiteral("/Unknown_Processed.ppm"));
        return;
    }
    ExpectNothingHandedOut(file);
    // Broken XML sets invalidToken and gives the same message as a damaged picture file. A
    // repeated element is well-formed XML, so there the refusal has to say which element is at
    // fault.
    if (*c.refusalNames == 0) {
        EXPECT_TRUE(file.invalidToken);
        EXPECT_EQ(file.refusal, ImageFileCheckMessage(EImageFileCheck::eDamaged));
    } else {
        EXPECT_TRUE(file.refusal.contains(QLatin1String(c.refusalNames))) << file.refusal.toStdString();
    }
}

// The repeated elements disagree with the originals: image_count_twice adds a count of 1 to a file
// that says 2. For ExportPath the extra element is placed once after the original and once before
// it, so that neither letting the first win nor letting the last win would pass.
INSTANTIATE_TEST_SUITE_P(
    Damage, HandOverDamageTable,
    ::testing::Values(
        SDamageCase{"good_file", "", "", "", ""},
        SDamageCase{"cut_in_picture_start_tag", "<Image00", "", "", ""},
        SDamageCase{"cut_in_picture_name", "<Image0001>Seco", "", "", ""},
        SDamageCase{"cut_in_picture_end_tag", "Second.ppm</Imag", "", "", ""},
        SDamageCase{"cut_after_picture", "</Image0001>", "", "", ""},
        SDamageCase{"cut_in_image_count", "<ImageCount>", "", "", ""},
        SDamageCase{"cut_in_image_count_end_tag", "<ImageCount>2</Image", "", "", ""},
        SDamageCase{"cut_in_import_path", "<ImportPath>", "", "", ""},
        SDamageCase{"cut_in_import_path_end_tag", "</ImportPa", "", "", ""},
        SDamageCase{"cut_in_export_path", "<ExportPath>", "", "", ""},
        SDamageCase{"cut_in_export_path_end_tag", "</ExportPa", "", "", ""},
        SDamageCase{"cut_before_the_end", "</ExportImage>\r\n</Gen", "", "", ""},
        SDamageCase{"junk_after_the_end", "", "</General>\r\n", "junk", ""},
        SDamageCase{"image_count_twice", "", "</ImageList>\r\n", "<ImageCount>1</ImageCount>\r\n", "ImageCount"},
        SDamageCase{"import_path_twice", "", "</ImageList>\r\n", "<ImportPath>%F</ImportPath>\r\n", "ImportPath"},
        SDamageCase{"export_path_twice", "", "</ExportImage>\r\n", "<ExportPath>%F</ExportPath>\r\n", "ExportPath"},
        SDamageCase{"export_path_twice_before", "", "<General>\r\n", "<ExportPath>%F</ExportPath>\r\n",
                    "ExportPath"}),
    [](const auto &info) { return std::string(info.param.name); });

// Every way of cutting a file short: each prefix of what the plug-ins write
// is refused with nothing handed out, or, when nothing but the line end is
// missing, read in full.
TEST_F(HandOverFileTest, EveryCutIsRefusedAsAWholeOrReadFully)
{
    for (const QByteArray &full : {FilterFile(m_Folder), TwoPictureFile(m_Folder)}) {
        const SHandOverFile whole = ParseHandOverFile(full);
        ASSERT_TRUE(whole.accepted()) << whole.refusal.toStdString();
        // The length at which the root element is closed; sizeof counts the terminating zero,
        // hence the minus one. Two bytes follow, CR and LF, so exactly two of the tested lengths
        // must be read in full: without a line end, and with the CR alone. Each shorter length
        // cuts into the document.
        const qsizetype complete = full.indexOf("</General>") + qsizetype(sizeof("</General>") - 1);
        // Starts at 0, so the empty file is covered too, and ends one byte short of the full file,
        // which was already parsed above.
        for (qsizetype length = 0; length < full.size(); ++length) {
            SCOPED_TRACE(full.left(length).toStdString());
            const SHandOverFile cut = ParseHandOverFile(full.left(length));
            if (length >= complete) {
                ExpectSameFile(cut, whole);
            } else {
                ExpectNothingHandedOut(cut);
                // A cut must be reported as broken XML, even where the values read so far are
                // complete, for example right after the ExportImage line.
                EXPECT_TRUE(cut.invalidToken);
            }
            // One failing length is enough. Without this, a single parser error could be reported
            // again for hundreds of prefixes, each with the whole prefix in its trace.
            if (HasFailure())
                return;
        }
    }
}

struct SSourceCase
{
    const char *name;
    // The folder's name is not known when the rows are built, so a row can just ask for it, and
    // the test fills it in.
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
    // The replacement depends on FilterFile writing exactly this element. If its text changed
    // there, nothing would be replaced and the rows would test the plain "NA" file.
    data.replace("<SourcePath>NA</SourcePath>",
                 "<SourcePath>" + (c.useFolder ? Escaped(m_Folder) : c.text) + "</SourcePath>");
    const SHandOverFile file = ReadHandOverFile(WriteHandOver(data));
    EXPECT_EQ(file.accepted(), c.accepted) << file.refusal.toStdString();
    if (c.accepted) {
        // An accepted source folder is handed out with a trailing slash, unlike the import and
        // export paths, which come back as they were written.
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
    const SHandOverFile missing = ReadHandOverFile(m_Folder + QStringLiteral("/missing.lif"));
    EXPECT_TRUE(missing.images.isEmpty());
    // A file that does not exist is not a refusal: it is accepted with no pictures. A caller that
    // checks accepted() alone therefore cannot tell it from a usable hand-over and has to look at
    // the pictures as well.
    EXPECT_TRUE(missing.accepted());

    const SHandOverFile notXml = ReadHandOverFile(WriteHandOver("GIF89a\x01\x02 not xml at all"));
    EXPECT_TRUE(notXml.images.isEmpty());
    EXPECT_TRUE(notXml.invalidToken);
}

TEST_F(HandOverFileTest, AnEmptyFileIsRefusedAsDamaged)
{
    // Unlike a missing file, one that exists but has no content is refused with a reason.
    ExpectNothingHandedOut(ReadHandOverFile(WriteHandOver(QByteArray())));
}

TEST_F(HandOverFileTest, APipeNamedLikeAHandOverFileIsNotWaitedFor)
{
    const QString path = m_Folder + QStringLiteral("/Data.lif");
    const QByteArray name = QFile::encodeName(path);
    // Opening a pipe for reading normally blocks until some process opens it for writing, and none
    // does here. A reader that opened the path like an ordinary file would wait forever.
    ASSERT_EQ(mkfifo(name.constData(), 0600), 0);

    // The read runs on its own thread so that this one can watch the time. The path is captured by
    // value, which gives the thread its own copy.
    auto reading = std::async(std::launch::async, [path]() { return ReadHandOverFile(path); });
    if (reading.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        // Let the reader go, so that the failure does not hang the run.
        const int writer = open(name.constData(), O_WRONLY | O_NONBLOCK);
        // With O_NONBLOCK, opening the write end fails at once if nobody is reading, hence the
        // check. If the reader is waiting, the open releases it and the close lets it see the end
        // of the data. The future's destructor would otherwise block until the reader returned,
        // and the failure below would never be reported.
        if (writer >= 0)
            close(writer);
        reading.wait();
        FAIL() << "the reader waited for a writer of the pipe";
    }
    const SHandOverFile file = reading.get();
    EXPECT_TRUE(file.images.isEmpty());
    EXPECT_TRUE(file.pluginType.isEmpty());
}

// Where a hand-over from outside may send the result: only into the folder
// the hand-over file lies in (the plug-in's exchange folder), through no
// link, and over no existing file but one the hand-over brought. Every other
// target is refused, named in the refusal, and nothing of the file is taken.
TEST_F(HandOverFileTest, TheResultGoesOnlyIntoTheHandOversOwnFolder)
{
    const QString outside = m_Dir.filePath(QStringLiteral("Dokumente"));
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(WriteBytes(outside + QStringLiteral("/Urlaub.tif"), "the user's photo"));
    // The same file name exists inside and outside the exchange folder, so a case that uses it
    // differs just in its folder. No hand-over names this inner copy as its picture, which is what
    // sets it apart from Unknown.ppm.
    ASSERT_TRUE(WriteBytes(m_Folder + QStringLiteral("/Urlaub.tif"), "the user's photo"));
    ASSERT_TRUE(QFile::link(outside, m_Folder + QStringLiteral("/linked")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/Urlaub.tif"), m_Folder + QStringLiteral("/link.tif")));
    // A link that leads back to the exchange folder itself. Comparing resolved paths alone would
    // accept it, so this case pins down that the path as written may not pass through a link.
    ASSERT_TRUE(QFile::link(m_Folder, m_Dir.filePath(QStringLiteral("same"))));
    struct SCase
    {
        const char *what;
        QString exportPath;
        QByteArray exportImage;
        QString named; // what the refusal names; empty: accepted
    } cases[] = {
        {"the plug-in's own", m_Folder, "Unknown_Processed.ppm", QString()},
        {"over the picture it handed over", m_Folder, "Unknown.ppm", QString()},
        {"an existing user file beside it", m_Folder, "Urlaub.tif", m_Folder + QStringLiteral("/Urlaub.tif")},
        {"a link beside it", m_Folder, "link.tif", m_Folder + QStringLiteral("/link.tif")},
        {"another folder", outside, "Urlaub.tif", outside + QStringLiteral("/Urlaub.tif")},
        {"another folder, a new file", outside, "neu.tif", outside + QStringLiteral("/neu.tif")},
        {"a linked folder inside", m_Folder + QStringLiteral("/linked"), "neu.tif",
         m_Folder + QStringLiteral("/linked")},
        {"its own folder through a link", m_Dir.filePath(QStringLiteral("same")), "neu.tif",
         m_Dir.filePath(QStringLiteral("same"))},
        {"a device folder", QStringLiteral("/dev"), "null.ppm", QStringLiteral("/dev/null.ppm")},
        {"the process's folder", QStringLiteral("/proc/self"), "x.ppm", QStringLiteral("/proc/self")},
        {"the root as two slashes", QStringLiteral("//"), "x.ppm", QStringLiteral("//")},
        {"its folder climbed out of and back", m_Folder + QStringLiteral("/../") + QFileInfo(m_Folder).fileName(),
         "Urlaub.tif", m_Folder + QStringLiteral("/../")},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray data = FilterFile(m_Folder, "1", "Unknown.ppm", c.exportImage);
        // Just the export folder is exchanged; the import path and the hand-over file stay in
        // m_Folder. The search text must be escaped in the same way as in FilterFile, or it would
        // not be found and the case would run with the permitted folder.
        data.replace("<ExportPath>" + Escaped(m_Folder) + "</ExportPath>", "<ExportPath>" + Escaped(c.exportPath) + "</ExportPath>");
        const SHandOverFile file = ReadHandOverFile(WriteHandOver(data));
        if (c.named.isEmpty()) {
            EXPECT_TRUE(file.accepted()) << file.refusal.toStdString();
            // Of the two accepted cases, one names a new file and the other Unknown.ppm, which
            // exists but may be replaced because the hand-over brought it.
            EXPECT_EQ(file.exportTarget(), c.exportPath + QLatin1Char('/') + QString::fromUtf8(c.exportImage));
            continue;
        }
        ExpectNothingHandedOut(file);
        // The refusal names either the full target or the folder that rules it out, depending on
        // the case; for the path that climbs out and back it is the part up to "/../", even though
        // that path ends in the permitted folder.
        EXPECT_TRUE(file.refusal.contains(c.named)) << file.refusal.toStdString();
    }
    QFile photo(outside + QStringLiteral("/Urlaub.tif"));
    ASSERT_TRUE(photo.open(QIODevice::ReadOnly));
    EXPECT_EQ(photo.readAll(), QByteArray("the user's photo"));
}

// Checked again right before the result is written: a file that turned up
// under the target's name, or the exchange folder replaced by a link since
// the hand-over was read, is refused; a file written for the hand-over may be
// written again.
TEST_F(HandOverFileTest, TheTargetIsCheckedAgainBeforeTheWrite)
{
    const SHandOverFile file = ReadHandOverFile(WriteHandOver(FilterFile(m_Folder)));
    ASSERT_TRUE(file.accepted()) << file.refusal.toStdString();
    const QString target = file.exportTarget();
    QString refusal;
    // No file has the target's name yet, so the check passes with the exchange data exactly as the
    // read produced it.
    EXPECT_TRUE(CheckHandOverExportTarget(file.exportPath, file.exportImage, file.exchange, &refusal));

    ASSERT_TRUE(WriteBytes(target, "someone else's"));
    EXPECT_FALSE(CheckHandOverExportTarget(file.exportPath, file.exportImage, file.exchange, &refusal));
    EXPECT_TRUE(refusal.contains(target)) << refusal.toStdString();
    // The file's own exchange data stays unchanged, as it is needed again below. Adding the target
    // to the copy's replaceable list is what makes the same existing file acceptable.
    SHandOverExchange written = file.exchange;
    written.replaceable << target;
    EXPECT_TRUE(CheckHandOverExportTarget(file.exportPath, file.exportImage, written, &refusal));

    // Without this, the target would move along with the folder. Removing it leaves the swapped
    // folder as the sole change that the last check has to notice.
    ASSERT_TRUE(QFile::remove(target));
    const QString moved = m_Dir.filePath(QStringLiteral("moved"));
    ASSERT_TRUE(QDir().rename(m_Folder, moved));
    ASSERT_TRUE(QFile::link(m_Dir.filePath(QStringLiteral("elsewhere")), m_Folder));
    // The link was made before its destination existed; creating the destination now makes the old
    // path lead to a real, writable folder again. The refusal must therefore come from the link
    // and not from a missing folder.
    ASSERT_TRUE(QDir().mkpath(m_Dir.filePath(QStringLiteral("elsewhere"))));
    EXPECT_FALSE(CheckHandOverExportTarget(file.exportPath, file.exportImage, file.exchange, &refusal));
    EXPECT_TRUE(refusal.contains(m_Folder)) << refusal.toStdString();
}

TEST_F(HandOverFileTest, AnOversizedFileIsNotRead)
{
    QByteArray data = FilterFile(m_Folder);
    // White space after the root element is valid XML, so the document stays well-formed and its
    // size is what rules it out. The padding alone equals the limit, and the hand-over text in
    // front of it takes the file over.
    data.append(QByteArray(SHandOverFile::kMaxFileSize, ' '));
    const SHandOverFile file = ReadHandOverFile(WriteHandOver(data));
    EXPECT_FALSE(file.accepted());
    EXPECT_TRUE(file.images.isEmpty());
}

} // namespace

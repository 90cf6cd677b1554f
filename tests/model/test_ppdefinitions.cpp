// Operator definition documents: reading, registration, the built-in
// document, start-up statistics, the kernel catalogue and hostile add-ons.

#include "model/postprocessing.h"
#include "model/ppdefinitions.h"

#include "tests/model/modeltestsupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTranslator>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Records what the registry asks of the page builder, one line per call.
class CRecordingPageBuilder : public IOperatorPageBuilder
{
public:
    // Logs the kernel rather than the display name, because the name is a translated attribute and
    // would change with an installed translator.
    void BeginOperator(int index, const SOperatorDefinition &definition) override
    {
        calls.push_back("begin " + std::to_string(index) + " " + definition.strKernel.toStdString());
    }
    // numberInKind counts from zero within one kind of one operator, so the fifth slider of the
    // first operator is logged as "slider 0#4".
    void AddElement(int index, const SOperatorElement &element, int numberInKind) override
    {
        calls.push_back(std::string(OperatorElementName(element.eKind)) + " " + std::to_string(index) + "#" +
                        std::to_string(numberInKind));
    }
    // Closes the group opened by BeginOperator. An active operator with a single slider therefore
    // leaves exactly three entries: begin, slider, finish.
    void FinishOperator(int index, const SOperatorDefinition &) override
    {
        calls.push_back("finish " + std::to_string(index));
    }
    // Tests compare the whole vector, so a missing, extra or reordered call fails as surely as a
    // wrong one.
    std::vector<std::string> calls;
};

QByteArray Document(const QString &body)
{
    // The body goes in as raw markup without escaping, which lets tests pass entity references and
    // broken nesting. Converting to UTF-8 keeps the bytes in line with the encoding named in the
    // declaration.
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<operators>") + body +
            QStringLiteral("</operators>"))
        .toUtf8();
}

// An active operator element with the given kernel and type, and body.
QString Operator(const QString &kernel, const QString &type = QStringLiteral("enhance"),
                 const QString &body = QString(), const QString &active = QStringLiteral("visible=\"1\" version=\"0\""))
{
    // The multi-argument arg() fills all the places in one pass, so a percent sign inside the body
    // is not taken for a further placeholder. The active text is a run of whole attributes, not a
    // value, so a test can leave visible or version out. It must not repeat name, kernel, type or
    // precalcSmooth, as XML forbids a duplicate attribute.
    return QStringLiteral("<operator %1 name=\"N %2\" kernel=\"%2\" type=\"%3\" precalcSmooth=\"0\">%4</operator>")
        .arg(active, kernel, type, body);
}

// The attributes must not contain visible, version or name again, since a duplicate attribute
// would turn the document into a parse error. An empty string is fine and gives a slider with no
// range of its own.
QString Slider(const QString &attributes)
{
    return QStringLiteral("<slider visible=\"1\" version=\"0\" name=\"s\" %1/>").arg(attributes);
}

// Returns an empty string when n is zero or negative, so a case can ask for no copies at all.
QString Repeat(const QString &text, int n)
{
    QString out;
    for (int i = 0; i < n; ++i)
        out += text;
    return out;
}

// Nine counted lines and a total that has no count. Tests compare these as whole strings, so the
// padding matters, and the measured times must also stay below one millisecond to be printed as 0.
QStringList ZeroStatistics()
{
    return {" init    0 ms (0)", " base    0 ms (0)", " eCOMBO  0 ms (0)", " eGEO    0 ms (0)",
            " eSLIDER 0 ms (0)", " eSPLINE 0 ms (0)", " eLINE   0 ms (0)", " ePOS    0 ms (0)",
            " eCOLOR  0 ms (0)", " total   0 ms"};
}

// The search is not anchored: a pattern matches anywhere in a line unless it brings its own ^ or
// $. An empty list gives false.
bool AnyLineMatches(const QStringList &lines, const QString &pattern)
{
    const QRegularExpression re(pattern);
    for (const QString &line : lines)
        if (re.match(line).hasMatch())
            return true;
    return false;
}
} // namespace

// ---- the built-in document ----------------------------------------------------

TEST(PPDefinitionsBuiltIn, RegistersEveryOperatorWithItsElementKinds)
{
    COperatorDefinitions defs;
    ASSERT_TRUE(defs.LoadBuiltInDocument());

    struct SExpected
    {
        const char *kernel;
        const char *name;
        const char *category;
        int type;
        int version;
        bool pano;
        bool calcGradation;
        // These follow the order of EOperatorElementKind, which differs from the order of the
        // statistics lines, where the spline comes before line and position. The first row stands
        // for one combo, one geometry, five sliders and one spline.
        std::array<int, eElementKindCount> kinds; // combo, geometry, slider, line, position, spline, color
    };
    const SExpected expected[] = {
        {"MP_calcPixelTMfattal", "Tonemapping Fattal", "tonemapping", 0, 0, true, true, {1, 1, 5, 0, 0, 1, 0}},
        {"MP_calcPixelGradientSharpen", "adaptive Bildschärfe", "enhance", 1, 1, false, false, {1, 1, 6, 0, 0, 0, 0}},
    };
    // Asserted, not just expected, because the loop below indexes the definitions and templates
    // with 0 and 1.
    ASSERT_EQ(defs.OperatorCount(), 2);
    // The index of an operator is its place in registration order, and the lists, the templates
    // and the category entries all refer to it.
    EXPECT_EQ(defs.KernelList(), QStringList({"MP_calcPixelTMfattal", "MP_calcPixelGradientSharpen"}));
    EXPECT_EQ(defs.CategoryList(), QStringList({"tonemapping", "enhance"}));
    for (int i = 0; i < 2; ++i) {
        const SExpected &e = expected[i];
        SCOPED_TRACE(e.kernel);
        const SOperatorDefinition &d = defs.Definitions()[i];
        // The expected texts contain umlauts and are UTF-8 literals, so they are decoded
        // explicitly before the comparison.
        EXPECT_EQ(d.strKernel, QString::fromUtf8(e.kernel));
        EXPECT_EQ(d.strName, QString::fromUtf8(e.name));
        EXPECT_EQ(d.iType, e.type);
        EXPECT_EQ(d.iVersion, e.version);
        for (int k = 0; k < eElementKindCount; ++k) {
            EXPECT_EQ(d.Elements[k].size(), e.kinds[k]) << OperatorElementName(static_cast<EOperatorElementKind>(k));
            for (const SOperatorElement &element : d.Elements[k]) {
                EXPECT_TRUE(element.IsActive());
                EXPECT_EQ(element.iVersion, 0);
            }
        }
        // Each built-in category holds one operator, so its index list has just this entry.
        EXPECT_EQ(defs.CategoryOperators(QString::fromUtf8(e.category)), QList<int>({i}));

        const SOperator &t = defs.OperatorTemplates()[i];
        EXPECT_EQ(t.strKernel, d.strKernel);
        // The ID is not stored in the document but derived from the kernel name, so renaming a
        // kernel also changes its ID.
        EXPECT_EQ(t.uiID, PostProcessingOperatorId(d.strKernel));
        EXPECT_EQ(t.strDisplayName, d.strName);
        EXPECT_EQ(t.eType, static_cast<uint32_t>(e.type));
        EXPECT_TRUE(t.bActive);
        EXPECT_EQ(t.iprecalcSmooth, 0);
        EXPECT_FALSE(t.bReadBWPoint);
        EXPECT_FALSE(t.bCalcBW);
        EXPECT_EQ(t.bCalcGradation, e.calcGradation);
        EXPECT_EQ(t.bPanorama, e.pano);
        // The template starts without parameters even though its definition has elements: eight
        // for each of the two operators, 1+1+5+1 and 1+1+6.
        EXPECT_EQ(t.ParameterCount(), 0);
        // The lookup takes both the ID and the kernel and must lead back to the position the
        // template came from.
        EXPECT_EQ(defs.FindOperatorIndex(t.uiID, t.strKernel), i);
    }

    const SOperatorElement &spline = defs.Definitions()[0].Elements[eElementSpline][0];
    EXPECT_EQ(spline.strName, QStringLiteral("Maskierung"));
    EXPECT_EQ(spline.strTooltip, QStringLiteral("tooltip TM Maskierung"));
    EXPECT_EQ(spline.uiCategory, 1u);
    EXPECT_EQ(spline.uiDefault, 1u);
    EXPECT_EQ(spline.uiColor, 0u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(defs.Definitions()[i].Elements[eElementCombo][0].strTooltip,
                  QStringLiteral("tooltip LayerEffekt Combo"));
        const SOperatorElement &geometry = defs.Definitions()[i].Elements[eElementGeometry][0];
        EXPECT_EQ(geometry.strTooltip, QStringLiteral("tooltip Geometry"));
        // The built-in geometry elements carry a tooltip but no name, and the missing text must
        // come out as an empty string.
        EXPECT_TRUE(geometry.strName.isEmpty());
    }

    // In order: init, base, combo, geometry, slider, spline, line, position, color. The 11 is the
    // sum over both operators, 5 sliders and 6 sliders.
    const std::array<int, SOperatorStatistics::eLineCount> counts = {2, 2, 2, 2, 11, 1, 0, 0, 0};
    EXPECT_EQ(defs.LastStatistics().Counts, counts);
    // The times vary from run to run, so only their shape is checked, while labels, padding and
    // counts are fixed exactly.
    const QStringList patterns = {"^ init    \\d+ ms \\(2\\)$", "^ base    \\d+ ms \\(2\\)$",
                                  "^ eCOMBO  \\d+ ms \\(2\\)$", "^ eGEO    \\d+ ms \\(2\\)$",
                                  "^ eSLIDER \\d+ ms \\(11\\)$", "^ eSPLINE \\d+ ms \\(1\\)$",
                                  "^ eLINE   \\d+ ms \\(0\\)$", "^ ePOS    \\d+ ms \\(0\\)$",
                                  "^ eCOLOR  \\d+ ms \\(0\\)$", "^ total   \\d+ ms$"};
    const QStringList lines = defs.LastStatistics().Lines();
    ASSERT_EQ(lines.size(), patterns.size());
    // Nothing but the statistics may be printed for a successful load of the built-in document.
    EXPECT_EQ(defs.PrintedLines(), lines);
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(QRegularExpression(patterns[i]).match(lines[i]).hasMatch()) << lines[i].toStdString();
}

TEST(PPDefinitionsBuiltIn, StatisticsLinesTruncateAndSumTheTimes)
{
    SOperatorStatistics stats;
    // The total truncates the sum, not the other way round: 1.9 + 0.5 + 0.6 + 12.99 + 0.3 is 16.29
    // and prints 16, whereas adding the truncated lines would give only 1 + 12 = 13. The times of
    // 0.5 and 0.6 print as 0, which rules out rounding.
    stats.Ms = {1.9, 0.5, 0.6, 0.0, 12.99, 0.0, 0.0, 0.0, 0.3};
    stats.Counts = {3, 2, 2, 2, 7, 0, 0, 0, 1};
    const QStringList expected = {" init    1 ms (3)", " base    0 ms (2)", " eCOMBO  0 ms (2)", " eGEO    0 ms (2)",
                                  " eSLIDER 12 ms (7)", " eSPLINE 0 ms (0)", " eLINE   0 ms (0)", " ePOS    0 ms (0)",
                                  " eCOLOR  0 ms (1)", " total   16 ms"};
    EXPECT_EQ(stats.Lines(), expected);
}

TEST(PPDefinitionsBuiltIn, SlidersMatchTheirTable)
{
    COperatorDefinitions defs;
    ASSERT_TRUE(defs.LoadBuiltInDocument());
    struct SSlider
    {
        // Index of the operator in registration order: 0 is the tone mapping operator, 1 the
        // sharpening operator.
        int op;
        const char *name, *tooltip, *low, *high, *unit;
        int min, max;
        // The default lies between 0 and 1 whatever min and max are: the first slider runs from 1
        // to 500 and has the default 0.5.
        float def;
        // Style text is kept character for character. The first row expects a single space, so
        // trimming the attribute would fail here.
        const char *style;
        // Both operators have a slider named "Radius", yet the flag is expected for the first one
        // only, so it cannot be derived from the name.
        bool radius;
    };
    const SSlider table[] = {
        {0, "Radius", "tooltip TM Radius", "klein", "groß", "px", 1, 500, 0.5f, " ", true},
        {0, "Intensität", "tooltip TM Intensität", "niedrig", "hoch", "%", 0, 100, 0.65f,
         "stop:0 #0f0f0f, stop:1 #efefef", false},
        {0, "Lichtkompression", "tooltip TM Lichtkompression", "gering", "stark", "%", 0, 100, 0.25f,
         "stop:0 #ffffff, stop:1 #7f7f7f", false},
        {0, "Makrodetail", "tooltip TM Makrodetail", "gering", "stark", "%", 0, 100, 0.5f,
         "stop:0 #7f7f7f, stop:1 #ffffff", false},
        {0, "Mikrodetail", "tooltip TM Mikrodetail", "gering", "stark", "%", 0, 100, 0.0f,
         "stop:0 #7f7f7f, stop:1 #ffffff", false},
        {1, "Radius", "tooltip EH GradientSharpen Radius", "gering", "hoch", "%", 1, 100, 0.5f,
         "stop:0 #5f5f5f, stop:1 #9f9f9f", false},
        {1, "Stärke", "tooltip EH GradientSharpen Stärke", "schwach", "stark", "%", 0, 200, 0.5f,
         "stop:0 #3f3f3f, stop:1 #bfbfbf", false},
        {1, "Glättung", "tooltip EH GradientSharpen Glättung", "schwach", "stark", "%", 0, 100, 0.5f,
         "stop:0 #efefef, stop:1 #7f7f7f", false},
        {1, "Artefakte", "tooltip EH GradientSharpen Artefakt", "stark", "schwach", "%", 0, 100, 0.75f,
         "stop:0 #efefef, stop:1 #3f3f3f", false},
        {1, "Rauschreduktion", "tooltip EH GradientSharpen Rauschen", "schwach", "stark", "%", 0, 100, 0.75f,
         "stop:0 #ffffff, stop:1 #7f7f7f", false},
        {1, "Farbkorrektur", "tooltip EH GradientSharpen Farbkorrektur", "schwach", "stark", "%", 0, 100, 0.5f,
         "stop:0 #ff3f3f, stop:0.35 #5fbf5f, stop:0.7 #6f6f8f, stop:1 #7f7f7f", false},
    };
    // Next slider to compare for each operator. The table gives no positions, so the rows of one
    // operator must stay in document order.
    int number[2] = {0, 0};
    for (const SSlider &row : table) {
        SCOPED_TRACE(std::string(row.tooltip));
        const QVector<SOperatorElement> &sliders = defs.Definitions()[row.op].Elements[eElementSlider];
        // Stops before the next line would read past the end, should an operator have fewer
        // sliders than the table has rows.
        ASSERT_LT(number[row.op], sliders.size());
        const SOperatorElement &s = sliders[number[row.op]++];
        EXPECT_EQ(s.strName, QString::fromUtf8(row.name));
        EXPECT_EQ(s.strTooltip, QString::fromUtf8(row.tooltip));
        EXPECT_EQ(s.strLow, QString::fromUtf8(row.low));
        EXPECT_EQ(s.strHigh, QString::fromUtf8(row.high));
        EXPECT_EQ(s.strUnit, QString::fromUtf8(row.unit));
        EXPECT_EQ(s.iMin, row.min);
        EXPECT_EQ(s.iMax, row.max);
        EXPECT_FLOAT_EQ(s.fDefault, row.def);
        EXPECT_EQ(s.strStyle, QString::fromUtf8(row.style));
        EXPECT_EQ(s.bIsRadius, row.radius);
        EXPECT_EQ(s.iGrating, 0);
        EXPECT_FALSE(s.bHasTexture);
    }
    // Guards the table itself against lost rows. The number of sliders in the definitions is
    // checked by the test of the element kinds.
    EXPECT_EQ(number[0], 5);
    EXPECT_EQ(number[1], 6);
}

TEST(PPDefinitionsBuiltIn, PageBuilderGetsElementsKindByKind)
{
    // The document mixes the kinds (sliders before the spline, the combo
    // and the geometry last); the pages always take them kind by kind.
    COperatorDefinitions defs;
    CRecordingPageBuilder builder;
    // The builder has to be set before loading, because the pages are built while the operators
    // are being registered.
    defs.SetPageBuilder(&builder);
    ASSERT_TRUE(defs.LoadBuiltInDocument());
    // The numbers restart at zero for each kind and each operator, and a kind without elements
    // causes no call. The first operator thus gives ten entries and the second also ten.
    const std::vector<std::string> expected = {
        "begin 0 MP_calcPixelTMfattal", "combo 0#0", "geometry 0#0", "slider 0#0", "slider 0#1", "slider 0#2",
        "slider 0#3", "slider 0#4", "spline 0#0", "finish 0",
        "begin 1 MP_calcPixelGradientSharpen", "combo 1#0", "geometry 1#0", "slider 1#0", "slider 1#1",
        "slider 1#2", "slider 1#3", "slider 1#4", "slider 1#5", "finish 1"};
    EXPECT_EQ(builder.calls, expected);
}

// ---- the kernel catalogue ---------------------------------------------------------

TEST(PPDefinitionsCatalogue, AnswersForKnownAndUnknownKernels)
{
    COperatorDefinitions defs;
    ASSERT_TRUE(defs.LoadBuiltInDocument());
    // The call returns the catalogue registered before, which is kept so that the end of the test
    // can register it again.
    IKernelCatalogue *previous = PostProcessingSeams::RegisterKernelCatalogue(&defs);
    struct SCase
    {
        const char *kernel;
        bool known;
    };
    // Kernel names are matched exactly. A different case, a trailing space, an unregistered name
    // and the empty string all count as unknown.
    const SCase cases[] = {
        {"MP_calcPixelTMfattal", true},        {"MP_calcPixelGradientSharpen", true},
        {"mp_calcpixeltmfattal", false},       {"MP_calcPixelTMfattal ", false},
        {"MP_calcPixelLocalContrast", false},  {"", false},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.kernel);
        EXPECT_EQ(defs.IsKernelInWidgetList(QString::fromUtf8(c.kernel)), c.known);
        // Checked before the next line calls through the pointer. The same question is then asked
        // through the seam, which must agree with the direct answer.
        ASSERT_EQ(PostProcessingSeams::KernelCatalogue(), &defs);
        EXPECT_EQ(PostProcessingSeams::KernelCatalogue()->IsKernelInWidgetList(QString::fromUtf8(c.kernel)),
                  c.known);
    }
    PostProcessingSeams::RegisterKernelCatalogue(previous);
}

// ---- registration -----------------------------------------------------------------

TEST(PPDefinitionsRegistration, OnlyActiveOperatorsAreRegistered)
{
    struct SCase
    {
        const char *active; // the operator's visible and version attributes
        bool registered;
    };
    // An operator is active when visible is exactly "1" and its version is at most 3. The text
    // "true" does not count as visible, and a missing visible hides the operator. A negative,
    // unreadable or missing version does not stop it.
    const SCase cases[] = {
        {"visible=\"1\" version=\"0\"", true},   {"visible=\"1\" version=\"3\"", true},
        {"visible=\"1\" version=\"4\"", false},  {"visible=\"1\" version=\"99\"", false},
        {"visible=\"0\" version=\"0\"", false},  {"visible=\"true\" version=\"0\"", false},
        {"version=\"0\"", false},                {"visible=\"1\" version=\"-2\"", true},
        {"visible=\"1\" version=\"abc\"", true}, {"visible=\"1\"", true},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.active);
        // The rows share one kernel, and a kernel stays registered once accepted, so every row
        // needs a registry of its own.
        COperatorDefinitions defs;
        CRecordingPageBuilder builder;
        defs.SetPageBuilder(&builder);
        // The result tells whether the document could be read, not whether anything was
        // registered, so it is true for inactive operators too.
        EXPECT_TRUE(defs.AddDocumentData(
            Document(Operator("MP_calcPixelX", "smooth", Slider("min=\"0\" max=\"10\""), QString::fromUtf8(c.active))),
            "test.xml"));
        EXPECT_EQ(defs.IsKernelInWidgetList("MP_calcPixelX"), c.registered);
        EXPECT_EQ(defs.OperatorCount(), c.registered ? 1 : 0);
        EXPECT_EQ(defs.CategoryList().size(), c.registered ? 1 : 0);
        EXPECT_EQ(defs.OperatorTemplates().size(), c.registered ? 1 : 0);
        EXPECT_EQ(builder.calls.size(), c.registered ? 3u : 0u);
        // init counts the operators read and base the operators registered. The slider of an
        // inactive operator is not counted either.
        EXPECT_EQ(defs.LastStatistics().Counts[SOperatorStatistics::eInit], 1);
        EXPECT_EQ(defs.LastStatistics().Counts[SOperatorStatistics::eBase], c.registered ? 1 : 0);
        EXPECT_EQ(defs.LastStatistics().Counts[SOperatorStatistics::eSlider], c.registered ? 1 : 0);
    }
}

TEST(PPDefinitionsRegistration, FirstKernelWinsAcrossDocuments)
{
    COperatorDefinitions defs;
    ASSERT_TRUE(defs.LoadBuiltInDocument());
    // One document with a duplicate of its own and one of the built-in
    // document, both of new categories that must not appear.
    ASSERT_TRUE(defs.AddDocumentData(
        Document(Operator("MP_calcPixelA", "color") + Operator("MP_calcPixelA", "artwork") +
                 Operator("MP_calcPixelTMfattal", "exposure") + Operator("MP_calcPixelB", "enhance")),
        "addon.xml"));
    EXPECT_EQ(defs.KernelList(), QStringList({"MP_calcPixelTMfattal", "MP_calcPixelGradientSharpen",
                                              "MP_calcPixelA", "MP_calcPixelB"}));
    // "artwork" and "exposure" were named only by refused duplicates. A category is therefore
    // added on registration, not while reading.
    EXPECT_EQ(defs.CategoryList(), QStringList({"tonemapping", "enhance", "color"}));
    // Indices continue across documents: 1 is the built-in sharpening operator and 3 is
    // MP_calcPixelB, the fourth kernel registered.
    EXPECT_EQ(defs.CategoryOperators("enhance"), QList<int>({1, 3}));
    EXPECT_EQ(defs.CategoryOperators("color"), QList<int>({2}));
    // 4 is the type of "color", which shows that the first of the two MP_calcPixelA definitions
    // was kept.
    EXPECT_EQ(defs.Definitions()[2].iType, 4);
    EXPECT_EQ(defs.Definitions()[0].iType, 0);
    EXPECT_EQ(defs.Definitions()[0].strName, QStringLiteral("Tonemapping Fattal"));
    // The statistics cover the last document alone: four operators were read and two registered,
    // and the built-in ones are not added in.
    EXPECT_EQ(defs.LastStatistics().Counts[SOperatorStatistics::eInit], 4);
    EXPECT_EQ(defs.LastStatistics().Counts[SOperatorStatistics::eBase], 2);
}

TEST(PPDefinitionsRegistration, ParametersAnywhereBelowTheirOperator)
{
    COperatorDefinitions defs;
    // The values go beyond their limits on purpose. Color parts are clamped to 0..1, so g="2"
    // becomes 1 and b="-1" becomes 0, and the unreadable y2 becomes 0. The line is inactive
    // through version 5, the slider through visible="0".
    const QString body = QStringLiteral("<group><color visible=\"1\" version=\"0\" r=\"0.5\" g=\"2\" b=\"-1\"/>"
                                        "<slider visible=\"0\" version=\"0\" min=\"0\" max=\"5\"/></group>"
                                        "<position visible=\"1\" version=\"0\" type=\"2\" x=\"0.25\" y=\"0.75\"/>"
                                        "<line visible=\"1\" version=\"5\" x1=\"0.1\" y1=\"0.2\" x2=\"0.3\" y2=\"x\"/>");
    // The first slider stands outside any operator and must be ignored, while the section around
    // the operator must not hide it from the reader.
    ASSERT_TRUE(defs.AddDocumentData(
        Document(QStringLiteral("<slider visible=\"1\" version=\"0\"/><section>") + Operator("MP_calcPixelN", "geometry", body) +
                 QStringLiteral("</section>")),
        "nested.xml"));
    ASSERT_EQ(defs.OperatorCount(), 1);
    const SOperatorDefinition &d = defs.Definitions()[0];
    EXPECT_EQ(d.iType, 2);
    // Inactive elements count as well: color, slider, position and line make four.
    EXPECT_EQ(d.ElementCount(), 4);
    ASSERT_EQ(d.Elements[eElementSlider].size(), 1);
    EXPECT_FALSE(d.Elements[eElementSlider][0].IsActive()); // keeps its place, hidden
    ASSERT_EQ(d.Elements[eElementColor].size(), 1);
    EXPECT_FLOAT_EQ(d.Elements[eElementColor][0].fR, 0.5f);
    EXPECT_FLOAT_EQ(d.Elements[eElementColor][0].fG, 1.0f);
    EXPECT_FLOAT_EQ(d.Elements[eElementColor][0].fB, 0.0f);
    ASSERT_EQ(d.Elements[eElementPosition].size(), 1);
    EXPECT_EQ(d.Elements[eElementPosition][0].uiPositionType, 2u);
    EXPECT_FLOAT_EQ(d.Elements[eElementPosition][0].fY, 0.75f);
    ASSERT_EQ(d.Elements[eElementLine].size(), 1);
    EXPECT_FALSE(d.Elements[eElementLine][0].IsActive());
    EXPECT_FLOAT_EQ(d.Elements[eElementLine][0].fX2, 0.3f);
    EXPECT_FLOAT_EQ(d.Elements[eElementLine][0].fY2, 0.0f);
    // One slider, not two: the stray one before the operator is left out, but the hidden one
    // inside it is counted, as is the inactive line.
    const std::array<int, SOperatorStatistics::eLineCount> counts = {1, 1, 0, 0, 1, 0, 1, 1, 1};
    EXPECT_EQ(defs.LastStatistics().Counts, counts);
}

TEST(PPDefinitionsRegistration, EmptyDocumentsPrintZeroStatistics)
{
    // A document without operators is still a valid document. This holds without an XML
    // declaration and even for a foreign root element, whose slider belongs to no operator and is
    // not counted.
    const char *documents[] = {"<operators/>", "<?xml version=\"1.0\"?><operators></operators>",
                               "<other><slider visible=\"1\" version=\"0\"/></other>"};
    for (const char *text : documents) {
        SCOPED_TRACE(text);
        COperatorDefinitions defs;
        EXPECT_TRUE(defs.AddDocumentData(QByteArray(text), "empty.xml"));
        EXPECT_EQ(defs.OperatorCount(), 0);
        EXPECT_EQ(defs.PrintedLines(), ZeroStatistics());
    }
}

TEST(PPDefinitionsRegistration, ParseErrorRegistersNothingOfTheDocument)
{
    // The truncated case below keeps this text up to "<op" of the second operator. The trailing
    // space in the search string keeps it from matching the root element. MP_calcPixelA is then
    // complete before the error and must still not be registered.
    const QByteArray good = Document(Operator("MP_calcPixelA") + Operator("MP_calcPixelB"));
    struct SCase
    {
        const char *what;
        QByteArray data;
    };
    // Several rows hold a complete operator ahead of the error, so registering elements as they
    // are read would fail here. A document has to be read to its end first.
    const SCase cases[] = {
        {"no bytes", QByteArray()},
        {"truncated after a complete operator", good.left(good.lastIndexOf("<operator ") + 3)},
        {"mismatched tag", Document(Operator("MP_calcPixelA")) + "</operator>"},
        {"garbage", QByteArray::fromHex("0102fffe") + " not xml at all"},
        {"an INI file", QByteArray("[General]\nTimeStamp=1\n")},
        {"second root", Document(Operator("MP_calcPixelA")) + Document(Operator("MP_calcPixelC"))},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.what);
        COperatorDefinitions defs;
        ASSERT_TRUE(defs.LoadBuiltInDocument());
        // Created after the built-in document was loaded, so a recorded call could only come from
        // the faulty document.
        CRecordingPageBuilder builder;
        defs.SetPageBuilder(&builder);
        EXPECT_FALSE(defs.AddDocumentData(c.data, "PPOperators.xml"));
        EXPECT_EQ(defs.OperatorCount(), 2);
        EXPECT_FALSE(defs.IsKernelInWidgetList("MP_calcPixelA"));
        EXPECT_TRUE(builder.calls.empty());
        // Skips the ten statistics lines of the built-in document. What remains is one error line
        // and ten zero lines, eleven in all.
        const QStringList printed = defs.PrintedLines().mid(10);
        ASSERT_EQ(printed.size(), 11);
        EXPECT_TRUE(AnyLineMatches(printed.mid(0, 1), "^ERROR in PPOperators\\.xml: .+ at line \\d+ column \\d+$"))
            << printed.first().toStdString();
        EXPECT_EQ(printed.mid(1), ZeroStatistics());
    }
}

TEST(PPDefinitionsRegistration, TranslatedAttributesAreLookedUpAsUtf8)
{
    class CFakeTranslator : public QTranslator
    {
    public:
        QString translate(const char *context, const char *source, const char *, int) const override
        {
            // Compares the text of the context, and answers nothing for strings that are looked up
            // under another one.
            if (QByteArray(context) != COperatorDefinitions::kTranslationContext)
                return QString();
            // Decoding the source as UTF-8 is the point of the test: if the registry passed the
            // umlaut in another encoding, this comparison would fail and the German name would
            // remain.
            if (QString::fromUtf8(source) == QStringLiteral("Intensität"))
                return QStringLiteral("Intensity");
            if (QString::fromUtf8(source) == QStringLiteral("adaptive Bildschärfe"))
                return QStringLiteral("Adaptive sharpening");
            // A null string tells Qt that there is no translation, and the lookup falls back to
            // the source text.
            return QString();
        }
        // An empty translator makes installTranslator() return false, and this one has no
        // translation file loaded, so it has to say that it is not empty.
        bool isEmpty() const override { return false; }
    };
    // Installing a translator needs an existing application object.
    EnsureCoreApplication();
    CFakeTranslator translator;
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    COperatorDefinitions defs;
    const bool loaded = defs.LoadBuiltInDocument();
    // Removed before the result is asserted, so a failed load does not leave the translator
    // installed. It also shows that the names are translated while loading and then stored,
    // because the checks below run without it.
    QCoreApplication::removeTranslator(&translator);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(defs.Definitions()[1].strName, QStringLiteral("Adaptive sharpening"));
    EXPECT_EQ(defs.OperatorTemplates()[1].strDisplayName, QStringLiteral("Adaptive sharpening"));
    EXPECT_EQ(defs.Definitions()[0].Elements[eElementSlider][1].strName, QStringLiteral("Intensity"));
    EXPECT_EQ(defs.Definitions()[0].Elements[eElementSlider][2].strName, QStringLiteral("Lichtkompression"));
    EXPECT_EQ(defs.Definitions()[0].Elements[eElementSlider][1].strUnit, QStringLiteral("%"));
}

// ---- hostile add-ons ----------------------------------------------------------------

TEST(PPDefinitionsHostile, ValuesAreNormalised)
{
    struct SCase
    {
        const char *slider; // slider attributes
        int min, max;
        float def;
        int grating;
    };
    // Unreadable or overflowing numbers become 0 first, then a reversed range is swapped and an
    // empty one widened. "0.5" to "abc" thus gives 0 to 0 and finally 0 to 1. At the largest int
    // the minimum is lowered instead. With a texture both ends are first limited to 0..1023, so
    // 3000 to 4000 becomes 1023 to 1023 and ends as 1022 to 1023. Defaults are limited to 0..1,
    // with nan read as 0, and a negative grating becomes 0.
    const SCase cases[] = {
        {"min=\"1\" max=\"500\" default=\"0.5\" grating=\"5\"", 1, 500, 0.5f, 5},
        {"min=\"100\" max=\"0\" default=\"0.5\"", 0, 100, 0.5f, 0},
        {"min=\"5\" max=\"5\"", 5, 6, 0.0f, 0},
        {"min=\"2147483647\" max=\"2147483647\"", 2147483646, 2147483647, 0.0f, 0},
        {"min=\"0.5\" max=\"abc\" default=\"1e9\" grating=\"-3\"", 0, 1, 1.0f, 0},
        {"min=\"0\" max=\"99999999999\" default=\"nan\"", 0, 1, 0.0f, 0},
        {"min=\"0\" max=\"10\" default=\"-inf\"", 0, 10, 0.0f, 0},
        {"hastexture=\"1\" min=\"0\" max=\"2147483647\"", 0, 1023, 0.0f, 0},
        {"hastexture=\"1\" min=\"-5\" max=\"3000\"", 0, 1023, 0.0f, 0},
        {"hastexture=\"1\" min=\"3000\" max=\"4000\"", 1022, 1023, 0.0f, 0},
        {"hastexture=\"1\" min=\"7\" max=\"3\"", 3, 7, 0.0f, 0},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.slider);
        COperatorDefinitions defs;
        ASSERT_TRUE(defs.AddDocumentData(Document(Operator("MP_calcPixelS", "enhance", Slider(c.slider))), "s.xml"));
        ASSERT_EQ(defs.OperatorCount(), 1);
        const SOperatorElement &s = defs.Definitions()[0].Elements[eElementSlider][0];
        EXPECT_EQ(s.iMin, c.min);
        EXPECT_EQ(s.iMax, c.max);
        EXPECT_FLOAT_EQ(s.fDefault, c.def);
        EXPECT_EQ(s.iGrating, c.grating);
    }

    COperatorDefinitions defs;
    ASSERT_TRUE(defs.AddDocumentData(
        Document(Operator("MP_calcPixelP", "fancy",
                          "<spline visible=\"1\" version=\"0\" category=\"7\" default=\"3\" color=\"9\"/>") +
                 Operator("MP_calcPixelQ", "") + Operator("MP_calcPixelR", "Enhance")),
        "t.xml"));
    ASSERT_EQ(defs.OperatorCount(), 3);
    const SOperatorElement &spline = defs.Definitions()[0].Elements[eElementSpline][0];
    // Category 7 and color 9 are out of range and fall back to 0, while the default of 3 is
    // accepted as it is.
    EXPECT_EQ(spline.uiCategory, 0u);
    EXPECT_EQ(spline.uiDefault, 3u);
    EXPECT_EQ(spline.uiColor, 0u);
    for (int i = 0; i < 3; ++i) {
        // An unknown type, an empty one and one in the wrong case all become type 7. The type text
        // itself is kept as the category name.
        EXPECT_EQ(defs.Definitions()[i].iType, 7);
        EXPECT_EQ(defs.OperatorTemplates()[i].eType, 7u);
    }
    EXPECT_EQ(defs.CategoryList(), QStringList({"fancy", "", "Enhance"}));
}

TEST(PPDefinitionsHostile, MoreThanElevenParameterElementsAreNotRegistered)
{
    struct SCase
    {
        int sliders;
        // Used both as a switch and as a number: any value but 0 adds the two elements, and the
        // value is part of the expected total in the message. It must therefore be 0 or 2.
        int others; // a combo and a geometry element
        bool registered;
    };
    // The limit is on the total of all kinds: 9 + 2 = 11 is accepted, 10 + 2 = 12 is not, although
    // 11 sliders alone are.
    const SCase cases[] = {{9, 2, true}, {10, 2, false}, {11, 0, true}, {12, 0, false}, {14, 2, false},
                           {5000, 0, false}};
    const QString others = QStringLiteral("<combo visible=\"1\" version=\"0\"/><geometry visible=\"1\" version=\"0\"/>");
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.sliders);
        COperatorDefinitions defs;
        const QString body = Repeat(Slider("min=\"0\" max=\"1\""), c.sliders) + (c.others ? others : QString());
        // The second operator shows that a refused definition drops out alone. The document still
        // counts as read, and what follows is registered.
        ASSERT_TRUE(defs.AddDocumentData(Document(Operator("MP_calcPixelM", "smooth", body) + Operator("MP_calcPixelOk")),
                                         "m.xml"));
        EXPECT_EQ(defs.IsKernelInWidgetList("MP_calcPixelM"), c.registered);
        EXPECT_TRUE(defs.IsKernelInWidgetList("MP_calcPixelOk"));
        EXPECT_EQ(defs.CategoryList().contains("smooth"), c.registered);
        EXPECT_EQ(AnyLineMatches(defs.PrintedLines(), "^Operator MP_calcPixelM not registered: \\d+ parameter elements"),
                  !c.registered);
        if (!c.registered) {
            // MP_calcPixelOk has no sliders, so a count above zero could only come from the
            // refused operator.
            EXPECT_EQ(defs.LastStatistics().Counts[SOperatorStatistics::eSlider], 0);
            EXPECT_TRUE(AnyLineMatches(defs.PrintedLines(),
                                       QStringLiteral(": %1 parameter elements").arg(c.sliders + c.others)));
        }
    }
    // A later document may still register the kernel with a definition that fits.
    COperatorDefinitions defs;
    // Twelve sliders are one too many. The refusal must not reserve the kernel, or the definition
    // with two sliders would be taken for a duplicate.
    ASSERT_TRUE(defs.AddDocumentData(Document(Operator("MP_calcPixelM", "smooth", Repeat(Slider(""), 12))), "a.xml"));
    ASSERT_TRUE(defs.AddDocumentData(Document(Operator("MP_calcPixelM", "smooth", Repeat(Slider(""), 2))), "b.xml"));
    EXPECT_EQ(defs.KernelList(), QStringList({"MP_calcPixelM"}));
}

TEST(PPDefinitionsHostile, OversizedOrExpandingDocumentsAreRefused)
{
    // The entities multiply: c is ten times b, and b is ten times a, so one &c; stands for a
    // hundred copies of a. Used in 2000 operators, that makes 200000 copies from a small document.
    const QString laughs = QStringLiteral(
        "<?xml version=\"1.0\"?><!DOCTYPE operators [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
        "<operators>%1</operators>");
    struct SCase
    {
        const char *what;
        QByteArray data;
    };
    // Each row has at least one operator of kernel MP_calcPixelA that would be registered if the
    // refusal came too late. The entities sit in the type attribute, since that is the second
    // argument of Operator. A single harmless entity is refused like the expanding ones. The 1025
    // operators share one kernel, so operators are counted as read, not as registered.
    const SCase cases[] = {
        {"larger than the cap",
         Document(Operator("MP_calcPixelA") + QStringLiteral("<!--") + QString(4 * 1024 * 1024, QLatin1Char('x')) +
                  QStringLiteral("-->"))},
        {"nested 100 levels",
         Document(Operator("MP_calcPixelA") + Repeat("<g>", 100) + Repeat("</g>", 100))},
        {"entity expansion", laughs.arg(Repeat(Operator("MP_calcPixelA", "&c;"), 2000)).toUtf8()},
        {"a single declared entity", laughs.arg(Operator("MP_calcPixelA", "&a;")).toUtf8()},
        {"undeclared entity", Document(Operator("MP_calcPixelA", "&zz;"))},
        {"too many operators", Document(Repeat(Operator("MP_calcPixelA"), 1025))},
        {"too many elements", Document(Operator("MP_calcPixelA") + Repeat("<e/>", 70000))},
        {"nested operators too deep",
         Document(Repeat(QStringLiteral("<operator visible=\"1\" version=\"0\" kernel=\"MP_calcPixelA\">"), 40) +
                  Repeat("</operator>", 40))},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.what);
        COperatorDefinitions defs;
        EXPECT_FALSE(defs.AddDocumentData(c.data, "hostile.xml"));
        EXPECT_EQ(defs.OperatorCount(), 0);
        EXPECT_FALSE(defs.IsKernelInWidgetList("MP_calcPixelA"));
        ASSERT_FALSE(defs.PrintedLines().isEmpty());
        // No line and column are demanded here, only the document name, as a limit need not be
        // tied to a place in the text.
        EXPECT_TRUE(defs.PrintedLines().first().startsWith("ERROR in hostile.xml: "));
        EXPECT_EQ(defs.PrintedLines().mid(1), ZeroStatistics());
    }

    // Just inside the limits the same shapes are read.
    COperatorDefinitions defs;
    // The same registry takes both documents. Thirty nested groups pass where a hundred are
    // refused, and 1024 operators pass where 1025 fail; as they share one kernel, they add one
    // entry to the list.
    EXPECT_TRUE(defs.AddDocumentData(Document(Operator("MP_calcPixelA") + Repeat("<g>", 30) + Repeat("</g>", 30)),
                                     "ok.xml"));
    EXPECT_TRUE(defs.AddDocumentData(Document(Repeat(Operator("MP_calcPixelB"), 1024)), "ok.xml"));
    EXPECT_EQ(defs.KernelList(), QStringList({"MP_calcPixelA", "MP_calcPixelB"}));
}

TEST(PPDefinitionsHostile, AddonDocumentsLoadInOrderAndStayInTheirFolder)
{
    QTemporaryDir user;
    ASSERT_TRUE(user.isValid());
    const QString folder = user.path() + QStringLiteral("/Addons/xml");
    ASSERT_TRUE(QDir().mkpath(folder));
    auto write = [](const QString &path, const QByteArray &data) {
        // The destructor flushes and closes the file at the end of the lambda, so the data is on
        // disk before LoadDocuments() reads it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    };
    // Repeats a built-in kernel, which has to lose against the built-in document loaded before it.
    write(folder + "/first.xml", Document(Operator("MP_calcPixelA", "artwork") + Operator("MP_calcPixelTMfattal")));
    // Forty bytes hold the declaration, its line break and the opening bracket of the root, so the
    // parser meets the end of the data inside the first tag.
    write(folder + "/broken.xml", Document(Operator("MP_calcPixelB")).left(40));
    write(folder + "/second.xml", Document(Operator("MP_calcPixelA", "smooth") + Operator("MP_calcPixelC", "artwork")));
    write(user.path() + "/outside.xml", Document(Operator("MP_calcPixelEvil")));
    // The link lies in the add-on folder by name but leads out of it, so a check of the path text
    // alone would let it through.
    ASSERT_TRUE(QFile::link(user.path() + "/outside.xml", folder + "/link.xml"));

    // Add-on number -> its XML name ("" for none or an invalid add-on).
    const QMap<int, QString> names = {{0, "first.xml"},    {3, "missing.xml"}, {4, "broken.xml"},
                                      {5, "../../outside.xml"}, {6, "link.xml"},  {7, user.path() + "/outside.xml"},
                                      {127, "second.xml"}};
    QList<int> asked;
    COperatorDefinitions defs;
    defs.LoadDocuments(user.path() + "/", [&](int addon) {
        asked << addon;
        return names.value(addon);
    });
    // The callback is asked once for each possible add-on, 0 to 127, and second.xml at 127 shows
    // that the last one is really loaded.
    EXPECT_EQ(asked.size(), 128);
    EXPECT_EQ(asked.first(), 0);
    EXPECT_EQ(asked.last(), 127);
    EXPECT_EQ(defs.KernelList(), QStringList({"MP_calcPixelTMfattal", "MP_calcPixelGradientSharpen", "MP_calcPixelA",
                                              "MP_calcPixelC"}));
    // "smooth" is missing because second.xml used it only for MP_calcPixelA, which first.xml had
    // already registered.
    EXPECT_EQ(defs.CategoryList(), QStringList({"tonemapping", "enhance", "artwork"}));
    EXPECT_EQ(defs.CategoryOperators("artwork"), QList<int>({2, 3}));
    EXPECT_FALSE(defs.IsKernelInWidgetList("MP_calcPixelEvil"));
    EXPECT_FALSE(defs.IsKernelInWidgetList("MP_calcPixelB"));

    // The report, in order: built-in statistics and timing, then per add-on.
    QStringList report;
    // Drops the statistics lines and replaces the varying parts, the measured times and the
    // temporary folder. The prefixes start with a blank, so the lines beginning with "ERROR" or
    // "Addon" are kept.
    for (const QString &line : defs.PrintedLines())
        if (!line.startsWith(" e") && !line.startsWith(" init") && !line.startsWith(" base") &&
            !line.startsWith(" total"))
            report << QString(line).replace(QRegularExpression("^ \\d+ ms"), " N ms").replace(user.path(), "U");
    // Only the start of each line is compared, since the parser's message for broken.xml is left
    // open. Numbers 5 and 7 give the same line because the relative path is cleaned before it is
    // reported, while the link appears under its own name. The missing file leaves no line.
    const QStringList expected = {" N ms - AddEffectsToStackedWidget",
                                  "Addon XML U/Addons/xml/first.xml successful",
                                  "ERROR in U/Addons/xml/broken.xml: ",
                                  "ERROR in U/outside.xml: outside the add-on folder",
                                  "ERROR in U/Addons/xml/link.xml: outside the add-on folder",
                                  "ERROR in U/outside.xml: outside the add-on folder",
                                  "Addon XML U/Addons/xml/second.xml successful",
                                  " N ms - Addons AddEffectsToStackedWidget"};
    ASSERT_EQ(report.size(), expected.size()) << report.join('\n').toStdString();
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(report[i].startsWith(expected[i])) << report[i].toStdString();
    // Four documents were registered: each printed its ten statistics lines.
    EXPECT_EQ(defs.PrintedLines().size(), expected.size() + 4 * 10);
}

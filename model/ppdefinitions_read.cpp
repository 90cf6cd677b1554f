// Parsing of operator definition documents into plain definitions.

#include "model/ppdefinitions.h"

#include "engine/core/MP_calc_utils.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QXmlStreamReader>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>
#include <vector>

namespace
{
// ---- reading rules --------------------------------------------------------
// An absent attribute reads as empty text, so every rule below gives its
// "unreadable" value (false, 0) for it.

bool ReadFlag(const QXmlStreamAttributes &attributes, QLatin1StringView name)
{
    // The match is exact: "1" is true, while "true", "01" and an absent attribute all read as
    // false.
    return attributes.value(name) == QLatin1String("1");
}

// Text that is no base-10 int gives 0, and so does a number too large for int; it is not clamped
// to the nearest limit. "2.5" and "0x10" therefore read as 0, and a caller cannot tell them from a
// written "0".
int ReadInteger(const QXmlStreamAttributes &attributes, QLatin1StringView name)
{
    bool ok = false;
    const int value = attributes.value(name).toInt(&ok, 10);
    return ok ? value : 0;
}

// Same rule as ReadInteger for unsigned values: a negative text such as "-1" fails to parse and
// gives 0 rather than wrapping to a huge number.
unsigned int ReadUnsigned(const QXmlStreamAttributes &attributes, QLatin1StringView name)
{
    bool ok = false;
    const unsigned int value = attributes.value(name).toUInt(&ok, 10);
    return ok ? value : 0u;
}

float ReadFloat(const QXmlStreamAttributes &attributes, QLatin1StringView name)
{
    bool ok = false;
    const float value = attributes.value(name).toFloat(&ok);
    // toFloat accepts "nan" and "inf" as valid numbers, so ok alone is not enough. Fraction relies
    // on this check, because std::clamp hands a NaN back unchanged.
    return ok && std::isfinite(value) ? value : 0.0f;
}

QString ReadText(const QXmlStreamAttributes &attributes, QLatin1StringView name)
{
    return attributes.value(name).toString();
}

// Translation source texts are UTF-8 (as lrelease stores them), so German
// texts with umlauts find their translations.
QString ReadTranslated(const QXmlStreamAttributes &attributes, QLatin1StringView name)
{
    const QString text = attributes.value(name).toString();
    // Empty text has nothing to look up, so it returns before the translator is asked. Other text
    // without a translation comes back from translate as it was written.
    if (text.isEmpty())
        return text;
    const QByteArray source = text.toUtf8();
    return QCoreApplication::translate(COperatorDefinitions::kTranslationContext, source.constData());
}

float Fraction(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

// A slider's range must not be empty or inverted (the slider divides by its
// width), and a texture slider's range must stay within the texture slots.
void NormaliseSliderRange(SOperatorElement &element)
{
    // Works on copies in three steps: clamp both ends, put them in order, then widen an empty
    // range by one. For a slider without a texture, 10..3 becomes 3..10 and 5..5 becomes 5..6.
    int low = element.iMin;
    int high = element.iMax;
    const int floor = element.bHasTexture ? 0 : INT_MIN;
    const int ceiling = element.bHasTexture ? SOperatorDocumentLimits::kMaxTextureSlot : INT_MAX;
    low = std::clamp(low, floor, ceiling);
    high = std::clamp(high, floor, ceiling);
    if (high < low)
        std::swap(low, high);
    // Widening goes upwards unless the range already sits at the ceiling, where low moves down
    // instead. This keeps a texture slider within its slots, and for a plain slider at INT_MAX it
    // avoids signed overflow.
    if (high == low) {
        if (high < ceiling)
            ++high;
        else
            --low;
    }
    element.iMin = low;
    element.iMax = high;
}

// Reads the attributes shared by the kinds first, then those belonging to the given kind. Fields
// of other kinds keep the defaults of SOperatorElement.
SOperatorElement ReadElement(EOperatorElementKind kind, const QXmlStreamAttributes &a)
{
    SOperatorElement e;
    e.eKind = kind;
    e.bVisible = ReadFlag(a, QLatin1StringView("visible"));
    e.iVersion = ReadInteger(a, QLatin1StringView("version"));
    e.strTooltip = ReadTranslated(a, QLatin1StringView("tooltip"));
    if (kind != eElementCombo)
        e.strName = ReadTranslated(a, QLatin1StringView("name"));

    switch (kind) {
    case eElementCombo:
    case eElementGeometry:
        break;
    case eElementSlider:
        e.strLow = ReadTranslated(a, QLatin1StringView("low"));
        e.strHigh = ReadTranslated(a, QLatin1StringView("high"));
        e.strUnit = ReadText(a, QLatin1StringView("unit"));
        e.strStyle = ReadTranslated(a, QLatin1StringView("style"));
        e.iMin = ReadInteger(a, QLatin1StringView("min"));
        e.iMax = ReadInteger(a, QLatin1StringView("max"));
        e.fDefault = Fraction(ReadFloat(a, QLatin1StringView("default")));
        // A negative grating is raised to 0, the same value an absent one gets.
        e.iGrating = std::max(0, ReadInteger(a, QLatin1StringView("grating")));
        e.bIsRadius = ReadFlag(a, QLatin1StringView("isradius"));
        e.bHasTexture = ReadFlag(a, QLatin1StringView("hastexture"));
        // Must follow the reads of min, max and hastexture, since it uses all three. With min and
        // max both absent the range 0..0 becomes 0..1.
        NormaliseSliderRange(e);
        break;
    case eElementLine:
        e.fX1 = ReadFloat(a, QLatin1StringView("x1"));
        e.fY1 = ReadFloat(a, QLatin1StringView("y1"));
        e.fX2 = ReadFloat(a, QLatin1StringView("x2"));
        e.fY2 = ReadFloat(a, QLatin1StringView("y2"));
        break;
    case eElementPosition:
        e.uiPositionType = ReadUnsigned(a, QLatin1StringView("type"));
        e.fX = ReadFloat(a, QLatin1StringView("x"));
        e.fY = ReadFloat(a, QLatin1StringView("y"));
        break;
    case eElementSpline:
        // Only two curve families and four display modes exist.
        e.uiCategory = ReadUnsigned(a, QLatin1StringView("category"));
        // An out-of-range category falls back to 0 instead of the nearest valid value, so 2
        // becomes 0, not 1. The colour below is treated alike: 3 is kept, 4 becomes 0.
        if (e.uiCategory > 1)
            e.uiCategory = 0;
        e.uiDefault = ReadUnsigned(a, QLatin1StringView("default"));
        e.uiColor = ReadUnsigned(a, QLatin1StringView("color"));
        if (e.uiColor > 3)
            e.uiColor = 0;
        break;
    case eElementColor:
        e.fR = Fraction(ReadFloat(a, QLatin1StringView("r")));
        e.fG = Fraction(ReadFloat(a, QLatin1StringView("g")));
        e.fB = Fraction(ReadFloat(a, QLatin1StringView("b")));
        break;
    // The enum's count, not a kind of its own; it also bounds the loop in ElementKindOf.
    case eElementKindCount:
        break;
    }
    return e;
}

SOperatorDefinition ReadOperator(const QXmlStreamAttributes &a)
{
    // These two attributes are read before IsActive is asked, so a skipped operator carries
    // nothing else from the document.
    SOperatorDefinition d;
    d.bVisible = ReadFlag(a, QLatin1StringView("visible"));
    d.iVersion = ReadInteger(a, QLatin1StringView("version"));
    // An inactive operator is skipped entirely; its other attributes are of
    // no interest.
    if (!d.IsActive())
        return d;
    d.strName = ReadTranslated(a, QLatin1StringView("name"));
    // Kernel and type stay untranslated: the ID is derived from the kernel text and the type is
    // compared with fixed words, so neither may vary with the user's language.
    d.strKernel = ReadText(a, QLatin1StringView("kernel"));
    d.uiID = PostProcessingOperatorId(d.strKernel);
    d.strType = ReadText(a, QLatin1StringView("type"));
    d.iType = OperatorTypeFromWord(d.strType);
    d.bPano = ReadFlag(a, QLatin1StringView("pano"));
    d.iPrecalcSmooth = ReadInteger(a, QLatin1StringView("precalcSmooth"));
    d.bReadBWPoint = ReadFlag(a, QLatin1StringView("readBWpoint"));
    d.bCalcBW = ReadFlag(a, QLatin1StringView("calcBW"));
    d.bCalcGradation = ReadFlag(a, QLatin1StringView("calcGradation"));
    return d;
}

// Case-sensitive search through the names of OperatorElementName. "slider" gives 2, an unknown
// name gives -1; the result indexes Elements in ReadOperatorDocument.
int ElementKindOf(QStringView name)
{
    for (int k = 0; k < eElementKindCount; ++k)
        if (name == QLatin1StringView(OperatorElementName(static_cast<EOperatorElementKind>(k))))
            return k;
    return -1;
}

// Starts from a fresh document, so operators already parsed are dropped and only the message and
// the reader's current position go out.
SOperatorDocument Refuse(const QString &message, const QXmlStreamReader &reader)
{
    SOperatorDocument document;
    document.strError = message;
    document.iErrorLine = reader.lineNumber();
    document.iErrorColumn = reader.columnNumber();
    return document;
}
} // namespace

const char *OperatorElementName(EOperatorElementKind kind)
{
    // The order must follow EOperatorElementKind, as the kind is the index. A new kind without a
    // name here would leave a null entry.
    static const char *const names[eElementKindCount] = {"combo", "geometry", "slider", "line",
                                                         "position", "spline", "color"};
    return kind >= 0 && kind < eElementKindCount ? names[kind] : "";
}

int OperatorTypeFromWord(const QString &word)
{
    // A word's position is its type number: "tonemapping" is 0, "artwork" is 6. Any other word,
    // including empty text, gives 7, so extending the list means changing both the loop bound and
    // the fallback.
    static const char *const words[] = {"tonemapping", "enhance", "geometry", "exposure",
                                        "color", "smooth", "artwork"};
    for (int i = 0; i < 7; ++i)
        if (word == QLatin1StringView(words[i]))
            return i;
    return 7;
}

// Counts stored elements of every kind plus those that were only counted, so the total stays true
// after storing has stopped.
int SOperatorDefinition::ElementCount() const
{
    int count = 0;
    for (const auto &elements : Elements)
        count += static_cast<int>(elements.size());
    return count + iUnstoredElements;
}

SOperator SOperatorDefinition::Template() const
{
    SOperator op;
    op.strKernel = strKernel;
    op.uiID = uiID;
    op.strDisplayName = strName;
    op.eType = static_cast<uint32_t>(iType);
    op.bActive = true;
    op.iprecalcSmooth = iPrecalcSmooth;
    op.bReadBWPoint = bReadBWPoint;
    op.bCalcBW = bCalcBW;
    op.bCalcGradation = bCalcGradation;
    op.bPanorama = bPano;
    return op;
}

SOperatorDocument ReadOperatorDocument(const QByteArray &data)
{
    using Limits = SOperatorDocumentLimits;
    // Created before the size check because Refuse takes its position from the reader.
    QXmlStreamReader reader(data);
    if (data.size() > Limits::kMaxBytes)
        return Refuse(QStringLiteral("document larger than %1 bytes").arg(Limits::kMaxBytes), reader);

    SOperatorDocument document;
    // Operators whose element is open, with the depth of their element.
    std::vector<std::pair<int, int>> open;
    int depth = 0;
    int elements = 0;

    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::DTD) {
            // Definition documents need no entities; refusing them rules out
            // every form of entity expansion.
            if (!reader.entityDeclarations().isEmpty())
                return Refuse(QStringLiteral("entity declarations are not allowed"), reader);
        } else if (token == QXmlStreamReader::StartElement) {
            // Depth rises before any check or continue, so that each end element has a matching
            // decrement.
            ++depth;
            if (depth > Limits::kMaxDepth)
                return Refuse(QStringLiteral("elements nested deeper than %1 levels").arg(Limits::kMaxDepth), reader);
            // Every start element counts here, including the root, unknown names and parameters of
            // inactive operators.
            if (++elements > Limits::kMaxElements)
                return Refuse(QStringLiteral("more than %1 elements").arg(Limits::kMaxElements), reader);
            // The root's name is not examined, so an "operator" standing as the root is not read
            // as one.
            if (depth == 1)
                continue; // the root element
            const QStringView name = reader.name();
            if (name == QLatin1StringView("operator")) {
                if (document.Operators.size() >= Limits::kMaxOperators)
                    return Refuse(QStringLiteral("more than %1 operators").arg(Limits::kMaxOperators), reader);
                const double start = MP_UI_GetActualTime();
                document.Operators.append(ReadOperator(reader.attributes()));
                document.dInitMs += MP_UI_GetActualTime() - start;
                // Keeps an index rather than a pointer, since a later append may move the
                // operators in memory.
                open.emplace_back(static_cast<int>(document.Operators.size()) - 1, depth);
            } else if (!open.empty()) {
                const int kind = ElementKindOf(name);
                // Only the unknown element itself is skipped. Its children still come through the
                // loop, so a slider inside an unknown wrapper goes to the open operator.
                if (kind < 0)
                    continue;
                // Parameters of an inactive operator are never looked at.
                bool wanted = false;
                // Operators can be nested, so the element is wanted as soon as one open operator
                // is active. It is then read once and copied to each active one.
                for (const auto &[index, level] : open)
                    wanted = wanted || document.Operators[index].IsActive();
                if (!wanted)
                    continue;
                const SOperatorElement element =
                    ReadElement(static_cast<EOperatorElementKind>(kind), reader.attributes());
                // An operator with more elements than a run can take is never
                // registered: past that number only the count is kept.
                for (const auto &[index, level] : open) {
                    SOperatorDefinition &op = document.Operators[index];
                    if (!op.IsActive())
                        continue;
                    if (op.ElementCount() <= COperatorDefinitions::kMaxParameterElements)
                        op.Elements[kind].append(element);
                    else
                        ++op.iUnstoredElements;
                }
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // Compared before depth drops, as the stored depth was taken after it rose. For an
            // operator at depth 2, a slider ending at 3 leaves it open and its own end at 2 closes
            // it.
            if (!open.empty() && open.back().second == depth)
                open.pop_back();
            --depth;
        }
    }
    // atEnd is also true after a parse error, so this tells a finished document from a broken one.
    // Damage near the end refuses the whole document.
    if (reader.hasError())
        return Refuse(reader.errorString(), reader);
    document.bOk = true;
    return document;
}

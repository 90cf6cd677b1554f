// The translation files against the sources: every translatable text of the
// application (its windows and its model) has its English entry, and every
// text ID (a key-like source text such as "Tooltip DisplayQuality") has its
// German one, since the German interface would otherwise show the ID itself.
//
// The sources are read as lupdate reads them, closely enough for this
// program's code: tr(), QT_TR_NOOP() with the context of the class whose
// member they stand in (or the class they are qualified with), translate()
// and QT_TRANSLATE_NOOP() with their literal context, and the literals handed
// to a file's small helper that translates its argument in a fixed context.
// Calls whose text is not a literal are dynamic lookups and cannot be checked
// here.

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QXmlStreamReader>

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#ifndef ACUTIX_TEST_SOURCE_DIR
#error "The test needs the source folder"
#endif

namespace {

using SKey = std::pair<QString, QString>; // context, source text

struct SToken
{
    enum EKind
    {
        eIdentifier,
        eString,
        ePunct
    } kind;
    QByteArray text; // identifier, punctuation or the literal's decoded bytes
};

// Decodes the body of a string literal (escapes resolved, bytes kept).
QByteArray DecodeLiteral(const QByteArray &body)
{
    QByteArray out;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c != '\\' || i + 1 >= body.size()) {
            out += c;
            continue;
        }
        const char e = body[++i];
        switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'x': {
            int value = 0;
            while (i + 1 < body.size() && std::isxdigit(static_cast<unsigned char>(body[i + 1])))
                value = value * 16 + QByteArray(1, body[++i]).toInt(nullptr, 16);
            out += static_cast<char>(value);
            break;
        }
        default:
            if (e >= '0' && e <= '7') {
                int value = e - '0';
                for (int n = 0; n < 2 && i + 1 < body.size() && body[i + 1] >= '0' && body[i + 1] <= '7'; ++n)
                    value = value * 8 + (body[++i] - '0');
                out += static_cast<char>(value);
            } else
                out += e; // \" \' \\ \?
            break;
        }
    }
    return out;
}

// Splits C++ source into identifiers, string literals and punctuation;
// comments, character literals and preprocessor lines are dropped.
std::vector<SToken> Tokenize(const QByteArray &src)
{
    std::vector<SToken> tokens;
    const qsizetype n = src.size();
    bool lineStart = true;
    for (qsizetype i = 0; i < n;) {
        const char c = src[i];
        if (c == '\n') {
            lineStart = true;
            ++i;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (lineStart && c == '#') {
            // A directive runs to the end of its line, continuations included.
            while (i < n && !(src[i] == '\n' && src[i - 1] != '\\'))
                ++i;
            continue;
        }
        lineStart = false;
        if (c == '/' && i + 1 < n && src[i + 1] == '/') {
            while (i < n && src[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && src[i + 1] == '*') {
            const qsizetype end = src.indexOf("*/", i + 2);
            i = end < 0 ? n : end + 2;
            continue;
        }
        if (c == 'R' && i + 1 < n && src[i + 1] == '"') {
            const qsizetype open = src.indexOf('(', i + 2);
            const QByteArray close = ")" + src.mid(i + 2, open - i - 2) + "\"";
            const qsizetype end = src.indexOf(close, open);
            tokens.push_back({SToken::eString, src.mid(open + 1, end - open - 1)});
            i = end + close.size();
            continue;
        }
        if (c == '"' || c == '\'') {
            qsizetype j = i + 1;
            while (j < n && src[j] != c)
                j += src[j] == '\\' ? 2 : 1;
            if (c == '"')
                tokens.push_back({SToken::eString, DecodeLiteral(src.mid(i + 1, j - i - 1))});
            i = j + 1;
            continue;
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            qsizetype j = i;
            while (j < n && (std::isalnum(static_cast<unsigned char>(src[j])) || src[j] == '_'))
                ++j;
            const QByteArray word = src.mid(i, j - i);
            // u8"..", L"..": the prefix belongs to the literal.
            if (j < n && src[j] == '"' && (word == "u8" || word == "L" || word == "u" || word == "U")) {
                i = j;
                continue;
            }
            tokens.push_back({SToken::eIdentifier, word});
            i = j;
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            while (i < n && (std::isalnum(static_cast<unsigned char>(src[i])) || src[i] == '.' || src[i] == '\''))
                ++i;
            continue;
        }
        if (c == ':' && i + 1 < n && src[i + 1] == ':') {
            tokens.push_back({SToken::ePunct, "::"});
            i += 2;
            continue;
        }
        tokens.push_back({SToken::ePunct, QByteArray(1, c)});
        ++i;
    }
    return tokens;
}

bool Is(const std::vector<SToken> &t, size_t i, const char *text)
{
    return i < t.size() && t[i].kind != SToken::eString && t[i].text == text;
}

// The class a block opened by '{' belongs to, from the tokens since the end
// of the previous statement: a class body, or the body of a member function
// defined outside its class. Empty when the block is neither.
QByteArray ClassOfBlock(const std::vector<SToken> &t, size_t headStart, size_t brace, bool &transparent)
{
    transparent = false;
    size_t paren = brace;
    for (size_t i = headStart; i < brace; ++i) {
        if (Is(t, i, "namespace") || (Is(t, i, "extern") && i + 1 < brace && t[i + 1].kind == SToken::eString)) {
            transparent = true;
            return {};
        }
        if (Is(t, i, "(") && paren == brace)
            paren = i;
    }
    // "class X : public Y {" (a template's "class T" is followed by a
    // parenthesis of the function it introduces).
    if (paren == brace) {
        for (size_t i = headStart; i + 1 < brace; ++i)
            if ((Is(t, i, "class") || Is(t, i, "struct")) && !(i > headStart && Is(t, i - 1, "enum")) &&
                t[i + 1].kind == SToken::eIdentifier) {
                size_t name = i + 1;
                // Skip an export macro or attribute in front of the name.
                while (name + 1 < brace && t[name + 1].kind == SToken::eIdentifier && !Is(t, name + 1, "final"))
                    ++name;
                return t[name].text;
            }
        return {};
    }
    // "Ret Class::Member(" or "Class::Class(" ... "{"
    if (paren >= headStart + 3 && t[paren - 1].kind == SToken::eIdentifier && Is(t, paren - 2, "::") &&
        t[paren - 3].kind == SToken::eIdentifier)
        return t[paren - 3].text;
    if (paren >= headStart + 4 && t[paren - 1].kind == SToken::eIdentifier && Is(t, paren - 2, "~") &&
        Is(t, paren - 3, "::"))
        return t[paren - 4].text;
    return {};
}

// Adjacent literals from t[i] on, joined; i ends after the last one.
bool ReadLiterals(const std::vector<SToken> &t, size_t &i, QByteArray &text)
{
    if (i >= t.size() || t[i].kind != SToken::eString)
        return false;
    text.clear();
    while (i < t.size() && t[i].kind == SToken::eString)
        text += t[i++].text;
    return true;
}

// Small helpers that translate their text argument in a fixed context,
// "QString Name(const char *text) { return ...translate("Context", text); }",
// and macros that mark it, "#define T(text) QT_TRANSLATE_NOOP("Context",
// text)": name to context. Their calls with a literal are texts of that
// context.
std::map<QByteArray, QByteArray> TranslatingHelpers(const QByteArray &source)
{
    static const QRegularExpression helper(QStringLiteral(
        R"re((\w+)\s*\(\s*const\s+char\s*\*\s*(\w+)\s*\)\s*\{[^{}]*?translate\(\s*"([^"]+)"\s*,\s*\2\s*\))re"));
    static const QRegularExpression macro(QStringLiteral(
        R"re(#define\s+(\w+)\s*\(\s*(\w+)\s*\)\s*QT_TRANSLATE_NOOP\(\s*"([^"]+)"\s*,\s*\2\s*\))re"));
    std::map<QByteArray, QByteArray> helpers;
    for (const QRegularExpression *pattern : {&helper, &macro}) {
        auto it = pattern->globalMatch(QString::fromUtf8(source));
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            helpers[m.captured(1).toUtf8()] = m.captured(3).toUtf8();
        }
    }
    return helpers;
}

void CollectTexts(const QByteArray &source, std::set<SKey> &texts)
{
    const std::vector<SToken> t = Tokenize(source);
    const std::map<QByteArray, QByteArray> helpers = TranslatingHelpers(source);
    struct SScope
    {
        QByteArray context;
        bool declarative; // namespace level: a block here may be a definition
    };
    std::vector<SScope> scopes{{QByteArray(), true}};
    size_t headStart = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        if (Is(t, i, "{")) {
            bool transparent = false;
            QByteArray context = scopes.back().context;
            bool declarative = false;
            if (scopes.back().declarative) {
                const QByteArray cls = ClassOfBlock(t, headStart, i, transparent);
                if (transparent)
                    declarative = true;
                else if (!cls.isEmpty())
                    context = cls;
            } else {
                // A class defined inside a class.
                bool unused = false;
                const QByteArray cls = ClassOfBlock(t, headStart, i, unused);
                if (!cls.isEmpty() && (Is(t, headStart, "class") || Is(t, headStart, "struct")))
                    context = cls;
            }
            scopes.push_back({context, declarative});
            headStart = i + 1;
            continue;
        }
        if (Is(t, i, "}")) {
            if (scopes.size() > 1)
                scopes.pop_back();
            headStart = i + 1;
            continue;
        }
        if (Is(t, i, ";")) {
            headStart = i + 1;
            continue;
        }
        if (Is(t, i, ":") && i > 0 && (Is(t, i - 1, "public") || Is(t, i - 1, "private") || Is(t, i - 1, "protected") ||
                                       Is(t, i - 1, "signals") || Is(t, i - 1, "slots"))) {
            headStart = i + 1;
            continue;
        }
        if (t[i].kind != SToken::eIdentifier || !Is(t, i + 1, "("))
            continue;
        const QByteArray &word = t[i].text;
        size_t j = i + 2;
        QByteArray first;
        if (word == "tr" || word == "QT_TR_NOOP") {
            if (!ReadLiterals(t, j, first))
                continue;
            QByteArray context = scopes.back().context;
            if (i >= 2 && Is(t, i - 1, "::") && t[i - 2].kind == SToken::eIdentifier)
                context = t[i - 2].text;
            if (!first.isEmpty()) // an empty text is not looked up
                texts.insert({QString::fromUtf8(context), QString::fromUtf8(first)});
        } else if (helpers.count(word) && !(i > 0 && (Is(t, i - 1, ".") || Is(t, i - 1, ">")))) {
            if (ReadLiterals(t, j, first) && Is(t, j, ")"))
                texts.insert({QString::fromUtf8(helpers.at(word)), QString::fromUtf8(first)});
        } else if (word == "translate" || word == "QT_TRANSLATE_NOOP") {
            QByteArray second;
            if (!ReadLiterals(t, j, first) || !Is(t, j, ",") || !ReadLiterals(t, ++j, second))
                continue;
            texts.insert({QString::fromUtf8(first), QString::fromUtf8(second)});
        }
    }
}

// The operator definition documents: their names, tooltips and slider ends
// are looked up with the document's file name as context.
void CollectDefinitionTexts(std::set<SKey> &texts)
{
    for (const char *name : {"PPOperators.xml", "HDROperators.xml"}) {
        QFile file(QStringLiteral(ACUTIX_TEST_SOURCE_DIR "/resources/operators/") + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        QXmlStreamReader xml(&file);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            for (const char *attribute : {"name", "tooltip", "low", "high"}) {
                const QString text = xml.attributes().value(QLatin1String(attribute)).toString();
                if (!text.isEmpty())
                    texts.insert({QString::fromLatin1(name), text});
            }
        }
        EXPECT_FALSE(xml.hasError()) << name << ": " << xml.errorString().toStdString();
    }
}

// The texts of the application's windows, of the model, whose messages the
// windows show, and of the operator definitions the windows build pages from.
std::set<SKey> SourceTexts()
{
    std::set<SKey> texts;
    for (const char *folder : {"/app", "/model"}) {
        QDirIterator it(QStringLiteral(ACUTIX_TEST_SOURCE_DIR) + QLatin1String(folder),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                CollectTexts(file.readAll(), texts);
        }
    }
    CollectDefinitionTexts(texts);
    return texts;
}

// The finished entries of a .ts file: context and source to translation.
std::map<SKey, QString> Translations(const QString &path)
{
    std::map<SKey, QString> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    QXmlStreamReader xml(&file);
    QString context, source, translation;
    bool finished = true;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("name"))
                context = xml.readElementText();
            else if (xml.name() == QLatin1String("source"))
                source = xml.readElementText();
            else if (xml.name() == QLatin1String("translation")) {
                const QString type = xml.attributes().value(QLatin1String("type")).toString();
                finished = type.isEmpty();
                // A plural text holds its forms as child elements.
                translation = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            } else if (xml.name() == QLatin1String("message")) {
                source.clear();
                translation.clear();
                finished = true;
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("message") && finished && !translation.isEmpty())
            entries[{context, source}] = translation;
    }
    EXPECT_FALSE(xml.hasError()) << path.toStdString() << ": " << xml.errorString().toStdString();
    return entries;
}

// The forms a text ID takes in this program: a key rather than words of the
// interface. They need a German entry like any foreign text.
bool IsTextId(const QString &source)
{
    static const QRegularExpression id(QStringLiteral(
        "^(ShPr: |HDR Preset|StyleSheet |Groupbox |Messagebox |Warnung |png compress |m_p[A-Z]|RAW DeGhost )"
        "|Tooltip|tooltip|COLOR SILVER|acutix|ACUTIX|VERSION_|URL|Abkürzung |checkbox|MTB"));
    return id.match(source).hasMatch();
}

QString List(const std::vector<SKey> &keys)
{
    QString text;
    for (const SKey &k : keys)
        text += QStringLiteral("  %1 | %2\n").arg(k.first, k.second);
    return text;
}

const QString kSourceDir = QStringLiteral(ACUTIX_TEST_SOURCE_DIR);

TEST(TranslationFiles, TheReaderFindsTheTextsOfOneClassInTheirContexts)
{
    std::set<SKey> texts;
    CollectTexts(R"(
        namespace {
        const char *const kId = QT_TRANSLATE_NOOP("Fixed", "Erster " "Text");
        }
        class CView : public QWidget
        {
            QString Inline() const { return tr("Im Kopf"); }
        };
        // tr("kommentiert")
        CView::CView(QWidget *parent) : QWidget(parent)
        {
            auto f = [this] { return tr("Im Lambda"); };
            button->setToolTip(tr(QT_TR_NOOP("Zeichen \"Anf\xC3\xBChrung\"")));
            QMessageBox::tr("Fremde Klasse");
            tr(variable);
        }
        void CView::Other() { QCoreApplication::translate("Anderer", "Dritter"); }
        QString Shown(const char *text) { return QCoreApplication::translate("Helfer", text); }
        void CView::Third() { label->setText(Shown("Vierter")); Shown(name); }
    )",
                 texts);
    const std::set<SKey> expected{{"Fixed", "Erster Text"},
                                  {"CView", "Im Kopf"},
                                  {"CView", "Im Lambda"},
                                  {"CView", QString::fromUtf8("Zeichen \"Anf\xC3\xBChrung\"")},
                                  {"QMessageBox", "Fremde Klasse"},
                                  {"Anderer", "Dritter"},
                                  {"Helfer", "Vierter"}};
    EXPECT_EQ(texts, expected);
}

TEST(TranslationFiles, EveryTextOfTheApplicationHasItsEnglishEntry)
{
    const std::set<SKey> texts = SourceTexts();
    ASSERT_GT(texts.size(), 500u) << "the reader found the application's texts";
    const std::map<SKey, QString> english = Translations(kSourceDir + QStringLiteral("/translations/tonvarra_en.ts"));
    std::vector<SKey> missing;
    for (const SKey &k : texts)
        if (!english.count(k))
            missing.push_back(k);
    EXPECT_TRUE(missing.empty()) << missing.size() << " texts without an English entry (context | source):\n"
                                 << List(missing).toStdString();
}

TEST(TranslationFiles, EveryTextIdOfTheApplicationHasItsGermanEntry)
{
    const std::set<SKey> texts = SourceTexts();
    const std::map<SKey, QString> german = Translations(kSourceDir + QStringLiteral("/translations/tonvarra_de.ts"));
    std::vector<SKey> missing;
    for (const SKey &k : texts)
        if (IsTextId(k.second) && !german.count(k))
            missing.push_back(k);
    EXPECT_TRUE(missing.empty()) << missing.size() << " text IDs without a German entry (context | source):\n"
                                 << List(missing).toStdString();
    EXPECT_TRUE(IsTextId(QStringLiteral("Tooltip DisplayQuality")));
    EXPECT_FALSE(IsTextId(QStringLiteral("kleiner")));
}

// The texts of the German interface that are the same word or name in both
// languages; any other source text without a German entry that reads like its
// English translation is English text shown in the German interface.
const char *const kSameInBothLanguages[] = {
    "Benchmark", "Radius", "OK", "Ok", "Master", "B", "G", "R", "ISO", "Position", "Info", "Information",
    "Exif", "Timeline", "64-Bit", "Acutix Homepage", "Addons", "Client Version", "Update-Information",
    "Darkframes", "Flatframes", "Lightframes", "Masterdark", "Masterflat", "Masterlight", "MyImage", "MyProject",
    "Export -> Lightroom", "Export -> Photoshop", "Export -> Photoshop Elements", "Optimal", "normal", "ultra",
    "Bilinear", "Trilinear", "Quadlinear", "Linear", "Deflate", "LZW", "Packbits", "Interlaced", "HDTV", "SDTV",
    "Export", "Exportformat:", "Jpeg", "Jpeg 8-Bit (*.jpg)", "Png", "Tiff", "TIF 8-Bit (*.tif)",
    "TIFF 16-Bit (*.tiff)", "Undo", "Point of Interest", "Sand", "Tonemapping", "Video", "Web-Animation",
    "Minute", " GB", "V1.19.02653", "Detail", "FX", "Palette", "Zoom", "Banding", "Cyan", "Horizontal", "Magenta",
    "Orange", "Sepia", "warm", "brilliant",
    "Open EXR (*.exr)", "PNG 16-Bit (*.png)", "Portable Floatmap 32-Bit (*.pfm)", "Radiance RGBE (*.hdr)",
    "TIFF 32-Bit (*.tif32)", "Textfilter:",
};

QString Comparable(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("[\\s\\-]")));
    return text.toLower();
}

TEST(TranslationFiles, NoEnglishTextInTheGermanInterface)
{
    const std::map<SKey, QString> english = Translations(kSourceDir + QStringLiteral("/translations/tonvarra_en.ts"));
    const std::map<SKey, QString> german = Translations(kSourceDir + QStringLiteral("/translations/tonvarra_de.ts"));
    QSet<QString> same;
    for (const char *text : kSameInBothLanguages)
        same.insert(QString::fromUtf8(text));
    std::vector<SKey> english_in_german;
    for (const SKey &k : SourceTexts()) {
        const auto translated = english.find(k);
        if (translated == english.end() || german.count(k) || same.contains(k.second)
            || !k.second.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
            continue;
        if (Comparable(translated->second) == Comparable(k.second))
            english_in_german.push_back(k);
    }
    EXPECT_TRUE(english_in_german.empty()) << english_in_german.size()
                                           << " English texts in the German interface (context | source):\n"
                                           << List(english_in_german).toStdString();
    // The menu entries named in English in the source read German.
    for (const char *source : {"Shortcut Window...", "Rawformat Window...", "Raw Adjust Window",
                               "Tonemapping/Post-Processing", "Styles...", "Fontsize...", "Compare Window"}) {
        const auto entry = german.find({QStringLiteral("OrvMainWindow"), QString::fromUtf8(source)});
        ASSERT_NE(entry, german.end()) << source;
        EXPECT_NE(entry->second, QString::fromUtf8(source));
    }
    for (const char *source : {"Exif - main info", "Exif - advanced info"})
        EXPECT_TRUE(german.count({QStringLiteral("OrvExifDockwidget"), QString::fromUtf8(source)})) << source;
}

} // namespace

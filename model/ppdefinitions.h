#pragma once
// Operator definition documents and the registries built from them.
//
// The operators the post-processing dock offers are declared in XML
// documents: the built-in ":/operators/PPOperators.xml" and one document per
// valid add-on ("Addons/xml/<name>" in the per-user folder). A document is
// read in two steps. ReadOperatorDocument parses the bytes into plain
// definitions (every attribute read by its reading rule, translated texts
// looked up); a document that does not parse, or that breaks one of the
// reader's limits, yields nothing at all. COperatorDefinitions::AddDocument
// then registers each new, active operator: its kernel name, its type word
// as a category, an SOperator template and its definition with the
// parameter elements by kind. The first registration of a kernel wins.
//
// The dock's list items and parameter pages are widgets, so the model does
// not build them: it hands each registered operator to an
// IOperatorPageBuilder (when one is set), element by element, in the order
// in which the pages place them. The registry index of an operator is its
// page index, its list item index and the index of its template alike.
//
// Add-on documents come from outside and may be hostile: the reader caps the
// document size, the nesting depth and the element counts, refuses entity
// declarations, and normalises values that would otherwise reach a division
// or a loop unchecked (slider ranges, texture slots, curve families).

#include "model/postprocessing.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVector>

#include <array>
#include <cstdint>
#include <functional>

// The parameter element kinds, in the order in which a page is built.
enum EOperatorElementKind
{
    eElementCombo = 0,
    eElementGeometry,
    eElementSlider,
    eElementLine,
    eElementPosition,
    eElementSpline,
    eElementColor,
    eElementKindCount
};

// The element name of a kind ("combo", "geometry", ...).
const char *OperatorElementName(EOperatorElementKind kind);

// One parameter element of an operator, read and normalised. Only the
// fields of its kind are meaningful; the others keep their defaults.
struct SOperatorElement
{
    EOperatorElementKind eKind = eElementSlider;
    bool bVisible = false; // "visible" == "1"
    int iVersion = 0;

    // Texts of every kind but combo (combo: only the tooltip).
    QString strName;    // translated
    QString strTooltip; // translated

    // slider
    QString strLow;   // translated
    QString strHigh;  // translated
    QString strUnit;  // as written
    QString strStyle; // translated: gradient stops of the groove
    int iMin = 0;     // the range is never empty: iMin < iMax
    int iMax = 1;
    float fDefault = 0.0f; // fraction 0..1 of the range
    int iGrating = 0;      // never negative; 0 counts as 1 on the page
    bool bIsRadius = false;
    bool bHasTexture = false; // iMin..iMax are texture slots within 0..1023

    // line
    float fX1 = 0.0f, fY1 = 0.0f, fX2 = 0.0f, fY2 = 0.0f;

    // position
    unsigned int uiPositionType = 0;
    float fX = 0.0f, fY = 0.0f;

    // spline
    unsigned int uiCategory = 0; // curve family 0 or 1
    unsigned int uiDefault = 0;  // preset curve of that family
    unsigned int uiColor = 0;    // display colour mode 0..3

    // color: default colour, fractions 0..1
    float fR = 0.0f, fG = 0.0f, fB = 0.0f;

    // Inactive elements keep their place on the page, hidden.
    bool IsActive() const { return bVisible && iVersion <= 3; }
};

// One operator element of a definition document.
struct SOperatorDefinition
{
    QString strKernel; // as written; the operator's identity
    QString strName;   // translated
    QString strType;   // the type word as written (the category)
    int iType = 0;     // OperatorTypeFromWord of strType
    uint32_t uiID = 0; // PostProcessingOperatorId of the kernel
    bool bVisible = false;
    int iVersion = 0;
    bool bPano = false;
    int iPrecalcSmooth = 0;
    bool bReadBWPoint = false;
    bool bCalcBW = false;
    bool bCalcGradation = false;
    // The parameter elements of each kind, in document order.
    std::array<QVector<SOperatorElement>, eElementKindCount> Elements;
    // Elements the reader counted but did not keep: it keeps no more than
    // one past the number an operator may have.
    int iUnstoredElements = 0;

    bool IsActive() const { return bVisible && iVersion <= 3; }
    // All parameter elements, active or not: each becomes one group.
    int ElementCount() const;
    // The registry's template: header values, active, no parameter groups.
    SOperator Template() const;
};

// The integer type of a type word: "tonemapping" 0, "enhance" 1,
// "geometry" 2, "exposure" 3, "color" 4, "smooth" 5, "artwork" 6 (exact
// comparison); any other word, the empty one included, is 7, the grey entry
// of the dock's colour table.
int OperatorTypeFromWord(const QString &word);

// Builds the dock's list item and page of each registered operator. The
// registry calls BeginOperator, then AddElement for every parameter element
// kind by kind in EOperatorElementKind order (numberInKind counts the
// elements of that kind from 0, inactive ones included), then
// FinishOperator. Called on the GUI thread while the documents are loaded.
class IOperatorPageBuilder
{
public:
    virtual ~IOperatorPageBuilder() = default;
    // The operator's list item, and its page with an empty widget set.
    virtual void BeginOperator(int index, const SOperatorDefinition &definition) = 0;
    // One widget group for one parameter element.
    virtual void AddElement(int index, const SOperatorElement &element, int numberInKind) = 0;
    // Appends the page's widget set and closes the page.
    virtual void FinishOperator(int index, const SOperatorDefinition &definition) = 0;
};

// A parsed document: its operator elements in document order, or the reason
// it was refused.
struct SOperatorDocument
{
    bool bOk = false;
    QString strError; // the parser's message, or which limit was broken
    qint64 iErrorLine = 0;
    qint64 iErrorColumn = 0;
    QVector<SOperatorDefinition> Operators;
    double dInitMs = 0.0; // time spent reading the operators' attributes
};

// The reader's limits for one document.
struct SOperatorDocumentLimits
{
    static constexpr qint64 kMaxBytes = 4 * 1024 * 1024;
    static constexpr int kMaxDepth = 32;
    static constexpr int kMaxElements = 65536;
    static constexpr int kMaxOperators = 1024;
    static constexpr int kMaxTextureSlot = 1023;
};

// Parses one definition document. Every operator element below the root
// element is taken in document order, and every parameter element below an
// operator is given to it (and to an operator around it). Returns a document
// with bOk false and no operators on a parse error or a broken limit.
SOperatorDocument ReadOperatorDocument(const QByteArray &data);

// Start-up statistics of one registered document.
struct SOperatorStatistics
{
    enum ELine
    {
        eInit = 0,
        eBase,
        eCombo,
        eGeometry,
        eSlider,
        eSpline,
        eLine,
        ePosition,
        eColor,
        eLineCount
    };
    std::array<double, eLineCount> Ms{};
    std::array<int, eLineCount> Counts{};

    // The statistics line of a kind.
    static ELine LineOfKind(EOperatorElementKind kind);
    // The ten lines: " init    <ms> ms (<count>)" ... " total   <ms> ms".
    QStringList Lines() const;
};

// The registries of the post-processing dock's operators. Registration only
// ever appends; nothing is removed while the registry lives.
class COperatorDefinitions : public IKernelCatalogue
{
public:
    static constexpr const char *kBuiltInDocument = ":/operators/PPOperators.xml";
    static constexpr const char *kTranslationContext = "PPOperators.xml";
    // An operator with more parameter elements cannot run (its groups would
    // not fit the engine's parameter record) and is not registered.
    static constexpr int kMaxParameterElements = SOperator::kMaxRecordGroups;
    // Add-on numbers asked for an XML document.
    static constexpr int kAddonCount = 128;

    COperatorDefinitions() = default;

    // The builder of list items and pages (not owned; null builds none).
    void SetPageBuilder(IOperatorPageBuilder *builder) { m_pPageBuilder = builder; }
    IOperatorPageBuilder *PageBuilder() const { return m_pPageBuilder; }

    // Registers the new active operators of a parsed document and returns
    // its statistics (also kept as LastStatistics). A refused document
    // registers nothing.
    SOperatorStatistics AddDocument(const SOperatorDocument &document);

    // Parses and registers one document; a parse error is reported as
    // "ERROR in <label>: <message> at line <l> column <c>". Returns whether
    // it parsed. The statistics lines are printed in either case.
    bool AddDocumentData(const QByteArray &data, const QString &label);

    // The dock's start-up reading: the built-in document, then for each
    // add-on number 0..127 the document named by addonXmlName (empty: no
    // document, or the add-on is not valid) in userFolder + "Addons/xml/".
    // An add-on document that does not open is skipped silently; a name
    // that leads outside that folder is refused.
    void LoadDocuments(const QString &userFolder, const std::function<QString(int)> &addonXmlName);
    // The built-in document alone. Returns whether it parsed.
    bool LoadBuiltInDocument();

    // ---- the registries --------------------------------------------------
    int OperatorCount() const { return static_cast<int>(m_Definitions.size()); }
    const QStringList &KernelList() const { return m_KernelList; }
    const QStringList &CategoryList() const { return m_CategoryList; }
    // The registry indexes of a category's operators, in registration order.
    QList<int> CategoryOperators(const QString &category) const { return m_CategoryOperators.value(category); }
    const QVector<SOperator> &OperatorTemplates() const { return m_OperatorTemplates; }
    const QVector<SOperatorDefinition> &Definitions() const { return m_Definitions; }
    // The index of the operator with this id (and, when given, this kernel
    // name, since ids may collide); -1 when none.
    int FindOperatorIndex(uint32_t id, const QString &kernel = QString()) const;

    // Whether a registered operator has this kernel (case-sensitive).
    bool IsKernelInWidgetList(const QString &kernel) const override;

    const SOperatorStatistics &LastStatistics() const { return m_LastStatistics; }
    // Every line this registry printed to standard output, in order.
    const QStringList &PrintedLines() const { return m_PrintedLines; }

private:
    void Print(const QString &line);
    bool LoadAddonDocument(const QString &folder, const QString &name);

    IOperatorPageBuilder *m_pPageBuilder = nullptr;
    QStringList m_KernelList;
    QSet<QString> m_KernelSet;
    QStringList m_CategoryList;
    QMap<QString, QList<int>> m_CategoryOperators;
    QVector<SOperator> m_OperatorTemplates;
    QVector<SOperatorDefinition> m_Definitions;
    SOperatorStatistics m_LastStatistics;
    QStringList m_PrintedLines;
};

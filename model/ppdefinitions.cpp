// The operator registries: registration of parsed definition documents,
// their start-up statistics, and the loading of the built-in and the add-on
// documents.

#include "model/ppdefinitions.h"

#include "engine/core/MP_calc_utils.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <cstdio>

// ---- statistics ---------------------------------------------------------------

SOperatorStatistics::ELine SOperatorStatistics::LineOfKind(EOperatorElementKind kind)
{
    // The statistics list splines before lines and positions, unlike the element kinds, so a kind
    // cannot be cast to its line: eElementLine is 3, but eLine is 6.
    switch (kind) {
    case eElementCombo:
        return eCombo;
    case eElementGeometry:
        return eGeometry;
    case eElementSlider:
        return eSlider;
    case eElementLine:
        return eLine;
    case eElementPosition:
        return ePosition;
    case eElementSpline:
        return eSpline;
    case eElementColor:
    case eElementKindCount:
        break;
    }
    return eColor;
}

QStringList SOperatorStatistics::Lines() const
{
    // Indexed by ELine, so the order here must follow that enum.
    static const char *const labels[eLineCount] = {" init    ", " base    ", " eCOMBO  ", " eGEO    ", " eSLIDER ",
                                                   " eSPLINE ", " eLINE   ", " ePOS    ", " eCOLOR  "};
    QStringList lines;
    double total = 0.0;
    for (int i = 0; i < eLineCount; ++i) {
        // The sum is taken before rounding down, so the total can exceed the printed parts: two
        // lines of 0.6 ms print as 0 each and add up to 1.
        total += Ms[i];
        lines << QLatin1String(labels[i]) + QString::number(static_cast<qint64>(Ms[i])) + QLatin1String(" ms (") +
                     QString::number(Counts[i]) + QLatin1Char(')');
    }
    lines << QLatin1String(" total   ") + QString::number(static_cast<qint64>(total)) + QLatin1String(" ms");
    return lines;
}

// ---- registration ---------------------------------------------------------------

void COperatorDefinitions::Print(const QString &line)
{
    m_PrintedLines << line;
    std::printf("%s\n", line.toLocal8Bit().constData());
    // Flushed at once so that a line shows up even when standard output is buffered.
    std::fflush(stdout);
}

SOperatorStatistics COperatorDefinitions::AddDocument(const SOperatorDocument &document)
{
    SOperatorStatistics stats;
    if (document.bOk) {
        stats.Ms[SOperatorStatistics::eInit] = document.dInitMs;
        stats.Counts[SOperatorStatistics::eInit] = static_cast<int>(document.Operators.size());
    }

    for (const SOperatorDefinition &definition : document.Operators) {
        if (!document.bOk)
            break;
        // An inactive operator does not enter m_KernelSet, so a later active one with the same
        // kernel can still be registered.
        if (!definition.IsActive())
            continue;
        // The first registration of a kernel wins; a later one leaves no
        // trace, not even its category.
        if (m_KernelSet.contains(definition.strKernel))
            continue;
        const int elementCount = definition.ElementCount();
        if (elementCount > kMaxParameterElements) {
            Print(QStringLiteral("Operator %1 not registered: %2 parameter elements (at most %3)")
                      .arg(definition.strKernel)
                      .arg(elementCount)
                      .arg(kMaxParameterElements));
            continue;
        }

        const double baseStart = MP_UI_GetActualTime();
        // Taken before the appends below. The kernel list, templates and definitions each grow by
        // one entry per operator, which keeps this index valid for all of them.
        const int index = static_cast<int>(m_Definitions.size());
        m_KernelList.append(definition.strKernel);
        m_KernelSet.insert(definition.strKernel);
        // The map sorts its keys, so m_CategoryList separately keeps the order in which type words
        // first appeared.
        if (!m_CategoryOperators.contains(definition.strType)) {
            m_CategoryList.append(definition.strType);
            m_CategoryOperators.insert(definition.strType, QList<int>());
        }
        m_CategoryOperators[definition.strType].append(index);
        m_OperatorTemplates.append(definition.Template());
        m_Definitions.append(definition);
        if (m_pPageBuilder)
            m_pPageBuilder->BeginOperator(index, m_Definitions[index]);
        stats.Ms[SOperatorStatistics::eBase] += MP_UI_GetActualTime() - baseStart;
        ++stats.Counts[SOperatorStatistics::eBase];

        // This reference points into m_Definitions and holds only while nothing is appended, so a
        // page builder must not register operators from its callbacks.
        const SOperatorDefinition &registered = m_Definitions[index];
        for (int kind = 0; kind < eElementKindCount; ++kind) {
            const double kindStart = MP_UI_GetActualTime();
            const QVector<SOperatorElement> &elements = registered.Elements[kind];
            if (m_pPageBuilder)
                for (int k = 0; k < elements.size(); ++k)
                    m_pPageBuilder->AddElement(index, elements[k], k);
            const SOperatorStatistics::ELine line =
                SOperatorStatistics::LineOfKind(static_cast<EOperatorElementKind>(kind));
            stats.Ms[line] += MP_UI_GetActualTime() - kindStart;
            // Elements are counted with or without a page builder, inactive ones included.
            stats.Counts[line] += static_cast<int>(elements.size());
        }
        if (m_pPageBuilder)
            m_pPageBuilder->FinishOperator(index, registered);
    }

    // Replaced by each document, so after loading several it describes the last one that reached
    // this method.
    m_LastStatistics = stats;
    for (const QString &line : stats.Lines())
        Print(line);
    return stats;
}

bool COperatorDefinitions::AddDocumentData(const QByteArray &data, const QString &label)
{
    const SOperatorDocument document = ReadOperatorDocument(data);
    if (!document.bOk)
        Print(QStringLiteral("ERROR in %1: %2 at line %3 column %4")
                  .arg(label, document.strError)
                  .arg(document.iErrorLine)
                  .arg(document.iErrorColumn));
    // A refused document is passed on too: it registers nothing, but its statistics are printed
    // and replace the last ones.
    AddDocument(document);
    return document.bOk;
}

int COperatorDefinitions::FindOperatorIndex(uint32_t id, const QString &kernel) const
{
    // Only a null kernel means "any"; an empty but non-null string is compared like a name. When
    // ids collide and no kernel is given, the earliest registration is returned.
    for (int i = 0; i < m_Definitions.size(); ++i)
        if (m_Definitions[i].uiID == id && (kernel.isNull() || m_Definitions[i].strKernel == kernel))
            return i;
    return -1;
}

bool COperatorDefinitions::IsKernelInWidgetList(const QString &kernel) const
{
    return m_KernelSet.contains(kernel);
}

// ---- loading ------------------------------------------------------------------

namespace
{
// Reads at most one byte more than a document may have, so that a larger
// file is refused without being read whole. False when it does not open.
bool ReadDocumentFile(const QString &path, QByteArray &data)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    data = file.read(SOperatorDocumentLimits::kMaxBytes + 1);
    return true;
}
} // namespace

bool COperatorDefinitions::LoadBuiltInDocument()
{
    QByteArray data;
    // The result is not checked: if the document does not open, data stays empty and the parser
    // decides on empty input.
    ReadDocumentFile(QString::fromLatin1(kBuiltInDocument), data);
    return AddDocumentData(data, QStringLiteral("PPOperators.xml"));
}

bool COperatorDefinitions::LoadAddonDocument(const QString &folder, const QString &name)
{
    // The name comes from an add-on's files: it must not lead out of the
    // add-on document folder, neither by its text nor by a link.
    const QString cleanFolder = QDir::cleanPath(folder);
    // cleanPath resolves ".." in the text, so "../a.xml" ends up beside the folder and fails the
    // prefix test below. An absolute name is accepted if it lies inside the folder.
    const QString path =
        QDir::cleanPath(QDir::isAbsolutePath(name) ? name : cleanFolder + QLatin1Char('/') + name);
    // The slash at the end of the prefix matters: without it a sibling folder such as "xml2" would
    // match "xml".
    if (!path.startsWith(cleanFolder + QLatin1Char('/'))) {
        Print(QStringLiteral("ERROR in %1: outside the add-on folder").arg(path));
        return false;
    }
    const QFileInfo info(path);
    // Canonical paths exist only for existing files. A missing one passes through here and ends
    // silently when it fails to open.
    if (info.exists()) {
        const QString canonicalFolder = QFileInfo(cleanFolder).canonicalFilePath();
        // Compares the paths with links resolved. An empty canonical folder must be refused first,
        // because the prefix would shrink to "/" and match every absolute path.
        if (canonicalFolder.isEmpty() || !info.canonicalFilePath().startsWith(canonicalFolder + QLatin1Char('/'))) {
            Print(QStringLiteral("ERROR in %1: outside the add-on folder").arg(path));
            return false;
        }
    }

    QByteArray data;
    if (!ReadDocumentFile(path, data))
        return false;
    const SOperatorDocument document = ReadOperatorDocument(data);
    // Reports the parsing only; operators may still be skipped by AddDocument, for example because
    // their kernels are already registered.
    if (document.bOk)
        Print(QStringLiteral("Addon XML %1 successful").arg(path));
    else
        Print(QStringLiteral("ERROR in %1: %2 at line %3 column %4")
                  .arg(path, document.strError)
                  .arg(document.iErrorLine)
                  .arg(document.iErrorColumn));
    AddDocument(document);
    return document.bOk;
}

void COperatorDefinitions::LoadDocuments(const QString &userFolder,
                                         const std::function<QString(int)> &addonXmlName)
{
    const double start = MP_UI_GetActualTime();
    // Must come before the add-ons: the first registration wins, so an add-on cannot replace a
    // kernel registered from the built-in document.
    LoadBuiltInDocument();
    Print(QStringLiteral(" %1 ms - AddEffectsToStackedWidget")
              .arg(static_cast<qint64>(MP_UI_GetActualTime() - start)));

    if (addonXmlName) {
        const QString folder = QDir(userFolder).filePath(QStringLiteral("Addons/xml"));
        // Add-ons are read in ascending number, so the lower number wins when two declare the same
        // kernel. The result is ignored, and one bad document does not stop the rest.
        for (int addon = 0; addon < kAddonCount; ++addon) {
            const QString name = addonXmlName(addon);
            if (!name.isEmpty())
                LoadAddonDocument(folder, name);
        }
    }
    // Measured from the same start as the line above, so it includes the built-in document: 40 ms
    // and then 15 ms for add-ons prints 55.
    Print(QStringLiteral(" %1 ms - Addons AddEffectsToStackedWidget")
              .arg(static_cast<qint64>(MP_UI_GetActualTime() - start)));
}

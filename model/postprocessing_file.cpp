// The preset file: writer, reader and the name rules.
//
// A preset file is an INI file of the framework's settings class: the header
// keys at the top level, one section per operator ("Operator_000000" ...),
// and inside it one group per parameter group ("Parameter_0" ...) with the
// group's type and a sparse array of its values in thousandths.
//
// Preset files come from outside (imports, add-ons, projects) and may be
// damaged or hostile. The reader parses into a fresh record and hands it
// over only when the file was read completely; every number from the file is
// range-checked before it is used. The writer hands the keys to CIniFile,
// which stages the file beside the target and renames it over the old one
// only when it is complete and reads back.

#include "model/postprocessing.h"

#include "helper/options.h"
#include "engine/core/inifile.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace
{
constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = 19;
constexpr int kVersionBuild = 2653;
constexpr int kVersionFamily = 11;

constexpr float kHighestBlendMode = 42.0f;
constexpr float kHighestOpacity = 100.0f;

// Values a group type keeps from a file, by type 0 .. 6.
constexpr int kValuesByType[] = {1, 2, 12, 5, 4, 2, 256};

void WriteLine(const QString &line)
{
    std::fputs(line.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QString OperatorGroupName(int index)
{
    return QString::asprintf("Operator_%06i", index);
}

bool IsGroupTypeKnown(uint32_t type)
{
    return type <= eGEO;
}

// Single precision thousandths, truncated toward zero. Negative and NaN give
// 0; values beyond the format's range give its largest value.
uint32_t ToFileValue(float value)
{
    const float scaled = value * 1000.0f;
    if (!(scaled > 0.0f))
        return 0;
    if (static_cast<double>(scaled) >= static_cast<double>(std::numeric_limits<uint32_t>::max()))
        return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(scaled);
}

float FromFileValue(uint32_t value)
{
    return static_cast<float>(value) * 0.001f;
}

// Clamps the values a run hands to the engine as they come from a file:
// sliders are fractions of their range, a layer group holds a blend-mode
// number and an opacity in percent.
void ClampGroup(SParameter &group)
{
    switch (group.eType) {
    case eSLIDER:
        group.pfValues[0] = std::clamp(group.pfValues[0], 0.0f, 1.0f);
        break;
    case eCOMBO:
        // The mode is used as its integer part: 42.000004 (42000 in the
        // file) is mode 42.
        if (!(group.pfValues[0] < kHighestBlendMode + 1.0f))
            group.pfValues[0] = 0.0f;
        group.pfValues[1] = std::clamp(group.pfValues[1], 0.0f, kHighestOpacity);
        break;
    default:
        break;
    }
}

// An unsigned 32-bit decimal, as the writer writes it.
bool ParseFileValue(const QString &text, uint32_t &value)
{
    bool ok = false;
    const qulonglong parsed = text.trimmed().toULongLong(&ok, 10);
    if (!ok || parsed > std::numeric_limits<uint32_t>::max())
        return false;
    value = static_cast<uint32_t>(parsed);
    return true;
}

bool ParseInt(const QString &text, int &value)
{
    bool ok = false;
    value = text.trimmed().toInt(&ok, 10);
    return ok;
}

bool ParseBool(const QString &text, bool &value)
{
    const QString word = text.trimmed().toLower();
    if (word == QLatin1String("true") || word == QLatin1String("1"))
        value = true;
    else if (word == QLatin1String("false") || word == QLatin1String("0"))
        value = false;
    else
        return false;
    return true;
}

enum class EReadResult
{
    eOk,
    eDropped, // read completely, but an operator with an unknown kernel was left out
    eDamaged, // the file is not a readable preset: nothing may be used
};

// The preset file as read: its keys, and which groups hold which sub-groups.
// The file is parsed by CIniFile, which decodes no "@Variant" or similar
// value (QSettings would, without limits).
class CPresetFileView
{
public:
    explicit CPresetFileView(const CIniFile &file)
        : m_file(file)
    {
        for (const QString &key : file.Keys()) {
            const QStringList parts = key.split(QLatin1Char('/'));
            if (parts.size() < 2)
                continue;
            QStringList &children = m_children[parts.at(0)];
            if (parts.size() >= 3 && !children.contains(parts.at(1)))
                children.append(parts.at(1));
        }
    }

    bool Contains(const QString &key) const { return m_file.Contains(key); }

    // The value as text; a list (an unquoted value with commas) joined again.
    // No text of a preset holds a control character; one that came in
    // escaped is taken out here, so that what was read can be written again.
    QString Text(const QString &key) const
    {
        const QVariant value = m_file.Value(key);
        QString text = value.typeId() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(','))
                                                                 : value.toString();
        text.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
        return text;
    }

    // The keys below group name, relative to it, with their texts.
    QList<std::pair<QString, QString>> GroupKeys(const QString &name) const
    {
        QList<std::pair<QString, QString>> keys;
        const QString prefix = name + QLatin1Char('/');
        for (const QString &key : m_file.Keys())
            if (key.startsWith(prefix))
                keys.append({key.sliced(prefix.size()), Text(key)});
        return keys;
    }

    // The top-level groups, sorted.
    QStringList Groups() const
    {
        QStringList groups = m_children.keys();
        std::sort(groups.begin(), groups.end());
        return groups;
    }

    // The sub-groups of a top-level group, sorted.
    QStringList SubGroups(const QString &group) const
    {
        QStringList groups = m_children.value(group);
        std::sort(groups.begin(), groups.end());
        return groups;
    }

private:
    const CIniFile &m_file;
    QHash<QString, QStringList> m_children;
};

// Reads parameter group prefix ("Operator_000000/Parameter_0/").
bool ReadParameterGroup(const CPresetFileView &file, const QString &prefix, SParameter &group)
{
    int type = 0;
    if (!file.Contains(prefix + QStringLiteral("eType")) || !ParseInt(file.Text(prefix + QStringLiteral("eType")), type))
        return false;
    // Every writer stores the array size, also for an all-zero group.
    const QString sizeKey = prefix + QStringLiteral("pfValues/size");
    int size = 0;
    if (!file.Contains(sizeKey) || !ParseInt(file.Text(sizeKey), size) || size < 0 || size > SParameter::kValueCount)
        return false;

    group.eType = static_cast<uint32_t>(type);
    if (!IsGroupTypeKnown(group.eType))
        return true; // dropped by the caller; its values do not matter

    const int count = std::min(size, kValuesByType[group.eType]);
    for (int i = 0; i < count; ++i) {
        // Array entries are numbered from 1 in the file.
        const QString key = prefix + QStringLiteral("pfValues/%1/uiValue").arg(i + 1);
        if (!file.Contains(key))
            continue;
        uint32_t value = 0;
        if (!ParseFileValue(file.Text(key), value))
            return false;
        group.pfValues[i] = FromFileValue(value);
    }
    ClampGroup(group);
    return true;
}

// Reads operator group name into op (its kernel already set). Returns false
// when the group is damaged.
bool ReadOperator(const CPresetFileView &file, const QString &name, SOperator &op)
{
    const QString prefix = name + QLatin1Char('/');
    // The writer always writes all of these; a file cut short loses the
    // last ones first.
    static const char *const kRequired[] = {"Kernel", "eType", "bActive", "iprecalcSmooth",
                                            "bReadBWPoint", "bCalcBW", "bCalcGradation"};
    for (const char *key : kRequired)
        if (!file.Contains(prefix + QLatin1String(key)))
            return false;

    int type = 0;
    int smooth = 0;
    if (!ParseInt(file.Text(prefix + QStringLiteral("eType")), type) || type < 0
        || !ParseInt(file.Text(prefix + QStringLiteral("iprecalcSmooth")), smooth)
        || !ParseBool(file.Text(prefix + QStringLiteral("bActive")), op.bActive)
        || !ParseBool(file.Text(prefix + QStringLiteral("bReadBWPoint")), op.bReadBWPoint)
        || !ParseBool(file.Text(prefix + QStringLiteral("bCalcBW")), op.bCalcBW)
        || !ParseBool(file.Text(prefix + QStringLiteral("bCalcGradation")), op.bCalcGradation))
        return false;
    op.eType = static_cast<uint32_t>(type);
    op.iprecalcSmooth = smooth;

    const QStringList groups = file.SubGroups(name);
    if (groups.size() > CPostProcessing::kMaxGroupsPerOperator)
        return false;

    bool hasGeometry = false;
    for (int k = 0; k < groups.size(); ++k) {
        const QString groupName = CPostProcessing::GetGroupNameByIndex(k);
        if (groupName.isEmpty() || groups.at(k) != groupName)
            break; // a gap ends the groups
        SParameter group;
        if (!ReadParameterGroup(file, prefix + groupName + QLatin1Char('/'), group))
            return false;
        if (!IsGroupTypeKnown(group.eType))
            continue;
        if (group.eType == eGEO)
            hasGeometry = true;
        op.Parameters.push_back(group);
    }
    if (!hasGeometry) {
        WriteLine(op.strKernel + QStringLiteral(" - added missing eGEO Param"));
        SParameter geometry;
        geometry.eType = eGEO;
        op.Parameters.push_back(geometry);
    }
    return true;
}

// Reads the file at path into target. In append mode only operators are
// read. The caller hands over a copy, so a damaged file leaves its preset as
// it was.
EReadResult ReadPresetFile(const QString &path, bool append, CPostProcessing &target)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return EReadResult::eDamaged;
    CIniFile ini;
    if (!ini.Read(path) || ini.HasFormatError())
        return EReadResult::eDamaged;
    const CPresetFileView file(ini);
    // Every preset writer writes the version; a file without it is not a
    // preset (or was cut short within its header).
    if (!file.Contains(QStringLiteral("VersionMajor")))
        return EReadResult::eDamaged;

    if (!append) {
        target.m_Operators.clear();
        target.m_KeptOperators.clear();
        // Written unsigned, read as signed.
        const qlonglong stamp = file.Text(QStringLiteral("TimeStamp")).trimmed().toLongLong();
        target.m_iTimeStamp = static_cast<int32_t>(static_cast<uint32_t>(stamp));
        target.m_strDisplayName = file.Text(QStringLiteral("DisplayName"));
        target.m_strCategory = file.Text(QStringLiteral("Category"));
        if (file.Contains(QStringLiteral("SearchTag"))) {
            target.m_strSearchTag = file.Text(QStringLiteral("SearchTag"));
            const QByteArray source = target.m_strSearchTag.toUtf8();
            target.m_strSearchTagTranslated = QCoreApplication::translate("PPPresetCategory", source.constData());
        } else {
            target.m_strSearchTag.clear();
            target.m_strSearchTagTranslated.clear();
        }
    }

    const QStringList groups = file.Groups();
    int operators = 0;
    while (operators < groups.size() && groups.at(operators) == OperatorGroupName(operators))
        ++operators; // a gap in the numbering ends the operators
    if (operators > CPostProcessing::kMaxOperatorsPerFile)
        return EReadResult::eDamaged;

    const IKernelCatalogue *catalogue = PostProcessingSeams::KernelCatalogue();
    bool dropped = false;
    for (int i = 0; i < operators; ++i) {
        const QString name = OperatorGroupName(i);
        const QString kernelKey = name + QStringLiteral("/Kernel");
        if (!file.Contains(kernelKey))
            return EReadResult::eDamaged;
        SOperator op;
        op.strKernel = file.Text(kernelKey);
        if (catalogue && !catalogue->IsKernelInWidgetList(op.strKernel)) {
            WriteLine(path + QStringLiteral(" - Missing Effect: ") + op.strKernel);
            dropped = true;
            SKeptOperator kept;
            kept.position = int(target.m_Operators.size() + target.m_KeptOperators.size());
            kept.strKernel = op.strKernel;
            kept.Keys = file.GroupKeys(name);
            target.m_KeptOperators.append(std::move(kept));
            continue;
        }
        op.uiID = PostProcessingOperatorId(op.strKernel);
        if (!ReadOperator(file, name, op))
            return EReadResult::eDamaged;
        target.m_Operators.append(op);
    }
    return dropped ? EReadResult::eDropped : EReadResult::eOk;
}

void ReportUnreadable(const QString &path)
{
    WriteLine(path + QStringLiteral(" - preset file missing or damaged, not loaded"));
}

// Sets the keys of one parameter group under prefix ("Operator_000000/
// Parameter_0/"), as the settings class lays out an array: its size under
// "pfValues/size" and entry i under "pfValues/<i + 1>/uiValue".
void WriteParameterGroup(CIniFile &file, const QString &prefix, const SParameter &group)
{
    file.SetValue(prefix + QStringLiteral("eType"), group.eType);
    int size = 0;
    for (int i = SParameter::kValueCount - 1; i >= 0; --i) {
        if (group.pfValues[i] != 0.0f) {
            size = i + 1;
            break;
        }
    }
    file.SetValue(prefix + QStringLiteral("pfValues/size"), size);
    for (int i = 0; i < size; ++i) {
        if (group.pfValues[i] == 0.0f)
            continue;
        file.SetValue(prefix + QStringLiteral("pfValues/%1/uiValue").arg(i + 1), ToFileValue(group.pfValues[i]));
    }
}
} // namespace

namespace PostProcessingFile
{
uint32_t ToFileValue(float value)
{
    return ::ToFileValue(value);
}
} // namespace PostProcessingFile

bool CPostProcessing::ToSettings(bool exportAsUser)
{
    const QString target = m_strSettingsPath;
    if (target.isEmpty())
        return false;
    // Presets go only into folders that exist: the dock and the file
    // management decide where they lie.
    const QFileInfo targetInfo(target);
    if ((targetInfo.exists() && !targetInfo.isFile()) || !targetInfo.absoluteDir().exists())
        return false;

    const bool asUser = exportAsUser && m_strCategory != QLatin1String("user");
    CIniFile file;
    const uint32_t stamp =
        asUser ? static_cast<uint32_t>(QDateTime::currentSecsSinceEpoch()) : static_cast<uint32_t>(m_iTimeStamp);
    file.SetValue(QStringLiteral("TimeStamp"), stamp);
    file.SetValue(QStringLiteral("DisplayName"), m_strDisplayName);
    file.SetValue(QStringLiteral("Category"), asUser ? QStringLiteral("user") : m_strCategory);
    file.SetValue(QStringLiteral("SearchTag"), m_strSearchTag);
    file.SetValue(QStringLiteral("VersionMajor"), kVersionMajor);
    file.SetValue(QStringLiteral("VersionMinor"), kVersionMinor);
    file.SetValue(QStringLiteral("VersionBuild"), kVersionBuild);
    file.SetValue(QStringLiteral("VersionFamily"), kVersionFamily);

    // The operators of the stack, with the kept ones at their places.
    int written = 0;
    qsizetype kept = 0;
    const auto writeKept = [&](bool rest) {
        while (kept < m_KeptOperators.size() && (rest || m_KeptOperators.at(kept).position <= written)) {
            const QString group = OperatorGroupName(written++) + QLatin1Char('/');
            for (const auto &[key, value] : m_KeptOperators.at(kept).Keys)
                file.SetValue(group + key, value);
            ++kept;
        }
    };
    for (int i = 0; i < m_Operators.size(); ++i) {
        writeKept(false);
        const SOperator &op = m_Operators.at(i);
        const QString group = OperatorGroupName(written++) + QLatin1Char('/');
        file.SetValue(group + QStringLiteral("Kernel"), op.strKernel);
        file.SetValue(group + QStringLiteral("eType"), op.eType);
        file.SetValue(group + QStringLiteral("bActive"), op.bActive);
        file.SetValue(group + QStringLiteral("iprecalcSmooth"), op.iprecalcSmooth);
        file.SetValue(group + QStringLiteral("bReadBWPoint"), op.bReadBWPoint);
        file.SetValue(group + QStringLiteral("bCalcBW"), op.bCalcBW);
        file.SetValue(group + QStringLiteral("bCalcGradation"), op.bCalcGradation);
        // Group names exist for 16 groups; the program never makes more
        // than the record's rows.
        const int groups = std::min<int>(op.ParameterCount(), 16);
        for (int g = 0; g < groups; ++g)
            WriteParameterGroup(file, group + GetGroupNameByIndex(g) + QLatin1Char('/'),
                                op.Parameters[static_cast<size_t>(g)]);
    }
    writeKept(true);
    // The old file is replaced only by one that was written completely and
    // reads back to every key: a full disk leaves it as it was.
    return file.Write(target);
}

bool CPostProcessing::ToSettings(const QString &path, bool exportAsUser)
{
    const QString own = m_strSettingsPath;
    m_strSettingsPath = path;
    const bool written = ToSettings(exportAsUser);
    m_strSettingsPath = own;
    return written;
}

bool CPostProcessing::FromSettings()
{
    return ReadSettings() == EFileRead::Read;
}

CPostProcessing::EFileRead CPostProcessing::ReadSettings()
{
    CPostProcessing read(*this);
    const EReadResult result = ReadPresetFile(m_strSettingsPath, m_bAppend, read);
    if (result == EReadResult::eDamaged) {
        ReportUnreadable(m_strSettingsPath);
        return EFileRead::Unreadable;
    }
    // Only the file's fields change; the run values stay.
    m_Operators = std::move(read.m_Operators);
    m_KeptOperators = std::move(read.m_KeptOperators);
    if (!m_bAppend) {
        m_iTimeStamp = read.m_iTimeStamp;
        m_strDisplayName = read.m_strDisplayName;
        m_strCategory = read.m_strCategory;
        m_strSearchTag = read.m_strSearchTag;
        m_strSearchTagTranslated = read.m_strSearchTagTranslated;
    }
    return result == EReadResult::eOk ? EFileRead::Read : EFileRead::UnknownKernelsKept;
}

bool CPostProcessing::FromSettings(const QString &path)
{
    const QString own = m_strSettingsPath;
    m_strSettingsPath = path;
    m_bAppend = true;
    const bool read = FromSettings();
    m_bAppend = false;
    m_strSettingsPath = own;
    return read;
}

QStringList CPostProcessing::UnknownKernels() const
{
    QStringList kernels;
    for (const SKeptOperator &op : m_KeptOperators)
        kernels.append(op.strKernel);
    return kernels;
}

QString CPostProcessing::GetDisplayName() const
{
    if (m_strCategory == QLatin1String("user"))
        return m_strDisplayName;
    const COptions *options = COptions::getInstancePtr();
    if (options && options->m_strLocale == QLatin1String("de_DE"))
        return m_strDisplayName;
    const QByteArray source = m_strDisplayName.toUtf8();
    return QCoreApplication::translate("PPPreset", source.constData());
}

QString CPostProcessing::GetDisplayNameWithCategory() const
{
    if (m_strCategory.isEmpty())
        return GetDisplayName();
    const QByteArray source = m_strCategory.toUtf8();
    return QCoreApplication::translate("PPPresetCategory", source.constData()) + QLatin1Char(' ')
           + GetDisplayName();
}

QString CPostProcessing::GetGroupNameByIndex(int index)
{
    if (index < 0 || index > 15)
        return QString();
    return QStringLiteral("Parameter_") + QString::number(index, 16);
}

int CPostProcessing::GetLayerIconIndex(int row) const
{
    if (row < 0 || row >= m_Operators.size())
        return 4;
    int icon = 4;
    for (const SParameter &group : m_Operators.at(row).Parameters)
        if (group.eType == eCOMBO)
            icon = static_cast<int>(group.pfValues[0]) != 0 ? 1 : 0;
    return icon;
}

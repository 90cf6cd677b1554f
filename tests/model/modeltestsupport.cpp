/*
 * Support for the model's tests, built mostly on objects that change global state when constructed
 * and put it back when destroyed: the progress reporter, the preview flag, the RAW load settings.
 * The allocation refusal is instead cleared at the end. Because each saved value is the one found
 * at construction, nested scopes must end in reverse order. Engine start-up is registered during
 * static initialisation, and the remaining helpers prepare an application object, exposure sizes
 * and files.
 */
#include "tests/model/modeltestsupport.h"

#include "helper/options.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_start.h"
#include "engine/core/MP_calc_utils.h"
#include "model/exposure.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <gtest/gtest.h>

// m_pPrevious is the last member declared, so the mutex and the entry list already exist when
// Install makes this object reachable for reports.
CRecordingProgress::CRecordingProgress() : m_pPrevious(ModelProgress::Install(this)) {}

CRecordingProgress::~CRecordingProgress() { ModelProgress::Install(m_pPrevious); }

void CRecordingProgress::OpenCategory(unsigned int category, bool)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.push_back({eOpenCategory, category, QString(), 0, 0.0f});
}

void CRecordingProgress::AddMessage(unsigned int category, const QString &text, unsigned int type)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.push_back({eMessage, category, text, type, 0.0f});
}

void CRecordingProgress::AddProgress(unsigned int category, float progress)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.push_back({eProgress, category, QString(), 0, progress});
}

void CRecordingProgress::SetTitle(const QString &title)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.push_back({eTitle, 0, title, 0, 0.0f});
}

std::vector<CRecordingProgress::SEntry> CRecordingProgress::Entries() const
{
    // The copy is made under the lock, so a caller can walk it while other threads go on
    // reporting.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries;
}

std::vector<QString> CRecordingProgress::Messages(unsigned int type) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<QString> texts;
    for (const SEntry &e : m_entries)
        if (e.kind == eMessage && e.type == type)
            texts.push_back(e.text);
    return texts;
}

int CRecordingProgress::CountMessagesEndingWith(const QString &suffix, unsigned int type) const
{
    int n = 0;
    // Messages takes the lock itself; holding it here too would deadlock, as std::mutex is not
    // recursive.
    for (const QString &text : Messages(type))
        if (text.endsWith(suffix))
            ++n;
    return n;
}

CPreviewFlag::CPreviewFlag(bool on) : m_saved(COptions::getInstance()->m_bUsePreviewBuffers)
{
    COptions::getInstance()->m_bUsePreviewBuffers = on;
}

CPreviewFlag::~CPreviewFlag() { COptions::getInstance()->m_bUsePreviewBuffers = m_saved; }

CRawLoadSettingsScope::CRawLoadSettingsScope(const SRawLoadSettings &settings) : m_saved(RawLoadSettings())
{
    SetRawLoadSettings(settings);
}

CRawLoadSettingsScope::~CRawLoadSettingsScope() { SetRawLoadSettings(m_saved); }

namespace
{
// The engine once for the whole program: tables, operators, settings.
class CEngineStart : public ::testing::Environment
{
public:
    void SetUp() override { MP_UI_Init("", MP_UI_GetIdealThreadCount()); }
};
// GoogleTest takes ownership of the environment and calls SetUp once before the first test of a
// run.
[[maybe_unused]] ::testing::Environment *const engineStart = ::testing::AddGlobalTestEnvironment(new CEngineStart);
} // namespace

void EnsureCoreApplication()
{
    // Qt keeps references to argc and argv, so they must live as long as the application object;
    // hence static.
    static int argc = 1;
    static char name[] = "test_model";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv); // kept until the program ends
}

void SizeExposure(CExposure &e, int width, int height, int previewWidth, int previewHeight)
{
    e.m_iWidth = width;
    e.m_iHeight = height;
    e.m_iPreviewWidth = previewWidth;
    e.m_iPreviewHeight = previewHeight;
}

CRefuseReserve::CRefuseReserve()
{
    // Only an exact match is refused: 168000000 bytes is, 167999999 is not.
    MP_SetAllocationRefusal([](size_t bytes) { return bytes == kReserveBytes; });
}

CRefuseReserve::~CRefuseReserve() { MP_SetAllocationRefusal(nullptr); }

bool WriteBytesMakingFolder(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A folder that could not be made shows up here, as open then fails.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

void WriteFileOrFail(const QString &path, const QByteArray &bytes, bool executable)
{
    QFile file(path);
    // A failed ASSERT returns from this function only; the calling test runs on unless it checks
    // for the failure.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size()) << path.toStdString();
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser);
}

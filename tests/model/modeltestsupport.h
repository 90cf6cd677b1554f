#pragma once
// What the image model's tests share: a recorder of the model's progress
// reports and the engine started once for the whole test program.

#include "model/modelprogress.h"
#include "model/rawloadsettings.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

class CExposure;

// Records every report while it lives (installed in its constructor, the
// previous reporter restored in its destructor).
class CRecordingProgress : public IModelProgress
{
public:
    enum EKind
    {
        eOpenCategory,
        eMessage,
        eProgress,
        eTitle,
    };
    struct SEntry
    {
        EKind kind;
        unsigned int category;
        QString text;
        unsigned int type;
        float progress;
    };

    CRecordingProgress();
    ~CRecordingProgress() override;

    void OpenCategory(unsigned int category, bool lock) override;
    void AddMessage(unsigned int category, const QString &text, unsigned int type) override;
    void AddProgress(unsigned int category, float progress) override;
    void SetTitle(const QString &title) override;

    std::vector<SEntry> Entries() const;
    std::vector<QString> Messages(unsigned int type) const;
    // The number of messages of this type whose text ends with suffix.
    int CountMessagesEndingWith(const QString &suffix, unsigned int type) const;

private:
    mutable std::mutex m_mutex;
    std::vector<SEntry> m_entries;
    IModelProgress *m_pPrevious;
};

// Makes sure an application object exists (translators need one). It stays
// for the rest of the test program: destroying it would take Qt's global
// objects (its thread pool among them) with it.
void EnsureCoreApplication();

// Sets the options' preview-buffer flag while it lives.
class CPreviewFlag
{
public:
    explicit CPreviewFlag(bool on);
    ~CPreviewFlag();

private:
    bool m_saved;
};

// Publishes RAW load settings while it lives.
class CRawLoadSettingsScope
{
public:
    explicit CRawLoadSettingsScope(const SRawLoadSettings &settings);
    ~CRawLoadSettingsScope();

private:
    SRawLoadSettings m_saved;
};

// Sizes an exposure by hand, as a load would.
void SizeExposure(CExposure &e, int width, int height, int previewWidth, int previewHeight);

// The size of the memory reserve a series holds back for a merge.
constexpr size_t kReserveBytes = 168000000;

// Refuses the memory reserve (and nothing else) while it lives.
class CRefuseReserve
{
public:
    CRefuseReserve();
    ~CRefuseReserve();
    CRefuseReserve(const CRefuseReserve &) = delete;
    CRefuseReserve &operator=(const CRefuseReserve &) = delete;
};

// Writes a file, making its folder first; false when either fails.
bool WriteBytesMakingFolder(const QString &path, const QByteArray &bytes);

// Writes a file, executable by its owner if asked; fails the test when the
// file cannot be written.
void WriteFileOrFail(const QString &path, const QByteArray &bytes, bool executable = false);

// The values of a picture with the given channels per pixel.
inline std::vector<uint16_t> CopyChannels(const uint16_t *p, int width, int height, int channels)
{
    return std::vector<uint16_t>(p, p + static_cast<size_t>(width) * height * channels);
}

#pragma once
// The application's local usage counters: how often the photographer started
// the program, loaded and saved pictures, opened windows and used buttons,
// the largest picture loaded and the longest post-processing run. They are
// kept in "statistic.ini" in the per-user folder and shown only by the
// statistics page; nothing sends them anywhere.
//
// Every report rewrites the whole file at once, so it always holds the
// values of the last report. Reports come from the GUI thread and, while a
// batch runs, from the batch thread: one mutex guards each update together
// with its file write, and the page reads the counters under it too.

#include <QtCore/QString>

#include <array>
#include <cstdint>
#include <mutex>

class OrvStatistic
{
public:
    // A sum counter adds each report (wrapping around in 32 bits); a maximum
    // counter takes a report only when it is greater.
    enum class EKind
    {
        eSUM,
        eMAXIMUM,
    };
    struct SCounterKey
    {
        const char *key;
        EKind kind;
    };
    static constexpr int kCounterCount = 75;
    // The counters in the order of the file.
    static const std::array<SCounterKey, kCounterCount> &CounterKeys();
    // The name of the file in the ini folder.
    static QString FileName() { return QStringLiteral("statistic.ini"); }

    // Reads the file in folder (its text must end in a separator) and writes
    // it back at once, so that it exists with every key afterwards.
    explicit OrvStatistic(const QString &iniFolder);
    virtual ~OrvStatistic();

    OrvStatistic(const OrvStatistic &) = delete;
    OrvStatistic &operator=(const OrvStatistic &) = delete;

    // Stores the folder; touches no file.
    void SetIniPath(const QString &iniFolder);
    // Takes every counter the file holds (a value that is no 32-bit decimal
    // integer reads as 0); counters missing from the file, or all of them
    // when there is no file, keep their values.
    void FromSettings();
    // Writes the header keys and every counter; other keys of the file stay.
    // A file that cannot be written is left as it was, and nothing is said.
    void ToSettings();
    // Counts value on the counter whose key is exactly name, then writes the
    // file; a name that is no counter's key changes nothing but still writes.
    // Safe from any thread.
    void HandleValue(const QString &name, int32_t value);
    // Counts as HandleValue does, without writing: the caller writes the
    // file later (ToSettings), once for several reports.
    void Count(const QString &name, int32_t value);

    // The statistics page of the counters as they are now; the reference
    // stays valid until the next call. GUI thread only.
    const QString &CreateText();

    // The counter of key; 0 for a name that is no counter's key.
    int32_t Value(const QString &key) const;
    // The path of the counter file.
    QString FilePath() const;

private:
    void countLocked(const QString &name, int32_t value);
    void fromSettingsLocked();
    void toSettingsLocked();

    // A standard mutex, which ThreadSanitizer follows (Qt's own are futexes
    // it cannot see).
    mutable std::mutex m_Mutex;
    QString m_strIniPath;
    QString m_strText;
    std::array<int32_t, kCounterCount> m_aiCounters{};
};

#pragma once
// What the batch window makes of a source folder before anything is loaded:
// the list of files below it, sorted, and the part of the list that the
// file-type control and the text filter keep. No widget is touched here; the
// walk runs on a worker thread of the window.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

namespace BatchScan {

// The extension families of the file-type control's mask, one bit each.
enum EFamily : unsigned int
{
    eJPEG = 1,
    eTIFF = 2,
    eHDR = 4,
    eRAW = 8,
    ePNG = 16,
    eOTHER = 32,
    eALL = 63,
};

// The extensions (lower case, with the dot) of the families set in mask.
QStringList Extensions(unsigned int mask);

// How many entries the walk reads between two looks at its cancel test.
constexpr int kEntriesPerCancelTest = 256;

// Every file (no folder) of the folder, or below it when recursive, as full
// paths, sorted in descending order without regard to case. Symbolic links
// are listed as the names they are, never followed into other folders; a
// link to a folder is no file and is left out. cancelled is asked every
// kEntriesPerCancelTest entries; when it answers true the walk ends without a
// list. An empty folder path gives an empty list.
std::optional<QStringList> ListFiles(const QString &folder, bool recursive,
                                     const std::function<bool()> &cancelled = {});

// For tests: called on the walking thread at every look, before the cancel
// test (null: nothing). A test holds a walk there until a newer scan began.
void SetLookHook(std::function<void()> hook);

// The paths of the list that end with an extension of the mask (any case)
// and, with a filter text, whose name part (from the last "/" on, the "/"
// included) holds the text, without regard to case. The order stays.
QStringList Filter(const QStringList &paths, unsigned int mask, const QString &filterText);

// The largest picture the batch loads, in pixels: a file announcing more is
// named on the status line and skipped.
constexpr qint64 kMaxBatchPixels = 200'000'000;

} // namespace BatchScan

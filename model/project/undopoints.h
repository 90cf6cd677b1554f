#pragma once
// Undo points on disk: undo point i is the folder "temp<i>" of the undo
// folder, holding a project copy ("undo.acutixProject" with its data folder),
// the timeline picture "undo.png", the 160 x 120 thumbnail "undo.dat" and
// "datetime.ini". Undo points are numbered without gaps from 0; the timeline
// shows entry i for folder i, so a point is either written whole, with an
// entry, or not at all.
//
// Undo folders belong to the one instance that holds the per-user folder's
// undo lock (CUndoFolderClaim). Two instances of the program may run at once
// on this platform; without the lock the second one would overwrite the
// first one's points and delete them when it closes.

#include <QtCore/QSize>
#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QLockFile;

namespace UndoPoints
{
inline constexpr int kThumbnailWidth = 160;
inline constexpr int kThumbnailHeight = 120;
// Three 16-bit channels: 115,200 bytes.
inline constexpr int kThumbnailValues = kThumbnailWidth * kThumbnailHeight * 3;
inline constexpr qint64 kThumbnailBytes = qint64(kThumbnailValues) * 2;

// Names inside the undo folder root (with or without a trailing separator).
QString Folder(const QString &root, int index);
QString ProjectPath(const QString &root, int index);
// The picture is handed to the image writer under ".pn8", which stores an
// 8-bit PNG as "undo.png".
QString PictureWriterPath(const QString &root, int index);
QString ThumbnailPath(const QString &root, int index);
QString DateTimePath(const QString &root, int index);

// "temp" followed by decimal digits only: the folders the undo code owns.
bool IsUndoFolderName(const QString &name);

// The icon of "Undopunkt holen" for an undo level: "UndoLaden" (none),
// "UndoLaden01" .. "UndoLaden10", "UndoLaden10p" beyond ten points.
QString IconName(int level);

// The maximum number of undo points the options' choice 0..5 stands for (an
// index outside is taken as the nearest choice).
int MaximumAmount(int optionIndex);

// The timeline picture: a third of the screen width, 4:3, never below the
// thumbnail's 160 x 120 (a headless screen may report no width at all).
QSize TimelineImageSize(int screenWidth);

// A w x h picture shrunk in steps of 0.9999 until it fits tw x th, then
// rounded; a picture that fits keeps its size. An empty size for an empty
// picture or target.
QSize FittedSize(int width, int height, int targetWidth, int targetHeight);

// The result picture fitted and centred on the background colour (0xRRGGBB)
// in a tw x th picture (three 16-bit channels). False, with picture empty,
// when there is no result or the memory is not there.
bool MakeTimelinePicture(const uint16_t *result, int width, int height, int targetWidth, int targetHeight,
                         int background, std::vector<uint16_t> &picture);
// The 160 x 120 thumbnail of a tw x th picture.
bool MakeThumbnail(const std::vector<uint16_t> &picture, int width, int height, std::vector<uint16_t> &thumbnail);
// A thumbnail of the background colour alone, for a point whose picture
// could not be made.
std::vector<uint16_t> BlankThumbnail(int background);

// "undo.dat": written as a whole or not at all; read into a zeroed buffer
// (a short or missing file leaves zeros, never an older entry's pixels).
bool WriteThumbnail(const QString &root, int index, const std::vector<uint16_t> &thumbnail);
std::vector<uint16_t> ReadThumbnail(const QString &root, int index);

// "datetime.ini" with its key "datetime"; empty when missing.
bool WriteDateTime(const QString &root, int index, const QString &text);
QString ReadDateTime(const QString &root, int index);

// Empties the place of a new undo point: a folder of that number left by a
// discarded document (or a link there) goes, so the new point inherits
// nothing. False when it could not be removed.
bool PrepareFolder(const QString &root, int index);
// Removes an undo point that could not be written completely.
bool Discard(const QString &root, int index);

// The undo point's project copy can be opened: the project file and its
// data folder are there and the version is one this program reads. Checked
// before the open document is given up for it.
bool IsRestorable(const QString &root, int index);

// Removes every undo folder ("temp" + digits) of root and nothing else; a
// link of such a name is removed itself. progress(k + 1, count) after each
// listed folder. Returns the number of undo folders that could not be
// removed.
int RemoveAll(const QString &root, const std::function<void(int done, int count)> &progress = {});

// The claim of an instance on the undo folders of a per-user folder: held
// by the first instance that asks ("undo.lock"), for as long as the claim
// lives; no age makes it stale, only the end of the process that holds it.
// An instance without the claim keeps no undo points and touches no undo
// folder.
class CUndoFolderClaim
{
public:
    explicit CUndoFolderClaim(const QString &userFolder);
    ~CUndoFolderClaim();
    CUndoFolderClaim(const CUndoFolderClaim &) = delete;
    CUndoFolderClaim &operator=(const CUndoFolderClaim &) = delete;

    bool Held() const { return m_pLock != nullptr; }

private:
    std::unique_ptr<QLockFile> m_pLock;
};
} // namespace UndoPoints

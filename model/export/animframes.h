#pragma once
// The before/after animation that the video and the web export share: 14
// frames that wipe from the picture before post-processing to the result and
// back, each optionally passed through the engine's 3D effect operators and
// scaled to the export's size.
//
// The class owns the two working frames of one export (the composed frame at
// the picture's size and the scaled frame at the target size), allocated once
// and reused for all frames. Writing the frames is the caller's: the frames
// leave here as 16-bit RGB pictures.

#include "engine/core/MP_calc_utils.h"

#include <QtCore/QDateTime>
#include <QtCore/QSize>
#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <vector>

struct MP_Params;

// The nine values both exports take, in their order.
struct SAnimSettings
{
    bool copyMetadata = false;  // the master's metadata and profile in every frame
    int quality = 80;           // handed on to the image writer unchanged
    int targetWidth = 0;        // 0 or less: the export's default size
    int focalSelector = 0;      // bit flags of the focal-length pass
    int lightSelector = 0;      // bit flags of the light or ray-trace pass
    int rotationSelector = 0;   // bit flags of the rotation pass
    int stereoMode = 0;         // 0 none; 2 and 3 also clear green or blue
    QString author;
    QString title;
};

// What the effect passes read of the open series: its full size and its
// depth map (null when there is none).
struct SAnimSeriesInfo
{
    bool open = false;
    int fullWidth = 0;
    int fullHeight = 0;
    int depthMapWidth = 0;
    int depthMapHeight = 0;
    uint16_t *depthMap = nullptr;
};

class CAnimFrames
{
public:
    static constexpr int kFrameCount = 14;
    // The frames per second of the page's script and of the movie.
    static constexpr int kDelayMs = 1000;

    // Column at which row splits in frame i of a picture width pixels wide,
    // and whether the columns left of it come from the result (frames 1 to
    // 4) or from the picture before post-processing (10 to 13). Columns
    // from the split on show the result in frames 5 to 13, the picture
    // before in 0 to 4.
    static int SplitColumn(int frame, int width);
    static bool RightShowsResult(int frame) { return frame >= 5; }

    // Composes frame i of the two width x height pictures into out.
    static void Compose(const uint16_t *before, const uint16_t *after, int width, int height, int frame,
                        uint16_t *out);

    // The kernel names the effect passes of the settings run, in their order
    // (none with every selector 0).
    static std::vector<const char *> EffectKernels(const SAnimSettings &settings);
    // Fills the rows of one pass (kernel as EffectKernels names it) for frame
    // i into a record whose common fields are set; rows it does not name
    // stay as they are.
    static void SetEffectRows(MP_Params &record, const char *kernel, const SAnimSettings &settings, int frame);

    // Target sizes: the video's frame inside its 800 x 600 canvas, and the
    // web page's frame (at most 1280 wide or 1024 high by default).
    static QSize VideoTargetSize(int width, int height, int targetWidth);
    static QSize WebTargetSize(int width, int height, int targetWidth);
    static constexpr int kCanvasWidth = 800;
    static constexpr int kCanvasHeight = 600;
    // Places the w x h frame in the middle of the black canvas.
    static void PlaceOnCanvas(const uint16_t *frame, int w, int h, uint16_t *canvas);

    // Product name, separator, the date as eight digits, "_" and the time as
    // six digits.
    static QString NameStem(const QString &product, const QString &separator, const QDateTime &moment);
    // The moment an export names itself after: the system clock unless a test
    // sets another. An empty clock brings the system clock back.
    using Clock = std::function<QDateTime()>;
    static void SetClock(Clock clock);
    static QDateTime Now();

    // before and after: the two pictures of width x height (not owned, kept
    // for the object's life). False from Allocate when either working frame
    // cannot be had; nothing is then held.
    CAnimFrames(const uint16_t *before, const uint16_t *after, int width, int height, SAnimSettings settings,
                SAnimSeriesInfo series);
    bool Allocate(QSize target);

    // Whether frame i shows exactly the pixels of frame i - 1: the same
    // wipe of the same pictures, and no effect pass that follows the frame
    // (frames 6 to 9 with the dock's values). Its file is then the previous
    // one's, without rendering it again.
    bool RepeatsPrevious(int frame) const;

    // Renders frame i: composition, effect passes, then scaling of the whole
    // frame or of the frame without a margin of 3 % on each side. Returns
    // the scaled frame (target size, valid until the next call).
    const uint16_t *Render(int frame, bool cutMargin);
    QSize Target() const { return m_Target; }
    // How many frames were composed in full: a frame that shows one picture
    // whole, with no effect pass asked for, is scaled from the picture itself.
    int ComposedFrames() const { return m_iComposed; }
    // The kernels the passes of the frames so far asked for, in order; one
    // whose operator the engine has not built was logged and skipped.
    const std::vector<const char *> &KernelsAsked() const { return m_KernelsAsked; }

private:
    bool FrameChangedInPlace() const;
    void RunEffectPasses(int frame);

    const uint16_t *m_pBefore;
    const uint16_t *m_pAfter;
    int m_iWidth;
    int m_iHeight;
    SAnimSettings m_Settings;
    SAnimSeriesInfo m_Series;
    QSize m_Target;
    MP_Buffer16 m_Composed;
    MP_Buffer16 m_Scaled;
    int m_iComposed = 0;
    std::vector<const char *> m_KernelsAsked;
};

#pragma once
// A QuickTime movie whose samples are JPEG pictures (Motion-JPEG), written
// byte by byte without a video library: ftyp, wide, the media data with the
// frames one after another as one chunk, and a movie header of 736 bytes
// whose tables list the frame sizes.
//
// Timing: one frame a second, as the web page plays the same frames. The
// movie's time scale is 1000 with a duration of 14,000; the media's own time
// scale is 15,360 with 15,360 units a sample, so the media also lasts 14
// seconds and players agree on it.

#include <QtCore/QByteArray>
#include <QtCore/QList>

#include <cstdint>

class CMovWriter
{
public:
    static constexpr int kFrames = 14;
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;
    static constexpr uint32_t kMovieTimeScale = 1000;
    static constexpr uint32_t kMovieDuration = 14000;
    static constexpr uint32_t kMediaTimeScale = 15360;
    static constexpr uint32_t kSampleDuration = 15360;
    static constexpr uint32_t kMediaDuration = kSampleDuration * kFrames;  // 215,040
    static constexpr int kMoovSize = 736;
    static constexpr int kMediaDataOffset = 36;

    // The whole movie for the 14 JPEG files' contents, frame 0 first. Empty
    // when the count is not 14, a frame is empty, or the data would not fit
    // the 32-bit sizes.
    static QByteArray Build(const QList<QByteArray> &frames);

    // The movie header alone for frames of the given sizes.
    static QByteArray MovieHeader(const QList<uint32_t> &frameSizes);
};

// The QuickTime atoms of the Motion-JPEG movie. Every integer is big-endian;
// fixed-point values are 16.16 unless the atom says otherwise.

#include "model/export/movwriter.h"

#include <limits>

namespace
{
constexpr uint32_t kFixedOne = 0x00010000;   // 1.0 in 16.16
constexpr uint32_t kFractOne = 0x40000000;   // 1.0 in 2.30

// Builds nested atoms in one growing byte array. Open writes a zero size and returns the atom's
// offset; Close puts in the size once the contents are there. An offset stays valid when the array
// reallocates, which a pointer would not. An atom must be closed after its children and before
// anything that follows it, because its size reaches to the current end of the data.
class CAtomStream
{
public:
    void U8(uint8_t v) { m_Data.append(char(v)); }
    void U16(uint16_t v)
    {
        U8(uint8_t(v >> 8));
        U8(uint8_t(v));
    }
    void U32(uint32_t v)
    {
        U16(uint16_t(v >> 16));
        U16(uint16_t(v));
    }
    // The parameter type admits only literals of four characters; their terminating zero is not
    // written.
    void Code(const char (&code)[5]) { m_Data.append(code, 4); }
    void Zeros(int n) { m_Data.append(n, '\0'); }
    void Text(const char *text, int n) { m_Data.append(text, n); }
    // Opens an atom: its size is written when it is closed.
    int Open(const char (&code)[5])
    {
        const int start = int(m_Data.size());
        U32(0);
        Code(code);
        return start;
    }
    void Close(int start)
    {
        // The size counts the atom's own 8 header bytes: vmhd, with 12 bytes of contents, gets 20.
        const uint32_t size = uint32_t(m_Data.size() - start);
        for (int i = 0; i < 4; ++i)
            m_Data[start + i] = char(uint8_t(size >> (24 - 8 * i)));
    }
    void Matrix()
    {
        // The identity matrix; its last element is 2.30 rather than 16.16, hence the different
        // constant for 1.0.
        const uint32_t m[9] = {kFixedOne, 0, 0, 0, kFixedOne, 0, 0, 0, kFractOne};
        for (uint32_t v : m)
            U32(v);
    }
    const QByteArray &Data() const { return m_Data; }

private:
    QByteArray m_Data;
};

void MovieHeaderAtom(CAtomStream &s)
{
    const int mvhd = s.Open("mvhd");
    s.U32(0);  // version and flags
    s.U32(0);  // creation time
    s.U32(0);  // modification time
    s.U32(CMovWriter::kMovieTimeScale);
    s.U32(CMovWriter::kMovieDuration);
    s.U32(kFixedOne);  // preferred rate
    s.U16(0x0100);     // preferred volume, 8.8
    s.Zeros(10);
    s.Matrix();
    for (int i = 0; i < 6; ++i)
        s.U32(0);  // preview time and duration, poster, selection time and duration, current time
    // The movie's only track has ID 1, so 2 is the next free one.
    s.U32(2);      // next track ID
    s.Close(mvhd);
}

void TrackHeaderAtoms(CAtomStream &s)
{
    const int tkhd = s.Open("tkhd");
    s.U32(3);  // enabled, used in the movie
    s.U32(0);
    s.U32(0);
    s.U32(1);  // track ID
    s.U32(0);
    s.U32(CMovWriter::kMovieDuration);
    s.Zeros(8);
    s.U16(0);  // layer
    s.U16(0);  // alternate group
    s.U16(0);  // volume
    s.U16(0);
    s.Matrix();
    // Whole pixels move into the upper half of a 16.16 value.
    s.U32(uint32_t(CMovWriter::kWidth) << 16);
    s.U32(uint32_t(CMovWriter::kHeight) << 16);
    s.Close(tkhd);

    // A single edit plays the whole duration from media time 0 at normal rate.
    const int edts = s.Open("edts");
    const int elst = s.Open("elst");
    s.U32(0);
    s.U32(1);
    s.U32(CMovWriter::kMovieDuration);
    s.U32(0);  // media time
    s.U32(kFixedOne);
    s.Close(elst);
    s.Close(edts);
}

// The name is a counted string: one length byte, then the text without a terminator. nameLength
// must therefore match the text and fit into a byte.
void HandlerAtom(CAtomStream &s, const char (&type)[5], const char (&subtype)[5], const char *name, int nameLength)
{
    const int hdlr = s.Open("hdlr");
    s.U32(0);
    s.Code(type);
    s.Code(subtype);
    s.U32(0);  // manufacturer
    s.U32(0);  // flags
    s.U32(0);  // flags mask
    s.U8(uint8_t(nameLength));
    s.Text(name, nameLength);
    s.Close(hdlr);
}

void SampleTableAtom(CAtomStream &s, const QList<uint32_t> &sizes)
{
    const int stbl = s.Open("stbl");

    const int stsd = s.Open("stsd");
    s.U32(0);
    s.U32(1);
    // The size of the entry that starts here, up to and including the colour table ID. It is
    // written by hand instead of through Open and Close, so adding or removing a field below means
    // changing this number too.
    s.U32(86);
    s.Code("jpeg");
    s.Zeros(6);
    s.U16(1);  // data reference index
    s.U16(0);  // version
    s.U16(0);  // revision level
    s.Code("FFMP");
    s.U32(512);  // temporal quality
    s.U32(512);  // spatial quality
    s.U16(uint16_t(CMovWriter::kWidth));
    s.U16(uint16_t(CMovWriter::kHeight));
    s.U32(72u << 16);
    s.U32(72u << 16);
    s.U32(0);  // data size
    s.U16(1);  // frame count
    s.Zeros(32);
    s.U16(24);      // depth
    s.U16(0xFFFF);  // colour table ID
    s.Close(stsd);

    const int stts = s.Open("stts");
    s.U32(0);
    // One run covers all frames, as they share the same duration.
    s.U32(1);
    s.U32(uint32_t(CMovWriter::kFrames));
    s.U32(CMovWriter::kSampleDuration);
    s.Close(stts);

    // All frames form one chunk, beginning at chunk 1 and using sample description 1. That is why
    // stco below needs just one offset.
    const int stsc = s.Open("stsc");
    s.U32(0);
    s.U32(1);
    s.U32(1);
    s.U32(uint32_t(CMovWriter::kFrames));
    s.U32(1);
    s.Close(stsc);

    const int stsz = s.Open("stsz");
    s.U32(0);
    // A zero here means that there is no common size, so a reader takes each frame's size from the
    // table.
    s.U32(0);  // sizes follow
    s.U32(uint32_t(sizes.size()));
    for (uint32_t size : sizes)
        s.U32(size);
    s.Close(stsz);

    const int stco = s.Open("stco");
    s.U32(0);
    s.U32(1);
    // Counted from the start of the file to the first frame. Build writes 36 bytes ahead of it
    // (ftyp 20, wide 8, mdat header 8), and this offset must agree with that.
    s.U32(uint32_t(CMovWriter::kMediaDataOffset));
    s.Close(stco);

    s.Close(stbl);
}

} // namespace

// frameSizes must be in the order in which the frames lie in the file: a reader finds a frame by
// adding the sizes before it to the chunk offset.
QByteArray CMovWriter::MovieHeader(const QList<uint32_t> &frameSizes)
{
    CAtomStream s;
    const int moov = s.Open("moov");
    MovieHeaderAtom(s);

    const int trak = s.Open("trak");
    TrackHeaderAtoms(s);
    const int mdia = s.Open("mdia");
    const int mdhd = s.Open("mdhd");
    s.U32(0);
    s.U32(0);
    s.U32(0);
    s.U32(kMediaTimeScale);
    s.U32(kMediaDuration);
    s.U16(0);  // language
    s.U16(0);  // quality
    s.Close(mdhd);
    HandlerAtom(s, "mhlr", "vide", "VideoHandler", 12);
    const int minf = s.Open("minf");
    const int vmhd = s.Open("vmhd");
    s.U32(1);
    s.U16(0);  // graphics mode
    s.U16(0);
    s.U16(0);
    s.U16(0);
    s.Close(vmhd);
    HandlerAtom(s, "dhlr", "url ", "DataHandler", 11);
    const int dinf = s.Open("dinf");
    const int dref = s.Open("dref");
    s.U32(0);
    s.U32(1);
    const int url = s.Open("url ");
    s.U32(1);  // the data is in this file
    s.Close(url);
    s.Close(dref);
    s.Close(dinf);
    SampleTableAtom(s, frameSizes);
    s.Close(minf);
    s.Close(mdia);
    s.Close(trak);

    const int udta = s.Open("udta");
    // This entry's size is also counted by hand: 4 for the size, 4 for the code, 2 for the text
    // length, 2 for the language and 13 for the text make 25.
    s.U32(25);
    s.U8(0xA9);
    s.Text("swr", 3);
    s.U16(13);
    s.U16(0x55C4);
    s.Text("Lavf55.16.102", 13);
    s.Close(udta);

    s.Close(moov);
    return s.Data();
}

// Joins the file type, the frames and the movie header into a complete file in memory. The result
// is empty when the number of frames is not kFrames, a frame is empty or the file would grow too
// large.
QByteArray CMovWriter::Build(const QList<QByteArray> &frames)
{
    if (frames.size() != kFrames)
        return {};
    QList<uint32_t> sizes;
    qint64 sum = 0;
    for (const QByteArray &frame : frames) {
        if (frame.isEmpty())
            return {};
        sizes.append(uint32_t(frame.size()));
        sum += frame.size();
    }
    // The first bound keeps the 32-bit size of mdat from wrapping, the second keeps the whole file
    // within INT32_MAX. Both are computed in 64 bits, and they also reject frames whose size was
    // cut by the cast above.
    if (sum + 8 > qint64(std::numeric_limits<uint32_t>::max()) || sum + 8 + kMediaDataOffset + kMoovSize > INT32_MAX)
        return {};

    CAtomStream s;
    s.U32(20);
    s.Code("ftyp");
    s.Code("qt  ");
    s.U32(512);
    s.Code("qt  ");
    s.U32(8);
    s.Code("wide");
    // The sum is known by now, so mdat gets its final size at once and the frames can be appended
    // without patching.
    s.U32(uint32_t(8 + sum));
    s.Code("mdat");
    QByteArray movie = s.Data();
    movie.reserve(qsizetype(kMediaDataOffset + sum + kMoovSize));
    for (const QByteArray &frame : frames)
        movie.append(frame);
    movie.append(MovieHeader(sizes));
    return movie;
}

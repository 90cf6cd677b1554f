// The Motion-JPEG movie, read back atom by atom: the sizes of every atom,
// the media data holding the frames byte for byte at offset 36, the sample
// tables and the timing of one frame a second.

#include "model/export/movwriter.h"

#include "tests/support/movatoms.h"

#include <gtest/gtest.h>

using namespace MovAtoms;

namespace
{
// Builds one frame per place, each with its own length and letter: 100 bytes of 'a', 137 of 'b',
// up to 581 of 'n'. Swapped or shifted frames therefore show up in the sizes as well as in the
// bytes. Together they are 4767 bytes.
QList<QByteArray> Frames()
{
    QList<QByteArray> frames;
    for (int i = 0; i < CMovWriter::kFrames; ++i)
        frames.append(QByteArray(100 + 37 * i, char('a' + i)));
    return frames;
}
} // namespace

TEST(MovWriter, EveryAtomHasItsSizeAndPlace)
{
    const QList<QByteArray> frames = Frames();
    const QByteArray movie = CMovWriter::Build(frames);
    qint64 sum = 0;
    for (const QByteArray &frame : frames)
        sum += frame.size();
    // 36 bytes stand before the frames (20 for ftyp, 8 for wide, 8 for the mdat header) and 736
    // for moov behind them, so 36 + 4767 + 736 = 5539.
    ASSERT_EQ(movie.size(), 36 + sum + 736);

    std::vector<SAtom> top;
    ASSERT_TRUE(Parse(movie, 0, movie.size(), top));
    // Fatal, because the loop below uses the same index for the table of four expected atoms.
    ASSERT_EQ(top.size(), 4u);
    const struct
    {
        const char *type;
        qint64 offset;
        qint64 size;
    } expected[] = {{"ftyp", 0, 20}, {"wide", 20, 8}, {"mdat", 28, 8 + sum}, {"moov", 36 + sum, 736}};
    for (size_t i = 0; i < top.size(); ++i) {
        EXPECT_EQ(top[i].type, expected[i].type);
        EXPECT_EQ(top[i].offset, expected[i].offset);
        EXPECT_EQ(top[i].size, expected[i].size);
    }
    // The length is given because the text contains zero bytes, which would otherwise end it
    // early.
    EXPECT_EQ(movie.mid(8, 12), QByteArray("qt  \0\0\2\0qt  ", 12));

    // An artificial root above the four top atoms, so that Find can follow paths that start at
    // moov.
    SAtom root;
    root.children = top;
    // An atom's size includes its 8 header bytes and all its children, so the numbers depend on
    // each other: moov is 8 + 108 + 587 + 33 = 736. Changing one atom means changing every atom
    // around it.
    const struct
    {
        const char *path;
        quint32 size;
    } sizes[] = {
        {"moov/mvhd", 108}, {"moov/trak", 587}, {"moov/trak/tkhd", 92}, {"moov/trak/edts", 36},
        {"moov/trak/edts/elst", 28}, {"moov/trak/mdia", 451}, {"moov/trak/mdia/mdhd", 32},
        {"moov/trak/mdia/hdlr", 45}, {"moov/trak/mdia/minf", 366}, {"moov/trak/mdia/minf/vmhd", 20},
        {"moov/trak/mdia/minf/hdlr", 44}, {"moov/trak/mdia/minf/dinf", 36}, {"moov/trak/mdia/minf/dinf/dref", 28},
        {"moov/trak/mdia/minf/stbl", 258}, {"moov/trak/mdia/minf/stbl/stsd", 102},
        {"moov/trak/mdia/minf/stbl/stts", 24}, {"moov/trak/mdia/minf/stbl/stsc", 28},
        {"moov/trak/mdia/minf/stbl/stsz", 76}, {"moov/trak/mdia/minf/stbl/stco", 20}, {"moov/udta", 33},
    };
    for (const auto &row : sizes) {
        const SAtom *atom = root.Find(row.path);
        ASSERT_NE(atom, nullptr) << row.path;
        EXPECT_EQ(atom->size, row.size) << row.path;
    }

    // The frames, one after another, from offset 36.
    qint64 at = CMovWriter::kMediaDataOffset;
    for (const QByteArray &frame : frames) {
        EXPECT_EQ(movie.mid(at, frame.size()), frame);
        at += frame.size();
    }
}

TEST(MovWriter, TablesListTheFramesAndOneSecondEach)
{
    const QList<QByteArray> frames = Frames();
    const QByteArray movie = CMovWriter::Build(frames);
    std::vector<SAtom> top;
    ASSERT_TRUE(Parse(movie, 0, movie.size(), top));
    SAtom root;
    root.children = top;
    // Gives the place of an atom from the start of the file. The offsets added below count from
    // there and so include the 8 bytes of size and type.
    const auto at = [&root](const char *path) { return root.Find(path)->offset; };

    const qint64 mvhd = at("moov/mvhd");
    EXPECT_EQ(U32(movie, mvhd + 20), 1000u);   // time scale
    EXPECT_EQ(U32(movie, mvhd + 24), 14000u);  // duration
    // Rate and volume are fixed-point numbers: 0x10000 is 1.0 with 16 fraction bits, 0x0100 is 1.0
    // with 8. The matrix value below has 30 fraction bits, so 0x40000000 is 1.0 as well.
    EXPECT_EQ(U32(movie, mvhd + 28), 0x10000u);
    EXPECT_EQ(U16(movie, mvhd + 32), 0x0100u);
    EXPECT_EQ(U32(movie, mvhd + 76), 0x40000000u);  // matrix w
    EXPECT_EQ(U32(movie, mvhd + 104), 2u);          // next track

    const qint64 tkhd = at("moov/trak/tkhd");
    // Flags 1 and 2 together: the track is enabled and used in the movie.
    EXPECT_EQ(U32(movie, tkhd + 8), 3u);
    EXPECT_EQ(U32(movie, tkhd + 20), 1u);
    EXPECT_EQ(U32(movie, tkhd + 28), 14000u);
    // Width and height are stored with 16 fraction bits, hence the shift.
    EXPECT_EQ(U32(movie, tkhd + 84), 800u << 16);
    EXPECT_EQ(U32(movie, tkhd + 88), 600u << 16);

    const qint64 elst = at("moov/trak/edts/elst");
    // A single edit that plays the whole 14 seconds at normal speed.
    EXPECT_EQ(U32(movie, elst + 12), 1u);
    EXPECT_EQ(U32(movie, elst + 16), 14000u);
    EXPECT_EQ(U32(movie, elst + 24), 0x10000u);

    // The media lasts as long as the movie: 14 samples of 15,360 units at
    // 15,360 units a second.
    const qint64 mdhd = at("moov/trak/mdia/mdhd");
    const quint32 mediaScale = U32(movie, mdhd + 20);
    const quint32 mediaDuration = U32(movie, mdhd + 24);
    EXPECT_EQ(mediaScale, 15360u);
    EXPECT_EQ(mediaDuration, 215040u);
    const qint64 stts = at("moov/trak/mdia/minf/stbl/stts");
    EXPECT_EQ(U32(movie, stts + 16), 14u);
    EXPECT_EQ(U32(movie, stts + 20), 15360u);
    // Movie and media count in different units, so the durations are compared in seconds: 215040 /
    // 15360 = 14 = 14000 / 1000.
    EXPECT_EQ(double(mediaDuration) / mediaScale, 14000.0 / 1000.0);
    EXPECT_EQ(U32(movie, stts + 16) * U32(movie, stts + 20), mediaDuration);

    const qint64 hdlr = at("moov/trak/mdia/hdlr");
    EXPECT_EQ(movie.mid(hdlr + 12, 8), QByteArray("mhlrvide"));
    // The name begins with its length, 0x0c for the 12 letters of VideoHandler.
    EXPECT_EQ(movie.mid(hdlr + 32, 13), QByteArray("\x0cVideoHandler"));
    const qint64 dataHandler = at("moov/trak/mdia/minf/hdlr");
    EXPECT_EQ(movie.mid(dataHandler + 12, 8), QByteArray("dhlrurl "));
    // The literal is split because the D and a that follow would otherwise be read as further hex
    // digits of the escape.
    EXPECT_EQ(movie.mid(dataHandler + 32, 12), QByteArray("\x0b" "DataHandler"));
    EXPECT_EQ(U32(movie, at("moov/trak/mdia/minf/vmhd") + 8), 1u);
    const qint64 dref = at("moov/trak/mdia/minf/dinf/dref");
    // The last byte is flag 1, which says that the media data is in this same file.
    EXPECT_EQ(movie.mid(dref + 16, 12), QByteArray("\0\0\0\x0curl \0\0\0\1", 12));

    const qint64 stsd = at("moov/trak/mdia/minf/stbl/stsd");
    EXPECT_EQ(U32(movie, stsd + 16), 86u);
    EXPECT_EQ(movie.mid(stsd + 20, 4), QByteArray("jpeg"));
    EXPECT_EQ(movie.mid(stsd + 36, 4), QByteArray("FFMP"));
    EXPECT_EQ(U16(movie, stsd + 48), 800u);
    EXPECT_EQ(U16(movie, stsd + 50), 600u);
    // 72 dots per inch, again with 16 fraction bits.
    EXPECT_EQ(U32(movie, stsd + 52), 72u << 16);
    EXPECT_EQ(U16(movie, stsd + 64), 1u);
    EXPECT_EQ(U16(movie, stsd + 98), 24u);
    // All bits set is -1, meaning that no colour table follows.
    EXPECT_EQ(U16(movie, stsd + 100), 0xFFFFu);

    const qint64 stsc = at("moov/trak/mdia/minf/stbl/stsc");
    // One row is enough: from chunk 1 on, 14 samples per chunk, with sample description 1.
    EXPECT_EQ(U32(movie, stsc + 16), 1u);
    EXPECT_EQ(U32(movie, stsc + 20), 14u);
    EXPECT_EQ(U32(movie, stsc + 24), 1u);

    const qint64 stsz = at("moov/trak/mdia/minf/stbl/stsz");
    // A common sample size of 0 says that each sample has its own entry in the table behind it.
    EXPECT_EQ(U32(movie, stsz + 12), 0u);
    EXPECT_EQ(U32(movie, stsz + 16), 14u);
    quint64 sum = 0;
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(U32(movie, stsz + 20 + 4 * i), quint32(frames[i].size())) << i;
        sum += U32(movie, stsz + 20 + 4 * i);
    }
    EXPECT_EQ(U32(movie, 28), sum + 8) << "mdat size is 8 more than the sample sizes";
    // The single chunk starts where the frames start, so this offset has to move with anything put
    // before them.
    EXPECT_EQ(U32(movie, at("moov/trak/mdia/minf/stbl/stco") + 16), 36u);

    const qint64 udta = at("moov/udta");
    // 33 bytes less the 8 of the udta header leave 25, which is the 0x19 stored first: 8 for size
    // and type, 2 for the text length, 2 for the language and 13 for the text.
    EXPECT_EQ(movie.mid(udta + 8, 25), QByteArray("\0\0\0\x19\xa9swr\0\x0d\x55\xc4Lavf55.16.102", 25));
}

// Build answers with an empty array instead of a partial movie. The list is made afresh for each
// case, so each has one flaw: 13 frames, an empty frame among 14, and 15 frames.
TEST(MovWriter, OnlyFourteenFramesWithContentMakeAMovie)
{
    QList<QByteArray> frames = Frames();
    frames.removeLast();
    EXPECT_TRUE(CMovWriter::Build(frames).isEmpty());
    frames = Frames();
    frames[6].clear();
    EXPECT_TRUE(CMovWriter::Build(frames).isEmpty());
    frames = Frames();
    frames.append(QByteArray("x"));
    EXPECT_TRUE(CMovWriter::Build(frames).isEmpty());
}

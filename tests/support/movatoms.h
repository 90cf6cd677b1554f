#pragma once
// A reader of QuickTime atoms for the tests of the movie export: the atom
// tree of a file (size, type, offset, children of the container atoms) and
// big-endian reads at an offset.

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <cstdint>
#include <vector>

namespace MovAtoms {

struct SAtom
{
    QByteArray type;
    qint64 offset = 0;  // of the size field
    quint32 size = 0;
    std::vector<SAtom> children;

    const SAtom *Child(const char *name) const
    {
        for (const SAtom &child : children)
            if (child.type == name)
                return &child;
        return nullptr;
    }
    // The first atom of the path below this one, e.g. "trak/mdia/mdhd".
    const SAtom *Find(const QByteArray &path) const
    {
        const SAtom *atom = this;
        for (const QByteArray &part : path.split('/')) {
            atom = atom ? atom->Child(part.constData()) : nullptr;
        }
        return atom;
    }
};

inline quint32 U32(const QByteArray &data, qint64 at)
{
    if (at < 0 || at + 4 > data.size())
        return 0xFFFFFFFFu;
    const auto *p = reinterpret_cast<const unsigned char *>(data.constData() + at);
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

inline quint16 U16(const QByteArray &data, qint64 at)
{
    if (at < 0 || at + 2 > data.size())
        return 0xFFFF;
    const auto *p = reinterpret_cast<const unsigned char *>(data.constData() + at);
    return quint16((p[0] << 8) | p[1]);
}

inline bool IsContainer(const QByteArray &type)
{
    static const char *const containers[] = {"moov", "trak", "edts", "mdia", "minf", "dinf", "stbl", "udta"};
    for (const char *container : containers)
        if (type == container)
            return true;
    return false;
}

// The atoms between begin and end; false when a size does not fit.
inline bool Parse(const QByteArray &data, qint64 begin, qint64 end, std::vector<SAtom> &atoms)
{
    qint64 at = begin;
    while (at < end) {
        SAtom atom;
        atom.offset = at;
        atom.size = U32(data, at);
        atom.type = data.mid(at + 4, 4);
        if (atom.size < 8 || at + atom.size > end)
            return false;
        if (IsContainer(atom.type) && atom.type != "udta" && !Parse(data, at + 8, at + atom.size, atom.children))
            return false;
        atoms.push_back(atom);
        at += atom.size;
    }
    return at == end;
}

} // namespace MovAtoms

#pragma once
// The picture files the batch tests put into their source folders, written
// at test time: JPEGs of the marked picture, a DNG with an embedded preview,
// damaged files and files that announce more pixels than they hold.

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace batchfixtures {

// A JPEG of the marked picture of width x height (FreeImage, best quality).
bool WriteJpeg(const QString &path, int width, int height);
// The JPEG cut to its first half: its picture ends early.
bool WriteTruncatedJpeg(const QString &path, int width, int height);
// A LinearRaw DNG with an embedded JPEG preview (what the batch loads) of
// previewWidth x previewHeight; its sensor picture is a little larger.
bool WriteDng(const QString &path, int previewWidth, int previewHeight);
// A well-formed one-bit grey PNG that announces width x height pixels and
// holds only the first row: its header says what a decoder would allocate.
QByteArray AnnouncingPng(unsigned int width, unsigned int height);
bool WriteBytesTo(const QString &path, const QByteArray &bytes);

} // namespace batchfixtures

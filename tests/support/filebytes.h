#pragma once
// A whole file's bytes, for the tests that compare what was written.

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QString>

// The file's contents; empty when it cannot be opened.
inline QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

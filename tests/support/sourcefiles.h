#pragma once
// The C++ sources and headers below the given folders of the source tree,
// for tests that check a rule over the whole tree.

#include <QtCore/QDirIterator>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <initializer_list>

namespace testsupport {

inline QStringList SourceFiles(const QString &root, std::initializer_list<const char *> folders)
{
    QStringList files;
    for (const char *folder : folders) {
        QDirIterator it(root + QLatin1Char('/') + QLatin1String(folder),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.hpp"), QStringLiteral("*.cc")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
    }
    return files;
}

} // namespace testsupport

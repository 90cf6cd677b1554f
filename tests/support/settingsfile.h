#pragma once
// Damaged settings files for the tests of everything that reads one.

#include <QtCore/QByteArray>

namespace testsupport {

// A value in QSettings' "@Variant" form holding lists nested depth deep, 8
// bytes a level. QSettings decodes it recursively as soon as any key of its
// section is read; at 100,000 levels (800 KB, within the size a settings
// file may have) that exhausts the stack.
inline QByteArray NestedVariantLists(int depth = 100000)
{
    static const char level[] = {0, 0, 0, 9, 0, 0, 0, 1}; // a list (type 9) of one element
    QByteArray value("@Variant(");
    value.reserve(value.size() + depth * static_cast<int>(sizeof(level)) + 5);
    for (int i = 0; i < depth; ++i)
        value.append(level, sizeof(level));
    value.append(QByteArray(4, '\0')); // the innermost element: an invalid variant
    return value + ')';
}

// A project file whose series size is a list nested 25,000 levels deep, the
// innermost item an int 5, beside plain keys: the damaged settings file
// found in the field, byte for byte. Any file the program reads as settings
// can hold it.
inline QByteArray ProjectWithNestedVariantSize()
{
    static const char level[] = {0, 0, 0, 9, 0, 0, 0, 1};
    static const char innermost[] = {0, 0, 0, 2, 0, 0, 0, 5};
    QByteArray file("[ExposureSeries]\nSize=@Variant(");
    for (int i = 0; i < 25000; ++i)
        file.append(level, sizeof(level));
    file.append(innermost, sizeof(innermost));
    return file + ")\nWidth=64\n";
}

} // namespace testsupport

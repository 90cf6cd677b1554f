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

} // namespace testsupport

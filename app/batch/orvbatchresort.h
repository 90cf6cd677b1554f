#pragma once
// The names of the rename-only mode: the name mask with its numbering fields
// (runs of "#", each run's length its minimum width) and the folder a row's
// copies go to.

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVector>

namespace BatchResort
{
// The characters a mask may hold.
inline constexpr char kAllowedCharacters[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-+()_ #&$";
inline constexpr char kDefaultMask[] = "Name_###_##";

// The mask with every character that is not allowed replaced by "_".
QString CleanMask(const QString &mask);

// A mask taken apart: the texts around its numbering fields and each
// field's width. A mask with no field gets "_" and two fields (widths 3 and
// 2, joined by "_") appended, one with one field "_" and a second of width 2.
struct SMask
{
    QStringList texts;   // one more than widths
    QVector<int> widths; // at least two
};
SMask ParseMask(const QString &mask);

// The name without extension: the fields filled in order with the row
// number, the picture number and 0 for every further field.
QString FileName(const SMask &mask, int rowNumber, int pictureNumber);

// A row title as one folder name: "/" and "\" become "_", and "." or ".."
// (or an empty title) become "_".
QString FolderSafeTitle(const QString &title);
} // namespace BatchResort

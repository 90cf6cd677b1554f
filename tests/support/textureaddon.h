#pragma once
// An add-on operator document for the texture buttons of the operator pages,
// and the add-on source that hands such a document to every
// post-processing dock built afterwards.

#include "app/postprocessing/orvpostprocessingdockwidget.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QString>

// Two operators: "MP_calcTestTexture", whose slider picks a texture slot of
// first .. last, and "MP_calcTestPlay", whose slider of 0 .. 1000 plays.
inline QByteArray TextureAddonDocument(int first = 3, int last = 7)
{
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<operators>
  <operator visible="1" version="0" pano="0" name="Textur" kernel="MP_calcTestTexture" type="artwork"
            precalcSmooth="0" readBWpoint="0" calcBW="0" calcGradation="0">
    <slider visible="1" version="0" name="Textur" tooltip="t" low="a" high="b" unit="" min="%1" max="%2"
            default="0" grating="0" style=" " isradius="0" hastexture="1"/>
  </operator>
  <operator visible="1" version="0" pano="0" name="Wiedergabe" kernel="MP_calcTestPlay" type="artwork"
            precalcSmooth="0" readBWpoint="0" calcBW="0" calcGradation="0">
    <slider visible="1" version="0" name="Lauf" tooltip="t" low="a" high="b" unit="" min="0" max="1000"
            default="0.5" grating="0" style=" " isradius="0" hastexture="1"/>
  </operator>
</operators>
)")
        .arg(first)
        .arg(last)
        .toUtf8();
}

// Writes document as "Addons/xml/test.xml" below userFolder (which ends in
// "/") and makes it add-on 0 of the docks built from now on; false when the
// file could not be written. OrvPostProcessingDockWidget::
// SetAddonDefinitionSource({}) ends it.
inline bool InstallAddonDocument(const QString &userFolder, const QByteArray &document)
{
    if (!QDir(userFolder).mkpath(QStringLiteral("Addons/xml")))
        return false;
    QFile file(userFolder + QStringLiteral("Addons/xml/test.xml"));
    if (!file.open(QIODevice::WriteOnly) || file.write(document) != document.size())
        return false;
    file.close();
    OrvPostProcessingDockWidget::SAddonDefinitionSource source;
    source.userFolder = userFolder;
    source.isValid = [](int slot) { return slot == 0; };
    source.xmlName = [](int slot) { return slot == 0 ? QStringLiteral("test.xml") : QString(); };
    OrvPostProcessingDockWidget::SetAddonDefinitionSource(source);
    return true;
}

// Writes document as "Addons/xml/test.xml" below userFolder (which ends in
// "/") together with an imported package "test.vtaddon" and its list file,
// so that every main window started from then on accepts it as add-on 0 and
// its dock reads the document; false when a file could not be written.
inline bool InstallAddonPackage(const QString &userFolder, const QByteArray &document)
{
    if (!QDir(userFolder).mkpath(QStringLiteral("Addons/xml")))
        return false;
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    };
    const QString addons = userFolder + QStringLiteral("Addons/");
    const QByteArray list = "[General]\nAmount=2\nname0=test.vtaddon\nremove0=true\nchecksize0=false\n"
                            "name1=xml/test.xml\nremove1=true\nchecksize1=false\n";
    return write(addons + QStringLiteral("xml/test.xml"), document) &&
           write(addons + QStringLiteral("test.vtaddon"),
                 "[Addon]\nname=Test\nppxml=test.xml\nxml=xml\nfamily=11\n") &&
           write(addons + QStringLiteral("test.ini"), list);
}

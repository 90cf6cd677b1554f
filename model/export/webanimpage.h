#pragma once
// The page of the web animation: an XHTML page whose script shows the 14
// frames of "ImageSequence/" one after another, one a second, in an endless
// loop, with the panel's title and author, the moment of the export and a
// credit line linking to the product's home page.
//
// The page is Latin-1, the encoding browsers take for a page that declares
// none; every text that comes from the user or from translations is escaped
// (& < > ") and its characters outside Latin-1 become question marks.

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QString>

struct SWebAnimPageTexts
{
    QString pageTitle;    // product name, edition word, " - " and the version
    QString title;        // the panel's "Titel:"
    QString author;       // the panel's "Autor:"
    QString createdWith;  // "Erstellt mit", translated
    QString homepage;     // the home page; "http://" is put before a bare host
    QDateTime moment;     // date and time of the export
};

class CWebAnimPage
{
public:
    static constexpr const char *kPageName = "Web.html";
    static constexpr const char *kSequenceFolder = "ImageSequence";

    // The frame file name "%04d.jpg" of frame n.
    static QString FrameName(int frame);
    // The caption of the title and author: both joined by " - ", else the
    // one given; empty without either.
    static QString Caption(const QString &title, const QString &author);
    // text in Latin-1, characters outside it as '?', with & < > " escaped.
    static QByteArray Escaped(const QString &text);
    // The whole page, every line ended by a line feed.
    static QByteArray Build(const SWebAnimPageTexts &texts);
};

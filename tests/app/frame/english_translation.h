/*
 * Loads a translation catalogue and keeps it installed on the application for the lifetime of one
 * object, so an application object should exist for that whole time.
 */
#pragma once
// The English translation as the program builds it, installed for a scope.

#include <QtCore/QCoreApplication>
#include <QtCore/QString>
#include <QtCore/QTranslator>

class CEnglishTranslation
{
public:
    CEnglishTranslation()
    {
        // The && installs only a catalogue that loaded, so false means either step failed.
        m_bLoaded = m_Translator.load(QStringLiteral("tonvarra_en"), QStringLiteral(ACUTIX_TEST_TRANSLATIONS_DIR))
                    && QCoreApplication::installTranslator(&m_Translator);
    }
    ~CEnglishTranslation() { QCoreApplication::removeTranslator(&m_Translator); }

    CEnglishTranslation(const CEnglishTranslation &) = delete;
    CEnglishTranslation &operator=(const CEnglishTranslation &) = delete;

    bool Loaded() const { return m_bLoaded; }
    const QTranslator &Translator() const { return m_Translator; }

private:
    QTranslator m_Translator;
    bool m_bLoaded = false;
};

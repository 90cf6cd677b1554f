#pragma once

// The process-wide options: the two run-time switches that windows consult
// before they compute, the user-interface locale and the translator that
// supplies every translated text.

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTranslator>

// The locales the application accepts, in the order in which a missing
// translation falls back to the next usable one.
inline const QStringList LOCALES = {
    QStringLiteral("de_DE"), QStringLiteral("en_GB"), QStringLiteral("en_US"),
    QStringLiteral("fr_FR"), QStringLiteral("it_IT"), QStringLiteral("es_ES"),
};

class COptions
{
public:
    // Creates the options on first use.
    static COptions* getInstance();
    // The options, or null when none exist; never creates them.
    static COptions* getInstancePtr();
    static void destroy();

    // Resets both switches, chooses the locale, loads the translator and
    // stores the locale in "language.ini". Runs at start-up and again for
    // every new project.
    void init();

    static bool CheckValidLocale(const QString& strLocale);
    // True when the translation file of the locale (or one of the shorter
    // names the translator falls back to) translates the probe text.
    bool IsLocaleAvailable(const QString& strLocale) const;
    // Stores an accepted locale in "language.ini" and takes it as the current
    // one; the translator is reloaded only by the next init. Names outside
    // LOCALES change nothing.
    void SetLocale(const QString& strLocale);

    // Work on the reduced preview buffers instead of the full-size ones.
    bool m_bUsePreviewBuffers = true;
    // Real-time mode: recalculate after every change.
    bool m_bAutoRecalculate = true;
    QString m_strLocale;
    // Installed in the application by main; init reloads it in place.
    QTranslator m_Translator;

    // Folder of the compiled translations. By default "translations" in the
    // installation folder, the folder above the executable's folder.
    QString TranslationsFolder() const;
    void SetTranslationsFolder(const QString& strFolder);

    // The system locale's name as init sees it. Empty (the default) asks the
    // framework; tests set a name because the process's system locale is
    // fixed once the application runs.
    void SetSystemLocaleName(const QString& strName);

    // "language.ini" in the per-user folder "Acutix Pro" of the home folder.
    static QString LanguageIniPath();

private:
    COptions() = default;
    ~COptions() = default;
    COptions(const COptions&) = delete;
    COptions& operator=(const COptions&) = delete;

    QString SystemLocaleName() const;
    bool LoadTranslation(QTranslator& translator, const QString& strLocale) const;

    static COptions* m_pInstance;

    QString m_strTranslationsFolder;
    QString m_strSystemLocaleName;
};

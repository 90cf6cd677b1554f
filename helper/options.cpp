#include "helper/options.h"
#include "helper/helper_utils.h"

#include "engine/core/MP_calc_settings.h"
#include "engine/core/inifile.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>

#include <iostream>

COptions* COptions::m_pInstance = nullptr;

namespace {

const char* const PROBE_CONTEXT = "Program";
// A text ID rather than a German sentence: only a real translation file can
// turn it into a non-empty text, which makes it a reliable test of a file.
const char* const PROBE_TEXT = QT_TRANSLATE_NOOP("Program", "VERSION_NAME ACUTIX");

const char* const TRANSLATION_BASE_NAME = "tonvarra_";
const char* const FALLBACK_LOCALE = "en_GB";

struct SCountryVariant
{
    const char* pcFrom;
    const char* pcTo;
};

// Country variants of a language map onto the one variant a translation
// exists for.
const SCountryVariant COUNTRY_VARIANTS[] = {
    {"de_AT", "de_DE"}, {"de_CH", "de_DE"}, {"de_LU", "de_DE"}, {"de_LI", "de_DE"},
    {"en_AU", "en_GB"}, {"en_BZ", "en_GB"}, {"en_CA", "en_GB"}, {"en_CB", "en_GB"},
    {"en_IN", "en_GB"}, {"en_IE", "en_GB"}, {"en_JM", "en_GB"}, {"en_NZ", "en_GB"},
    {"en_PH", "en_GB"}, {"en_ZA", "en_GB"}, {"en_TT", "en_GB"},
    {"fr_BE", "fr_FR"}, {"fr_CA", "fr_FR"}, {"fr_LU", "fr_FR"}, {"fr_CH", "fr_FR"},
};

bool TranslatesProbe(const QTranslator& translator)
{
    return !translator.translate(PROBE_CONTEXT, PROBE_TEXT).isEmpty();
}

} // namespace

COptions* COptions::getInstance()
{
    if (!m_pInstance)
        m_pInstance = new COptions;
    return m_pInstance;
}

COptions* COptions::getInstancePtr()
{
    return m_pInstance;
}

void COptions::destroy()
{
    delete m_pInstance;
    m_pInstance = nullptr;
}

void COptions::init()
{
    m_bUsePreviewBuffers = MP_UI_GetIsBatchMode() != 0;
    m_bAutoRecalculate = true;

    QString strLocale;
    const QString strIniPath = LanguageIniPath();
    if (QFileInfo::exists(strIniPath)) {
        // A file that cannot be read gives no locale, and the check below
        // falls back as for a bad name.
        CIniFile ini;
        if (ini.Read(strIniPath))
            strLocale = ini.Value(QStringLiteral("locale")).toString();
    } else {
        strLocale = SystemLocaleName();
        for (const SCountryVariant& variant : COUNTRY_VARIANTS)
            strLocale.replace(QLatin1String(variant.pcFrom), QLatin1String(variant.pcTo), Qt::CaseInsensitive);
    }

    // Only a name from the table ever reaches a file name.
    if (!CheckValidLocale(strLocale))
        strLocale = QLatin1String(FALLBACK_LOCALE);

    (void)LoadTranslation(m_Translator, strLocale);

    if (!TranslatesProbe(m_Translator)) {
        for (const QString& strCandidate : LOCALES) {
            if (IsLocaleAvailable(strCandidate)) {
                strLocale = strCandidate;
                (void)LoadTranslation(m_Translator, strLocale);
                break;
            }
        }
        // With no usable file at all the translator stays empty and the
        // German source texts are shown.
    }

    // std::cout rather than C stdio: during start-up its buffer is the
    // start-up log.
    std::cout << "Selected Locale: " << strLocale.toStdString() << std::endl;

    SetLocale(strLocale);
}

bool COptions::CheckValidLocale(const QString& strLocale)
{
    return LOCALES.contains(strLocale, Qt::CaseSensitive);
}

bool COptions::IsLocaleAvailable(const QString& strLocale) const
{
    QTranslator translator;
    if (!LoadTranslation(translator, strLocale))
        return false;
    return TranslatesProbe(translator);
}

void COptions::SetLocale(const QString& strLocale)
{
    if (!CheckValidLocale(strLocale))
        return;

    // Other keys of the file are kept.
    const QString strIniPath = LanguageIniPath();
    CIniFile ini;
    (void)ini.Read(strIniPath);
    ini.SetValue(QStringLiteral("locale"), strLocale);
    if (!ini.Write(strIniPath))
        std::cerr << "Could not write " << QDir::toNativeSeparators(strIniPath).toStdString() << std::endl;

    m_strLocale = strLocale;
}

QString COptions::TranslationsFolder() const
{
    if (!m_strTranslationsFolder.isEmpty())
        return m_strTranslationsFolder;
    return Helper::InstallationFolder() + QStringLiteral("/translations");
}

void COptions::SetTranslationsFolder(const QString& strFolder)
{
    m_strTranslationsFolder = strFolder;
}

void COptions::SetSystemLocaleName(const QString& strName)
{
    m_strSystemLocaleName = strName;
}

QString COptions::LanguageIniPath()
{
    return Helper::UserFolder() + QStringLiteral("language.ini");
}

QString COptions::SystemLocaleName() const
{
    if (!m_strSystemLocaleName.isEmpty())
        return m_strSystemLocaleName;
    return QLocale::system().name();
}

bool COptions::LoadTranslation(QTranslator& translator, const QString& strLocale) const
{
    // The translator's own lookup tries the full name first and then shorter
    // ones ("tonvarra_en_US" falls back to "tonvarra_en"), so one file serves
    // all variants of a language.
    return translator.load(QLatin1String(TRANSLATION_BASE_NAME) + strLocale, TranslationsFolder());
}

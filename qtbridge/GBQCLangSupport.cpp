/*
 * Finds the installed languages by scanning a translations folder and loading the Qt translation
 * files in it, then picks one language and its documentation. initialize fills one shared set of
 * folders, which the language and documentation lookups read on later calls, going back to the
 * disk for what is installed. Until it has run, those folders are default-made QDir objects, which
 * stand for the current directory, so it has to come first. Translate and the start-language
 * functions do not use that shared set; Translate relies on the translators installed in the
 * application.
 */
#include "qtbridge/GBQCLangSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTranslator>

#include "qtbridge/GBQCEncode.h"
#include "qtbridge/GBQCSystem.h"

namespace {

const char cStringsFolder[] = "Strings";
const char cDocsFolder[] = "Docs";
const char cSelfNameContext[] = "LangSupport";
const char cSelfNameSource[] = "language";
// Context, source and this comment together select the entry in a translation file. They must stay
// as the translation files have them, or a language can lose its own name.
const char cSelfNameComment[] =
    "The translation string should be the name of the language in the target language, for example "
    "'Deutsch' if we are translating to German";

// The process-wide folders that initialize sets, made on first use: a
// folder takes memory, which the loading of a library that holds this code
// must not need.
struct Folders {
    QDir Translations;
    QDir Documentation;
    QDir FallbackDocumentation;
};

Folders& TheFolders()
{
    static Folders folders;
    return folders;
}

QString TranslationFileName(const QString& inCode)
{
    return QStringLiteral("Common_%1.qm").arg(inCode);
}

// The name a translation file gives its language; empty when it gives none or
// does not load.
QString SelfName(const QString& inFilePath)
{
    // The translator stays local and is not installed in the application, so reading a language's
    // name leaves the running translation as it is.
    QTranslator translator;
    if (!translator.load(inFilePath))
        return QString();
    return translator.translate(cSelfNameContext, cSelfNameSource, cSelfNameComment);
}

// The language folders of the translations folder, in listing order.
QFileInfoList LanguageFolders()
{
    if (!TheFolders().Translations.exists())
        return QFileInfoList();
    // Without NoDotAndDotDot the entries "." and ".." would be taken for language codes.
    return TheFolders().Translations.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
}

bool HasSubfolder(const QFileInfo& inFolder, const char* inName)
{
    return QFileInfo(QDir(inFolder.absoluteFilePath()).filePath(inName)).isDir();
}

QString TranslationFile(const QFileInfo& inLanguageFolder)
{
    // The folder name serves as the code twice: a folder "deDE" gives
    // "deDE/Strings/Common_deDE.qm" below the translations folder.
    return QDir(inLanguageFolder.absoluteFilePath()).filePath(QStringLiteral("%1/%2").arg(
        cStringsFolder, TranslationFileName(inLanguageFolder.fileName())));
}

}  // namespace

namespace GBQCLangSupport {

const char* const cDefaultLanguageName = "English";
const char* const cDefaultLanguageCode = "enUS";

void initialize(const QString& inProductFolder, const QString& inSubFolder, const QString& inDefaultLanguage,
                bool inBesideApplication, const QString& inRequestedCode, QString& outLanguageName,
                const QString& inTranslationsFolder)
{
    Folders& folders = TheFolders();
    // inBesideApplication wins even when inTranslationsFolder is given. applicationDirPath needs
    // the application object to exist already.
    if (inBesideApplication)
        folders.Translations = QDir(QCoreApplication::applicationDirPath() + "/Customization/Translations");
    else if (!inTranslationsFolder.isEmpty())
        folders.Translations = QDir(inTranslationsFolder);
    else
        folders.Translations = QDir(QDir(GBQCSystem::GetCommonAppDataPath()).canonicalPath() + "/Orlavex/" +
                                    inProductFolder + "/" + inSubFolder);

    QString code;
    // The scan reads the translations folder, which therefore has to be set above. The comparison
    // is case-sensitive: "enus" does not select a folder listed as "enUS".
    if (!inRequestedCode.isEmpty() && getAvailableLanguageCodes().contains(inRequestedCode)) {
        code = inRequestedCode;
        outLanguageName = getLanguageFromCode(code);
    } else {
        // An unknown default name yields the code "enUS", while outLanguageName still receives the
        // name as given.
        code = getCodeFromLanguage(inDefaultLanguage);
        outLanguageName = inDefaultLanguage;
    }

    folders.Documentation = QDir(folders.Translations.absolutePath() + "/" + code + "/" + cDocsFolder);
    // Starting from the chosen language's folder keeps the fallback set even when the loop finds
    // no documentation at all.
    folders.FallbackDocumentation = folders.Documentation;
    // The English documentation where it exists, else the last listed one.
    for (const QFileInfo& entry : folders.Translations.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (entry.isDir() && HasSubfolder(entry, cDocsFolder))
            folders.FallbackDocumentation = QDir(QDir(entry.absoluteFilePath()).filePath(cDocsFolder));
        // Entries come sorted by name, and the scan ends at "enUS" whether or not that has
        // documentation. With deDE, enUS and frFR all documented, enUS replaces deDE and frFR is
        // not reached; if enUS has none, deDE stays.
        if (entry.fileName() == cDefaultLanguageCode)
            break;
    }
}

QStringList getAvailableLanguageCodes()
{
    // The "Strings" folder alone is enough here; getAvailableLanguages also wants the translation
    // file, so a code may be listed without a matching name.
    QStringList codes;
    for (const QFileInfo& folder : LanguageFolders())
        if (HasSubfolder(folder, cStringsFolder))
            codes.append(folder.fileName());
    return codes;
}

QStringList getAvailableLanguages()
{
    // A set, so two folders that give the same name appear once; the order of the result is
    // unspecified.
    QSet<QString> names;
    for (const QFileInfo& folder : LanguageFolders()) {
        if (!HasSubfolder(folder, cStringsFolder))
            continue;
        const QString file = TranslationFile(folder);
        if (!QFileInfo(file).isFile())
            continue;
        const QString selfName = SelfName(file);
        names.insert(selfName.isEmpty() ? folder.fileName() : selfName);
    }
    // Added even when no folder is installed; the set keeps it from appearing twice.
    names.insert(cDefaultLanguageName);
    return names.values();
}

QString getCodeFromLanguage(const QString& inLanguageName)
{
    // The name must match exactly, letter case included, and the first match in listing order
    // wins. Each folder passed on the way has its translation file loaded, so a call costs file
    // reads.
    for (const QFileInfo& folder : LanguageFolders()) {
        if (!HasSubfolder(folder, cStringsFolder))
            continue;
        const QString file = TranslationFile(folder);
        if (QFileInfo(file).isFile() && SelfName(file) == inLanguageName)
            return folder.fileName();
    }
    return cDefaultLanguageCode;
}

QString getLanguageFromCode(const QString& inCode)
{
    const QDir strings = GetLanguageDir(inCode);
    if (!strings.exists())
        return cDefaultLanguageName;
    // Accepts other files than "Common_<code>.qm", such as a "Common2.qm". Files without a name
    // are passed over, and because the listing is unsorted, the file system decides which of
    // several named files comes first.
    for (const QFileInfo& file :
         strings.entryInfoList(QStringList{QStringLiteral("Common*.qm")}, QDir::Files, QDir::Unsorted)) {
        const QString selfName = SelfName(file.absoluteFilePath());
        if (!selfName.isEmpty())
            return selfName;
    }
    return cDefaultLanguageName;
}

QDir GetLanguageDir(const QString& inCode)
{
    return QDir(TheFolders().Translations.absolutePath() + "/" + inCode + "/" + cStringsFolder);
}

QDir GetDocumentationDir()
{
    return TheFolders().Documentation;
}

QString GetDocumentation(const QString& inFileName)
{
    // The choice is made file by file, so a partly translated documentation folder still falls
    // back for the pages it lacks.
    const QString file = TheFolders().Documentation.filePath(inFileName);
    if (QFileInfo::exists(file))
        return file;
    return TheFolders().FallbackDocumentation.filePath(inFileName);
}

QString Translate(const QString& inContext, const QString& inSourceText, int inNumber)
{
    QString source = inSourceText;
    // The source text is the lookup key, so a text with CR LF line ends would miss an entry stored
    // with LF. When no translation is found, Qt returns the source, here without its CRs.
    source.remove(u'\r');
    const QByteArray context = inContext.toUtf8();
    const QByteArray sourceBytes = source.toUtf8();
    return QCoreApplication::translate(context.constData(), sourceBytes.constData(), nullptr, inNumber);
}

QString readStartupLanguage(const QString& inApplicationName)
{
    return readStartupLanguageFile(GetStartupLanguageFilePath(inApplicationName));
}

QString GetStartupLanguageFilePath(const QString& inApplicationName)
{
    return GBQCSystem::GetCommonAppDataPath() + "/Orlavex Prefs Folder/PellionStartLanguage/" +
           inApplicationName + ".txt";
}

QString readStartupLanguageFile(const QString& inFilePath)
{
    QFile file(inFilePath);
    if (!file.exists() || file.size() == 0 || !file.open(QIODevice::ReadOnly))
        return QString();
    QString language = GBQCEncode::fromUtf8(file.readAll());
    // Closed before the reopening below, since QFile refuses to open a file that is already open.
    file.close();
    // Line ends go wherever they stand, so "deDE" followed by CR LF becomes plain "deDE".
    language.remove(u'\r');
    language.remove(u'\n');
    // The request is used up.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.close();
    // Returned even when the emptying failed; the request then remains for the next read. After a
    // successful one the size check above gives a null string.
    return language;
}

}  // namespace GBQCLangSupport

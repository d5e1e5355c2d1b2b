// User-interface languages of the product family's applications: the folder
// of translation files, the installed languages, language codes (folder names
// such as "enUS") and the names the languages call themselves, the chosen
// language's documentation, translation through Qt, and the one-shot
// start-language request in the shared preferences folder.
//
// A translations folder holds one folder per language code; a language is
// installed when its folder has a "Strings" folder, which holds its
// translation file "Common_<code>.qm"; its documentation is its "Docs" folder.
#pragma once

#include <QDir>
#include <QString>
#include <QStringList>

namespace GBQCLangSupport {

extern const char* const cDefaultLanguageName;  // "English"
extern const char* const cDefaultLanguageCode;  // "enUS"

// Sets up the translations folder (beside the application when
// inBesideApplication, else inTranslationsFolder when given, else below the
// common application-data folder), chooses the language (inRequestedCode when
// it is installed, else inDefaultLanguage) and its documentation folders.
// outLanguageName receives the chosen language's name.
void initialize(const QString& inProductFolder, const QString& inSubFolder, const QString& inDefaultLanguage,
                bool inBesideApplication, const QString& inRequestedCode, QString& outLanguageName,
                const QString& inTranslationsFolder);

// The codes of the installed languages, in no particular order.
QStringList getAvailableLanguageCodes();
// The names of the installed languages (the code where a language gives no
// name of its own), always with "English".
QStringList getAvailableLanguages();
// "enUS" when no installed language has that name.
QString getCodeFromLanguage(const QString& inLanguageName);
// "English" when the language gives no name.
QString getLanguageFromCode(const QString& inCode);
// <translations>/<code>/Strings, whether or not it exists.
QDir GetLanguageDir(const QString& inCode);
QDir GetDocumentationDir();
// The file in the chosen language's documentation, else in the fallback
// (English where it exists) documentation, whether or not it exists there.
QString GetDocumentation(const QString& inFileName);
// QCoreApplication::translate with CR removed from the source text.
QString Translate(const QString& inContext, const QString& inSourceText, int inNumber = -1);

// The start-language request of the application, used up by reading it; a
// null string when there is none.
QString readStartupLanguage(const QString& inApplicationName);
// Where that request lies: <common application data>/Orlavex Prefs Folder/
// PellionStartLanguage/<application>.txt.
QString GetStartupLanguageFilePath(const QString& inApplicationName);
// Reads a request file: its UTF-8 text without line breaks, after which the
// file is emptied; a null string when it is missing, empty or unreadable.
QString readStartupLanguageFile(const QString& inFilePath);

}  // namespace GBQCLangSupport

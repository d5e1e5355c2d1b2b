// Language support over a translations folder made for each test.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTranslator>

#include <algorithm>

#include "qtbridge/GBQCLangSupport.h"
#include "qtbridge/GBQCSystem.h"
#include "tests/qtbridge/QmFileWriter.h"
#include "tests/support/RootTemporaryDir.h"

namespace {

// Runs the language support on a small folder tree that the fixture builds anew for each test. The
// support is called without an object and remembers what the last initialize found, so a test
// calls that before it asks for languages or documentation. The remaining tests cover the
// translating call and the startup request, a file that is read once and emptied. The constant is
// the disambiguation text stored with the entry in which a language names itself.
const QByteArray cSelfNameComment =
    "The translation string should be the name of the language in the target language, for example "
    "'Deutsch' if we are translating to German";

// Works on a copy, so the caller's list keeps its order. The tests compare sorted lists in order
// not to depend on how the folders are enumerated.
QStringList Sorted(QStringList inList)
{
    std::sort(inList.begin(), inList.end());
    return inList;
}

// deDE (names itself "Deutsch", has Docs), frFR (no name of its own), enUS
// (Docs only, no Strings), itIT (neither).
class GBQCLangSupportTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fRoot.isValid());
        ASSERT_TRUE(QmFileWriter::Write(Path("deDE/Strings/Common_deDE.qm"),
                                        {{"LangSupport", "language", cSelfNameComment, "Deutsch"},
                                         {"Dialog", "a\nb", "", "A-B"}}));
        ASSERT_TRUE(QmFileWriter::Write(Path("frFR/Strings/Common_frFR.qm"), {{"Dialog", "Open", "", "Ouvrir"}}));
        Touch("deDE/Docs/only-german.pdf");
        Touch("enUS/Docs/manual.pdf");
        ASSERT_TRUE(QDir().mkpath(Path("itIT")));
    }

    QString Path(const QString& inRelative) const { return fRoot.path() + "/" + inRelative; }

    // ASSERT needs a function returning void and leaves only Touch itself. SetUp then goes on, but
    // the recorded fatal failure still keeps the test body from running on a half-made tree.
    void Touch(const QString& inRelative)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(Path(inRelative)).absolutePath()));
        QFile file(Path(inRelative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QString Initialize(const QString& inDefault, const QString& inRequested)
    {
        QString name;
        // With a root path given, the tree under fRoot is used directly and the product and folder
        // names do not enter the path. The name is filled with the language chosen in the end,
        // which may be the default instead of the request.
        GBQCLangSupport::initialize("Product", "Translations", inDefault, false, inRequested, name, fRoot.path());
        return name;
    }

    GTestSupport::RootTemporaryDir fRoot{"languages"};
};

TEST_F(GBQCLangSupportTest, InstalledLanguagesAndTheirNames)
{
    Initialize("English", "");
    // Only a folder with Strings counts as installed, so enUS and itIT are left out although both
    // exist.
    EXPECT_EQ(Sorted(GBQCLangSupport::getAvailableLanguageCodes()), (QStringList{"deDE", "frFR"}));
    // English is listed without being installed, and frFR appears under its code since it has no
    // name of its own. That code is not accepted as a name below: lookups are exact, and what is
    // not found gives enUS or English.
    EXPECT_EQ(Sorted(GBQCLangSupport::getAvailableLanguages()), (QStringList{"Deutsch", "English", "frFR"}));
    EXPECT_EQ(GBQCLangSupport::getCodeFromLanguage("Deutsch"), "deDE");
    EXPECT_EQ(GBQCLangSupport::getCodeFromLanguage("deutsch"), "enUS");
    EXPECT_EQ(GBQCLangSupport::getCodeFromLanguage("frFR"), "enUS");
    EXPECT_EQ(GBQCLangSupport::getLanguageFromCode("deDE"), "Deutsch");
    EXPECT_EQ(GBQCLangSupport::getLanguageFromCode("frFR"), "English");
    EXPECT_EQ(GBQCLangSupport::getLanguageFromCode("xxXX"), "English");
}

TEST_F(GBQCLangSupportTest, RequestedLanguageAndDocumentation)
{
    EXPECT_EQ(Initialize("English", "deDE"), "Deutsch");
    EXPECT_EQ(GBQCLangSupport::GetDocumentationDir().absolutePath(), QDir(Path("deDE/Docs")).absolutePath());
    EXPECT_EQ(GBQCLangSupport::GetDocumentation("only-german.pdf"), QDir(Path("deDE/Docs")).filePath("only-german.pdf"));
    // Missing in German: the English documentation.
    EXPECT_EQ(GBQCLangSupport::GetDocumentation("manual.pdf"), QDir(Path("enUS/Docs")).filePath("manual.pdf"));
    // The language asked for need not be the current one.
    EXPECT_EQ(GBQCLangSupport::GetLanguageDir("frFR").absolutePath(), QDir(Path("frFR/Strings")).absolutePath());
}

TEST_F(GBQCLangSupportTest, RequestNotInstalledFallsBackToTheDefault)
{
    // A folder alone is not enough for a request, and itIT has no Strings. The code is not trimmed
    // either, so the blank in "deDE " below makes it unknown.
    EXPECT_EQ(Initialize("Deutsch", "itIT"), "Deutsch");
    EXPECT_EQ(GBQCLangSupport::GetDocumentationDir().absolutePath(), QDir(Path("deDE/Docs")).absolutePath());
    EXPECT_EQ(Initialize("English", "deDE "), "English");
    EXPECT_EQ(GBQCLangSupport::GetDocumentationDir().absolutePath(), QDir(Path("enUS/Docs")).absolutePath());
}

TEST_F(GBQCLangSupportTest, MissingTranslationsFolderGivesTheDefaults)
{
    QString name;
    GBQCLangSupport::initialize("P", "S", "English", false, "deDE", name, fRoot.path() + "/none");
    EXPECT_EQ(name, "English");
    // Nothing may remain from an earlier initialize: the default language is all that is left.
    EXPECT_TRUE(GBQCLangSupport::getAvailableLanguageCodes().isEmpty());
    EXPECT_EQ(GBQCLangSupport::getAvailableLanguages(), QStringList{"English"});
}

TEST_F(GBQCLangSupportTest, TranslationsBesideTheApplication)
{
    QString name;
    // With the flag set, the folder beside the executable wins over the root path that is passed
    // along.
    GBQCLangSupport::initialize("P", "S", "English", true, "", name, fRoot.path());
    EXPECT_EQ(GBQCLangSupport::GetLanguageDir("deDE").absolutePath(),
              QCoreApplication::applicationDirPath() + "/Customization/Translations/deDE/Strings");
}

TEST_F(GBQCLangSupportTest, TranslateDropsCarriageReturns)
{
    QTranslator translator;
    ASSERT_TRUE(translator.load(Path("deDE/Strings/Common_deDE.qm")));
    QCoreApplication::installTranslator(&translator);
    // The .qm entry is stored under a, line feed, b, so the lookup succeeds only once the carriage
    // return is gone. EXPECT does not abort the test, so the removal below is reached even after a
    // failure.
    EXPECT_EQ(GBQCLangSupport::Translate("Dialog", "a\r\nb"), "A-B");
    EXPECT_EQ(GBQCLangSupport::Translate("Dialog", "untranslated"), "untranslated");
    QCoreApplication::removeTranslator(&translator);
}

TEST_F(GBQCLangSupportTest, StartupRequestIsUsedUp)
{
    const QString path = Path("PellionStartLanguage/App.txt");
    {
        // The block closes the file, so the text is on disk before the reader opens it.
        ASSERT_TRUE(QDir().mkpath(Path("PellionStartLanguage")));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("deDE\r\n");
    }
    // The line end is cut off the code. Reading empties the file but does not delete it, and an
    // empty file gives the same null string as a missing one, so a request works once.
    EXPECT_EQ(GBQCLangSupport::readStartupLanguageFile(path), "deDE");
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(QFileInfo(path).size(), 0);
    EXPECT_TRUE(GBQCLangSupport::readStartupLanguageFile(path).isNull());
    EXPECT_TRUE(GBQCLangSupport::readStartupLanguageFile(Path("missing.txt")).isNull());
}

TEST_F(GBQCLangSupportTest, StartupRequestLiesInTheSharedPreferencesFolder)
{
    EXPECT_EQ(GBQCLangSupport::GetStartupLanguageFilePath("App"),
              GBQCSystem::GetCommonAppDataPath() + "/Orlavex Prefs Folder/PellionStartLanguage/App.txt");
    EXPECT_TRUE(GBQCLangSupport::readStartupLanguage("NoSuchApplication").isNull());
}

}  // namespace

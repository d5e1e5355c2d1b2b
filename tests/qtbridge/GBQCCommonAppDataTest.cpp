// Language support in the common application-data folder, which the system
// names with its Windows path ("C:\ProgramData"): Qt reaches it through the
// Windows layer's file engine.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "qtbridge/GBQCLangSupport.h"
#include "qtbridge/GBQCSystem.h"
#include "tests/qtbridge/QmFileWriter.h"

namespace {

// Writes a translation file and a startup request into the machine's common data folder, then has
// the language support find both there. The order matters: first the folders, then the files, then
// the one-time reading of the request, then initialize, on which the later queries depend. Only
// the translations folder is removed at the end; the emptied request file stays.
TEST(GBQCCommonAppDataTest, StartupRequestAndTranslationsLiveThere)
{
    const QString common = GBQCSystem::GetCommonAppDataPath();
    ASSERT_TRUE(common.startsWith("C:")) << common.toStdString();
    QDir commonDir(common);
    ASSERT_TRUE(commonDir.mkpath("Orlavex Prefs Folder/PellionStartLanguage"));
    ASSERT_TRUE(commonDir.mkpath("Orlavex/Product/Translations/deDE/Strings"));
    const QString translations = common + "/Orlavex/Product/Translations";
    {
        // The block ends before anything is read, because closing the two QFile objects in their
        // destructors puts the buffered bytes on disk.
        QFile qm(translations + "/deDE/Strings/Common_deDE.qm");
        ASSERT_TRUE(qm.open(QIODevice::WriteOnly));
        qm.write(QmFileWriter::Make({{"LangSupport", "language",
                                      "The translation string should be the name of the language in the target "
                                      "language, for example 'Deutsch' if we are translating to German",
                                      "Deutsch"}}));
        QFile request(GBQCLangSupport::GetStartupLanguageFilePath("App"));
        ASSERT_TRUE(request.open(QIODevice::WriteOnly));
        request.write("deDE\r\n");
    }

    EXPECT_EQ(GBQCLangSupport::readStartupLanguage("App"), "deDE");
    EXPECT_EQ(QFileInfo(GBQCLangSupport::GetStartupLanguageFilePath("App")).size(), 0);

    QString name;
    // No root folder is given here, so the product and folder names form the path
    // Orlavex/Product/Translations below the common folder.
    GBQCLangSupport::initialize("Product", "Translations", "English", false, "deDE", name, QString());
    EXPECT_EQ(name, "Deutsch");
    EXPECT_EQ(GBQCLangSupport::getAvailableLanguageCodes(), QStringList{"deDE"});
    EXPECT_TRUE(GBQCLangSupport::GetLanguageDir("deDE").exists());
    EXPECT_TRUE(GBQCLangSupport::GetLanguageDir("deDE").absolutePath().startsWith("C:/"));
    EXPECT_TRUE(QDir(translations).removeRecursively());
}

}  // namespace

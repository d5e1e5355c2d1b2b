// The print job's text form (the payload of message 145) and its reading
// back; the package job text's URL rule.
#include <gtest/gtest.h>

#include "core/GBasicFrameworkCoreLayer.h"
#include "io/GUTF8Encoding.h"
#include "plugin/GDKTSaveAsTool.h"
#include "plugin/printerlink/GPPJobInfo.h"
#include "tests/support/GStringTestSupport.h"

namespace {

// The framework runs for path and text conversions.
class GPPJobInfoTest : public testing::Test {
protected:
    // Built before the test body and destroyed after it, so the paths and texts local to a test
    // are gone before the framework is.
    GBasicFrameworkCoreLayer fCore;
};

TEST_F(GPPJobInfoTest, WritesSixQuotedLinesWithANativePathAndReadsThemBackInAnyOrder)
{
    GPathName path;
    path.SetNativePathString(GString("C:\\Jobs\\out.pdf"));
    // The arguments are the user, the path, the printer's name, the port, the copy count and the
    // printer's ID, which is empty here but still gets a line.
    const GPPJobInfo job(GString("tester"), path, GString("Relvox A"), GString("10987"), 1, GString());
    GString text;
    job.WriteText(text);
    const std::string bytes = GTestSupport::Utf8Of(text);
    EXPECT_EQ(0u, bytes.find("#BEGINDICT\r\n"));
    // The closing line is 8 characters and a line break of 2, so a match at size - 10 means that
    // nothing follows it.
    EXPECT_EQ(bytes.size() - 10, bytes.rfind("#ENDDICT\r\n"));
    // Backslashes are doubled in the text: C:\Jobs\out.pdf is written as C:\\Jobs\\out.pdf, and
    // the reader below must undo this for the paths to be equal.
    EXPECT_NE(std::string::npos, bytes.find("\"JobPath\" \"C:\\\\Jobs\\\\out.pdf\"\r\n"));
    EXPECT_NE(std::string::npos, bytes.find("\"CopyCount\" \"1\"\r\n"));
    EXPECT_NE(std::string::npos, bytes.find("\"PrinterID\" \"\"\r\n"));

    const GPPJobInfo reordered(GString("#BEGINDICT\r\n\"PrinterID\" \"\"\r\n\"PortName\" \"10987\"\r\n"
                                       "\"CopyCount\" \"1\"\r\n\"PrinterName\" \"Relvox A\"\r\n"
                                       "\"JobPath\" \"C:\\\\Jobs\\\\out.pdf\"\r\n\"UserName\" \"tester\"\r\n#ENDDICT\r\n"));
    EXPECT_TRUE(reordered.IsValid());
    EXPECT_TRUE(reordered.fJobPath == path);
    EXPECT_TRUE(reordered.fPrinterName == GString("Relvox A"));

    // The copy count's line is left out, and the count then reads as 0. The printer's ID is
    // missing too.
    const GPPJobInfo noCount(GString("#BEGINDICT\r\n\"UserName\" \"tester\"\r\n\"JobPath\" \"C:\\\\a.pdf\"\r\n"
                                     "\"PrinterName\" \"R\"\r\n\"PortName\" \"10987\"\r\n#ENDDICT\r\n"));
    EXPECT_EQ(0, noCount.fCopyCount);
    EXPECT_FALSE(noCount.IsValid());
    EXPECT_FALSE(GPPJobInfo(GString("no dictionary")).IsValid());
}

TEST_F(GPPJobInfoTest, APackageURLIsSentUnchangedAndNotAsAPath)
{
    GPathName folder;
    folder.SetNativePathString(GString("C:\\Out\\Brochure Folder"));
    // The neighbours 637639 and 637640 fall on different sides, yet 666 gives a URL although it is
    // smaller than both, so the rule is more than one threshold.
    const struct {
        int32_t fCache;
        bool fURL;
    } cCases[] = {{0, false}, {637639, false}, {637640, true}, {666, true}};
    for (const auto& test : cCases) {
        const std::string text = GTestSupport::Utf8Of(MakePackageJobText(folder, test.fCache));
        if (test.fURL) {
            EXPECT_EQ(0u, text.find("file:")) << test.fCache << " " << text;
            EXPECT_NE(std::string::npos, text.find("Brochure%20Folder?isinddpkg=true")) << text;
        } else {
            EXPECT_EQ(GTestSupport::Utf8Of(folder.GetCrossPlatformString()), text) << test.fCache;
        }
    }
    GPPJobInfo job(GString("tester"), folder, GString("R"), GString("10987"), 1, GString());
    // The job still has the folder as its path, but once the URL is set the JobPath line carries
    // the URL instead, exactly as MakePackageJobText made it.
    job.fJobURL = MakePackageJobText(folder, 666);
    GString text;
    job.WriteText(text);
    EXPECT_NE(std::string::npos,
              GTestSupport::Utf8Of(text).find("\"JobPath\" \"" + GTestSupport::Utf8Of(job.fJobURL) + "\"\r\n"));
}

}  // namespace

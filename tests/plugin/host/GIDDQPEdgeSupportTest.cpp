// The plug-in's edge: whatever a guarded entry throws stops there and is
// told to the user, in the plug-in's error box while its message service is
// installed and in the host's alert while it is not.
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/GException.h"
#include "core/GExceptionLocation.h"
#include "core/GUserMessage.h"
#include "io/GLngException.h"
#include "io/GUTF8Encoding.h"
#include "plugin/host/GIDDQPEdgeSupport.h"
#include "tests/support/GStringTestSupport.h"
#include "tests/plugin/host/PluginHostTestSupport.h"

namespace {

const char* const cUnexpectedError =
    "An unexpected error occurred. Try again; if it happens again, restart the application.";

std::vector<std::string> sShown;

class RecordingUserMessage : public GUserMessage {
public:
    void ShowErrorMessage(const GString& inTitle, const GString& inMessage) const override
    {
        sShown.push_back(GTestSupport::Utf8Of(inTitle) + " | " + GTestSupport::Utf8Of(inMessage));
    }
};

class EdgeSupport : public PluginHostTest {
protected:
    void SetUp() override
    {
        PluginHostTest::SetUp();
        sShown.clear();
    }
    void TearDown() override
    {
        GIDDQPEdgeSupport::SetOwnMessagesInstalled(false);
        GUserMessage::SetInstance(nullptr);
        PluginHostTest::TearDown();
    }
};

TEST_F(EdgeSupport, EveryExceptionStopsAtTheEdgeAndIsToldWithItsText)
{
    const struct {
        const char* fName;
        std::function<void()> fWork;
        std::string fShown;  // empty: nothing
    } cCases[] = {
        {"no exception", [] {}, ""},
        {"framework exception with its context",
         [] {
             const GString context("Reading the package");
             GExceptionLocation location(context);
             throw GSimpleException(GMessageIDs::cInvalidPath);
         },
         "Export to Relvox error | Reading the package: Invalid path"},
        {"localisable message", [] { throw GLngException(GLngString(GString("The package is refused."))); },
         "Export to Relvox error | The package is refused."},
        // A standard exception's own text is the programmer's: the user
        // reads the framework's message for a failed allocation, else the
        // plug-in's sentence for an unexpected error.
        {"failed allocation", [] { throw std::bad_alloc(); }, "Export to Relvox error | Out of memory"},
        {"failed array allocation", [] { throw std::bad_array_new_length(); },
         "Export to Relvox error | Out of memory"},
        {"framework's out of memory", [] { throw GMemoryException(); }, "Export to Relvox error | Out of memory"},
        {"standard exception", [] { throw std::runtime_error("no more room"); },
         "Export to Relvox error | " + std::string(cUnexpectedError)},
        {"standard library's range check", [] { std::vector<int>().at(3); },
         "Export to Relvox error | " + std::string(cUnexpectedError)},
        {"anything else", [] { throw 42; }, "Export to Relvox error | General Exception"},
        {"an exception without a text", [] { throw GCustomException(GMessageIDs::cInvalidPath, GString("")); },
         "Export to Relvox error | General Exception"},
        {"the user's cancel", [] { throw GAbortException(); }, ""},
        {"a failure told where it happened", [] { throw GIDDQPEdgeSupport::Told(); }, ""},
    };
    // The recorder stands for the plug-in's own boxes.
    GUserMessage::SetInstance(new RecordingUserMessage);
    GIDDQPEdgeSupport::SetOwnMessagesInstalled(true);
    for (const auto& test : cCases) {
        SCOPED_TRACE(test.fName);
        sShown.clear();
        const bool ran = GIDDQPEdgeSupport::Guard(test.fWork);
        EXPECT_EQ(std::string(test.fName) == "no exception", ran);
        if (!test.fShown.empty()) {
            ASSERT_EQ(1u, sShown.size());
            EXPECT_EQ(test.fShown, sShown[0]);
        } else {
            EXPECT_TRUE(sShown.empty());
        }
    }
    EXPECT_TRUE(fHost.GetAlerts().empty());
}

// Before the plug-in's message boxes are up (or after they are gone) the
// host's own alert tells the user, also when another message service was
// left installed (its boxes are not the plug-in's and may never close), and
// even a message service that throws lets nothing out.
TEST_F(EdgeSupport, WithoutThePluginsMessageServiceTheHostsAlertTells)
{
    ASSERT_TRUE(GUserMessage::HasDefaultInstance());
    EXPECT_FALSE(GIDDQPEdgeSupport::Guard([] { throw GSimpleException(GMessageIDs::cNoUniqueName); }));
    ASSERT_EQ(1u, fHost.GetAlerts().size());
    EXPECT_EQ("Export to Relvox error: Unique file or folder can't be created", fHost.GetAlerts()[0].Text);

    GUserMessage::SetInstance(new RecordingUserMessage);
    EXPECT_FALSE(GIDDQPEdgeSupport::Guard([] { throw std::runtime_error("left over"); }));
    EXPECT_TRUE(sShown.empty());
    ASSERT_EQ(2u, fHost.GetAlerts().size());
    EXPECT_EQ("Export to Relvox error: " + std::string(cUnexpectedError), fHost.GetAlerts()[1].Text);

    class ThrowingUserMessage : public GUserMessage {
    public:
        void ShowErrorMessage(const GString&, const GString&) const override { throw std::runtime_error("no box"); }
    };
    GUserMessage::SetInstance(new ThrowingUserMessage);
    GIDDQPEdgeSupport::SetOwnMessagesInstalled(true);
    EXPECT_FALSE(GIDDQPEdgeSupport::Guard([] { throw std::runtime_error("first"); }));
}

}  // namespace

// Handling caught exceptions by kind, the default handler's reports and the
// error-reporter singleton.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/GErrorReporter.h"
#include "core/GException.h"
#include "core/GExceptionHandler.h"
#include "core/GExceptionLocation.h"
#include "io/GLngException.h"
#include "tests/support/GExceptionTestSupport.h"

namespace {
namespace GExceptionHandlerTestLocal {

using GTestSupport::AsciiOf;


// Records which of the three handlers received what.
class RecordingHandler : public GExceptionHandler {
public:
    using GExceptionHandler::Handle;

    void Handle(const GSimpleException& inException) const override { Record("simple", inException); }
    void Handle(const GMemoryException& inException) const override { Record("memory", inException); }
    void Handle(const GException& inException) const override { Record("exception", inException); }

    mutable std::string fCalled;
    mutable int32_t fID = 0;

private:
    void Record(const char* inHandler, const GException& inException) const
    {
        fCalled += inHandler;
        fID = inException.GetExceptionID();
    }
};

// Collects the texts it is given.
class CollectingReporter : public GErrorReporter {
public:
    explicit CollectingReporter(std::vector<std::string>* outTexts, bool* outDeleted = nullptr)
        : fTexts(outTexts), fDeleted(outDeleted)
    {
    }
    ~CollectingReporter() override
    {
        if (fDeleted)
            *fDeleted = true;
    }
    void Report(const GString& inText) const override { fTexts->push_back(AsciiOf(inText)); }

private:
    std::vector<std::string>* fTexts;
    bool* fDeleted;
};

class GExceptionHandlerTest : public GExceptionTestSupport::GExceptionTestBase {
protected:
    void TearDown() override
    {
        GErrorReporter::SetInstance(nullptr);
        GExceptionTestBase::TearDown();
    }

    // Throws the object and lets the handler handle it in the catch block;
    // what leaves Handle() is named.
    template <class E>
    static std::string Dispatch(const GExceptionHandler& inHandler, const E& inThrown)
    {
        try {
            try {
                throw inThrown;
            } catch (...) {
                inHandler.Handle();
            }
        } catch (const GAbortException&) {
            return "rethrown abort";
        } catch (const std::runtime_error&) {
            return "rethrown foreign";
        } catch (int) {
            return "rethrown int";
        } catch (...) {
            return "rethrown other";
        }
        return "handled";
    }
};

TEST_F(GExceptionHandlerTest, HandleSortsByKindAndLetsCancelsAndForeignExceptionsPass)
{
    const struct {
        const char* fName;
        std::function<std::string(const GExceptionHandler&)> fRun;
        const char* fLeft;
        const char* fCalled;
        int32_t fID;
    } cases[] = {
        {"memory", [](const GExceptionHandler& h) { return Dispatch(h, GMemoryException()); }, "handled", "memory",
         2451},
        {"simple", [](const GExceptionHandler& h) { return Dispatch(h, GSimpleException(40012)); }, "handled",
         "simple", 40012},
        {"abort", [](const GExceptionHandler& h) { return Dispatch(h, GAbortException()); }, "rethrown abort", "",
         0},
        {"plain", [](const GExceptionHandler& h) { return Dispatch(h, GException(40001)); }, "handled",
         "exception", 40001},
        {"custom", [](const GExceptionHandler& h) { return Dispatch(h, GCustomException(40073, GString("x"))); },
         "handled", "exception", 40073},
        {"lng", [](const GExceptionHandler& h) { return Dispatch(h, GLngException(40065, GString("x"))); },
         "handled", "exception", 40065},
        {"foreign", [](const GExceptionHandler& h) { return Dispatch(h, std::runtime_error("x")); },
         "rethrown foreign", "", 0},
        {"int", [](const GExceptionHandler& h) { return Dispatch(h, 7); }, "rethrown int", "", 0},
    };
    for (const auto& c : cases) {
        RecordingHandler handler;
        EXPECT_EQ(c.fRun(handler), c.fLeft) << c.fName;
        EXPECT_EQ(handler.fCalled, c.fCalled) << c.fName;
        EXPECT_EQ(handler.fID, c.fID) << c.fName;
    }
}

TEST_F(GExceptionHandlerTest, HandleOutsideACatchBlockDoesNothing)
{
    RecordingHandler handler;
    handler.Handle();
    EXPECT_EQ(handler.fCalled, "");
}

TEST_F(GExceptionHandlerTest, DefaultHandlerReportsTheFullDescription)
{
    std::vector<std::string> texts;
    GErrorReporter::SetInstance(new CollectingReporter(&texts));
    GDefaultExceptionHandler handler;
    {
        GExceptionLocation location(40068);
        EXPECT_EQ(Dispatch(handler, GSimpleException(40012)), "handled");
        EXPECT_EQ(Dispatch(handler, GCustomException(40073, GString("Access is denied."))), "handled");
        EXPECT_EQ(Dispatch(handler, GAbortException()), "rethrown abort");
    }
    EXPECT_EQ(Dispatch(handler, GMemoryException()), "handled");
    const std::vector<std::string> expected = {"Invalid path: File is locked", "Invalid path: Access is denied.",
                                               "Out of memory"};
    EXPECT_EQ(texts, expected);
}

// A further subclass that overrides only the general handler also receives
// simple and memory exceptions.
TEST_F(GExceptionHandlerTest, OverridingTheGeneralHandlerCatchesEveryKind)
{
    class GeneralOnly : public GDefaultExceptionHandler {
    public:
        using GDefaultExceptionHandler::Handle;
        void Handle(const GException& inException) const override { fIDs.push_back(inException.GetExceptionID()); }
        mutable std::vector<int32_t> fIDs;
    };
    GeneralOnly handler;
    Dispatch(handler, GSimpleException(40012));
    Dispatch(handler, GMemoryException());
    Dispatch(handler, GException(40001));
    EXPECT_EQ(handler.fIDs, (std::vector<int32_t>{40012, 2451, 40001}));
}

TEST_F(GExceptionHandlerTest, ReporterSingletonIsMadeOnDemandAndOwnsWhatIsInstalled)
{
    GErrorReporter* base = GErrorReporter::GetInstance();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(GErrorReporter::GetInstance(), base);
    base->Report(GString("dropped"));

    std::vector<std::string> texts;
    bool firstDeleted = false;
    bool secondDeleted = false;
    CollectingReporter* first = new CollectingReporter(&texts, &firstDeleted);
    GErrorReporter::SetInstance(first);
    EXPECT_EQ(GErrorReporter::GetInstance(), first);
    GErrorReporter::SetInstance(first);  // the same one again: kept
    EXPECT_FALSE(firstDeleted);
    GErrorReporter::GetInstance()->Report(GString("one"));

    GErrorReporter::SetInstance(new CollectingReporter(&texts, &secondDeleted));
    EXPECT_TRUE(firstDeleted);
    GErrorReporter::SetInstance(nullptr);
    EXPECT_TRUE(secondDeleted);
    GErrorReporter* made = GErrorReporter::GetInstance();
    ASSERT_NE(made, nullptr);
    made->Report(GString("dropped"));
    EXPECT_EQ(texts, std::vector<std::string>{"one"});
}

}  // namespace GExceptionHandlerTestLocal
}  // namespace

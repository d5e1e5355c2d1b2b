// What a widget of the library does when its work fails inside a Qt event
// handler or slot (a host hook, an observer of the library's state): the
// failure stops there and is told in the user-message service's error box,
// titled with the application's name, as what it is (the framework's own
// text, out of memory for a failed allocation, the general message for
// anything else; a user's cancel is not told), and the click or the showing
// that Qt was handling returns as usual.
#include <QApplication>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <new>
#include <string>
#include <tuple>
#include <vector>

#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "core/GObserver.h"
#include "core/GUserMessage.h"
#include "qtbridge/GQStringSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/GQUIEditPositionGrid.h"
#include "ui/GQUIPreferenceBridge.h"
#include "ui/GQUIWindow.h"

namespace {
namespace EdgeSupportTestLocal {

// A failure and what the user reads of it (nothing: empty).
struct Failure {
    const char* Name;
    void (*Throw)();
    std::string (*Told)();
};

std::string TextOf(const GException& inException)
{
    return GQStringSupport::ToQString(inException.GetFullDescription()).toStdString();
}

const Failure cFailures[] = {
    {"FrameworkFailure", [] { throw GSimpleException(GMessageIDs::cInvalidPath); },
     [] { return TextOf(GSimpleException(GMessageIDs::cInvalidPath)); }},
    {"NoMemory", [] { throw std::bad_alloc(); }, [] { return TextOf(GMemoryException()); }},
    {"OtherException", [] { throw 7; }, [] { return TextOf(GSimpleException(GMessageIDs::cGeneralException)); }},
    {"UsersCancel", [] { throw GAbortException(); }, [] { return std::string(); }},
};

// The failure the work of the entry below meets.
const Failure* sFailure = nullptr;

// An observer of the preference bridge, the owner's code run by a change.
class FailingObserver : public GObserver {
public:
    void Update(GSubject*) override { sFailure->Throw(); }
    void Update(GSubject*, int32_t) override { sFailure->Throw(); }
};

// An entry of a widget's whose work meets the failure, and the user's input
// that runs it.
struct Entry {
    const char* Name;
    std::function<void()> Run;
};

const Entry cEntries[] = {
    // The lock's slot stores the choice, whose observers fail.
    {"LockClickedInAPositionGrid",
     [] {
         GQUIEditPositionGrid grid(nullptr);
         grid.show();
         const bool locked = GQUIPreferenceBridge::GetInstance()->fPositionGridLocked;
         FailingObserver observer;
         GQUIPreferenceBridge::GetInstance()->Attach(&observer, 0);
         QTest::mouseClick(grid.GetLockButton(), Qt::LeftButton);
         GQUIPreferenceBridge::GetInstance()->Detach(&observer);
         // The setting is the process's: the next test finds it as it was.
         GQUIPreferenceBridge::SetPositionGridLocked(locked);
     }},
    // The window's event handler tells the host, whose hook fails.
    {"WindowShownToAFailingHostHook",
     [] {
         GQUILayer::SetWindowEventHook([](WId, int) { sFailure->Throw(); });
         {
             GQUIWindow window(GString("Edge"), false);
             window.show();
             QApplication::processEvents();
         }
         GQUILayer::SetWindowEventHook(nullptr);
     }},
};

void PrintTo(const Failure& inFailure, std::ostream* outStream)
{
    *outStream << inFailure.Name;
}

void PrintTo(const Entry& inEntry, std::ostream* outStream)
{
    *outStream << inEntry.Name;
}

class EdgeSupportTest : public UiTest::LayerTest, public testing::WithParamInterface<std::tuple<Entry, Failure>> {
protected:
    void SetUp() override
    {
        UiTest::LayerTest::SetUp();
        GUserMessage::SetInstance(new UiTest::RecordingMessages());
        UiTest::RecordingMessages::Errors().clear();
    }
    void TearDown() override
    {
        GUserMessage::SetInstance(nullptr);
        UiTest::LayerTest::TearDown();
        sFailure = nullptr;
    }
};

TEST_P(EdgeSupportTest, TheFailureIsToldThereAndGoesNoFurther)
{
    const Entry& entry = std::get<0>(GetParam());
    sFailure = &std::get<1>(GetParam());
    bool escaped = false;
    try {
        entry.Run();
    } catch (...) {
        escaped = true;
    }
    EXPECT_FALSE(escaped) << "the failure left the handler into Qt";
    const std::string told = sFailure->Told();
    const std::vector<std::string>& errors = UiTest::RecordingMessages::Errors();
    if (told.empty()) {
        EXPECT_TRUE(errors.empty()) << errors.front();
        return;
    }
    // The entry may meet the failure more than once (a window's several
    // events); each time it is told alike.
    ASSERT_FALSE(errors.empty()) << "nothing was told";
    for (const std::string& error : errors)
        EXPECT_EQ(QApplication::applicationDisplayName().toStdString() + "|" + told, error);
}

INSTANTIATE_TEST_SUITE_P(Entries, EdgeSupportTest, testing::Combine(testing::ValuesIn(cEntries),
                                                                    testing::ValuesIn(cFailures)),
                         [](const testing::TestParamInfo<std::tuple<Entry, Failure>>& inInfo) {
                             return std::string(std::get<0>(inInfo.param).Name) + "_" +
                                    std::get<1>(inInfo.param).Name;
                         });

}  // namespace EdgeSupportTestLocal
}  // namespace

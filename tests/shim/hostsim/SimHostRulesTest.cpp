// The simulator's host objects are strict: each call lands in the log, and
// what breaks the host's rules is a breach the tests of the plug-in see.
#include <gtest/gtest.h>

#include "shim/host/HostIDs.h"
#include "shim/hostsim/SimHost.h"

namespace {

bool HasBreach(SimHost& inHost, const std::string& inText)
{
    for (const std::string& breach : inHost.GetLog().Breaches())
        if (breach.find(inText) != std::string::npos)
            return true;
    return false;
}

}  // namespace

TEST(SimHostRules, UnknownInterfaceIdsAndUnbalancedReleasesAreBreaches)
{
    SimHost host;
    ISession* session = host.GetExecutionContextSession();
    EXPECT_EQ(nullptr, session->QueryInterface(424242));
    EXPECT_TRUE(HasBreach(host, "unknown interface id 424242"));
    EXPECT_EQ(nullptr, host.QueryUtils(77));
    EXPECT_TRUE(HasBreach(host, "QueryUtils with the unknown interface id 77"));

    // A known interface the object lacks is a plain null.
    const size_t breaches = host.GetLog().Breaches().size();
    EXPECT_EQ(nullptr, session->QueryInterface(IID_IDOCUMENT));
    EXPECT_EQ(breaches, host.GetLog().Breaches().size());

    IPMUnknown* books = session->QueryInterface(IID_IBOOKMANAGER);
    ASSERT_NE(nullptr, books);
    EXPECT_EQ((std::vector<std::string>{"BookManager: 2"}), host.UnbalancedObjects());
    books->Release();
    EXPECT_TRUE(host.UnbalancedObjects().empty());
    books->Release();  // the host's own reference
    EXPECT_TRUE(HasBreach(host, "BookManager: Release without a reference of the caller's"));
}

TEST(SimHostRules, WrongArgumentsAreBreaches)
{
    SimHost host;
    host.GetActionManager().IsKnownAction(nullptr);
    EXPECT_TRUE(HasBreach(host, "IsKnownAction: null action pointer"));
    host.GetMenuManager().AddMenuItem(99, PMString("Main:&File"), 1.0, kFalse, kFalse);
    EXPECT_TRUE(HasBreach(host, "AddMenuItem: action 99 is unknown"));
    host.GetActionManager().AddKnownAction(99);
    const int16_t key = 'E';
    host.GetShortcutManager().AddShortcut(99, PMString("OtherContext"), &key, 6);
    EXPECT_TRUE(HasBreach(host, "unknown shortcut context \"OtherContext\""));
    host.GetModalDialogUtils().ModalDialogClosed(5);
    EXPECT_TRUE(HasBreach(host, "ModalDialogClosed: token 5 is not open"));
    host.GetActionManager().AddAction(1, 100, PMString(""), PMString("Area"), 0, 1, 0, 1);
    EXPECT_TRUE(HasBreach(host, "AddAction: 1 is no registered implementation"));
}

TEST(SimHostRules, AStreamLeftOpenIsUnbalanced)
{
    SimHost host;
    const char bytes[] = "abc";
    IPMStream* stream = host.CreatePointerReadStream(bytes, 3);
    ASSERT_NE(nullptr, stream);
    EXPECT_EQ((std::vector<std::string>{"PointerStream: 1"}), host.UnbalancedObjects());
    uint8_t buffer[8];
    EXPECT_EQ(3, stream->XferByte(buffer, 8));
    EXPECT_EQ(0, stream->XferByte(buffer, 8));
    EXPECT_TRUE(stream->AtEnd());
    stream->Release();
    EXPECT_TRUE(host.UnbalancedObjects().empty());
}

TEST(SimHostRules, AlertsAreAnsweredAtOnceAndLogged)
{
    SimHost host;
    EXPECT_EQ(1, host.ModalAlert(PMString("About"), PMString("OK"), kNullString, kNullString, 1, 1));
    ASSERT_EQ(1u, host.GetAlerts().size());
    EXPECT_EQ("About", host.GetAlerts()[0].Text);
    EXPECT_EQ((std::vector<std::string>{"ModalAlert(\"About\", \"OK\", \"\", \"\", 1, 1)"}),
              host.GetLog().Trace({"ModalAlert"}));
    EXPECT_TRUE(host.GetLog().Breaches().empty());
}

TEST(SimHostRules, ShortcutTextsParseIntoKeyAndModifiers)
{
    SimHost host;
    const struct {
        const char* Text;
        bool Parsed;
        int16_t Key;
        int32_t Modifiers;
    } cases[] = {
        {"Alt+Shift+E", true, 'E', SimShortcutUtils::kAlt | SimShortcutUtils::kShift},
        {"Ctrl+b", true, 'B', SimShortcutUtils::kControl},
        {"F", true, 'F', 0},
        {"Hyper+E", false, 0, 0},
        {"Alt+", false, 0, 0},
    };
    for (const auto& c : cases) {
        int16_t key = 0;
        int32_t modifiers = 0;
        int16_t flag = 0;
        IShortcutUtils* utils = static_cast<IShortcutUtils*>(host.QueryUtils(IID_ISHORTCUTUTILS));
        EXPECT_EQ(c.Parsed, utils->ParseShortcutString(PMString(c.Text), &key, &modifiers, &flag) != kFalse) << c.Text;
        utils->Release();
        EXPECT_EQ(c.Key, key) << c.Text;
        EXPECT_EQ(c.Modifiers, modifiers) << c.Text;
    }
}

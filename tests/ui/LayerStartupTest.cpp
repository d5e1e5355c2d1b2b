// Start-up of the layer: counting, the application object in each state of
// the process (each in a child process of its own, since a process holds one
// application and the locale is process-wide), the native look, the
// layout-debug preference, the string table and the user-message service.
#include <QListWidget>
#include <QLocale>
#include <QPalette>

#include "core/GBasicFrameworkCoreLayer.h"
#include "core/GUserMessage.h"
#include "io/GStringPool.h"
#include "qtbridge/GBQCSharedObject.h"
#include "qtbridge/GQStringSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/GBQLayoutDebugger.h"
#include "ui/GQUIUserMessage.h"

namespace {

// A failed check in a child ends it with the line number as exit code.
#define CHILD_CHECK(condition) \
    do {                       \
        if (!(condition))      \
            return __LINE__ % 250 + 1; \
    } while (false)

// False both for a plain QCoreApplication and for no application at all, since qobject_cast passes
// null through; callers that care check instance() as well.
bool IsGuiApplication()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

G_TEST_CHILD(UiLayerCreatesTheApplication)
{
    CHILD_CHECK(QCoreApplication::instance() == nullptr);
    // A German default writes 1234.5 with a decimal comma, so the number check below can only pass
    // if Initialize has replaced the default locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    GQUILayer::Initialize();
    GQUILayer::Initialize();
    CHILD_CHECK(IsGuiApplication());
    // The layer holds one share in the application however often it is initialized; the second
    // call only raises the start count.
    CHILD_CHECK(GBQCSharedObject::GetRefCount(QCoreApplication::instance()) == 1);
    // The native look.
    CHILD_CHECK(QLocale().toString(1234.5) == QStringLiteral("1234.5"));
    CHILD_CHECK(qApp->styleSheet() == QStringLiteral("QToolButton::menu-indicator { height:0;width:0; }"));
    QPalette list = QApplication::palette("QListWidget");
    // Inactive and active highlight must match, so that a list's selection looks the same when its
    // window loses the focus.
    CHILD_CHECK(list.color(QPalette::Inactive, QPalette::Highlight) == list.color(QPalette::Active, QPalette::Highlight));
    CHILD_CHECK(list.color(QPalette::Inactive, QPalette::HighlightedText) ==
                list.color(QPalette::Active, QPalette::HighlightedText));
    // Start count 2 to 1: the application has to survive until the Finalize that matches the first
    // Initialize.
    GQUILayer::Finalize();
    CHILD_CHECK(QCoreApplication::instance() != nullptr);
    GQUILayer::Finalize();
    CHILD_CHECK(QCoreApplication::instance() == nullptr);
    // The count stays at 0 instead of going to -1, which would make a later Initialize miss its
    // first start.
    GQUILayer::Finalize();  // unmatched: nothing
    CHILD_CHECK(GQUILayer::GetStartCount() == 0);
    return 0;
}

G_TEST_CHILD(UiLayerSharesASharedApplication)
{
    int argc = 1;
    char name[] = "host";
    char* argv[] = {name, nullptr};
    // Created on the heap because releasing the last share destroys it, as the end of this child
    // checks.
    QApplication* application = new QApplication(argc, argv);
    GBQCSharedObject::Acquire(application, 1);
    GQUILayer::Initialize();
    CHILD_CHECK(QCoreApplication::instance() == application);
    // One share of the host plus one of the layer; Finalize may give back only the layer's own.
    CHILD_CHECK(GBQCSharedObject::GetRefCount(application) == 2);
    GQUILayer::Finalize();
    CHILD_CHECK(QCoreApplication::instance() == application);
    CHILD_CHECK(GBQCSharedObject::GetRefCount(application) == 1);
    GBQCSharedObject::Release(application, 1);
    CHILD_CHECK(QCoreApplication::instance() == nullptr);
    return 0;
}

G_TEST_CHILD(UiLayerReplacesASharedCoreApplication)
{
    int argc = 1;
    char name[] = "host";
    char* argv[] = {name, nullptr};
    QCoreApplication* core = new QCoreApplication(argc, argv);
    // Two shares, so that the check below can tell shares carried over to the new application (2 +
    // 1 = 3) from a count that starts afresh at 1.
    GBQCSharedObject::Acquire(core, 2);
    GQUILayer::Initialize();
    CHILD_CHECK(IsGuiApplication());
    // The object behind core may be gone after Initialize, so from here on the application is
    // reached only through instance().
    CHILD_CHECK(GBQCSharedObject::GetRefCount(QCoreApplication::instance()) == 3);
    GQUILayer::Finalize();
    CHILD_CHECK(GBQCSharedObject::GetRefCount(QCoreApplication::instance()) == 2);
    GBQCSharedObject::Release(QCoreApplication::instance(), 2);
    CHILD_CHECK(QCoreApplication::instance() == nullptr);
    return 0;
}

G_TEST_CHILD(UiLayerLeavesAnUnsharedCoreApplication)
{
    int argc = 1;
    char name[] = "host";
    char* argv[] = {name, nullptr};
    // On the stack and without a share: the layer may neither replace nor delete it, and has to
    // start without a GUI application.
    QCoreApplication core(argc, argv);
    GQUILayer::Initialize();
    CHILD_CHECK(QCoreApplication::instance() == &core);
    CHILD_CHECK(!IsGuiApplication());
    GQUILayer::Finalize();
    CHILD_CHECK(QCoreApplication::instance() == &core);
    return 0;
}

G_TEST_CHILD(UiLayerWithoutNativeLook)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Set before Initialize, which applies the look; the locale, style sheet and window icon must
    // then stay as they were.
    GQUILayer::SetNativeLook(false);
    GQUILayer::Initialize();
    CHILD_CHECK(QLocale().language() == QLocale::German);
    CHILD_CHECK(qApp->styleSheet().isEmpty());
    CHILD_CHECK(QApplication::windowIcon().isNull());
    GQUILayer::Finalize();
    return 0;
}

TEST(LayerStartupTest, ApplicationObjectInEachStateOfTheProcess)
{
    // The children are found by name, so each text must match its G_TEST_CHILD; a child left out
    // of this list is not run by this test.
    const char* const children[] = {"UiLayerCreatesTheApplication", "UiLayerSharesASharedApplication",
                                    "UiLayerReplacesASharedCoreApplication", "UiLayerLeavesAnUnsharedCoreApplication",
                                    "UiLayerWithoutNativeLook"};
    for (const char* child : children)
        EXPECT_EQ(GTestSupport::RunChild(child), 0) << child << " (a failed check's line number, modulo 250, + 1)";
}

// The fixture hands each test a layer that is started once. A test that needs another state at
// start-up calls Finalize first and Initialize again afterwards.
class LayerStartupInProcessTest : public UiTest::LayerTest {};

TEST_F(LayerStartupInProcessTest, UnsharedApplicationIsUsedWithoutAShare)
{
    // The test program's own application has no shares, and the layer uses it without taking one.
    EXPECT_EQ(GBQCSharedObject::GetRefCount(qApp), 0);
    EXPECT_EQ(GQUILayer::GetStartCount(), 1);
}

TEST_F(LayerStartupInProcessTest, LayoutDebuggerOnlyForTheTextTrue)
{
    const struct {
        const char* Value;
        bool Installed;
    } cases[] = {{"true", true}, {"1", false}, {"yes", false}, {"TRUE", false}};
    // Takes the layer down, because the preference is read when it starts and each case needs a
    // start of its own.
    GQUILayer::Finalize();
    for (const auto& c : cases) {
        // The core layer is started by hand so that the preference can be set before
        // GQUILayer::Initialize looks at it. The new memory module of each pass keeps a value from
        // reaching the next case.
        GBasicFrameworkCoreLayer::Initialize();
        GPreferences::SetPrefModule(-3, new GPrefMemoryModule(), true);
        GPreferences::Set(-3, GBuffer("General"), GBuffer("ShowQtLayoutDebugGuides"), c.Value);
        GQUILayer::Initialize();
        EXPECT_EQ(GQUILayer::GetLayoutDebugger() != nullptr, c.Installed) << c.Value;
        GQUILayer::Finalize();
        EXPECT_EQ(GQUILayer::GetLayoutDebugger(), nullptr);
        // Balances this pass's own start of the core layer, after the UI layer above it has gone.
        GBasicFrameworkCoreLayer::Finalize();
    }
    // Leaves the layer started once, as the fixture had it.
    GQUILayer::Initialize();
}

TEST_F(LayerStartupInProcessTest, EnglishStringTable)
{
    EXPECT_EQ(GQStringSupport::StringIDToQString(2421), QStringLiteral("Select \"%1\""));
    EXPECT_EQ(GQStringSupport::StringIDToQString(21), QStringLiteral("Yes to All"));
    EXPECT_EQ(GQStringSupport::StringIDToQString(11010027), QStringLiteral("b"));
    EXPECT_EQ(GQStringSupport::StringIDToQString(11010038), QStringLiteral("All pages"));
    // Only the single line break is checked, not the wording.
    EXPECT_EQ(GQStringSupport::StringIDToQString(11010039).count(QLatin1Char('\n')), 1);
    EXPECT_EQ(GQStringSupport::StringIDToQString(11010144), QStringLiteral("Move Down"));
    EXPECT_TRUE(GQStringSupport::StringIDToQString(22).isEmpty());
}

TEST_F(LayerStartupInProcessTest, ServiceInstalledEarlierStays)
{
    // The other service has to be in place before the layer starts, so the running layer is
    // stopped first.
    GQUILayer::Finalize();
    class OtherService : public GUserMessage {};
    const GUserMessage* other = new OtherService();
    GUserMessage::SetInstance(other);
    GQUILayer::Initialize();
    EXPECT_EQ(&GUserMessage::GetInstance(), other);
    // Takes the test's service out again, so that it does not stay the process-wide instance for
    // later tests.
    GUserMessage::SetInstance(nullptr);
}

}  // namespace

#undef CHILD_CHECK

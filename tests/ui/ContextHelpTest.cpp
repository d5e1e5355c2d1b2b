// Context help: texts follow the cursor on idle ticks into the pane of the
// nearest scope, with the 500 ms quiet time in modeless windows and at once
// in modal ones; leaving a widget takes its own text away; the pane's
// disclosure button and window resizing.
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include "core/GBasicSignals.h"
#include "tests/support/TimerClock.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/GQUIDisclosableHelpPane.h"
#include "ui/GQUIHelpHandler.h"

namespace {

// A window with a group box around an entry field and a help pane.
class ContextHelpTest : public UiTest::LayerTest {
protected:
    void TearDown() override
    {
        if (fWindow) {
            GQUIHelpHandler::RemoveHelpText(fGroup);
            GQUIHelpHandler::RemoveHelpText(fField);
        }
        fWindow.reset();
        UiTest::LayerTest::TearDown();
    }
    void Build(bool inModal)
    {
        fWindow.reset(new QDialog);
        fWindow->setModal(inModal);
        auto* layout = new QVBoxLayout(fWindow.get());
        fGroup = new QGroupBox(QStringLiteral("Margins"));
        auto* inner = new QVBoxLayout(fGroup);
        inner->setContentsMargins(20, 30, 20, 30);
        fField = new QLineEdit;
        inner->addWidget(fField);
        layout->addWidget(fGroup);
        fPane = new GQUIDisclosableHelpPane(fWindow.get());
        fPane->SetDisclosed(true);
        layout->addWidget(fPane);
        fWindow->setGeometry(10, 10, 320, 260);
        // The cursor starts away from the window.
        QCursor::setPos(fWindow->geometry().bottomRight() + QPoint(100, 100));
        fWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(fWindow.get()));
        GQUIHelpHandler::SetHelpText(fGroup, GString("About margins"));
        GQUIHelpHandler::SetHelpText(fField, GString("The left margin"));
    }
    // Moves the cursor over the widget (its top left part) and ticks.
    static void HoverAndTick(QWidget* inWidget, QPoint inOffset = QPoint(5, 5))
    {
        QCursor::setPos(inWidget->mapToGlobal(inOffset));
        GBasicSignals::DevoteTimeToIdlers();
    }
    static void Tick() { GBasicSignals::DevoteTimeToIdlers(); }
    QString PaneText() const { return fPane->GetTextArea()->toPlainText(); }

    GTestSupport::TimerClock fClock{10};
    std::unique_ptr<QDialog> fWindow;
    QGroupBox* fGroup = nullptr;
    QLineEdit* fField = nullptr;
    GQUIDisclosableHelpPane* fPane = nullptr;
};

TEST_F(ContextHelpTest, ModelessPaneChangesAfterHalfASecondOfQuiet)
{
    Build(false);
    ASSERT_TRUE(GQUIHelpHandler::IsInitialized());
    HoverAndTick(fField);
    EXPECT_EQ(PaneText(), QString());
    EXPECT_TRUE(GQUIHelpHandler::HasTimeIdler());
    fClock.Advance(0.499);
    Tick();
    EXPECT_EQ(PaneText(), QString());
    fClock.Advance(0.001);
    Tick();
    // Field and group box are entered in one tick, pushed in the order of
    // the handler's dictionary.
    EXPECT_TRUE(PaneText() == QStringLiteral("The left margin") || PaneText() == QStringLiteral("About margins"));
    EXPECT_FALSE(GQUIHelpHandler::HasTimeIdler());

    // Onto the group box only: the field's text leaves, the group's shows.
    HoverAndTick(fGroup, QPoint(3, 3));
    fClock.Advance(0.5);
    Tick();
    EXPECT_EQ(PaneText(), QStringLiteral("About margins"));
    UiTest::SavePicture(fWindow.get(), QStringLiteral("context-help-pane"));

    // Off everything: the last text stays and no idler remains.
    HoverAndTick(fPane->GetTextArea());
    fClock.Advance(1);
    Tick();
    EXPECT_EQ(PaneText(), QStringLiteral("About margins"));
    EXPECT_FALSE(GQUIHelpHandler::HasTimeIdler());
    EXPECT_EQ(GQUIHelpHandler::GetPendingCount(), 0);
}

// Leaving a control takes the control's own text off the stack, also when
// its group box's text was pushed after it.
TEST_F(ContextHelpTest, LeavingRemovesTheWidgetsOwnText)
{
    Build(false);
    GQUIHelpHandler::ShowHelp(fField, GString("The left margin"));
    GQUIHelpHandler::ShowHelp(fGroup, GString("About margins"));
    GQUIHelpHandler::HideHelp(fField);
    fClock.Advance(0.5);
    Tick();
    EXPECT_EQ(PaneText(), QStringLiteral("About margins"));
    GQUIHelpHandler::HideHelp(fGroup);
    EXPECT_FALSE(GQUIHelpHandler::HasTimeIdler());
}

TEST_F(ContextHelpTest, ModalWindowShowsAtOnceAndLeavingChangesNothing)
{
    Build(true);
    HoverAndTick(fField);
    EXPECT_FALSE(PaneText().isEmpty());
    EXPECT_FALSE(GQUIHelpHandler::HasTimeIdler());
    HoverAndTick(fPane->GetTextArea());
    const QString shown = PaneText();
    fClock.Advance(1);
    Tick();
    EXPECT_EQ(PaneText(), shown);
    GQUIHelpHandler::SetHelpPaneText(fField, GString("Set directly"));
    EXPECT_EQ(PaneText(), QStringLiteral("Set directly"));
}

TEST_F(ContextHelpTest, FirstTextStaysAndScopesAreFound)
{
    Build(false);
    GQUIHelpHandler::SetHelpText(fField, GString("Another text"));
    HoverAndTick(fField, QPoint(2, 2));
    fClock.Advance(0.5);
    Tick();
    EXPECT_TRUE(PaneText() == QStringLiteral("The left margin") || PaneText() == QStringLiteral("About margins"));
    EXPECT_NE(PaneText(), QStringLiteral("Another text"));
    EXPECT_EQ(GQUIHelpHandler::FindHelpScope(fField), fWindow.get());
    QWidget outside;
    EXPECT_EQ(GQUIHelpHandler::FindHelpScope(&outside), nullptr);
    GQUIHelpHandler::ShowHelp(&outside, GString("ignored"));
    GQUIHelpHandler::HideHelp(&outside);

    // A widget destroyed with its text still registered is forgotten.
    auto* doomed = new QLineEdit(fGroup);
    doomed->show();
    GQUIHelpHandler::SetHelpText(doomed, GString("Gone soon"));
    HoverAndTick(doomed);
    delete doomed;
    HoverAndTick(fField);

    // A second pane for the same scope while a change waits replaces the record.
    GQUIHelpHandler::ShowHelp(fField, GString("waiting"));
    EXPECT_EQ(GQUIHelpHandler::GetPendingCount(), 1);
    QTextEdit other;
    GQUIHelpHandler::RegisterHelpPane(fWindow.get(), &other);
    EXPECT_EQ(GQUIHelpHandler::GetPendingCount(), 0);
    EXPECT_FALSE(GQUIHelpHandler::HasTimeIdler());
    GQUIHelpHandler::UnregisterHelpPane(fWindow.get());
}

// The window as a dialog has it: its controls above the pane take the
// height the pane does not need, so the text area follows its button.
TEST_F(ContextHelpTest, PaneToggleResizesItsWindow)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* controls = new QListWidget;
    controls->addItems({QStringLiteral("Left margin"), QStringLiteral("Right margin"), QStringLiteral("Top margin")});
    layout->addWidget(controls);
    auto* pane = new GQUIDisclosableHelpPane(&window);
    layout->addWidget(pane);
    window.setMinimumSize(200, 100);
    window.resize(300, 150);
    window.show();
    pane->SetResizeTarget(&window);
    auto* button = pane->findChild<QPushButton*>();
    EXPECT_EQ(button->text(), QStringLiteral("Show Help"));
    EXPECT_FALSE(pane->GetTextArea()->isVisible());
    EXPECT_EQ(pane->GetHelpHeight(), 60);
    QSignalSpy pressed(pane, &GQUIDisclosableHelpPane::ShowHelpPressed);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(pane->IsDisclosed());
    EXPECT_EQ(button->text(), QStringLiteral("Hide Help"));
    EXPECT_TRUE(pane->GetTextArea()->isVisible());
    EXPECT_EQ(window.height(), 216);
    EXPECT_EQ(window.minimumHeight(), 166);
    pane->GetTextArea()->setText(QStringLiteral("Help on the control under the cursor."));
    EXPECT_LE(pane->GetTextArea()->y() - button->geometry().bottom(), pane->layout()->spacing() + 1);
    EXPECT_EQ(pane->GetTextArea()->geometry().bottom() + pane->layout()->contentsMargins().bottom(), pane->height() - 1);
    UiTest::SavePicture(&window, QStringLiteral("disclosable-help-pane"));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(window.height(), 150);
    EXPECT_EQ(window.minimumHeight(), 100);
    EXPECT_EQ(pressed.count(), 2);
    pane->SetDisclosed(false);
    EXPECT_EQ(pressed.count(), 2);
}

// A window whose minimum size comes from its layout alone: the first toggle
// grows the window and its minimum by the pane's step, the second gives
// both back, however often the user toggles.
TEST_F(ContextHelpTest, PaneToggledTwiceGivesBackTheWindowsHeights)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLineEdit(QStringLiteral("Left margin")));
    auto* pane = new GQUIDisclosableHelpPane(&window);
    layout->addWidget(pane);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    pane->SetResizeTarget(&window);
    const int height = window.height();
    const int minimum = window.minimumHeight();
    ASSERT_EQ(minimum, layout->totalMinimumSize().height()) << "the layout gives the minimum";
    auto* button = pane->findChild<QPushButton*>();
    for (int round = 0; round < 2; ++round) {
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(pane->IsDisclosed());
        EXPECT_EQ(window.height(), height + 66) << round;
        EXPECT_EQ(window.minimumHeight(), minimum + 66) << round;
        EXPECT_GE(window.minimumHeight(), layout->totalMinimumSize().height()) << "the text area fits";
        if (round == 0) {
            window.layout()->activate();
            UiTest::SavePicture(&window, QStringLiteral("help-pane-shown"));
        }
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_FALSE(pane->IsDisclosed());
        EXPECT_EQ(window.height(), height) << round;
        EXPECT_EQ(window.minimumHeight(), minimum) << round;
    }
    window.layout()->activate();
    UiTest::SavePicture(&window, QStringLiteral("help-pane-hidden"));
}

}  // namespace

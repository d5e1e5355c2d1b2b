// The multi-line check box and radio button: wrapping labels, clicks on the
// label with the real mouse (moved there first so Qt knows it is under the
// mouse), disabled states and the radio button's fitted label height.
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include "tests/support/LayoutChecks.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/GQUIMultilinedButtons.h"

namespace {

const QString cLongText = QStringLiteral(
    "Include every linked picture at full resolution, even when the page shows it smaller than it is");

// Moves the real mouse onto the label and presses there.
void ClickLabel(QLabel* inLabel)
{
    QWidget* window = inLabel->window();
    const QPoint at = inLabel->mapTo(window, QPoint(10, 5));
    // The mouse enters the window there (offscreen windows get no enter
    // event of their own), then presses.
    QEnterEvent enter(at, at, window->mapToGlobal(at));
    QCoreApplication::sendEvent(window->windowHandle(), &enter);
    QTest::mouseMove(window->windowHandle(), at);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
}

TEST(MultilinedButtons, LabelClickTogglesTheCheckBox)
{
    QWidget window;
    auto* box = new GQUIMultilinedCheckBox(200, cLongText);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(box);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_GT(box->GetLabel()->height(), 2 * box->GetLabel()->fontMetrics().height() - 1);  // wrapped
    EXPECT_LE(box->GetCheckBox()->y(), box->GetLabel()->y() + 2);  // aligned with the first line
    GTestSupport::ExpectTextShownWhole(box->GetLabel());
    UiTest::SavePicture(&window, QStringLiteral("multilined-check-box"));

    QSignalSpy toggled(box, &GQUIMultilinedCheckBox::toggled);
    QSignalSpy state(box, &GQUIMultilinedCheckBox::stateChanged);
    ClickLabel(box->GetLabel());
    EXPECT_TRUE(box->GetCheckBox()->isChecked());
    ASSERT_EQ(toggled.count(), 1);
    EXPECT_TRUE(toggled[0][0].toBool());
    ASSERT_EQ(state.count(), 1);
    EXPECT_EQ(state[0][0].toInt(), 2);
    ClickLabel(box->GetLabel());
    EXPECT_FALSE(box->GetCheckBox()->isChecked());

    box->GetCheckBox()->setEnabled(false);
    ClickLabel(box->GetLabel());
    EXPECT_FALSE(box->GetCheckBox()->isChecked());
    box->GetCheckBox()->setEnabled(true);
    box->setEnabled(false);
    ClickLabel(box->GetLabel());
    EXPECT_FALSE(box->GetCheckBox()->isChecked());
    EXPECT_EQ(toggled.count(), 2);
}

TEST(MultilinedButtons, LabelClickTurnsTheRadioOn)
{
    QWidget window;
    auto* first = new GQUIMultilinedRadioButton(200, QStringLiteral("First"));
    auto* second = new GQUIMultilinedRadioButton(200, QStringLiteral("Second"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(first);
    layout->addWidget(second);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QButtonGroup group;  // exclusive
    group.addButton(first->GetRadioButton());
    group.addButton(second->GetRadioButton());
    first->SetChecked(true);
    QSignalSpy spy(second, &GQUIMultilinedRadioButton::toggled);
    ClickLabel(second->GetLabel());
    EXPECT_TRUE(second->GetRadioButton()->isChecked());
    EXPECT_FALSE(first->GetRadioButton()->isChecked());
    EXPECT_EQ(spy.count(), 1);
    ClickLabel(second->GetLabel());  // an exclusive button that is on stays on
    EXPECT_TRUE(second->GetRadioButton()->isChecked());

    const int oneLine = second->GetLabel()->height();
    second->SetText(cLongText);
    EXPECT_GT(second->GetLabel()->maximumHeight(), oneLine);
    EXPECT_EQ(second->GetLabel()->minimumHeight(), second->GetLabel()->maximumHeight());
    // Laid out again (the button's layout first, then the window's), the
    // window shows the longer text whole.
    for (int level = 0; level < 2; ++level)
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    GTestSupport::ExpectTextsShownWhole(&window);
    UiTest::SavePicture(&window, QStringLiteral("multilined-radio-buttons"));

    GQUIMultilinedCheckBox box(200, QStringLiteral("Short"));
    box.SetText(cLongText);
    EXPECT_NE(box.GetLabel()->minimumHeight(), box.GetLabel()->maximumHeight());
}

}  // namespace

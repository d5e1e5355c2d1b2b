// Every colour grid after Clear, the state of mixed values: the first value
// the user types into an emptied entry counts, also when it is the number the
// grid keeps behind the empty text (0 for a colour component, 100 for the
// opacity and for the colour wheel's saturation). The grid signals once and
// shows its values again.
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QList>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

#include "core/GString.h"
#include "geometry/GScreenColor.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/GQUICMYKColoredSliderGrid.h"
#include "ui/GQUIColorWheel.h"
#include "ui/GQUIGrayColoredSliderGrid.h"
#include "ui/GQUILabColoredSliderGrid.h"
#include "ui/GQUIOpacitySlider.h"
#include "ui/GQUIRGBColoredSliderGrid.h"
#include "ui/GQUISliderGrid.h"

namespace {

// A grid showing a colour, its Clear, and the entries it fills; the user
// types into the first.
struct ClearedGrid {
    std::unique_ptr<QWidget> widget;
    std::function<void()> clear;
    QList<QDoubleSpinBox*> entries;
};

struct ClearedGridCase {
    const char* name;
    ClearedGrid (*make)();
    const char* signal;  // the grid's change signal
    const char* typed;   // the number kept behind the empty entry
    const char* shown;   // the typed entry's text afterwards
};

template <class Grid>
ClearedGrid Cleared(Grid* inGrid, QList<QDoubleSpinBox*> inEntries)
{
    return ClearedGrid{std::unique_ptr<QWidget>(inGrid), [inGrid] { inGrid->Clear(); }, inEntries};
}

const ClearedGridCase kCases[] = {
    {"RGB",
     [] {
         auto* grid = new GQUIRGBColoredSliderGrid;
         grid->SetValue(0.2, 0.3, 0.4);
         return Cleared(grid, {grid->GetEntry(0), grid->GetEntry(1), grid->GetEntry(2)});
     },
     SIGNAL(ValueChanged()), "0", "0.00"},
    {"CMYK",
     [] {
         auto* grid = new GQUICMYKColoredSliderGrid;
         grid->SetValue(0.1, 0.2, 0.3, 0.4);
         return Cleared(grid, {grid->GetEntry(1), grid->GetEntry(0), grid->GetEntry(2), grid->GetEntry(3)});
     },
     SIGNAL(ValueChanged()), "0", "0.00"},
    {"Lab",
     [] {
         auto* grid = new GQUILabColoredSliderGrid;
         grid->SetValue(0.5, 0.5, 0.5);
         return Cleared(grid, {grid->GetEntry(0), grid->GetEntry(1), grid->GetEntry(2)});
     },
     SIGNAL(ValueChanged()), "0", "0.00"},
    {"Grey",
     [] {
         auto* grid = new GQUIGrayColoredSliderGrid(nullptr, GString(), 0);
         grid->SetValue(0.5);
         return Cleared(grid, {grid->GetEntry()});
     },
     SIGNAL(ValueChanged()), "0", "0.00"},
    {"Opacity",
     [] {
         auto* grid = new GQUIOpacitySliderGrid;
         grid->SetValue(0.5);
         return Cleared(grid, {grid->GetEntry()});
     },
     SIGNAL(ValueChanged(double)), "100", "100.00"},
    {"WheelSaturation",
     [] {
         auto* wheel = new GQUIColorWheel;
         wheel->SetColor(GScreenColor(0.2, 0.4, 0.6));
         return Cleared(wheel, {wheel->GetGrid()->GetEntry(1)});
     },
     SIGNAL(ValueChanged()), "100", "100.00"},
};

void PrintTo(const ClearedGridCase& inCase, std::ostream* outStream)
{
    *outStream << inCase.name;
}

class ClearedColorGridTest : public UiTest::LayerTest, public testing::WithParamInterface<ClearedGridCase> {};

TEST_P(ClearedColorGridTest, TypingTheKeptNumberCountsOnce)
{
    const ClearedGridCase& c = GetParam();
    ClearedGrid grid = c.make();
    QWidget* window = grid.widget.get();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Cleared while open, as when the selection comes to hold mixed colours;
    // the entry the user types into may have the focus already.
    grid.clear();
    for (QDoubleSpinBox* entry : grid.entries)
        ASSERT_TRUE(entry->text().isEmpty());
    QSignalSpy changes(window, c.signal);

    QDoubleSpinBox* typedInto = grid.entries.first();
    QTest::mouseClick(typedInto->findChild<QLineEdit*>(), Qt::LeftButton);
    ASSERT_TRUE(typedInto->hasFocus());
    UiTest::ReplaceThroughWindow(window->windowHandle(), QString::fromLatin1(c.typed));

    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(typedInto->text(), QString::fromLatin1(c.shown));
    for (QDoubleSpinBox* entry : grid.entries)
        EXPECT_FALSE(entry->text().isEmpty()) << "every entry shows its value again";
    UiTest::SavePicture(window, QStringLiteral("cleared-grid-refilled-") + QString::fromLatin1(c.name));
}

INSTANTIATE_TEST_SUITE_P(Grids, ClearedColorGridTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ClearedGridCase>& inInfo) {
                             return std::string(inInfo.param.name);
                         });

}  // namespace

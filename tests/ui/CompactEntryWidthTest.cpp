// The numeric entries of the colour, opacity and slider grids are as wide as
// their widest value needs in their own font: each entry's text area holds
// the text of its minimum and of its maximum, also after the range changed.
#include <QDoubleSpinBox>
#include <QLayout>
#include <QLineEdit>
#include <QTest>
#include <functional>

#include "tests/ui/UiTestSupport.h"
#include "ui/GQUICMYKColoredSliderGrid.h"
#include "ui/GQUIColorWheel.h"
#include "ui/GQUIGrayColoredSliderGrid.h"
#include "ui/GQUILabColoredSliderGrid.h"
#include "ui/GQUIOpacitySlider.h"
#include "ui/GQUIPreferenceBridge.h"
#include "ui/GQUIRGBColoredSliderGrid.h"
#include "ui/GQUISliderGrid.h"

namespace {

// The room the entry's line edit leaves for text (two pixels of margin on
// each side) against the widest of the texts of its minimum and maximum.
void ExpectEntriesFit(QWidget* inWidget, const char* inName)
{
    inWidget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(inWidget));
    inWidget->layout()->activate();
    const QList<QDoubleSpinBox*> entries = inWidget->findChildren<QDoubleSpinBox*>();
    ASSERT_FALSE(entries.isEmpty()) << inName;
    for (QDoubleSpinBox* entry : entries) {
        QLineEdit* edit = entry->findChild<QLineEdit*>();
        int widest = 0;
        QString widestText;
        for (double value : {entry->minimum(), entry->maximum()}) {
            const QString text = entry->locale().toString(value, 'f', entry->decimals());
            if (edit->fontMetrics().horizontalAdvance(text) > widest) {
                widest = edit->fontMetrics().horizontalAdvance(text);
                widestText = text;
            }
        }
        EXPECT_GE(edit->width() - 4, widest) << inName << ": \"" << widestText.toStdString() << "\" in an entry of "
                                             << entry->width() << " pixels";
    }
}

class CompactEntryWidthTest : public UiTest::LayerTest {};

TEST_F(CompactEntryWidthTest, GridEntriesHoldTheirWidestValue)
{
    struct Case {
        const char* Name;
        std::function<QWidget*()> Make;
    } cases[] = {
        {"colour wheel", [] { return new GQUIColorWheel; }},
        {"CMYK grid", [] { return new GQUICMYKColoredSliderGrid; }},
        {"CMYK entry", [] { return new GQUICMYKColorEntry; }},
        {"RGB grid", [] { return new GQUIRGBColoredSliderGrid; }},
        {"grey grid", [] { return new GQUIGrayColoredSliderGrid(nullptr, GString(), 0); }},
        {"Lab grid", [] { return new GQUILabColoredSliderGrid; }},
        {"opacity grid", [] { return new GQUIOpacitySliderGrid; }},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QWidget> widget(c.Make());
        ExpectEntriesFit(widget.get(), c.Name);
    }
}

TEST_F(CompactEntryWidthTest, WidthFollowsTheRange)
{
    GQUIPreferenceBridge::SetRGBInPercent(true);
    GQUIRGBColoredSliderGrid rgb;
    GQUIPreferenceBridge::SetRGBInPercent(false);  // 0..255
    ExpectEntriesFit(&rgb, "RGB grid in 0..255");
    GQUIPreferenceBridge::SetRGBInPercent(true);

    GQUISliderGrid grid(nullptr, 2);
    grid.SetRange(0, 5, 1, 0);
    grid.SetRange(-1000, 1000, 100, 1);  // "-1000.00"
    ExpectEntriesFit(&grid, "slider grid");
    EXPECT_GT(grid.GetEntry(1)->width(), grid.GetEntry(0)->width());
}

}  // namespace

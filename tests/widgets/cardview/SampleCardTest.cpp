/*
 * Puts a card with six items into a host widget, shows it, and checks where the card placed the
 * items and whether each draws inside its own rectangle. The host's paint event hands its painter
 * and the rectangle inside a 5 pixel margin to the card, so the expected positions are host
 * coordinates that start from that margin. The constructor fixes the items' contents and sizes,
 * and arrangeItems their places. The test waits for the window to be exposed before it reads any
 * rectangle, then paints the items again one by one, off screen.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QWidget>

#include "tests/support/TestPictures.h"
#include "tests/widgets/cardview/CardTestSupport.h"
#include "widgets/cardview/BaseCard.h"
#include "widgets/cardview/TextColumn.h"
#include "widgets/cardview/TextString.h"
#include "widgets/cardview/ViewButton.h"
#include "widgets/cardview/ViewPixmap.h"
#include "widgets/cardview/ViewProgressBar.h"

namespace {

// A card of a document: a thumbnail at the left, a title stretched up to a
// link, a column of details, an open button and a progress bar.
class DocumentCard : public BaseCard {
public:
    // These values are the indexes given to item(), so they must follow the order in which the
    // constructor adds the kinds. The two buttons differ by index alone: kOpen is 4 and kLink is
    // 5.
    enum { kThumb, kTitle, kDetails, kProgress, kOpen, kLink };

    explicit DocumentCard(QWidget* inHost)
    {
        // The static_casts below are unchecked. Reordering this list without the enum would make
        // them treat an item as the wrong type.
        for (int kind : {kPixmap, kTextString, kTextColumn, kProgressBar, kButton, kButton})
            addItem(kind, inHost);
        QPixmap thumb(120, 160);
        thumb.fill(QColor(70, 110, 170));
        {
            // The inner block ends the painter before the pixmap is handed on, since a pixmap
            // should not be copied while a painter is active on it.
            QPainter painter(&thumb);
            painter.fillRect(QRect(15, 20, 90, 12), Qt::white);
            painter.fillRect(QRect(15, 45, 90, 90), QColor(230, 180, 60));
        }
        auto* picture = static_cast<ViewPixmap*>(item(kThumb));
        picture->setPixmap(thumb);
        picture->setSize(60, 70);
        picture->setFramed(true);
        auto* title = static_cast<TextString*>(item(kTitle));
        title->setSizeMode(ViewWidgetBase::kSizeFitText);  // one line of the title's font
        title->setText(QStringLiteral("Annual report 2026 final version"), true);
        auto* details = static_cast<TextColumn*>(item(kDetails));
        details->setSize(170, 70);
        details->addRow(QStringLiteral("12 pages, A4"), 1);
        details->addRow(QStringLiteral("Colour: CMYK with two spot colours and varnish"), 2);
        details->addRow(QStringLiteral("Saved 14 Dec 2026"), 3);
        // The column is given the address of the list, so the list is a member and does not end
        // with the constructor.
        fWords = QStringList{QStringLiteral("cmyk")};
        details->setHighlight(&fWords, nullptr);
        static_cast<ViewProgressBar*>(item(kProgress))->value(60);
        static_cast<ViewProgressBar*>(item(kProgress))->setSize(100, 18);
        auto* open = static_cast<ViewButton*>(item(kOpen));
        open->setStyle(ViewButton::kGradient);
        open->setText(QStringLiteral("Open"));
        open->setSize(60, 20);
        auto* link = static_cast<ViewButton*>(item(kLink));
        link->setStyle(ViewButton::kLink);
        link->setText(QStringLiteral("Details"));
    }

    void arrangeItems(QRect) override
    {
        // The second argument picks the edge: 0 left, 1 right, 2 top, 3 bottom. The third is the
        // distance and the last the neighbour it is measured from, null for the card itself. The
        // open button thus ends 6 pixels before the card's right edge, and the link 10 pixels
        // before the button.
        attachItem(item(kThumb), 0, 6, nullptr);
        attachItem(item(kThumb), 2, 6, nullptr);
        attachItem(item(kOpen), 1, 6, nullptr);
        attachItem(item(kOpen), 2, 6, nullptr);
        attachItem(item(kLink), 1, 10, item(kOpen));
        attachItem(item(kLink), 2, 8, nullptr);
        attachItem(item(kTitle), 0, 8, item(kThumb));
        attachItem(item(kTitle), 2, 6, nullptr);
        // The title starts at 5 + 6 + 60 + 8 = 79, right of the thumbnail, and its right end
        // follows the link instead of its text.
        fillWidth(item(kTitle), item(kLink));
        attachItem(item(kDetails), 0, 8, item(kThumb));
        attachItem(item(kDetails), 2, 0, item(kTitle));
        attachItem(item(kProgress), 1, 6, nullptr);
        attachItem(item(kProgress), 3, 6, nullptr);
        setHorizontalLimit(item(kDetails), item(kProgress));
    }

private:
    QStringList fWords;
};

// The title's line height in the default font, bold.
int TitleHeight()
{
    // The title is measured in the card's constructor, before CardHost sets its 11 pixel font, so
    // the default font counts here.
    QFont bold;
    bold.setWeight(QFont::Bold);
    return QFontMetrics(bold).height();
}

// A card 370 pixels wide and as high as its items need in the default font
// (110 pixels where the title's lines are 21 high): the details below the
// title, 6 pixels below the card's top, end 3 pixels above its bottom; the
// host leaves 5 pixels around the card.
class CardHost : public QWidget {
public:
    CardHost() : fCard(this)
    {
        // The outer fives are the host's margins. With a title line of 21 pixels the host is 110
        // high and the card inside it 100.
        resize(380, 5 + 6 + TitleHeight() + 70 + 3 + 5);
        QFont small = font();
        small.setPixelSize(11);
        setFont(small);
    }
    DocumentCard fCard;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        const QRect cardRect = rect().adjusted(5, 5, -5, -5);
        painter.setPen(QColor(180, 180, 180));
        // A one pixel pen draws the right and bottom lines just outside the given rectangle, so it
        // is made one pixel smaller to keep the frame within the card.
        painter.drawRect(cardRect.adjusted(0, 0, -1, -1));
        // Items may draw in the painter's current pen, which would otherwise still be the frame's
        // grey.
        painter.setPen(Qt::black);
        fCard.paint(&painter, cardRect, nullptr);
    }
};

}  // namespace

TEST(SampleCard, PaintsEveryItemInPlace)
{
    CardHost host;
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    GTestSupport::SavePicture(&host, QStringLiteral("sample-card"));
    EXPECT_FALSE(static_cast<const TextString*>(host.fCard.item(DocumentCard::kTitle))->displayText().isEmpty());

    const DocumentCard& card = host.fCard;
    for (int i = 0; i < card.itemCount(); ++i)
        EXPECT_TRUE(card.item(i)->isVisible()) << "item " << i;
    EXPECT_EQ(QRect(11, 11, 60, 70), card.item(DocumentCard::kThumb)->itemRect());
    const QRect open = card.item(DocumentCard::kOpen)->itemRect();
    // 375 is the card's right edge in the host, 5 + 370.
    EXPECT_EQ(QRect(375 - 6 - 60, 11, 60, 20), open);
    const QRect link = card.item(DocumentCard::kLink)->itemRect();
    // QRect::right() is the last column inside the rectangle, so + 1 gives the first one after it.
    EXPECT_EQ(open.left() - 10, link.right() + 1);
    const QRect title = card.item(DocumentCard::kTitle)->itemRect();
    EXPECT_EQ(79, title.left());
    EXPECT_EQ(link.left() - 3, title.right() + 1) << "the title stretches up to 3 pixels before the link";
    const int bottom = host.height() - 5;
    EXPECT_EQ(QRect(375 - 6 - 100, bottom - 6 - 18, 100, 18), card.item(DocumentCard::kProgress)->itemRect());

    // Each item, its texts included, draws inside its own rectangle (a drawn
    // frame may reach one pixel beyond it).
    for (int i = 0; i < card.itemCount(); ++i) {
        ViewWidgetBase* item = card.item(i);
        QImage alone = CardTestSupport::Render(host.size(), [item](QPainter& painter) { item->paint(&painter); },
                                               host.font());
        // Wiping the item's rectangle, one pixel larger on each side, leaves just what was drawn
        // outside it. The temporary painter ends with this statement, before the picture is read.
        QPainter(&alone).fillRect(item->itemRect().adjusted(-1, -1, 1, 1), Qt::white);
        EXPECT_FALSE(CardTestSupport::HasInk(alone, alone.rect())) << "item " << i;
    }
}

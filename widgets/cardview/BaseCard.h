#pragma once
// The abstract card of the card view: a rectangle of a host widget holding
// painted items that are placed by edge anchors against the card's edges or
// each other, hidden when they do not fit or their companions are shown or
// hidden, and painted in list order. A card can copy its whole arrangement
// from a pattern card with the same number of items. A derived card creates
// its items, attaches them in arrangeItems and forwards mouse events to them.
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>

#include "widgets/cardview/CardItemLayout.h"

class QPainter;
class QWidget;
class ViewWidgetBase;

class BaseCard : public QObject {
    Q_OBJECT

public:
    // Item kinds of addItem.
    enum ItemKind { kPixmap = 0, kButton = 1, kProgressBar = 2, kTextColumn = 3, kTextString = 4 };

    BaseCard();
    ~BaseCard() override;
    BaseCard(const BaseCard&) = delete;
    BaseCard& operator=(const BaseCard&) = delete;

    virtual void paint(QPainter* inPainter, QRect inRect, const BaseCard* inPattern);
    // Places the items in inRect, or copies the arrangement of inPattern;
    // false when inPattern holds another number of items.
    virtual bool layoutItems(QRect inRect, const BaseCard* inPattern);
    virtual bool hasSameItemCount(const BaseCard* inOther) const;
    virtual void addItem(int inKind, QWidget* inHost);
    // The derived card's arrangement hook: attaches and configures the items.
    virtual void arrangeItems(QRect inRect) = 0;
    virtual void setItemWanted(ViewWidgetBase* inItem, bool inWanted);
    virtual void setHorizontalLimit(ViewWidgetBase* inItem, ViewWidgetBase* inOther);
    virtual void setVerticalLimit(ViewWidgetBase* inItem, ViewWidgetBase* inOther);
    virtual void showOnlyWith(ViewWidgetBase* inItem, ViewWidgetBase* inOther);
    virtual void showOnlyWithout(ViewWidgetBase* inItem, ViewWidgetBase* inOther);
    // Side 0 left, 1 right, 2 top, 3 bottom; inOther may be null (the card's edge).
    virtual void attachItem(ViewWidgetBase* inItem, int inSide, float inMargin, ViewWidgetBase* inOther);
    virtual void hideWhileShown(ViewWidgetBase* inItem, ViewWidgetBase* inOther);
    virtual void setForceShown(ViewWidgetBase* inItem, bool inForce);
    virtual void fillHeight(ViewWidgetBase* inItem);
    virtual void fillWidth(ViewWidgetBase* inItem, ViewWidgetBase* inOther);
    virtual QRect geometry() const;
    // Stores the rectangle and lays the items out; without a pattern the
    // arrangement hook runs after the first pass, and two more passes settle
    // filled widths and conditions on later items.
    virtual void setGeometry(QRect inRect, const BaseCard* inPattern);
    virtual void setTextHeight(int inHeight);
    // A yes/no flag of a derived card, named by a number; none here.
    virtual bool hasFlag(int inFlag) const;
    virtual QString text() const;

    int itemCount() const { return fLayouts.size(); }
    ViewWidgetBase* item(int inIndex) const;
    const CardItemLayout* itemLayout(int inIndex) const;
    const CardEdges& edges() const { return fEdges; }

protected:
    QString fText;

private:
    // The layout of an item of this card, or null.
    CardItemLayout* layoutOf(const ViewWidgetBase* inItem) const;

    CardEdges fEdges;
    QRect fGeometry;
    QList<CardItemLayout*> fLayouts;  // owned
};

#pragma once
// The common base of the card view's painted items. An item is a light Qt
// object, not a widget: it knows its rectangle in the host widget's
// coordinates (floats, truncated to integers when drawn), its visible,
// enabled, hovered and pressed states, paints itself with a painter it is
// handed and tests the mouse positions its card passes on. The card owns its
// items.
#include <QObject>
#include <QRect>
#include <QSize>

class QMouseEvent;
class QPainter;
class QPoint;
class QStringList;
class QWidget;

class ViewWidgetBase : public QObject {
    Q_OBJECT

public:
    // Size modes.
    enum { kSizePlain = 0, kSizeKeepProportions = 1, kSizeFitText = 2 };

    explicit ViewWidgetBase(QWidget* inHost);

    virtual void setSizeMode(int inMode);
    virtual void setSize(float inWidth, float inHeight);
    virtual void setWidth(float inWidth);
    virtual void setHeight(float inHeight);
    virtual QSize size() const;
    virtual void setPosition(float inX, float inY);
    // Moves this item to inOther's place shifted by (inDx, inDy) and, unless
    // this item is linked, gives it inOther's size; false when inOther is null.
    virtual bool copyGeometry(const ViewWidgetBase* inOther, int inDx, int inDy);
    virtual void setVisible(bool inVisible);
    virtual bool isVisible() const;
    virtual void paint(QPainter* inPainter) = 0;
    virtual bool setHighlightWords(QStringList* inWords);
    virtual void linkTo(ViewWidgetBase* inItem);
    // Updates the hovered and pressed look; true when the item must be redrawn.
    virtual bool updateHover(QMouseEvent* inEvent);
    virtual bool contentFlag() const;
    virtual bool isEnabled() const;

    int sizeMode() const { return fSizeMode; }
    float x() const { return fX; }
    float y() const { return fY; }
    float width() const { return fWidth; }
    float height() const { return fHeight; }
    int index() const { return fIndex; }
    void setIndex(int inIndex) { fIndex = inIndex; }
    bool isHovered() const { return fHovered; }
    bool hasPressedLook() const { return fPressedLook; }
    bool isPressed() const { return fPressed; }
    bool isLinked() const { return fLinked; }
    // A disabled button does not click; a disabled link is drawn grey.
    void setEnabled(bool inEnabled) { fEnabled = inEnabled; }
    QWidget* host() const { return fHost; }

    // The item rectangle in integers, each value truncated toward zero.
    QRect itemRect() const;
    // Strictly inside: points on the border are outside.
    bool contains(const QPoint& inPoint) const;
    bool contains(int inX, int inY) const;

    // The card layout binds anchors to the coordinates.
    float* xField() { return &fX; }
    float* yField() { return &fY; }
    float* widthField() { return &fWidth; }
    float* heightField() { return &fHeight; }

protected:
    int fSizeMode = kSizePlain;
    bool fVisible = true;
    bool fEnabled = true;
    float fX = 0;
    float fY = 0;
    float fWidth = 0;
    float fHeight = 0;
    int fIndex = -1;
    bool fHovered = false;
    bool fPressedLook = false;
    bool fPressed = false;
    bool fLinked = false;
    QWidget* fHost = nullptr;  // borrowed
};

#pragma once
// A picture item of a card: the picture is scaled down (never up) into the
// item's rectangle with its proportions kept, centred, optionally framed.
#include "core/GAutoPtr.h"
#include "widgets/cardview/ViewWidgetBase.h"

class QPixmap;

class ViewPixmap : public ViewWidgetBase {
public:
    explicit ViewPixmap(QWidget* inHost);
    // Takes ownership of the heap picture without copying it.
    ViewPixmap(QPixmap* inPicture, QWidget* inHost);
    ~ViewPixmap() override;

    virtual void setPixmap(const QPixmap& inPicture);
    virtual void replacePixmap(const QPixmap& inPicture);
    void setFramed(bool inFramed) { fFramed = inFramed; }

    bool contentFlag() const override;
    void paint(QPainter* inPainter) override;

    // Where the picture is drawn in the host widget; empty without a picture.
    QRect targetRect() const;

private:
    GAutoPtr<QPixmap> fPicture;
    bool fFramed = false;
};

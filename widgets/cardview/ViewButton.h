#pragma once
// A painted button of a card: framed text, rounded gradient, link or picture.
// Every button with a host is listed in a registry per host widget, so a link
// button can tell whether the mouse is over any enabled link of its host.
#include <QList>
#include <QString>

#include "widgets/cardview/ViewWidgetBase.h"

class QPixmap;

class ViewButton : public ViewWidgetBase {
    Q_OBJECT

public:
    enum Style { kFramedText = 0, kGradient = 1, kLink = 2, kPicture = 3 };

    explicit ViewButton(QWidget* inHost);
    ViewButton(const QString& inText, QWidget* inHost);
    ViewButton(QPixmap* inPicture, QWidget* inHost);
    ~ViewButton() override;

    void setText(const QString& inText);
    QString text() const { return fText; }
    void setPicture(QPixmap* inPicture) { fPicture = inPicture; }
    void setToolTip(const QString& inToolTip) { fToolTip = inToolTip; }
    void setStyle(int inStyle) { fStyle = inStyle; }
    int style() const { return fStyle; }
    void setFramed(bool inFramed) { fFramed = inFramed; }

    void paint(QPainter* inPainter) override;

    // The buttons created with inHost, in creation order.
    static QList<ViewButton*> buttonsOfHost(const QWidget* inHost);

signals:
    void redraw();
    void click();
    void toolTipStr(QString text);

public slots:
    void mousePress(QMouseEvent* inEvent);
    void mouseRelease(QMouseEvent* inEvent);
    void mouseMove(QMouseEvent* inEvent);
    void toolTip(int x, int y);

private:
    void registerWithHost();

    int fStyle = kFramedText;
    QString fText;
    QPixmap* fPicture = nullptr;  // borrowed
    QString fToolTip;
    bool fFramed = true;
};

// GDUXFramelessDialog: a dialog without the system frame that draws its own
// translucent rounded panel and, with the close-button window hint, a round
// close box in its top right corner. Dragging with the left button anywhere
// moves it.
#pragma once

#include <QDialog>

class GDUXFramelessDialog : public QDialog {
    Q_OBJECT
public:
    explicit GDUXFramelessDialog(QWidget* inParent = nullptr, Qt::WindowFlags inFlags = Qt::WindowFlags());
    ~GDUXFramelessDialog() override;

    // True when there is a close box and the point lies strictly inside it.
    bool IsInCloseBox(const QPoint& inPoint) const;
    // The close box, when there is one; the rectangle is left alone otherwise.
    void GetCloseBoxRect(QRect& outRect) const;
    bool IsClosePressed() const { return fClosePressed; }

protected:
    void mousePressEvent(QMouseEvent* inEvent) override;
    void mouseReleaseEvent(QMouseEvent* inEvent) override;
    void mouseMoveEvent(QMouseEvent* inEvent) override;
    void keyPressEvent(QKeyEvent* inEvent) override;
    void paintEvent(QPaintEvent* inEvent) override;

private:
    QRect CloseBox() const;

    bool fClosePressed;
    int fDragX;
    int fDragY;
};

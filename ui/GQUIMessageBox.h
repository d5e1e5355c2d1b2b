// GQUIMessageBox: the library's message boxes. A QMessageBox takes its size
// only as it shows, so it is placed then: made no wider than the available
// area of the screen that holds the mouse pointer (its text wraps the
// narrower), centred on that screen and kept wholly on it.
#pragma once

#include <QMessageBox>

class GQUIMessageBox : public QMessageBox {
    Q_OBJECT
public:
    explicit GQUIMessageBox(QWidget* inParent = nullptr);
    ~GQUIMessageBox() override;

protected:
    void showEvent(QShowEvent* inEvent) override;
};

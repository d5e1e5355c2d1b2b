// GQUIMessageBox: the library's message boxes. A QMessageBox takes its size
// only as it shows, so it is placed then: made no wider than the available
// area of the screen that holds the mouse pointer (its text wraps the
// narrower), centred on that screen and kept wholly on it. Its plain texts
// show whole at any width: a word wider than the box (a long path) is broken
// inside, where QMessageBox's own label would cut it off.
#pragma once

#include <QMessageBox>

class GQUIMessageBox : public QMessageBox {
    Q_OBJECT
public:
    explicit GQUIMessageBox(QWidget* inParent = nullptr);
    ~GQUIMessageBox() override;

    // A modal box of the icon, title, text and buttons, as QMessageBox's
    // static functions make one; the button pressed. GMemoryException, and
    // no box, where the process has no room for one (GQUIRoom).
    static StandardButton Run(QWidget* inParent, Icon inIcon, const QString& inTitle, const QString& inText,
                              StandardButtons inButtons, StandardButton inDefault = NoButton);

protected:
    void showEvent(QShowEvent* inEvent) override;

private:
    // Puts a GQUIWrappingLabel, under the same object name, where the box's
    // text label of that name stands, when its text is plain.
    void WrapLabel(const QString& inName);
};

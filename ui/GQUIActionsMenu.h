// GQUIActionsMenu: a tool button that looks like an underlined violet-blue
// link labelled "Actions" with a small menu arrow at its right and opens its
// menu at once when clicked. The caller sets the menu.
#pragma once

#include <QToolButton>

class GQUIActionsMenu : public QToolButton {
    Q_OBJECT
public:
    enum : int { cActionsString = 2100, cIconSize = 10 };
    static const char* const cStyleSheet;

    explicit GQUIActionsMenu(QWidget* inParent = nullptr);
    ~GQUIActionsMenu() override;

    // The size hint 10 pixels wider, so that no layout squeezes the arrow
    // onto the text.
    QSize minimumSizeHint() const override;
};

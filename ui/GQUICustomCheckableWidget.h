// GQUICustomCheckableWidget: a row of a check button (check box or radio
// button) followed by other controls; pressing any of the controls turns
// the button on, and a press on a control that ignores presses (a label) or
// on the row's free area toggles it.
#pragma once

#include <QWidget>

class QAbstractButton;
class QHBoxLayout;

class GQUICustomCheckableWidget : public QWidget {
public:
    explicit GQUICustomCheckableWidget(QWidget* inParent = nullptr);
    ~GQUICustomCheckableWidget() override;

    // Only the first button is taken.
    void SetButton(QAbstractButton* inButton);
    QAbstractButton* GetButton() const { return fButton; }
    // Only once the button is set.
    void AddControl(QWidget* inControl);

protected:
    bool eventFilter(QObject* inObject, QEvent* inEvent) override;
    void mousePressEvent(QMouseEvent* inEvent) override;

private:
    QAbstractButton* fButton;
    QHBoxLayout* fLayout;
    bool fPriorState;
};

// GDUXLockToolButton: a checkable tool button showing an open or closed
// padlock, whose tool tip says what a click will do.
#pragma once

#include <QToolButton>

class GDUXLockToolButton : public QToolButton {
    Q_OBJECT
public:
    explicit GDUXLockToolButton(QWidget* inParent = nullptr);
    ~GDUXLockToolButton() override;

    // The resource path of the padlock picture shown now.
    const QString& GetIconPath() const { return fIconPath; }

public slots:
    void SetToggleState(bool inState);

private:
    void SetPadlock(const QString& inPath);
    void UpdateToolTip();

    QString fIconPath;
};

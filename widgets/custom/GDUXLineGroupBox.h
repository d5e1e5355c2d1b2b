// GDUXLineGroupBox: a group box whose title is a check box followed by a
// sunken line; the grouped widgets sit below it, indented by 8 pixels.
// Flag 1 hides the title and blocks its input; flag 2 leaves the contents
// out of the size hints. Tied to its layout, the check state switches the
// layout's geometry management on and off.
#pragma once

#include <QCheckBox>

class GDUXLineGroupBox : public QCheckBox {
    Q_OBJECT
public:
    enum { kHideTitle = 1, kIgnoreContents = 2 };

    GDUXLineGroupBox(QWidget* inParent, const QString& inText, bool inTieLayout);
    ~GDUXLineGroupBox() override;

    int GetFlags() const { return fFlags; }
    void SetFlags(int inFlags);
    QSize GetTitleSize() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    void OnStateChanged(int inState);

protected:
    bool event(QEvent* inEvent) override;
    void paintEvent(QPaintEvent* inEvent) override;
    bool hitButton(const QPoint& inPos) const override;

private:
    QRect TitleRect() const;
    QSize CombinedHint(const QSize& inContents) const;

    int fFlags;
};

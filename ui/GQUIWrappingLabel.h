// GQUIWrappingLabel: a label of plain text that shows its whole text at any
// width. It wraps lines at word boundaries as a word-wrapping QLabel does,
// and where a word alone is wider than the label (a long path, a number
// without blanks) it breaks the word inside, where QLabel would cut it off.
// Its height follows its width; its preferred width is that of its widest
// line, at most about 80 characters, and never more than its maximum width.
#pragma once

#include <QLabel>

class GQUIWrappingLabel : public QLabel {
    Q_OBJECT
public:
    explicit GQUIWrappingLabel(const QString& inText = QString(), QWidget* inParent = nullptr);
    ~GQUIWrappingLabel() override;

    bool hasHeightForWidth() const override;
    int heightForWidth(int inWidth) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The width of the widest line of the text, unbroken.
    int GetNaturalWidth() const;

protected:
    void paintEvent(QPaintEvent* inEvent) override;

private:
    // The room around the text: contents margins and the label's margin.
    QSize GetFrameExtent() const;
};

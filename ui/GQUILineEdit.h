// Text-entry widgets: GQUILineEdit leaves the navigation keys to its
// completer's popup while it is open; GQUILineEditWithWidgets shows optional
// widgets inside its left and right ends, with the text padding following
// their widths; GQUILineWidget paints a horizontal separator line.
#pragma once

#include <QColor>
#include <QLineEdit>

class GQUILineEdit : public QLineEdit {
public:
    explicit GQUILineEdit(QWidget* inParent = nullptr);
    GQUILineEdit(const QString& inText, QWidget* inParent = nullptr);
    ~GQUILineEdit() override;

protected:
    void keyPressEvent(QKeyEvent* inEvent) override;
    bool focusNextPrevChild(bool inNext) override;

private:
    bool IsPopupVisible() const;
};

class GQUILineEditWithWidgets : public QLineEdit {
    Q_OBJECT
public:
    // Either widget may be null; both start hidden.
    GQUILineEditWithWidgets(QWidget* inLeft, QWidget* inRight, QWidget* inParent = nullptr);
    ~GQUILineEditWithWidgets() override;

    // Replaces the widget (the previous one is deleted).
    void SetLeftWidget(QWidget* inWidget);
    void SetRightWidget(QWidget* inWidget);
    void SetLeftWidgetVisible(bool inVisible);
    void SetRightWidgetVisible(bool inVisible);
    bool IsLeftWidgetHidden() const;
    bool IsRightWidgetHidden() const;
    // Kinds: 1 the left widget, 2 the right, 3 both, 4 the larger; at least
    // the base size (width 50, the line edit's minimum height).
    int GetMinimumWidth(int inKind) const;
    int GetMinimumHeight(int inKind) const;

public Q_SLOTS:
    void PositionWidgets();

protected:
    bool event(QEvent* inEvent) override;

private:
    void Adopt(QWidget* inWidget);
    void Replace(QWidget*& ioSlot, QWidget* inWidget);
    int FrameWidth() const;

    QSize fBaseSize;
    QWidget* fLeft;
    QWidget* fRight;
};

class GQUILineWidget : public QWidget {
public:
    explicit GQUILineWidget(QWidget* inParent = nullptr);
    // A width below 1 becomes 3.
    GQUILineWidget(int inLineWidth, const QColor& inColor, QWidget* inParent = nullptr);
    ~GQUILineWidget() override;

    // Values above 0 only.
    void SetLineWidth(int inWidth);
    int GetLineWidth() const { return fLineWidth; }
    void SetColor(int inRed, int inGreen, int inBlue);
    // Height: the line width with its lowest bit set.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* inEvent) override;

private:
    QColor fColor;
    int fLineWidth;
    int fPenStyle;
};

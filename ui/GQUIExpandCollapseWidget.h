// GQUIExpandCollapseWidget: a pane with the expand-collapse button, a header
// (a title label or a given widget), optional separator lines (kind 1 above,
// 2 beside the header, 3 below) and content shown while open, indented
// under the header or across the pane. GQUIFlatGroupBox: a raised frame with
// a header-style title bar.
#pragma once

#include <QFrame>

class GQUIExpandCollapseButton;

class GQUIExpandCollapseWidget : public QWidget {
    Q_OBJECT
public:
    GQUIExpandCollapseWidget(QWidget* inContent, bool inIndentContent, int inSeparatorKind, bool inExpanded,
                             const QString& inTitle, QWidget* inParent = nullptr);
    GQUIExpandCollapseWidget(QWidget* inContent, bool inIndentContent, int inSeparatorKind, bool inExpanded,
                             QWidget* inHeader, QWidget* inParent = nullptr);
    ~GQUIExpandCollapseWidget() override;

    void SetExpanded(bool inExpanded);
    void Toggle();
    bool IsExpanded() const;
    // Only for a title label.
    void SetTitle(const QString& inTitle);
    void SetTitleBold(bool inBold);
    GQUIExpandCollapseButton* GetButton() const { return fButton; }

Q_SIGNALS:
    void StateChanged();

public Q_SLOTS:
    void ExpandCollapseButtonClicked();

private:
    void Build(bool inIndentContent, int inSeparatorKind, bool inExpanded);

    QWidget* fContent;
    QWidget* fHeader;
    GQUIExpandCollapseButton* fButton;
};

class GQUIFlatGroupBox : public QFrame {
public:
    explicit GQUIFlatGroupBox(const QString& inTitle, QWidget* inParent = nullptr);
    ~GQUIFlatGroupBox() override;
    void SetTitle(const QString& inTitle);
    // The size of the title bar.
    QSize HeaderSize() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* inEvent) override;

private:
    QString fTitle;
};

// Panes the user opens and closes: GQUIExpandCollapseButton paints a boxed
// plus (closed) or minus (open) sign and holds the state; GQUICollapsibleFrame
// is a titled pane with that button, an optional header widget beside the
// title and a content widget; GQUICollapsibleGroup stacks frames by pane id
// with a separator line between consecutive closed panes.
#pragma once

#include <QLabel>
#include <QMap>
#include <QToolButton>

class QGridLayout;
class QStyleOption;
class QVBoxLayout;
class GQUILineWidget;

class GQUIExpandCollapseButton : public QToolButton {
    Q_OBJECT
public:
    GQUIExpandCollapseButton(bool inExpanded, QWidget* inParent = nullptr);
    ~GQUIExpandCollapseButton() override;
    void SetExpanded(bool inExpanded);
    void Toggle();
    bool IsExpanded() const { return fExpanded; }
    // The sign of the current state in the option's rectangle.
    void DrawSign(const QStyleOption& inOption, QPainter* inPainter) const;

protected:
    void paintEvent(QPaintEvent* inEvent) override;

private:
    bool fExpanded;
};

class GQUICollapsibleFrame : public QWidget {
    Q_OBJECT
public:
    enum DisplayFlags { cHeaderHidden = 1, cHeaderAlwaysShown = 2, cContentNeverShown = 4 };

    GQUICollapsibleFrame(QWidget* inParent, const QString& inExpandedTitle, const QString& inCollapsedTitle,
                         bool inExpanded, int inPaneID);
    ~GQUICollapsibleFrame() override;

    // A null widget is ignored; a previous one leaves the layout (not deleted).
    void SetHeaderWidget(QWidget* inHeader);
    void SetContentWidget(QWidget* inContent);
    void SetDisplayFlags(int inFlags);
    void SetExpanded(bool inExpanded);
    bool IsExpanded() const;
    int GetPaneID() const { return fPaneID; }
    QLabel* GetTitleLabel() const { return fTitle; }
    GQUIExpandCollapseButton* GetButton() const { return fButton; }

Q_SIGNALS:
    void StateChanged(int inPaneID, bool inState);

public Q_SLOTS:
    void DisclosableButtonClicked();

private:
    // Shrinks the window by the room a closed content took.
    void GiveRoomBack(int inRoom);

    QString fExpandedTitle;
    QString fCollapsedTitle;
    QLabel* fTitle;
    QWidget* fContent;
    QWidget* fHeader;
    GQUIExpandCollapseButton* fButton;
    QGridLayout* fLayout;
    int fDisplayFlags;
    int fPaneID;
    // The window's height when the pane last opened on the screen; -1 when
    // it did not.
    int fWindowHeightBeforeOpening;
};

class GQUICollapsibleGroup : public QWidget {
    Q_OBJECT
public:
    explicit GQUICollapsibleGroup(QWidget* inParent = nullptr);
    ~GQUICollapsibleGroup() override;
    void AddFrame(GQUICollapsibleFrame* inFrame);
    GQUICollapsibleFrame* GetFrame(int inPaneID) const;
    void SetItemExpanded(int inPaneID, bool inState);
    GQUILineWidget* GetSeparator(int inPaneID) const;

Q_SIGNALS:
    void ItemStateChanged(int inPaneID, bool inState);

public Q_SLOTS:
    void ItemExpandStateChanged(int inPaneID, bool inState);

private:
    void UpdateSeparators();

    struct Item {
        GQUICollapsibleFrame* Frame = nullptr;
        GQUILineWidget* Separator = nullptr;
    };
    QMap<int, Item> fItems;
    QVBoxLayout* fLayout;
};

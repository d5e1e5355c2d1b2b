// GQUIDisclosableHelpPane: a "Show Help" / "Hide Help" button with a
// read-only text area below it that shows the context help of the widgets
// of the pane's parent. Disclosing the text area can grow a given window by
// the area's height and shrink it again.
#pragma once

#include <QWidget>

class QHBoxLayout;
class QLayout;
class QPushButton;
class QTextEdit;

class GQUIDisclosableHelpPane : public QWidget {
    Q_OBJECT
public:
    enum : int { cHelpHeight = 60, cResizeStep = 66, cShowHelpString = 11010050 };

    explicit GQUIDisclosableHelpPane(QWidget* inParent, QLayout* inExtraHeaderLayout = nullptr);
    ~GQUIDisclosableHelpPane() override;

    bool IsDisclosed() const { return fDisclosed; }
    void SetDisclosed(bool inDisclosed);
    void AddHeaderLayout(QLayout* inLayout);
    // The window whose height follows the text area; null for none.
    void SetResizeTarget(QWidget* inWindow) { fWindowToResize = inWindow; }
    int GetHelpHeight() const { return cHelpHeight; }
    QTextEdit* GetTextArea() const { return fTextArea; }

Q_SIGNALS:
    void ShowHelpPressed();

private Q_SLOTS:
    void ToggleDisclosed();

private:
    void ApplyState();

    bool fDisclosed;
    QPushButton* fToggleButton;
    QTextEdit* fTextArea;
    QHBoxLayout* fHeaderLayout;
    QWidget* fWindowToResize;
};

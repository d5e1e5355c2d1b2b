// A multi-line text edit that shows a placeholder text in half-transparent
// text colour, on one line elided at the right, while it is empty and does
// not have the focus.
#pragma once

#include <QString>
#include <QTextEdit>

class GQUITextEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit GQUITextEdit(QWidget* inParent = nullptr);
    GQUITextEdit(const QString& inText, QWidget* inParent = nullptr);
    ~GQUITextEdit() override;

    // A changed placeholder is repainted at once unless the edit has the focus.
    void SetPlaceholderText(const QString& inText);
    const QString& GetPlaceholderText() const { return fPlaceholder; }

protected:
    // An empty document is cleared, so no empty formatting stays behind,
    // then the focus changes as usual (which hides or shows the placeholder).
    void focusInEvent(QFocusEvent* inEvent) override;
    void focusOutEvent(QFocusEvent* inEvent) override;
    void paintEvent(QPaintEvent* inEvent) override;

private:
    bool ShowsPlaceholder() const;
    void ClearEmptyDocument();

    QString fPlaceholder;
};

#pragma once
// A framed, rounded entry: a widget of the owner's choice at the left inside
// the frame, a frameless line edit in the middle and a clear button at the
// right. Keys, input-method events and focus changes go to the inner edit.
#include <QAbstractButton>
#include <QWidget>

class QLineEdit;
class QStyleOptionFrame;

// The round clear button of the entry, shown while the entry holds text.
class ClearButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit ClearButton(QWidget* inParent = nullptr);

public slots:
    void textChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* inEvent) override;
};

class ExLineEdit : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString inactiveText READ inactiveText WRITE setInactiveText)

public:
    explicit ExLineEdit(QWidget* inParent = nullptr);

    // The left widget must be set before the entry is first resized.
    void setLeftWidget(QWidget* inWidget) { fLeftWidget = inWidget; }
    QWidget* leftWidget() const { return fLeftWidget; }

    QLineEdit* lineEdit() const { return fEdit; }
    ClearButton* clearButton() const { return fClearButton; }

    virtual QString inactiveText() const;
    virtual void setInactiveText(const QString& inText);

    QSize sizeHint() const override;
    QVariant inputMethodQuery(Qt::InputMethodQuery inQuery) const override;

signals:
    void textChanged(const QString& text);

protected:
    void focusInEvent(QFocusEvent* inEvent) override;
    void focusOutEvent(QFocusEvent* inEvent) override;
    void keyPressEvent(QKeyEvent* inEvent) override;
    void paintEvent(QPaintEvent* inEvent) override;
    void resizeEvent(QResizeEvent* inEvent) override;
    void inputMethodEvent(QInputMethodEvent* inEvent) override;
    bool event(QEvent* inEvent) override;

    // Places the left widget, the edit and the clear button.
    void updateGeometries();

private:
    void initFrameOption(QStyleOptionFrame& outOption) const;

    QWidget* fLeftWidget = nullptr;  // not owned
    QLineEdit* fEdit = nullptr;
    ClearButton* fClearButton = nullptr;
};

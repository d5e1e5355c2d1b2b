// GBQLabel: a frame holding one label whose text is elided to the frame's
// width with a chosen mode (none by default, then the frame keeps the whole
// text's size).
#pragma once

#include <QFrame>
#include <QString>

class QLabel;

class GBQLabel : public QFrame {
public:
    explicit GBQLabel(QWidget* inParent = nullptr, Qt::WindowFlags inFlags = Qt::WindowFlags());
    explicit GBQLabel(const QString& inText, QWidget* inParent = nullptr,
                      Qt::WindowFlags inFlags = Qt::WindowFlags());
    ~GBQLabel() override;

    const QString& text() const { return fFullText; }
    void setText(const QString& inText);

    QFont font() const;
    void setFont(const QFont& inFont);
    QPalette palette() const;
    void setPalette(const QPalette& inPalette);

    Qt::TextElideMode elideMode() const { return fElideMode; }
    void setElideMode(Qt::TextElideMode inMode);

    // Gives the label the frame's size policy.
    virtual void applySizePolicy();

    QSize sizeHint() const override;
    QLabel* label() const { return fLabel; }

protected:
    void resizeEvent(QResizeEvent* inEvent) override;

private:
    void UpdateLabel();

    QString fFullText;
    Qt::TextElideMode fElideMode;
    QLabel* fLabel;
};

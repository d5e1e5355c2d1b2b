// GBQEllipsisLabel: a label that shortens its text with an ellipsis to the
// width the layout gives it; the whole text then becomes its tool tip.
#pragma once

#include <QLabel>
#include <QString>

class GBQEllipsisLabel : public QLabel {
public:
    explicit GBQEllipsisLabel(const QString& inText, QWidget* inParent = nullptr);
    ~GBQEllipsisLabel() override;

    // Keeps the text and shows it elided to the current width.
    virtual void setFullText(const QString& inText);
    const QString& fullText() const { return fFullText; }

    Qt::TextElideMode elideMode() const { return fElideMode; }
    void setElideMode(Qt::TextElideMode inMode);

protected:
    void resizeEvent(QResizeEvent* inEvent) override;

private:
    Qt::TextElideMode fElideMode;
    QString fFullText;
};

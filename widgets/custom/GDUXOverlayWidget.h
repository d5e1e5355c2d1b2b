// GDUXOverlayWidget: a translucent layer over its parent widget that
// follows the parent's size and shows one text in large letters.
#pragma once

#include <QWidget>

class GDUXOverlayWidget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ GetText WRITE SetText NOTIFY TextChanged)
public:
    explicit GDUXOverlayWidget(QWidget* inParent = nullptr);
    ~GDUXOverlayWidget() override;

    const QString& GetText() const { return fText; }
    // Stores, announces and repaints at once a new text; the same text does nothing.
    void SetText(const QString& inText);
    // Follows the parent again and lies on top of its other children.
    void AttachToParent();

signals:
    void TextChanged(QString text);

protected:
    bool event(QEvent* inEvent) override;
    bool eventFilter(QObject* inWatched, QEvent* inEvent) override;
    void paintEvent(QPaintEvent* inEvent) override;

private:
    QString fText;
};

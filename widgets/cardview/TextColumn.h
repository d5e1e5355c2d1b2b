#pragma once
// A column of text rows of a card, each row elided to the column's width, with
// a tool tip for cut rows. A second column can be linked to it: the linked
// column shows this column's rows and draws only while this one is hidden.
#include <QList>
#include <QPointer>
#include <QString>

#include "widgets/cardview/ViewWidgetBase.h"

class QStringList;

class TextColumn : public ViewWidgetBase {
    Q_OBJECT

public:
    struct Row {
        QString displayText;  // as last drawn
        QString fullText;
        int id = 0;
    };

    explicit TextColumn(QWidget* inHost);
    ~TextColumn() override;

    void addRow(const QString& inText, int inId);
    void clearRows() { fOwnRows.clear(); }
    void setAlignment(int inAlignment) { fAlignment = inAlignment; }
    void setBold(bool inBold) { fBold = inBold; }
    void setRowHeight(int inHeight) { fRowHeight = inHeight; }
    int rowHeight() const { return fRowHeight; }

    const QList<Row>& ownRows() const { return fOwnRows; }
    const QList<Row>& shownRows() const { return *fShownRows; }
    TextColumn* partner() const { return fPartner; }

    void setWidth(float inWidth) override;
    // A hidden column whose partner shows all its rows counts as visible.
    bool isVisible() const override;
    void paint(QPainter* inPainter) override;
    void linkTo(ViewWidgetBase* inItem) override;
    bool contentFlag() const override;
    virtual bool setHighlight(QStringList* inWords, const QList<int>* inIds);

    bool isHighlightId(int inId) const;

    // Rows taken from the front of the source's own rows, appended here.
    bool takeAllIfRoom(TextColumn* ioSource);
    bool takeWhatFits(TextColumn* ioSource);
    bool takeAll(TextColumn* ioSource);

signals:
    void toolTipStr(QString text);

public slots:
    void toolTip(int x, int y);

private:
    int capacity() const;
    void takeFront(TextColumn* ioSource);

    QList<Row> fOwnRows;
    QList<Row>* fShownRows = &fOwnRows;  // own rows, or the master's when linked
    QStringList* fMarkWords = nullptr;   // borrowed
    QList<int> fMarkIds;
    bool fBold = false;
    int fAlignment = 2;
    QPointer<TextColumn> fPartner;
    int fRowHeight = 14;
};

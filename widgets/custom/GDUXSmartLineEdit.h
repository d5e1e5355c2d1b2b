// GDUXSmartLineEdit: a line edit that reports a finished edit once, and only
// when the text really changed from the last reported or program-set text.
#pragma once

#include <QLineEdit>

class GDUXSmartLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit GDUXSmartLineEdit(QWidget* inParent = nullptr);
    ~GDUXSmartLineEdit() override;

signals:
    void EditingDone(QString inText);

public slots:
    void SetTextFromBuddy(QString inText);
    void OnTextChanged(QString inText);
    void OnEditingFinished();

private:
    QString fCommitted;
};

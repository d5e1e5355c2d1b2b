/*
 * Compares the text with fCommitted at editingFinished, which Qt can emit twice for one edit, on
 * Return and on losing focus.
 */
#include "widgets/custom/GDUXSmartLineEdit.h"

GDUXSmartLineEdit::GDUXSmartLineEdit(QWidget* inParent) : QLineEdit(inParent)
{
    connect(this, &QLineEdit::editingFinished, this, &GDUXSmartLineEdit::OnEditingFinished);
    connect(this, &QLineEdit::textChanged, this, &GDUXSmartLineEdit::OnTextChanged);
}

GDUXSmartLineEdit::~GDUXSmartLineEdit() = default;

void GDUXSmartLineEdit::SetTextFromBuddy(QString inText)
{
    setText(inText);
    if (inText != fCommitted)
        emit EditingDone(inText);
}

void GDUXSmartLineEdit::OnTextChanged(QString inText)
{
    // setText() clears the modified flag before textChanged, so program-set text becomes the new
    // reference.
    if (!isModified())
        fCommitted = inText;
}

void GDUXSmartLineEdit::OnEditingFinished()
{
    if (text() == fCommitted)
        return;
    fCommitted = text();
    emit EditingDone(fCommitted);
}

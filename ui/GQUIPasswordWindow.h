// Password dialogs: GQUIPasswordWindow asks for an existing password,
// GQUICreatePasswordDialog for a new one with a confirmation. Both are modal
// GQUIWindows of fixed size, at least as wide as their title plus 80 pixels.
#pragma once

#include "ui/GQUIWindow.h"

class QLineEdit;

class GQUIPasswordWindow : public GQUIWindow {
    Q_OBJECT
public:
    GQUIPasswordWindow(const GString& inTitle, const GString& inText);
    ~GQUIPasswordWindow() override;
    // The entry's text and true when OK was pressed; else cleared and false.
    bool GetPassword(GString& outPassword) const;
    QSize sizeHint() const override;

private:
    QLineEdit* fPassword;
};

class GQUICreatePasswordDialog : public GQUIWindow {
    Q_OBJECT
public:
    GQUICreatePasswordDialog(const GString& inTitle, const GString& inText);
    ~GQUICreatePasswordDialog() override;
    bool PasswordsMatch() const;
    // Accepted with equal texts: the password, matched true. Accepted with
    // different texts: the mismatch message, the out text untouched, matched
    // false. Not accepted: cleared, matched false. Returns accepted.
    bool GetPassword(GString& outPassword, bool& outMatched) const;
    QSize sizeHint() const override;

private:
    QLineEdit* fPassword;
    QLineEdit* fConfirmation;
};

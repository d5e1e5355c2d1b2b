// The preference alert: a modal message window with an optional check box
// whose tick turns the answer into a remembered one. The remembered answer
// is a GTriState the caller owns (0 remembered no, 1 ask, 2 remembered yes),
// written at every close: 2 for a tick with OK (when remembering on OK), 0
// for a tick with Cancel (when remembering on Cancel), otherwise 1.
#pragma once

#include "core/GTriState.h"
#include "ui/GQUIWindow.h"

class QCheckBox;
class QDialogButtonBox;

class GQUIPrefAlertDialogBase : public GQUIWindow {
    Q_OBJECT
public:
    GQUIPrefAlertDialogBase(const GString& inTitle, const GString& inText, const GString& inOKText,
                            const GString& inCancelText, const GString& inCheckBoxText, bool inWithCancel,
                            bool inRememberOnOK, bool inRememberOnCancel);
    ~GQUIPrefAlertDialogBase() override;
    // 1 after OK, 0 after Cancel, Escape or the close button.
    int GetResult() const { return fResult; }

protected:
    virtual GTriState GetAnswer() const = 0;
    virtual void SetAnswer(const GTriState& inAnswer) = 0;

private Q_SLOTS:
    void accept() override;
    void reject() override;

private:
    void StoreAnswer();

    int fResult;
    bool fRememberOnOK;
    bool fRememberOnCancel;
    QCheckBox* fCheckBox;
    QDialogButtonBox* fButtons;
};

// Reads and writes one caller's variable.
template <class T>
class GetterSetter {
public:
    explicit GetterSetter(T* inVariable) : fVariable(inVariable) {}
    T Get() const { return *fVariable; }
    void Set(const T& inValue) const { *fVariable = inValue; }

private:
    T* fVariable;
};

// The alert bound to a getter and a setter (callables).
template <class Getter, class Setter>
class GQUIPrefAlertDialogTemplate : public GQUIPrefAlertDialogBase {
public:
    GQUIPrefAlertDialogTemplate(const GString& inTitle, const GString& inText, const GString& inOKText,
                                const GString& inCancelText, const GString& inCheckBoxText, bool inWithCancel,
                                bool inRememberOnOK, bool inRememberOnCancel, Getter inGetter, Setter inSetter)
        : GQUIPrefAlertDialogBase(inTitle, inText, inOKText, inCancelText, inCheckBoxText, inWithCancel,
                                  inRememberOnOK, inRememberOnCancel),
          fGetter(inGetter),
          fSetter(inSetter)
    {
    }

protected:
    GTriState GetAnswer() const override { return fGetter(); }
    void SetAnswer(const GTriState& inAnswer) override { fSetter(inAnswer); }

private:
    Getter fGetter;
    Setter fSetter;
};

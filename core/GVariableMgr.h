// GVariableMgr: user-facing text variables written between percent signs,
// such as "%Date%" or "%Desktop%", inside a text (a file-name pattern, for
// example): expands them (ExpandVars), lists the ones a text uses
// (ExtractVars) and reports the value of each (GetVar).
//
// A text is scanned as UTF-16 units and cut at percent signs: "%%" is a
// literal percent sign, "%name%" a variable reference, a "%" that is never
// closed an error. Only the selected variables are recognised; a derived
// class may add its own through GetCustomVariable. The values of the date,
// time, user, company, document and unique-id variables come from abstract
// operations a derived class supplies.
//
// Path variables (desktop, documents, programs, temporary folder, system
// disk) expand to native path texts and are followed by the platform's path
// separator, so "%Temp%\x.txt" and "%Temp%x.txt" give the same path. With
// "file-name friendly" the values of the other variables are made valid as
// file names (characters a file name may not hold become underscores), so a
// user or document name cannot add parts to a path built from a pattern.
//
// No lock: used from the host's thread.
#pragma once

#include <cstdint>

#include "core/GDict.h"
#include "core/GString.h"
#include "core/GTable.h"

class GDateTime;

class GVariableMgr {
public:
    // The built-in variables.
    enum Variables {
        cDate = 0,                 // "%Date%"
        cTime = 1,                 // "%Time%"
        cUserName = 2,             // "%User Name%"
        cUserCompany = 3,          // "%User Company%"
        cDesktop = 4,              // "%Desktop%" (path)
        cMyDocuments = 5,          // "%My Documents%" (path)
        cProgramFiles = 6,         // "%Program Files%" (path)
        cTemp = 7,                 // "%Temp%" (path)
        cUniqueID = 8,             // "%Unique ID%"
        cCurrentDocumentName = 9,  // "%Current Document Name%"
        cSystemDisk = 10,          // "%System Disk%" (path)
    };

    // Groups of variables to select.
    enum VariableCategories {
        cNonPathVariables = 1,
        cPathVariables = 2,
        cAllVariables = 3,
    };

    GVariableMgr(bool inFileNameFriendly, VariableCategories inCategories);
    GVariableMgr(const GVariableMgr& inOther) = default;
    GVariableMgr& operator=(const GVariableMgr& inOther) = default;
    virtual ~GVariableMgr();

    // The value of a selected variable (true); otherwise GetCustomVariable,
    // and when that knows the name neither, the value is the name and the
    // result false.
    virtual bool GetVar(const GString& inName, GString& outValue) const;
    // Appends the texts of the selected variables, in the selection's slot
    // order, to the table (not emptied first).
    virtual void GetVars(GTable<GString>& ioNames) const;
    // Sets every selected variable's text to its value in the dictionary.
    virtual void GetVars(GDict<GString, GString>& ioValues) const;
    // "%.4d-%.2d-%.2d" of GetCurrentDateTime in local time.
    virtual void GetDate(GString& outValue) const;
    // GetCurrentDateTime's local time in the current language's pattern.
    virtual void GetTime(GString& outValue) const;
    virtual GDateTime GetCurrentDateTime() const = 0;
    virtual void GetUserName(GString& outValue) const = 0;
    virtual void GetUserCompany(GString& outValue) const = 0;
    virtual void GetCurrentDocumentName(GString& outValue) const = 0;
    virtual void GetUniqueID(GString& outValue) const = 0;
    // Native path texts of the folders.
    virtual void GetDesktop(GString& outValue) const;
    virtual void GetMyDocuments(GString& outValue) const;
    virtual void GetProgramFiles(GString& outValue) const;
    virtual void GetTemp(GString& outValue) const;
    // The drive of the Windows folder ("C:").
    virtual void GetSystemDisk(GString& outValue) const;
    // The hook for a derived class's variables: the base empties the value
    // and returns false.
    virtual bool GetCustomVariable(const GString& inName, GString& outValue) const;

    // Empties the selection, then selects the categories.
    void SelectVars(VariableCategories inCategories);
    // The text with every reference replaced by its value; false with an
    // empty result for an unknown reference or a "%" that is never closed.
    bool ExpandVars(const GString& inText, GString& outResult) const;
    // Empties the table, then appends every reference of the text (percent
    // signs included, selected or not, repeats kept) in order; a "%" that is
    // never closed ends the list.
    void ExtractVars(const GString& inText, GTable<GString>& outNames) const;
    // Whether the name is a selected path variable.
    bool IsPathVar(const GString& inName) const;

    bool GetFileNameFriendly() const { return fFileNameFriendly; }
    void SetFileNameFriendly(bool inFriendly) { fFileNameFriendly = inFriendly; }

    // The text of a built-in variable, percent signs included.
    static GString GetVariableText(Variables inVariable);

protected:
    void SelectVar(Variables inVariable);
    void DeselectVar(Variables inVariable);

private:
    // The value by code, then the file-name rule.
    void GetVar(Variables inVariable, GString& outValue) const;
    void MakeFilenameFriendly(Variables inVariable, GString& ioValue) const;
    void AddNonPathVars();
    void AddPathVars();
    static bool IsPathVar(Variables inVariable);

    GDict<GString, int32_t> fSelected;  // variable text to its code
    bool fFileNameFriendly;
};

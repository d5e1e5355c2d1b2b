#include "core/GVariableMgr.h"

#include <cstdio>
#include <vector>

#include "core/GDateTime.h"
#include "platform/GFileSystemBase.h"
#include "platform/GPathName.h"
#include "platform/win32/PSystem.h"

namespace {
namespace GVariableMgrLocal {

const int32_t cTempFolderID = -2;
const int32_t cWindowsFolderID = -1;

const char* const cVariableTexts[] = {
    "%Date%",         "%Time%",          "%User Name%", "%User Company%",          "%Desktop%",     "%My Documents%",
    "%Program Files%", "%Temp%",         "%Unique ID%", "%Current Document Name%", "%System Disk%",
};
const int32_t cVariableCount = sizeof(cVariableTexts) / sizeof(cVariableTexts[0]);

const GVariableMgr::Variables cNonPathOrder[] = {GVariableMgr::cDate,     GVariableMgr::cTime,
                                                 GVariableMgr::cUserName, GVariableMgr::cUserCompany,
                                                 GVariableMgr::cUniqueID, GVariableMgr::cCurrentDocumentName};
const GVariableMgr::Variables cPathOrder[] = {GVariableMgr::cDesktop, GVariableMgr::cMyDocuments,
                                              GVariableMgr::cProgramFiles, GVariableMgr::cTemp,
                                              GVariableMgr::cSystemDisk};

const unsigned short cPercent = '%';

// One piece of a scanned text: literal text, or a variable reference with
// both its percent signs.
struct Piece {
    bool fIsVariable;
    GString fText;
};

// Cuts the text into pieces at percent signs. False when a "%" is never
// closed; the pieces before it are kept.
bool ScanPieces(const GString& inText, std::vector<Piece>& outPieces)
{
    outPieces.clear();
    // Indexing converts the stored form: work on a copy.
    const GString text(inText);
    const int32_t length = text.GetLength();
    int32_t position = 0;
    while (position < length) {
        if (text[position] != cPercent) {
            int32_t end = text.FindFirst(cPercent, position);
            if (end < 0)
                end = length;
            outPieces.push_back(Piece{false, text.GetSubstring(position, end - position)});
            position = end;
            continue;
        }
        const int32_t close = text.FindFirst(cPercent, position + 1);
        if (close < 0)
            return false;
        if (close == position + 1)
            outPieces.push_back(Piece{false, GString("%")});
        else
            outPieces.push_back(Piece{true, text.GetSubstring(position, close - position + 1)});
        position = close + 1;
    }
    return true;
}

// The native path text of a folder.
GString NativeText(const GPathName& inFolder)
{
    return inFolder.GetNativePathString();
}

}  // namespace GVariableMgrLocal
}  // namespace

GVariableMgr::GVariableMgr(bool inFileNameFriendly, VariableCategories inCategories)
    : fSelected(), fFileNameFriendly(inFileNameFriendly)
{
    SelectVars(inCategories);
}

GVariableMgr::~GVariableMgr() = default;

GString GVariableMgr::GetVariableText(Variables inVariable)
{
    namespace L = GVariableMgrLocal;
    if (inVariable < 0 || inVariable >= L::cVariableCount)
        return GString();
    return GString(L::cVariableTexts[inVariable]);
}

void GVariableMgr::SelectVars(VariableCategories inCategories)
{
    fSelected.RemoveAll();
    if (inCategories == cNonPathVariables || inCategories == cAllVariables)
        AddNonPathVars();
    if (inCategories == cPathVariables || inCategories == cAllVariables)
        AddPathVars();
}

void GVariableMgr::SelectVar(Variables inVariable)
{
    fSelected.Set(GetVariableText(inVariable), inVariable);
}

void GVariableMgr::DeselectVar(Variables inVariable)
{
    GTable<GString> names;
    {
        GDictConstIterator<GString, int32_t> entry(fSelected);
        while (entry.Next()) {
            if (entry.GetValue() == inVariable)
                names.Append(entry.GetKey());
        }
    }
    for (int32_t index = 0; index < names.GetCount(); ++index)
        fSelected.Remove(names[index]);
}

void GVariableMgr::AddNonPathVars()
{
    for (Variables variable : GVariableMgrLocal::cNonPathOrder)
        SelectVar(variable);
}

void GVariableMgr::AddPathVars()
{
    for (Variables variable : GVariableMgrLocal::cPathOrder)
        SelectVar(variable);
}

bool GVariableMgr::IsPathVar(Variables inVariable)
{
    return inVariable == cDesktop || inVariable == cMyDocuments || inVariable == cProgramFiles ||
           inVariable == cTemp || inVariable == cSystemDisk;
}

bool GVariableMgr::IsPathVar(const GString& inName) const
{
    const int32_t* code = fSelected.Find(inName);
    return code != nullptr && IsPathVar(static_cast<Variables>(*code));
}

bool GVariableMgr::GetVar(const GString& inName, GString& outValue) const
{
    if (const int32_t* code = fSelected.Find(inName)) {
        GetVar(static_cast<Variables>(*code), outValue);
        return true;
    }
    if (GetCustomVariable(inName, outValue))
        return true;
    outValue = inName;
    return false;
}

void GVariableMgr::GetVar(Variables inVariable, GString& outValue) const
{
    switch (inVariable) {
    case cDate:
        GetDate(outValue);
        break;
    case cTime:
        GetTime(outValue);
        break;
    case cUserName:
        GetUserName(outValue);
        break;
    case cUserCompany:
        GetUserCompany(outValue);
        break;
    case cDesktop:
        GetDesktop(outValue);
        break;
    case cMyDocuments:
        GetMyDocuments(outValue);
        break;
    case cProgramFiles:
        GetProgramFiles(outValue);
        break;
    case cTemp:
        GetTemp(outValue);
        break;
    case cUniqueID:
        GetUniqueID(outValue);
        break;
    case cCurrentDocumentName:
        GetCurrentDocumentName(outValue);
        break;
    case cSystemDisk:
        GetSystemDisk(outValue);
        break;
    }
    MakeFilenameFriendly(inVariable, outValue);
}

void GVariableMgr::MakeFilenameFriendly(Variables inVariable, GString& ioValue) const
{
    if (fFileNameFriendly && !IsPathVar(inVariable))
        GPathName::CreateValidFileName(ioValue, -1, '_');
}

void GVariableMgr::GetVars(GTable<GString>& ioNames) const
{
    GDictConstIterator<GString, int32_t> entry(fSelected);
    while (entry.Next())
        ioNames.Append(entry.GetKey());
}

void GVariableMgr::GetVars(GDict<GString, GString>& ioValues) const
{
    GDictConstIterator<GString, int32_t> entry(fSelected);
    while (entry.Next()) {
        GString value;
        GetVar(entry.GetKey(), value);
        ioValues.Set(entry.GetKey(), value);
    }
}

void GVariableMgr::GetDate(GString& outValue) const
{
    const GDateTime now = GetCurrentDateTime();
    int32_t day = now.GetDay();
    int32_t month = now.GetMonth();
    int32_t year = now.GetYear();
    int32_t hour = now.GetHour();
    int32_t minute = now.GetMinute();
    int32_t second = now.GetSecond();
    GDateTime::TranslateUTCToLocal(day, month, year, hour, minute, second, now.GetRelationToUTC(),
                                   now.GetOffsetHours(), now.GetOffsetMinutes());
    char text[48];
    std::snprintf(text, sizeof text, "%.4d-%.2d-%.2d", static_cast<int>(year), static_cast<int>(month),
                  static_cast<int>(day));
    outValue = GString(text);
}

void GVariableMgr::GetTime(GString& outValue) const
{
    GetCurrentDateTime().GetTimeAsString(outValue, false, GString());
}

void GVariableMgr::GetDesktop(GString& outValue) const
{
    GPathName folder;
    GFileSystem::GetDesktopFolder(folder);
    outValue = GVariableMgrLocal::NativeText(folder);
}

void GVariableMgr::GetMyDocuments(GString& outValue) const
{
    GPathName folder;
    GFileSystem::GetUserDocumentsFolder(folder);
    outValue = GVariableMgrLocal::NativeText(folder);
}

void GVariableMgr::GetProgramFiles(GString& outValue) const
{
    GPathName folder;
    GFileSystem::GetApplicationsFolder(folder);
    outValue = GVariableMgrLocal::NativeText(folder);
}

void GVariableMgr::GetTemp(GString& outValue) const
{
    namespace L = GVariableMgrLocal;
    outValue = L::NativeText(GFileSystem::GetSpecialPath(L::cTempFolderID));
}

void GVariableMgr::GetSystemDisk(GString& outValue) const
{
    namespace L = GVariableMgrLocal;
    outValue = L::NativeText(GFileSystem::GetSpecialPath(L::cWindowsFolderID).GetRootName());
}

bool GVariableMgr::GetCustomVariable(const GString&, GString& outValue) const
{
    outValue.Clear();
    return false;
}

bool GVariableMgr::ExpandVars(const GString& inText, GString& outResult) const
{
    namespace L = GVariableMgrLocal;
    outResult.Clear();
    std::vector<L::Piece> pieces;
    const bool complete = L::ScanPieces(inText, pieces);
    const unsigned short separator = PSystem::GetPathSeparator();
    bool afterPath = false;
    for (const L::Piece& piece : pieces) {
        if (!piece.fIsVariable) {
            GString literal(piece.fText);
            if (afterPath && literal.GetLength() > 0 && literal[0] == separator)
                literal.Remove(0, 1);
            outResult += literal;
            afterPath = false;
            continue;
        }
        GString value;
        if (!GetVar(piece.fText, value)) {
            outResult.Clear();
            return false;
        }
        if (IsPathVar(piece.fText)) {
            value += separator;
            afterPath = true;
        } else {
            afterPath = false;
        }
        outResult += value;
    }
    if (!complete) {
        outResult.Clear();
        return false;
    }
    return true;
}

void GVariableMgr::ExtractVars(const GString& inText, GTable<GString>& outNames) const
{
    namespace L = GVariableMgrLocal;
    outNames.RemoveAll();
    std::vector<L::Piece> pieces;
    L::ScanPieces(inText, pieces);
    for (const L::Piece& piece : pieces) {
        if (piece.fIsVariable)
            outNames.Append(piece.fText);
    }
}

// GPathName: the path value of the whole system.
//
// A path holds one text, the portable form: '/' is the only separator
// ('C:/Users/a/file.pdf', '//server/share/dir', 'dir/file'); a backslash is
// an ordinary character. A path may begin with a root name (a drive "C:", a
// server '//server', or a whole text ending in ':' such as "Data:") and a root
// directory '/'. The Windows half (PWin32PathNameImp) measures these parts,
// compares and hashes ignoring case and makes the Windows forms; this class is
// the value, its normalisation, joining, the leaf, branch and extension
// operations, relative paths, and the URL, device-independent (DI),
// colon-separated (CFM) and slash-separated (Mach-O, UNIX) text forms.
//
// Every text set from outside is normalised: "." components are removed, ".."
// cancels the component before it (not a leading "..", not an empty
// component), trailing spaces and full stops of components are removed, one
// trailing separator is dropped; the root prefix and doubled separators inside
// stay. A text that normalisation does not change keeps its stored form; a
// changed one is stored anew in UTF-8. Copies take the text as it is.
//
// A path is relative when it has no root name, so "/a" is relative. Errors
// are GSimpleExceptions: 40066 "Path is not relative", 40067 "Path is not
// absolute", 40033 "Files on different volumes", 40090 "URLs are not
// supported as path names"; a path that throws is unchanged.
//
// A plain value without locks; like GString, one object must not be used by
// several threads at once, not even through const operations.
#pragma once

#include <cstdint>

#include "core/GString.h"
#include "platform/win32/PWin32PathNameImp.h"

class GPathName : public PWin32PathNameImp {
public:
    static const GPathName cEmptyPathName;
    // A path is its virtual-table pointer and one string, neither pointing
    // into the path itself: tables may move paths by copying their bytes.
    static constexpr bool cBitwiseRelocatable = true;

    // ---- Construction, assignment, access -------------------------------------

    GPathName();
    // The text, normalised.
    GPathName(const GString& inText);
    // The C string as GString(const char*) reads it, normalised.
    GPathName(const char* inText);
    // The text as it is, not normalised again.
    GPathName(const GPathName& inOther);
    GPathName& operator=(const GPathName& inOther);
    ~GPathName() override;

    bool IsEmpty() const;
    void Clear();

    // Stores the text and normalises it.
    void SetCrossPlatformString(const GString& inText) override;
    // The stored portable text.
    const GString& GetPortablePath() const override;
    virtual const GString& GetCrossPlatformString() const;

    // ---- Other text forms ----------------------------------------------------------

    // Native (Windows) form: backslashes. The setters convert and then set
    // through SetCrossPlatformString; the Win32 and legacy pairs are the same.
    GString GetNativePathString() const;
    void SetNativePathString(const GString& inNative);
    GString GetWin32PathString() const;
    void SetWin32PathString(const GString& inNative);
    GString GetLegacyPlatformString() const;
    void SetLegacyPlatformString(const GString& inNative);

    // Slash-separated form (the portable text itself).
    GString GetMachOPathString() const;
    void SetMachOPathString(const GString& inMachO);
    // Colon-separated form: 'a/b' is ":a:b", '../a' "::a", 'HD:a:b' 'HD/a/b'.
    GString GetCFMPathString() const;
    void SetCFMPathString(const GString& inCFM);
    // Device-independent form ('/C/dir' for 'C:/dir'); the setter throws
    // 40090 for a text beginning with "http://" or "ftp://".
    GString GetDIPathString() const;
    void SetDIPathString(const GString& inDI);
    static void ConvertDISpecToPortable(const GString& inDI, GString& outPortable);
    static void ConvertPortableToDISpec(const GString& inPortable, GString& outDI);
    // UNC form (PWin32PathNameImp::ConvertPortableToUNCSpec and its inverse).
    GString GetUNCPathString() const;
    void SetUNCPathString(const GString& inUNC);
    // "file://" URL of the path; a relative path is taken below the current
    // folder first. Only spaces are escaped ("%20").
    GString GetURLPathString() const;

    // Replaces in ioName, by inReplacement: ':' when inFlags has bit 1 or 4;
    // '/' for bit 2, 4 or 8; '\', '*', '?', '"', '<', '>' and '|' for bit 4.
    // -1 replaces them all.
    static void CreateValidFileName(GString& ioName, int32_t inFlags, unsigned short inReplacement);

    // ---- Roots -------------------------------------------------------------------------

    bool HasRootPath() const;
    // The root name alone ("C:", '//server'); empty when there is none.
    GPathName GetRootName() const;
    GString GetCrossPlatformRootNameString() const;
    // "/" when the path has a root directory, else empty.
    GPathName GetRootDirectory() const;
    GString GetCrossPlatformRootDirectoryString() const;
    // The root prefix: root name and root directory ('C:/', '//server/', "/").
    GPathName GetRootPath() const;
    // The text after the root prefix.
    GPathName GetRelativePath() const;
    // Replace the root name or the root prefix by the other path's text.
    void SetRootName(const GPathName& inRootName);
    void SetRootPath(const GPathName& inRootPath);

    // ---- Leaf, branch, extension ------------------------------------------------------

    // The leaf (native form); empty when the path has none ('C:/', '//srv').
    GString GetLeaf() const;
    // The leaf up to its last '.' unless that '.' is its first character.
    GString GetLeafWithoutExtension() const;
    // The text after the leaf's last '.', when that '.' is neither its first
    // nor its last character: 'a.tar.gz' gives "gz", ".profile" nothing.
    GString GetExtension() const;
    bool HasLeaf() const;
    bool HasExtension() const;
    bool HasBranch() const;
    // The path without its leaf: 'C:/a/b' gives 'C:/a', 'C:/a' 'C:/', "C:a"
    // "C:", '//server/share' '//server/', "a" an empty path.
    GPathName GetBranch() const;
    // The path up to its last '/' ('C:/a/b' gives 'C:/a', "a" an empty path).
    GPathName GetMachOBranch() const;
    // A new leaf (given in native form), appended to a path without leaf.
    void ReplaceLeaf(const GString& inLeaf);
    // A new leaf name keeping the extension.
    void ReplaceLeafWithoutExtension(const GString& inName);
    // A new extension (without its dot): 'C:/x/report' with "pdf" gives
    // 'C:/x/report.pdf'; ".profile" with "txt" gives ".profile.txt". A path
    // without leaf does not change.
    void ReplaceExtension(const GString& inExtension);

    // ---- Relations and joining ---------------------------------------------------------

    bool operator==(const GPathName& inOther) const { return Equals(inOther); }
    bool operator!=(const GPathName& inOther) const { return !Equals(inOther); }
    // Whether the path is inPrefix or lies below it: 'C:/a/b' starts with
    // 'C:/a', 'C:/ab' does not.
    bool StartsWith(const GPathName& inPrefix) const;
    // The number of components after the root prefix ('C:/a/b' 2, 'C:/' 0).
    // A trailing empty component ('C://') counts as one.
    int32_t GetNumberOfComponents() const;
    // The relative path that leads from the folder inBase to this path:
    // 'C:/x/y/z' from 'C:/x/w' is '../y/z'. Throws 40067 when either path has
    // neither root name nor root directory, 40033 when the root names differ.
    GPathName GetRelativePathFrom(const GPathName& inBase) const;
    // Appends the other path; throws 40066 when it is not relative.
    GPathName& operator/=(const GPathName& inOther);

    // ---- The conversions of the path's virtual table ---------------------------------

    void ConvertPortableToWin32(const GString& inPortable, GString& outNative) const override;
    void ConvertWin32ToPortable(const GString& inNative, GString& outPortable) const override;
    virtual void ConvertPortableToMachO(const GString& inPortable, GString& outMachO) const;
    virtual void ConvertMachOToPortable(const GString& inMachO, GString& outPortable) const;
    virtual void ConvertPortableToCFM(const GString& inPortable, GString& outCFM) const;
    virtual void ConvertCFMToPortable(const GString& inCFM, GString& outPortable) const;
    virtual void ConvertPortableToUNIX(const GString& inPortable, GString& outUNIX) const;
    virtual void ConvertUNIXToPortable(const GString& inUNIX, GString& outPortable) const;
    // The normalised form of a text (the text of GPathName(inText)).
    virtual GString GetNormalizedPortablePathFrom(const GString& inText) const;
    // Stores the text as it is, without normalising.
    virtual void SetPortablePath(const GString& inText) const;

private:
    // Normalises the stored text; a text that does not change keeps its form.
    void Normalize() const;
    // Adds the text after a '/' (unless the path ends in one) and sets the
    // whole; on an empty path the text alone is set; an empty text does
    // nothing.
    void Append(const GString& inText);
    // The first inPosition characters as a path (see GetBranch).
    GPathName GetPartialPath(int32_t inPosition) const;
    // Accepts every text.
    void CheckCrossPlatformString(const GString& inText) const;
    // A path of the units, normalised.
    static GPathName FromUnits(const std::u16string& inUnits);

    mutable GString fPath;  // the portable text
};

// The join of two paths; throws 40066 when the right side is not relative.
GPathName operator/(const GPathName& inLeft, const GPathName& inRight);

// Brackets a scope in which a path may cache file-system information; Windows
// caches nothing, so it only holds the path.
class GPathNameCacheEnabler {
public:
    explicit GPathNameCacheEnabler(const GPathName& inPath) : fPath(&inPath) {}
    ~GPathNameCacheEnabler() {}

    GPathNameCacheEnabler(const GPathNameCacheEnabler&) = delete;
    GPathNameCacheEnabler& operator=(const GPathNameCacheEnabler&) = delete;

private:
    const GPathName* fPath;  // not owned
};

// Part of the exported interface; checks nothing.
void CheckCondition(bool inCondition);

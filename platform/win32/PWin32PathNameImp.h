// The Windows half of the path value GPathName.
//
// It reads the portable text that the path stores ('/'-separated, see
// GPathName) and answers the Windows questions about it: the length of the
// root name (a drive "C:", a server '//server', a volume "Data:"), whether a
// root directory follows, where the leaf starts, whether the path is relative,
// equality and hash ignoring case. It replaces root names and root prefixes,
// produces the native form (backslashes) and the API form that every Windows
// file call takes (the native form with the long-path prefix "\\?\" or
// "\\?\UNC" from 247 characters on), and converts to and from UNC names of the
// local machine's drives ('C:/dir' on computer PC1 is '\\PC1\C$\dir').
//
// Measurements count UTF-16 units of the portable text and accept every text,
// the empty one included. The class has no data of its own.
#pragma once

#include <cstdint>
#include <string>

class GString;

class PWin32PathNameImp {
public:
    virtual ~PWin32PathNameImp();

    // ---- The pure operations GPathName implements -------------------------

    // Stores the text and normalises it.
    virtual void SetCrossPlatformString(const GString& inText) = 0;
    // The stored portable text.
    virtual const GString& GetPortablePath() const = 0;
    // Portable to native (every '/' becomes '\'; no prefix is added).
    virtual void ConvertPortableToWin32(const GString& inPortable, GString& outNative) const = 0;
    // Native to portable: a leading "\\?\" is dropped ("\\?\UNC" becomes a
    // single '\'), then every '\' becomes '/'. Not normalised here.
    virtual void ConvertWin32ToPortable(const GString& inNative, GString& outPortable) const = 0;

    // ---- Roots and kind ------------------------------------------------------

    // A drive ("C:", any first character), a server root ('//server') or a
    // volume (a text ending in ':'). "//" alone has a root name of length 0.
    bool HasRootName() const;
    // A '/' after the root name, or a '/' at the start of a path without one.
    bool HasRootDirectory() const;
    // No root name: "/a" and 'a/b' are relative, "C:a" and "Data:" are not.
    bool IsRelative() const { return !HasRootName(); }

    // ---- Equality -------------------------------------------------------------

    // The portable texts are equal ignoring case.
    bool Equals(const PWin32PathNameImp& inOther) const;
    // The hash of the lower-cased portable text: equal paths hash alike.
    uint32_t GetHash() const;

    // ---- Replacing roots --------------------------------------------------------

    // The root name replaced by inRootName; the result is set (and normalised)
    // through SetCrossPlatformString.
    void SetCrossPlatformRootNameString(const GString& inRootName);
    // The root prefix (root name and root directory) replaced by inRootPath;
    // a '/' joins a root path that ends in neither ':' nor '/' to the rest:
    // 'C:/a/b' with "D:" gives 'D:a/b', with '//srv/x' '//srv/x/a/b'.
    void SetCrossPlatformRootPathString(const GString& inRootPath);

    // ---- Native, API and UNC forms ------------------------------------------------

    // The native conversions of the path's own virtual table, on any text.
    void ConvertPortableToNative(const GString& inPortable, GString& outNative) const;
    void ConvertNativeToPortable(const GString& inNative, GString& outPortable) const;

    // The text every Windows call that takes a path gets: the native form,
    // with "\\?\" in front of a drive path ("\\?\C:\...") and "\\?\UNC" in
    // place of the first backslash of a server path ("\\?\UNC\server\...")
    // when the native text has 247 characters or more. Relative paths are
    // handed on as they are: the prefix would make them invalid names.
    GString GetWin32APIPathString() const;

    // Portable to UNC: a server path only changes its separators; a path on
    // a fixed drive becomes the drive's administrative share on this
    // computer ('C:/dir' on PC1: '\\PC1\C$\dir'); any other path gets the
    // network's universal name (a drive connected to a share). Throws the
    // system error (40073) when the network has no name for it or the
    // computer name cannot be read.
    static void ConvertPortableToUNCSpec(const GString& inPortable, GString& outUNC);
    // UNC to portable: the separators become '/', and an administrative share
    // of this computer becomes its drive again ('\\PC1\C$\dir' gives 'C:/dir',
    // '\\pc1\d$' "d:"). Never fails: without a computer name only the
    // separators change.
    static void ConvertUNCSpecToPortable(const GString& inUNC, GString& outPortable);

    // ---- Device-independent form (volume as the first slash-separated part) ---

    // 'C:/dir' gives '/C/dir', '//srv/share' '/srv/share', "/a" "//a", the
    // empty text "./", ".." "../"; a relative text stays as it is.
    static void ConvertPortableToDISpec(const GString& inPortable, GString& outDI);
    // The inverse of ConvertPortableToDISpec.
    static void ConvertDISpecToPortable(const GString& inDI, GString& outPortable);

    // ---- Caching (Windows keeps none) ------------------------------------------

    void RemoveFSRef() const {}
    void StartCaching() const {}
    void StopCaching() const {}

protected:
    PWin32PathNameImp() = default;
    PWin32PathNameImp(const PWin32PathNameImp&) = default;
    PWin32PathNameImp& operator=(const PWin32PathNameImp&) = default;

    // Characters of the root name: 'C:/a' and "C:" 2, '//srv/share' and
    // '//srv' 5, "Data:" 5; "//", "Data:x", "/a" and "a" 0.
    int32_t GetRootNameLength() const;
    // 1 with a root directory, else 0.
    int32_t GetRootDirectoryLength() const;
    // Root-name length + root-directory length: where the relative part starts.
    int32_t GetStartPositionRelativePath() const;
    // First unit of the leaf (the text after the last '/', or after the last
    // ':' when there is no '/'), or -1 when there is none: 'C:/', "C:",
    // '//server' and texts ending in '/' have no leaf.
    int32_t GetLeafStartPosition() const;

    // The same measurements of any portable text.
    static int32_t RootNameLengthOf(const std::u16string& inText);
    static bool HasRootNameOf(const std::u16string& inText);
    static bool HasRootDirectoryOf(const std::u16string& inText);
    static int32_t LeafStartPositionOf(const std::u16string& inText);

    // The volume names of the colon-separated and slash-separated forms: on
    // Windows a volume keeps its text.
    static GString GetMachOVolumeName(const GString& inVolume);
    static GString GetCFMVolumeName(const GString& inVolume);

    // The stored portable text as UTF-16 units.
    std::u16string GetPortableUnits() const;
};

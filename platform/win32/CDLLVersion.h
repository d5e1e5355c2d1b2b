// CDLLVersion: the major, minor and build numbers of a program or library
// file, read from its version resource: from the "FileVersion" text when that
// holds three numbers separated by "." or by ",", else from the fixed version
// information.
//
// Files are given as UTF-16, NUL-terminated texts (a path's API form). A name
// is looked for in the Windows folder, the system folder and the current
// folder, then as given, so an absolute path is read in the last attempt.
//
// Nothing here throws; every failure is a false or null result. The header
// keeps Windows out: its texts are UTF-16 units (char16_t is char16_t).
#pragma once

#include <cstdint>

class GPathName;

class CDLLVersion {
public:
    // The room of a path buffer, in characters with the NUL.
    static const int32_t cPathBufferLength = 32766;
    // The room of the version text's buffer, in characters with the NUL.
    static const int32_t cVersionStringLength = 256;

    // Reads the file's numbers (GetFileVersion); 0, 0, 0 when they cannot be
    // read.
    explicit CDLLVersion(const char16_t* inFileName);
    // The same for the API form of the path.
    explicit CDLLVersion(const GPathName& inFile);
    virtual ~CDLLVersion();

    int32_t GetMajorVersion() const { return fMajor; }
    int32_t GetMinorVersion() const { return fMinor; }
    int32_t GetBuildNumber() const { return fBuild; }
    // Whether the numbers were read.
    bool IsValid() const { return fValid; }

    // Searches the file in the four places in turn (folder index 0 Windows,
    // 1 system, 2 current folder, 3 the name as given) and reads the numbers
    // of the first that has them. False after the fourth attempt failed; the
    // out numbers may then hold values of a failed attempt.
    static bool GetFileVersion(const char16_t* inFileName, int32_t& outMajor, int32_t& outMinor, int32_t& outBuild);
    static bool GetFileVersion(const GPathName& inFile, int32_t& outMajor, int32_t& outMinor, int32_t& outBuild);

    // Places the name in ioPath (a buffer of cPathBufferLength characters) in
    // the search folder of the index (MakeSearchPath) and reads the numbers:
    // from the "FileVersion" text split at ".", else at ",", else from the
    // fixed version information.
    static bool GetFileVersionInFolder(char16_t* ioPath, int32_t inFolderIndex, int32_t& outMajor, int32_t& outMinor,
                                       int32_t& outBuild);

    // The file's "FileVersion" text: of the one translation the file lists,
    // else of the user's default language with the Unicode code page 04B0.
    // At most 255 characters of a text shorter than 256, 249 of a longer one.
    // The text is in a buffer of the calling thread that the next call on
    // that thread overwrites (freed when the thread ends); null when the text
    // cannot be read or the buffer cannot be made.
    static const char16_t* GetFileVersionString(const char16_t* inPath);

    // The numbers of the fixed version information: the high and low words of
    // the file version's most significant double word, and the high word of
    // its least significant one.
    static bool GetFixedFileVersion(const char16_t* inPath, int32_t& outMajor, int32_t& outMinor, int32_t& outBuild);

    // Prefixes the name in ioPath (a buffer of cPathBufferLength characters)
    // with the folder of the index and "\": 0 the Windows folder, 1 the system
    // folder, 2 the current folder; 3 leaves the name as it is. False, with
    // the buffer unchanged, when the folder cannot be read, the joined path
    // does not fit, or the index is none of these.
    static bool MakeSearchPath(char16_t* ioPath, int32_t inFolderIndex);

    // Three numbers from a text whose parts are separated by "." (or ","):
    // empty parts are skipped, each part reads as a decimal integer after
    // leading white space and a sign, up to the first other character; a
    // fourth and further part is ignored. False when fewer than three parts
    // are found; the numbers of the parts found are stored all the same.
    static bool ParseVersionWithPeriods(const char16_t* inText, int32_t& outMajor, int32_t& outMinor,
                                        int32_t& outBuild);
    static bool ParseVersionWithCommas(const char16_t* inText, int32_t& outMajor, int32_t& outMinor, int32_t& outBuild);

private:
    int32_t fMajor;
    int32_t fMinor;
    int32_t fBuild;
    bool fValid;
};

// GStringPoolSupport: fills the string pools (GStringPool).
//
// Registers the compiled-in string tables of the modules, keeps the folder of
// a product's string files so that a language's files are read when that
// language is first asked for, tells string files by their names, matches
// the available languages against a list of locales, converts language ids to
// IETF tags and finds an encoding by the name a string table gives.
//
// Everything is static and unlocked, like the pools.
#pragma once

#include <cstdint>

#include "core/GBuffer.h"
#include "core/GString.h"
#include "core/GTable.h"
#include "platform/GPathName.h"

class GEncoding;

// One row of a compiled-in string table: an id (-1: the previous row's id
// plus one) and a NUL-terminated text.
struct GStringPoolDataStruct {
    int32_t fID;
    const char* fString;
};

class GStringPoolSupport {
public:
    // A product's folder of string files, as the pools read it on demand. The
    // string-file reading supplies the implementation (the folder, the file
    // name prefix and the version rule, checked with IsStringFile).
    class StringFileFolder {
    public:
        virtual ~StringFileFolder();
        // Parses every string file of the folder that belongs to the
        // language (an empty language: every string file), each filling the
        // table of the language its header names; returns how many files
        // were parsed. Errors reading a file pass to the caller; files parsed
        // before keep their strings.
        virtual int32_t ReadStringFiles(const GString& inLanguage) = 0;
        // Appends the language of every string file of the folder, once per
        // file.
        virtual void GetLanguages(GTable<GString>& ioLanguages) = 0;
    };

    // Nothing to set up.
    static void Initialize();
    // Forgets the recorded string-file folder.
    static void Finalize();

    // Registers a compiled-in table: inCount rows go into the table of the
    // language (its bytes read in the named encoding; the table is created
    // when missing) as default strings, so a text an id already has (from a
    // string file or an earlier table) stays. A row id of -1 is the previous
    // row's id plus one, the id before the first row counting as -1. Texts
    // are hexadecimal digits when inHex is true (decoded, then backslash t
    // and backslash n become TAB and the platform line end); otherwise every
    // CR, LF and CR LF becomes the platform line end.
    //
    // The encoding is looked up with GetEncoding. Under a name it does not
    // know, the texts are registered with a null encoding and taken as ASCII
    // bytes. Invalid hexadecimal digits throw GSimpleException 2452 before
    // the row is stored.
    static void AddStringPoolData(const GBuffer& inLanguage, const char* inEncodingName,
                                  const GStringPoolDataStruct* inRows, int32_t inCount, bool inHex);

    // Records a product's folder of string files (the folder, the file-name
    // prefix and the version rule of IsStringFile): the pools read a
    // language's files from it when that language is first asked for.
    // Nothing is read here.
    static void ReadStringFiles(const GPathName& inFolder, const GString& inPrefix, int32_t inMinimum,
                                int32_t inMaximum, int32_t inVersionLength);
    // Parses every string file of the folder that IsStringFile accepts for
    // the language (an empty language: every string file of the product), in
    // the order of their names, each with a GStringFileReader. Returns how
    // many were parsed; 0 for an empty path or a missing folder. Errors
    // reading a file pass to the caller; files parsed before keep their
    // strings.
    static int32_t ReadStringFiles(const GPathName& inFolder, const GString& inPrefix, int32_t inMinimum,
                                   int32_t inMaximum, int32_t inVersionLength, const GString& inLanguage);
    // When the folder holds a wild-card file (extension "lng", name starting
    // with "wc", both in any case), reads every string file of the product
    // and then every "WC" file at once; otherwise records the folder as the
    // five-argument ReadStringFiles does.
    static void ReadStringFilesAndWildCardFiles(const GPathName& inFolder, const GString& inPrefix,
                                                int32_t inMinimum, int32_t inMaximum, int32_t inVersionLength);
    // The recorded folder, prefix and version rule; false when none is
    // recorded (or the recorded folder is no product folder).
    static bool GetDefaultStringFileParams(GPathName& outFolder, GString& outPrefix, int32_t& outMinimum,
                                           int32_t& outMaximum, int32_t& outVersionLength);
    // The string files of the folder that IsStringFile accepts, sorted by
    // name: where two files give the same id a text, the later one's wins,
    // and the order must not depend on how the file system lists them.
    static GTable<GPathName> ListStringFiles(const GPathName& inFolder, const GString& inPrefix, int32_t inMinimum,
                                             int32_t inMaximum, int32_t inVersionLength, const GString& inLanguage);
    // IsStringFileName of the path's leaf and extension.
    static bool IsStringFile(const GPathName& inPath, const GString& inPrefix, int32_t inMinimum, int32_t inMaximum,
                             int32_t inVersionLength, const GString& inLanguage = GString());

    // Records the folder whose string files are read on demand (owned; the
    // folder recorded before is deleted; null forgets it). Nothing is read.
    static void SetDefaultStringFileFolder(StringFileFolder* inFolder);
    // Parses the recorded folder's string files of the language; the count
    // of files parsed, 0 when no folder is recorded.
    static int32_t ReadDefaultStringFile(const GString& inLanguage);
    // Empties the table, then lists the language of every string file of the
    // recorded folder (a language with several files occurs several times).
    static void GetDefaultAvailableLanguages(GTable<GString>& outLanguages);
    // Picks, for the first locale (such as "de-CH", compared ignoring case)
    // that matches any of the available languages ("enUS" always counting as
    // one): the language whose IETF tag equals the locale, else the first
    // whose tag begins with the locale's first two characters. False, and
    // the out language untouched, when no locale matches.
    static bool GetBestMatchingDefaultAvailableLanguageForLocales(const GTable<GString>& inLocales,
                                                                  GString& outLanguage);

    // The name rule of string files, given the name's parts: the extension
    // must be "LNG" in any case; the leaf without extension, upper-cased,
    // must be ASCII, start with the prefix exactly as given (so a prefix with
    // lower-case letters never matches), contain the language upper-cased
    // anywhere (an empty language always matches) and be at least as long as
    // the prefix, the language and the version together; the inVersionLength
    // characters after the prefix, read by their leading digits (none: 0),
    // must lie between inMinimum and inMaximum.
    static bool IsStringFileName(const GString& inLeafWithoutExtension, const GString& inExtension,
                                 const GString& inPrefix, int32_t inMinimum, int32_t inMaximum,
                                 int32_t inVersionLength, const GString& inLanguage);

    // "zhCN" gives "zh-Hans", "zhTW" "zh-Hant"; other ids get "-" after their
    // second character ("enUS" gives "en-US").
    static GString ToIETF(const GString& inLanguage);

    // The encoding of a string-table header name, exactly and case-
    // sensitively: "WinAnsiEncoding", "MacRomanEncoding", "UnicodeEncoding",
    // "ShiftJISEncoding" and "UTF8Encoding"; null for any other name (and for
    // an encoding that is not installed).
    static GEncoding* GetEncoding(const GBuffer& inName);
    // The header name GetEncoding knows the encoding by; empty for any other
    // encoding (and for null).
    static GBuffer GetEncodingName(const GEncoding* inEncoding);

    // The prefix of the names of string files written for translators.
    static void SetProductPrefix(const GString& inPrefix);

    static void CloseStringPools();
    static void OpenStringPools();

    // ---- Dumping the pools as string files, for translators ----------------

    // The control file "OrlavexStringFiles.prefs" in the folder of the
    // running executable; whether it exists.
    static bool NeedToWriteStringFiles(GPathName& outControlFile);
    // When the control file exists: writes every table of the pools as string
    // files below its "General"/"OutputFolder" (stored there as the control
    // file's own folder when empty), in the folder "StringFiles/strings from
    // run <run name> UTC_<DDMMYYYY>_<HHMM>_<process id>", and closes the
    // pools. A GSimpleException ends the dump silently; other exceptions
    // pass.
    static void WriteStringFiles(const GString& inRunName);

    static bool sDefaultStringFileParamsSet;
    static GString sProductPrefix;
    static bool sStringPoolsClosed;

private:
    // One entry of a table being dumped.
    struct SortElement {
        const GEncoding* fEncoding;  // not owned, may be null
        int32_t fID;
        GString fText;
    };
    // Writes each language's entries as string files into the folder, one
    // file per run of entries of one encoding: "<product prefix>__StringFile_
    // <language>_<n>.lng". File errors pass to the caller.
    static void WriteStringFiles(const GPathName& inFolder);
    // Encodings in a fixed order (none first, then by the name the file
    // header gives them), then ids ascending.
    static bool CompareStringData(const SortElement& inFirst, const SortElement& inSecond);
    // Writes one run of entries as a string file.
    static void WriteStringFile(const GPathName& inFile, const GString& inLanguage, const SortElement* inFirst,
                                const SortElement* inEnd);

    static StringFileFolder* sDefaultStringFileFolder;  // owned
};

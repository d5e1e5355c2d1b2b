// GTrace: the process-wide diagnostic log. It is silent unless its settings
// file exists: "<module leaf>.tpr" in the debug folder ("OrlavexDebug" in the
// temporary folder), where the module is special path -6. The settings file
// is a preference list read at construction:
//
//   #BEGINPREFS
//   "Defaults"
//   #BEGINDICT
//   "LogAssert" "true"
//   #ENDDICT
//   "NetDE"
//   #BEGINDICT
//   "Log" "0"
//   #ENDDICT
//   #ENDPREFS
//
// The group "Defaults" sets the flags below; every other group is a category
// with the keys "Log" and "Assert". A category's kind comes from the last two
// bytes of its name: "AS" assertion (1), "DE" detail (2), anything else
// ordinary (0); a category without group follows the flags of its kind.
//
// Logged entries go to "<module leaf>.tra" in the debug folder (or
// "<module leaf> (n).tra" when that one is in use by another process, or
// always with "AlwaysUseNewFile"), opened at the first entry. An entry is a
// line feed, the indent text once per level, the prefix, the category, a
// space, optionally the location ("X.cpp:120@F") and a space, optionally the
// local time ("hh:mm:ss") and a space, then the text; all as bytes in the
// platform encoding.
//
// A lock count guards against re-entry (entries made while the trace itself
// runs are dropped), not against threads: the trace is used from the host's
// thread only.
#pragma once

#include <cstdint>

#include "core/GAutoPtr.h"
#include "core/GBuffer.h"
#include "core/GDict.h"
#include "core/GTraceCodeLocation.h"

class GCallbackAssert;
class GInStream;
class GOutStream;
class GPathName;
class GString;

class GTrace {
public:
    // The kind of a category.
    enum CatType {
        cCatOrdinary = 0,
        cCatAssert = 1,  // name ends in "AS"
        cCatDetail = 2,  // name ends in "DE"
    };

    // Bits of a category's flags word.
    enum {
        cCategoryLog = 1,
        cCategoryAlert = 2,
    };

    // The installed trace, or null.
    static GTrace* GetInstance() { return sInstance; }
    // Deletes the installed trace (if any), then installs the given one
    // (may be null).
    static void SetInstance(GTrace* inTrace);

    // Defaults, no output stream yet; then the settings file is read.
    GTrace();
    // The same, writing to the given stream (taking it over, and owning it
    // when the pointer owned it) instead of opening the trace file.
    explicit GTrace(const GAutoPtr<GOutStream>& inStream);
    // Deletes an owned assertion callback and an owned stream (closing the
    // trace file).
    ~GTrace();

    GTrace(const GTrace&) = delete;
    GTrace& operator=(const GTrace&) = delete;

    // Whether entries of the category are logged: the category's own flag
    // when the settings name it, else the flag of its kind ("Log",
    // "LogAssert", "LogDetail").
    bool GetNeedsLogging(const GBuffer& inCategory) const;
    // Whether the category asks for an alert: its own flag, else "AssertOnLog",
    // "AssertOnAssert" or "AssertOnDetail" by kind. The trace itself shows
    // no alert.
    bool GetAlertOnLog(const GBuffer& inCategory) const;

    // An assertion entry under the category "AssertAS" when a trace is
    // installed and that category is logged. Errors of opening the trace
    // file (after more than 10 attempts) reach the caller.
    static void TraceAssert(const char* inText, const GCodeLocation& inLocation);
    // An ordinary entry of the category when a trace is installed and the
    // category is logged: lock, check, remember whether it was logged, write.
    static void Trace(const char* inCategory, const GCodeLocation& inLocation, const char* inText);
    static void Trace(const GBuffer& inCategory, const GCodeLocation& inLocation, const GBuffer& inText);

    // Appends up to inCount bytes of the stream's data (read from a clone,
    // so the stream's position stays) after the last entry, when that entry
    // was logged. Nothing when the stream gives no clone.
    void TraceStreamData(GInStream* inStream, int32_t inCount);

    void AddIndent() { ++fIndentLevel; }
    void RemoveIndent() { --fIndentLevel; }
    void SetLastLogged(bool inLogged) { fLastLogged = inLogged; }
    bool GetLastLogged() const { return fLastLogged; }

    // Takes the callback when it differs from the held one (deleting the
    // held one when owned); the held callback is owned afterwards in every
    // case.
    void SetAssertCallback(GCallbackAssert* inCallback);
    GCallbackAssert* GetAssertCallback() const { return fAssertCallback; }

    // The kind of a category name; names shorter than two bytes are ordinary.
    static CatType GetCatType(const GBuffer& inCategory);

private:
    friend class GTraceLock;
    friend class GTraceBlock;

    // Releases the lock taken with Enter at the end of a scope.
    struct GTraceLeaveGuard {
        GTrace* fTrace;
        ~GTraceLeaveGuard() { fTrace->Leave(); }
    };

    static void GetBufferFromData(const char* inText, GBuffer& outBuffer);
    static void GetBufferFromData(const GBuffer& inBytes, GBuffer& outBuffer);
    // Appends the leaf of the file, ":" and the line, and "@" and the
    // function when there is one.
    static void ComposeLocation(const GCodeLocation& inLocation, GBuffer& ioText);
    // Writes one entry and flushes.
    void TraceSelf(const GBuffer& inCategory, const GCodeLocation& inLocation, const GBuffer& inText);
    // Checks and writes an entry unless the lock is held.
    void TraceIfNeeded(const GBuffer& inCategory, const GCodeLocation& inLocation, const GBuffer& inText);
    // The output stream; the trace file is opened on first use.
    GOutStream& GetStream();
    // The trace file's path without numbering, and its leaf without extension.
    static void GetTraceFilePath(const char* inExtension, GPathName& outPath);
    void ReadSettings();
    void ReadPrefs(const GPathName& inPath);
    void SetDefaultBool(const GDict<GString, GString>& inGroup, const GBuffer& inKey, bool& ioSetting);
    void SetDefaultBuffer(const GDict<GString, GString>& inGroup, const GBuffer& inKey, GBuffer& ioSetting);
    static void ShowAssert(const char* inText, const GCodeLocation& inLocation);
    bool Enter() { return fLockCount++ == 0; }
    void Leave() { --fLockCount; }

    GAutoPtr<GOutStream> fStream;
    GDict<GBuffer, int32_t> fCategories;  // category name to cCategoryLog | cCategoryAlert
    bool fLog;
    bool fLogAssert;
    bool fLogDetail;
    bool fAssertOnLog;
    bool fAssertOnAssert;
    bool fAssertOnDetail;
    bool fAlwaysUseNewFile;
    GBuffer fIndent;
    GBuffer fPrefix;
    bool fLogLocation;
    bool fLogTime;
    int32_t fIndentLevel;
    int32_t fLockCount;
    bool fLastLogged;
    bool fOwnsAssertCallback;
    GCallbackAssert* fAssertCallback;

    static GTrace* sInstance;
};

// GTraceLock: takes the installed trace's re-entrancy lock for its scope.
// GetIsOK is true when this lock was the first one taken; only then may the
// holder write. Without an installed trace nothing is taken and GetIsOK is
// false.
class GTraceLock {
public:
    GTraceLock();
    ~GTraceLock();
    GTraceLock(const GTraceLock&) = delete;
    GTraceLock& operator=(const GTraceLock&) = delete;

    bool GetIsOK() const { return fIsOK; }

private:
    GTrace* fTrace;
    bool fIsOK;
};

// GTraceBlock: a traced block. When a trace is installed, the start writes
// "Beginning:" and the text under the category (when it is logged) and adds
// one indent level, so entries inside the block are indented; the end
// removes the level and writes "Ending:" and the text. Entries a block cannot
// write (the trace file cannot be opened) are dropped, so tracing a block
// never breaks the block's own code.
class GTraceBlock {
public:
    GTraceBlock(const char* inCategory, const char* inText, const GCodeLocation& inLocation);
    GTraceBlock(const GBuffer& inCategory, const GBuffer& inText, const GCodeLocation& inLocation);
    ~GTraceBlock();
    GTraceBlock(const GTraceBlock&) = delete;
    GTraceBlock& operator=(const GTraceBlock&) = delete;

private:
    void Begin();

    GBuffer fCategory;
    GBuffer fText;
    GCodeLocation fLocation;
    GTrace* fTrace;  // the trace whose level was raised; null when none was installed
};

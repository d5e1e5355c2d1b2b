// PRegistryKey: the framework's handle on one key of the Windows registry.
//
// A key is named by a root (a predefined root such as HKEY_LOCAL_MACHINE, or
// the open handle of a parent key), a backslash-separated path below it and
// an access mask (KEY_READ unless given). It opens (or creates) the key, reads
// values as integers, bytes, texts or typed PRegistryData objects, writes
// values, and enumerates its sub-keys and values.
//
// Names of keys and values go to the system in 8-bit form (the bytes of
// GStringSupport::GetBuffer with the default candidate encodings) through the
// ANSI registry functions; only Create and the enumerations use the UTF-16
// functions. 8-bit texts read back are given their encoding by
// GStringSupport::AssignEncoding over sAllowedEncodings.
//
// Nothing here throws for a registry failure: every failure is a false or
// null result, and the status keeps the error of the last open or create.
// One key is used by one thread at a time; distinct keys are independent.
#pragma once

#include <cstdint>

#include <windows.h>

#include "core/GBuffer.h"
#include "core/GString.h"
#include "core/GTable.h"

class GEncoding;
class PEnumerateRegistryKey;
class PEnumerateValue;
class PRegistryData;

class PRegistryKey {
public:
    // The status of a key that is not open: before any attempt and after
    // closing (ERROR_NOT_READY).
    static const int32_t cNotOpen = 21;

    // Not open, access KEY_READ.
    PRegistryKey();
    // Opens the key at the path below the root.
    PRegistryKey(HKEY inRoot, const GString& inPath, uint32_t inAccess = KEY_READ);
    // Opens the sub-key at the path below the parent key; the parent must be
    // open (its handle is the root) and stay open while this key is copied
    // or set from.
    PRegistryKey(const PRegistryKey& inParent, const GString& inPath, uint32_t inAccess = KEY_READ);
    // The same root, path and access, with a handle of its own.
    PRegistryKey(const PRegistryKey& inOther);
    // Ends both enumerations and closes the key.
    ~PRegistryKey();

    // Both end the enumerations and close this key, take the other key's
    // root, path and access and open them. Set returns whether the key is
    // open.
    PRegistryKey& operator=(const PRegistryKey& inOther);
    bool Set(const PRegistryKey& inOther);

    // Whether the key is open (the status is 0).
    bool Exists() const;
    // The Windows error of the last open or create; 0 while open, 21 while
    // never opened or closed.
    int32_t GetStatus() const { return fStatus; }
    // The open handle; null while the key is not open.
    HKEY GetHandle() const { return fKey; }
    // The path below the root.
    const GString& GetPath() const { return fPath; }

    // Creates the key (and missing keys above it) or opens it when it exists;
    // true at once when the key is open already. An empty class name passes
    // none.
    bool Create(const GString& inClassName = GString(), int32_t inOptions = REG_OPTION_NON_VOLATILE,
                SECURITY_ATTRIBUTES* inSecurity = nullptr);

    // ---- Reading: false or null while the key is not open ------------------

    // At most 4 bytes; true only for a REG_DWORD value read successfully.
    // outValue is set only then.
    bool QueryInt32(const GString& inName, int32_t& outValue);
    // At most ioSize bytes (outData is given that length first). On success
    // outData and ioSize hold the value's bytes and size and outType its
    // type. On failure outData is empty and ioSize holds what the system
    // reported (the size needed when the value did not fit).
    bool QueryBuffer(const GString& inName, GBuffer& outData, uint32_t& ioSize, uint32_t& outType);
    // At most inLimit bytes; trailing zero bytes are dropped and the text is
    // given its encoding by AssignEncoding over sAllowedEncodings; outType
    // receives the value's type (a caller that wants a string checks it). On
    // failure, also for a value longer than the limit, the text is empty.
    bool QueryString(const GString& inName, GString& outText, uint32_t inLimit, uint32_t& outType);
    // The value as a typed object owned by the caller; null when the value
    // does not exist, cannot be read or has a type without a PRegistryData
    // class.
    PRegistryData* Query(const GString& inName);

    // ---- Writing: false while the key is not open ---------------------------

    // A REG_DWORD of 4 bytes.
    bool SetInt32(const GString& inName, int32_t inValue);
    bool SetBuffer(const GString& inName, const GBuffer& inData, uint32_t inType);
    // The text's 8-bit bytes, without a terminating NUL, under the type;
    // false for a text the ANSI code page cannot hold.
    bool SetString(const GString& inName, const GString& inText, uint32_t inType);

    // ---- Enumerating ----------------------------------------------------------

    // Starts a new sub-key enumeration at index 0 (ending a running one); the
    // child keys open with inChildAccess. False while the key is not open.
    bool BeginEnumerateRegistryKey(uint32_t inChildAccess = KEY_READ);
    // Sets outChild to the next sub-key (opened with a handle of its own) and
    // returns true; false at the end, on an error and on every later call
    // until the next Begin.
    bool NextRegistryKey(PRegistryKey& outChild);
    void EndEnumerateRegistryKey();

    // Starts a new value enumeration at index 0 (ending a running one). False
    // while the key is not open.
    bool BeginEnumerateValue();
    // The next value as a typed object owned by the caller, with its name in
    // outName; null (outName empty) at the end, on an error and on every later
    // call until the next Begin, and also for a value whose type has no
    // PRegistryData class (that value is passed over all the same).
    PRegistryData* NextValue(GString& outName);
    void EndEnumerateValue();

    // The candidate encodings of 8-bit registry texts; empty: the defaults of
    // GStringSupport::AssignEncoding.
    static GTable<GEncoding*> sAllowedEncodings;

private:
    // Takes the root, path and access and opens them, then closes the handle
    // held so far (so a key can be set to a key below its own handle).
    void Reset(HKEY inRoot, const GString& inPath, uint32_t inAccess);
    void Open();
    void Close();
    // RegQueryValueExA: a null ioData asks for type and size only. True when
    // the system answered 0; ioSize and outType hold what it reported.
    bool QueryValue(const GString& inName, uint32_t& outType, unsigned char* ioData, uint32_t& ioSize);
    // RegSetValueExA.
    bool SetValue(const GString& inName, uint32_t inType, const unsigned char* inData, uint32_t inSize);
    // The text's 8-bit bytes for the ANSI functions; false when the system
    // would read these bytes as another text in the ANSI code page.
    static bool GetBuffer(const GString& inText, GBuffer& outBytes);
    // 8-bit bytes to text through AssignEncoding over sAllowedEncodings.
    static bool SetString(const GBuffer& inBytes, GString& outText);
    // Multi-string data (8-bit, or UTF-16 when it is at least 4 bytes long,
    // of even length and ends in four zero bytes) to its texts.
    static void SetStringTable(const GBuffer& inData, GTable<GString>& outTexts);

    HKEY fKey;          // null while not open
    HKEY fRoot;         // a predefined root or a parent's open handle
    GString fPath;      // below the root, backslash-separated
    uint32_t fAccess;   // REGSAM
    int32_t fStatus;    // the error of the last open or create; 21 while not open
    PEnumerateRegistryKey* fKeyEnumeration;  // owned; null when none runs
    PEnumerateValue* fValueEnumeration;      // owned; null when none runs
};

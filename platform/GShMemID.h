// The building blocks of the names of kernel objects shared between
// processes (named mutexes and paging-file mappings):
//
// - GIPPrefix: the fixed prefixes that tell an object's kind;
// - GShMemID: a validated identifier of ASCII letters, digits and "_", with
//   the numbered special identifiers from which the names of the process
//   tables and message queues are built.
//
// The names are shared with separately built programs (the printer-processor
// application opens the same objects), so they are produced byte for byte:
// identifiers join by plain concatenation, without separator.
#pragma once

#include <cstdint>

#include "core/GBuffer.h"

class GString;

class GIPPrefix {
public:
    enum ID {
        cDefault = 0,     // "OrvDef": defined, not used for any object
        cMutex = 1,       // "OrvMtx": named locks taken through GIPMutexLocker
        cSharedData = 2,  // "OrvShD": the mapping (data) of a shared-memory block
        cSharedLock = 3   // "OrvShL": the mutex (lock) of a shared-memory block
    };

    // The 6-character ASCII prefix of the kind (static text); the empty text
    // for a value outside the enumeration.
    static const char* GetPrefix(ID inID);

    GIPPrefix() = delete;
};

class GShMemID {
public:
    // A GBuffer moves by copying its bytes, so an identifier does too.
    static constexpr bool cBitwiseRelocatable = true;

    // The numbers of the special identifiers registered by Initialize.
    enum {
        cIDP = 1,           // "P": first part of every message-queue name
        cIDG = 2,           // "G": first part of the process-table names
        cIDM = 3,           // "M"
        cIDMQ = 101,        // "MQ": middle part of every message-queue name
        cIDPS = 102,        // "PS"
        cIDGIPC = 201,      // "GIPC": the process table of the normal manager
        cIDGIPCTest = 202   // "GIPCTest": the process table of the test manager
    };

    // The empty identifier.
    GShMemID() = default;
    // The bytes up to the first zero byte, validated: every byte must be an
    // ASCII letter, a digit or "_" (GSimpleException 40162 otherwise). The
    // empty text gives the empty identifier.
    GShMemID(const char* inText);
    GShMemID(const GBuffer& inText);
    // The text's ASCII bytes, validated as above; a text holding a character
    // outside ASCII throws 40162 too (no lossy conversion is accepted).
    GShMemID(const GString& inText);

    // Appends the other identifier (both are valid already).
    GShMemID& operator+=(const GShMemID& inOther);

    bool IsEmpty() const { return fID.IsEmpty(); }
    // The identifier's bytes, for composing kernel-object names.
    operator const GBuffer&() const { return fID; }
    const GBuffer& GetBuffer() const { return fID; }

    bool operator==(const GShMemID& inOther) const { return fID == inOther.fID; }
    bool operator!=(const GShMemID& inOther) const { return !(fID == inOther.fID); }

    // Registers the special identifiers, each under its number (replacing
    // one registered before). A step of the framework start-up.
    static void Initialize();
    // Removes every special identifier. A step of the framework shut-down.
    static void Finalize();
    // The identifier registered under the number; the empty identifier for a
    // number without one (never an error).
    static const GShMemID& GetSpecialID(int32_t inNumber);

private:
    friend GShMemID operator+(const GShMemID& inLeft, const GShMemID& inRight);

    // Validates the NUL-terminated text and only then takes it.
    void CheckAndInitialize(const char* inText);

    GBuffer fID;  // single-byte ASCII, no terminator counted
};

// The left identifier followed by the right one, validated like a
// constructor.
GShMemID operator+(const GShMemID& inLeft, const GShMemID& inRight);

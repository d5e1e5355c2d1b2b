// GName: an interned name. Each distinct run of bytes is stored once per
// process in one table, and a name holds only a pointer to that entry, so
// names compare and hash by the pointer and never look at their bytes again.
//
// Entries are made on first use of their bytes and are never changed, removed
// or freed while the process runs: reading a name needs no lock, and the
// pointers handed out (GetBuffer, the C text) stay valid for the process's
// life. Interning takes the table's own in-process lock, so names may be made
// on any thread.
//
// A name made from a C text borrows that text without copying it: the text
// must live as long as the process (a literal). An empty name (no entry) reads
// as an empty buffer and text, with hash 0; a name of zero bytes is a name
// like any other, with an entry of its own.
#pragma once

#include <cstdint>

#include "core/GBuffer.h"
#include "core/GDict.h"
#include "platform/GMutexLocker.h"

class GName {
public:
    // One interned name: the bytes, their hash and, fixed when the entry was
    // made, the NUL-terminated form of the bytes (so that reading the text
    // never writes into the shared buffer).
    struct NameData {
        GBuffer fBuffer;
        uint32_t fHash;
        const char* fText;
    };

    // The empty name: no entry.
    GName() : fData(nullptr) {}
    GName(const GBuffer& inBytes);
    // Borrows the NUL-terminated text (it must live as long as the process);
    // a null pointer gives the name of zero bytes.
    GName(const char* inText);

    // Interns the bytes: this name takes the entry of equal bytes, made now
    // when there is none. Re-setting the bytes the name already has changes
    // nothing and takes no lock.
    void SetBuffer(const GBuffer& inBytes);

    // The entry's bytes; an empty buffer for the empty name.
    const GBuffer& GetBuffer() const;
    // The entry's bytes as a NUL-terminated text; "" for the empty name.
    operator const char*() const { return fData != nullptr ? fData->fText : ""; }
    // The hash of the bytes (GBuffer::GetHash); 0 for the empty name.
    uint32_t GetHash() const { return fData != nullptr ? fData->fHash : 0; }

    // Equal names share one entry.
    bool operator==(const GName& inOther) const { return fData == inOther.fData; }
    bool operator!=(const GName& inOther) const { return fData != inOther.fData; }

private:
    friend class GNameTestAccess;

    // The process-wide table: the bytes of every entry mapped to the entry,
    // behind a recursive in-process lock.
    struct NamesDictWithMutex {
        GMutex fMutex;
        GDict<GBuffer, NameData*> fNameValues;
    };

    static GDict<GBuffer, NameData*>& GetNameValues();
    // Made at the first use (the initialisation of a local static is
    // thread-safe), destroyed when the process ends.
    static NamesDictWithMutex& GetNamesDictAndMutex();

    NameData* fData;  // null for the empty name
};

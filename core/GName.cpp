// Interning of names in the process-wide table.
#include "core/GName.h"

GName::GName(const GBuffer& inBytes) : fData(nullptr)
{
    SetBuffer(inBytes);
}

GName::GName(const char* inText) : fData(nullptr)
{
    // The text is borrowed, not copied: the entry made for it keeps pointing
    // at the caller's (static) bytes.
    GBuffer bytes;
    bytes.SetFromStatic(inText);
    SetBuffer(bytes);
}

GName::NamesDictWithMutex& GName::GetNamesDictAndMutex()
{
    static NamesDictWithMutex sTable;
    return sTable;
}

GDict<GBuffer, GName::NameData*>& GName::GetNameValues()
{
    return GetNamesDictAndMutex().fNameValues;
}

void GName::SetBuffer(const GBuffer& inBytes)
{
    // Entries never change, so comparing with this name's own entry needs no
    // lock.
    if (fData != nullptr && fData->fBuffer == inBytes)
        return;

    NamesDictWithMutex& table = GetNamesDictAndMutex();
    GMutexLocker locker(table.fMutex);
    const uint32_t hash = inBytes.GetHash();
    if (NameData* const* found = table.fNameValues.Find(inBytes)) {
        fData = *found;
        return;
    }

    // A copy of the bytes: borrowed static bytes stay borrowed, others are
    // copied into storage of the entry's own.
    NameData* entry = new NameData{inBytes, hash, nullptr};
    try {
        // Fixing the terminated form now (under the lock) makes the entry
        // final: later readers only read it.
        entry->fText = static_cast<const char*>(entry->fBuffer);
        table.fNameValues.Set(entry->fBuffer, entry);
    } catch (...) {
        delete entry;
        throw;
    }
    fData = entry;
}

const GBuffer& GName::GetBuffer() const
{
    return fData != nullptr ? fData->fBuffer : GBuffer::cEmptyBuffer;
}

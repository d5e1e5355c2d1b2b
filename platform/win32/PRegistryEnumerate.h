// The running state of an enumeration of a registry key's sub-keys
// (PEnumerateRegistryKey) or values (PEnumerateValue): the index of the next
// item, the error of the last system call, and the buffers the system fills
// with the item's name and data. PRegistryKey owns these objects.
#pragma once

#include <cstdint>

#include <windows.h>

#include "core/GBuffer.h"

class PEnumerate {
public:
    PEnumerate();
    virtual ~PEnumerate();

    PEnumerate(const PEnumerate&) = delete;
    PEnumerate& operator=(const PEnumerate&) = delete;

    // The index of the next item, from 0.
    virtual int32_t GetIndex() const;
    virtual void IncrementIndex();

    // The error of the last system call; 0 while the enumeration runs.
    virtual int32_t GetError() const;
    // ERROR_MORE_DATA (234) counts as success and is stored as 0.
    virtual void SetError(int32_t inError);

    virtual GBuffer& GetNameBuffer();
    // The first byte of the name buffer's storage, for the system to write
    // into; null while the buffer has no length.
    virtual unsigned char* GetNameWritePtr();
    // A negative length counts as 0.
    virtual void SetNameLength(int32_t inLength);

    virtual GBuffer& GetDataBuffer();
    // Both give the first byte of the data buffer's storage (null while the
    // buffer has no length).
    virtual unsigned char* GetDataPtr();
    virtual unsigned char* GetDataWritePtr();
    // A negative length counts as 0.
    virtual void SetDataLength(int32_t inLength);

protected:
    int32_t fIndex;
    int32_t fError;
    GBuffer fNameBuffer;
    GBuffer fDataBuffer;
};

class PEnumerateRegistryKey : public PEnumerate {
public:
    // inChildAccess: the access mask of the child keys the enumeration opens.
    explicit PEnumerateRegistryKey(uint32_t inChildAccess);
    ~PEnumerateRegistryKey() override;

    uint32_t GetChildAccess() const { return fChildAccess; }
    // The last-write time of the last key read.
    FILETIME& GetLastWriteTime() { return fLastWriteTime; }
    const FILETIME& GetLastWriteTime() const { return fLastWriteTime; }

private:
    uint32_t fChildAccess;
    FILETIME fLastWriteTime;
};

class PEnumerateValue : public PEnumerate {
public:
    PEnumerateValue();
    ~PEnumerateValue() override;

    // The registry type of the last value read.
    uint32_t GetType() const { return fType; }
    void SetType(uint32_t inType) { fType = inType; }

private:
    uint32_t fType;
};

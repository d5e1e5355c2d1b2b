// Typed registry values, as PRegistryKey::Query and PRegistryKey::NextValue
// return them: one class per value type the framework reads, each holding
// the value in the framework's own type. Values of other registry types
// (expandable strings, big-endian double words, links, 64-bit numbers, ...)
// have no class.
#pragma once

#include <cstdint>

#include "core/GBuffer.h"
#include "core/GString.h"
#include "core/GTable.h"

class PRegistryData {
public:
    virtual ~PRegistryData();
    // The value's registry type code (REG_NONE, REG_SZ, ...).
    virtual uint32_t GetType() const = 0;

protected:
    PRegistryData() = default;
    PRegistryData(const PRegistryData&) = default;
    PRegistryData& operator=(const PRegistryData&) = default;
};

// REG_NONE (0): bytes without a stated meaning.
class PRegistryDataNone : public PRegistryData {
public:
    explicit PRegistryDataNone(const GBuffer& inBytes) : fValue(inBytes) {}
    uint32_t GetType() const override;
    const GBuffer& GetValue() const { return fValue; }

private:
    GBuffer fValue;
};

// REG_SZ (1): a text.
class PRegistryDataString : public PRegistryData {
public:
    explicit PRegistryDataString(const GString& inText) : fValue(inText) {}
    uint32_t GetType() const override;
    const GString& GetValue() const { return fValue; }

private:
    GString fValue;
};

// REG_BINARY (3): bytes.
class PRegistryDataBinary : public PRegistryData {
public:
    explicit PRegistryDataBinary(const GBuffer& inBytes) : fValue(inBytes) {}
    uint32_t GetType() const override;
    const GBuffer& GetValue() const { return fValue; }

private:
    GBuffer fValue;
};

// REG_DWORD (4): a 32-bit number.
class PRegistryDataInt32 : public PRegistryData {
public:
    explicit PRegistryDataInt32(int32_t inNumber) : fValue(inNumber) {}
    uint32_t GetType() const override;
    int32_t GetValue() const { return fValue; }

private:
    int32_t fValue;
};

// REG_MULTI_SZ (7): a list of texts.
class PRegistryDataStringTable : public PRegistryData {
public:
    explicit PRegistryDataStringTable(const GTable<GString>& inTexts) : fValue(inTexts) {}
    uint32_t GetType() const override;
    const GTable<GString>& GetValue() const { return fValue; }

private:
    GTable<GString> fValue;
};

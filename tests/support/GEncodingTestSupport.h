// Shared helpers of the encoding tests: buffers from unit and byte lists and
// back, the compiled-in byte-to-Unicode tables to check against, a source
// encoding with fixed output, a small table-defined custom encoding, and an
// installer of the encoding singletons a suite needs.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/GBuffer.h"
#include "core/GCharCode.h"
#include "core/GEncoding.h"
#include "io/GUnicodeEncoding.h"

// Failure messages show buffers as their bytes in hexadecimal.
inline void PrintTo(const GBuffer& inBuffer, std::ostream* outStream)
{
    *outStream << "[";
    for (int32_t i = 0; i < inBuffer.GetLength(); ++i) {
        char hex[4];
        std::snprintf(hex, sizeof(hex), i == 0 ? "%02X" : " %02X", inBuffer.GetRawData()[i]);
        *outStream << hex;
    }
    *outStream << "]";
}

namespace GEncodingTestSupport {

// The byte-to-Unicode tables as compiled in, to check every byte against.
inline const uint16_t cMacRomanToUnicode[256] = {
#include "io/tables/MacRomanToUnicode.inc"
};
inline const uint16_t cWinAnsiToUnicode[256] = {
#include "io/tables/WinAnsiToUnicode.inc"
};
inline const uint16_t cPDFDocToUnicode[256] = {
#include "io/tables/PDFDocToUnicode.inc"
};

// A source encoding that hands out fixed UTF-16 and a fixed result, and
// records the source it was given.
class GFixedTestEncoding : public GEncoding {
public:
    GFixedTestEncoding(const GBuffer& inUnits, int32_t inResult) : fUnits(inUnits), fResult(inResult) {}
    ~GFixedTestEncoding() override = default;

    using GEncoding::ConvertTo;
    int32_t ConvertFrom(const GBuffer&, const GEncoding*, GBuffer&) const override { return 4; }
    int32_t ConvertTo(const GBuffer& inSource, const GUnicodeEncoding*, GBuffer& outTarget) const override
    {
        fSeen = inSource;
        outTarget = fUnits;
        return fResult;
    }
    bool GetGlyphName(const GCharCode&, GBuffer& outName) const override
    {
        outName.Clear();
        return false;
    }
    void GetCharCode(const GBuffer&, GCharCode& outCode) const override { outCode.Clear(); }
    const GBuffer& GetASCIIDescription() const override { return fUnits; }

    GBuffer fUnits;
    int32_t fResult;
    mutable GBuffer fSeen;
};

// A single-byte custom encoding defined by a small table of byte, UTF-16
// unit (0: none) and glyph name (empty: none). Counts its conversions, and
// its conversion to UTF-16 may be forced to report a given result.
class GTableTestEncoding : public GCustomEncoding {
public:
    struct Row {
        unsigned char fByte;
        unsigned short fUnit;
        const char* fName;
    };

    GTableTestEncoding(const char* inDescription, std::vector<Row> inRows)
        : fDescription(inDescription), fRows(std::move(inRows))
    {
    }

    using GEncoding::ConvertTo;

    int32_t ConvertTo(const GBuffer& inSource, const GUnicodeEncoding*, GBuffer& outTarget) const override
    {
        ++fToUnicodeCalls;
        outTarget.Clear();
        int32_t result = cLossless;
        for (int32_t i = 0; i < inSource.GetLength(); ++i) {
            const Row* row = FindByte(static_cast<unsigned char>(inSource[i]));
            if (row && row->fUnit) {
                outTarget += row->fUnit;
            } else {
                outTarget += static_cast<unsigned short>(GetDefaultCharacter());
                result = cReplaced;
            }
        }
        return fForcedToUnicodeResult ? fForcedToUnicodeResult : result;
    }

    int32_t ConvertFromUnicode(const GBuffer& inSource, GBuffer& outTarget) const override
    {
        ++fFromUnicodeCalls;
        outTarget.Clear();
        int32_t result = cLossless;
        for (int32_t i = 0; i < inSource.GetLength() / 2; ++i) {
            const Row* row = FindUnit(static_cast<unsigned short>(inSource.GetWordAt(i)));
            if (row) {
                outTarget += row->fByte;
            } else {
                outTarget += static_cast<unsigned char>(GetDefaultCharacter());
                result = cReplaced;
            }
        }
        return result;
    }

    bool GetGlyphName(const GCharCode& inCode, GBuffer& outName) const override
    {
        outName.Clear();
        const Row* row = inCode.GetLength() == 1 ? FindByte(inCode.Get()[0]) : nullptr;
        if (!row || !*row->fName)
            return false;
        outName = GBuffer(row->fName);
        return true;
    }

    void GetCharCode(const GBuffer& inName, GCharCode& outCode) const override
    {
        outCode.Clear();
        for (const Row& row : fRows) {
            if (*row.fName && GBuffer(row.fName) == inName) {
                outCode = GCharCode(row.fByte);
                return;
            }
        }
    }

    const GBuffer& GetASCIIDescription() const override { return fDescription; }

    int32_t fForcedToUnicodeResult = 0;
    mutable int fToUnicodeCalls = 0;
    mutable int fFromUnicodeCalls = 0;

private:
    ~GTableTestEncoding() override = default;

    const Row* FindByte(unsigned char inByte) const
    {
        for (const Row& row : fRows)
            if (row.fByte == inByte)
                return &row;
        return nullptr;
    }
    const Row* FindUnit(unsigned short inUnit) const
    {
        for (const Row& row : fRows)
            if (row.fUnit == inUnit)
                return &row;
        return nullptr;
    }

    GBuffer fDescription;
    std::vector<Row> fRows;
};

// Installs, in the order asked, the Unicode tables and the encoding
// singletons a suite needs unless the framework has them already; Uninstall
// undoes only what it made, in reverse order.
class GEncodingInstaller {
public:
    void InstallUnicodeTables()
    {
        if (GUnicodeEncoding::GetInstance() != nullptr && GUnicodeEncoding::GetInstance()->GetCharCodes() != nullptr)
            return;
        GUnicodeEncoding::Initialize();
        fUndo.push_back([] { GUnicodeEncoding::Finalize(); });
    }
    template <class Encoding>
    void Install()
    {
        if (Encoding::GetInstance() != nullptr)
            return;
        Encoding::SetInstance(new Encoding);
        fUndo.push_back([] { Encoding::SetInstance(nullptr); });
    }
    void Uninstall()
    {
        while (!fUndo.empty()) {
            fUndo.back()();
            fUndo.pop_back();
        }
    }

private:
    std::vector<void (*)()> fUndo;
};

}  // namespace GEncodingTestSupport

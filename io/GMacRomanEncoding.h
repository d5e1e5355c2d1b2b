// The MacRoman encoding as PDF reads it: 0x01-0x7F are the ASCII codes
// (control codes included), 0x80-0xFF the Mac OS Roman characters.
//
// One process-wide instance, installed by the framework start-up and removed
// by its shut-down; its mappings never change after construction.
#pragma once

#include "core/GBuffer.h"
#include "core/GSharedObject.h"
#include "io/GSimpleEncoding.h"

class GMacRomanEncoding : public GSimpleEncoding {
public:
    // Builds the encoding with its description and mappings.
    GMacRomanEncoding();

    // The installed singleton; null before start-up and after shut-down.
    static GMacRomanEncoding* GetInstance();
    // Acquires the new object (when not null), then releases the old one.
    static void SetInstance(GMacRomanEncoding* inEncoding);

    static GSharedObject<GMacRomanEncoding> sMacRomanEncoding;
    // "MacRomanEncoding".
    static const GBuffer sMacRomanDescription;

private:
    // Ends only through the last Release.
    ~GMacRomanEncoding() override;
};

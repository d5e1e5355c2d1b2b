// The MacExpert encoding of expert fonts (small capitals, old-style figures,
// fractions, ligatures): each glyph with the character its glyph name stands
// for, where the glyph list has one.
//
// One process-wide instance, installed by the framework start-up and removed
// by its shut-down; its mappings never change after construction. The
// constructor asks the Unicode encoding for the characters of the glyph
// names: it must be initialised and installed first.
#pragma once

#include "core/GBuffer.h"
#include "core/GSharedObject.h"
#include "io/GSimpleEncoding.h"

class GMacExpertEncoding : public GSimpleEncoding {
public:
    // Builds the encoding with its description and mappings.
    GMacExpertEncoding();

    // The installed singleton; null before start-up and after shut-down.
    static GMacExpertEncoding* GetInstance();
    // Acquires the new object (when not null), then releases the old one.
    static void SetInstance(GMacExpertEncoding* inEncoding);

    static GSharedObject<GMacExpertEncoding> sMacExpertEncoding;
    // "MacExpertEncoding".
    static const GBuffer sMacExpertDescription;

private:
    // Ends only through the last Release.
    ~GMacExpertEncoding() override;
};

// The Standard encoding of PostScript Type 1 fonts: the Latin glyphs it
// codes, each with the character its glyph name stands for.
//
// One process-wide instance, installed by the framework start-up and removed
// by its shut-down; its mappings never change after construction. The
// constructor asks the Unicode encoding for the characters of the glyph
// names: it must be initialised and installed first.
#pragma once

#include "core/GBuffer.h"
#include "core/GSharedObject.h"
#include "io/GSimpleEncoding.h"

class GStandardEncoding : public GSimpleEncoding {
public:
    // Builds the encoding with its description and mappings.
    GStandardEncoding();

    // The installed singleton; null before start-up and after shut-down.
    static GStandardEncoding* GetInstance();
    // Acquires the new object (when not null), then releases the old one.
    static void SetInstance(GStandardEncoding* inEncoding);

    static GSharedObject<GStandardEncoding> sStandardEncoding;
    // "StandardEncoding".
    static const GBuffer sStandardDescription;

private:
    // Ends only through the last Release.
    ~GStandardEncoding() override;
};

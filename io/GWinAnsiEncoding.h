// The WinAnsi encoding (Windows code page 1252 as PDF reads it): the encoding
// of the compiled-in string tables and of most 8-bit framework text. The
// codes that code page leaves undefined, and 0x7F, show a bullet.
//
// One process-wide instance, installed by the framework start-up and removed
// by its shut-down; its mappings never change after construction.
#pragma once

#include "core/GBuffer.h"
#include "core/GSharedObject.h"
#include "io/GSimpleEncoding.h"

class GWinAnsiEncoding : public GSimpleEncoding {
public:
    // Builds the encoding with its description and mappings.
    GWinAnsiEncoding();

    // The installed singleton; null before start-up and after shut-down.
    static GWinAnsiEncoding* GetInstance();
    // Acquires the new object (when not null), then releases the old one.
    static void SetInstance(GWinAnsiEncoding* inEncoding);

    static GSharedObject<GWinAnsiEncoding> sWinAnsiEncoding;
    // "WinAnsiEncoding".
    static const GBuffer sWinAnsiDescription;

private:
    // Ends only through the last Release.
    ~GWinAnsiEncoding() override;
};

// The PDFDoc encoding: the encoding of PDF text strings outside UTF-16.
//
// One process-wide instance, installed by the framework start-up and removed
// by its shut-down; its mappings never change after construction.
#pragma once

#include "core/GBuffer.h"
#include "core/GSharedObject.h"
#include "io/GSimpleEncoding.h"

class GPDFDocEncoding : public GSimpleEncoding {
public:
    // Builds the encoding with its description and mappings.
    GPDFDocEncoding();

    // The installed singleton; null before start-up and after shut-down.
    static GPDFDocEncoding* GetInstance();
    // Acquires the new object (when not null), then releases the old one.
    static void SetInstance(GPDFDocEncoding* inEncoding);

    static GSharedObject<GPDFDocEncoding> sPDFDocEncoding;
    // "PDFDocEncoding".
    static const GBuffer sPDFDocDescription;

private:
    // Ends only through the last Release.
    ~GPDFDocEncoding() override;
};

// GTypeEnums: the content kinds a stream can be recognised as
// (GStreamSupport::GetStreamType and StreamIsOfType).
//
// The values are fixed: each one's display text is the string-pool entry
// 7201 + value, registered in English by the file-type registry
// (GFileType::Initialize) and looked up by GStreamSupport::StreamTypeToGString.
#pragma once

#include <cstdint>

class GTypeEnums {
public:
    enum Types : int32_t {
        cNotImplemented = 0,         // no test accepted the content
        cEmpty = 1,                  // a stream of length 0
        cPDF = 2,                    // "Portable Document Format (PDF)"
        cPostScript = 3,
        cExtendedPostScript = 4,     // EPS, also with the binary preview header
        cJPG = 5,
        cGIF = 6,
        cTIFF = 7,
        cBitmap = 8,
        cCMap = 9,
        cMMType1 = 10,               // multiple-master Type 1 font
        cWinType1 = 11,              // Type 1 font in the segmented Windows form
        cPSType1 = 12,               // Type 1 font as plain PostScript
        cOpenTypeCFF = 13,
        cTrueType = 14,
        cOpenTypeCFFTrueType = 15,   // an sfnt with outlines of both flavours
        cTrueTypeCollection = 16,
        cType1MacSFNT = 17,
        cTrueTypeMac = 18,
        cMacResourceFork = 19,
        cICCProfile = 20,
        cFontMetrics = 21,
        cXML = 22,
    };

    // The first and the last value with a display text.
    static constexpr int32_t cFirstType = cNotImplemented;
    static constexpr int32_t cLastType = cXML;
};

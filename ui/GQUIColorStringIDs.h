// Ids in the library's string table of the texts shown by the colour editors.
#pragma once

#include <cstdint>

namespace GQUIColorStringIDs {

enum : int32_t {
    cPercent = 19,           // "%"
    cInkNames = 11010000,    // "Cyan", "Magenta", "Yellow", "Black"
    cRGBNames = 11010004,    // "Red", "Green", "Blue"
    cInkShortNames = 11010010,  // "C:", "M:", "Y:", "K:"
    cHue = 11010021,         // "Hue", "deg", "Saturation", "Brightness"
    cDegrees = 11010022,
    cSaturation = 11010023,
    cBrightness = 11010024,
    cLabNames = 11010025     // "L", "a", "b"
};

}  // namespace GQUIColorStringIDs

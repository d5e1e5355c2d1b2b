// Text helpers of the path classes: a path's text is measured and cut as
// UTF-16 units (one unit is one character position of GString), read from a
// temporary copy so that reading never changes how a path stores its text.
#pragma once

#include <string>

class GString;

namespace PWin32PathNameText {

// The text's UTF-16 units (composed), taken from a copy: the string keeps its
// stored form.
std::u16string GetUnits(const GString& inText);

// A UTF-16 string of the units.
GString MakeUnicodeString(const std::u16string& inUnits);

// A UTF-8 string of the units: the form in which a rebuilt path is stored.
GString MakeUTF8String(const std::u16string& inUnits);

// The units with every inFind replaced by inWith.
std::u16string ReplaceAll(std::u16string inUnits, char16_t inFind, char16_t inWith);

}  // namespace PWin32PathNameText

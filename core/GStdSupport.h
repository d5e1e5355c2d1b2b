// Conversions between the framework's buffers and strings and the standard
// library's std::string of char (bytes, zero bytes included).
#pragma once

#include <cstdint>
#include <string>

class GBuffer;
class GEncoding;
class GString;

namespace GStdSupport {

// The string's bytes (its full length).
GBuffer ToGBuffer(const std::string& inText);
// The buffer's bytes (its full length).
std::string ToStdString(const GBuffer& inBytes);

// The bytes as a GString in the encoding, normalize flag true. A null
// encoding throws GSimpleException 2450 (as GString does).
GString ToGString(const std::string& inBytes, const GEncoding* inEncoding);
void ToGString(const std::string& inBytes, const GEncoding* inEncoding, GString& outText);
// The text converted into the encoding (GString::GetBuffer, the conversion
// result dropped).
std::string ToStdString(const GString& inText, const GEncoding* inEncoding);

// The text of the string id in the current language (GStringPool::GetString)
// as UTF-8 bytes; empty when no table has the id.
std::string StringIDToStdString(int32_t inID);

}  // namespace GStdSupport

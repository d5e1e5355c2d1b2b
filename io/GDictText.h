// The dictionary and table text form: the marker tokens and the flag test.
//
// Three line-oriented forms carry the dictionaries and string tables the
// framework keeps as text:
// - the dictionary block, "#BEGINDICT" ... "#ENDDICT": one quoted key and one
//   quoted value per line (GDict::ReadText, ReadFromString, WriteText);
// - the table block, "#BEGINTABLE" ... "#ENDTABLE": one quoted string per line
//   (GTable::ReadText, ReadFromString, WriteText);
// - the preference list, "#BEGINPREFS" ... "#ENDPREFS": quoted group names,
//   each followed by a dictionary block (GDictListReader, and
//   GPrefModule::GetPrefsDataToStream for writing).
// Quoted strings use the escapes of GStringSupport::QuoteString; lines end
// with the platform line end (CR LF).
//
// The GDict and GTable members are defined in GDictText.cpp for GDict<GBuffer,
// GString>, GDict<GString, GString> and GTable<GString>, the dictionaries and
// tables the framework keeps as text.
#pragma once

class GBuffer;
class GMemoryTextReader;
class GString;
template <class K, class V>
class GDict;

namespace GDictTextSupport {

constexpr const char* cBeginDictMarker = "#BEGINDICT";
constexpr const char* cEndDictMarker = "#ENDDICT";
constexpr const char* cBeginTableMarker = "#BEGINTABLE";
constexpr const char* cEndTableMarker = "#ENDTABLE";
constexpr const char* cBeginPrefsMarker = "#BEGINPREFS";
constexpr const char* cEndPrefsMarker = "#ENDPREFS";

}  // namespace GDictTextSupport

// True when the text is exactly "true" (case matters): the flag values of the
// preference and registry texts.
bool IsTrueText(const GString& inText);

// GDict::ReadText over a text read whole into memory: the same block, the
// same result.
bool ReadDictText(GMemoryTextReader& ioReader, GDict<GBuffer, GString>& ioDict);
bool ReadDictText(GMemoryTextReader& ioReader, GDict<GString, GString>& ioDict);

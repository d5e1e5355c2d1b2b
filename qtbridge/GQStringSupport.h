// Conversions between framework text, byte strings, names, paths, string ids
// and tables and Qt strings. Text always crosses as UTF-8. Every conversion to
// a QString turns CR LF and a lone CR into LF and stops at the first NUL;
// conversions of a QString stop at its first U+0000. Only the byte-array
// conversions copy every byte.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

#include "core/GBuffer.h"
#include "core/GName.h"
#include "core/GString.h"
#include "core/GTable.h"
#include "platform/GPathName.h"

namespace GQStringSupport {

// Qt to framework. inKeepUtf8 true keeps the text in UTF-8; false converts it
// to the framework's Unicode encoding at once.
GString ToGString(const QString& inText, bool inKeepUtf8);
// The text taken as a path's portable form (slash separators).
GPathName ToGPathName(const QString& inText, bool inKeepUtf8);
// A null QString gives the empty name, an empty one the name of zero bytes.
GName ToGName(const QString& inText);
GBuffer ToGBuffer(const QByteArray& inBytes);
GBuffer ToGBuffer(const QString& inText);
GTable<GString> ToGStringTable(const QStringList& inList);
GTable<GPathName> ToGPathNameTable(const QStringList& inList);

// Framework to Qt.
QString ToQString(const GBuffer& inUtf8Bytes);
QString ToQString(const GString& inText);
// The path's portable form (slashes), never the native one.
QString ToQString(const GPathName& inPath);
// The empty name gives a null QString.
QString ToQString(const GName& inName);
QByteArray ToQByteArray(const GBuffer& inBytes);
QStringList ToQStringList(const GTable<GString>& inTable);
QStringList ToQStringList(const GTable<GPathName>& inTable);

// A text unit for unit, both ways: every UTF-16 unit kept, line ends and
// NULs included. For a text that names something (a Relvox of the registry)
// and must come back exactly as it went.
QString ToQStringUnits(const GString& inText);
GString FromQStringUnits(const QString& inText);

// Texts of the string pool: the empty string when no table has the id.
QString StringIDToQString(int32_t inStringID);
QStringList StringIDToQStringList(int32_t inFirstStringID);
QString StringIDToToolTipQString(int32_t inStringID);

}  // namespace GQStringSupport

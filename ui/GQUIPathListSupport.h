// GQUISupport, path lists and model paths: a table of paths carried through
// Qt's drag and drop and clipboard in the library's own MIME type
// "orlavex/filetable" (a UTF-16 table text, "#BEGINTABLE" ... "#ENDTABLE"),
// read back from that type or from another application's "text/uri-list";
// and single paths shown by an item model.
#pragma once

#include <QModelIndex>

#include "core/GTable.h"
#include "platform/GPathName.h"

class QAbstractItemModel;
class QMimeData;

namespace GQUISupport {

// The MIME type of the library's own path tables.
extern const char* const cPathTableMimeType;

// New MIME data (the caller owns it) holding each distinct path once, in
// order, in the "orlavex/filetable" format only.
QMimeData* PathListToMimeData(const GTable<GPathName>& inPaths);
// Empties the out table, then fills it from "orlavex/filetable" or, without
// that format, from "text/uri-list" (a URL that is not a local file gives an
// empty path at its place). False when the data has neither format.
bool MimeDataToPathList(const QMimeData* inData, GTable<GPathName>& outPaths);

// The index's text for the role as a path; false (out untouched) when the
// index is invalid or its data is no string.
bool GetModelPath(const QModelIndex& inIndex, int inRole, GPathName& outPath);
// The first index, children included, that shows the path's text exactly.
QModelIndex FindModelIndexByPath(QAbstractItemModel* inModel, const GPathName& inPath, int inRole);

}  // namespace GQUISupport

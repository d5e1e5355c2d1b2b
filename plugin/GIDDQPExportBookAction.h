// The export action of the host's active book: every document of the book
// is opened in turn and checked for missing fonts (and closed again), the
// book is saved when the host asks for it, the request's job options and
// page adjustments go into the host's PDF export preferences through the
// preferences command, and the book export command writes one PDF named
// after the book. The package is the book's package.
#pragma once

#include "plugin/GIDDQPSaveAsAction.h"

class GIDDQPExportBookAction : public GIDDQPSaveAsAction {
protected:
    bool ExportPDF(GDKTSaveAsProperties& ioRequest, const GPathName& inOutputFolder) override;
    bool Package(const GPathName& inOutputFolder) override;
};

// The missing fonts of the book's documents, each document opened for the
// check and closed after it, on every path. Returns the total count; the
// detail lists each document with missing fonts as "\n" + its file name +
// " : " + its numbered list. A document that cannot be opened (30060021) or
// that has no document interface (30060020) ends the check with that error
// id in ioErrorID; the count and detail up to it stand.
int32_t CheckBookDocumentFonts(IBook* inBook, int32_t& ioErrorID, GString& outDetail);

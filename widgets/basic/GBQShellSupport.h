// GBQShellSupport: hands a URL or a file to the desktop to be opened with
// the program the user chose for it. The result is not examined.
#pragma once

#include <QFileInfo>
#include <QUrl>

class QWidget;

namespace GBQShellSupport {

// Nothing for an empty URL; a URL naming an existing local file opens that file.
void OpenUrl(QWidget* inParent, const QUrl& inUrl);
// Only an existing file; it is opened by its canonical path.
void OpenFile(QWidget* inParent, const QFileInfo& inFile);

}  // namespace GBQShellSupport

/*
 * Checks a job in a fixed order and stops at the first failure, which alone is named in the
 * reason: required texts, copy count, then job path. The path is only tested for existence and
 * nothing is opened. A valid job leaves outReason as it was.
 */
#include "tools/printerprocessor/PPJobCheck.h"

#include <QUrl>
#include <QUrlQuery>

#include "io/GUTF8Encoding.h"
#include "platform/GFileSystemBase.h"
#include "platform/GPathName.h"
#include "qtbridge/GQStringSupport.h"

namespace PPJobCheckLocal {

// A missing key and an empty value both give an empty text, so IsValid treats them alike.
GString Value(const GDict<GBuffer, GString>& inJob, const char* inKey)
{
    const GString* value = inJob.Find(GBuffer(inKey));
    return value ? *value : GString();
}

// The folder of a package job in its URL form; false when the text is no
// such URL.
bool PackageOfURL(const GString& inText, GPathName& outFolder)
{
    // Strict mode rejects a malformed URL, where the tolerant mode would try to repair it.
    const QUrl url = QUrl::fromEncoded(GQStringSupport::ToQString(inText).toLatin1(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QStringLiteral("file")
        || QUrlQuery(url).queryItemValue(QStringLiteral("isinddpkg")) != QStringLiteral("true"))
        return false;
    // The path comes without the query and with its escapes decoded, so "%20" becomes a blank.
    outFolder.SetCrossPlatformString(GQStringSupport::ToGString(url.path(QUrl::FullyDecoded), false));
    return true;
}

}  // namespace PPJobCheckLocal

bool PPJobCheck::IsValid(const GDict<GBuffer, GString>& inJob, GString& outReason)
{
    using namespace PPJobCheckLocal;
    for (const char* key : {"UserName", "JobPath", "PrinterName", "PortName"}) {
        if (Value(inJob, key).IsEmpty()) {
            outReason = GString(key);
            outReason += GString(" is missing");
            return false;
        }
    }
    if (Value(inJob, "CopyCount").GetInt32() <= 0) {
        outReason = GString("CopyCount is not above 0");
        return false;
    }
    const GString jobPath = Value(inJob, "JobPath");
    GPathName path;
    // A text beginning with "file:" is judged as a URL only and is not tried as a native path
    // afterwards.
    if (jobPath.Find(GString("file:")) == 0) {
        if (!PackageOfURL(jobPath, path) || !GFileSystem::TryFolderExists(path)) {
            outReason = GString("JobPath is no package URL of an existing folder");
            return false;
        }
        return true;
    }
    path.SetNativePathString(jobPath);
    if (!GFileSystem::TryFileExists(path) && !GFileSystem::TryFolderExists(path)) {
        outReason = GString("JobPath names no existing file or folder");
        return false;
    }
    return true;
}

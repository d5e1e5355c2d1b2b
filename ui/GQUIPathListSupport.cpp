#include "ui/GQUIPathListSupport.h"

#include <QByteArray>
#include <QMimeData>
#include <QUrl>

#include "core/GBuffer.h"
#include "core/GDict.h"
#include "core/GString.h"
#include "io/GBin2TextStream.h"
#include "io/GMemoryInStream.h"
#include "io/GMemoryOutStream.h"
#include "io/GText2BinStream.h"
#include "io/GUnicodeEncoding.h"
#include "qtbridge/GQStringSupport.h"
#include "ui/GBQItemModelSupport.h"

namespace GQUISupport {

const char* const cPathTableMimeType = "orlavex/filetable";

QMimeData* PathListToMimeData(const GTable<GPathName>& inPaths)
{
    // Distinct texts in the order of first occurrence; the texts kept so
    // far are looked up in a hash set, so a long list costs no more than
    // writing it (a linear search grows with the square of the count).
    GTable<GString> texts;
    GDict<GString, bool> seen(inPaths.GetCount());
    for (int32_t i = 0; i < inPaths.GetCount(); ++i) {
        // One look-up: a text seen before leaves the count as it was.
        const GString& text = inPaths[i].GetCrossPlatformString();
        const int32_t before = seen.GetCount();
        seen.Set(text, true);
        if (seen.GetCount() != before)
            texts.Append(text);
    }

    GBuffer written;
    {
        GMemoryOutStream stream(written);
        GText2BinStream writer(stream, GUnicodeEncoding::GetInstance());
        texts.WriteText(writer);
    }
    // Through a framework string, so that the text leaves in composed form.
    const GString text(written, GUnicodeEncoding::GetInstance(), true);
    GBuffer units;
    text.GetBuffer(units, GUnicodeEncoding::GetInstance());

    auto* data = new QMimeData;
    data->setData(cPathTableMimeType,
                  QByteArray(reinterpret_cast<const char*>(units.GetPtr()), units.GetLength()));
    return data;
}

bool MimeDataToPathList(const QMimeData* inData, GTable<GPathName>& outPaths)
{
    outPaths.RemoveAll();
    if (inData == nullptr)
        return false;
    if (inData->hasFormat(cPathTableMimeType)) {
        const QByteArray bytes = inData->data(cPathTableMimeType);
        // Up to the first NUL unit, composed.
        const GString text(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size(),
                           GUnicodeEncoding::GetInstance(), true);
        GBuffer units;
        text.GetBuffer(units, GUnicodeEncoding::GetInstance());
        GMemoryInStream stream(units);
        GBin2TextStream reader(stream, GUnicodeEncoding::GetInstance());
        GTable<GString> texts;
        texts.ReadText(reader);
        for (int32_t i = 0; i < texts.GetCount(); ++i) {
            GPathName path;
            path.SetCrossPlatformString(texts[i]);
            outPaths.Append(path);
        }
        return true;
    }
    if (inData->hasFormat("text/uri-list")) {
        for (const QUrl& url : inData->urls())
            outPaths.Append(GQStringSupport::ToGPathName(url.toLocalFile(), true));
        return true;
    }
    return false;
}

bool GetModelPath(const QModelIndex& inIndex, int inRole, GPathName& outPath)
{
    QString text;
    if (!GBQItemModelSupport::GetIndexText(inIndex, inRole, text))
        return false;
    outPath = GQStringSupport::ToGPathName(text, true);
    return true;
}

QModelIndex FindModelIndexByPath(QAbstractItemModel* inModel, const GPathName& inPath, int inRole)
{
    return GBQItemModelSupport::FindIndexByText(inModel, GQStringSupport::ToQString(inPath), inRole);
}

}  // namespace GQUISupport

#include "shim/hostsim/SimPDFBoxes.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFMatrix.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <memory>

namespace {

// A box measured down from the sheet's top as a PDF rectangle, measured up
// from the sheet's bottom.
QPDFObjectHandle Box(const QRectF& inBox, double inSheetHeight)
{
    return QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(inBox.left(), inSheetHeight - inBox.bottom(),
                                                                  inBox.right(), inSheetHeight - inBox.top()));
}

// Reads the drawn PDF into ioPdf, sets the boxes and writes it to outPdf;
// false when its pages are not the sheets or it is damaged.
bool Rewrite(QPDF& ioPdf, const QByteArray& inDrawn, const std::vector<SimPDFSheetBoxes>& inSheets, QByteArray& outPdf)
{
    // A warning is a damaged PDF, which fails the export: none is printed.
    ioPdf.setSuppressWarnings(true);
    ioPdf.processMemoryFile("exported PDF", inDrawn.constData(), static_cast<size_t>(inDrawn.size()));
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(ioPdf).getAllPages();
    if (pages.size() != inSheets.size())
        return false;
    for (size_t i = 0; i < pages.size(); ++i) {
        const SimPDFSheetBoxes& sheet = inSheets[i];
        QPDFObjectHandle drawn = pages[i].getMediaBox();
        if (!drawn.isRectangle())
            return false;
        // Qt draws down from the top-left corner of its sheet of whole
        // points: that corner moves to the exact sheet's.
        const QPDFObjectHandle::Rectangle qtSheet = drawn.getArrayAsRectangle();
        const QPDFMatrix move(1, 0, 0, 1, -qtSheet.llx, sheet.Sheet.height() - qtSheet.ury);
        pages[i].addPageContents(QPDFObjectHandle::newStream(&ioPdf, move.unparse() + " cm\n"), true);
        QPDFObjectHandle page = pages[i].getObjectHandle();
        page.replaceKey("/MediaBox", Box(QRectF(QPointF(0, 0), sheet.Sheet), sheet.Sheet.height()));
        page.replaceKey("/TrimBox", Box(sheet.Trim, sheet.Sheet.height()));
        page.replaceKey("/BleedBox", Box(sheet.Bleed, sheet.Sheet.height()));
    }
    QPDFWriter writer(ioPdf);
    writer.setOutputMemory();
    writer.write();
    if (ioPdf.anyWarnings())
        return false;
    const std::shared_ptr<Buffer> written = writer.getBufferSharedPointer();
    outPdf = QByteArray(reinterpret_cast<const char*>(written->getBuffer()), static_cast<int>(written->getSize()));
    return true;
}

}  // namespace

bool SimSetPDFBoxes(QByteArray& ioPdf, const std::vector<SimPDFSheetBoxes>& inSheets)
{
    // qpdf reads the drawn PDF where it lies: kept here while ioPdf is
    // rewritten.
    const QByteArray drawn = ioPdf;
    // qpdf's document makes objects as it is destroyed, which ends the
    // process when memory has run out: after a failure it is left as it is,
    // and a failed export under exhausted memory costs the PDF read so far,
    // not the host. (qpdf's writer also allocates in a destructor, as it
    // hands over each stream it has buffered: memory running out right
    // there ends the process, whatever is done here.)
    std::unique_ptr<QPDF> pdf(new QPDF);
    try {
        return Rewrite(*pdf, drawn, inSheets, ioPdf);
    } catch (...) {
        pdf.release();
        throw;
    }
}

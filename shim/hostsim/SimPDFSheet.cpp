#include "shim/hostsim/SimPDFSheet.h"

#include <QBuffer>
#include <QFont>
#include <QGuiApplication>
#include <QPageSize>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <memory>

#include "shim/hostsim/SimExport.h"
#include "shim/hostsim/SimHostObjects.h"
#include "shim/hostsim/SimPDFBoxes.h"
#include "shim/hostsim/SimPDFFaults.h"

namespace {

const double cSlug = 9;
const double cMarkBand = 18;
const QColor cContent(120, 170, 230);
const QColor cSlugColour(255, 236, 160);

struct Sides {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// The pages of each sheet: one page, or a spread of an even page and the
// next page of the same document.
std::vector<std::vector<SimPDFPage>> Sheets(const std::vector<SimPDFPage>& inPages, bool inSpreads)
{
    std::vector<std::vector<SimPDFPage>> sheets;
    for (size_t i = 0; i < inPages.size(); ++i) {
        sheets.push_back({inPages[i]});
        if (inSpreads && inPages[i].Number % 2 == 0 && i + 1 < inPages.size() &&
            inPages[i + 1].Document == inPages[i].Document && inPages[i + 1].Number == inPages[i].Number + 1)
            sheets.back().push_back(inPages[++i]);
    }
    return sheets;
}

Sides BleedOf(const std::vector<SimPDFPage>& inSheet, const SimPDFSettings& inSettings)
{
    Sides bleed;
    if (inSettings.UseDocumentBleed) {
        const double all = inSheet.front().Document->fBleed;
        bleed.Left = bleed.Top = bleed.Right = bleed.Bottom = all;
        return bleed;
    }
    const double inside = inSettings.Bleed[1], outside = inSettings.Bleed[3];
    const bool odd = inSheet.front().Number % 2 == 1;
    bleed.Top = inSettings.Bleed[0];
    bleed.Bottom = inSettings.Bleed[2];
    bleed.Left = inSheet.size() == 1 && odd ? inside : outside;
    bleed.Right = inSheet.size() == 1 && !odd ? inside : outside;
    return bleed;
}

// Lines at the four corners of a box, pointing away from it along its
// edges, from inFrom to inTo beyond the corner.
void CornerLines(QPainter& ioPainter, const QRectF& inBox, const QRectF& inTrim, double inFrom, double inTo)
{
    for (int corner = 0; corner < 4; ++corner) {
        const bool right = corner % 2 == 1, bottom = corner >= 2;
        const double sx = right ? 1 : -1, sy = bottom ? 1 : -1;
        const double trimX = right ? inTrim.right() : inTrim.left(), trimY = bottom ? inTrim.bottom() : inTrim.top();
        const double boxX = right ? inBox.right() : inBox.left(), boxY = bottom ? inBox.bottom() : inBox.top();
        ioPainter.drawLine(QPointF(trimX + sx * inFrom, boxY), QPointF(trimX + sx * inTo, boxY));
        ioPainter.drawLine(QPointF(boxX, trimY + sy * inFrom), QPointF(boxX, trimY + sy * inTo));
    }
}

void RegistrationTarget(QPainter& ioPainter, const QPointF& inCentre)
{
    ioPainter.drawEllipse(inCentre, 5, 5);
    ioPainter.drawLine(inCentre - QPointF(7, 0), inCentre + QPointF(7, 0));
    ioPainter.drawLine(inCentre - QPointF(0, 7), inCentre + QPointF(0, 7));
}

void DrawMarks(QPainter& ioPainter, const QRectF& inTrim, const QRectF& inBleed, const SimPDFSettings& inSettings,
               const QString& inPageInformation)
{
    const double offset = inSettings.MarkOffset;
    QPen pen(Qt::black, inSettings.MarkWeight, Qt::SolidLine, Qt::FlatCap);
    ioPainter.setPen(pen);
    ioPainter.setBrush(Qt::NoBrush);
    if (inSettings.CropMarks)
        CornerLines(ioPainter, inTrim, inTrim, offset, offset + cMarkBand);
    if (inSettings.BleedMarks)
        CornerLines(ioPainter, inBleed, inTrim, offset + 6, offset + cMarkBand);
    const double middle = offset + cMarkBand / 2;
    if (inSettings.RegistrationMarks) {
        RegistrationTarget(ioPainter, QPointF(inTrim.center().x(), inTrim.top() - middle));
        RegistrationTarget(ioPainter, QPointF(inTrim.left() - middle, inTrim.center().y()));
        RegistrationTarget(ioPainter, QPointF(inTrim.right() + middle, inTrim.center().y()));
    }
    if (inSettings.ColorBars) {
        const QColor bars[] = {Qt::cyan, Qt::magenta, Qt::yellow, Qt::black};
        for (int i = 0; i < 4; ++i)
            ioPainter.fillRect(QRectF(inTrim.left() + 8 * i, inTrim.top() - middle - 4, 8, 8), bars[i]);
    }
    if (inSettings.PageInformation && QGuiApplication::instance()) {
        QFont font = ioPainter.font();
        font.setPixelSize(7);
        ioPainter.setFont(font);
        ioPainter.drawText(QPointF(inTrim.left(), inTrim.bottom() + offset + 12), inPageInformation);
    }
}

QString PageLabel(const std::vector<SimPDFPage>& inSheet)
{
    QString label = QString::fromStdString(inSheet.front().Document->fDocumentName) + QStringLiteral(" page ");
    for (size_t i = 0; i < inSheet.size(); ++i)
        label += (i ? QStringLiteral("-") : QString()) + QString::number(inSheet[i].Number);
    return label;
}

// Draws every sheet of the pages, each sheet's boxes into outBoxes; false
// when the painter cannot begin.
bool DrawSheets(QPdfWriter& ioWriter, QPainter& ioPainter, const std::vector<SimPDFPage>& inPages,
                const SimPDFSettings& inSettings, bool inSpreads, std::vector<SimPDFSheetBoxes>& outBoxes)
{
    bool first = true;
    for (const std::vector<SimPDFPage>& sheet : Sheets(inPages, inSpreads)) {
        double width = 0, height = 0;
        for (const SimPDFPage& page : sheet) {
            const auto& size = page.Document->fPages[static_cast<size_t>(page.Number - 1)];
            width += size.first;
            height = std::max(height, size.second);
        }
        const Sides bleed = BleedOf(sheet, inSettings);
        const double slug = inSettings.Slug ? cSlug : 0;
        const double band = inSettings.AnyMark() ? inSettings.MarkOffset + cMarkBand : 0;
        Sides margin;
        margin.Left = std::max(bleed.Left + slug, band);
        margin.Top = std::max(bleed.Top + slug, band);
        margin.Right = std::max(bleed.Right + slug, band);
        margin.Bottom = std::max(bleed.Bottom + slug, band);
        const QSizeF size(width + margin.Left + margin.Right, height + margin.Top + margin.Bottom);
        ioWriter.setPageSize(QPageSize(size, QPageSize::Point, QString(), QPageSize::ExactMatch));
        if (first) {
            SimPDFFaultScope::Step(SimPDFStep::Begin);
            if (!ioPainter.begin(&ioWriter))
                return false;
            first = false;
        } else {
            SimPDFFaultScope::Step(SimPDFStep::NewSheet);
            ioWriter.newPage();
        }
        SimPDFFaultScope::Step(SimPDFStep::Sheet);
        const QRectF trim(margin.Left, margin.Top, width, height);
        const QRectF bleedBox = trim.adjusted(-bleed.Left, -bleed.Top, bleed.Right, bleed.Bottom);
        outBoxes.push_back(SimPDFSheetBoxes{size, trim, bleedBox});
        if (slug > 0)
            ioPainter.fillRect(bleedBox.adjusted(-slug, -slug, slug, slug), cSlugColour);
        // Each page in its own size; in a spread the bleed runs round the
        // outside edges only, and the pages meet at the fold.
        double left = trim.left();
        for (size_t i = 0; i < sheet.size(); ++i) {
            const auto& size = sheet[i].Document->fPages[static_cast<size_t>(sheet[i].Number - 1)];
            const QRectF page(left, trim.top(), size.first, size.second);
            ioPainter.fillRect(page.adjusted(i == 0 ? -bleed.Left : 0, -bleed.Top,
                                             i + 1 == sheet.size() ? bleed.Right : 0, bleed.Bottom),
                               cContent);
            left += size.first;
        }
        const QString label = PageLabel(sheet);
        // Text needs the fonts of a Qt application.
        if (QGuiApplication::instance())
            ioPainter.drawText(trim.adjusted(8, 8, -8, -8), Qt::AlignTop | Qt::AlignLeft, label);
        DrawMarks(ioPainter, trim, bleedBox, inSettings, label);
    }
    return true;
}

// After Qt threw while the PDF was drawn or ended: the painter lets go of
// its own state without ending the document. Qt's PDF engine is not safe
// against exceptions (an allocation that fails as it starts a page leaves
// the old page freed and still referred to), so neither its end, which
// writes the pages, nor the painter's destructor, which would end it while
// the exception unwinds and may throw again, may run: the engine is marked
// inactive and the painter ended, which frees the painter's state alone.
// Whether the painter is ended.
bool DropPainting(QPainter& ioPainter) noexcept
{
    try {
        if (QPaintEngine* engine = ioPainter.paintEngine())
            engine->setActive(false);
        if (ioPainter.isActive())
            ioPainter.end();
    } catch (...) {
    }
    return !ioPainter.isActive();
}

// Draws the PDF in memory and ends it, each sheet's boxes into outBoxes;
// false when the painter cannot begin.
// When Qt throws, the painter is dropped (DropPainting) and the writer, whose
// engine can no longer be trusted to be destroyed, is left as it is: a
// failed export under exhausted memory costs the document drawn so far, not
// the host.
bool DrawPDF(QBuffer& ioPdf, const std::vector<SimPDFPage>& inPages, const SimPDFSettings& inSettings, bool inSpreads,
             const std::string& inTitle, std::vector<SimPDFSheetBoxes>& outBoxes)
{
    std::unique_ptr<QPdfWriter> writer(new QPdfWriter(&ioPdf));
    writer->setResolution(72);
    writer->setTitle(QString::fromStdString(inTitle));
    writer->setPageMargins(QMarginsF(0, 0, 0, 0));
    std::unique_ptr<QPainter> painter(new QPainter);
    try {
        if (!DrawSheets(*writer, *painter, inPages, inSettings, inSpreads, outBoxes))
            return false;
        SimPDFFaultScope::Step(SimPDFStep::End);
        return painter->end();
    } catch (...) {
        writer.release();
        if (!DropPainting(*painter))
            painter.release();
        throw;
    }
}

}  // namespace

ErrCode SimWritePDF(const std::vector<SimPDFPage>& inPages, const SimPDFSettings& inSettings, bool inSpreads,
                    const std::string& inTitle, const PMString& inPath)
{
    if (inPages.empty())
        return kFailure;
    // A failure of the host's own while it writes (memory running out
    // included) fails the export with the host's error code, as a host
    // command fails: no exception of the host's reaches the plug-in.
    try {
        // Written in memory, its page boxes set, then to the file through
        // the Windows layer, which knows where the plug-in's Windows path
        // lives.
        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        std::vector<SimPDFSheetBoxes> boxes;
        if (!DrawPDF(pdf, inPages, inSettings, inSpreads, inTitle, boxes))
            return kFailure;
        SimPDFFaultScope::Step(SimPDFStep::Boxes);
        if (!SimSetPDFBoxes(pdf.buffer(), boxes))
            return kFailure;
        SimPDFFaultScope::Step(SimPDFStep::File);
        return SimWriteFile(inPath, pdf.data()) ? kSuccess : kFailure;
    } catch (...) {
        return kFailure;
    }
}

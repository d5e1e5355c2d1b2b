/*
 * Checks PDFs through command-line tools run as child processes. The constructor has pdftoppm draw
 * one page into an image kept in memory, and the pixel queries turn points into pixels of it by
 * multiplying with one whole-number scale and cutting off the fraction. The static functions need
 * no image: each runs pdfinfo, pdftotext or qpdf afresh and parses what it prints. A tool that
 * fails shows only in the result, as a null image, -1, an empty list or false, so callers test for
 * that before they trust a value.
 */
#include "tests/support/PdfPixels.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "tests/support/RootTemporaryDir.h"

namespace {

// Runs one of the PDF tools to its end (a minute at most; a tool still
// running then is killed); true when it ended normally with exit code 0. Its
// output goes to outOutput when given.
bool RunTool(const QString& inProgram, const QStringList& inArguments, QByteArray* outOutput = nullptr)
{
    QProcess process;
    process.start(inProgram, inArguments);
    // A program that cannot be started also ends here, since the wait then returns false.
    // outOutput is left untouched on every failure.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;
    if (outOutput != nullptr)
        *outOutput = process.readAllStandardOutput();
    return true;
}

}  // namespace

// PDF points are 1/72 inch, so 72 times the scale is the resolution: 2 pixels a point asks for 144
// dpi. With -singlefile the tool adds no page number to the name, which is why prefix plus ".png"
// finds the picture. If the tool fails, fImage stays null.
PdfPixels::PdfPixels(const std::string& inLinuxPdf, int inPage, int inPixelsPerPoint) : fScale(inPixelsPerPoint)
{
    GTestSupport::RootTemporaryDir folder("pdf-pixels");
    const QString prefix = folder.filePath(QStringLiteral("page"));
    if (RunTool(QStringLiteral("pdftoppm"),
                {QStringLiteral("-r"), QString::number(72 * inPixelsPerPoint), QStringLiteral("-f"),
                 QString::number(inPage), QStringLiteral("-l"), QString::number(inPage), QStringLiteral("-singlefile"),
                 QStringLiteral("-png"), QString::fromStdString(inLinuxPdf), prefix}))
        fImage.load(prefix + QStringLiteral(".png"));
}

QColor PdfPixels::At(double inX, double inY) const
{
    return fImage.pixelColor(int(inX * fScale), int(inY * fScale));
}

bool PdfPixels::Is(double inX, double inY, const QColor& inColour) const
{
    const QColor colour = At(inX, inY);
    return std::abs(colour.red() - inColour.red()) <= 24 && std::abs(colour.green() - inColour.green()) <= 24 &&
           std::abs(colour.blue() - inColour.blue()) <= 24;
}

int PdfPixels::Lightness(int inX, int inY) const
{
    // A position off the image counts as blank paper, so the counting loops may run past the
    // page's edge.
    if (!fImage.valid(inX, inY))
        return 255;
    return fImage.pixelColor(inX, inY).lightness();
}

bool PdfPixels::HasInk(double inX, double inY) const
{
    // One dark pixel is enough. At 4 pixels a point, the point (10, 20) looks at columns 38 to 42
    // and rows 78 to 82.
    return InkIn(inX - 0.5, inY - 0.5, 1, 1) > 0;
}

// Not the opposite of HasInk: a light grey pixel is neither ink nor exactly white, so both return
// false. Pixels off the image are skipped.
bool PdfPixels::IsWhite(double inX, double inY) const
{
    for (int y = int((inY - 0.5) * fScale); y <= int((inY + 0.5) * fScale); ++y)
        for (int x = int((inX - 0.5) * fScale); x <= int((inX + 0.5) * fScale); ++x)
            if (fImage.valid(x, y) && fImage.pixelColor(x, y) != QColor(Qt::white))
                return false;
    return true;
}

int PdfPixels::InkIn(double inLeft, double inTop, double inWidth, double inHeight) const
{
    int count = 0;
    // Both ends are included: a box from 0 that is 10 points wide covers columns 0 to 20 at 2
    // pixels a point, and boxes side by side share a column.
    for (int y = int(inTop * fScale); y <= int((inTop + inHeight) * fScale); ++y)
        for (int x = int(inLeft * fScale); x <= int((inLeft + inWidth) * fScale); ++x)
            count += Lightness(x, y) < 128 ? 1 : 0;
    return count;
}

int PdfPixels::Thickness(double inX, double inTop, double inBottom) const
{
    int count = 0;
    // The limit is 200, not InkIn's 128, so the paler, smoothed edge of a line counts too. Dark
    // pixels need not touch: two lines in the range are added together.
    for (int y = int(inTop * fScale); y <= int(inBottom * fScale); ++y)
        count += Lightness(int(inX * fScale), y) < 200 ? 1 : 0;
    return count;
}

int PdfPixels::PageCount(const std::string& inLinuxPdf)
{
    QByteArray output;
    if (!RunTool(QStringLiteral("pdfinfo"), {QString::fromStdString(inLinuxPdf)}, &output))
        return -1;
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(output));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

std::vector<std::string> PdfPixels::PageTexts(const std::string& inLinuxPdf)
{
    QByteArray output;
    if (!RunTool(QStringLiteral("pdftotext"), {QString::fromStdString(inLinuxPdf), QStringLiteral("-")}, &output))
        return {};
    // Pages end with a form feed; blank lines between blocks are layout.
    QStringList pages = QString::fromUtf8(output).split(QLatin1Char('\f'));
    // The form feed after the last page leaves an empty piece: "a\fb\f" splits into three. Only
    // one piece is dropped, so a blank last page keeps its empty text and the count of pages
    // holds.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    std::vector<std::string> texts;
    for (const QString& page : pages) {
        QStringList lines = page.split(QLatin1Char('\n'));
        lines.removeAll(QString());
        texts.push_back(lines.join(QLatin1Char('\n')).toStdString());
    }
    return texts;
}

bool PdfBox::Near(const PdfBox& inOther, double inTolerance) const
{
    return std::abs(Left - inOther.Left) <= inTolerance && std::abs(Bottom - inOther.Bottom) <= inTolerance &&
           std::abs(Right - inOther.Right) <= inTolerance && std::abs(Top - inOther.Top) <= inTolerance;
}

std::ostream& operator<<(std::ostream& ioStream, const PdfBox& inBox)
{
    return ioStream << '[' << inBox.Left << ' ' << inBox.Bottom << ' ' << inBox.Right << ' ' << inBox.Top << ']';
}

std::vector<PdfPageBoxes> PdfPixels::PageBoxes(const std::string& inLinuxPdf)
{
    QByteArray output;
    // Without a page range pdfinfo gives the boxes of the first page only, and without the "Page
    // n" prefix the pattern needs; a last page beyond the end is cut to the real one.
    if (!RunTool(QStringLiteral("pdfinfo"),
                 {QStringLiteral("-box"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                  QString::number(std::numeric_limits<int>::max()), QString::fromStdString(inLinuxPdf)},
                 &output))
        return {};
    std::vector<PdfPageBoxes> pages;
    const QRegularExpression line(
        QStringLiteral("^Page +(\\d+) (Media|Trim|Bleed)Box: +(\\S+) +(\\S+) +(\\S+) +(\\S+)$"),
        QRegularExpression::MultilineOption);
    for (QRegularExpressionMatchIterator it = line.globalMatch(QString::fromUtf8(output)); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const size_t page = match.captured(1).toUInt();
        // Page 0, also what a number too large to convert yields, would make the index below wrap
        // round.
        if (page == 0)
            return {};
        // Each page has several lines; the list only grows, so a later line fills in the same
        // element.
        pages.resize(std::max(pages.size(), page));
        PdfPageBoxes& boxes = pages[page - 1];
        PdfBox& box = match.captured(2) == QLatin1String("Media")  ? boxes.Media
                      : match.captured(2) == QLatin1String("Trim") ? boxes.Trim
                                                                   : boxes.Bleed;
        box = PdfBox{match.captured(3).toDouble(), match.captured(4).toDouble(), match.captured(5).toDouble(),
                     match.captured(6).toDouble()};
    }
    return pages;
}

std::vector<PdfPageBoxes> PdfPixels::DeclaredPageBoxes(const std::string& inLinuxPdf)
{
    // qpdf's JSON of the file: the pages name their objects, whose values
    // are the dictionaries as written.
    QByteArray output;
    if (!RunTool(QStringLiteral("qpdf"),
                 {QStringLiteral("--json=2"), QStringLiteral("--json-key=pages"), QStringLiteral("--json-key=qpdf"),
                  QString::fromStdString(inLinuxPdf)},
                 &output))
        return {};
    const QJsonObject json = QJsonDocument::fromJson(output).object();
    // In version 2 of the JSON, "qpdf" is an array with a header first and the objects second,
    // keyed like "obj:3 0 R"; a page's "object" holds "3 0 R". Missing parts turn into empty
    // objects, not errors.
    const QJsonObject objects = json.value(QStringLiteral("qpdf")).toArray().at(1).toObject();
    std::vector<PdfPageBoxes> pages;
    for (const QJsonValue& page : json.value(QStringLiteral("pages")).toArray()) {
        const QJsonObject dictionary = objects.value(QStringLiteral("obj:") + page[QStringLiteral("object")].toString())
                                           .toObject()
                                           .value(QStringLiteral("value"))
                                           .toObject();
        // Only an array of four written directly in the page's dictionary counts; a box inherited
        // from a parent node or given by reference comes out all zero.
        const auto box = [&dictionary](const char* inKey) {
            const QJsonArray values = dictionary.value(QLatin1String(inKey)).toArray();
            return values.size() == 4
                       ? PdfBox{values[0].toDouble(), values[1].toDouble(), values[2].toDouble(), values[3].toDouble()}
                       : PdfBox();
        };
        pages.push_back(PdfPageBoxes{box("/MediaBox"), box("/TrimBox"), box("/BleedBox")});
    }
    return pages;
}

bool PdfPixels::ChecksClean(const std::string& inLinuxPdf)
{
    // qpdf ends with 0 only when it found neither errors nor warnings.
    QByteArray output;
    return RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), QString::fromStdString(inLinuxPdf)}, &output) &&
           output.contains("No syntax or stream encoding errors found");
}

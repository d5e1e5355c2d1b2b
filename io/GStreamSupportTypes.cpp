// The content recognisers of GStreamSupport: one test per kind, run on the
// head of a stream (its first 4,096 bytes) and its length L, taken as a
// 32-bit count. Numbers in the font and ICC tests are big-endian, in the
// bitmap and EPS tests little-endian.
#include "io/GStreamSupport.h"

#include <cstring>

#include "core/GAutoPtr.h"
#include "core/GBuffer.h"
#include "io/GInStream.h"

namespace {
namespace GStreamSupportTypesLocal {

// The stream the recognisers read: a clone when the stream can clone, else
// the stream itself (which then ends at its start).
class WorkStream {
public:
    explicit WorkStream(GInStream& inStream) : fClone(inStream.CreateClone()), fStream(fClone.Get())
    {
        if (!fStream)
            fStream = &inStream;
        fStream->Reset();
    }
    ~WorkStream()
    {
        if (!fClone.Get()) {
            try {
                fStream->Reset();
            } catch (...) {
                // The stream's own failure was reported by the read before.
            }
        }
    }
    WorkStream(const WorkStream&) = delete;
    WorkStream& operator=(const WorkStream&) = delete;

    GInStream& Get() { return *fStream; }

private:
    GAutoPtr<GInStream> fClone;
    GInStream* fStream;
};

// Up to inCount bytes from the stream's position (several reads when a
// stream delivers less than asked before its end).
void ReadUpTo(GInStream& ioStream, int32_t inCount, GBuffer& outBytes)
{
    outBytes.Clear();
    GBuffer chunk;
    while (outBytes.GetLength() < inCount) {
        if (ioStream.Read(chunk, inCount - outBytes.GetLength()) < 1)
            break;
        outBytes += chunk;
    }
}

// What the tests look at.
struct Content {
    GBuffer fHead;     // the first bytes, at most GStreamSupport::cHeadSize
    uint64_t fLength;  // the whole length
    uint32_t fL;       // the length as the tests compare it (32 bits)

    int32_t Size() const { return fHead.GetLength(); }
    const unsigned char* Bytes() const { return fHead.GetPtr(); }
    bool StartsWith(const char* inBytes, int32_t inCount) const
    {
        return Size() >= inCount && std::memcmp(Bytes(), inBytes, static_cast<size_t>(inCount)) == 0;
    }
    // The position of the text in the head from inStart on, or -1.
    int32_t Find(const char* inText, int32_t inStart = 0) const
    {
        GBuffer pattern;
        pattern.SetFromStatic(inText);
        return fHead.FindSubBuffer(pattern, inStart);
    }
    bool Contains(const char* inText) const { return Find(inText) >= 0; }
    uint32_t BigEndian32(int32_t inAt) const
    {
        const unsigned char* bytes = Bytes() + inAt;
        return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
    }
    uint32_t BigEndian16(int32_t inAt) const
    {
        const unsigned char* bytes = Bytes() + inAt;
        return (uint32_t(bytes[0]) << 8) | bytes[1];
    }
    uint32_t LittleEndian32(int32_t inAt) const
    {
        const unsigned char* bytes = Bytes() + inAt;
        return (uint32_t(bytes[3]) << 24) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[1]) << 8) | bytes[0];
    }

    // ---- sfnt table directory: tag at 0, table count N at 4, 16-byte
    // records from 12 on ------------------------------------------------------

    uint32_t TableCount() const { return Size() >= 6 ? BigEndian16(4) : 0; }
    // N x 16 < L.
    bool DirectoryFits() const { return uint64_t(TableCount()) * 16 < fL; }
    // A record within the head carries the tag and an offset below L.
    bool HasTable(const char* inTag) const
    {
        const uint32_t count = TableCount();
        for (uint32_t i = 0; i < count; ++i) {
            const int64_t record = 12 + int64_t(16) * i;
            if (record + 16 > Size())
                break;
            if (std::memcmp(Bytes() + record, inTag, 4) == 0 && BigEndian32(static_cast<int32_t>(record) + 8) < fL)
                return true;
        }
        return false;
    }
    bool HasTables(const char* const* inTags, int32_t inCount) const
    {
        for (int32_t i = 0; i < inCount; ++i) {
            if (!HasTable(inTags[i]))
                return false;
        }
        return true;
    }
};

void ReadContent(GInStream& ioStream, Content& outContent)
{
    outContent.fLength = GStreamSupport::GetStreamLength(ioStream);
    outContent.fL = static_cast<uint32_t>(outContent.fLength);
    ReadUpTo(ioStream, GStreamSupport::cHeadSize, outContent.fHead);
    ioStream.Reset();
}

bool IsPDF(const Content& inContent)
{
    return inContent.Contains("%PDF-");
}

bool IsPostScript(const Content& inContent)
{
    return inContent.Contains("%!PS-Adobe");
}

// "%!PS-Adobe" with "EPSF" on the rest of its line. With the binary header
// C5 D0 D3 C6, the PostScript section's first bytes are tested instead of the
// head.
bool IsExtendedPostScript(const Content& inContent, GInStream& ioStream)
{
    Content section;
    const Content* tested = &inContent;
    if (inContent.StartsWith("\xC5\xD0\xD3\xC6", 4) && inContent.Size() > 8) {
        const uint32_t offset = inContent.LittleEndian32(4);
        ioStream.Reset();
        if (ioStream.Skip(offset) == int64_t(offset))
            ReadUpTo(ioStream, GStreamSupport::cHeadSize, section.fHead);
        ioStream.Reset();
        tested = &section;
    }
    const int32_t start = tested->Find("%!PS-Adobe");
    if (start < 0)
        return false;
    const int32_t afterMarker = start + 10;
    int32_t lineEnd = -1;
    for (int32_t i = afterMarker; i < tested->Size(); ++i) {
        const unsigned char byte = tested->Bytes()[i];
        if (byte == '\n' || byte == '\r') {
            lineEnd = i;
            break;
        }
    }
    if (lineEnd < 0)
        return false;
    const int32_t eps = tested->Find("EPSF", start);
    return eps >= 0 && eps + 4 <= lineEnd;
}

bool IsJPG(const Content& inContent)
{
    return inContent.StartsWith("\xFF\xD8\xFF\xE0", 4) || inContent.StartsWith("\xFF\xD9\xFF\xE0", 4);
}

bool IsGIF(const Content& inContent)
{
    return inContent.StartsWith("GIF87a", 6) || inContent.StartsWith("GIF89a", 6);
}

bool IsTIFF(const Content& inContent)
{
    return inContent.StartsWith("II\x2A\x00", 4) || inContent.StartsWith("MM\x00\x2A", 4);
}

// The file size a bitmap file header records at byte 2.
bool IsBitmap(const Content& inContent)
{
    return inContent.Size() >= 6 && inContent.LittleEndian32(2) == inContent.fL;
}

bool IsCMap(const Content& inContent)
{
    const int32_t start = inContent.Find("%!PS-Adobe-");
    return start >= 0 && inContent.Find("Resource-CMap", start + 11) >= 0;
}

bool IsType1Font(const Content& inContent)
{
    return inContent.Contains("%!PS-AdobeFont") || inContent.Contains("%!FontType1");
}

bool IsMMType1(const Content& inContent)
{
    return IsType1Font(inContent) && inContent.Contains("BlendDesignPositions");
}

// A Type 1 font that is not the placeholder the Windows font registry keeps
// for a font installed elsewhere.
bool IsRealType1(const Content& inContent)
{
    return IsType1Font(inContent)
           && !inContent.Contains("%This file serves as a place holder in the Windows font registry");
}

bool IsWinType1(const Content& inContent)
{
    return IsRealType1(inContent) && inContent.Bytes()[0] == 0x80;
}

bool IsPSType1(const Content& inContent)
{
    return IsRealType1(inContent) && inContent.Bytes()[0] != 0x80;
}

bool IsTrueTypeCollection(const Content& inContent)
{
    return inContent.Size() >= 17 && inContent.StartsWith("ttcf", 4) && inContent.BigEndian32(8) < inContent.fL;
}

bool IsType1MacSFNT(const Content& inContent)
{
    return inContent.Size() > 6 && inContent.StartsWith("typ1", 4) && inContent.TableCount() != 0
           && inContent.DirectoryFits();
}

bool IsTrueTypeMac(const Content& inContent)
{
    static const char* const cTags[] = {"cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "name", "post"};
    return inContent.Size() > 12 && inContent.StartsWith("true", 4) && inContent.DirectoryFits()
           && inContent.TableCount() > 8 && inContent.HasTables(cTags, 9);
}

// The sfnt test: 13 (CFF outlines), 14 (TrueType outlines), 15 (both), or 0.
int32_t GetSfntType(const Content& inContent)
{
    if (inContent.Size() <= 12)
        return 0;
    const bool cff = inContent.StartsWith("OTTO", 4);
    const bool trueType = !cff && inContent.StartsWith("\x00\x01", 2);
    if (!cff && !trueType)
        return 0;
    if (inContent.TableCount() < 8 || !inContent.DirectoryFits())
        return 0;
    static const char* const cCommon[] = {"cmap", "head", "hhea", "hmtx", "maxp", "post"};
    if (!inContent.HasTables(cCommon, 6))
        return 0;
    const bool hasCFF = inContent.HasTable("CFF ");
    const bool hasGlyphs = inContent.HasTable("glyf") && inContent.HasTable("loca");
    if (cff) {
        if (!hasCFF)
            return 0;
        return hasGlyphs ? GTypeEnums::cOpenTypeCFFTrueType : GTypeEnums::cOpenTypeCFF;
    }
    if (!hasGlyphs)
        return 0;
    return hasCFF ? GTypeEnums::cOpenTypeCFFTrueType : GTypeEnums::cTrueType;
}

bool IsICCProfile(const Content& inContent)
{
    return inContent.fL >= 127 && inContent.Size() >= 4 && inContent.BigEndian32(0) == inContent.fL;
}

bool IsFontMetrics(const Content& inContent)
{
    return inContent.Contains("StartFontMetrics");
}

bool IsXML(const Content& inContent)
{
    return inContent.StartsWith("<?xml ", 6);
}

// The single test of a kind; kinds without a test give false.
bool RunTest(int32_t inType, const Content& inContent, GInStream& ioStream, bool (*inForkTest)(GInStream&, uint32_t))
{
    switch (inType) {
    case GTypeEnums::cPDF: return IsPDF(inContent);
    case GTypeEnums::cPostScript: return IsPostScript(inContent);
    case GTypeEnums::cExtendedPostScript: return IsExtendedPostScript(inContent, ioStream);
    case GTypeEnums::cJPG: return IsJPG(inContent);
    case GTypeEnums::cGIF: return IsGIF(inContent);
    case GTypeEnums::cTIFF: return IsTIFF(inContent);
    case GTypeEnums::cBitmap: return IsBitmap(inContent);
    case GTypeEnums::cCMap: return IsCMap(inContent);
    case GTypeEnums::cMMType1: return IsMMType1(inContent);
    case GTypeEnums::cWinType1: return IsWinType1(inContent);
    case GTypeEnums::cPSType1: return IsPSType1(inContent);
    case GTypeEnums::cOpenTypeCFF:
    case GTypeEnums::cTrueType:
    case GTypeEnums::cOpenTypeCFFTrueType: return GetSfntType(inContent) == inType;
    case GTypeEnums::cTrueTypeCollection: return IsTrueTypeCollection(inContent);
    case GTypeEnums::cType1MacSFNT: return IsType1MacSFNT(inContent);
    case GTypeEnums::cTrueTypeMac: return IsTrueTypeMac(inContent);
    case GTypeEnums::cMacResourceFork: return inForkTest(ioStream, inContent.fL);
    case GTypeEnums::cICCProfile: return IsICCProfile(inContent);
    case GTypeEnums::cFontMetrics: return IsFontMetrics(inContent);
    case GTypeEnums::cXML: return IsXML(inContent);
    default: return false;
    }
}

}  // namespace GStreamSupportTypesLocal
}  // namespace

bool GStreamSupport::StreamIsOfType(GInStream& inStream, GTypeEnums::Types inType)
{
    namespace L = GStreamSupportTypesLocal;
    if (inType < GTypeEnums::cPDF || inType > GTypeEnums::cLastType)
        return false;
    L::WorkStream work(inStream);
    L::Content content;
    L::ReadContent(work.Get(), content);
    return L::RunTest(inType, content, work.Get(), &GStreamSupport::IsMacResourceFork);
}

GTypeEnums::Types GStreamSupport::GetStreamType(GInStream& inStream)
{
    namespace L = GStreamSupportTypesLocal;
    L::WorkStream work(inStream);
    L::Content content;
    L::ReadContent(work.Get(), content);
    if (content.fLength == 0)
        return GTypeEnums::cEmpty;

    // The order decides between kinds whose tests overlap: a CMap or a font
    // is also PostScript, an EPS file too.
    static const int32_t cOrderBeforeSfnt[] = {
        GTypeEnums::cMacResourceFork, GTypeEnums::cPDF,     GTypeEnums::cCMap,
        GTypeEnums::cMMType1,         GTypeEnums::cWinType1, GTypeEnums::cPSType1,
        GTypeEnums::cType1MacSFNT,    GTypeEnums::cTrueTypeCollection,
    };
    static const int32_t cOrderAfterSfnt[] = {
        GTypeEnums::cTrueTypeMac, GTypeEnums::cExtendedPostScript, GTypeEnums::cPostScript,
        GTypeEnums::cJPG,         GTypeEnums::cGIF,                GTypeEnums::cTIFF,
        GTypeEnums::cBitmap,      GTypeEnums::cICCProfile,         GTypeEnums::cFontMetrics,
        GTypeEnums::cXML,
    };
    for (int32_t type : cOrderBeforeSfnt) {
        if (L::RunTest(type, content, work.Get(), &GStreamSupport::IsMacResourceFork))
            return static_cast<GTypeEnums::Types>(type);
    }
    const int32_t sfnt = L::GetSfntType(content);
    if (sfnt != 0)
        return static_cast<GTypeEnums::Types>(sfnt);
    for (int32_t type : cOrderAfterSfnt) {
        if (L::RunTest(type, content, work.Get(), &GStreamSupport::IsMacResourceFork))
            return static_cast<GTypeEnums::Types>(type);
    }
    return GTypeEnums::cNotImplemented;
}

bool GStreamSupport::StreamIsOpenTypeEmbeddable(GInStream& inStream, int32_t& outLength)
{
    namespace L = GStreamSupportTypesLocal;
    L::WorkStream work(inStream);
    L::Content content;
    L::ReadContent(work.Get(), content);
    outLength = static_cast<int32_t>(content.fL);
    if (content.Size() <= 12 || !content.DirectoryFits())
        return false;
    if (content.StartsWith("OTTO", 4)) {
        static const char* const cTags[] = {"cmap", "CFF "};
        return content.TableCount() >= 2 && content.HasTables(cTags, 2);
    }
    if (content.StartsWith("\x00\x01", 2)) {
        static const char* const cTags[] = {"head", "hhea", "loca", "maxp", "glyf", "hmtx", "cmap"};
        return content.TableCount() >= 7 && content.HasTables(cTags, 7);
    }
    return false;
}

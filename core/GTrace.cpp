// The trace's instance, its categories and its entries.
#include "core/GTrace.h"

#include "core/GDateTime.h"
#include "core/GException.h"
#include "core/GString.h"
#include "core/GTraceCallbackAssert.h"
#include "io/GInStream.h"
#include "io/GOutStream.h"
#include "io/GPlatformEncoding.h"
#include "platform/win32/PSystem.h"

GTrace* GTrace::sInstance = nullptr;

namespace {
namespace GTraceEntryLocal {

const char* const cAssertCategory = "AssertAS";

// Bytes read from a stream at a time by TraceStreamData.
const int32_t cStreamChunk = 4096;

}  // namespace GTraceEntryLocal
}  // namespace

void GTrace::SetInstance(GTrace* inTrace)
{
    if (inTrace == sInstance)
        return;
    GTrace* old = sInstance;
    sInstance = inTrace;
    delete old;
}

GTrace::GTrace()
    : fLog(false),
      fLogAssert(false),
      fLogDetail(false),
      fAssertOnLog(false),
      fAssertOnAssert(false),
      fAssertOnDetail(false),
      fAlwaysUseNewFile(false),
      fIndent(" "),
      fPrefix(" *** "),
      fLogLocation(true),
      fLogTime(true),
      fIndentLevel(0),
      fLockCount(0),
      fLastLogged(false),
      fOwnsAssertCallback(false),
      fAssertCallback(nullptr)
{
    ReadSettings();
}

GTrace::GTrace(const GAutoPtr<GOutStream>& inStream) : GTrace()
{
    fStream = inStream;
}

GTrace::~GTrace()
{
    if (fOwnsAssertCallback)
        delete fAssertCallback;
    // fStream deletes the stream when it owns it, closing the trace file.
}

GTrace::CatType GTrace::GetCatType(const GBuffer& inCategory)
{
    const int32_t length = inCategory.GetLength();
    if (length < 2)
        return cCatOrdinary;
    const unsigned char first = inCategory[length - 2];
    const unsigned char second = inCategory[length - 1];
    if (first == 'A' && second == 'S')
        return cCatAssert;
    if (first == 'D' && second == 'E')
        return cCatDetail;
    return cCatOrdinary;
}

bool GTrace::GetNeedsLogging(const GBuffer& inCategory) const
{
    if (const int32_t* flags = fCategories.Find(inCategory))
        return (*flags & cCategoryLog) != 0;
    switch (GetCatType(inCategory)) {
    case cCatAssert:
        return fLogAssert;
    case cCatDetail:
        return fLogDetail;
    default:
        return fLog;
    }
}

bool GTrace::GetAlertOnLog(const GBuffer& inCategory) const
{
    if (const int32_t* flags = fCategories.Find(inCategory))
        return (*flags & cCategoryAlert) != 0;
    switch (GetCatType(inCategory)) {
    case cCatAssert:
        return fAssertOnAssert;
    case cCatDetail:
        return fAssertOnDetail;
    default:
        return fAssertOnLog;
    }
}

void GTrace::SetAssertCallback(GCallbackAssert* inCallback)
{
    if (inCallback != fAssertCallback) {
        GCallbackAssert* old = fAssertCallback;
        const bool ownedOld = fOwnsAssertCallback;
        fAssertCallback = inCallback;
        if (ownedOld)
            delete old;
    }
    fOwnsAssertCallback = true;
}

void GTrace::GetBufferFromData(const char* inText, GBuffer& outBuffer)
{
    outBuffer = GBuffer(inText);
}

void GTrace::GetBufferFromData(const GBuffer& inBytes, GBuffer& outBuffer)
{
    outBuffer = inBytes;
}

void GTrace::ComposeLocation(const GCodeLocation& inLocation, GBuffer& ioText)
{
    if (const char* file = inLocation.GetFile()) {
        // Source paths come from the compiler: besides the platform's
        // separator, '/' (which Windows accepts as well) ends a folder too.
        const char separator = static_cast<char>(PSystem::GetPathSeparator());
        const char* leaf = file;
        for (const char* at = file; *at != '\0'; ++at) {
            if (*at == separator || *at == '/')
                leaf = at + 1;
        }
        ioText += leaf;
    }
    ioText += ":";
    ioText += GBuffer(inLocation.GetLine());
    if (const char* function = inLocation.GetFunction()) {
        ioText += "@";
        ioText += function;
    }
}

void GTrace::TraceSelf(const GBuffer& inCategory, const GCodeLocation& inLocation, const GBuffer& inText)
{
    GOutStream& stream = GetStream();
    stream.Write(GBuffer("\n"));
    for (int32_t level = 0; level < fIndentLevel; ++level)
        stream.Write(fIndent);
    stream.Write(fPrefix);
    stream.Write(inCategory);
    stream.Write(GBuffer(" "));
    if (fLogLocation) {
        GBuffer location;
        ComposeLocation(inLocation, location);
        location += " ";
        stream.Write(location);
    }
    if (fLogTime) {
        GString time;
        GDateTime().GetTimeAsString(time, false, GString());
        GBuffer bytes;
        time.GetBuffer(bytes, GPlatformEncoding::GetInstance());
        bytes += " ";
        stream.Write(bytes);
    }
    stream.Write(inText);
    stream.Flush();
}

void GTrace::TraceIfNeeded(const GBuffer& inCategory, const GCodeLocation& inLocation, const GBuffer& inText)
{
    const bool isFirst = Enter();
    GTraceLeaveGuard leaver{this};
    if (!isFirst)
        return;
    const bool logged = GetNeedsLogging(inCategory);
    SetLastLogged(logged);
    if (logged)
        TraceSelf(inCategory, inLocation, inText);
}

void GTrace::TraceAssert(const char* inText, const GCodeLocation& inLocation)
{
    GTrace* trace = GetInstance();
    if (trace == nullptr)
        return;
    GBuffer category;
    GetBufferFromData(GTraceEntryLocal::cAssertCategory, category);
    GBuffer text;
    GetBufferFromData(inText, text);
    trace->TraceIfNeeded(category, inLocation, text);
    ShowAssert(inText, inLocation);
}

void GTrace::Trace(const char* inCategory, const GCodeLocation& inLocation, const char* inText)
{
    GTrace* trace = GetInstance();
    if (trace == nullptr)
        return;
    GBuffer category;
    GetBufferFromData(inCategory, category);
    GBuffer text;
    GetBufferFromData(inText, text);
    trace->TraceIfNeeded(category, inLocation, text);
}

void GTrace::Trace(const GBuffer& inCategory, const GCodeLocation& inLocation, const GBuffer& inText)
{
    GTrace* trace = GetInstance();
    if (trace == nullptr)
        return;
    trace->TraceIfNeeded(inCategory, inLocation, inText);
}

void GTrace::ShowAssert(const char*, const GCodeLocation&)
{
    // The trace only records assertions; showing them is the business of an
    // assertion callback.
}

void GTrace::TraceStreamData(GInStream* inStream, int32_t inCount)
{
    if (inStream == nullptr)
        return;
    const bool isFirst = Enter();
    GTraceLeaveGuard leaver{this};
    if (!isFirst || !fLastLogged)
        return;
    GAutoPtr<GInStream> clone(inStream->CreateClone());
    if (clone.IsNull())
        return;
    GOutStream& stream = GetStream();
    int32_t left = inCount;
    GBuffer chunk;
    while (left > 0) {
        const int32_t wanted = left < GTraceEntryLocal::cStreamChunk ? left : GTraceEntryLocal::cStreamChunk;
        const int32_t read = clone->Read(chunk, wanted);
        if (read <= 0)
            break;
        stream.Write(chunk);
        left -= read;
    }
    stream.Flush();
}

// ---- GTraceLock ---------------------------------------------------------------------

GTraceLock::GTraceLock() : fTrace(GTrace::GetInstance()), fIsOK(false)
{
    if (fTrace != nullptr)
        fIsOK = fTrace->Enter();
}

GTraceLock::~GTraceLock()
{
    if (fTrace != nullptr)
        fTrace->Leave();
}

// ---- GTraceBlock --------------------------------------------------------------------

GTraceBlock::GTraceBlock(const char* inCategory, const char* inText, const GCodeLocation& inLocation)
    : fCategory(inCategory), fText(inText), fLocation(inLocation), fTrace(nullptr)
{
    Begin();
}

GTraceBlock::GTraceBlock(const GBuffer& inCategory, const GBuffer& inText, const GCodeLocation& inLocation)
    : fCategory(inCategory), fText(inText), fLocation(inLocation), fTrace(nullptr)
{
    Begin();
}

void GTraceBlock::Begin()
{
    GTrace* trace = GTrace::GetInstance();
    if (trace == nullptr)
        return;
    GBuffer text("Beginning:");
    text += fText;
    // Tracing a block must not break the block's code: an entry that cannot
    // be written (the trace file cannot be opened) is dropped.
    try {
        trace->TraceIfNeeded(fCategory, fLocation, text);
    } catch (const GException&) {
    }
    trace->AddIndent();
    fTrace = trace;
}

GTraceBlock::~GTraceBlock()
{
    GTrace* trace = GTrace::GetInstance();
    if (trace == nullptr)
        return;
    // Only the trace whose level this block raised gets it back.
    if (trace == fTrace)
        trace->RemoveIndent();
    GBuffer text("Ending:");
    text += fText;
    // A destructor must not throw: an entry that cannot be written is
    // dropped.
    try {
        trace->TraceIfNeeded(fCategory, fLocation, text);
    } catch (...) {
    }
}

// The messages between a program and the object service, laid out as
// ObjectProtocol.h says: a head of magic, version and type, then the
// message's fields in order.
#include "ObjectProtocol.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "shim/winmem.h"

namespace Win32Shim {
namespace ObjectService {

namespace {

// Appends a message's fields one after another in the machine's own byte order, without padding.
// It does not check for room, so the caller's buffer must hold the whole message.
class Writer {
public:
    explicit Writer(unsigned char* outBytes) : fBytes(outBytes) {}

    Writer& Put32(uint32_t inValue) { return Put(&inValue, sizeof inValue); }
    Writer& Put64(uint64_t inValue) { return Put(&inValue, sizeof inValue); }
    Writer& Put(const void* inData, size_t inLength)
    {
        std::memcpy(fBytes + fLength, inData, inLength);
        fLength += inLength;
        return *this;
    }
    Writer& Head(Type inType) { return Put32(cMagic).Put32(cVersion).Put32(static_cast<uint32_t>(inType)); }
    size_t Length() const { return fLength; }

private:
    unsigned char* fBytes;
    size_t fLength = 0;
};

// Takes fields from a received message in the order Writer put them. The read position never
// passes the end as long as Skip gets no more than Left(), so the subtractions here cannot wrap.
class Reader {
public:
    Reader(const unsigned char* inBytes, size_t inLength) : fBytes(inBytes), fLength(inLength) {}

    bool Get32(uint32_t& outValue) { return Get(&outValue, sizeof outValue); }
    bool Get64(uint64_t& outValue) { return Get(&outValue, sizeof outValue); }
    bool Get(void* outData, size_t inLength)
    {
        // Compares with what is left instead of adding to the position, so a huge length cannot
        // overflow. A field that does not fit consumes nothing.
        if (fLength - fRead < inLength)
            return false;
        std::memcpy(outData, fBytes + fRead, inLength);
        fRead += inLength;
        return true;
    }
    // The head of a message of this version; its type.
    bool Head(uint32_t& outType)
    {
        // The type may be filled in even where the magic or version is wrong, so it counts only
        // when this returns true.
        uint32_t magic = 0, version = 0;
        return Get32(magic) && Get32(version) && Get32(outType) && magic == cMagic && version == cVersion;
    }
    bool AtEnd() const { return fRead == fLength; }
    size_t Left() const { return fLength - fRead; }
    const unsigned char* Here() const { return fBytes + fRead; }
    // Unchecked: the caller must have compared the length with Left() first.
    void Skip(size_t inLength) { fRead += inLength; }

private:
    const unsigned char* fBytes;
    size_t fLength;
    size_t fRead = 0;
};

// Checked on the raw number before it is cast, so that no Kind outside these two gets past the
// decoders.
bool IsKind(uint32_t inKind)
{
    return inKind == static_cast<uint32_t>(Kind::Mutex) || inKind == static_cast<uint32_t>(Kind::Mapping);
}

}  // namespace

// Returns what recvmsg does: the length, 0 at the end of the connection, or -1 with errno. The
// buffer's one byte beyond cMaxMessage lets a message that is too long show by its length.
// Descriptors handed out belong to the caller, who must close them even if the message turns out
// to be unusable.
ssize_t ReceiveMessage(int inSocket, int inFlags, unsigned char (&outBytes)[cMaxMessage + 1], bool& outCut,
                       int (&outDescriptors)[cMostDescriptors], size_t& outCount)
{
    outCount = 0;
    iovec part{outBytes, sizeof outBytes};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(cMostDescriptors * sizeof(int))];
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t length;
    // The descriptors arrive already close-on-exec, so a program spawned by another thread at this
    // moment does not inherit them.
    do
        length = recvmsg(inSocket, &message, inFlags | MSG_CMSG_CLOEXEC);
    while (length < 0 && errno == EINTR);
    outCut = length >= 0 && (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0;
    // After a failed receive the control buffer holds nothing meaningful, so its headers are read
    // only where length is not negative.
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); length >= 0 && header; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS)
            continue;
        // cmsg_len includes the header: with a 16-byte header and two descriptors it is 24, and
        // (24 - 16) / 4 gives 2.
        const size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < count && outCount < cMostDescriptors; ++i)
            std::memcpy(&outDescriptors[outCount++], CMSG_DATA(header) + i * sizeof(int), sizeof(int));
    }
    return length;
}

// Compares the whole value, not single bits: copy-on-write protections do not count as writable,
// nor does a value with further flags added.
bool IsWritableProtection(uint32_t inProtection)
{
    return inProtection == PAGE_READWRITE || inProtection == PAGE_EXECUTE_READWRITE;
}

// A negative inDescriptor sends the bytes alone. The receiver gets a duplicate, so the caller
// still owns its descriptor afterwards. MSG_NOSIGNAL turns a closed connection into the error
// EPIPE, where SIGPIPE could end the program.
ssize_t SendMessage(int inSocket, int inFlags, const unsigned char* inBytes, size_t inLength, int inDescriptor)
{
    iovec part{const_cast<unsigned char*>(inBytes), inLength};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (inDescriptor >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &inDescriptor, sizeof(int));
    }
    ssize_t sent;
    do
        sent = sendmsg(inSocket, &message, inFlags | MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    return sent;
}

// The fixed part takes 40 bytes: 12 of head, four 32-bit fields, the 64-bit size and the name's
// length. A name of 5 bytes thus gives 45. The name is cut at cMaxName, which bounds the message,
// and carries no terminating null.
size_t EncodeOpen(const OpenRequest& inRequest, unsigned char* outBytes)
{
    Writer writer(outBytes);
    const size_t length = inRequest.Name.size() < cMaxName ? inRequest.Name.size() : cMaxName;
    writer.Head(Type::Open)
        .Put32(static_cast<uint32_t>(inRequest.ObjectKind))
        .Put32(inRequest.Flags)
        .Put32(inRequest.Protection)
        .Put32(inRequest.Session)
        .Put64(inRequest.Size)
        .Put32(static_cast<uint32_t>(length))
        .Put(inRequest.Name.data(), length);
    return writer.Length();
}

size_t EncodeAcquire(uint32_t inMilliseconds, unsigned char* outBytes)
{
    return Writer(outBytes).Head(Type::Acquire).Put32(inMilliseconds).Length();
}

size_t EncodeRelease(bool inAbandoned, unsigned char* outBytes)
{
    return Writer(outBytes).Head(Type::Release).Put32(inAbandoned ? 1 : 0).Length();
}

// Always 44 bytes. A mapping's descriptor is not among them, as it travels beside the message.
// Even a reply that tells an error needs a valid ObjectKind, or DecodeReply refuses it.
size_t EncodeReply(const Reply& inReply, unsigned char* outBytes)
{
    return Writer(outBytes)
        .Head(Type::Reply)
        .Put32(inReply.Error)
        .Put32(inReply.Result)
        .Put32(static_cast<uint32_t>(inReply.ObjectKind))
        .Put32(inReply.Protection)
        .Put64(inReply.Size)
        .Put32(inReply.Maker)
        .Put32(inReply.Flags)
        .Length();
}

// Fields are written as they are read, so outRequest may be half filled on false and must not be
// used then.
bool DecodeRequest(const unsigned char* inBytes, size_t inLength, Request& outRequest)
{
    Reader reader(inBytes, inLength);
    uint32_t type = 0;
    if (!reader.Head(type))
        return false;
    switch (static_cast<Type>(type)) {
    case Type::Open: {
        OpenRequest& open = outRequest.Open;
        uint32_t kind = 0, length = 0;
        if (!reader.Get32(kind) || !reader.Get32(open.Flags) || !reader.Get32(open.Protection) ||
            !reader.Get32(open.Session) || !reader.Get64(open.Size) || !reader.Get32(length))
            return false;
        // The length must match the bytes left before memchr may read that many. In a message of
        // 45 bytes, 40 are read by now, so only a name length of 5 passes. Unknown flags and names
        // with a null inside are refused.
        if (!IsKind(kind) || (open.Flags & ~cOpenFlags) != 0 || length == 0 || length > cMaxName ||
            length != reader.Left() || std::memchr(reader.Here(), '\0', length))
            return false;
        open.ObjectKind = static_cast<Kind>(kind);
        open.Name.assign(reinterpret_cast<const char*>(reader.Here()), length);
        reader.Skip(length);
        break;
    }
    case Type::Acquire:
        if (!reader.Get32(outRequest.Milliseconds))
            return false;
        break;
    case Type::Release: {
        uint32_t abandoned = 0;
        if (!reader.Get32(abandoned) || abandoned > 1)
            return false;
        outRequest.Abandoned = abandoned == 1;
        break;
    }
    default:
        return false;
    }
    outRequest.RequestType = static_cast<Type>(type);
    // Bytes after the last field make the request invalid: an Acquire of 20 bytes leaves 4 unread
    // and fails.
    return reader.AtEnd();
}

bool DecodeReply(const unsigned char* inBytes, size_t inLength, Reply& outReply)
{
    Reader reader(inBytes, inLength);
    uint32_t type = 0, kind = 0;
    if (!reader.Head(type) || type != static_cast<uint32_t>(Type::Reply))
        return false;
    // The order must stay that of EncodeReply. On failure outReply may already be partly
    // overwritten.
    if (!reader.Get32(outReply.Error) || !reader.Get32(outReply.Result) || !reader.Get32(kind) ||
        !reader.Get32(outReply.Protection) || !reader.Get64(outReply.Size) || !reader.Get32(outReply.Maker) ||
        !reader.Get32(outReply.Flags) || !reader.AtEnd())
        return false;
    if (!IsKind(kind) || (outReply.Flags & ~cReplyFlags) != 0)
        return false;
    outReply.ObjectKind = static_cast<Kind>(kind);
    return true;
}

// Decides whether OpenObject may start the service itself. The user must own the kernel folder,
// and either it or the root, if also hers, must give group and others no access. A kernel folder
// of mode 0755 passes below her root of mode 0700, but not below one of 0755.
bool OnlyItsUserReaches(const struct stat& inRoot, const struct stat& inKernel, uid_t inUser)
{
    return inKernel.st_uid == inUser &&
           ((inKernel.st_mode & 0077) == 0 || (inRoot.st_uid == inUser && (inRoot.st_mode & 0077) == 0));
}

namespace {

struct OutcomeWord {
    StartOutcome Outcome;
    const char* Word;
};

// Serves both directions, so writer and reader agree on the words. A word must contain no space,
// because the reader ends it at the first one.
const OutcomeWord cWords[] = {{StartOutcome::Ready, "ready"},
                              {StartOutcome::Running, "running"},
                              {StartOutcome::EarlierHeld, "earlier"},
                              {StartOutcome::EarlierUnlooked, "unlooked"},
                              {StartOutcome::NoLocks, "nolocks"},
                              {StartOutcome::Failed, "failed"}};

}  // namespace

std::string ReportLine(StartOutcome inOutcome, const std::string& inText)
{
    for (const OutcomeWord& word : cWords)
        if (word.Outcome == inOutcome) {
            std::string line = word.Word;
            if (!inText.empty())
                line += " " + inText;
            // A newline within the text would look like the end of the report, so the only one
            // left is that added last.
            for (char& c : line)
                if (c == '\n')
                    c = ' ';
            return line + "\n";
        }
    // Reached only by an outcome without an entry in the table; its text is dropped.
    return "failed\n";
}

// The closing newline proves that the report arrived whole; without it, or with an unknown word,
// the outputs stay untouched.
bool ReadReportLine(const std::string& inLine, StartOutcome& outOutcome, std::string& outText)
{
    std::string line = inLine;
    if (line.empty() || line.back() != '\n')
        return false;
    line.pop_back();
    const size_t space = line.find(' ');
    // Without a space, find gives npos and substr takes the whole line: "ready" has an empty text,
    // while "earlier a b" gives the text "a b".
    const std::string word = line.substr(0, space);
    for (const OutcomeWord& entry : cWords)
        if (word == entry.Word) {
            outOutcome = entry.Outcome;
            outText = space == std::string::npos ? std::string() : line.substr(space + 1);
            return true;
        }
    return false;
}

}  // namespace ObjectService
}  // namespace Win32Shim

// What a program of the layer and a root's object service say to each other
// over the service's socket ("kernel/objects.sock" below the root).
//
// Every connection holds one object for one process: its first message opens
// or makes the object by name, and the connection is the process's hold on
// it; when the connection closes (the process let its last handle go, or
// ended), the hold goes, a mutex the process owned is abandoned, and an
// object nobody holds any more goes with its name. After the open, a
// connection of a mutex asks to own it (Acquire) and lets it go (Release).
//
// The socket is a local sequenced-packet socket: one message is one packet,
// sent whole or not at all, so neither side ever waits on a half-sent
// message. A request gets exactly one reply, in order. A mapping's reply
// carries the descriptor of its memory (SCM_RIGHTS). Every field is a
// fixed-size integer in the machine's order (both ends run on one machine);
// a message that is not exactly as laid out here is refused whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

namespace Win32Shim {
namespace ObjectService {

// The service's files in the root's kernel folder: its socket, and the lock
// that its one running instance holds for its life.
constexpr char cSocketLeaf[] = "objects.sock";
constexpr char cLockLeaf[] = "objects.lock";

constexpr uint32_t cMagic = 0x4F323357;  // "W32O"
// Raised whenever a message changes: a program and a service of other
// versions refuse each other's messages instead of misreading them.
constexpr uint32_t cVersion = 1;

// The longest object name, in UTF-8 bytes (Windows' MAX_PATH UTF-16 units,
// each at most three bytes).
constexpr size_t cMaxName = 780;
// The largest message of either side.
constexpr size_t cMaxMessage = 64 + cMaxName;

enum class Type : uint32_t { Open = 1, Acquire = 2, Release = 3, Reply = 0x80 };

enum class Kind : uint32_t { Mutex = 1, Mapping = 2 };

// Open's flags.
constexpr uint32_t cCreate = 1;        // make it when no live object has the name
constexpr uint32_t cForEveryUser = 2;  // a new object: every user may open it
constexpr uint32_t cCommit = 4;        // a new mapping: its memory taken at once
constexpr uint32_t cInitialOwner = 8;  // a new mutex: owned by its maker at once
constexpr uint32_t cWrite = 16;        // a mapping: the handle writes its data
constexpr uint32_t cOpenFlags = cCreate | cForEveryUser | cCommit | cInitialOwner | cWrite;

// The namespace of session 0 is the global one.
struct OpenRequest {
    Kind ObjectKind = Kind::Mutex;
    uint32_t Flags = 0;
    uint32_t Protection = 0;  // a new mapping's page protection (PAGE_*)
    uint32_t Session = 0;
    uint64_t Size = 0;  // a new mapping's size in bytes
    std::string Name;   // UTF-8, 1 to cMaxName bytes, no NUL
};

// A reply's flags.
constexpr uint32_t cExisted = 1;          // Open met a live object
constexpr uint32_t cObjectForEveryUser = 2;
constexpr uint32_t cOwned = 4;            // Open: the caller owns the new mutex
constexpr uint32_t cWritable = 8;         // Open: the descriptor writes the data
constexpr uint32_t cReplyFlags = cExisted | cObjectForEveryUser | cOwned | cWritable;

struct Reply {
    uint32_t Error = 0;   // a Windows error, 0 for success
    uint32_t Result = 0;  // Acquire: WAIT_OBJECT_0, WAIT_ABANDONED or WAIT_TIMEOUT
    Kind ObjectKind = Kind::Mutex;
    uint32_t Protection = 0;
    uint64_t Size = 0;
    uint32_t Maker = 0;  // the Linux user who made the object
    uint32_t Flags = 0;
};

// One decoded request.
struct Request {
    Type RequestType = Type::Open;
    OpenRequest Open;
    uint32_t Milliseconds = 0;  // Acquire: how long to wait (0xFFFFFFFF: for ever)
    bool Abandoned = false;     // Release: its owner thread ended holding it
};

// The bytes of a message; its length. Each fits in cMaxMessage bytes.
size_t EncodeOpen(const OpenRequest& inRequest, unsigned char* outBytes);
size_t EncodeAcquire(uint32_t inMilliseconds, unsigned char* outBytes);
size_t EncodeRelease(bool inAbandoned, unsigned char* outBytes);
size_t EncodeReply(const Reply& inReply, unsigned char* outBytes);

// Reads a request or a reply: false for anything else than one message
// exactly as laid out (another magic or version, an unknown type, kind or
// flag, a length that is not the message's, a name empty, too long or
// holding a NUL).
bool DecodeRequest(const unsigned char* inBytes, size_t inLength, Request& outRequest);
bool DecodeReply(const unsigned char* inBytes, size_t inLength, Reply& outReply);

// The most descriptors one message carries.
constexpr size_t cMostDescriptors = 4;

// Receives one message on a connection (inFlags for recvmsg: MSG_DONTWAIT or
// none): its length (-1 with errno set, 0 at the connection's end), whether
// it came cut (outCut: longer than a message may be, or with more
// descriptors than one message may carry), and the descriptors it carried
// (outCount of them), each close-on-exec, which the caller keeps or closes.
// Allocates nothing: a reply is never left unread for want of memory.
ssize_t ReceiveMessage(int inSocket, int inFlags, unsigned char (&outBytes)[cMaxMessage + 1], bool& outCut,
                       int (&outDescriptors)[cMostDescriptors], size_t& outCount);

// Whether a mapping's page protection (PAGE_*) lets its views write its
// data: the service hands such a mapping's writers memory that writes, and
// the layer lets their views write.
bool IsWritableProtection(uint32_t inProtection);

// Sends one message on a connection, with the descriptor inDescriptor where
// it is one (SCM_RIGHTS), never raising SIGPIPE (inFlags for sendmsg:
// MSG_DONTWAIT or none): sendmsg's result, -1 with errno set; EINTR is
// retried.
ssize_t SendMessage(int inSocket, int inFlags, const unsigned char* inBytes, size_t inLength, int inDescriptor = -1);

// Whether only the user inUser reaches a root, its kernel folder and the
// root that holds it as given: the folder is hers, and it or the root is
// closed to every other user. A program starts the service of such a root
// itself, and that service ends once idle; any other root's service serves
// until it is stopped. Both sides judge by this one rule.
bool OnlyItsUserReaches(const struct stat& inRoot, const struct stat& inKernel, uid_t inUser);

// How the start of a service went, as it tells the program that started it.
enum class StartOutcome {
    Ready,            // the service may serve
    Running,          // another service holds the lock
    EarlierHeld,      // a program of an earlier version holds objects
    EarlierUnlooked,  // the earlier store holds what the caller may not look into
    NoLocks,          // the file system of the kernel folder keeps no locks
    Failed            // a system call failed
};

// The line the service reports for an outcome on its ready descriptor, and
// the outcome and text of such a line: "ready", "running", "earlier <path>",
// "unlooked <path>", "nolocks <errno>", "failed <reason>".
std::string ReportLine(StartOutcome inOutcome, const std::string& inText);
bool ReadReportLine(const std::string& inLine, StartOutcome& outOutcome, std::string& outText);

}  // namespace ObjectService
}  // namespace Win32Shim

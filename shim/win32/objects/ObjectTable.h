// The object service's table of named objects: which objects live under
// which names, who holds them, who owns each mutex and who waits for it, and
// how much each user holds. It knows each caller by the Linux user the
// kernel names for its connection, never by anything the caller says, and
// decides every name by Windows' rules:
// - an object lives while a connection holds it; the first maker of a free
//   name makes it, every later open meets it, and a live name is never
//   displaced or split;
// - a name of the global namespace (session 0) is one object for every
//   user; in the namespace of session n, which is the user n - 1's, another
//   user meets the objects she made there herself, then that user's, and
//   nothing she makes there reaches that user or anyone else;
// - an object made for its maker alone refuses every other user
//   (ERROR_ACCESS_DENIED) and keeps its name;
// - a mutex whose owner's connection closed, or whose owner said its thread
//   ended holding it, comes to the next owner as WAIT_ABANDONED;
// - each user holds at most Limits::HoldsPerUser objects at once and makes
//   mappings of at most Limits::BytesPerUser bytes in all; past that, her
//   own calls fail with ERROR_NOT_ENOUGH_QUOTA, nobody else's.
// The table does no input or output of its own but for a mapping's memory:
// the service's loop (ServiceLoop.h) carries requests in and replies out.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "ObjectProtocol.h"

namespace Win32Shim {
namespace ObjectService {

using ConnectionId = uint64_t;
using Clock = std::chrono::steady_clock;

struct Limits {
    size_t HoldsPerUser = 16384;
    uint64_t BytesPerUser = uint64_t(4) << 30;
};

// A reply for a connection, with the descriptor it passes (-1: none), which
// the sender closes once the reply is sent or dropped.
struct Outgoing {
    ConnectionId To = 0;
    Reply Message;
    int Descriptor = -1;
};

class ObjectTable {
public:
    explicit ObjectTable(const Limits& inLimits) : fLimits(inLimits) {}
    ~ObjectTable();
    ObjectTable(const ObjectTable&) = delete;
    ObjectTable& operator=(const ObjectTable&) = delete;

    // A new connection of the user: false when that user holds her quota of
    // connections already (the caller tells her so and closes it).
    bool Connect(ConnectionId inConnection, uid_t inUser);
    // The connection closed: its hold goes (its mutex abandoned to the next
    // waiter, whose reply is added), and the object with its last hold.
    void Disconnect(ConnectionId inConnection, std::vector<Outgoing>& outReplies);

    // One request of the connection; its reply (or none yet, for a wait)
    // and any other connection's reply it brings about are added. False
    // where the request breaks the protocol (a second open, a request
    // before the open, a request while a wait is pending): the caller
    // closes the connection (Disconnect).
    bool Handle(ConnectionId inConnection, const Request& inRequest, Clock::time_point inNow,
                std::vector<Outgoing>& outReplies);

    // The waits whose time ran out by inNow are answered WAIT_TIMEOUT.
    void Expire(Clock::time_point inNow, std::vector<Outgoing>& outReplies);
    // When the next wait runs out; false when nobody waits with a limit.
    bool NextDeadline(Clock::time_point& outWhen) const;

    // Whether the connection waits for a mutex (the loop reads no more of
    // its requests meanwhile).
    bool IsWaiting(ConnectionId inConnection) const;
    size_t ConnectionCount() const { return fConnections.size(); }
    size_t ObjectCount() const { return fByName.size(); }

private:
    struct Object;
    using Key = std::tuple<uint32_t, uid_t, std::string>;  // session, maker in a session, name

    struct Object {
        Key Name;
        Kind ObjectKind = Kind::Mutex;
        uid_t Maker = 0;
        bool ForEveryUser = false;
        size_t Holds = 0;
        // A mapping's memory and size, counted to its maker's bytes.
        uint32_t Protection = 0;
        uint64_t Size = 0;
        int Memory = -1;
        // A mutex: its owner (0: none), whether the last owner abandoned it,
        // who waits, first come first served.
        ConnectionId Owner = 0;
        bool Abandoned = false;
        std::deque<ConnectionId> Waiters;
    };

    struct Connection {
        uid_t User = 0;
        Object* Held = nullptr;
        // A wait for the held mutex, and its deadline where it has one.
        bool Waiting = false;
        bool Limited = false;
        std::multimap<Clock::time_point, ConnectionId>::iterator Deadline;
    };

    struct Usage {
        size_t Holds = 0;
        uint64_t Bytes = 0;
    };

    void Open(ConnectionId inConnection, Connection& ioConnection, const OpenRequest& inRequest,
              std::vector<Outgoing>& outReplies);
    Object* Find(uint32_t inSession, const std::string& inName, uid_t inCaller);
    uint32_t Make(const OpenRequest& inRequest, uid_t inMaker, std::unique_ptr<Object>& outObject);
    void Acquire(ConnectionId inConnection, Connection& ioConnection, uint32_t inMilliseconds,
                 Clock::time_point inNow, std::vector<Outgoing>& outReplies);
    uint32_t Release(ConnectionId inConnection, Object& ioObject, bool inAbandoned, std::vector<Outgoing>& outReplies);
    // Gives the free mutex to its first waiter.
    void HandOn(Object& ioObject, std::vector<Outgoing>& outReplies);
    // The connection's wait ends (its deadline goes).
    void EndWait(Connection& ioConnection);
    void Drop(Object* inObject);

    const Limits fLimits;
    std::map<Key, std::unique_ptr<Object>> fByName;
    std::unordered_map<ConnectionId, Connection> fConnections;
    std::unordered_map<uid_t, Usage> fUsage;
    // The limited waits by deadline, each entry removed when its wait ends.
    std::multimap<Clock::time_point, ConnectionId> fDeadlines;
};

}  // namespace ObjectService
}  // namespace Win32Shim

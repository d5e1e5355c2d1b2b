// The object service's table under any sequence of what callers can do: a
// few connections of a few users connect, send any bytes as requests
// (decoded as the service decodes them, or well-formed requests made from a
// few bytes, to reach deeper states), disconnect, and let time pass, with
// small quotas. The table is driven as the service's loop drives it (a
// message it refuses, or a request that breaks the protocol, closes the
// connection), and after every step what holds on Windows holds here:
// - the table counts the live connections, and as many objects as the live
//   holds name distinct objects (an object lives exactly while it is held);
// - a mutex has one owner at most, a release by any other connection is
//   refused, and an owner's wait for its own mutex is granted at once;
// - every request is answered once, now or when its wait ends, and nobody
//   is answered what it did not ask;
// - a user holds no more connections and mapping bytes than her quota, and
//   is refused a connection only at her quota;
// - a mapping's descriptor has the object's size and writes only where the
//   reply says so;
// and at the end of each input every descriptor the table made is closed.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "ObjectTable.h"
#include "fuzz/FuzzSupport.h"
#include "shim/winerror.h"
#include "shim/winmem.h"
#include "shim/winsync.h"

namespace {

using namespace Win32Shim::ObjectService;
using FuzzSupport::Require;

const uid_t cUsers[] = {1000, 1001, 1002};
const Limits cQuota{4, 3 * 4096};
const uint32_t cWaitTimes[] = {0, 1, 50, 1000, INFINITE};
const uint64_t cSizes[] = {1, 4096, 8192, 3 * 4096 + 1};
const char* const cNames[] = {"a", "b", "c"};
const uint32_t cProtections[] = {PAGE_READONLY, PAGE_READWRITE};

size_t OpenDescriptors()
{
    size_t count = 0;
    if (DIR* folder = opendir("/proc/self/fd")) {
        while (const dirent* entry = readdir(folder))
            count += entry->d_name[0] != '.';
        closedir(folder);
    }
    return count;
}

class Input {
public:
    Input(const uint8_t* inData, size_t inSize) : fData(inData), fSize(inSize) {}
    bool Empty() const { return fRead >= fSize; }
    uint8_t Byte() { return fRead < fSize ? fData[fRead++] : 0; }
    const uint8_t* Take(size_t& ioLength)
    {
        if (ioLength > fSize - fRead)
            ioLength = fSize - fRead;
        const uint8_t* taken = fData + fRead;
        fRead += ioLength;
        return taken;
    }

private:
    const uint8_t* fData;
    size_t fSize;
    size_t fRead = 0;
};

// An object as the table keys it: session, maker within a session, name.
using Key = std::tuple<uint32_t, uid_t, std::string>;

struct Caller {
    uid_t User = 0;
    bool Holds = false;
    Key Held;
    Kind HeldKind = Kind::Mutex;
    uid_t Maker = 0;
    uint64_t Size = 0;
    bool Owns = false;
    bool Waiting = false;
    // The request in flight (answered by the next reply), where one is.
    bool Asked = false;
    Request Last;
};

class Run {
public:
    Run() : fTable(cQuota), fNow(Clock::time_point() + std::chrono::hours(1)) {}

    void Step(Input& ioInput)
    {
        const uint8_t op = ioInput.Byte();
        switch (op % 6) {
        case 0:
            Connect(cUsers[ioInput.Byte() % 3]);
            break;
        case 1:
            if (ConnectionId id = Pick(ioInput))
                Disconnect(id);
            break;
        case 2:
            if (ConnectionId id = Pick(ioInput)) {
                size_t length = ioInput.Byte() | (size_t(ioInput.Byte() & 3) << 8);
                const uint8_t* bytes = ioInput.Take(length);
                Request request;
                if (DecodeRequest(bytes, length, request))
                    Ask(id, request);
                else
                    Disconnect(id);  // the loop closes a connection that sends what no request is
            }
            break;
        case 3:
            if (ConnectionId id = Pick(ioInput))
                Ask(id, MadeRequest(ioInput));
            break;
        case 4:
            fNow += std::chrono::milliseconds(ioInput.Byte() * 7);
            Expire();
            break;
        default:
            Expire();
            break;
        }
        Check();
    }

    void End()
    {
        while (!fCallers.empty())
            Disconnect(fCallers.begin()->first);
        Require(fTable.ConnectionCount() == 0 && fTable.ObjectCount() == 0);
        Clock::time_point when;
        Require(!fTable.NextDeadline(when));
    }

private:
    ConnectionId Pick(Input& ioInput)
    {
        if (fCallers.empty())
            return 0;
        auto entry = fCallers.begin();
        std::advance(entry, ioInput.Byte() % fCallers.size());
        return entry->first;
    }

    Request MadeRequest(Input& ioInput)
    {
        Request request;
        const uint8_t what = ioInput.Byte();
        switch (what % 3) {
        case 0: {
            request.RequestType = Type::Open;
            OpenRequest& open = request.Open;
            const uint8_t shape = ioInput.Byte();
            open.ObjectKind = shape & 1 ? Kind::Mapping : Kind::Mutex;
            open.Flags = ioInput.Byte() & cOpenFlags;
            const uint8_t session = (shape >> 1) % 5;
            open.Session = session == 0 ? 0 : session == 4 ? 7 : cUsers[session - 1] + 1;
            open.Name = cNames[(shape >> 4) % 3];
            open.Size = cSizes[(shape >> 6) % 4];
            open.Protection = cProtections[(what >> 2) & 1];
            break;
        }
        case 1:
            request.RequestType = Type::Acquire;
            request.Milliseconds = cWaitTimes[(what >> 2) % 5];
            break;
        default:
            request.RequestType = Type::Release;
            request.Abandoned = (what >> 2) & 1;
            break;
        }
        // What the table is given went through the protocol, as it does in
        // the service, and comes out as it went in.
        unsigned char bytes[cMaxMessage];
        size_t length = 0;
        if (request.RequestType == Type::Open)
            length = EncodeOpen(request.Open, bytes);
        else if (request.RequestType == Type::Acquire)
            length = EncodeAcquire(request.Milliseconds, bytes);
        else
            length = EncodeRelease(request.Abandoned, bytes);
        Request decoded;
        Require(DecodeRequest(bytes, length, decoded) && decoded.RequestType == request.RequestType);
        Require(decoded.Open.Name == request.Open.Name && decoded.Open.Flags == request.Open.Flags &&
                decoded.Open.Session == request.Open.Session && decoded.Open.Size == request.Open.Size &&
                decoded.Milliseconds == request.Milliseconds && decoded.Abandoned == request.Abandoned);
        return decoded;
    }

    void Connect(uid_t inUser)
    {
        const ConnectionId id = fNextId++;
        size_t held = 0;
        for (const auto& entry : fCallers)
            held += entry.second.User == inUser;
        const bool connected = fTable.Connect(id, inUser);
        // Refused at her quota, and only there.
        Require(connected == (held < cQuota.HoldsPerUser));
        if (connected)
            fCallers[id].User = inUser;
    }

    void Disconnect(ConnectionId inId)
    {
        std::vector<Outgoing> replies;
        fTable.Disconnect(inId, replies);
        fCallers.erase(inId);
        Take(replies, 0);
    }

    void Ask(ConnectionId inId, const Request& inRequest)
    {
        Caller& caller = fCallers.at(inId);
        // What the table must refuse, as the protocol says.
        const bool breach = caller.Waiting || (inRequest.RequestType == Type::Open && caller.Holds) ||
                            (inRequest.RequestType != Type::Open && (!caller.Holds || caller.HeldKind != Kind::Mutex));
        const bool ownerAsks = inRequest.RequestType == Type::Acquire && caller.Owns;
        const bool releaseByOther = inRequest.RequestType == Type::Release && !caller.Owns;
        caller.Asked = true;
        caller.Last = inRequest;
        std::vector<Outgoing> replies;
        const bool handled = fTable.Handle(inId, inRequest, fNow, replies);
        Require(handled == !breach);
        if (!handled) {
            Require(replies.empty());
            caller.Asked = false;
            Disconnect(inId);
            return;
        }
        std::vector<Outgoing> own;
        for (const Outgoing& reply : replies)
            if (reply.To == inId)
                own.push_back(reply);
        Take(replies, inId);
        Caller& after = fCallers.at(inId);
        if (own.empty()) {
            // Only a wait goes unanswered, and the table says it waits.
            Require(inRequest.RequestType == Type::Acquire && inRequest.Milliseconds != 0 && !ownerAsks);
            Require(fTable.IsWaiting(inId));
            after.Waiting = true;
            return;
        }
        Require(own.size() == 1 && !fTable.IsWaiting(inId));
        if (ownerAsks)
            Require(own[0].Message.Result == WAIT_OBJECT_0 && after.Owns);
        if (releaseByOther)
            Require(own[0].Message.Error == ERROR_NOT_OWNER);
    }

    void Expire()
    {
        std::vector<Outgoing> replies;
        fTable.Expire(fNow, replies);
        for (const Outgoing& reply : replies)
            Require(reply.Message.Result == WAIT_TIMEOUT);
        Take(replies, 0);
        Clock::time_point when;
        if (fTable.NextDeadline(when))
            Require(when > fNow);
    }

    // Applies the replies of one step (inAsker's request, where one was
    // made) to what each caller holds and owns, closing their descriptors.
    void Take(std::vector<Outgoing>& ioReplies, ConnectionId inAsker)
    {
        std::set<ConnectionId> answered;
        for (Outgoing& reply : ioReplies) {
            auto found = fCallers.find(reply.To);
            // Nobody is answered who is gone, or twice in one step.
            Require(found != fCallers.end() && answered.insert(reply.To).second);
            Caller& caller = found->second;
            // Only a caller that asked, or waits, is answered.
            Require(caller.Asked || caller.Waiting);
            Require(reply.To == inAsker || caller.Waiting);
            Apply(caller, reply);
            caller.Asked = false;
            caller.Waiting = false;
            if (reply.Descriptor >= 0)
                close(reply.Descriptor);
        }
        ioReplies.clear();
    }

    void Apply(Caller& ioCaller, const Outgoing& inReply)
    {
        const Reply& message = inReply.Message;
        const Request& asked = ioCaller.Last;
        if (inReply.Descriptor >= 0) {
            Require(asked.RequestType == Type::Open && message.Error == ERROR_SUCCESS &&
                    message.ObjectKind == Kind::Mapping);
            struct stat status {};
            Require(fstat(inReply.Descriptor, &status) == 0 && uint64_t(status.st_size) == message.Size);
            const int mode = fcntl(inReply.Descriptor, F_GETFL) & O_ACCMODE;
            Require((mode == O_RDWR) == ((message.Flags & cWritable) != 0));
        }
        if (message.Error != ERROR_SUCCESS)
            return;
        switch (asked.RequestType) {
        case Type::Open:
            Require(message.ObjectKind == asked.Open.ObjectKind);
            Require((message.ObjectKind == Kind::Mapping) == (inReply.Descriptor >= 0));
            ioCaller.Holds = true;
            ioCaller.HeldKind = message.ObjectKind;
            ioCaller.Maker = message.Maker;
            ioCaller.Size = message.Size;
            ioCaller.Held = Key(asked.Open.Session, asked.Open.Session == 0 ? 0 : message.Maker, asked.Open.Name);
            ioCaller.Owns = (message.Flags & cOwned) != 0;
            // Made now, it is its caller's; met, it is the one live object
            // of its name.
            if (!(message.Flags & cExisted))
                Require(message.Maker == ioCaller.User);
            break;
        case Type::Acquire:
            ioCaller.Owns = message.Result == WAIT_OBJECT_0 || message.Result == WAIT_ABANDONED;
            break;
        case Type::Release:
            ioCaller.Owns = false;
            break;
        default:
            Require(false);
        }
    }

    void Check()
    {
        Require(fTable.ConnectionCount() == fCallers.size());
        std::map<Key, size_t> owners;
        std::map<Key, std::pair<uid_t, uint64_t>> mappings;
        std::set<Key> objects;
        std::map<uid_t, size_t> holds;
        for (const auto& entry : fCallers) {
            const Caller& caller = entry.second;
            Require(caller.Waiting == fTable.IsWaiting(entry.first));
            ++holds[caller.User];
            if (!caller.Holds)
                continue;
            objects.insert(caller.Held);
            if (caller.Owns)
                Require(++owners[caller.Held] == 1);  // one owner at most
            if (caller.HeldKind == Kind::Mapping)
                mappings[caller.Held] = {caller.Maker, caller.Size};
        }
        Require(fTable.ObjectCount() == objects.size());
        for (const auto& entry : holds)
            Require(entry.second <= cQuota.HoldsPerUser);
        // The bytes of a mapping count to its maker.
        std::map<uid_t, uint64_t> bytes;
        for (const auto& entry : mappings)
            bytes[entry.second.first] += entry.second.second;
        for (const auto& entry : bytes)
            Require(entry.second <= cQuota.BytesPerUser);
    }

    ObjectTable fTable;
    Clock::time_point fNow;
    ConnectionId fNextId = 2;
    std::map<ConnectionId, Caller> fCallers;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize)
{
    const size_t descriptors = OpenDescriptors();
    {
        Input input(inData, inSize);
        Run run;
        while (!input.Empty())
            run.Step(input);
        run.End();
    }
    // Every memory the table made went with the table or its replies.
    Require(OpenDescriptors() == descriptors);
    return 0;
}

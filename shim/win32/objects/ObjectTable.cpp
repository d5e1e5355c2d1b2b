// The object service's table (ObjectTable.h).
#include "ObjectTable.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "SealedMemory.h"
#include "shim/winerror.h"
#include "shim/winmem.h"
#include "shim/winsync.h"

namespace Win32Shim {
namespace ObjectService {

namespace {

// A descriptor of the memory for one holder: to write, or to read only (a
// new open of the memory, which cannot write whatever the holder does).
int DescriptorFor(int inMemory, bool inWrite)
{
    // A duplicate shares the memory's own open, so it keeps that open's right to write. This
    // serves writers only, since a duplicate cannot be narrowed to reading.
    if (inWrite)
        return fcntl(inMemory, F_DUPFD_CLOEXEC, 0);
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", inMemory);
    return open(path, O_RDONLY | O_CLOEXEC);
}

// Error and Result are separate answers: a wait that runs out is ERROR_SUCCESS with WAIT_TIMEOUT,
// not an error. The descriptor stays -1 unless the caller sets one.
Outgoing Answer(ConnectionId inTo, uint32_t inError, uint32_t inResult = 0)
{
    Outgoing out;
    out.To = inTo;
    out.Message.Error = inError;
    out.Message.Result = inResult;
    return out;
}

}  // namespace

// An Object holds its memory as a plain int and does not close it when destroyed, so the objects
// still in the map are closed here and single ones in Drop.
ObjectTable::~ObjectTable()
{
    for (auto& entry : fByName)
        if (entry.second->Memory >= 0)
            close(entry.second->Memory);
}

bool ObjectTable::Connect(ConnectionId inConnection, uid_t inUser)
{
    // The quota counts connections from the moment they are made, before any open. With a limit of
    // 16384, a user at 16383 gets one more and the next is refused; a refused connection leaves no
    // entry in fConnections.
    Usage& usage = fUsage[inUser];
    if (usage.Holds >= fLimits.HoldsPerUser)
        return false;
    ++usage.Holds;
    fConnections[inConnection].User = inUser;
    return true;
}

void ObjectTable::Disconnect(ConnectionId inConnection, std::vector<Outgoing>& outReplies)
{
    auto found = fConnections.find(inConnection);
    if (found == fConnections.end())
        return;
    // This must come before the connection is erased, as the connection keeps the iterator to its
    // deadline. A deadline left behind would make Expire look up a connection that is gone, and
    // at() would throw.
    EndWait(found->second);
    const Connection connection = found->second;
    fConnections.erase(found);
    // The entry stays while bytes are charged to the user: a mapping she made lives on after her
    // last connection if another user holds it. Drop then removes the entry.
    if (--fUsage[connection.User].Holds == 0 && fUsage[connection.User].Bytes == 0)
        fUsage.erase(connection.User);
    Object* object = connection.Held;
    if (!object)
        return;
    // HandOn looks up the first waiter with at(), so an id left in this queue would throw once its
    // turn came.
    object->Waiters.erase(std::remove(object->Waiters.begin(), object->Waiters.end(), inConnection),
                          object->Waiters.end());
    if (object->Owner == inConnection) {
        // Its process ended, or let its last handle go, owning the mutex.
        object->Owner = 0;
        object->Abandoned = true;
        HandOn(*object, outReplies);
    }
    // Each waiter and each owner counts as a hold too, so a mutex just handed on is not dropped
    // here.
    if (--object->Holds == 0)
        Drop(object);
}

// Returns the size to the maker's bytes, whoever held the mapping last, and destroys the object:
// no pointer to it may be used afterwards.
void ObjectTable::Drop(Object* inObject)
{
    if (inObject->Memory >= 0) {
        close(inObject->Memory);
        auto usage = fUsage.find(inObject->Maker);
        if (usage != fUsage.end()) {
            usage->second.Bytes -= inObject->Size;
            if (usage->second.Holds == 0 && usage->second.Bytes == 0)
                fUsage.erase(usage);
        }
    }
    fByName.erase(inObject->Name);
}

bool ObjectTable::Handle(ConnectionId inConnection, const Request& inRequest, Clock::time_point inNow,
                         std::vector<Outgoing>& outReplies)
{
    auto found = fConnections.find(inConnection);
    // A waiting connection is still owed the reply to its Acquire, so another request from it
    // would break the order of one reply for each request.
    if (found == fConnections.end() || found->second.Waiting)
        return false;
    Connection& connection = found->second;
    switch (inRequest.RequestType) {
    case Type::Open:
        // Held is set only by an open that succeeded, so a connection whose open failed may try
        // again.
        if (connection.Held)
            return false;
        Open(inConnection, connection, inRequest.Open, outReplies);
        return true;
    case Type::Acquire:
        if (!connection.Held || connection.Held->ObjectKind != Kind::Mutex)
            return false;
        Acquire(inConnection, connection, inRequest.Milliseconds, inNow, outReplies);
        return true;
    case Type::Release:
        if (!connection.Held || connection.Held->ObjectKind != Kind::Mutex)
            return false;
        // Release runs before its own answer is added, so the grant to the next waiter stands
        // ahead of the releaser's reply in outReplies.
        outReplies.push_back(
            Answer(inConnection, Release(inConnection, *connection.Held, inRequest.Abandoned, outReplies)));
        return true;
    default:
        return false;
    }
}

ObjectTable::Object* ObjectTable::Find(uint32_t inSession, const std::string& inName, uid_t inCaller)
{
    if (inSession == 0) {
        auto found = fByName.find(Key(0, 0, inName));
        return found == fByName.end() ? nullptr : found->second.get();
    }
    // A session's namespace: the caller's own objects there, then those of
    // the session's user.
    auto own = fByName.find(Key(inSession, inCaller, inName));
    if (own != fByName.end())
        return own->second.get();
    // Session 1001 belongs to user 1000. If user 1002 looks up a name there, the key (1001, 1002,
    // name) is tried first, then (1001, 1000, name).
    const uid_t sessionUser = static_cast<uid_t>(inSession - 1);
    if (sessionUser == inCaller)
        return nullptr;
    auto theirs = fByName.find(Key(inSession, sessionUser, inName));
    return theirs == fByName.end() ? nullptr : theirs->second.get();
}

uint32_t ObjectTable::Make(const OpenRequest& inRequest, uid_t inMaker, std::unique_ptr<Object>& outObject)
{
    std::unique_ptr<Object> object(new Object);
    // Global names are keyed with user 0 whoever makes them, so all users meet in one entry. Find
    // must build its keys the same way.
    object->Name = Key(inRequest.Session, inRequest.Session == 0 ? 0 : inMaker, inRequest.Name);
    object->ObjectKind = inRequest.ObjectKind;
    object->Maker = inMaker;
    object->ForEveryUser = (inRequest.Flags & cForEveryUser) != 0;
    if (inRequest.ObjectKind == Kind::Mapping) {
        Usage& usage = fUsage[inMaker];
        // The min keeps the unsigned subtraction from wrapping below zero. With a limit of 4 GiB
        // and 3 GiB in use, exactly 1 GiB more passes and one byte beyond that is refused.
        if (inRequest.Size > fLimits.BytesPerUser - std::min(usage.Bytes, fLimits.BytesPerUser))
            return ERROR_NOT_ENOUGH_QUOTA;
        if (const uint32_t error = MakeSealedMemory(inRequest.Size, (inRequest.Flags & cCommit) != 0, object->Memory))
            return error;
        object->Protection = inRequest.Protection;
        object->Size = inRequest.Size;
        // Charged only once the memory exists, so a failed creation costs the user nothing.
        usage.Bytes += inRequest.Size;
    }
    outObject = std::move(object);
    return ERROR_SUCCESS;
}

void ObjectTable::Open(ConnectionId inConnection, Connection& ioConnection, const OpenRequest& inRequest,
                       std::vector<Outgoing>& outReplies)
{
    Outgoing out = Answer(inConnection, ERROR_SUCCESS);
    Object* object = Find(inRequest.Session, inRequest.Name, ioConnection.User);
    if (object) {
        if (object->ObjectKind != inRequest.ObjectKind)
            out.Message.Error = ERROR_INVALID_HANDLE;
        else if (!object->ForEveryUser && object->Maker != ioConnection.User)
            out.Message.Error = ERROR_ACCESS_DENIED;
        else
            out.Message.Flags |= cExisted;
    } else if (!(inRequest.Flags & cCreate)) {
        out.Message.Error = ERROR_FILE_NOT_FOUND;
    } else {
        std::unique_ptr<Object> made;
        out.Message.Error = Make(inRequest, ioConnection.User, made);
        if (out.Message.Error == ERROR_SUCCESS) {
            object = made.get();
            fByName.emplace(made->Name, std::move(made));
            // Only a new mutex honours cInitialOwner. An open that met a live one gets no cOwned
            // and has to send Acquire.
            if (inRequest.ObjectKind == Kind::Mutex && (inRequest.Flags & cInitialOwner)) {
                object->Owner = inConnection;
                out.Message.Flags |= cOwned;
            }
        }
    }
    // After a refusal for kind or access, object still points to the live object, so the error,
    // not the pointer, decides here and below.
    if (out.Message.Error == ERROR_SUCCESS && object->ObjectKind == Kind::Mapping) {
        const bool write = (inRequest.Flags & cWrite) && IsWritableProtection(object->Protection);
        out.Descriptor = DescriptorFor(object->Memory, write);
        if (out.Descriptor < 0) {
            out.Message.Error = errno == EMFILE || errno == ENFILE ? ERROR_TOO_MANY_OPEN_FILES : ERROR_NOT_ENOUGH_MEMORY;
            out.Message.Flags = 0;
            // No holds means the object was made by this very request, so it goes again with its
            // name and its charged bytes. One that existed before has a holder and stays.
            if (object->Holds == 0)
                Drop(object);
            object = nullptr;
        } else if (write) {
            out.Message.Flags |= cWritable;
        }
    }
    if (out.Message.Error == ERROR_SUCCESS) {
        ++object->Holds;
        ioConnection.Held = object;
        out.Message.ObjectKind = object->ObjectKind;
        out.Message.Protection = object->Protection;
        out.Message.Size = object->Size;
        out.Message.Maker = object->Maker;
        if (object->ForEveryUser)
            out.Message.Flags |= cObjectForEveryUser;
    }
    outReplies.push_back(out);
}

void ObjectTable::Acquire(ConnectionId inConnection, Connection& ioConnection, uint32_t inMilliseconds,
                          Clock::time_point inNow, std::vector<Outgoing>& outReplies)
{
    Object& object = *ioConnection.Held;
    // No count is kept: an owner that asks again is granted at once, and a single Release frees
    // the mutex however often it asked.
    if (object.Owner == inConnection) {
        outReplies.push_back(Answer(inConnection, ERROR_SUCCESS, WAIT_OBJECT_0));
        return;
    }
    if (object.Owner == 0 && object.Waiters.empty()) {
        object.Owner = inConnection;
        outReplies.push_back(Answer(inConnection, ERROR_SUCCESS, object.Abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0));
        object.Abandoned = false;
        return;
    }
    if (inMilliseconds == 0) {
        outReplies.push_back(Answer(inConnection, ERROR_SUCCESS, WAIT_TIMEOUT));
        return;
    }
    // No reply is added now. It comes later from HandOn or Expire, or not at all if the connection
    // closes first.
    object.Waiters.push_back(inConnection);
    ioConnection.Waiting = true;
    ioConnection.Limited = inMilliseconds != INFINITE;
    // The iterator lets EndWait remove exactly this entry, even where several waits share one
    // deadline.
    if (ioConnection.Limited)
        ioConnection.Deadline = fDeadlines.emplace(inNow + std::chrono::milliseconds(inMilliseconds), inConnection);
}

void ObjectTable::EndWait(Connection& ioConnection)
{
    if (ioConnection.Waiting && ioConnection.Limited)
        fDeadlines.erase(ioConnection.Deadline);
    ioConnection.Waiting = false;
    ioConnection.Limited = false;
}

uint32_t ObjectTable::Release(ConnectionId inConnection, Object& ioObject, bool inAbandoned,
                              std::vector<Outgoing>& outReplies)
{
    if (ioObject.Owner != inConnection)
        return ERROR_NOT_OWNER;
    ioObject.Owner = 0;
    // With nobody waiting, the mark stays on the free mutex until the next Acquire reports it.
    ioObject.Abandoned = inAbandoned;
    HandOn(ioObject, outReplies);
    return ERROR_SUCCESS;
}

void ObjectTable::HandOn(Object& ioObject, std::vector<Outgoing>& outReplies)
{
    if (ioObject.Owner != 0 || ioObject.Waiters.empty())
        return;
    const ConnectionId next = ioObject.Waiters.front();
    ioObject.Waiters.pop_front();
    // Without this the old deadline would still fire, and Expire would send WAIT_TIMEOUT to a
    // connection that already owns the mutex.
    EndWait(fConnections.at(next));
    ioObject.Owner = next;
    outReplies.push_back(Answer(next, ERROR_SUCCESS, ioObject.Abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0));
    // An abandonment is reported once. If A closes as owner while B and C wait, B gets
    // WAIT_ABANDONED; after B's ordinary release C gets WAIT_OBJECT_0.
    ioObject.Abandoned = false;
}

void ObjectTable::Expire(Clock::time_point inNow, std::vector<Outgoing>& outReplies)
{
    // Entries are sorted by time, so the loop stops at the first one still ahead; a deadline equal
    // to inNow has run out. EndWait removes the first entry, which is what moves the loop on.
    while (!fDeadlines.empty() && fDeadlines.begin()->first <= inNow) {
        const ConnectionId waiter = fDeadlines.begin()->second;
        Connection& connection = fConnections.at(waiter);
        std::deque<ConnectionId>& waiters = connection.Held->Waiters;
        waiters.erase(std::remove(waiters.begin(), waiters.end(), waiter), waiters.end());
        EndWait(connection);
        outReplies.push_back(Answer(waiter, ERROR_SUCCESS, WAIT_TIMEOUT));
    }
}

bool ObjectTable::NextDeadline(Clock::time_point& outWhen) const
{
    if (fDeadlines.empty())
        return false;
    outWhen = fDeadlines.begin()->first;
    return true;
}

bool ObjectTable::IsWaiting(ConnectionId inConnection) const
{
    auto found = fConnections.find(inConnection);
    return found != fConnections.end() && found->second.Waiting;
}

}  // namespace ObjectService
}  // namespace Win32Shim

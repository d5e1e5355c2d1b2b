// The object service's table in-process: names and namespaces, access,
// lifetimes, mutex turns, abandonment and time-outs, quotas, and requests
// that break the protocol, driven as the service's loop drives it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include <windows.h>

#include "ObjectTable.h"

namespace ObjectTableTests {

namespace {

using namespace Win32Shim::ObjectService;

// Three users; each one's own session is 1 + her uid.
const uid_t cAnn = 1000, cBen = 1001, cCid = 1002;
// Ann's session is 1001 and Ben's 1002. Ann's session number equals Ben's uid, so a table that
// mixed up users and sessions would be caught. Session 0 is the global namespace in these tests.
const uint32_t cAnnsSession = cAnn + 1;
const uint32_t cBensSession = cBen + 1;

// How a mapping's descriptor came: whether it writes, and its size.
struct Memory {
    bool Writes = false;
    off_t Size = 0;
    // The seals as F_GET_SEALS reports them; they decide whether a holder could still resize the
    // memory.
    int Seals = 0;
};

// The table and what it answered each connection, in order. Every
// descriptor a reply carries is looked at and closed at once.
class Rig {
public:
    explicit Rig(const Limits& inLimits = Limits()) : fTable(inLimits) {}

    ObjectTable& Table() { return fTable; }
    Clock::time_point Now() const { return fNow; }
    // Time moves here and nowhere else, so time-outs can be tested to the millisecond without
    // sleeping.
    void Pass(int inMilliseconds) { fNow += std::chrono::milliseconds(inMilliseconds); }

    // The id is returned even if the table refuses the connection, but the test is then marked
    // failed.
    ConnectionId Connect(uid_t inUser)
    {
        const ConnectionId id = fNextId++;
        EXPECT_TRUE(fTable.Connect(id, inUser)) << "user " << inUser << " was refused a connection";
        return id;
    }
    // For quota tests, where a refusal may be the expected answer. The id is used up either way
    // and not handed back, so a connection made here stays until the rig goes.
    bool TryConnect(uid_t inUser) { return fTable.Connect(fNextId++, inUser); }

    // The replies gathered here are for other connections: one that goes may leave its mutex to a
    // waiter, whose answer is then found with Next.
    void Disconnect(ConnectionId inId)
    {
        std::vector<Outgoing> replies;
        fTable.Disconnect(inId, replies);
        Collect(replies);
    }

    // False means that the request broke the protocol. A request refused for access or quota still
    // returns true, with the reason in the reply's Error; true without a reply means that the
    // connection waits.
    bool Handle(ConnectionId inId, const Request& inRequest)
    {
        std::vector<Outgoing> replies;
        const bool handled = fTable.Handle(inId, inRequest, fNow, replies);
        Collect(replies);
        return handled;
    }

    // Ends the waits whose time has come by fNow. Pass alone answers nobody, so tests call Pass
    // first and then this.
    void Expire()
    {
        std::vector<Outgoing> replies;
        fTable.Expire(fNow, replies);
        Collect(replies);
    }

    // The reply to a request the table must take and answer at once.
    Reply Ask(ConnectionId inId, const Request& inRequest)
    {
        // An older answer left in the queue would be taken for the answer to this request, so the
        // queue has to be empty first.
        EXPECT_FALSE(Answered(inId)) << "an answer to connection " << inId << " was left unread";
        EXPECT_TRUE(Handle(inId, inRequest)) << "the table refused the request";
        return Next(inId);
    }
    Reply Open(ConnectionId inId, const OpenRequest& inRequest) { return Ask(inId, OpenOf(inRequest)); }
    // A wait the table answers later: none now.
    void Wait(ConnectionId inId, uint32_t inMilliseconds = INFINITE)
    {
        EXPECT_TRUE(Handle(inId, AcquireOf(inMilliseconds)));
        EXPECT_FALSE(Answered(inId)) << "a wait was answered at once";
        EXPECT_TRUE(fTable.IsWaiting(inId));
    }
    // For waits answered at once, such as a poll with 0 or the owner's own; one that has to block
    // goes through Wait. The outcome is in Result, whereas Release below reads Error.
    uint32_t Acquire(ConnectionId inId, uint32_t inMilliseconds) { return Ask(inId, AcquireOf(inMilliseconds)).Result; }
    uint32_t Release(ConnectionId inId, bool inAbandoned = false) { return Ask(inId, ReleaseOf(inAbandoned)).Error; }

    bool Answered(ConnectionId inId) const
    {
        auto found = fReplies.find(inId);
        return found != fReplies.end() && !found->second.empty();
    }
    // The connection's next answer (one it got from another's step too).
    Reply Next(ConnectionId inId)
    {
        auto found = fReplies.find(inId);
        if (found == fReplies.end() || found->second.empty()) {
            // ASSERT macros need a function returning void, so the failure is recorded and a reply
            // made up. Its Error matches none of the codes the tests expect.
            ADD_FAILURE() << "no answer for connection " << inId;
            Reply none;
            none.Error = 0xFFFFFFFF;
            return none;
        }
        // Copied before pop_front destroys the element.
        const Reply reply = found->second.front();
        found->second.pop_front();
        return reply;
    }
    // The memory the connection's last reply carried.
    const Memory& MemoryOf(ConnectionId inId) { return fMemory[inId]; }

    // Size and protection are set for a mapping alone; a mutex request keeps the defaults of
    // OpenRequest. Passing flags without cCreate makes the request a plain open that fails if the
    // name is not there.
    static OpenRequest Named(Kind inKind, uint32_t inSession, const std::string& inName,
                             uint32_t inFlags = cCreate | cForEveryUser, uint64_t inSize = 4096)
    {
        OpenRequest request;
        request.ObjectKind = inKind;
        request.Flags = inFlags;
        request.Session = inSession;
        request.Name = inName;
        if (inKind == Kind::Mapping) {
            request.Size = inSize;
            request.Protection = PAGE_READWRITE;
        }
        return request;
    }
    // Static, like the two builders below, because the table of breaches builds its requests
    // before there is a rig.
    static Request OpenOf(const OpenRequest& inOpen)
    {
        Request request;
        request.RequestType = Type::Open;
        request.Open = inOpen;
        return request;
    }
    static Request AcquireOf(uint32_t inMilliseconds)
    {
        Request request;
        request.RequestType = Type::Acquire;
        request.Milliseconds = inMilliseconds;
        return request;
    }
    static Request ReleaseOf(bool inAbandoned)
    {
        Request request;
        request.RequestType = Type::Release;
        request.Abandoned = inAbandoned;
        return request;
    }

private:
    // Files each reply under the connection it is addressed to, which need not be the one that
    // made the request. The descriptors belong to the receiver, so they are examined and closed
    // here.
    void Collect(std::vector<Outgoing>& ioReplies)
    {
        for (Outgoing& reply : ioReplies) {
            fReplies[reply.To].push_back(reply.Message);
            if (reply.Descriptor < 0)
                continue;
            // A later reply with a descriptor overwrites this; one without leaves it as it was.
            Memory& memory = fMemory[reply.To];
            struct stat status {};
            EXPECT_EQ(0, fstat(reply.Descriptor, &status));
            memory.Size = status.st_size;
            // The access mode is a number within O_ACCMODE and not a set of bits (O_RDONLY is 0),
            // so it is masked and compared.
            memory.Writes = (fcntl(reply.Descriptor, F_GETFL) & O_ACCMODE) == O_RDWR;
            memory.Seals = fcntl(reply.Descriptor, F_GET_SEALS);
            close(reply.Descriptor);
        }
        // The descriptors are closed by now; clearing the list keeps their stale numbers from
        // being used again.
        ioReplies.clear();
    }

    ObjectTable fTable;
    // A fixed starting point, not a reading of the real clock; tests work with differences from
    // Now().
    Clock::time_point fNow = Clock::time_point() + std::chrono::hours(1);
    ConnectionId fNextId = 2;
    std::map<ConnectionId, std::deque<Reply>> fReplies;
    std::map<ConnectionId, Memory> fMemory;
};

// The defaults make an object open to other users; flags of 0 open an existing one.
OpenRequest Mutex(uint32_t inSession, const std::string& inName, uint32_t inFlags = cCreate | cForEveryUser)
{
    return Rig::Named(Kind::Mutex, inSession, inName, inFlags);
}

OpenRequest Mapping(uint32_t inSession, const std::string& inName, uint32_t inFlags = cCreate | cForEveryUser,
                    uint64_t inSize = 4096)
{
    return Rig::Named(Kind::Mapping, inSession, inName, inFlags, inSize);
}

// Follows one global name through its life: made by Ann, met by Ben and Cid, left by its maker,
// met by her again, gone with its last holder and made anew by Cid.
TEST(ObjectTableNames, TheFirstMakerMakesItLaterOpensMeetItAndALiveNameIsNeverSplit)
{
    Rig rig;
    const ConnectionId ann = rig.Connect(cAnn), ben = rig.Connect(cBen), cid = rig.Connect(cCid);
    const Reply made = rig.Open(ann, Mutex(0, "n", cCreate | cForEveryUser | cInitialOwner));
    EXPECT_EQ(DWORD(ERROR_SUCCESS), made.Error);
    // Whole flag words are compared here, so an unexpected extra flag fails too.
    EXPECT_EQ(cOwned | cObjectForEveryUser, made.Flags);
    EXPECT_EQ(cAnn, made.Maker);
    // Another maker of the name, and an opener, meet Ann's mutex, which Ann owns.
    const Reply met = rig.Open(ben, Mutex(0, "n", cCreate | cForEveryUser | cInitialOwner));
    EXPECT_EQ(DWORD(ERROR_SUCCESS), met.Error);
    // Ben asked for initial ownership as well, but cOwned is absent: that flag counts for the
    // connection that makes the mutex, not for one that meets it.
    EXPECT_EQ(cExisted | cObjectForEveryUser, met.Flags);
    EXPECT_EQ(cAnn, met.Maker);
    EXPECT_EQ(DWORD(ERROR_SUCCESS), rig.Open(cid, Mutex(0, "n", 0)).Error);
    // A time of 0 polls: the mutex is taken, so the answer comes at once and Ben is not queued.
    EXPECT_EQ(DWORD(WAIT_TIMEOUT), rig.Acquire(ben, 0));
    EXPECT_EQ(1u, rig.Table().ObjectCount());

    // Its maker gone, the name is still the object of those who hold it.
    rig.Disconnect(ann);
    // Ann still owned the mutex when her connection went, so Ben gets it with WAIT_ABANDONED. He
    // owns it from here on, which is why the poll by Ann's new connection below times out.
    EXPECT_EQ(DWORD(WAIT_ABANDONED), rig.Acquire(ben, 0));
    const ConnectionId again = rig.Connect(cAnn);
    const Reply remade = rig.Open(again, Mutex(0, "n"));
    EXPECT_EQ(cExisted | cObjectForEveryUser, remade.Flags);
    EXPECT_EQ(DWORD(WAIT_TIMEOUT), rig.Acquire(again, 0));
    EXPECT_EQ(1u, rig.Table().ObjectCount());

    // With its last hold the object goes, and the name is free.
    rig.Disconnect(ben);
    rig.Disconnect(cid);
    rig.Disconnect(again);
    EXPECT_EQ(0u, rig.Table().ObjectCount());
    EXPECT_EQ(0u, rig.Table().ConnectionCount());
    const ConnectionId late = rig.Connect(cCid);
    // A failed open leaves the connection free to try again, as the next line does on the same
    // one.
    EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), rig.Open(late, Mutex(0, "n", 0)).Error);
    const Reply fresh = rig.Open(late, Mutex(0, "n"));
    EXPECT_EQ(DWORD(ERROR_SUCCESS), fresh.Error);
    EXPECT_EQ(cObjectForEveryUser, fresh.Flags);
    EXPECT_EQ(cCid, fresh.Maker);
    // Ben owned the earlier mutex when he left. The new object of that name must not inherit the
    // abandonment, so the result is WAIT_OBJECT_0.
    EXPECT_EQ(DWORD(WAIT_OBJECT_0), rig.Acquire(late, 0)) << "the new mutex came abandoned";
}

// Objects named "x" made in turn (each maker making it where she does not
// meet one), then an open of "x" by another connection: what it meets.
struct NamespaceRow {
    const char* Name;
    std::vector<std::pair<uid_t, uint32_t>> Makers;  // user, session
    uid_t Opener;
    // The session the opener names: 0 for global, otherwise a user's uid + 1.
    uint32_t Session;
    DWORD Error;
    // Looked at when Error is ERROR_SUCCESS; the failing rows put 0.
    uid_t Met;  // the maker of the object met
};

void PrintTo(const NamespaceRow& inRow, std::ostream* outStream)
{
    *outStream << inRow.Name;
}

// In a session an opener meets her own object first and then the one made by that session's user;
// what a third user made there stays out of reach. With "x" made by Ben and then Ann in Ann's
// session, Ben meets his, while Ann and Cid meet Ann's. Global and the sessions are separate, so a
// name in one is not found in another.
const NamespaceRow cNamespaceRows[] = {
    {"GlobalIsOneForEveryUser", {{cAnn, 0}}, cBen, 0, ERROR_SUCCESS, cAnn},
    {"TheSessionsUserReachesTheOthersThere", {{cAnn, cAnnsSession}}, cBen, cAnnsSession, ERROR_SUCCESS, cAnn},
    {"AnotherUsersObjectInASessionReachesNotItsUser",
     {{cBen, cAnnsSession}},
     cAnn,
     cAnnsSession,
     ERROR_FILE_NOT_FOUND,
     0},
    {"AnotherUsersObjectInASessionReachesNotAThirdUser",
     {{cBen, cAnnsSession}},
     cCid,
     cAnnsSession,
     ERROR_FILE_NOT_FOUND,
     0},
    {"AnotherUsersObjectInASessionReachesHerself", {{cBen, cAnnsSession}}, cBen, cAnnsSession, ERROR_SUCCESS, cBen},
    {"HerOwnComesBeforeTheSessionUsers",
     {{cBen, cAnnsSession}, {cAnn, cAnnsSession}},
     cBen,
     cAnnsSession,
     ERROR_SUCCESS,
     cBen},
    {"TheSessionUserMeetsHerOwn",
     {{cBen, cAnnsSession}, {cAnn, cAnnsSession}},
     cAnn,
     cAnnsSession,
     ERROR_SUCCESS,
     cAnn},
    {"AThirdUserMeetsTheSessionUsers",
     {{cBen, cAnnsSession}, {cAnn, cAnnsSession}},
     cCid,
     cAnnsSession,
     ERROR_SUCCESS,
     cAnn},
    {"GlobalIsNotTheSessions", {{cAnn, 0}}, cAnn, cAnnsSession, ERROR_FILE_NOT_FOUND, 0},
    {"TheSessionIsNotGlobal", {{cAnn, cAnnsSession}}, cAnn, 0, ERROR_FILE_NOT_FOUND, 0},
    {"OneSessionIsNotAnother", {{cAnn, cAnnsSession}}, cAnn, cBensSession, ERROR_FILE_NOT_FOUND, 0},
};

class ObjectTableNamespaces : public testing::TestWithParam<NamespaceRow> {};

TEST_P(ObjectTableNamespaces, AnOpenMeetsWhatWindowsMeets)
{
    const NamespaceRow& row = GetParam();
    Rig rig;
    for (const auto& maker : row.Makers) {
        // A connection may open one object, so each maker gets her own. It stays connected, which
        // keeps the object alive for the open below.
        const Reply made = rig.Open(rig.Connect(maker.first), Mutex(maker.second, "x"));
        ASSERT_EQ(DWORD(ERROR_SUCCESS), made.Error);
        // The order of the makers matters: Ben comes before Ann in the rows with two, because
        // after Ann he would meet her object and not make his own.
        EXPECT_EQ(0u, made.Flags & cExisted) << "user " << maker.first << " met another's object";
    }
    // Two makers in one session leave two objects of the same name.
    EXPECT_EQ(row.Makers.size(), rig.Table().ObjectCount());
    // Flags of 0, so a missing object shows as ERROR_FILE_NOT_FOUND and is not made on the spot.
    const Reply met = rig.Open(rig.Connect(row.Opener), Mutex(row.Session, "x", 0));
    EXPECT_EQ(row.Error, met.Error);
    if (row.Error == ERROR_SUCCESS) {
        EXPECT_EQ(row.Met, met.Maker);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ObjectTableNamespaces, testing::ValuesIn(cNamespaceRows),
                         [](const testing::TestParamInfo<NamespaceRow>& inInfo) { return inInfo.param.Name; });

TEST(ObjectTableAccess, AnObjectForItsMakerAloneRefusesOthersAndKeepsItsName)
{
    for (const Kind kind : {Kind::Mutex, Kind::Mapping}) {
        SCOPED_TRACE(kind == Kind::Mutex ? "mutex" : "mapping");
        Rig rig;
        const ConnectionId ann = rig.Connect(cAnn), ben = rig.Connect(cBen);
        // cCreate without cForEveryUser is what reserves the object for its maker.
        const Reply made = rig.Open(ann, Rig::Named(kind, 0, "own", cCreate));
        ASSERT_EQ(DWORD(ERROR_SUCCESS), made.Error);
        EXPECT_EQ(0u, made.Flags & cObjectForEveryUser);
        EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), rig.Open(ben, Rig::Named(kind, 0, "own", 0)).Error);
        // Asking to create does not help: the name is taken, so Ben is refused and gets no second
        // object beside Ann's.
        EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), rig.Open(ben, Rig::Named(kind, 0, "own")).Error)
            << "another user's maker took the name";
        EXPECT_EQ(1u, rig.Table().ObjectCount());
        // Its maker meets it in another process.
        const Reply met = rig.Open(rig.Connect(cAnn), Rig::Named(kind, 0, "own", 0));
        EXPECT_EQ(DWORD(ERROR_SUCCESS), met.Error);
        // Masked to the two flags in question, so others cannot disturb the comparison.
        EXPECT_EQ(cExisted, met.Flags & (cExisted | cObjectForEveryUser));
        // The refused connection holds nothing: it may open another name.
        EXPECT_EQ(DWORD(ERROR_SUCCESS), rig.Open(ben, Rig::Named(kind, 0, "other")).Error);
    }
}

// Mutexes and mappings share one set of names. A mismatch of kind gives the same error to the
// maker's user asking to create and to another user just opening, and it adds no object.
TEST(ObjectTableAccess, AnObjectOfAnotherKindIsAnInvalidHandle)
{
    for (const Kind kind : {Kind::Mutex, Kind::Mapping}) {
        const Kind other = kind == Kind::Mutex ? Kind::Mapping : Kind::Mutex;
        Rig rig;
        const ConnectionId ann = rig.Connect(cAnn);
        ASSERT_EQ(DWORD(ERROR_SUCCESS), rig.Open(ann, Rig::Named(kind, 0, "k")).Error);
        const ConnectionId other1 = rig.Connect(cAnn), other2 = rig.Connect(cBen);
        EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), rig.Open(other1, Rig::Named(other, 0, "k")).Error);
        EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), rig.Open(other2, Rig::Named(other, 0, "k", 0)).Error);
        EXPECT_EQ(1u, rig.Table().ObjectCount());
    }
}

TEST(ObjectTableMappings, EachHolderGetsTheOneMemoryWithTheAccessItMayHave)
{
    Rig rig;
    const ConnectionId ann = rig.Connect(cAnn), reader = rig.Connect(cBen), writer = rig.Connect(cBen);
    // 8192 differs from the helper's default of 4096, so the size read back has to come from this
    // request.
    const Reply made = rig.Open(ann, Mapping(0, "m", cCreate | cForEveryUser | cWrite, 8192));
    ASSERT_EQ(DWORD(ERROR_SUCCESS), made.Error);
    EXPECT_EQ(8192u, made.Size);
    EXPECT_EQ(DWORD(PAGE_READWRITE), made.Protection);
    EXPECT_EQ(cWritable, made.Flags & cWritable);
    EXPECT_TRUE(rig.MemoryOf(ann).Writes);
    EXPECT_EQ(8192, rig.MemoryOf(ann).Size);
    // Sealed at its size: no holder grows or cuts it under another's view.
    EXPECT_EQ(F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL,
              rig.MemoryOf(ann).Seals & (F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL));

    // Asks for one byte and no writing. The size of an existing mapping stands, and access follows
    // the flags, as seen both in the reply and in the descriptor itself.
    const Reply read = rig.Open(reader, Mapping(0, "m", 0, 1));
    EXPECT_EQ(8192u, read.Size) << "an opener's size changed the mapping's";
    EXPECT_EQ(0u, read.Flags & cWritable);
    EXPECT_FALSE(rig.MemoryOf(reader).Writes);
    // The same user as the reader: what differs is cWrite in the request, so access is settled per
    // open and not per user.
    EXPECT_EQ(cWritable, rig.Open(writer, Mapping(0, "m", cWrite)).Flags & cWritable);
    EXPECT_TRUE(rig.MemoryOf(writer).Writes);

    // A mapping of read-only pages writes for nobody, its maker included.
    OpenRequest readOnly = Mapping(0, "r", cCreate | cWrite);
    // The maker asks for cWrite too, but the protection of the pages overrides it.
    readOnly.Protection = PAGE_READONLY;
    const ConnectionId maker = rig.Connect(cAnn);
    EXPECT_EQ(0u, rig.Open(maker, readOnly).Flags & cWritable);
    EXPECT_FALSE(rig.MemoryOf(maker).Writes);
}

TEST(ObjectTableMutexes, WaitersAreGrantedTheMutexInTurnFirstComeFirstServed)
{
    Rig rig;
    const ConnectionId owner = rig.Connect(cAnn);
    ASSERT_EQ(cOwned, rig.Open(owner, Mutex(0, "m", cCreate | cForEveryUser | cInitialOwner)).Flags & cOwned);
    std::vector<ConnectionId> waiters;
    // The order of this loop is the order of the turns checked below; the waiters belong to
    // different users, so the uid plays no part in it.
    for (uid_t user : {cBen, cCid, cAnn}) {
        waiters.push_back(rig.Connect(user));
        ASSERT_EQ(cExisted, rig.Open(waiters.back(), Mutex(0, "m")).Flags & cExisted);
        rig.Wait(waiters.back());
    }
    // The owner's own wait is granted at once; anyone else's without a wait
    // is told it is taken, and may not release it.
    EXPECT_EQ(DWORD(WAIT_OBJECT_0), rig.Acquire(owner, INFINITE));
    const ConnectionId other = rig.Connect(cBen);
    rig.Open(other, Mutex(0, "m"));
    EXPECT_EQ(DWORD(WAIT_TIMEOUT), rig.Acquire(other, 0));
    // Releasing what one does not own is answered with an error and the connection goes on, unlike
    // the protocol breaches further down.
    EXPECT_EQ(DWORD(ERROR_NOT_OWNER), rig.Release(other));

    // Each round the current owner releases and the next waiter must have its answer already,
    // without asking again. That waiter then becomes the one to release.
    ConnectionId current = owner;
    for (ConnectionId next : waiters) {
        EXPECT_EQ(DWORD(ERROR_SUCCESS), rig.Release(current));
        ASSERT_TRUE(rig.Answered(next)) << "the next waiter was not granted the mutex";
        EXPECT_EQ(DWORD(WAIT_OBJECT_0), rig.Next(next).Result);
        EXPECT_FALSE(rig.Table().IsWaiting(next));
        // Answers from earlier rounds were taken out by Next, so an answer waiting here for
        // another connection would mean a second grant.
        for (ConnectionId later : waiters)
            EXPECT_TRUE(later == next || !rig.Answered(later)) << "granted to two";
        current = next;
    }
    EXPECT_EQ(DWORD(ERROR_SUCCESS), rig.Release(current));
    // This connection polled earlier and was turned away; with the queue empty the same poll now
    // succeeds.
    EXPECT_EQ(DWORD(WAIT_OBJECT_0), rig.Acquire(other, 0));
}

TEST(ObjectTableMutexes, AWaitEndsAtItsTimeAndGoesFromTheTurns)
{
    Rig rig;
    const ConnectionId owner = rig.Connect(cAnn), slow = rig.Connect(cBen), patient = rig.Connect(cBen),
                       quick = rig.Connect(cCid), gone = rig.Connect(cCid);
    rig.Open(owner, Mutex(0, "m", cCreate | cForEveryUser | cInitialOwner));
    for (ConnectionId id : {slow, patient, quick, gone})
        rig.Open(id, Mutex(0, "m"));
    const Clock::time_point start = rig.Now();
    // The waits queue with 100 ms, no limit, 50 ms and 20 ms, so the order of the turns differs
    // from the order of the deadlines.
    rig.Wait(slow, 100);
    rig.Wait(patient);
    rig.Wait(quick, 50);
    rig.Wait(gone, 20);
    // A waiter that goes takes its time-out with it.
    rig.Disconnect(gone);
    Clock::time_point when;
    // The 20 ms wait left with its connection, so the nearest deadline is the one at 50 ms.
    ASSERT_TRUE(rig.Table().NextDeadline(when));
    EXPECT_TRUE(when == start + std::chrono::milliseconds(50));

    // At 49 ms the wait still stands and at 50 it is over: a deadline counts as reached at its
    // exact time.
    rig.Pass(49);
    rig.Expire();
    EXPECT_FALSE(rig.Answered(quick));
    rig.Pass(1);
    rig.Expire();
    ASSERT_TRUE(rig.Answered(quick));
    EXPECT_EQ(DWORD(WAIT_TIMEOUT), rig.Next(quick).Result);
    EXPECT_FALSE(rig.Table().IsWaiting(quick));
    ASSERT_TRUE(rig.Table().NextDeadline(when));
    EXPECT_TRUE(when == start + std::chrono::milliseconds(100));
    // 49 + 1 + 50 brings the clock to 100 ms, the deadline of the slow waiter.
    rig.Pass(50);
    rig.Expire();
    ASSERT_TRUE(rig.Answered(slow));
    EXPECT_EQ(DWORD(WAIT_TIMEOUT), rig.Next(slow).Result);
    // The patient one still waits, but a wait without limit gives no deadline.
    EXPECT_FALSE(rig.Table().NextDeadline(when));

    // The mutex goes to the one waiter left, not to those whose time ran out.
    EXPECT_EQ(DWORD(ERROR_SUCCESS), rig.Release(owner));
    ASSERT_TRUE(rig.Answered(patient));
    EXPECT_EQ(DWORD(WAIT_OBJECT_0), rig.Next(patient).Result);
    EXPECT_FALSE(rig.Answered(slow) || rig.Answered(quick));
    // A waiter whose time ran out may ask again.
    EXPECT_EQ(DWORD(WAIT_TIMEOUT), rig.Acquire(quick, 0));
}

// How the owner of a mutex ends holding it.
struct AbandonRow {
    const char* Name;
    // A plain function pointer; the lambdas in the table capture nothing and so convert to it.
    void (*End)(Rig& ioRig, ConnectionId inOwner);
};

void PrintTo(const AbandonRow& inRow, std::ostream* outStream)
{
    *outStream << inRow.Name;
}

// In the first row the owner's connection goes; in the second it stays and sends a release marked
// as abandoned. What the next owner sees has to be the same.
const AbandonRow cAbandonRows[] = {
    {"ItsProcessEnds", [](Rig& ioRig, ConnectionId inOwner) { ioRig.Disconnect(inOwner); }},
    {"ItsThreadEnds",
     [](Rig& ioRig, ConnectionId inOwner) { EXPECT_EQ(DWORD(ERROR_SUCCESS), ioRig.Release(inOwner, true)); }},
};

class ObjectTableAbandoned : public testing::TestWithParam<AbandonRow> {};

TEST_P(ObjectTableAbandoned, TheNextOwnerIsToldOnce)
{
    // With waiters: the first is granted it abandoned, the next one sound.
    {
        Rig rig;
        const ConnectionId owner = rig.Connect(cAnn), first = rig.Connect(cBen), second = rig.Connect(cCid);
        rig.Open(owner, Mutex(0, "m", cCreate | cForEveryUser | cInitialOwner));
        rig.Open(first, Mutex(0, "m"));
        rig.Open(second, Mutex(0, "m"));
        rig.Wait(first);
        // The time limit does not come into play, as the rig's clock stands still in this test.
        rig.Wait(second, 1000);
        GetParam().End(rig, owner);
        ASSERT_TRUE(rig.Answered(first));
        EXPECT_EQ(DWORD(WAIT_ABANDONED), rig.Next(first).Result);
        // One end of ownership grants one waiter; the second gets its answer after the first
        // releases.
        EXPECT_FALSE(rig.Answered(second));
        EXPECT_EQ(DWORD(ERROR_SUCCESS), rig.Release(first));
        ASSERT_TRUE(rig.Answered(second));
        EXPECT_EQ(DWORD(WAIT_OBJECT_0), rig.Next(second).Result);
    }
    // Without: the next to take it, whenever that is.
    {
        Rig rig;
        const ConnectionId owner = rig.Connect(cAnn), next = rig.Connect(cBen);
        rig.Open(owner, Mutex(0, "m", cCreate | cForEveryUser | cInitialOwner));
        rig.Open(next, Mutex(0, "m"));
        GetParam().End(rig, owner);
        EXPECT_EQ(DWORD(WAIT_ABANDONED), rig.Acquire(next, 0));
        EXPECT_EQ(DWORD(ERROR_SUCCESS), rig.Release(next));
        // Taking the mutex used up the mark of abandonment, so after an ordinary release the same
        // connection gets it as sound.
        EXPECT_EQ(DWORD(WAIT_OBJECT_0), rig.Acquire(next, 0));
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ObjectTableAbandoned, testing::ValuesIn(cAbandonRows),
                         [](const testing::TestParamInfo<AbandonRow>& inInfo) { return inInfo.param.Name; });

TEST(ObjectTableQuotas, AUserAtHerQuotaOfHoldsIsRefusedAloneUntilOneGoes)
{
    // Two connections per user, and 1 MiB of mapping bytes that this test does not touch.
    Rig rig(Limits{2, uint64_t(1) << 20});
    const ConnectionId first = rig.Connect(cAnn);
    rig.Connect(cAnn);
    EXPECT_FALSE(rig.TryConnect(cAnn));
    EXPECT_TRUE(rig.TryConnect(cBen));
    EXPECT_TRUE(rig.TryConnect(cBen));
    EXPECT_FALSE(rig.TryConnect(cBen));
    EXPECT_TRUE(rig.TryConnect(cCid));
    // Frees one of Ann's two places, which is enough for her next connection to be taken.
    rig.Disconnect(first);
    EXPECT_TRUE(rig.TryConnect(cAnn));
    // Two for Ann, two for Ben and one for Cid; the refused attempts are not counted.
    EXPECT_EQ(5u, rig.Table().ConnectionCount());
}

TEST(ObjectTableQuotas, AUserPastHerQuotaOfMappingBytesIsRefusedAloneWhileHerMappingsLive)
{
    // Room for 16 connections, so the 8192 mapping bytes per user are the limit that is met here.
    Rig rig(Limits{16, 8192});
    const ConnectionId first = rig.Connect(cAnn), second = rig.Connect(cAnn), third = rig.Connect(cAnn);
    ASSERT_EQ(DWORD(ERROR_SUCCESS), rig.Open(first, Mapping(0, "a", cCreate | cForEveryUser, 4096)).Error);
    // 4096 + 4097 is one byte too many. The 4096 asked for next brings Ann to exactly 8192, which
    // is allowed, and shows that a mapping in a session counts like a global one.
    EXPECT_EQ(DWORD(ERROR_NOT_ENOUGH_QUOTA), rig.Open(second, Mapping(0, "b", cCreate, 4097)).Error);
    EXPECT_EQ(1u, rig.Table().ObjectCount()) << "a refused mapping took its name";
    ASSERT_EQ(DWORD(ERROR_SUCCESS), rig.Open(second, Mapping(cAnnsSession, "b", cCreate, 4096)).Error);
    // Others make theirs meanwhile; opening Ann's counts to Ann.
    const ConnectionId ben = rig.Connect(cBen), benAgain = rig.Connect(cBen);
    // Ben uses his whole quota with this one, so his open of "a" below would fail if it were
    // charged to the opener.
    EXPECT_EQ(DWORD(ERROR_SUCCESS), rig.Open(ben, Mapping(0, "c", cCreate, 8192)).Error);
    EXPECT_EQ(DWORD(ERROR_SUCCESS), rig.Open(benAgain, Mapping(0, "a", 0)).Error);
    EXPECT_EQ(DWORD(ERROR_NOT_ENOUGH_QUOTA), rig.Open(third, Mapping(0, "d", cCreate, 1)).Error);
    // Ann's first mapping lives on while Ben holds it, and counts to her.
    rig.Disconnect(first);
    EXPECT_EQ(DWORD(ERROR_NOT_ENOUGH_QUOTA), rig.Open(third, Mapping(0, "d", cCreate, 1)).Error);
    rig.Disconnect(benAgain);
    // With its last holder gone, "a" gives its 4096 bytes back; "b" keeps the other 4096, so this
    // one just fits.
    EXPECT_EQ(DWORD(ERROR_SUCCESS), rig.Open(third, Mapping(0, "d", cCreate, 4096)).Error);
}

// A request that breaks the protocol, after what its connection did before.
struct BreachRow {
    const char* Name;
    // Brings the connection into the state in which the request is a breach; it runs on the same
    // connection.
    void (*Before)(Rig& ioRig, ConnectionId inConnection);
    Request Breach;
};

void PrintTo(const BreachRow& inRow, std::ostream* outStream)
{
    *outStream << inRow.Name;
}

void Nothing(Rig&, ConnectionId) {}

// Asks to create, so it works whether or not the mutex is there; in the test below it meets the
// keeper's.
void OpensTheMutex(Rig& ioRig, ConnectionId inConnection)
{
    EXPECT_EQ(DWORD(ERROR_SUCCESS), ioRig.Open(inConnection, Mutex(0, "m")).Error);
}

void WaitsForTheMutex(Rig& ioRig, ConnectionId inConnection)
{
    OpensTheMutex(ioRig, inConnection);
    const ConnectionId owner = ioRig.Connect(cBen);
    ioRig.Open(owner, Mutex(0, "m"));
    // Ben has to take the mutex before the wait below, or that wait would be granted at once.
    EXPECT_EQ(DWORD(WAIT_OBJECT_0), ioRig.Acquire(owner, 0));
    ioRig.Wait(inConnection);
}

// The rows break three rules: a connection opens one object, waits and releases need a mutex
// opened before, and a connection that waits may send nothing until it has its answer.
const BreachRow cBreachRows[] = {
    {"ASecondOpen", OpensTheMutex, Rig::OpenOf(Mutex(0, "other"))},
    {"AWaitBeforeTheOpen", Nothing, Rig::AcquireOf(0)},
    {"AReleaseBeforeTheOpen", Nothing, Rig::ReleaseOf(false)},
    {"AWaitOnAMapping", [](Rig& ioRig, ConnectionId inConnection) { ioRig.Open(inConnection, Mapping(0, "p")); },
     Rig::AcquireOf(0)},
    {"AReleaseWhileItWaits", WaitsForTheMutex, Rig::ReleaseOf(false)},
    {"AnotherWaitWhileItWaits", WaitsForTheMutex, Rig::AcquireOf(INFINITE)},
    {"AnOpenWhileItWaits", WaitsForTheMutex, Rig::OpenOf(Mutex(0, "other"))},
};

class ObjectTableBreaches : public testing::TestWithParam<BreachRow> {};

TEST_P(ObjectTableBreaches, AreRefusedAndTheConnectionClosedLeavesTheTableSound)
{
    Rig rig;
    // Holds the mutex "m" throughout, so it outlives the caller and can be met again at the end.
    const ConnectionId keeper = rig.Connect(cCid);
    rig.Open(keeper, Mutex(0, "m"));
    const ConnectionId caller = rig.Connect(cAnn);
    GetParam().Before(rig, caller);
    // Counted after the preparation, which may have made an object of its own, as the mapping row
    // does.
    const size_t objects = rig.Table().ObjectCount();
    EXPECT_FALSE(rig.Handle(caller, GetParam().Breach));
    // A breach gets no reply; the false from Handle is the whole answer.
    EXPECT_FALSE(rig.Answered(caller));
    EXPECT_EQ(objects, rig.Table().ObjectCount()) << "a refused request changed the objects";
    // The loop closes the connection; what it held goes, the rest stays.
    rig.Disconnect(caller);
    EXPECT_FALSE(rig.Table().IsWaiting(caller));
    Clock::time_point when;
    EXPECT_FALSE(rig.Table().NextDeadline(when));
    const ConnectionId later = rig.Connect(cAnn);
    // cExisted shows that the keeper's mutex survived the caller's end and that the name still
    // leads to it.
    EXPECT_EQ(cExisted, rig.Open(later, Mutex(0, "m")).Flags & cExisted);
    // The rig counts its ids up from 2 and comes nowhere near 999 here.
    EXPECT_FALSE(rig.Handle(999, Rig::AcquireOf(0))) << "a connection the table never had was served";
}

INSTANTIATE_TEST_SUITE_P(Rows, ObjectTableBreaches, testing::ValuesIn(cBreachRows),
                         [](const testing::TestParamInfo<BreachRow>& inInfo) { return inInfo.param.Name; });

}  // namespace

}  // namespace ObjectTableTests

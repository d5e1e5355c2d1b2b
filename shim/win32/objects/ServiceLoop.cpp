// The object service's loop (ServiceLoop.h).
#include "ServiceLoop.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <unordered_map>
#include <vector>

#include "shim/winerror.h"

namespace Win32Shim {
namespace ObjectService {

namespace {

// How many connections one turn takes at the socket: the rest wait for the
// next turn, after the requests of those already taken.
const int cAcceptsPerTurn = 64;
// Replies queued for one connection: a caller has one request in flight,
// and a grant of a mutex may follow the reply to a release.
const size_t cQueuedReplies = 4;

struct Caller {
    int Socket = -1;
    std::deque<Outgoing> Queue;
    // What the socket is watched for: EPOLLIN, EPOLLOUT.
    bool Reading = true;
    bool Writing = false;
};

void CloseDescriptors(std::vector<Outgoing>& ioReplies)
{
    for (Outgoing& reply : ioReplies)
        if (reply.Descriptor >= 0)
            close(reply.Descriptor);
    ioReplies.clear();
}

// Sends one reply, with its descriptor: true once sent, false where the
// socket takes no more now (EAGAIN); outBroken where it cannot take it at
// all.
bool SendReply(int inSocket, const Outgoing& inReply, bool& outBroken)
{
    unsigned char bytes[cMaxMessage];
    const size_t length = EncodeReply(inReply.Message, bytes);
    outBroken = false;
    if (SendMessage(inSocket, MSG_DONTWAIT, bytes, length, inReply.Descriptor) >= 0)
        return true;
    outBroken = errno != EAGAIN && errno != EWOULDBLOCK;
    return false;
}

// Reads one request: 1 when read, 0 when there is none now, -1 when the
// connection is to be closed (its end, an error, a message that is too
// long or not one of the protocol's, a descriptor sent with it).
int ReceiveRequest(int inSocket, Request& outRequest)
{
    unsigned char bytes[cMaxMessage + 1];
    bool cut = false;
    int descriptors[cMostDescriptors];
    size_t count = 0;
    const ssize_t length = ReceiveMessage(inSocket, MSG_DONTWAIT, bytes, cut, descriptors, count);
    const int failure = errno;
    for (size_t i = 0; i < count; ++i)
        close(descriptors[i]);
    if (length < 0)
        return failure == EAGAIN || failure == EWOULDBLOCK ? 0 : -1;
    if (length == 0 || cut || count != 0)
        return -1;
    return DecodeRequest(bytes, static_cast<size_t>(length), outRequest) ? 1 : -1;
}

class Loop {
public:
    Loop(int inListener, int inKernelFolder, const struct stat& inSocket, const LoopOptions& inOptions)
        : fListener(inListener), fKernel(inKernelFolder), fSocket(inSocket), fOptions(inOptions),
          fTable(inOptions.Quota)
    {
    }

    ~Loop()
    {
        for (auto& entry : fCallers) {
            for (Outgoing& reply : entry.second.Queue)
                if (reply.Descriptor >= 0)
                    close(reply.Descriptor);
            close(entry.second.Socket);
        }
        if (fEpoll >= 0)
            close(fEpoll);
        if (fSignals >= 0)
            close(fSignals);
    }

    int Run()
    {
        sigset_t ending;
        sigemptyset(&ending);
        sigaddset(&ending, SIGTERM);
        sigaddset(&ending, SIGINT);
        sigaddset(&ending, SIGHUP);
        sigprocmask(SIG_BLOCK, &ending, nullptr);
        signal(SIGPIPE, SIG_IGN);
        fSignals = signalfd(-1, &ending, SFD_NONBLOCK | SFD_CLOEXEC);
        fEpoll = epoll_create1(EPOLL_CLOEXEC);
        if (fSignals < 0 || fEpoll < 0 || !Watch(fListener, EPOLLIN, cListenerId) ||
            !Watch(fSignals, EPOLLIN, cSignalsId))
            return 1;
        Clock::time_point idleSince = Clock::now();
        Clock::time_point nextCheck = Clock::now() + fOptions.SocketCheck;
        std::vector<epoll_event> events(256);
        for (;;) {
            const Clock::time_point now = Clock::now();
            if (now >= nextCheck) {
                if (!SocketIsOurs())
                    return 0;
                nextCheck = now + fOptions.SocketCheck;
            }
            if (fCallers.empty() && fOptions.IdleEnd.count() > 0 && now - idleSince >= fOptions.IdleEnd) {
                if (OnlyItsUserReaches())
                    return EndIdle();
                idleSince = now;
            }
            Clock::time_point wake = nextCheck;
            Clock::time_point deadline;
            if (fTable.NextDeadline(deadline) && deadline < wake)
                wake = deadline;
            if (fCallers.empty() && fOptions.IdleEnd.count() > 0 && idleSince + fOptions.IdleEnd < wake)
                wake = idleSince + fOptions.IdleEnd;
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count() + 1;
            const int count = epoll_wait(fEpoll, events.data(), static_cast<int>(events.size()),
                                         wait > 0 ? static_cast<int>(wait) : 0);
            if (count < 0 && errno != EINTR)
                return 1;
            for (int i = 0; i < count; ++i) {
                const uint64_t id = events[static_cast<size_t>(i)].data.u64;
                const uint32_t what = events[static_cast<size_t>(i)].events;
                if (id == cSignalsId)
                    return End();
                if (id == cListenerId)
                    Accept();
                else
                    Serve(id, what);
            }
            std::vector<Outgoing> replies;
            fTable.Expire(Clock::now(), replies);
            Deliver(replies);
            if (!fCallers.empty())
                idleSince = Clock::now();
        }
    }

private:
    static const uint64_t cListenerId = 0;
    static const uint64_t cSignalsId = 1;

    bool Watch(int inDescriptor, uint32_t inEvents, uint64_t inId)
    {
        epoll_event event{};
        event.events = inEvents;
        event.data.u64 = inId;
        return epoll_ctl(fEpoll, EPOLL_CTL_ADD, inDescriptor, &event) == 0;
    }

    // Watches the socket for what the connection's state calls for; a
    // request answered at once leaves it as it was, and costs no call.
    void Want(ConnectionId inId, Caller& ioCaller)
    {
        const bool reading = ioCaller.Queue.empty() && !fTable.IsWaiting(inId);
        const bool writing = !ioCaller.Queue.empty();
        if (reading == ioCaller.Reading && writing == ioCaller.Writing)
            return;
        epoll_event event{};
        event.events = (reading ? EPOLLIN : 0u) | (writing ? EPOLLOUT : 0u) | EPOLLRDHUP;
        event.data.u64 = inId;
        epoll_ctl(fEpoll, EPOLL_CTL_MOD, ioCaller.Socket, &event);
        ioCaller.Reading = reading;
        ioCaller.Writing = writing;
    }

    void Accept()
    {
        for (int taken = 0; taken < cAcceptsPerTurn; ++taken) {
            const int socket = accept4(fListener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (socket < 0) {
                // Without a descriptor for another connection, the socket is
                // not watched until a connection closes (its callers wait in
                // the queue of the socket meanwhile).
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                    PauseAccepting(true);
                return;
            }
            ucred peer{};
            socklen_t length = sizeof peer;
            const ConnectionId id = fNextId++;
            if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
                !fTable.Connect(id, peer.uid)) {
                // Past the user's quota: she alone is told so.
                Outgoing refusal;
                refusal.Message.Error = ERROR_NOT_ENOUGH_QUOTA;
                bool broken = false;
                SendReply(socket, refusal, broken);
                close(socket);
                continue;
            }
            Caller& caller = fCallers[id];
            caller.Socket = socket;
            if (!Watch(socket, EPOLLIN | EPOLLRDHUP, id))
                Close(id);
        }
    }

    void Serve(ConnectionId inId, uint32_t inEvents)
    {
        auto found = fCallers.find(inId);
        if (found == fCallers.end())
            return;
        Caller& caller = found->second;
        // A caller that hung up is owed nothing more: what it asked that is
        // not read yet is not done for it, so that a mutex never goes to a
        // caller that ended waiting for it.
        if (inEvents & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) {
            Close(inId);
            return;
        }
        if (inEvents & EPOLLOUT) {
            if (!Flush(caller)) {
                Close(inId);
                return;
            }
        }
        if ((inEvents & EPOLLIN) && caller.Reading) {
            Request request;
            const int read = ReceiveRequest(caller.Socket, request);
            std::vector<Outgoing> replies;
            if (read < 0 || (read > 0 && !fTable.Handle(inId, request, Clock::now(), replies))) {
                CloseDescriptors(replies);
                Close(inId);
                return;
            }
            Deliver(replies);
        }
        auto still = fCallers.find(inId);
        if (still != fCallers.end())
            Want(inId, still->second);
    }

    // Queues and sends each reply; a reply to a connection that is gone, or
    // that holds its quota of replies unread, closes that connection alone.
    void Deliver(std::vector<Outgoing>& ioReplies)
    {
        for (Outgoing& reply : ioReplies) {
            auto found = fCallers.find(reply.To);
            if (found == fCallers.end() || found->second.Queue.size() >= cQueuedReplies) {
                if (reply.Descriptor >= 0)
                    close(reply.Descriptor);
                if (found != fCallers.end())
                    Close(reply.To);
                continue;
            }
            found->second.Queue.push_back(reply);
            if (!Flush(found->second))
                Close(reply.To);
            else
                Want(reply.To, found->second);
        }
        ioReplies.clear();
    }

    // Sends what the connection's queue holds, as far as its socket takes
    // it; false where the connection is broken.
    bool Flush(Caller& ioCaller)
    {
        while (!ioCaller.Queue.empty()) {
            bool broken = false;
            if (!SendReply(ioCaller.Socket, ioCaller.Queue.front(), broken))
                return !broken;
            if (ioCaller.Queue.front().Descriptor >= 0)
                close(ioCaller.Queue.front().Descriptor);
            ioCaller.Queue.pop_front();
        }
        return true;
    }

    void Close(ConnectionId inId)
    {
        auto found = fCallers.find(inId);
        if (found == fCallers.end())
            return;
        for (Outgoing& reply : found->second.Queue)
            if (reply.Descriptor >= 0)
                close(reply.Descriptor);
        close(found->second.Socket);
        fCallers.erase(found);
        PauseAccepting(false);
        std::vector<Outgoing> replies;
        fTable.Disconnect(inId, replies);
        Deliver(replies);
    }

    void PauseAccepting(bool inPause)
    {
        if (inPause == fAcceptPaused)
            return;
        fAcceptPaused = inPause;
        if (inPause)
            epoll_ctl(fEpoll, EPOLL_CTL_DEL, fListener, nullptr);
        else
            Watch(fListener, EPOLLIN, cListenerId);
    }

    // Whether the kernel folder still holds this service's socket.
    bool SocketIsOurs() const
    {
        struct stat now {};
        return fstatat(fKernel, cSocketLeaf, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == fSocket.st_dev &&
               now.st_ino == fSocket.st_ino;
    }

    // Whether only the service's user reaches its root, as the layer's
    // programs judge a root whose service they start themselves
    // (ObjectService::OnlyItsUserReaches). Once the root is shared (the tool
    // opens both to every user), every user's programs rely on the service,
    // which then serves on.
    bool OnlyItsUserReaches() const
    {
        struct stat kernel {}, root {};
        if (fstat(fKernel, &kernel) != 0)
            return true;
        const int top = openat(fKernel, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // A root it cannot look at is not taken for one closed to others.
        if (top < 0 || fstat(top, &root) != 0)
            root.st_mode = S_IFDIR | 0777;
        if (top >= 0)
            close(top);
        return ObjectService::OnlyItsUserReaches(root, kernel, geteuid());
    }

    int End()
    {
        if (SocketIsOurs())
            unlinkat(fKernel, cSocketLeaf, 0);
        return 0;
    }

    // Nobody is connected: the socket's name goes first, so that a program
    // that finds it missing starts another service; one that connected
    // meanwhile finds its connection closed unanswered and does the same.
    int EndIdle()
    {
        End();
        for (;;) {
            const int socket = accept4(fListener, nullptr, nullptr, SOCK_CLOEXEC);
            if (socket < 0)
                break;
            close(socket);
        }
        return 0;
    }

    const int fListener;
    const int fKernel;
    const struct stat fSocket;
    const LoopOptions fOptions;
    ObjectTable fTable;
    int fEpoll = -1;
    int fSignals = -1;
    ConnectionId fNextId = 2;
    bool fAcceptPaused = false;
    std::unordered_map<ConnectionId, Caller> fCallers;
};

}  // namespace

int RunLoop(int inListener, int inKernelFolder, const struct stat& inSocket, const LoopOptions& inOptions)
{
    return Loop(inListener, inKernelFolder, inSocket, inOptions).Run();
}

}  // namespace ObjectService
}  // namespace Win32Shim

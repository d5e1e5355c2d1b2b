// Who is in a Linux group besides the calling user, from the group and the
// user databases, each group's answer kept for the process.
#include "GroupMembers.h"

#include <errno.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <new>

namespace Win32Shim {
namespace GroupMembers {

namespace GroupMembersLocal {

const size_t cNameSize = 64;
const size_t cKeptAnswers = 8;

struct Answer {
    uid_t Caller;
    gid_t Group;
    bool Others;
    char Other[cNameSize];
};

// The answers kept, and the room the databases' entries are read into.
// Fixed storage: the layer asks where nothing may be allocated. The lock
// also keeps the user database's one walk (setpwent) to one thread.
struct Kept {
    std::mutex Lock;
    Answer Answers[cKeptAnswers];
    size_t Count = 0;
    size_t Next = 0;  // the answer given up for a new one once all are taken
    char GroupEntry[65536];
    char UserEntry[16384];
};

Kept& TheKept()
{
    alignas(Kept) static unsigned char storage[sizeof(Kept)];
    static Kept* kept = new (storage) Kept;
    return *kept;
}

void CopyName(char* outName, size_t inSize, const char* inName)
{
    if (inSize == 0)
        return;
    std::strncpy(outName, inName, inSize - 1);
    outName[inSize - 1] = '\0';
}

// Whether the name is the caller's own account's. False also where no
// account has it: a name in the group database that no user has is not
// the caller.
bool IsCaller(Kept& ioKept, const char* inName, uid_t inCaller)
{
    passwd entry {};
    passwd* found = nullptr;
    return getpwnam_r(inName, &entry, ioKept.UserEntry, sizeof ioKept.UserEntry, &found) == 0 && found &&
           found->pw_uid == inCaller;
}

// Looks the group up in the databases: ioAnswer.Others and Other. False
// where they cannot be read whole.
bool LookUp(Kept& ioKept, Answer& ioAnswer)
{
    group entry {};
    group* found = nullptr;
    const int groupError = getgrgid_r(ioAnswer.Group, &entry, ioKept.GroupEntry, sizeof ioKept.GroupEntry, &found);
    if (groupError != 0 && groupError != ENOENT && groupError != ESRCH)
        return false;
    if (groupError == 0 && found) {
        for (char** member = found->gr_mem; member && *member; ++member) {
            if (!IsCaller(ioKept, *member, ioAnswer.Caller)) {
                ioAnswer.Others = true;
                CopyName(ioAnswer.Other, sizeof ioAnswer.Other, *member);
                return true;
            }
        }
    }
    // The users whose primary group it is.
    bool whole = true;
    setpwent();
    for (;;) {
        passwd user {};
        passwd* next = nullptr;
        const int userError = getpwent_r(&user, ioKept.UserEntry, sizeof ioKept.UserEntry, &next);
        if (userError != 0 || !next) {
            whole = userError == 0 || userError == ENOENT;
            break;
        }
        if (next->pw_gid == ioAnswer.Group && next->pw_uid != ioAnswer.Caller) {
            ioAnswer.Others = true;
            CopyName(ioAnswer.Other, sizeof ioAnswer.Other, next->pw_name);
            break;
        }
    }
    endpwent();
    return whole;
}

}  // namespace GroupMembersLocal

bool OthersIn(gid_t inGroup, char* outOther, size_t inOtherSize)
{
    using namespace GroupMembersLocal;
    Kept& kept = TheKept();
    std::lock_guard<std::mutex> guard(kept.Lock);
    const uid_t caller = geteuid();
    for (size_t index = 0; index < kept.Count; ++index) {
        const Answer& answer = kept.Answers[index];
        if (answer.Group == inGroup && answer.Caller == caller) {
            CopyName(outOther, inOtherSize, answer.Other);
            return answer.Others;
        }
    }
    Answer answer {caller, inGroup, false, {}};
    if (!LookUp(kept, answer)) {
        answer.Others = true;
        answer.Other[0] = '\0';
    }
    const size_t index = kept.Count < cKeptAnswers ? kept.Count++ : kept.Next++ % cKeptAnswers;
    kept.Answers[index] = answer;
    CopyName(outOther, inOtherSize, answer.Other);
    return answer.Others;
}

}  // namespace GroupMembers
}  // namespace Win32Shim

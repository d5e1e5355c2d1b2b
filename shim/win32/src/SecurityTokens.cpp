// Access tokens: OpenProcessToken, OpenThreadToken, GetTokenInformation,
// ImpersonateSelf, RevertToSelf, DuplicateToken, CheckTokenMembership.
//
// A token is a value made when it is opened: the Linux user's account
// identifier with the groups every local user of Windows has, and
// BUILTIN\Administrators for an administrator. A thread's impersonation
// token is kept per thread id until RevertToSelf or the thread's end.
#include "SecurityTokens.h"

#include <pwd.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "Accounts.h"
#include "CallBoundary.h"
#include "ProcFs.h"
#include "ProcessObjects.h"
#include "ThreadEnd.h"
#include "shim/Win32Shim.h"
#include "shim/winbase.h"
#include "shim/winerror.h"

namespace Win32Shim {
namespace Tokens {

namespace SecurityTokensLocal {

// Attributes stored for each group a token lists; UserToken adds SE_GROUP_OWNER to them for
// Administrators alone.
const DWORD cEnabledGroup = SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED;

using Security::SidOf;

// The impersonation tokens of the process's threads by thread id.
struct Impersonations {
    // Held for one map operation at a time. ImpersonationOf hands out a shared pointer, so a token
    // found under the lock stays usable after it is released.
    std::mutex Lock;
    std::unordered_map<DWORD, std::shared_ptr<TokenObject>> ByThread;
};

Impersonations& TheImpersonations()
{
    static Impersonations* impersonations = new Impersonations;  // never destroyed: threads may end during exit
    return *impersonations;
}

// Drops a thread's impersonation when the thread ends, so that a new thread
// that gets the same id does not inherit it. The thread's value is its id.
void DropEndedImpersonation(void* inThread)
{
    // SetImpersonation stored the id itself in the pointer, not an address, so it is cast back and
    // nothing needs freeing.
    const DWORD thread = static_cast<DWORD>(reinterpret_cast<uintptr_t>(inThread));
    Impersonations& impersonations = TheImpersonations();
    std::lock_guard<std::mutex> guard(impersonations.Lock);
    impersonations.ByThread.erase(thread);
}

// The calling thread's impersonation token, or none for null: false, with
// nothing changed, when the thread's end could not be noted (no memory).
bool SetImpersonation(std::shared_ptr<TokenObject> inToken)
{
    // One key serves all threads and is made on the first call; the value set under it belongs to
    // the calling thread.
    static ThreadEndKey threadEnd(&DropEndedImpersonation);
    const DWORD thread = GetCurrentThreadId();
    // The thread is noted before the map is touched, so a failure leaves an earlier impersonation
    // in place. A thread already noted is not noted again. Clearing needs no note, which is why a
    // null token cannot fail here.
    if (inToken && !threadEnd.Get() && !threadEnd.Set(reinterpret_cast<void*>(static_cast<uintptr_t>(thread))))
        return false;
    Impersonations& impersonations = TheImpersonations();
    std::lock_guard<std::mutex> guard(impersonations.Lock);
    if (inToken)
        impersonations.ByThread[thread] = std::move(inToken);
    else
        impersonations.ByThread.erase(thread);
    return true;
}

// Gives null for a thread that does not impersonate. The caller gets a share of the token, which
// outlives a RevertToSelf or the end of that thread in the meantime.
std::shared_ptr<TokenObject> ImpersonationOf(DWORD inThread)
{
    Impersonations& impersonations = TheImpersonations();
    std::lock_guard<std::mutex> guard(impersonations.Lock);
    auto found = impersonations.ByThread.find(inThread);
    return found == impersonations.ByThread.end() ? nullptr : found->second;
}

// Pseudo handles are fixed negative values rather than entries of the handle table: -1 is the
// current process and -2 the current thread. Callers must test for them before any lookup.
bool IsPseudoHandle(HANDLE inHandle, LONG_PTR inValue)
{
    return reinterpret_cast<LONG_PTR>(inHandle) == inValue;
}

// Turns the access asked for into the rights kept in TokenObject::Access, which the token
// functions test later. MAXIMUM_ALLOWED is taken out before the generic rights are mapped and then
// stands for all token rights, so with it the result holds at least TOKEN_ALL_ACCESS.
DWORD MapTokenAccess(DWORD inAccess)
{
    static const GENERIC_MAPPING cMapping = {TOKEN_READ, TOKEN_WRITE, TOKEN_EXECUTE, TOKEN_ALL_ACCESS};
    DWORD access = Acl::MapGeneric(inAccess & ~DWORD(MAXIMUM_ALLOWED), cMapping);
    if (inAccess & DWORD(MAXIMUM_ALLOWED))
        access |= TOKEN_ALL_ACCESS;
    return access;
}

// Sets the last error and gives FALSE, so that a failing check is a single return statement in its
// caller.
BOOL Fail(DWORD inError)
{
    SetLastError(inError);
    return FALSE;
}

// The caller's handle variable is written only when the table took the token; on failure it keeps
// its old value.
BOOL GiveHandle(std::shared_ptr<TokenObject> inToken, PHANDLE outHandle)
{
    HANDLE handle = AddHandle(std::move(inToken));
    if (!handle)
        return Fail(ERROR_NO_SYSTEM_RESOURCES);
    *outHandle = handle;
    return TRUE;
}

// The Linux user of an account of the machine; false for anything else.
bool UserOfAccount(const void* inSid, uid_t& outUser)
{
    std::string name, domain;
    SID_NAME_USE use;
    if (!Accounts::LookupSid(inSid, name, domain, use) || use != SidTypeUser)
        return false;
    // The process's own user is recognised by its SID, so it does not depend on the account's name
    // being found among the Linux users. Only other accounts go through getpwnam.
    if (Security::Equal(inSid, Accounts::UserSid(geteuid()).data())) {
        outUser = geteuid();
        return true;
    }
    if (passwd* entry = getpwnam(name.c_str())) {
        outUser = entry->pw_uid;
        return true;
    }
    return false;
}

// Lays out a block of token information: fixed records first, then the
// SIDs they point to.
class InformationBlock {
public:
    // The fixed part starts as zeros, so padding and any field not filled later reach the caller
    // as 0.
    explicit InformationBlock(size_t inFixedSize) : fBytes(inFixedSize, 0) {}
    // Appends a SID and returns its offset in the block.
    size_t AddSid(const Security::SidBytes& inSid)
    {
        // The block's size before the append is the SID's offset. With a 16-byte record the first
        // SID lies at 16; if it has one subauthority it takes 12 bytes, and the next lies at 28.
        // Offsets are kept instead of addresses because an append may move the vector's storage.
        const size_t at = fBytes.size();
        fBytes.insert(fBytes.end(), inSid.begin(), inSid.end());
        return at;
    }
    std::vector<BYTE>& Bytes() { return fBytes; }

private:
    std::vector<BYTE> fBytes;
};

// Fills a caller's buffer: the pointers of the block are made to point into
// the buffer (inPointerFields lists where they are, as offsets of what they
// point to).
BOOL CopyOut(std::vector<BYTE> inBytes, const std::vector<std::pair<size_t, size_t>>& inPointerFields,
             LPVOID outBuffer, DWORD inLength, PDWORD outReturnLength, bool inFixedSize)
{
    *outReturnLength = static_cast<DWORD>(inBytes.size());
    // The needed size has been stored by now, so a caller can ask with a null buffer, allocate
    // that many bytes and call again. A short buffer gives ERROR_BAD_LENGTH for information of
    // fixed size and ERROR_INSUFFICIENT_BUFFER for information that ends in SIDs.
    if (!outBuffer || inLength < inBytes.size())
        return Fail(inFixedSize ? ERROR_BAD_LENGTH : ERROR_INSUFFICIENT_BUFFER);
    BYTE* buffer = static_cast<BYTE*>(outBuffer);
    for (const auto& field : inPointerFields) {
        // For the pair {0, 16} the pointer at offset 0 becomes buffer + 16. The pointers are
        // written into the private copy before it is copied out, and they hold only while the data
        // stays in this buffer: a caller that moves the bytes must set them again.
        BYTE* target = buffer + field.second;
        std::memcpy(&inBytes[field.first], &target, sizeof(target));
    }
    std::memcpy(buffer, inBytes.data(), inBytes.size());
    return TRUE;
}

// A single DWORD holds no pointers, so the list of pointer fields is empty and the size counts as
// fixed.
BOOL CopyDword(DWORD inValue, LPVOID outBuffer, DWORD inLength, PDWORD outReturnLength)
{
    std::vector<BYTE> bytes(sizeof(DWORD));
    std::memcpy(bytes.data(), &inValue, sizeof(DWORD));
    return CopyOut(bytes, {}, outBuffer, inLength, outReturnLength, true);
}

// A record of one SID pointer (TOKEN_OWNER, TOKEN_PRIMARY_GROUP) or of a
// SID_AND_ATTRIBUTES (TOKEN_USER), followed by the SID.
BOOL CopySidRecord(const Security::SidBytes& inSid, size_t inRecordSize, DWORD inAttributes, LPVOID outBuffer,
                   DWORD inLength, PDWORD outReturnLength)
{
    InformationBlock block(inRecordSize);
    const size_t sid = block.AddSid(inSid);
    // The record's size tells the two kinds apart. On a 64-bit build TOKEN_OWNER is one 8-byte
    // pointer and has no room for attributes, while TOKEN_USER has 16 bytes with the attributes at
    // offset 8. Without this test the write would land in the SID that follows the short record.
    if (inRecordSize >= sizeof(SID_AND_ATTRIBUTES))
        std::memcpy(&block.Bytes()[offsetof(SID_AND_ATTRIBUTES, Attributes)], &inAttributes, sizeof(DWORD));
    // The SID pointer is the first member of each of these records, hence field offset 0.
    return CopyOut(block.Bytes(), {{0, sid}}, outBuffer, inLength, outReturnLength, false);
}

BOOL CopyGroups(const TokenData& inData, LPVOID outBuffer, DWORD inLength, PDWORD outReturnLength)
{
    const size_t count = inData.Who.Groups.size();
    const size_t records = offsetof(TOKEN_GROUPS, Groups);
    // Room for all records is made first, since the SIDs are appended behind them. On a 64-bit
    // build with five groups the records start at 8 and take 16 bytes each, so the first SID lies
    // at 8 + 5 * 16 = 88.
    InformationBlock block(records + count * sizeof(SID_AND_ATTRIBUTES));
    const DWORD groupCount = static_cast<DWORD>(count);
    std::memcpy(block.Bytes().data(), &groupCount, sizeof(DWORD));
    std::vector<std::pair<size_t, size_t>> pointers;
    for (size_t i = 0; i < count; ++i) {
        const size_t record = records + i * sizeof(SID_AND_ATTRIBUTES);
        // Who.Groups and GroupAttributes are parallel: entry i of one describes entry i of the
        // other, and both must have the same length.
        std::memcpy(&block.Bytes()[record + offsetof(SID_AND_ATTRIBUTES, Attributes)], &inData.GroupAttributes[i],
                    sizeof(DWORD));
        pointers.push_back({record, block.AddSid(inData.Who.Groups[i])});
    }
    return CopyOut(block.Bytes(), pointers, outBuffer, inLength, outReturnLength, false);
}

}  // namespace SecurityTokensLocal

// Built on the first call and shared afterwards; UserToken copies the entries into each token.
const std::vector<Security::SidBytes>& EveryUsersGroups()
{
    // Everyone, Local, Interactive, Authenticated Users, Users.
    static const std::vector<Security::SidBytes> cGroups = {Security::SidOf("S-1-1-0"), Security::SidOf("S-1-2-0"),
                                                            Security::SidOf("S-1-5-4"), Security::SidOf("S-1-5-11"),
                                                            Security::SidOf("S-1-5-32-545")};
    return cGroups;
}

// Makes a new value from the settings at each call, so a token already open keeps what it was made
// with. The result is const because several token objects may share it.
std::shared_ptr<const TokenData> UserToken(uid_t inUser)
{
    namespace Local = SecurityTokensLocal;
    auto data = std::make_shared<TokenData>();
    // The setting decides for the effective user even when that is root; for any other user only
    // uid 0 counts as administrator.
    const bool administrator = inUser == geteuid() ? GetSettings().UserIsAdmin : inUser == 0;
    data->Who.User = Accounts::UserSid(inUser);
    for (const Security::SidBytes& group : EveryUsersGroups()) {
        // Each group is pushed together with its attributes to keep the two lists in step.
        data->Who.Groups.push_back(group);
        data->GroupAttributes.push_back(Local::cEnabledGroup);
    }
    if (administrator) {
        data->Who.Groups.push_back(Local::SidOf("S-1-5-32-544"));
        data->GroupAttributes.push_back(Local::cEnabledGroup | SE_GROUP_OWNER);
    }
    // Users is the primary group for administrators too.
    data->PrimaryGroup = Local::SidOf("S-1-5-32-545");
    data->Elevated = administrator;
    data->SessionId = GetSettings().SessionId;
    return data;
}

Acl::Identity CurrentIdentity()
{
    // The shared pointer keeps the token alive while its identity is copied. A thread without one
    // gets an identity built afresh from the effective user.
    if (std::shared_ptr<TokenObject> token = SecurityTokensLocal::ImpersonationOf(GetCurrentThreadId()))
        return token->Data->Who;
    return UserToken(geteuid())->Who;
}

Acl::Identity TrusteeIdentity(const void* inSid)
{
    uid_t user = 0;
    if (SecurityTokensLocal::UserOfAccount(inSid, user))
        return UserToken(user)->Who;
    // Reached for groups, unknown SIDs and accounts without a Linux user: the SID itself takes the
    // user's place and Everyone is its only group.
    Acl::Identity identity;
    identity.User = Security::Copy(inSid);
    identity.Groups.push_back(SecurityTokensLocal::SidOf("S-1-1-0"));
    return identity;
}

// Callers answer a null result with ERROR_INVALID_HANDLE.
std::shared_ptr<TokenObject> FindToken(HANDLE inHandle)
{
    return FindHandleOf<TokenObject>(inHandle);
}

}  // namespace Tokens
}  // namespace Win32Shim

namespace Tokens = Win32Shim::Tokens;

BOOL WINAPI OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle)
{
    return Win32Shim::WithoutExceptions<BOOL>(FALSE, [&] {
        namespace Local = Tokens::SecurityTokensLocal;
        if (!TokenHandle)
            return Local::Fail(ERROR_INVALID_PARAMETER);
        DWORD process = 0;
        if (Local::IsPseudoHandle(ProcessHandle, -1)) {
            process = GetCurrentProcessId();
        } else {
            // A null handle counts as process 0 without a lookup, and 0 is refused as an invalid
            // handle.
            process = ProcessHandle ? GetProcessId(ProcessHandle) : 0;
            if (!process)
                return Local::Fail(ERROR_INVALID_HANDLE);
        }
        // For the calling process this value stands and ProcFs is not asked; for another process
        // ProcessUser replaces it with that process's user.
        uid_t user = geteuid();
        if (process != GetCurrentProcessId() && !Win32Shim::ProcFs::ProcessUser(static_cast<pid_t>(process), user))
            return Local::Fail(ERROR_ACCESS_DENIED);  // ended meanwhile, or not readable
        // Only root opens tokens of other users' processes: with effective user 1000, a process of
        // user 1001 is refused.
        if (user != geteuid() && geteuid() != 0)
            return Local::Fail(ERROR_ACCESS_DENIED);
        auto token = std::make_shared<Tokens::TokenObject>();
        token->Data = Tokens::UserToken(user);
        token->Type = TokenPrimary;
        token->Access = Local::MapTokenAccess(DesiredAccess);
        return Local::GiveHandle(token, TokenHandle);
    });
}

// The unnamed BOOL has no effect here. Only a thread that impersonates has a token to open; for
// others the call fails with ERROR_NO_TOKEN, after which callers usually turn to OpenProcessToken.
BOOL WINAPI OpenThreadToken(HANDLE ThreadHandle, DWORD DesiredAccess, BOOL, PHANDLE TokenHandle)
{
    return Win32Shim::WithoutExceptions<BOOL>(FALSE, [&] {
        namespace Local = Tokens::SecurityTokensLocal;
        if (!TokenHandle)
            return Local::Fail(ERROR_INVALID_PARAMETER);
        DWORD thread = 0;
        if (Local::IsPseudoHandle(ThreadHandle, -2)) {
            thread = GetCurrentThreadId();
        } else if (auto object = Win32Shim::FindHandleOf<Win32Shim::ThreadHandleBase>(ThreadHandle)) {
            thread = object->Id();
        } else {
            return Local::Fail(ERROR_INVALID_HANDLE);
        }
        std::shared_ptr<Tokens::TokenObject> impersonation = Local::ImpersonationOf(thread);
        if (!impersonation)
            return Local::Fail(ERROR_NO_TOKEN);
        if (impersonation->Level == SecurityAnonymous)
            return Local::Fail(ERROR_CANT_OPEN_ANONYMOUS);
        // The handle gets its own copy, so its access rights do not change those of the token the
        // thread impersonates with. The copy still shares the user data, and it stays valid after
        // RevertToSelf.
        auto token = std::make_shared<Tokens::TokenObject>(*impersonation);
        token->Access = Local::MapTokenAccess(DesiredAccess);
        return Local::GiveHandle(token, TokenHandle);
    });
}

BOOL WINAPI GetTokenInformation(HANDLE TokenHandle, TOKEN_INFORMATION_CLASS TokenInformationClass,
                                LPVOID TokenInformation, DWORD TokenInformationLength, PDWORD ReturnLength)
{
    namespace Local = Tokens::SecurityTokensLocal;
    std::shared_ptr<Tokens::TokenObject> token = Tokens::FindToken(TokenHandle);
    if (!token)
        return Local::Fail(ERROR_INVALID_HANDLE);
    if (!ReturnLength)
        return Local::Fail(ERROR_NOACCESS);
    // Every information class needs TOKEN_QUERY, so this is tested once before the class is looked
    // at.
    if (!(token->Access & TOKEN_QUERY))
        return Local::Fail(ERROR_ACCESS_DENIED);
    const Tokens::TokenData& data = *token->Data;
    switch (TokenInformationClass) {
    case TokenUser:
        return Local::CopySidRecord(data.Who.User, sizeof(TOKEN_USER), 0, TokenInformation, TokenInformationLength,
                                    ReturnLength);
    case TokenGroups:
        return Local::CopyGroups(data, TokenInformation, TokenInformationLength, ReturnLength);
    case TokenOwner:
        // Administrators own what an administrator makes, as on Windows.
        return Local::CopySidRecord(data.Elevated ? Local::SidOf("S-1-5-32-544") : data.Who.User,
                                    sizeof(TOKEN_OWNER), 0, TokenInformation, TokenInformationLength, ReturnLength);
    case TokenPrimaryGroup:
        return Local::CopySidRecord(data.PrimaryGroup, sizeof(TOKEN_PRIMARY_GROUP), 0, TokenInformation,
                                    TokenInformationLength, ReturnLength);
    case TokenType:
        return Local::CopyDword(token->Type, TokenInformation, TokenInformationLength, ReturnLength);
    case TokenImpersonationLevel:
        // Only impersonation tokens have a level; a primary token's Level field holds just its
        // default.
        if (token->Type != TokenImpersonation)
            return Local::Fail(ERROR_INVALID_PARAMETER);
        return Local::CopyDword(token->Level, TokenInformation, TokenInformationLength, ReturnLength);
    case TokenSessionId:
        return Local::CopyDword(data.SessionId, TokenInformation, TokenInformationLength, ReturnLength);
    case TokenElevationType:
        // An administrator's token is reported as full and any other as default; the limited type
        // is not given.
        return Local::CopyDword(data.Elevated ? TokenElevationTypeFull : TokenElevationTypeDefault, TokenInformation,
                                TokenInformationLength, ReturnLength);
    case TokenElevation:
        return Local::CopyDword(data.Elevated ? 1 : 0, TokenInformation, TokenInformationLength, ReturnLength);
    default:
        return Local::Fail(ERROR_INVALID_PARAMETER);
    }
}

BOOL WINAPI ImpersonateSelf(SECURITY_IMPERSONATION_LEVEL ImpersonationLevel)
{
    namespace Local = Tokens::SecurityTokensLocal;
    // A caller can pass any number as the enumeration, so both ends of its range are checked.
    if (ImpersonationLevel < SecurityAnonymous || ImpersonationLevel > SecurityDelegation)
        return Local::Fail(ERROR_INVALID_PARAMETER);
    auto token = std::make_shared<Tokens::TokenObject>();
    token->Data = Tokens::UserToken(geteuid());
    token->Type = TokenImpersonation;
    token->Level = ImpersonationLevel;
    // The token is made with all rights, but a handle from OpenThreadToken carries those asked for
    // there.
    token->Access = TOKEN_ALL_ACCESS;
    if (!Local::SetImpersonation(token))
        return Local::Fail(ERROR_NOT_ENOUGH_MEMORY);
    return TRUE;
}

BOOL WINAPI RevertToSelf()
{
    // A null token only erases the map entry, which cannot fail and does no harm when there is
    // none. The result is therefore not looked at, and reverting twice succeeds.
    Tokens::SecurityTokensLocal::SetImpersonation(nullptr);
    return TRUE;
}

BOOL WINAPI DuplicateToken(HANDLE ExistingTokenHandle, SECURITY_IMPERSONATION_LEVEL ImpersonationLevel,
                           PHANDLE DuplicateTokenHandle)
{
    namespace Local = Tokens::SecurityTokensLocal;
    std::shared_ptr<Tokens::TokenObject> existing = Tokens::FindToken(ExistingTokenHandle);
    if (!existing)
        return Local::Fail(ERROR_INVALID_HANDLE);
    if (!DuplicateTokenHandle || ImpersonationLevel < SecurityAnonymous || ImpersonationLevel > SecurityDelegation)
        return Local::Fail(ERROR_INVALID_PARAMETER);
    if (!(existing->Access & TOKEN_DUPLICATE))
        return Local::Fail(ERROR_ACCESS_DENIED);
    // Levels rise from anonymous through identification and impersonation to delegation, and a
    // duplicate may not exceed its source: an identification token gives no impersonation
    // duplicate. A primary token has no such limit.
    if (existing->Type == TokenImpersonation && existing->Level < ImpersonationLevel)
        return Local::Fail(ERROR_BAD_IMPERSONATION_LEVEL);
    auto token = std::make_shared<Tokens::TokenObject>();
    // The user data is shared rather than copied, which works because it is const.
    token->Data = existing->Data;
    token->Type = TokenImpersonation;
    token->Level = ImpersonationLevel;
    // These rights are enough for CheckTokenMembership but lack TOKEN_DUPLICATE, so a handle made
    // here cannot be passed to DuplicateToken again.
    token->Access = TOKEN_IMPERSONATE | TOKEN_QUERY;
    return Local::GiveHandle(token, DuplicateTokenHandle);
}

BOOL WINAPI CheckTokenMembership(HANDLE TokenHandle, PSID SidToCheck, PBOOL IsMember)
{
    namespace Local = Tokens::SecurityTokensLocal;
    if (!IsMember)
        return Local::Fail(ERROR_INVALID_PARAMETER);
    if (!Win32Shim::Security::IsValid(SidToCheck))
        return Local::Fail(ERROR_INVALID_SID);
    Win32Shim::Acl::Identity identity;
    // Null asks about the calling thread, whether it impersonates or not, and skips the checks on
    // type, rights and level below.
    if (!TokenHandle) {
        identity = Tokens::CurrentIdentity();
    } else {
        std::shared_ptr<Tokens::TokenObject> token = Tokens::FindToken(TokenHandle);
        if (!token)
            return Local::Fail(ERROR_INVALID_HANDLE);
        // A handle from OpenProcessToken is refused here. Its caller first passes it to
        // DuplicateToken, with TOKEN_DUPLICATE among its rights and a level of at least
        // SecurityIdentification.
        if (token->Type != TokenImpersonation)
            return Local::Fail(ERROR_NO_IMPERSONATION_TOKEN);
        if (!(token->Access & TOKEN_QUERY))
            return Local::Fail(ERROR_ACCESS_DENIED);
        if (token->Level < SecurityIdentification)
            return Local::Fail(ERROR_BAD_IMPERSONATION_LEVEL);
        // IsMember is written only after all checks have passed. A return of FALSE thus means the
        // question failed, not that the SID is no member.
        identity = token->Data->Who;
    }
    *IsMember = identity.Includes(SidToCheck) ? TRUE : FALSE;
    return TRUE;
}

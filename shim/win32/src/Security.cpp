// Security identifiers, access-control lists and security descriptors in
// Windows' binary formats, their text forms (SDDL), and the file modes that
// a descriptor gives a new kernel object.
#include "Security.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

#include "KernelObjects.h"
#include "shim/Win32Shim.h"
#include "shim/winerror.h"
#include "shim/winipc.h"
#include "shim/winmem.h"
#include "shim/winaclapi.h"
#include "shim/winsddl.h"

namespace Win32Shim {
namespace Security {

// File-local: the layer's sources are compiled together.
namespace SecurityLocal {

// Builds, checks and converts SIDs, access lists and descriptors as raw bytes. Inside the layer a
// SID is a byte vector, and Length gives 0 for an invalid one, which other functions use as their
// failure sign. ReadAces decodes a list, AppendAce extends one in place and BuildAcl makes one
// from decoded entries, while ReadDescriptor gives absolute and self-relative descriptors one
// common view. The exported functions wrap these helpers and turn their results into return values
// and the last error. Blocks they allocate come from LocalAlloc and belong to the caller.
const size_t cSidHeader = 8;  // revision, count, 6-byte authority

// Joins the six authority bytes, highest first, into one number: 0,0,0,0,0,5 gives 5.
uint64_t AuthorityOf(const SID* inSid)
{
    uint64_t value = 0;
    for (BYTE byte : inSid->IdentifierAuthority.Value)
        value = (value << 8) | byte;
    return value;
}

// A two-letter SDDL name and the SID text it stands for, which FromText parses in its place.
struct Alias {
    const char16_t* Name;
    const char* Sid;
};

// Names are compared exactly, so lower-case forms don't match. The SID texts must be in the "S-"
// form, since FromText calls itself on them and would otherwise look them up here again.
const Alias cAliases[] = {
    {u"SY", "S-1-5-18"},     {u"AU", "S-1-5-11"},     {u"WD", "S-1-1-0"},      {u"BA", "S-1-5-32-544"},
    {u"BU", "S-1-5-32-545"}, {u"BG", "S-1-5-32-546"}, {u"IU", "S-1-5-4"},      {u"NU", "S-1-5-2"},
    {u"LS", "S-1-5-19"},     {u"NS", "S-1-5-20"},     {u"CO", "S-1-3-0"},      {u"CG", "S-1-3-1"},
    {u"AN", "S-1-5-7"},      {u"OW", "S-1-3-4"},
};

// Reads a decimal number, or a hexadecimal one after "0x", from ioPosition on and stops at the
// first character that is no digit. Success leaves ioPosition there, so the caller decides whether
// what follows is allowed. Fails when there are no digits, with ioPosition put back, or when the
// value passes inLimit; outValue is then left alone.
bool ParseNumber(const std::u16string& inText, size_t& ioPosition, uint64_t inLimit, uint64_t& outValue)
{
    uint64_t value = 0;
    const size_t start = ioPosition;
    int base = 10;
    // Needs a character after the '0', so a lone "0" is read as decimal zero.
    if (ioPosition + 1 < inText.size() && inText[ioPosition] == u'0' &&
        (inText[ioPosition + 1] == u'x' || inText[ioPosition + 1] == u'X')) {
        base = 16;
        ioPosition += 2;
    }
    const size_t digitsStart = ioPosition;
    while (ioPosition < inText.size()) {
        const char16_t c = inText[ioPosition];
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            break;
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        // Checked after each digit, so the value can't wrap round: the largest limit passed in
        // this file has 48 bits, and one more digit adds at most four.
        if (value > inLimit)
            return false;
        ++ioPosition;
    }
    // Also reached for "0x" with nothing usable behind it.
    if (ioPosition == digitsStart) {
        ioPosition = start;
        return false;
    }
    outValue = value;
    return true;
}

}  // namespace SecurityLocal

// Lays out a SID: the 8-byte header, then four bytes per sub-authority. MakeSid(5, {32, 544})
// gives 16 bytes. The count isn't checked here, so callers must keep to SID_MAX_SUB_AUTHORITIES,
// or the result fails IsValid.
SidBytes MakeSid(uint64_t inAuthority, const std::vector<DWORD>& inSubAuthorities)
{
    SidBytes result(SecurityLocal::cSidHeader + 4 * inSubAuthorities.size());
    SID* sid = reinterpret_cast<SID*>(result.data());
    sid->Revision = SID_REVISION;
    sid->SubAuthorityCount = static_cast<BYTE>(inSubAuthorities.size());
    // The authority is stored highest byte first, so it is filled from the end: 5 goes into
    // Value[5] and the others become 0. The sub-authorities, by contrast, are copied in the host's
    // byte order.
    for (int i = 5; i >= 0; --i, inAuthority >>= 8)
        sid->IdentifierAuthority.Value[i] = static_cast<BYTE>(inAuthority & 0xFF);
    if (!inSubAuthorities.empty())  // no data to copy from otherwise
        std::memcpy(result.data() + SecurityLocal::cSidHeader, inSubAuthorities.data(), 4 * inSubAuthorities.size());
    return result;
}

// Looks at the header alone, so it can't tell whether the buffer really holds the number of
// sub-authorities the header claims. Code that reads from a bounded block must compare Length with
// the room there, as ReadAces does.
bool IsValid(const void* inSid)
{
    const SID* sid = static_cast<const SID*>(inSid);
    return sid && sid->Revision == SID_REVISION && sid->SubAuthorityCount <= SID_MAX_SUB_AUTHORITIES;
}

// The size in bytes, or 0 for a null or invalid SID. A valid SID has at least its 8-byte header,
// so 0 is free to mean failure.
size_t Length(const void* inSid)
{
    return IsValid(inSid) ? SecurityLocal::cSidHeader + 4 * static_cast<const SID*>(inSid)->SubAuthorityCount : 0;
}

// Gives an empty vector for a null or invalid SID, because Length is then 0.
SidBytes Copy(const void* inSid)
{
    const BYTE* bytes = static_cast<const BYTE*>(inSid);
    return SidBytes(bytes, bytes + Length(inSid));
}

// A byte comparison, which suffices because a SID's length follows from its own count. Invalid
// SIDs equal nothing, not even themselves, as the test for length 0 comes first.
bool Equal(const void* inSid1, const void* inSid2)
{
    const size_t length = Length(inSid1);
    return length != 0 && length == Length(inSid2) && std::memcmp(inSid1, inSid2, length) == 0;
}

// A text that doesn't parse gives an empty vector, as the result of FromText isn't looked at.
SidBytes SidOf(const char* inText)
{
    SidBytes sid;
    FromText(ToUtf16(inText), sid);
    return sid;
}

// Accepts an alias or the form "S-revision-authority-sub-...", and writes outSid only on success.
// "BA" is replaced by "S-1-5-32-544", which gives revision 1, authority 5 and the sub-authorities
// 32 and 544. A SID without sub-authorities, such as "S-1-5", is accepted too.
bool FromText(const std::u16string& inText, SidBytes& outSid)
{
    for (const SecurityLocal::Alias& alias : SecurityLocal::cAliases)
        if (inText == alias.Name)
            return FromText(ToUtf16(alias.Sid), outSid);
    if (inText.size() < 4 || (inText[0] != u'S' && inText[0] != u's') || inText[1] != u'-')
        return false;
    size_t position = 2;
    uint64_t revision = 0, authority = 0;
    if (!SecurityLocal::ParseNumber(inText, position, 0xFF, revision) || revision != SID_REVISION)
        return false;
    // The authority has six bytes in the binary form, hence the 48-bit limit. The position moves
    // past the '-' within the condition, so the number starts right behind it.
    if (position >= inText.size() || inText[position++] != u'-' ||
        !SecurityLocal::ParseNumber(inText, position, 0xFFFFFFFFFFFFull, authority))
        return false;
    std::vector<DWORD> subAuthorities;
    // Each turn takes one '-' and one number, so a '-' at the end or a stray character fails the
    // whole text. The count is compared before the push, which keeps it within the limit.
    while (position < inText.size()) {
        uint64_t value = 0;
        if (inText[position++] != u'-' || !SecurityLocal::ParseNumber(inText, position, 0xFFFFFFFFull, value) ||
            subAuthorities.size() == SID_MAX_SUB_AUTHORITIES)
            return false;
        subAuthorities.push_back(static_cast<DWORD>(value));
    }
    outSid = MakeSid(authority, subAuthorities);
    return true;
}

// Writes the form that FromText reads. It doesn't check the SID, so the caller must have done so,
// as SidToText does.
std::u16string ToText(const void* inSid)
{
    const SID* sid = static_cast<const SID*>(inSid);
    std::string text = "S-" + std::to_string(sid->Revision) + "-";
    const uint64_t authority = SecurityLocal::AuthorityOf(sid);
    // An authority that needs more than 32 bits is written as "0x" and twelve hexadecimal digits,
    // others in decimal. ParseNumber takes both.
    if (authority >> 32) {
        char hex[20];
        snprintf(hex, sizeof(hex), "0x%012llX", static_cast<unsigned long long>(authority));
        text += hex;
    } else {
        text += std::to_string(authority);
    }
    const DWORD* subAuthorities = reinterpret_cast<const DWORD*>(reinterpret_cast<const BYTE*>(inSid) + 8);
    for (BYTE i = 0; i < sid->SubAuthorityCount; ++i) {
        DWORD value;
        // Copied out instead of read through the pointer, since a SID inside a byte buffer needn't
        // lie on a four-byte boundary.
        std::memcpy(&value, subAuthorities + i, 4);
        text += "-" + std::to_string(value);
    }
    return ToUtf16(text);
}

// --- Access-control lists and descriptors ----------------------------------

namespace SecurityLocal {

// One entry of a list, decoded.
struct Ace {
    BYTE Type;
    BYTE Flags;
    ACCESS_MASK Mask;
    SidBytes Sid;
};

// Tests the header alone; the entries are checked by ReadAces. The size must be a multiple of 4,
// which is why InitializeAcl rounds it down.
bool IsValidAclHeader(const ACL* inAcl)
{
    return inAcl && inAcl->AclRevision >= ACL_REVISION && inAcl->AclRevision <= ACL_REVISION_DS &&
           inAcl->AclSize >= sizeof(ACL) && inAcl->AclSize % 4 == 0;
}

// The entries of a list; false when an entry runs past the list.
bool ReadAces(const ACL* inAcl, std::vector<Ace>* outAces, size_t* outUsed = nullptr)
{
    // Walks the entries by their stated sizes and checks each size before using it. outAces, if
    // given, receives allowing and denying entries; other kinds are stepped over but still count
    // towards outUsed, the offset of the first free byte. On failure outUsed isn't written, though
    // outAces may already hold earlier entries.
    if (!IsValidAclHeader(inAcl))
        return false;
    const BYTE* bytes = reinterpret_cast<const BYTE*>(inAcl);
    size_t offset = sizeof(ACL);
    for (WORD i = 0; i < inAcl->AceCount; ++i) {
        if (offset + sizeof(ACE_HEADER) > inAcl->AclSize)
            return false;
        ACE_HEADER header;
        std::memcpy(&header, bytes + offset, sizeof(header));
        // An entry smaller than its own header would let the walk stand still or read the same
        // bytes again.
        if (header.AceSize < sizeof(ACE_HEADER) || offset + header.AceSize > inAcl->AclSize)
            return false;
        if (outAces && (header.AceType == ACCESS_ALLOWED_ACE_TYPE || header.AceType == ACCESS_DENIED_ACE_TYPE)) {
            // The SID's header must lie within the entry before Length may read the count in it.
            // Only then can the full length be compared with the entry's size on the next test.
            if (header.AceSize < 8 + cSidHeader)
                return false;
            const void* sid = bytes + offset + 8;
            if (Length(sid) == 0 || 8 + Length(sid) > header.AceSize)
                return false;
            Ace ace{header.AceType, header.AceFlags, 0, Copy(sid)};
            // Header first (4 bytes), then the mask at offset 4 and the SID at offset 8.
            std::memcpy(&ace.Mask, bytes + offset + 4, 4);
            outAces->push_back(std::move(ace));
        }
        offset += header.AceSize;
    }
    if (outUsed)
        *outUsed = offset;
    return true;
}

// Writes one entry into the free room at the end of a list and returns a Win32 error code, without
// setting the last error. The checks come before the first write, so a failure leaves the list as
// it was. The entry isn't sorted in: it goes behind those already there.
DWORD AppendAce(PACL ioAcl, DWORD inRevision, BYTE inType, DWORD inFlags, ACCESS_MASK inMask, PSID inSid)
{
    if (!IsValidAclHeader(ioAcl) || inRevision < ACL_REVISION || inRevision > ACL_REVISION_DS)
        return ERROR_INVALID_PARAMETER;
    if (!IsValid(inSid))
        return ERROR_INVALID_SID;
    if (inFlags & ~static_cast<DWORD>(VALID_INHERIT_FLAGS))
        return ERROR_INVALID_FLAGS;
    // AclSize is the room of the whole block, not the part in use, so the free place has to be
    // found by walking the entries.
    size_t used = 0;
    if (!ReadAces(ioAcl, nullptr, &used))
        return ERROR_INVALID_ACL;
    // Four bytes of header, four of mask and the SID: 20 for a SID with one sub-authority.
    const size_t size = 8 + Length(inSid);
    if (used + size > ioAcl->AclSize)
        return ERROR_ALLOTTED_SPACE_EXCEEDED;
    BYTE* place = reinterpret_cast<BYTE*>(ioAcl) + used;
    ACE_HEADER header{inType, static_cast<BYTE>(inFlags), static_cast<WORD>(size)};
    std::memcpy(place, &header, sizeof(header));
    std::memcpy(place + 4, &inMask, 4);
    std::memcpy(place + 8, inSid, Length(inSid));
    // Raised after the entry is written, for it is this count that makes ReadAces look at the new
    // bytes.
    ++ioAcl->AceCount;
    // The revision is raised when the new entry asks for a higher one, and never lowered for the
    // entries already there.
    if (ioAcl->AclRevision < inRevision)
        ioAcl->AclRevision = static_cast<BYTE>(inRevision);
    return ERROR_SUCCESS;
}

// A list in a new LocalAlloc block.
PACL BuildAcl(const std::vector<Ace>& inAces)
{
    // The exact room that AppendAce will need, so no slack remains. One entry with a 12-byte SID
    // gives 8 + 20 = 28 bytes. No entries give a bare header: a list that grants nobody anything,
    // unlike a null list.
    size_t size = sizeof(ACL);
    for (const Ace& ace : inAces)
        size += 8 + ace.Sid.size();
    PACL acl = static_cast<PACL>(LocalAlloc(LPTR, size));
    if (!acl)
        return nullptr;
    InitializeAcl(acl, static_cast<DWORD>(size), ACL_REVISION);
    for (const Ace& ace : inAces)
        AppendAce(acl, ACL_REVISION, ace.Type, ace.Flags, ace.Mask, const_cast<BYTE*>(ace.Sid.data()));
    return acl;
}

// The parts of a descriptor in either form.
struct DescriptorParts {
    // The pointers lead into the descriptor or to what it points at. Nothing is copied, so the
    // source must stay alive while they are used. Null means that the part is absent.
    SECURITY_DESCRIPTOR_CONTROL Control = 0;
    PSID Owner = nullptr;
    PSID Group = nullptr;
    PACL Sacl = nullptr;
    PACL Dacl = nullptr;
};

// Fills outParts from an absolute or a self-relative descriptor. Both forms begin with the
// revision and the control bits, so these may be read before the form is known; false means null
// or an unknown revision.
bool ReadDescriptor(const void* inDescriptor, DescriptorParts& outParts)
{
    const SECURITY_DESCRIPTOR* absolute = static_cast<const SECURITY_DESCRIPTOR*>(inDescriptor);
    if (!absolute || absolute->Revision != SECURITY_DESCRIPTOR_REVISION)
        return false;
    outParts.Control = absolute->Control;
    // An absolute descriptor holds real pointers, which are taken as they are.
    if (!(absolute->Control & SE_SELF_RELATIVE)) {
        outParts.Owner = absolute->Owner;
        outParts.Group = absolute->Group;
        outParts.Sacl = absolute->Sacl;
        outParts.Dacl = absolute->Dacl;
        return true;
    }
    const SECURITY_DESCRIPTOR_RELATIVE* relative = static_cast<const SECURITY_DESCRIPTOR_RELATIVE*>(inDescriptor);
    BYTE* base = const_cast<BYTE*>(static_cast<const BYTE*>(inDescriptor));
    // Offsets count from the start of the descriptor, and 0 marks an absent part. A plain addition
    // would turn an absent owner into a pointer to the header.
    outParts.Owner = relative->Owner ? base + relative->Owner : nullptr;
    outParts.Group = relative->Group ? base + relative->Group : nullptr;
    outParts.Sacl = relative->Sacl ? reinterpret_cast<PACL>(base + relative->Sacl) : nullptr;
    outParts.Dacl = relative->Dacl ? reinterpret_cast<PACL>(base + relative->Dacl) : nullptr;
    return true;
}

// The descriptor if it can be changed in place, otherwise null with a code in outError. The
// self-relative form is refused because it has offsets where the setters would store pointers. On
// success outError isn't touched.
SECURITY_DESCRIPTOR* WritableAbsolute(PSECURITY_DESCRIPTOR inDescriptor, DWORD& outError)
{
    SECURITY_DESCRIPTOR* descriptor = static_cast<SECURITY_DESCRIPTOR*>(inDescriptor);
    if (!descriptor || descriptor->Revision != SECURITY_DESCRIPTOR_REVISION) {
        outError = ERROR_INVALID_SECURITY_DESCR;
        return nullptr;
    }
    if (descriptor->Control & SE_SELF_RELATIVE) {
        outError = ERROR_INVALID_SECURITY_DESCR;
        return nullptr;
    }
    return descriptor;
}

// The size from the list's header, which includes unused room; 0 for a null list.
size_t AclLength(const ACL* inAcl)
{
    return inAcl ? inAcl->AclSize : 0;
}

}  // namespace SecurityLocal

// Looks up an account name on the local system and returns a Win32 error code. outSid is written
// only on success. The domain name is fetched because the lookup delivers it, and then dropped.
DWORD AccountSid(const std::u16string& inName, SidBytes& outSid)
{
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof(sid);
    WCHAR domain[256];
    DWORD domainSize = 256;
    SID_NAME_USE use;
    if (!LookupAccountNameW(nullptr, inName.c_str(), sid, &sidSize, domain, &domainSize, &use))
        return GetLastError();
    outSid = Copy(sid);
    return ERROR_SUCCESS;
}

}  // namespace Security

// --- File modes of new objects ---------------------------------------------

// The groups that stand for "any other local user": everyone, local,
// interactive, authenticated users and the users group. Access a descriptor
// grants one of them opens the object to every Linux user; otherwise only
// its creator's Linux user may open it, which is what Windows' default
// descriptor (creator, system and administrators) comes to.
DWORD KernelObjects::ForEveryUserFromSecurity(const SECURITY_ATTRIBUTES* inAttributes, Kind inKind,
                                              bool& outForEveryUser)
{
    using namespace Security;
    // Set first, so that the early returns below, errors included, leave the object to its
    // creator's user unless they say otherwise.
    outForEveryUser = false;
    if (!inAttributes || !inAttributes->lpSecurityDescriptor)
        return ERROR_SUCCESS;
    SecurityLocal::DescriptorParts parts;
    if (!SecurityLocal::ReadDescriptor(inAttributes->lpSecurityDescriptor, parts))
        return ERROR_INVALID_SECURITY_DESCR;
    // This must come before the test for a null list: absent means the default list, present but
    // null means no restriction, and both have a null pointer.
    if (!(parts.Control & SE_DACL_PRESENT))
        return ERROR_SUCCESS;  // the default list
    if (!parts.Dacl) {
        outForEveryUser = true;  // a null list grants everyone everything
        return ERROR_SUCCESS;
    }
    std::vector<SecurityLocal::Ace> aces;
    if (!SecurityLocal::ReadAces(parts.Dacl, &aces))
        return ERROR_INVALID_ACL;
    // Compared as bytes with the SIDs of the entries. Being static, the array is built on the
    // first call that gets this far.
    static const SidBytes cOthers[] = {
        MakeSid(1, {0}), MakeSid(2, {0}), MakeSid(5, {SECURITY_INTERACTIVE_RID}),
        MakeSid(5, {SECURITY_AUTHENTICATED_USER_RID}),
        MakeSid(5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS})};
    // Rights of the five groups are pooled, as if one user belonged to them all.
    ACCESS_MASK granted = 0, denied = 0;
    for (const SecurityLocal::Ace& ace : aces) {
        // Such an entry is meant for child objects and says nothing about this one.
        if (ace.Flags & INHERIT_ONLY_ACE)
            continue;
        bool other = false;
        for (const SidBytes& sid : cOthers)
            other = other || ace.Sid == sid;
        if (!other)
            continue;
        // In list order the first entry that speaks of a right decides it.
        if (ace.Type == ACCESS_DENIED_ACE_TYPE)
            denied |= ace.Mask & ~granted;
        else
            granted |= ace.Mask & ~denied;
    }
    // The rights that make an object of this kind usable. An entry that grants, say, only
    // READ_CONTROL doesn't open the object to others.
    const ACCESS_MASK useful = inKind == Kind::Mutex
                                   ? (SYNCHRONIZE | MUTEX_MODIFY_STATE | GENERIC_ALL | GENERIC_READ |
                                      GENERIC_WRITE | GENERIC_EXECUTE)
                                   : (SECTION_MAP_READ | SECTION_MAP_WRITE | GENERIC_ALL | GENERIC_READ |
                                      GENERIC_WRITE);
    // One useful right is enough. If SYNCHRONIZE is denied to everyone first and then allowed to
    // the users group along with MUTEX_MODIFY_STATE, granted still holds MUTEX_MODIFY_STATE, so
    // the result is true.
    outForEveryUser = (granted & useful) != 0;
    return ERROR_SUCCESS;
}

}  // namespace Win32Shim

// Short names for the functions below (unique in the layer's unity build).
namespace SecurityBinary = Win32Shim::Security::SecurityLocal;
typedef Win32Shim::Security::SidBytes SecuritySidBytes;

// --- Identifiers ----------------------------------------------------------------

BOOL WINAPI AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY pIdentifierAuthority, BYTE nSubAuthorityCount,
                                     DWORD nSubAuthority0, DWORD nSubAuthority1, DWORD nSubAuthority2,
                                     DWORD nSubAuthority3, DWORD nSubAuthority4, DWORD nSubAuthority5,
                                     DWORD nSubAuthority6, DWORD nSubAuthority7, PSID* pSid)
{
    // Eight is the number of sub-authority parameters, less than a SID may hold in general.
    if (!pIdentifierAuthority || !pSid || nSubAuthorityCount > 8) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const DWORD all[8] = {nSubAuthority0, nSubAuthority1, nSubAuthority2, nSubAuthority3,
                          nSubAuthority4, nSubAuthority5, nSubAuthority6, nSubAuthority7};
    // The block has room for just the stated count, so only that many of the eight values may be
    // copied below.
    const DWORD length = GetSidLengthRequired(nSubAuthorityCount);
    PSID sid = LocalAlloc(LPTR, length);
    if (!sid) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    // Writes the header; the sub-authorities follow separately, as InitializeSid doesn't touch
    // them.
    InitializeSid(sid, pIdentifierAuthority, nSubAuthorityCount);
    std::memcpy(static_cast<BYTE*>(sid) + 8, all, 4u * nSubAuthorityCount);
    *pSid = sid;
    return TRUE;
}

// Returns null so that a caller can clear its pointer in the same statement. The block must have
// come from LocalAlloc, as in AllocateAndInitializeSid.
PVOID WINAPI FreeSid(PSID pSid)
{
    LocalFree(pSid);
    return nullptr;
}

// Fills the header and leaves the sub-authorities unset; the caller stores them through
// GetSidSubAuthority. The buffer must have at least GetSidLengthRequired bytes for the count,
// which can't be checked here.
BOOL WINAPI InitializeSid(PSID Sid, PSID_IDENTIFIER_AUTHORITY pIdentifierAuthority, BYTE nSubAuthorityCount)
{
    if (!Sid || !pIdentifierAuthority || nSubAuthorityCount > SID_MAX_SUB_AUTHORITIES) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SID* sid = static_cast<SID*>(Sid);
    sid->Revision = SID_REVISION;
    sid->SubAuthorityCount = nSubAuthorityCount;
    sid->IdentifierAuthority = *pIdentifierAuthority;
    return TRUE;
}

// Two sub-authorities give 8 + 2 * 4 = 16 bytes. The count isn't checked against the maximum.
DWORD WINAPI GetSidLengthRequired(UCHAR nSubAuthorityCount)
{
    return 8u + 4u * nSubAuthorityCount;
}

// Gives 0 for a null or invalid SID and leaves the last error alone.
DWORD WINAPI GetLengthSid(PSID pSid)
{
    return static_cast<DWORD>(Win32Shim::Security::Length(pSid));
}

BOOL WINAPI IsValidSid(PSID pSid)
{
    return Win32Shim::Security::IsValid(pSid) ? TRUE : FALSE;
}

// FALSE has two meanings, told apart by the last error: ERROR_INVALID_SID when a SID is unusable,
// ERROR_SUCCESS when the two simply differ. That is why the last error is cleared before the
// comparison.
BOOL WINAPI EqualSid(PSID pSid1, PSID pSid2)
{
    if (!Win32Shim::Security::IsValid(pSid1) || !Win32Shim::Security::IsValid(pSid2)) {
        SetLastError(ERROR_INVALID_SID);
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return Win32Shim::Security::Equal(pSid1, pSid2) ? TRUE : FALSE;
}

// Validates the source first, since its length decides how much room is needed. A failure leaves
// the destination untouched.
BOOL WINAPI CopySid(DWORD nDestinationSidLength, PSID pDestinationSid, PSID pSourceSid)
{
    const size_t length = Win32Shim::Security::Length(pSourceSid);
    if (length == 0) {
        SetLastError(ERROR_INVALID_SID);
        return FALSE;
    }
    if (!pDestinationSid || nDestinationSidLength < length) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // The two buffers may overlap.
    std::memmove(pDestinationSid, pSourceSid, length);
    return TRUE;
}

// A pointer into the SID, for reading or storing. Neither the SID nor the index is checked: the
// caller must pass an index below the count. Index 1 lies at byte 12.
PDWORD WINAPI GetSidSubAuthority(PSID pSid, DWORD nSubAuthority)
{
    return reinterpret_cast<PDWORD>(static_cast<BYTE*>(pSid) + 8 + 4 * nSubAuthority);
}

// Points at the count inside the SID, so writing through it changes the SID's length for the other
// functions.
PUCHAR WINAPI GetSidSubAuthorityCount(PSID pSid)
{
    return &static_cast<SID*>(pSid)->SubAuthorityCount;
}

PSID_IDENTIFIER_AUTHORITY WINAPI GetSidIdentifierAuthority(PSID pSid)
{
    return &static_cast<SID*>(pSid)->IdentifierAuthority;
}

// Builds the SID for a known type and copies it into the caller's buffer. The domain parameter has
// no name because it isn't used; types not listed fail with ERROR_INVALID_PARAMETER.
BOOL WINAPI CreateWellKnownSid(WELL_KNOWN_SID_TYPE WellKnownSidType, PSID, PSID pSid, DWORD* cbSid)
{
    using Win32Shim::Security::MakeSid;
    SecuritySidBytes sid;
    switch (WellKnownSidType) {
    case WinNullSid: sid = MakeSid(0, {0}); break;
    case WinWorldSid: sid = MakeSid(1, {0}); break;
    case WinLocalSid: sid = MakeSid(2, {0}); break;
    case WinCreatorOwnerSid: sid = MakeSid(3, {0}); break;
    case WinCreatorGroupSid: sid = MakeSid(3, {1}); break;
    case WinNtAuthoritySid: sid = MakeSid(5, {}); break;
    case WinNetworkSid: sid = MakeSid(5, {SECURITY_NETWORK_RID}); break;
    case WinInteractiveSid: sid = MakeSid(5, {SECURITY_INTERACTIVE_RID}); break;
    case WinAuthenticatedUserSid: sid = MakeSid(5, {SECURITY_AUTHENTICATED_USER_RID}); break;
    case WinLocalSystemSid: sid = MakeSid(5, {SECURITY_LOCAL_SYSTEM_RID}); break;
    case WinLocalServiceSid: sid = MakeSid(5, {SECURITY_LOCAL_SERVICE_RID}); break;
    case WinNetworkServiceSid: sid = MakeSid(5, {SECURITY_NETWORK_SERVICE_RID}); break;
    case WinBuiltinDomainSid: sid = MakeSid(5, {SECURITY_BUILTIN_DOMAIN_RID}); break;
    case WinBuiltinAdministratorsSid: sid = MakeSid(5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS}); break;
    case WinBuiltinUsersSid: sid = MakeSid(5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS}); break;
    case WinBuiltinGuestsSid: sid = MakeSid(5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_GUESTS}); break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!cbSid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A null buffer or one too small reports the needed size through cbSid, so callers can ask
    // first and allocate then. WinWorldSid needs 12 bytes, WinBuiltinAdministratorsSid 16.
    if (!pSid || *cbSid < sid.size()) {
        *cbSid = static_cast<DWORD>(sid.size());
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(pSid, sid.data(), sid.size());
    *cbSid = static_cast<DWORD>(sid.size());
    return TRUE;
}

// --- Lists -----------------------------------------------------------------------

BOOL WINAPI InitializeAcl(PACL pAcl, DWORD nAclLength, DWORD dwAclRevision)
{
    // The header keeps the size in 16 bits, hence the upper limit.
    if (!pAcl || dwAclRevision < ACL_REVISION || dwAclRevision > ACL_REVISION_DS || nAclLength > 0xFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (nAclLength < sizeof(ACL)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    pAcl->AclRevision = static_cast<BYTE>(dwAclRevision);
    pAcl->Sbz1 = 0;
    // Rounded down to a multiple of 4, which IsValidAclHeader demands: 30 bytes become a list of
    // 28, and the last two stay unused.
    pAcl->AclSize = static_cast<WORD>(nAclLength & ~3u);
    pAcl->AceCount = 0;
    pAcl->Sbz2 = 0;
    return TRUE;
}

// Checks the header and that the entries fit the list. Without an output vector ReadAces doesn't
// look at the SIDs inside them. The last error isn't set.
BOOL WINAPI IsValidAcl(PACL pAcl)
{
    return SecurityBinary::ReadAces(pAcl, nullptr) ? TRUE : FALSE;
}

namespace SecurityApiLocal {
// Turns an error code from AppendAce into the BOOL and last error of the exported functions.
// Success leaves the last error as it was.
BOOL FinishAceCall(DWORD inError)
{
    if (inError != ERROR_SUCCESS) {
        SetLastError(inError);
        return FALSE;
    }
    return TRUE;
}
}  // namespace SecurityApiLocal

// The entry gets no inheritance flags; the Ex form takes them from the caller.
BOOL WINAPI AddAccessAllowedAce(PACL pAcl, DWORD dwAceRevision, DWORD AccessMask, PSID pSid)
{
    return SecurityApiLocal::FinishAceCall(
        SecurityBinary::AppendAce(pAcl, dwAceRevision, ACCESS_ALLOWED_ACE_TYPE, 0, AccessMask, pSid));
}

// Flags outside VALID_INHERIT_FLAGS are refused by AppendAce with ERROR_INVALID_FLAGS.
BOOL WINAPI AddAccessAllowedAceEx(PACL pAcl, DWORD dwAceRevision, DWORD AceFlags, DWORD AccessMask, PSID pSid)
{
    return SecurityApiLocal::FinishAceCall(
        SecurityBinary::AppendAce(pAcl, dwAceRevision, ACCESS_ALLOWED_ACE_TYPE, AceFlags, AccessMask, pSid));
}

// The entry goes to the end of the list. As the first entry that speaks of a right decides it, a
// denying entry has to be added before the allowing ones it is meant to override.
BOOL WINAPI AddAccessDeniedAce(PACL pAcl, DWORD dwAceRevision, DWORD AccessMask, PSID pSid)
{
    return SecurityApiLocal::FinishAceCall(
        SecurityBinary::AppendAce(pAcl, dwAceRevision, ACCESS_DENIED_ACE_TYPE, 0, AccessMask, pSid));
}

// Differs from the plain form in the inheritance flags alone; the rule about the order of entries
// holds here too.
BOOL WINAPI AddAccessDeniedAceEx(PACL pAcl, DWORD dwAceRevision, DWORD AceFlags, DWORD AccessMask, PSID pSid)
{
    return SecurityApiLocal::FinishAceCall(
        SecurityBinary::AppendAce(pAcl, dwAceRevision, ACCESS_DENIED_ACE_TYPE, AceFlags, AccessMask, pSid));
}

// Hands out a pointer into the list, not a copy, so it is good only as long as the list's memory.
BOOL WINAPI GetAce(PACL pAcl, DWORD dwAceIndex, LPVOID* pAce)
{
    // ReadAces comes first: it rejects a null list before AceCount is read, and its check of the
    // sizes is what keeps the walk below inside the list.
    if (!SecurityBinary::ReadAces(pAcl, nullptr) || !pAce || dwAceIndex >= pAcl->AceCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    BYTE* bytes = reinterpret_cast<BYTE*>(pAcl);
    size_t offset = sizeof(ACL);
    // Entries vary in size, so the wanted one is found by adding up the sizes of those before it.
    // Index 0 lies right behind the list's header.
    for (DWORD i = 0; i < dwAceIndex; ++i) {
        ACE_HEADER header;
        std::memcpy(&header, bytes + offset, sizeof(header));
        offset += header.AceSize;
    }
    *pAce = bytes + offset;
    return TRUE;
}

// --- Descriptors -----------------------------------------------------------------

BOOL WINAPI InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD dwRevision)
{
    if (!pSecurityDescriptor) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // What follows is a cleared absolute descriptor: no control bits, so it isn't self-relative
    // and has no access list until SetSecurityDescriptorDacl gives it one.
    if (dwRevision != SECURITY_DESCRIPTOR_REVISION) {
        SetLastError(ERROR_UNKNOWN_REVISION);
        return FALSE;
    }
    SECURITY_DESCRIPTOR* descriptor = static_cast<SECURITY_DESCRIPTOR*>(pSecurityDescriptor);
    *descriptor = SECURITY_DESCRIPTOR();
    descriptor->Revision = SECURITY_DESCRIPTOR_REVISION;
    return TRUE;
}

// Absent parts pass, so a descriptor fresh from InitializeSecurityDescriptor is valid. The SIDs
// are checked by their headers, the access list by the sizes of its entries.
BOOL WINAPI IsValidSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor)
{
    SecurityBinary::DescriptorParts parts;
    if (!SecurityBinary::ReadDescriptor(pSecurityDescriptor, parts) ||
        (parts.Owner && !Win32Shim::Security::IsValid(parts.Owner)) ||
        (parts.Group && !Win32Shim::Security::IsValid(parts.Group)) ||
        (parts.Dacl && !SecurityBinary::ReadAces(parts.Dacl, nullptr))) {
        SetLastError(ERROR_INVALID_SECURITY_DESCR);
        return FALSE;
    }
    return TRUE;
}

// Header plus the parts it refers to, whether they lie behind it or elsewhere. An absent part adds
// 0, and a bad descriptor gives 0 in all.
DWORD WINAPI GetSecurityDescriptorLength(PSECURITY_DESCRIPTOR pSecurityDescriptor)
{
    SecurityBinary::DescriptorParts parts;
    if (!SecurityBinary::ReadDescriptor(pSecurityDescriptor, parts))
        return 0;
    const size_t header = (parts.Control & SE_SELF_RELATIVE) ? sizeof(SECURITY_DESCRIPTOR_RELATIVE)
                                                             : sizeof(SECURITY_DESCRIPTOR);
    return static_cast<DWORD>(header + Win32Shim::Security::Length(parts.Owner) +
                              Win32Shim::Security::Length(parts.Group) + SecurityBinary::AclLength(parts.Sacl) +
                              SecurityBinary::AclLength(parts.Dacl));
}

BOOL WINAPI GetSecurityDescriptorControl(PSECURITY_DESCRIPTOR pSecurityDescriptor,
                                         PSECURITY_DESCRIPTOR_CONTROL pControl, LPDWORD lpdwRevision)
{
    // ReadDescriptor accepts only SECURITY_DESCRIPTOR_REVISION, so that constant can be reported
    // as the revision.
    SecurityBinary::DescriptorParts parts;
    if (!SecurityBinary::ReadDescriptor(pSecurityDescriptor, parts) || !pControl || !lpdwRevision) {
        SetLastError(ERROR_INVALID_SECURITY_DESCR);
        return FALSE;
    }
    *pControl = parts.Control;
    *lpdwRevision = SECURITY_DESCRIPTOR_REVISION;
    return TRUE;
}

BOOL WINAPI SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, BOOL bDaclPresent, PACL pDacl,
                                      BOOL bDaclDefaulted)
{
    // Stores the pointer and not a copy of the list, so the list must live as long as the
    // descriptor is used. Self-relative descriptors are refused by WritableAbsolute.
    DWORD error = ERROR_SUCCESS;
    SECURITY_DESCRIPTOR* descriptor = SecurityBinary::WritableAbsolute(pSecurityDescriptor, error);
    if (!descriptor) {
        SetLastError(error);
        return FALSE;
    }
    // Both bits are cleared first, so a call that takes the list away or changes its origin leaves
    // no old bit behind.
    descriptor->Control &= static_cast<WORD>(~(SE_DACL_PRESENT | SE_DACL_DEFAULTED));
    if (bDaclPresent) {
        descriptor->Control |= SE_DACL_PRESENT;
        if (bDaclDefaulted)
            descriptor->Control |= SE_DACL_DEFAULTED;
        // A null pDacl is kept together with the "present" bit: this is the null list that grants
        // everyone everything, not the absence of a list.
        descriptor->Dacl = pDacl;
    } else {
        descriptor->Dacl = nullptr;
    }
    return TRUE;
}

BOOL WINAPI GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, LPBOOL lpbDaclPresent, PACL* pDacl,
                                      LPBOOL lpbDaclDefaulted)
{
    // With no list or with a null list the pointer handed out is null either way; only
    // lpbDaclPresent tells them apart.
    SecurityBinary::DescriptorParts parts;
    if (!SecurityBinary::ReadDescriptor(pSecurityDescriptor, parts) || !lpbDaclPresent || !pDacl ||
        !lpbDaclDefaulted) {
        SetLastError(ERROR_INVALID_SECURITY_DESCR);
        return FALSE;
    }
    *lpbDaclPresent = (parts.Control & SE_DACL_PRESENT) ? TRUE : FALSE;
    *pDacl = *lpbDaclPresent ? parts.Dacl : nullptr;
    *lpbDaclDefaulted = (parts.Control & SE_DACL_DEFAULTED) ? TRUE : FALSE;
    return TRUE;
}

namespace SecurityApiLocal {

// Sets the owner or the group (inField) of an absolute descriptor and its
// "defaulted" control bit.
BOOL SetDescriptorSid(PSECURITY_DESCRIPTOR inDescriptor, PSID SECURITY_DESCRIPTOR::*inField, WORD inDefaultedBit,
                      PSID inSid, BOOL inDefaulted)
{
    // Shared by the owner and group setters. The member pointer picks the field, so both follow
    // the same rules about the descriptor's form.
    DWORD error = ERROR_SUCCESS;
    SECURITY_DESCRIPTOR* descriptor = SecurityBinary::WritableAbsolute(inDescriptor, error);
    if (!descriptor) {
        SetLastError(error);
        return FALSE;
    }
    // The pointer is kept as given and may be null, which removes the part. The SID must outlive
    // the descriptor.
    descriptor->*inField = inSid;
    // The bit is cleared and then set again if wanted, while the other control bits stay.
    descriptor->Control =
        static_cast<WORD>((descriptor->Control & ~inDefaultedBit) | (inDefaulted ? inDefaultedBit : 0));
    return TRUE;
}

// The owner or the group (inField) of a descriptor in either form and
// whether its "defaulted" control bit is set.
BOOL GetDescriptorSid(PSECURITY_DESCRIPTOR inDescriptor, PSID SecurityBinary::DescriptorParts::*inField,
                      WORD inDefaultedBit, PSID* outSid, LPBOOL outDefaulted)
{
    // Works on DescriptorParts, where offsets have already become pointers, so one member pointer
    // serves both forms. The SID handed out lies in the descriptor's own memory, or is null if
    // absent, and isn't for the caller to free.
    SecurityBinary::DescriptorParts parts;
    if (!SecurityBinary::ReadDescriptor(inDescriptor, parts) || !outSid || !outDefaulted) {
        SetLastError(ERROR_INVALID_SECURITY_DESCR);
        return FALSE;
    }
    *outSid = parts.*inField;
    *outDefaulted = (parts.Control & inDefaultedBit) ? TRUE : FALSE;
    return TRUE;
}

}  // namespace SecurityApiLocal

BOOL WINAPI SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR pSecurityDescriptor, PSID pOwner, BOOL bOwnerDefaulted)
{
    return SecurityApiLocal::SetDescriptorSid(pSecurityDescriptor, &SECURITY_DESCRIPTOR::Owner, SE_OWNER_DEFAULTED,
                                              pOwner, bOwnerDefaulted);
}

BOOL WINAPI SetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR pSecurityDescriptor, PSID pGroup, BOOL bGroupDefaulted)
{
    return SecurityApiLocal::SetDescriptorSid(pSecurityDescriptor, &SECURITY_DESCRIPTOR::Group, SE_GROUP_DEFAULTED,
                                              pGroup, bGroupDefaulted);
}

BOOL WINAPI GetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR pSecurityDescriptor, PSID* pOwner,
                                       LPBOOL lpbOwnerDefaulted)
{
    return SecurityApiLocal::GetDescriptorSid(pSecurityDescriptor, &SecurityBinary::DescriptorParts::Owner,
                                              SE_OWNER_DEFAULTED, pOwner, lpbOwnerDefaulted);
}

// Like the owner's counterpart, an absent group is a success with a null pointer.
BOOL WINAPI GetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR pSecurityDescriptor, PSID* pGroup,
                                       LPBOOL lpbGroupDefaulted)
{
    return SecurityApiLocal::GetDescriptorSid(pSecurityDescriptor, &SecurityBinary::DescriptorParts::Group,
                                              SE_GROUP_DEFAULTED, pGroup, lpbGroupDefaulted);
}

// --- Explicit access entries -----------------------------------------------------

void WINAPI BuildTrusteeWithSidW(PTRUSTEE_W pTrustee, PSID pSid)
{
    // There is no way to report an error here, so a null trustee is ignored.
    if (!pTrustee)
        return;
    pTrustee->pMultipleTrustee = nullptr;
    pTrustee->MultipleTrusteeOperation = NO_MULTIPLE_TRUSTEE;
    pTrustee->TrusteeForm = TRUSTEE_IS_SID;
    pTrustee->TrusteeType = TRUSTEE_IS_UNKNOWN;
    // The name field doubles as the place for the SID. TrusteeForm says which it is, and
    // TrusteeSid must test that before using the pointer. The SID isn't copied, so it has to stay
    // alive until then.
    pTrustee->ptstrName = static_cast<LPWSTR>(pSid);
}

namespace SecurityApiLocal {

// Finds the SID a trustee stands for, given as a SID or as an account name, and returns a Win32
// error code. Other forms are refused with ERROR_INVALID_PARAMETER.
DWORD TrusteeSid(const TRUSTEE_W& inTrustee, SecuritySidBytes& outSid)
{
    if (inTrustee.TrusteeForm == TRUSTEE_IS_SID) {
        if (!Win32Shim::Security::IsValid(inTrustee.ptstrName))
            return ERROR_INVALID_SID;
        outSid = Win32Shim::Security::Copy(inTrustee.ptstrName);
        return ERROR_SUCCESS;
    }
    if (inTrustee.TrusteeForm != TRUSTEE_IS_NAME || !inTrustee.ptstrName)
        return ERROR_INVALID_PARAMETER;
    std::u16string name(inTrustee.ptstrName);
    // The special name stands for the user of the layer's settings; other names go to the account
    // lookup unchanged.
    if (name == u"CURRENT_USER")
        name = Win32Shim::ToUtf16(Win32Shim::GetSettings().UserName);
    return Win32Shim::Security::AccountSid(name, outSid);
}

}  // namespace SecurityApiLocal

// The new list holds, in this order, the explicit denying entries, the
// explicit allowing entries and the inherited entries of the old list; the
// requests change the explicit entries of their trustees: GRANT_ACCESS adds
// rights to an allowing entry, SET_ACCESS replaces every explicit entry of the
// trustee with one allowing entry, DENY_ACCESS adds rights to a denying entry,
// REVOKE_ACCESS removes the trustee's explicit entries.
DWORD WINAPI SetEntriesInAclW(ULONG cCountOfExplicitEntries, PEXPLICIT_ACCESS_W pListOfExplicitEntries, PACL OldAcl,
                              PACL* NewAcl)
{
    using SecurityBinary::Ace;
    // No requests are fine, with or without a list pointer: the result is then the old entries in
    // the new order.
    if (!NewAcl || (cCountOfExplicitEntries && !pListOfExplicitEntries))
        return ERROR_INVALID_PARAMETER;
    std::vector<Ace> old;
    // Without an old list the work starts from no entries. OldAcl is only read; the result is a
    // separate block.
    if (OldAcl && !SecurityBinary::ReadAces(OldAcl, &old))
        return ERROR_INVALID_ACL;
    // Inherited entries are set apart at once, so the requests below can't change them.
    std::vector<Ace> explicitAces, inherited;
    for (Ace& ace : old)
        (ace.Flags & INHERITED_ACE ? inherited : explicitAces).push_back(std::move(ace));

    // Requests apply in turn, each to the result of those before it. One that fails ends the call
    // before NewAcl is written.
    for (ULONG i = 0; i < cCountOfExplicitEntries; ++i) {
        const EXPLICIT_ACCESS_W& entry = pListOfExplicitEntries[i];
        if (entry.grfAccessMode == NOT_USED_ACCESS)
            continue;
        SecuritySidBytes sid;
        const DWORD error = SecurityApiLocal::TrusteeSid(entry.Trustee, sid);
        if (error != ERROR_SUCCESS)
            return error;
        // INHERITED_ACE is masked out because an entry made here is explicit by definition.
        const BYTE flags = static_cast<BYTE>(entry.grfInheritance & VALID_INHERIT_FLAGS & ~INHERITED_ACE);
        // Keeps the explicit entries except those of this trustee and the chosen kinds. They are
        // moved to a second vector and swapped back, which preserves their order.
        auto removeTrustee = [&](bool inAllowing, bool inDenying) {
            std::vector<Ace> kept;
            for (Ace& ace : explicitAces) {
                const bool drop = ace.Sid == sid && ((inAllowing && ace.Type == ACCESS_ALLOWED_ACE_TYPE) ||
                                                     (inDenying && ace.Type == ACCESS_DENIED_ACE_TYPE));
                if (!drop)
                    kept.push_back(std::move(ace));
            }
            explicitAces.swap(kept);
        };
        // Adds rights to an entry only if kind, flags and SID all agree. Allowed GENERIC_READ plus
        // a grant of GENERIC_WRITE with the same flags becomes one entry with both; with other
        // flags a second entry is added, since it applies to other objects.
        auto addRights = [&](BYTE inType) {
            for (Ace& ace : explicitAces) {
                if (ace.Type == inType && ace.Flags == flags && ace.Sid == sid) {
                    ace.Mask |= entry.grfAccessPermissions;
                    return;
                }
            }
            explicitAces.push_back(Ace{inType, flags, entry.grfAccessPermissions, sid});
        };
        switch (entry.grfAccessMode) {
        case GRANT_ACCESS:
            addRights(ACCESS_ALLOWED_ACE_TYPE);
            break;
        case SET_ACCESS:
            // After this no explicit entry of the trustee is left, so addRights makes a new one
            // with exactly the requested rights.
            removeTrustee(true, true);
            addRights(ACCESS_ALLOWED_ACE_TYPE);
            break;
        case DENY_ACCESS:
            addRights(ACCESS_DENIED_ACE_TYPE);
            break;
        case REVOKE_ACCESS:
            removeTrustee(true, true);
            break;
        default:
            return ERROR_INVALID_PARAMETER;  // audit entries belong to a system list
        }
    }
    // Two passes, denying entries first, because the first entry that speaks of a right decides
    // it. Within each group the order stays as it was.
    std::vector<Ace> ordered;
    for (const Ace& ace : explicitAces)
        if (ace.Type == ACCESS_DENIED_ACE_TYPE)
            ordered.push_back(ace);
    for (const Ace& ace : explicitAces)
        if (ace.Type != ACCESS_DENIED_ACE_TYPE)
            ordered.push_back(ace);
    // Inherited entries come last, so that explicit ones win over them; their own order isn't
    // changed.
    ordered.insert(ordered.end(), inherited.begin(), inherited.end());
    *NewAcl = SecurityBinary::BuildAcl(ordered);
    // The caller owns the new list and releases it with LocalFree.
    return *NewAcl ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY;
}

// --- Text forms ------------------------------------------------------------------

namespace SecurityApiLocal {

// Copies a text into a zero-terminated LocalAlloc block of the wanted character type, or gives
// null when memory runs out. It leaves the last error to the caller. Only the two specializations
// below exist.
template <class Char>
Char* TextToLocal(const std::u16string& inText);

template <>
WCHAR* TextToLocal<WCHAR>(const std::u16string& inText)
{
    WCHAR* block = static_cast<WCHAR*>(LocalAlloc(LPTR, (inText.size() + 1) * sizeof(WCHAR)));
    if (block)
        std::memcpy(block, inText.c_str(), (inText.size() + 1) * sizeof(WCHAR));
    return block;
}

template <>
char* TextToLocal<char>(const std::u16string& inText)
{
    const std::string narrow = Win32Shim::ToUtf8(inText);  // SID texts are ASCII
    char* block = static_cast<char*>(LocalAlloc(LPTR, narrow.size() + 1));
    if (block)
        std::memcpy(block, narrow.c_str(), narrow.size() + 1);
    return block;
}

// Common body of the wide and narrow exports; Char follows from the type of outText. The SID is
// validated first because ToText relies on it. The caller frees the text with LocalFree.
template <class Char>
BOOL SidToText(PSID inSid, Char** outText)
{
    if (!Win32Shim::Security::IsValid(inSid) || !outText) {
        SetLastError(inSid ? ERROR_INVALID_SID : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *outText = TextToLocal<Char>(Win32Shim::Security::ToText(inSid));
    if (!*outText) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    return TRUE;
}

// Parses into a vector first, so a bad text fails before a block is allocated and before outSid is
// written. The block belongs to the caller, who frees it with LocalFree.
BOOL TextToSid(const std::u16string& inText, PSID* outSid)
{
    SecuritySidBytes sid;
    if (!outSid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!Win32Shim::Security::FromText(inText, sid)) {
        SetLastError(ERROR_INVALID_SID);
        return FALSE;
    }
    *outSid = LocalAlloc(LPTR, sid.size());
    if (!*outSid) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    std::memcpy(*outSid, sid.data(), sid.size());
    return TRUE;
}

// A two-letter code of the rights field in an entry text, and the mask it adds.
struct RightCode {
    const char16_t* Code;
    ACCESS_MASK Mask;
};

// The codes must be two letters long, as ParseAce cuts the field into pairs. "WD" here is the
// right WRITE_DAC; in the SID field of the same entry it is the alias for S-1-1-0. The field
// decides which table is asked.
const RightCode cRightCodes[] = {
    {u"GA", GENERIC_ALL},  {u"GR", GENERIC_READ},  {u"GW", GENERIC_WRITE}, {u"GX", GENERIC_EXECUTE},
    {u"RC", READ_CONTROL}, {u"SD", DELETE},        {u"WD", WRITE_DAC},     {u"WO", WRITE_OWNER},
    {u"FA", 0x001F01FF},   {u"FR", 0x00120089},    {u"FW", 0x00120116},    {u"FX", 0x001200A0},
    {u"KA", 0x000F003F},   {u"KR", 0x00020019},    {u"KW", 0x00020006},    {u"KX", 0x00020019},
    {u"CC", 0x00000001},   {u"DC", 0x00000002},    {u"LC", 0x00000004},    {u"SW", 0x00000008},
    {u"RP", 0x00000010},   {u"WP", 0x00000020},    {u"DT", 0x00000040},    {u"LO", 0x00000080},
    {u"CR", 0x00000100},
};

struct FlagCode {
    const char16_t* Code;
    BYTE Flag;
};

// Also cut into pairs: "OICI" sets both inheritance flags.
const FlagCode cAceFlagCodes[] = {
    {u"CI", CONTAINER_INHERIT_ACE}, {u"OI", OBJECT_INHERIT_ACE}, {u"NP", NO_PROPAGATE_INHERIT_ACE},
    {u"IO", INHERIT_ONLY_ACE},      {u"ID", INHERITED_ACE},
};

// Splits at semicolons and keeps empty fields, so the position of a field tells its meaning.
// "A;;GA;;;WD" gives six: "A", "", "GA", "", "" and "WD". An empty text gives one empty field.
std::vector<std::u16string> SplitFields(const std::u16string& inText)
{
    std::vector<std::u16string> fields;
    size_t start = 0;
    while (true) {
        const size_t end = inText.find(u';', start);
        fields.push_back(inText.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start));
        if (end == std::u16string::npos)
            return fields;
        start = end + 1;
    }
}

// Reads the inside of one pair of parentheses: kind, flags, rights, two fields that must be empty,
// and the SID. On failure outAce may be partly filled, so the caller must drop it.
bool ParseAce(const std::u16string& inText, SecurityBinary::Ace& outAce)
{
    const std::vector<std::u16string> fields = SplitFields(inText);
    if (fields.size() != 6 || !fields[3].empty() || !fields[4].empty())
        return false;
    if (fields[0] == u"A")
        outAce.Type = ACCESS_ALLOWED_ACE_TYPE;
    else if (fields[0] == u"D")
        outAce.Type = ACCESS_DENIED_ACE_TYPE;
    else
        return false;
    outAce.Flags = 0;
    // An odd letter at the end matches no code, since one character never equals two, so the entry
    // is refused. An empty field means no flags.
    for (size_t i = 0; i < fields[1].size(); i += 2) {
        bool known = false;
        for (const FlagCode& code : cAceFlagCodes) {
            if (fields[1].compare(i, 2, code.Code) == 0) {
                outAce.Flags |= code.Flag;
                known = true;
            }
        }
        if (!known)
            return false;
    }
    outAce.Mask = 0;
    const std::u16string& rights = fields[2];
    // Rights come either as one hexadecimal number or as letter pairs, not mixed. The position
    // must have reached the end, so "0x1GA" is refused.
    if (rights.size() > 2 && rights[0] == u'0' && (rights[1] == u'x' || rights[1] == u'X')) {
        size_t position = 0;
        uint64_t value = 0;
        if (!SecurityBinary::ParseNumber(rights, position, 0xFFFFFFFFull, value) || position != rights.size())
            return false;
        outAce.Mask = static_cast<ACCESS_MASK>(value);
    } else {
        // Masks of the pairs are joined: "GRGW" gives GENERIC_READ | GENERIC_WRITE. An empty field
        // is accepted and gives a mask of 0.
        for (size_t i = 0; i < rights.size(); i += 2) {
            bool known = false;
            for (const RightCode& code : cRightCodes) {
                if (rights.compare(i, 2, code.Code) == 0) {
                    outAce.Mask |= code.Mask;
                    known = true;
                    break;
                }
            }
            if (!known)
                return false;
        }
    }
    return Win32Shim::Security::FromText(fields[5], outAce.Sid);
}

// The components "O:", "G:", "D:" and "S:" of a descriptor text; the system
// list ("S:") is read and dropped.
bool ParseDescriptor(const std::u16string& inText, SecuritySidBytes& outOwner, SecuritySidBytes& outGroup,
                     bool& outDaclPresent, bool& outNullDacl, WORD& outDaclControl,
                     std::vector<SecurityBinary::Ace>& outAces)
{
    size_t position = 0;
    // True where a component starts. This is how a SID's end is found, as nothing else marks it:
    // in "O:BAG:BA" the owner's text stops before "G:".
    auto atComponent = [&](size_t inAt) {
        return inAt + 1 < inText.size() && inText[inAt + 1] == u':' &&
               (inText[inAt] == u'O' || inText[inAt] == u'G' || inText[inAt] == u'D' || inText[inAt] == u'S');
    };
    // Each turn handles one component and must end at the next or at the end of the text; leftover
    // characters fail here.
    while (position < inText.size()) {
        if (!atComponent(position))
            return false;
        const char16_t kind = inText[position];
        position += 2;
        size_t end = position;
        if (kind == u'O' || kind == u'G') {
            while (end < inText.size() && !atComponent(end))
                ++end;
            SecuritySidBytes& target = kind == u'O' ? outOwner : outGroup;
            if (!Win32Shim::Security::FromText(inText.substr(position, end - position), target))
                return false;
            position = end;
            continue;
        }
        // A list: flags up to the first entry, then entries in parentheses.
        WORD control = 0;
        bool nullList = false;
        // Takes flags until an entry, a component or the end. "PAI" is read as "P" and then "AI";
        // "AR" is accepted without effect, and an unknown letter fails the text.
        while (position < inText.size() && inText[position] != u'(' && !atComponent(position)) {
            // 17 is the length of the keyword. It stands among the flags and asks for a null list.
            if (inText.compare(position, 17, u"NO_ACCESS_CONTROL") == 0) {
                nullList = true;
                position += 17;
            } else if (inText.compare(position, 2, u"AI") == 0) {
                control |= kind == u'D' ? SE_DACL_AUTO_INHERITED : SE_SACL_AUTO_INHERITED;
                position += 2;
            } else if (inText.compare(position, 2, u"AR") == 0) {
                position += 2;
            } else if (inText[position] == u'P') {
                control |= kind == u'D' ? SE_DACL_PROTECTED : SE_SACL_PROTECTED;
                position += 1;
            } else {
                return false;
            }
        }
        std::vector<SecurityBinary::Ace> aces;
        // There may be no entries: "D:" alone gives a present but empty list, which grants
        // nothing, where "D:NO_ACCESS_CONTROL" grants everything.
        while (position < inText.size() && inText[position] == u'(') {
            const size_t close = inText.find(u')', position);
            if (close == std::u16string::npos)
                return false;
            SecurityBinary::Ace ace;
            if (!ParseAce(inText.substr(position + 1, close - position - 1), ace))
                return false;
            aces.push_back(std::move(ace));
            position = close + 1;
        }
        // A system list has been checked for form by now and is dropped here. If "D:" comes twice,
        // the later one replaces the earlier.
        if (kind == u'D') {
            outDaclPresent = true;
            outNullDacl = nullList;
            outDaclControl = control;
            outAces = std::move(aces);
        }
    }
    return true;
}

template <class Char>
BOOL DescriptorFromText(const Char* inText, DWORD inRevision, PSECURITY_DESCRIPTOR* outDescriptor, PULONG outSize)
{
    // Builds a self-relative descriptor in one LocalAlloc block, which the caller frees with a
    // single LocalFree. The outputs are written only on success.
    if (!inText || !outDescriptor) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (inRevision != SDDL_REVISION_1) {
        SetLastError(ERROR_UNKNOWN_REVISION);
        return FALSE;
    }
    std::u16string text;
    // Spaces and tabs are dropped wherever they stand, so the parser needn't expect them. The cast
    // to unsigned keeps a narrow byte such as 0xE9 at 0x00E9; a signed char would become 0xFFE9.
    for (const Char* c = inText; *c; ++c)
        if (*c != ' ' && *c != '\t')
            text += static_cast<char16_t>(static_cast<std::make_unsigned_t<Char>>(*c));
    SecuritySidBytes owner, group;
    bool daclPresent = false, nullDacl = false;
    WORD daclControl = 0;
    std::vector<SecurityBinary::Ace> aces;
    if (!ParseDescriptor(text, owner, group, daclPresent, nullDacl, daclControl, aces)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Stays null both without a list and with a null list; daclPresent keeps the two apart in the
    // control bits.
    PACL acl = daclPresent && !nullDacl ? SecurityBinary::BuildAcl(aces) : nullptr;
    const size_t aclSize = SecurityBinary::AclLength(acl);
    // "O:BAG:BAD:(A;;GA;;;WD)" needs 20 for the header, 16 each for owner and group and 28 for the
    // list, 80 in all.
    const size_t size = sizeof(SECURITY_DESCRIPTOR_RELATIVE) + owner.size() + group.size() + aclSize;
    BYTE* block = static_cast<BYTE*>(LocalAlloc(LPTR, size));
    // A null acl is an error only when a real list was wanted. Either allocation may have
    // succeeded, so both are released; LocalFree accepts null.
    if (!block || (daclPresent && !nullDacl && !acl)) {
        LocalFree(block);
        LocalFree(acl);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    SECURITY_DESCRIPTOR_RELATIVE header{};
    header.Revision = SECURITY_DESCRIPTOR_REVISION;
    // A null list gets SE_DACL_PRESENT with offset 0, which ReadDescriptor turns back into a null
    // pointer.
    header.Control = static_cast<WORD>(SE_SELF_RELATIVE | (daclPresent ? SE_DACL_PRESENT | daclControl : 0));
    // Parts follow the header in the order owner, group, list. In the example above they land at
    // 20, 36 and 52. A part that is missing keeps offset 0 and takes no room.
    size_t offset = sizeof(header);
    if (!owner.empty()) {
        header.Owner = static_cast<DWORD>(offset);
        std::memcpy(block + offset, owner.data(), owner.size());
        offset += owner.size();
    }
    if (!group.empty()) {
        header.Group = static_cast<DWORD>(offset);
        std::memcpy(block + offset, group.data(), group.size());
        offset += group.size();
    }
    if (acl) {
        header.Dacl = static_cast<DWORD>(offset);
        std::memcpy(block + offset, acl, aclSize);
        // Its bytes are now in the block, so the temporary list can go.
        LocalFree(acl);
    }
    // The header is written last, when the offsets are known.
    std::memcpy(block, &header, sizeof(header));
    *outDescriptor = block;
    if (outSize)
        *outSize = static_cast<ULONG>(size);
    return TRUE;
}

}  // namespace SecurityApiLocal

BOOL WINAPI ConvertSidToStringSidW(PSID Sid, LPWSTR* StringSid)
{
    return SecurityApiLocal::SidToText(Sid, StringSid);
}

BOOL WINAPI ConvertSidToStringSidA(PSID Sid, LPSTR* StringSid)
{
    return SecurityApiLocal::SidToText(Sid, StringSid);
}

BOOL WINAPI ConvertStringSidToSidW(LPCWSTR StringSid, PSID* Sid)
{
    // Tested here because the next call builds a string from the pointer, which a null one doesn't
    // allow.
    if (!StringSid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return SecurityApiLocal::TextToSid(StringSid, Sid);
}

// The text is widened first, so both forms share one parser.
BOOL WINAPI ConvertStringSidToSidA(LPCSTR StringSid, PSID* Sid)
{
    if (!StringSid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return SecurityApiLocal::TextToSid(Win32Shim::ToUtf16(StringSid), Sid);
}

BOOL WINAPI ConvertStringSecurityDescriptorToSecurityDescriptorW(LPCWSTR StringSecurityDescriptor,
                                                                 DWORD StringSDRevision,
                                                                 PSECURITY_DESCRIPTOR* SecurityDescriptor,
                                                                 PULONG SecurityDescriptorSize)
{
    // The template takes the character type from the text pointer and checks for null itself, so
    // nothing needs testing here.
    return SecurityApiLocal::DescriptorFromText(StringSecurityDescriptor, StringSDRevision, SecurityDescriptor,
                                                SecurityDescriptorSize);
}

BOOL WINAPI ConvertStringSecurityDescriptorToSecurityDescriptorA(LPCSTR StringSecurityDescriptor,
                                                                 DWORD StringSDRevision,
                                                                 PSECURITY_DESCRIPTOR* SecurityDescriptor,
                                                                 PULONG SecurityDescriptorSize)
{
    return SecurityApiLocal::DescriptorFromText(StringSecurityDescriptor, StringSDRevision, SecurityDescriptor,
                                                SecurityDescriptorSize);
}

// Access-control entries as values, the rights a list grants, and
// self-relative descriptors.
#include "AclEntries.h"

#include <cstring>

#include "shim/winfile.h"

namespace Win32Shim {
namespace Acl {

namespace AclEntriesLocal {

const size_t cEntryHeader = 8;  // type, flags, size (2), mask (4); the SID follows

void AlignTo4(std::vector<BYTE>& ioBytes)
{
    while (ioBytes.size() % 4)
        ioBytes.push_back(0);
}

}  // namespace AclEntriesLocal

bool Read(const ACL* inAcl, std::vector<Entry>& outEntries)
{
    outEntries.clear();
    if (!inAcl)
        return false;
    ACL header;
    std::memcpy(&header, inAcl, sizeof(header));
    if (header.AclRevision < ACL_REVISION || header.AclRevision > ACL_REVISION_DS || header.AclSize < sizeof(ACL))
        return false;
    const BYTE* bytes = reinterpret_cast<const BYTE*>(inAcl);
    size_t offset = sizeof(ACL);
    for (WORD i = 0; i < header.AceCount; ++i) {
        if (offset + sizeof(ACE_HEADER) > header.AclSize)
            return false;
        ACE_HEADER entryHeader;
        std::memcpy(&entryHeader, bytes + offset, sizeof(entryHeader));
        if (entryHeader.AceSize < sizeof(ACE_HEADER) || offset + entryHeader.AceSize > header.AclSize)
            return false;
        if (entryHeader.AceType == ACCESS_ALLOWED_ACE_TYPE || entryHeader.AceType == ACCESS_DENIED_ACE_TYPE) {
            const BYTE* sid = bytes + offset + AclEntriesLocal::cEntryHeader;
            const size_t sidLength =
                entryHeader.AceSize >= AclEntriesLocal::cEntryHeader + 8 ? Security::Length(sid) : 0;
            if (sidLength == 0 || AclEntriesLocal::cEntryHeader + sidLength > entryHeader.AceSize)
                return false;
            Entry entry;
            entry.Type = entryHeader.AceType;
            entry.Flags = entryHeader.AceFlags;
            std::memcpy(&entry.Mask, bytes + offset + 4, 4);
            entry.Sid.assign(sid, sid + sidLength);
            outEntries.push_back(std::move(entry));
        }
        offset += entryHeader.AceSize;
    }
    return true;
}

std::vector<BYTE> Build(const std::vector<Entry>& inEntries)
{
    std::vector<BYTE> bytes(sizeof(ACL), 0);
    for (const Entry& entry : inEntries) {
        const WORD size = static_cast<WORD>(AclEntriesLocal::cEntryHeader + entry.Sid.size());
        const ACE_HEADER header{entry.Type, entry.Flags, size};
        const size_t at = bytes.size();
        bytes.resize(at + size);
        std::memcpy(&bytes[at], &header, sizeof(header));
        std::memcpy(&bytes[at + 4], &entry.Mask, 4);
        std::memcpy(&bytes[at + AclEntriesLocal::cEntryHeader], entry.Sid.data(), entry.Sid.size());
    }
    ACL header{ACL_REVISION, 0, static_cast<WORD>(bytes.size()), static_cast<WORD>(inEntries.size()), 0};
    std::memcpy(bytes.data(), &header, sizeof(header));
    return bytes;
}

const GENERIC_MAPPING& FileMapping()
{
    static const GENERIC_MAPPING cMapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                                             FILE_ALL_ACCESS};
    return cMapping;
}

ACCESS_MASK MapGeneric(ACCESS_MASK inMask, const GENERIC_MAPPING& inMapping)
{
    ACCESS_MASK mask = inMask & ~ACCESS_MASK(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
    if (inMask & ACCESS_MASK(GENERIC_READ))
        mask |= inMapping.GenericRead;
    if (inMask & ACCESS_MASK(GENERIC_WRITE))
        mask |= inMapping.GenericWrite;
    if (inMask & ACCESS_MASK(GENERIC_EXECUTE))
        mask |= inMapping.GenericExecute;
    if (inMask & ACCESS_MASK(GENERIC_ALL))
        mask |= inMapping.GenericAll;
    return mask;
}

bool Identity::Includes(const void* inSid) const
{
    if (Security::Equal(User.data(), inSid))
        return true;
    for (const Security::SidBytes& group : Groups)
        if (Security::Equal(group.data(), inSid))
            return true;
    return false;
}

ACCESS_MASK Granted(const std::vector<Entry>& inEntries, const Identity& inWho, bool inIsOwner,
                    const GENERIC_MAPPING& inMapping)
{
    ACCESS_MASK granted = inIsOwner ? ACCESS_MASK(READ_CONTROL | WRITE_DAC) : 0;
    ACCESS_MASK denied = 0;
    for (const Entry& entry : inEntries) {
        if ((entry.Flags & INHERIT_ONLY_ACE) || !inWho.Includes(entry.Sid.data()))
            continue;
        const ACCESS_MASK mask = MapGeneric(entry.Mask, inMapping);
        if (entry.Type == ACCESS_DENIED_ACE_TYPE)
            denied |= mask & ~granted;
        else if (entry.Type == ACCESS_ALLOWED_ACE_TYPE)
            granted |= mask & ~denied;
    }
    return granted;
}

std::vector<BYTE> BuildSelfRelative(const DescriptorParts& inParts)
{
    std::vector<BYTE> bytes(sizeof(SECURITY_DESCRIPTOR_RELATIVE), 0);
    SECURITY_DESCRIPTOR_RELATIVE header{};
    header.Revision = SECURITY_DESCRIPTOR_REVISION;
    header.Control = static_cast<SECURITY_DESCRIPTOR_CONTROL>(
        (inParts.Control & ~(SE_SELF_RELATIVE | SE_DACL_PRESENT)) | SE_SELF_RELATIVE);
    auto append = [&bytes](const void* inData, size_t inLength) {
        const DWORD at = static_cast<DWORD>(bytes.size());
        const BYTE* data = static_cast<const BYTE*>(inData);
        bytes.insert(bytes.end(), data, data + inLength);
        AclEntriesLocal::AlignTo4(bytes);
        return at;
    };
    if (inParts.Owner)
        header.Owner = append(inParts.Owner, Security::Length(inParts.Owner));
    if (inParts.Group)
        header.Group = append(inParts.Group, Security::Length(inParts.Group));
    if (inParts.DaclPresent) {
        header.Control |= SE_DACL_PRESENT;
        if (inParts.Dacl) {
            ACL acl;
            std::memcpy(&acl, inParts.Dacl, sizeof(acl));
            header.Dacl = append(inParts.Dacl, acl.AclSize);
        }
    }
    std::memcpy(bytes.data(), &header, sizeof(header));
    return bytes;
}

bool ReadDescriptor(const void* inDescriptor, DescriptorParts& outParts)
{
    outParts = DescriptorParts();
    if (!inDescriptor)
        return false;
    const BYTE* base = static_cast<const BYTE*>(inDescriptor);
    if (base[0] != SECURITY_DESCRIPTOR_REVISION)
        return false;
    SECURITY_DESCRIPTOR_CONTROL control;
    std::memcpy(&control, base + 2, sizeof(control));
    outParts.Control = control;
    outParts.DaclPresent = (control & SE_DACL_PRESENT) != 0;
    if (control & SE_SELF_RELATIVE) {
        SECURITY_DESCRIPTOR_RELATIVE relative;
        std::memcpy(&relative, base, sizeof(relative));
        outParts.Owner = relative.Owner ? base + relative.Owner : nullptr;
        outParts.Group = relative.Group ? base + relative.Group : nullptr;
        outParts.Dacl = outParts.DaclPresent && relative.Dacl ? reinterpret_cast<const ACL*>(base + relative.Dacl)
                                                              : nullptr;
    } else {
        SECURITY_DESCRIPTOR absolute;
        std::memcpy(&absolute, base, sizeof(absolute));
        outParts.Owner = absolute.Owner;
        outParts.Group = absolute.Group;
        outParts.Dacl = outParts.DaclPresent ? absolute.Dacl : nullptr;
    }
    return true;
}

}  // namespace Acl
}  // namespace Win32Shim

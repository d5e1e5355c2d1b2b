// Access-control entries as values, the rights a list grants an identity,
// and self-relative descriptors built from parts: shared by the layer's
// token, access-check and file-security functions.
#pragma once

#include <vector>

#include "Security.h"
#include "shim/winsecurity.h"

namespace Win32Shim {
namespace Acl {

struct Entry {
    BYTE Type = ACCESS_ALLOWED_ACE_TYPE;  // ACCESS_ALLOWED_ACE_TYPE or ACCESS_DENIED_ACE_TYPE
    BYTE Flags = 0;                       // inheritance flags, INHERITED_ACE
    ACCESS_MASK Mask = 0;
    Security::SidBytes Sid;
};

// The allow and deny entries of a list, in order (other entry kinds are
// skipped); false for a list that is not well formed.
bool Read(const ACL* inAcl, std::vector<Entry>& outEntries);
// The binary list of the entries (revision 2).
std::vector<BYTE> Build(const std::vector<Entry>& inEntries);

// The file rights of Windows' generic mapping: FILE_GENERIC_READ, _WRITE,
// _EXECUTE and FILE_ALL_ACCESS.
const GENERIC_MAPPING& FileMapping();
ACCESS_MASK MapGeneric(ACCESS_MASK inMask, const GENERIC_MAPPING& inMapping);

// Who asks: a user with its groups (SIDs that count for allowing and
// denying entries alike).
struct Identity {
    Security::SidBytes User;
    std::vector<Security::SidBytes> Groups;
    bool Includes(const void* inSid) const;
};

// The rights the list grants, taking the entries in order: a denying entry
// refuses the rights not granted before it, an allowing one grants those
// not refused before it. Entries marked INHERIT_ONLY_ACE do not apply.
// Generic rights in entries are mapped with inMapping. The owner always has
// READ_CONTROL and WRITE_DAC.
ACCESS_MASK Granted(const std::vector<Entry>& inEntries, const Identity& inWho, bool inIsOwner,
                    const GENERIC_MAPPING& inMapping);

// A self-relative descriptor in one block: the parts given (a null part is
// left out; inDaclPresent with a null inDacl is a null list).
struct DescriptorParts {
    SECURITY_DESCRIPTOR_CONTROL Control = 0;  // SE_DACL_PROTECTED, ...; the layout bits are set here
    const void* Owner = nullptr;
    const void* Group = nullptr;
    bool DaclPresent = false;
    const ACL* Dacl = nullptr;
};
std::vector<BYTE> BuildSelfRelative(const DescriptorParts& inParts);
// The parts of a descriptor in either form; false when it is not one.
bool ReadDescriptor(const void* inDescriptor, DescriptorParts& outParts);

}  // namespace Acl
}  // namespace Win32Shim

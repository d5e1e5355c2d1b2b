// Access-control helpers of our Windows API subset (<aclapi.h>): explicit
// access entries, effective rights and the security of files.
#pragma once

#include "shim/wintypes.h"
#include "shim/winsecurity.h"

// --- Explicit access entries (aclapi.h) -------------------------------------

typedef enum _ACCESS_MODE {
    NOT_USED_ACCESS = 0,
    GRANT_ACCESS,
    SET_ACCESS,
    DENY_ACCESS,
    REVOKE_ACCESS,
    SET_AUDIT_SUCCESS,
    SET_AUDIT_FAILURE
} ACCESS_MODE;

typedef enum _MULTIPLE_TRUSTEE_OPERATION {
    NO_MULTIPLE_TRUSTEE,
    TRUSTEE_IS_IMPERSONATE
} MULTIPLE_TRUSTEE_OPERATION;

typedef enum _TRUSTEE_FORM {
    TRUSTEE_IS_SID,
    TRUSTEE_IS_NAME,
    TRUSTEE_BAD_FORM,
    TRUSTEE_IS_OBJECTS_AND_SID,
    TRUSTEE_IS_OBJECTS_AND_NAME
} TRUSTEE_FORM;

typedef enum _TRUSTEE_TYPE {
    TRUSTEE_IS_UNKNOWN,
    TRUSTEE_IS_USER,
    TRUSTEE_IS_GROUP,
    TRUSTEE_IS_DOMAIN,
    TRUSTEE_IS_ALIAS,
    TRUSTEE_IS_WELL_KNOWN_GROUP,
    TRUSTEE_IS_DELETED,
    TRUSTEE_IS_INVALID,
    TRUSTEE_IS_COMPUTER
} TRUSTEE_TYPE;

typedef struct _TRUSTEE_W {
    struct _TRUSTEE_W* pMultipleTrustee;
    MULTIPLE_TRUSTEE_OPERATION MultipleTrusteeOperation;
    TRUSTEE_FORM TrusteeForm;
    TRUSTEE_TYPE TrusteeType;
    LPWSTR ptstrName;  // the name, or the PSID for TRUSTEE_IS_SID
} TRUSTEE_W, *PTRUSTEE_W;

#define NO_INHERITANCE 0x0
#define SUB_OBJECTS_ONLY_INHERIT 0x1
#define SUB_CONTAINERS_ONLY_INHERIT 0x2
#define SUB_CONTAINERS_AND_OBJECTS_INHERIT 0x3
#define INHERIT_NO_PROPAGATE 0x4
#define INHERIT_ONLY 0x8

typedef struct _EXPLICIT_ACCESS_W {
    DWORD grfAccessPermissions;
    ACCESS_MODE grfAccessMode;
    DWORD grfInheritance;
    TRUSTEE_W Trustee;
} EXPLICIT_ACCESS_W, *PEXPLICIT_ACCESS_W;

void WINAPI BuildTrusteeWithSidW(PTRUSTEE_W pTrustee, PSID pSid);
// Returns an error code; the new list is allocated with LocalAlloc.
DWORD WINAPI SetEntriesInAclW(ULONG cCountOfExplicitEntries, PEXPLICIT_ACCESS_W pListOfExplicitEntries,
                              PACL OldAcl, PACL* NewAcl);

// The rights the list grants a trustee, counting the entries for the
// trustee itself, for Everyone and, for a user, for the groups the user
// belongs to. Returns an error code.
DWORD WINAPI GetEffectiveRightsFromAclW(PACL pacl, PTRUSTEE_W pTrustee, PACCESS_MASK pAccessRights);

// --- Security of files (aclapi.h) ---------------------------------------------
//
// Every file and folder has an owner, a group and an access list. The
// layer stores what is set in the object's extended attribute
// "user.win32shim.security" (a self-relative descriptor holding the owner and
// group when set and the object's explicit entries), so it reads back and
// moves with the object. Without a stored owner the owner is the Linux
// owner's account; without a stored group, BUILTIN\Users. The inherited
// entries are worked out from the folders above when the list is read, by
// Windows' inheritance rules (creator owner becomes the object's owner), up
// to the volume root, whose list, when none is stored, gives SYSTEM and
// Administrators full control, the creator owner full control of what lies
// below and Authenticated Users read and execute rights.
//
// The layer enforces the lists below any folder that has a stored one:
// there CreateFileW refuses rights the list does not grant the caller with
// ERROR_ACCESS_DENIED (and a new file needs FILE_ADD_FILE on its folder).
// Elsewhere Linux permissions alone decide, as before any list was set.

typedef enum _SE_OBJECT_TYPE {
    SE_UNKNOWN_OBJECT_TYPE = 0,
    SE_FILE_OBJECT,
    SE_SERVICE,
    SE_PRINTER,
    SE_REGISTRY_KEY,
    SE_LMSHARE,
    SE_KERNEL_OBJECT,
    SE_WINDOW_OBJECT,
    SE_DS_OBJECT,
    SE_DS_OBJECT_ALL,
    SE_PROVIDER_DEFINED_OBJECT,
    SE_WMIGUID_OBJECT,
    SE_REGISTRY_WOW64_32KEY
} SE_OBJECT_TYPE;

#define PROTECTED_DACL_SECURITY_INFORMATION 0x80000000L
#define PROTECTED_SACL_SECURITY_INFORMATION 0x40000000L
#define UNPROTECTED_DACL_SECURITY_INFORMATION 0x20000000L
#define UNPROTECTED_SACL_SECURITY_INFORMATION 0x10000000L

// By name, files and folders (SE_FILE_OBJECT) only. The parts asked for point into
// *ppSecurityDescriptor, a self-relative descriptor to be freed with
// LocalFree. Reading needs READ_CONTROL, which the owner always has;
// SACL_SECURITY_INFORMATION fails with ERROR_PRIVILEGE_NOT_HELD. Returns an
// error code.
DWORD WINAPI GetNamedSecurityInfoW(LPCWSTR pObjectName, SE_OBJECT_TYPE ObjectType,
                                   SECURITY_INFORMATION SecurityInfo, PSID* ppsidOwner, PSID* ppsidGroup,
                                   PACL* ppDacl, PACL* ppSacl, PSECURITY_DESCRIPTOR* ppSecurityDescriptor);
// Stores the parts named by SecurityInfo. A new access list keeps only its
// explicit entries (entries marked INHERITED_ACE are dropped: the inherited
// ones come from the folders above) unless PROTECTED_DACL_SECURITY_INFORMATION
// protects it, when all its entries become the object's own. A null list
// grants everyone everything. Writing the list needs WRITE_DAC (the owner
// always has it); a new owner must be the caller or one of the caller's
// groups unless the caller is an administrator (else ERROR_INVALID_OWNER).
DWORD WINAPI SetNamedSecurityInfoW(LPWSTR pObjectName, SE_OBJECT_TYPE ObjectType, SECURITY_INFORMATION SecurityInfo,
                                   PSID psidOwner, PSID psidGroup, PACL pDacl, PACL pSacl);
// The same for the object of a file handle, whose access decides: reading
// needs READ_CONTROL, writing the list WRITE_DAC, the owner WRITE_OWNER.
// GetSecurityInfo also reads a mutex or file mapping (SE_KERNEL_OBJECT): its
// owner is the user who made the object, its list grants the local system
// account and the owner full access, and authenticated users what an object
// made for every user gives them.
DWORD WINAPI GetSecurityInfo(HANDLE handle, SE_OBJECT_TYPE ObjectType, SECURITY_INFORMATION SecurityInfo,
                             PSID* ppsidOwner, PSID* ppsidGroup, PACL* ppDacl, PACL* ppSacl,
                             PSECURITY_DESCRIPTOR* ppSecurityDescriptor);
DWORD WINAPI SetSecurityInfo(HANDLE handle, SE_OBJECT_TYPE ObjectType, SECURITY_INFORMATION SecurityInfo,
                             PSID psidOwner, PSID psidGroup, PACL pDacl, PACL pSacl);

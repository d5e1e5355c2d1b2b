// GFileSystemBase: uniquely named files and folders.
#include "platform/GFileSystemBase.h"

#include <ctime>
#include <string>

#include "core/GException.h"
#include "core/GExceptionLocation.h"
#include "core/GMessageIDs.h"
#include "core/GRandom.h"
#include "platform/GUniqueNameClaim.h"
#include "platform/win32/PWin32SystemException.h"

namespace GFileSystemBaseUniqueLocal {

// The run inserted into a leaf without any 'X'.
const char* const cDefaultRun = "XXXXX";
const int32_t cDefaultRunLength = 5;
// Numbers of more digits do not fit the 32-bit counter: a longer run is
// written in full, with leading zeros, but counts only this many numbers.
const int32_t cMaxCountedDigits = 9;

// 10^inDigits, for at most cMaxCountedDigits digits.
int32_t NumberSpace(int32_t inDigits)
{
    int32_t space = 1;
    for (int32_t digit = 0; digit < inDigits && digit < cMaxCountedDigits; ++digit)
        space *= 10;
    return space;
}

// The number in decimal, padded with leading '0' to inDigits characters.
GString PaddedNumber(int32_t inNumber, int32_t inDigits)
{
    std::string text = std::to_string(inNumber);
    if (static_cast<int32_t>(text.size()) < inDigits)
        text.insert(0, static_cast<size_t>(inDigits) - text.size(), '0');
    return GString(text.c_str());
}

// The system's "The file exists" and "Cannot create a file when that file
// already exists": the name is taken.
const int32_t cFileExistsError = 80;
const int32_t cAlreadyExistsError = 183;

// Whether nothing exists at the path. A name that cannot be looked at ends
// the search with the reason: the next name would not be looked at either.
template <class Imp>
bool IsFree(const GPathName& inPath)
{
    return !Imp::FileExists(inPath) && !Imp::FolderExists(inPath);
}

// Whether the creation at the path failed because the name is taken: the
// system says that it exists, or something is found there after another
// error of the system (Windows refuses a new file over a folder with "Access
// is denied"). Any other failure would meet every other name as well. One
// that is not the system's (out of memory) says nothing of the name: what
// is found there then may be what the failed creation itself made.
template <class Imp>
bool IsTaken(const GException& inFailure, const GPathName& inPath)
{
    const PWin32SystemException* system = dynamic_cast<const PWin32SystemException*>(&inFailure);
    if (!system)
        return false;
    if (system->GetSystemErrorCode() == cFileExistsError || system->GetSystemErrorCode() == cAlreadyExistsError)
        return true;
    try {
        return !IsFree<Imp>(inPath);
    } catch (const GException&) {
        return false;  // not found to exist: the creation's failure is the one to tell
    }
}

// Lets go of the name whose creation failed. The creation's failure is the
// one to tell: one of the release (its record stays, naming nothing) does
// not hide it.
void ReleaseAfterFailure(GUniqueNameClaim& ioClaim, const GPathName& inPath)
{
    try {
        ioClaim.Release(inPath);
    } catch (const GException&) {
    }
}

}  // namespace GFileSystemBaseUniqueLocal

template <class Imp>
int32_t GFileSystemBase<Imp>::sUniqueFileCounter = -1;

template <class Imp>
int32_t GFileSystemBase<Imp>::sUniqueFolderCounter = -1;

template <class Imp>
void GFileSystemBase<Imp>::CreateUniqueFile(const GPathName& inTemplate, GPathName& outPath,
                                            const GFileType* inFileType, bool inReplaceExtension)
{
    CreateUniqueObject(inTemplate, true, outPath, inFileType, inReplaceExtension, nullptr);
}

template <class Imp>
void GFileSystemBase<Imp>::CreateUniqueFile(const GPathName& inTemplate, GPathName& outPath,
                                            const GFileType* inFileType, bool inReplaceExtension,
                                            GUniqueNameClaim* ioClaim)
{
    CreateUniqueObject(inTemplate, true, outPath, inFileType, inReplaceExtension, ioClaim);
}

template <class Imp>
void GFileSystemBase<Imp>::CreateUniqueFolder(const GPathName& inTemplate, GPathName& outPath)
{
    CreateUniqueObject(inTemplate, false, outPath, nullptr, false, nullptr);
}

template <class Imp>
void GFileSystemBase<Imp>::CreateUniqueFolder(const GPathName& inTemplate, GPathName& outPath,
                                              GUniqueNameClaim* ioClaim)
{
    CreateUniqueObject(inTemplate, false, outPath, nullptr, false, ioClaim);
}

template <class Imp>
void GFileSystemBase<Imp>::CreateUniqueObject(const GPathName& inTemplate, bool inIsFile, GPathName& outPath,
                                              const GFileType* inFileType, bool inReplaceExtension,
                                              GUniqueNameClaim* ioClaim)
{
    namespace L = GFileSystemBaseUniqueLocal;
    ThrowIfRelative(inTemplate);

    const GPathName branch = inTemplate.GetBranch();
    if (!Imp::FolderExists(branch))
        Imp::CreateFolder(branch);

    // The number goes after the first "_X", else at the first 'X'; a leaf
    // without 'X' gets the default run before its extension (a file) or at
    // its end (a folder).
    GString leaf = inTemplate.GetLeaf();
    int32_t position = leaf.Find(GString("_X"));
    if (position >= 0)
        ++position;
    else
        position = leaf.FindFirst(static_cast<unsigned short>('X'));
    if (position < 0) {
        position = inIsFile ? inTemplate.GetLeafWithoutExtension().GetLength() : leaf.GetLength();
        leaf.Insert(position, GString(L::cDefaultRun));
    }
    int32_t digits = 0;
    while (position + digits < leaf.GetLength() && leaf[position + digits] == 'X')
        ++digits;
    const int32_t space = L::NumberSpace(digits);

    // Each kind draws its start once per process; later calls go on after
    // the number used last.
    int32_t& counter = inIsFile ? sUniqueFileCounter : sUniqueFolderCounter;
    if (counter == -1) {
        uint32_t state = static_cast<uint32_t>(clock());
        counter = static_cast<int32_t>(GRandom::rand_r(&state) % static_cast<uint32_t>(space));
    }
    int32_t number = counter < space ? counter : 0;

    for (int32_t attempt = 0; attempt < space; ++attempt) {
        GString name = leaf;
        name.Remove(position, digits);
        name.Insert(position, L::PaddedNumber(number, digits));
        outPath = branch / GPathName(name);
        number = number + 1 < space ? number + 1 : 0;
        // Only a free name is claimed: what exists there is not the caller's.
        if (ioClaim) {
            bool free = false;
            try {
                free = L::IsFree<Imp>(outPath);
            } catch (const GException&) {
                // Told in the folder the name was sought in, which the user
                // knows, rather than under a name that was never made.
                PWin32SystemException::RethrowUnder(branch);
            }
            if (!free)
                continue;
        }
        if (ioClaim)
            ioClaim->Claim(outPath);
        bool created = false;
        try {
            created = inIsFile ? Imp::CreateFile(outPath, inFileType, inReplaceExtension)
                               : Imp::CreateFolder(outPath);
        } catch (const GException& failure) {
            // Only a taken name sends the search on to the next number; any
            // other failure (write protection, a full disk, a refusal, a
            // missing folder) ends it with that failure, and outPath keeps
            // the name tried.
            if (!L::IsTaken<Imp>(failure, outPath)) {
                if (ioClaim)
                    L::ReleaseAfterFailure(*ioClaim, outPath);
                PWin32SystemException::RethrowUnder(branch);
            }
        }
        if (created) {
            counter = number;
            return;
        }
        if (ioClaim)
            ioClaim->Release(outPath);
    }
    outPath.Clear();
    GExceptionLocation location(branch);
    throw GSimpleException(GMessageIDs::cNoUniqueName);
}

template int32_t GFileSystemBase<PWin32FileSystemImp>::sUniqueFileCounter;
template int32_t GFileSystemBase<PWin32FileSystemImp>::sUniqueFolderCounter;
template void GFileSystemBase<PWin32FileSystemImp>::CreateUniqueFile(const GPathName&, GPathName&,
                                                                     const GFileType*, bool);
template void GFileSystemBase<PWin32FileSystemImp>::CreateUniqueFile(const GPathName&, GPathName&,
                                                                     const GFileType*, bool, GUniqueNameClaim*);
template void GFileSystemBase<PWin32FileSystemImp>::CreateUniqueFolder(const GPathName&, GPathName&);
template void GFileSystemBase<PWin32FileSystemImp>::CreateUniqueFolder(const GPathName&, GPathName&,
                                                                       GUniqueNameClaim*);

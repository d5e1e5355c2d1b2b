// GFileSystemBase: uniquely named files and folders.
#include "platform/GFileSystemBase.h"

#include <ctime>
#include <string>

#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "core/GRandom.h"
#include "platform/GUniqueNameClaim.h"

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

// Whether nothing exists at the path (a name that cannot be looked at
// counts as taken).
template <class Imp>
bool IsFree(const GPathName& inPath)
{
    try {
        return !Imp::FileExists(inPath) && !Imp::FolderExists(inPath);
    } catch (const GException&) {
        return false;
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
        if (ioClaim && !L::IsFree<Imp>(outPath))
            continue;
        if (ioClaim)
            ioClaim->Claim(outPath);
        bool created = false;
        try {
            created = inIsFile ? Imp::CreateFile(outPath, inFileType, inReplaceExtension)
                               : Imp::CreateFolder(outPath);
        } catch (const GException&) {
            // Taken in some other way, or not creatable under this name: the
            // next number may do.
        }
        if (created) {
            counter = number;
            return;
        }
        if (ioClaim)
            ioClaim->Release(outPath);
    }
    outPath.Clear();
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

// Which of several held files of one name is the name's object
// (ObjectChoice.h).
#include "ObjectChoice.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "HolderLists.h"

namespace Win32Shim {
namespace KernelObjects {
namespace ObjectChoice {

namespace ObjectChoiceLocal {

// How a held file stands in the choice.
struct Standing {
    int Marks = 0;  // 2: the caller's programs hold it, 1: some user's programs, 0: none seen
    bool Born = false;
    struct statx_timestamp Birth {};
};

Standing StandingOf(const Found& inFile, const std::vector<List>& inLists)
{
    Standing standing;
    for (size_t i = 0; i < inLists.size() && standing.Marks == 0; ++i) {
        if (HolderLists::Marks(inLists[i].Folder, inLists[i].User, inFile.Status))
            standing.Marks = i == 0 && inLists[i].User == geteuid() ? 2 : 1;
    }
    struct statx status {};
    if (statx(inFile.Descriptor.Get(), "", AT_EMPTY_PATH, STATX_BTIME, &status) == 0 &&
        (status.stx_mask & STATX_BTIME)) {
        standing.Born = true;
        standing.Birth = status.stx_btime;
    }
    return standing;
}

// Whether a file standing so goes before one standing as inThan.
bool GoesBefore(const Standing& inFile, const Standing& inThan)
{
    if (inFile.Marks != inThan.Marks)
        return inFile.Marks > inThan.Marks;
    if (!inFile.Born || !inThan.Born)
        return false;
    if (inFile.Birth.tv_sec != inThan.Birth.tv_sec)
        return inFile.Birth.tv_sec < inThan.Birth.tv_sec;
    return inFile.Birth.tv_nsec < inThan.Birth.tv_nsec;
}

}  // namespace ObjectChoiceLocal

Found* Choose(const std::vector<Found*>& inFiles, const std::vector<List>& inLists) noexcept
{
    using namespace ObjectChoiceLocal;
    Found* chosen = nullptr;
    size_t held = 0;
    for (Found* file : inFiles) {
        if (file->Descriptor) {
            ++held;
            if (!chosen || !chosen->Descriptor)
                chosen = file;
        } else if (!chosen) {
            chosen = file;
        }
    }
    if (held < 2)
        return chosen;
    Standing best = StandingOf(*chosen, inLists);
    for (Found* file : inFiles) {
        if (file == chosen || !file->Descriptor)
            continue;
        const Standing standing = StandingOf(*file, inLists);
        if (GoesBefore(standing, best)) {
            chosen = file;
            best = standing;
        }
    }
    return chosen;
}

}  // namespace ObjectChoice
}  // namespace KernelObjects
}  // namespace Win32Shim

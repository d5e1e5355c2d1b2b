// GFileSystemWalk<Imp>: the bookkeeping of the facade's folder walks
// (removal, copies, dates, permissions).
//
// A walk lists a folder's direct entries completely, closing the listing,
// before it changes anything in that folder. It remembers the folders it is
// inside (each resolved through its aliases) and, for copies, the folders it
// is writing to, so that an alias leading back to one of them, or to a folder
// above one of them, is not entered: without that, such a tree (or a copy
// into its own source) would be walked without end.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/GFileSystemIterator.h"
#include "platform/GPathName.h"

template <class Imp>
class GFileSystemWalk {
public:
    // A walk that starts inside inTopFolder.
    explicit GFileSystemWalk(const GPathName& inTopFolder) { fEntered.push_back(Resolve(inTopFolder)); }
    GFileSystemWalk(const GFileSystemWalk&) = delete;
    GFileSystemWalk& operator=(const GFileSystemWalk&) = delete;

    // The folder's direct entries of every kind (hidden ones and aliases
    // included), in the iterator's order; the listing is closed on return.
    static std::vector<GPathName> ListEntries(const GPathName& inFolder)
    {
        std::vector<GPathName> entries;
        for (GFileSystemIterator entry(inFolder, -1, 0); entry != GFileSystemIterator::cEnd; ++entry)
            entries.push_back(*entry);
        return entries;
    }

    // Whether the folder has no entries at all.
    static bool IsEmptyFolder(const GPathName& inFolder)
    {
        GFileSystemIterator entry(inFolder, -1, 0);
        return entry == GFileSystemIterator::cEnd;
    }

    // The folder the path stands for: an alias is followed (also an alias of
    // an alias, up to a limit).
    static GPathName Resolve(const GPathName& inPath)
    {
        GPathName path = inPath;
        for (int32_t level = 0; level < cAliasLimit && Imp::IsAlias(path); ++level) {
            GPathName target;
            Imp::GetAliasTarget(path, target);
            if (target.IsEmpty())
                break;
            path = target;
        }
        return path;
    }

    // Whether entering the folder would walk a folder the walk is inside or
    // writing to (the folder itself or one above it).
    bool LeadsBack(const GPathName& inResolvedFolder) const
    {
        for (const GPathName& folder : fEntered)
            if (folder.StartsWith(inResolvedFolder))
                return true;
        for (const GPathName& folder : fTargets)
            if (folder.StartsWith(inResolvedFolder))
                return true;
        return false;
    }

    // Enters a folder (resolved) for the life of the scope.
    class Entering {
    public:
        Entering(GFileSystemWalk& ioWalk, const GPathName& inResolvedFolder) : fWalk(ioWalk)
        {
            fWalk.fEntered.push_back(inResolvedFolder);
        }
        ~Entering() { fWalk.fEntered.pop_back(); }
        Entering(const Entering&) = delete;
        Entering& operator=(const Entering&) = delete;

    private:
        GFileSystemWalk& fWalk;
    };

    // Writes into a folder for the life of the scope.
    class Writing {
    public:
        Writing(GFileSystemWalk& ioWalk, const GPathName& inFolder) : fWalk(ioWalk)
        {
            fWalk.fTargets.push_back(Resolve(inFolder));
        }
        ~Writing() { fWalk.fTargets.pop_back(); }
        Writing(const Writing&) = delete;
        Writing& operator=(const Writing&) = delete;

    private:
        GFileSystemWalk& fWalk;
    };

private:
    // Aliases followed one after the other at most.
    static constexpr int32_t cAliasLimit = 16;

    std::vector<GPathName> fEntered;  // the folders the walk is inside, outermost first
    std::vector<GPathName> fTargets;  // the folders a copy is writing to
};

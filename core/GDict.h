// GDict<K,V>: the framework's hash dictionary. Open addressing with linear
// probing over a prime number of slots (GDictUtil::GetAllocation). Every slot
// counts the entries whose home it is, so a lookup stops once it has seen that
// many members of the home and a removal just frees its slot: no tombstones,
// no entries moved back. Each entry keeps its key's hash, from which its home
// is taken when needed. The slot array comes from GAllocator and is freed with
// its exact size. Homes are remainders by the slot count, taken with its
// reciprocal (GDictUtil::Remainder) rather than a division.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "core/GDictUtil.h"
#include "core/GException.h"
#include "core/GTable.h"

class GBin2TextStream;
class GString;
class GText2BinStream;

// How keys hash and compare. Integral and enumeration keys of up to 32 bits
// hash as their value read as an unsigned 32-bit number (so -1 gives
// 4294967295); 64-bit keys as their high half XOR their low half. Pointers are
// 64 bits here and hash like 64-bit numbers (on a 32-bit build the high half
// is 0 and the pointer's value is the hash). Class keys (GBuffer, GString)
// hash with their GetHash(). Keys compare with operator==. Specialise for
// other key types.
template <class K, class = void>
struct GDictKeyTraits {
    static uint32_t Hash(const K& inKey) { return static_cast<uint32_t>(inKey.GetHash()); }
    static bool Equal(const K& inA, const K& inB) { return inA == inB; }
};

template <class K>
struct GDictKeyTraits<K, typename std::enable_if<std::is_integral<K>::value || std::is_enum<K>::value>::type> {
    static uint32_t Hash(const K& inKey)
    {
        if constexpr (sizeof(K) <= 4) {
            return static_cast<uint32_t>(inKey);
        } else {
            const uint64_t value = static_cast<uint64_t>(inKey);
            return static_cast<uint32_t>(value >> 32) ^ static_cast<uint32_t>(value);
        }
    }
    static bool Equal(const K& inA, const K& inB) { return inA == inB; }
};

template <class K>
struct GDictKeyTraits<K, typename std::enable_if<std::is_pointer<K>::value>::type> {
    static uint32_t Hash(const K& inKey)
    {
        const uint64_t value = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(inKey));
        return static_cast<uint32_t>(value >> 32) ^ static_cast<uint32_t>(value);
    }
    static bool Equal(const K& inA, const K& inB) { return inA == inB; }
};

// One slot: key, value and flags. Key and value are raw places, constructed
// only while the slot is used.
template <class K, class V>
struct GDictEntry {
    alignas(K) unsigned char fKey[sizeof(K)];
    alignas(V) unsigned char fValue[sizeof(V)];
    uint32_t fFlags;  // bit 31: the slot holds an entry; bits 0-30: entries whose home this slot is
    uint32_t fHash;   // the key's hash, while the slot holds an entry
};

template <class DictT>
class GDictIteratorT;

// Asks for a dictionary that takes no slots until its first Set (which takes
// the default capacity). A dictionary of static storage is made so: made
// during the loading of its library it allocates nothing, so that its first
// allocation, which may fail, comes in a call whose caller can catch the
// failure instead of at load, where nothing can.
enum class GDictSlots { cOnFirstSet };

template <class K, class V>
class GDict {
public:
    typedef K KeyType;
    typedef V ValueType;
    typedef GDictKeyTraits<K> KeyTraits;
    typedef GDictEntry<K, V> Entry;

    enum : uint32_t { cUsedFlag = 0x80000000u, cChainMask = 0x7FFFFFFFu };
    enum { cDefaultSize = 7 };
    // The slots a lookup of a class key first searches from the key's home by
    // stored hashes alone, before it walks the home's chain with its count.
    // Integral, enumeration and pointer keys compare as cheaply as the walk
    // counts, and the counted walk gives up on an absent key sooner: they
    // take the walk directly.
    enum { cNearSlots = 4 };
    static constexpr bool cSearchNearFirst =
        !(std::is_integral<K>::value || std::is_enum<K>::value || std::is_pointer<K>::value);

    // The slot array holds no pointer into the dictionary object itself.
    static constexpr bool cBitwiseRelocatable = true;

    // capacity = GDictUtil::GetAllocation(inInitialSize), every slot free.
    explicit GDict(int32_t inInitialSize = cDefaultSize)
        : fSlots(nullptr), fCapacity(0), fReciprocal(0), fCount(0), fIterations(0)
    {
        AllocateSlots(GDictUtil::GetAllocation(inInitialSize));
    }

    // No slots until the first Set; lookups find nothing meanwhile.
    constexpr explicit GDict(GDictSlots) noexcept
        : fSlots(nullptr), fCapacity(0), fReciprocal(0), fCount(0), fIterations(0)
    {
    }

    // A copy with the same capacity and the same slot layout.
    GDict(const GDict& inOther) : fSlots(nullptr), fCapacity(0), fReciprocal(0), fCount(0), fIterations(0)
    {
        AllocateSlots(inOther.fCapacity > 0 ? inOther.fCapacity : GDictUtil::GetAllocation(cDefaultSize));
        try {
            CopyFrom(inOther);
        } catch (...) {
            FreeSlots();
            throw;
        }
    }

    // Takes the other dictionary's slots; the other keeps no slots until its
    // next Set (lookups in it find nothing).
    GDict(GDict&& ioOther) noexcept
        : fSlots(ioOther.fSlots),
          fCapacity(ioOther.fCapacity),
          fReciprocal(ioOther.fReciprocal),
          fCount(ioOther.fCount),
          fIterations(0)
    {
        ioOther.fSlots = nullptr;
        ioOther.fCapacity = 0;
        ioOther.fReciprocal = 0;
        ioOther.fCount = 0;
    }

    // Becomes a copy of the other dictionary (its capacity and layout).
    // Nothing changes when a copy fails.
    GDict& operator=(const GDict& inOther)
    {
        if (this != &inOther) {
            GDict copy(inOther);
            SwapSlots(copy);
        }
        return *this;
    }

    GDict& operator=(GDict&& ioOther) noexcept
    {
        if (this != &ioOther) {
            RemoveAll();
            FreeSlots();
            SwapSlots(ioOther);
        }
        return *this;
    }

    ~GDict()
    {
        RemoveAll();
        FreeSlots();
    }

    int32_t GetCount() const { return fCount; }
    int32_t GetCapacity() const { return fCapacity; }
    int32_t GetIterations() const { return fIterations; }
    bool IsEmpty() const { return fCount == 0; }

    // The stored value for the key, or null.
    V* Find(const K& inKey)
    {
        int32_t slot;
        return FindSlot(inKey, slot) >= 0 ? ValueAt(slot) : nullptr;
    }
    const V* Find(const K& inKey) const
    {
        int32_t slot;
        return FindSlot(inKey, slot) >= 0 ? ValueAt(slot) : nullptr;
    }

    // Copies the value out; false (and outValue untouched) when absent.
    bool Get(const K& inKey, V& outValue) const
    {
        int32_t slot;
        if (FindSlot(inKey, slot) < 0)
            return false;
        outValue = *ValueAt(slot);
        return true;
    }

    // Assigns the value of a present key; otherwise copies key and value into
    // the insertion slot and, once the dictionary is three quarters full, grows
    // it to GDictUtil::GetAllocation(2 x capacity) slots.
    void Set(const K& inKey, const V& inValue)
    {
        if (fCapacity == 0) {
            AllocateSlots(GDictUtil::GetAllocation(cDefaultSize));
        } else if (fCount >= GetGrowthCount()) {
            // An earlier growth failed. Grow before inserting so that a free
            // slot always remains; key and value may live in the slots.
            K key(inKey);
            V value(inValue);
            Grow();
            Set(key, value);
            return;
        }
        int32_t slot;
        int32_t home = FindInsertSlot(inKey, slot);
        if (home >= 0) {
            *ValueAt(slot) = inValue;
            return;
        }
        home = ~home;
        Entry& entry = fSlots[slot];
        ::new (static_cast<void*>(entry.fKey)) K(inKey);
        try {
            ::new (static_cast<void*>(entry.fValue)) V(inValue);
        } catch (...) {
            KeyAt(slot)->~K();
            throw;
        }
        entry.fHash = KeyTraits::Hash(inKey);
        entry.fFlags |= cUsedFlag;
        ++fSlots[home].fFlags;
        ++fCount;
        // The entry is in: a growth that fails now (no memory) leaves the
        // dictionary whole and is tried again before the next insertion, so
        // the caller never takes an entry that is present for one that failed.
        if (fCount >= GetGrowthCount()) {
            try {
                Grow();
            } catch (...) {
            }
        }
    }

    // Destroys the key's entry and frees its slot; false when absent.
    bool Remove(const K& inKey)
    {
        int32_t slot;
        const int32_t home = FindSlot(inKey, slot);
        if (home < 0)
            return false;
        DestroyEntry(slot);
        fSlots[slot].fFlags &= ~static_cast<uint32_t>(cUsedFlag);
        --fSlots[home].fFlags;
        --fCount;
        return true;
    }

    // Destroys every entry; the slots are kept.
    void RemoveAll()
    {
        for (int32_t i = 0; i < fCapacity; ++i) {
            if (fSlots[i].fFlags & cUsedFlag) {
                DestroyEntry(i);
                fSlots[i].fFlags &= ~static_cast<uint32_t>(cUsedFlag);
            }
        }
        fCount = 0;
        ClearSlots();
    }

    // Replaces the entries by copies of the other dictionary's, slot for slot
    // (taking the other's capacity when it differs). When a copy fails the
    // dictionary is left empty.
    void CopyFrom(const GDict& inOther)
    {
        if (this == &inOther)
            return;
        RemoveAll();
        if (inOther.fCapacity != fCapacity && inOther.fCapacity > 0) {
            GContainerBlock block(inOther.fCapacity, sizeof(Entry));
            FreeSlots();
            fSlots = static_cast<Entry*>(block.Release());
            fCapacity = inOther.fCapacity;
            fReciprocal = inOther.fReciprocal;
            ClearSlots();
        }
        int32_t i = 0;
        try {
            for (; i < inOther.fCapacity; ++i) {
                const uint32_t flags = inOther.fSlots[i].fFlags;
                if (flags & cUsedFlag) {
                    Entry& entry = fSlots[i];
                    ::new (static_cast<void*>(entry.fKey)) K(*inOther.KeyAt(i));
                    try {
                        ::new (static_cast<void*>(entry.fValue)) V(*inOther.ValueAt(i));
                    } catch (...) {
                        KeyAt(i)->~K();
                        throw;
                    }
                    entry.fHash = inOther.fSlots[i].fHash;
                }
                fSlots[i].fFlags = flags;
            }
        } catch (...) {
            for (int32_t j = 0; j < i; ++j) {
                if (fSlots[j].fFlags & cUsedFlag)
                    DestroyEntry(j);
            }
            ClearSlots();
            throw;
        }
        fCount = inOther.fCount;
    }

    // Lookup: the key's home slot (>= 0) with the entry's slot in outSlot, or
    // -1 when the key is absent.
    int32_t FindSlot(const K& inKey, int32_t& outSlot) const
    {
        outSlot = -1;
        if (fCapacity == 0)
            return -1;
        // The key is hashed once, for the near search and the walk alike.
        const uint32_t hash = KeyTraits::Hash(inKey);
        if constexpr (cSearchNearFirst) {
            const int32_t home = HomeOfHash(hash);
            if ((fSlots[home].fFlags & cChainMask) == 0)
                return -1;  // no entry has this home
            // Most entries lie within a few slots of their home: those slots
            // are searched first by the stored hashes alone, without counting
            // the chain (a used slot holding an equal key is the key's entry
            // wherever it lies). Only a key not among them takes the walk.
            int32_t slot = home;
            for (int32_t i = 0; i < cNearSlots; ++i) {
                const Entry& entry = fSlots[slot];
                if (entry.fHash == hash && (entry.fFlags & cUsedFlag) && KeyTraits::Equal(*KeyAt(slot), inKey)) {
                    outSlot = slot;
                    return home;
                }
                slot = slot + 1 == fCapacity ? 0 : slot + 1;
            }
        }
        const int32_t home = Walk(inKey, hash, outSlot, nullptr);
        return outSlot >= 0 ? home : -1;
    }

    // As FindSlot for a present key; for an absent one the complement of its
    // home slot (negative) with the slot to insert into in outSlot: the home
    // when free, else the first free slot after it.
    int32_t FindInsertSlot(const K& inKey, int32_t& outSlot) const
    {
        int32_t found;
        const int32_t home = Walk(inKey, KeyTraits::Hash(inKey), found, &outSlot);
        if (found >= 0) {
            outSlot = found;
            return home;
        }
        return ~home;
    }

    // ---- The dictionary text form ("#BEGINDICT" ... "#ENDDICT") -------------
    // Defined in io/GDictText.cpp for the dictionaries kept as text: GBuffer
    // keys (ASCII text) or GString keys, GString values. A dictionary is one
    // line per entry, "key" "value", both quoted with backslash escapes.

    // Empties the dictionary, then reads one dictionary block from the text
    // reader. False when the text is not a dictionary block (the entries read
    // before the fault stay); true at its end line ("#ENDDICT" or any other
    // token beginning with "#"), whose rest of line is consumed.
    bool ReadText(GBin2TextStream& ioReader);
    // Reads a dictionary block held in a string (a leading U+FEFF is
    // skipped); the result of ReadText.
    bool ReadFromString(const GString& inText);
    // Replaces the string by the dictionary block: "#BEGINDICT", one line per
    // entry in slot order, "#ENDDICT", each ended by the platform line end.
    void WriteText(GString& outText) const;
    // Writes the same lines onto the text writer, in its encoding.
    void WriteText(GText2BinStream& ioWriter) const;

    // The home slot of a key in the current slot array.
    int32_t GetHomeSlot(const K& inKey) const { return fCapacity > 0 ? HomeOfHash(KeyTraits::Hash(inKey)) : -1; }

    // Slot access, for iterations and diagnostics (inSlot in 0 .. capacity - 1;
    // key and value only of a used slot).
    bool IsSlotUsed(int32_t inSlot) const { return (fSlots[inSlot].fFlags & cUsedFlag) != 0; }
    uint32_t GetChainCount(int32_t inSlot) const { return fSlots[inSlot].fFlags & cChainMask; }
    const K& GetKeyAt(int32_t inSlot) const { return *KeyAt(inSlot); }
    V& GetValueAt(int32_t inSlot) { return *ValueAt(inSlot); }
    const V& GetValueAt(int32_t inSlot) const { return *ValueAt(inSlot); }

protected:
    // A new slot array of inCapacity free slots (the dictionary holds none).
    void AllocateSlots(int32_t inCapacity)
    {
        fSlots = static_cast<Entry*>(GContainerSupport::Allocate(inCapacity, sizeof(Entry)));
        fCapacity = inCapacity;
        fReciprocal = GDictUtil::GetReciprocal(static_cast<uint32_t>(inCapacity));
        ClearSlots();
    }

    // Every flag 0: all slots free, all chain counts 0.
    void ClearSlots()
    {
        if (fSlots != nullptr)
            std::memset(static_cast<void*>(fSlots), 0, static_cast<std::size_t>(fCapacity) * sizeof(Entry));
    }

    // Frees the slot array with its size (the entries are destroyed).
    void FreeSlots()
    {
        GContainerSupport::Free(fSlots, fCapacity, sizeof(Entry));
        fSlots = nullptr;
        fCapacity = 0;
        fReciprocal = 0;
    }

    // Rebuilds the slots at GDictUtil::GetAllocation(2 x capacity), placing
    // the entries in slot order. Homes are computed before anything moves, so
    // a failing hash or allocation leaves the dictionary as it was.
    void Grow()
    {
        if (fCapacity > INT32_MAX / 2)
            GContainerSupport::ThrowTooLarge();
        const int32_t capacity = GDictUtil::GetAllocation(2 * fCapacity);
        const uint64_t reciprocal = GDictUtil::GetReciprocal(static_cast<uint32_t>(capacity));
        GContainerBlock homesBlock(fCount, sizeof(uint32_t));
        uint32_t* homes = static_cast<uint32_t*>(homesBlock.Get());
        int32_t n = 0;
        for (int32_t i = 0; i < fCapacity && n < fCount; ++i) {
            if (fSlots[i].fFlags & cUsedFlag)
                homes[n++] = GDictUtil::Remainder(fSlots[i].fHash, reciprocal, static_cast<uint32_t>(capacity));
        }
        // Not named "slots": Qt defines that word as a macro for the files that use both.
        GContainerBlock slotsBlock(capacity, sizeof(Entry));
        Entry* newSlots = static_cast<Entry*>(slotsBlock.Get());
        std::memset(static_cast<void*>(newSlots), 0, static_cast<std::size_t>(capacity) * sizeof(Entry));
        n = 0;
        for (int32_t i = 0; i < fCapacity && n < fCount; ++i) {
            if (!(fSlots[i].fFlags & cUsedFlag))
                continue;
            const uint32_t home = homes[n++];
            // No key is present twice: the insertion slot is the first free
            // slot from the home on.
            uint32_t slot = home;
            while (newSlots[slot].fFlags & cUsedFlag)
                slot = slot + 1 == static_cast<uint32_t>(capacity) ? 0 : slot + 1;
            ++newSlots[home].fFlags;
            newSlots[slot].fFlags |= cUsedFlag;
            newSlots[slot].fHash = fSlots[i].fHash;
            GContainerSupport::MoveElements(reinterpret_cast<K*>(newSlots[slot].fKey), KeyAt(i), 1);
            GContainerSupport::MoveElements(reinterpret_cast<V*>(newSlots[slot].fValue), ValueAt(i), 1);
        }
        GContainerSupport::Free(fSlots, fCapacity, sizeof(Entry));
        fSlots = static_cast<Entry*>(slotsBlock.Release());
        fCapacity = capacity;
        fReciprocal = reciprocal;
    }

private:
    template <class DictT>
    friend class GDictIteratorT;

    // The threshold of growth: three quarters of the capacity.
    int32_t GetGrowthCount() const { return static_cast<int32_t>(static_cast<int64_t>(fCapacity) * 3 / 4); }

    // The home of a hash: its remainder by the slot count (which is not 0).
    int32_t HomeOfHash(uint32_t inHash) const
    {
        return static_cast<int32_t>(GDictUtil::Remainder(inHash, fReciprocal, static_cast<uint32_t>(fCapacity)));
    }
    // The home of the entry in a used slot, from its stored hash.
    int32_t StoredHomeOf(int32_t inSlot) const { return HomeOfHash(fSlots[inSlot].fHash); }

    K* KeyAt(int32_t inSlot) { return std::launder(reinterpret_cast<K*>(fSlots[inSlot].fKey)); }
    const K* KeyAt(int32_t inSlot) const { return std::launder(reinterpret_cast<const K*>(fSlots[inSlot].fKey)); }
    V* ValueAt(int32_t inSlot) { return std::launder(reinterpret_cast<V*>(fSlots[inSlot].fValue)); }
    const V* ValueAt(int32_t inSlot) const
    {
        return std::launder(reinterpret_cast<const V*>(fSlots[inSlot].fValue));
    }

    void DestroyEntry(int32_t inSlot) noexcept
    {
        ValueAt(inSlot)->~V();
        KeyAt(inSlot)->~K();
    }

    void SwapSlots(GDict& ioOther) noexcept
    {
        std::swap(fSlots, ioOther.fSlots);
        std::swap(fCapacity, ioOther.fCapacity);
        std::swap(fReciprocal, ioOther.fReciprocal);
        std::swap(fCount, ioOther.fCount);
    }

    // The walk of a lookup from the key's home h: h itself, then onwards
    // through the slots, counting the entries whose home is h, until the
    // chain count of h has been seen. Gives the slot holding the key (or -1)
    // and, when asked, the slot an insertion would take (-1 when the key is
    // present); returns h (-1 without slots). Never walks more than once round.
    int32_t Walk(const K& inKey, uint32_t inHash, int32_t& outFound, int32_t* outInsert) const
    {
        outFound = -1;
        int32_t insert = -1;
        if (outInsert != nullptr)
            *outInsert = -1;
        if (fCapacity == 0)
            return -1;
        // The caller hashed the key (inHash); stored entries keep their
        // hashes, which give their homes and rule out most unequal keys
        // without comparing.
        const uint32_t hash = inHash;
        const int32_t home = HomeOfHash(hash);
        const uint32_t chain = fSlots[home].fFlags & cChainMask;
        uint32_t seen = 0;
        if (fSlots[home].fFlags & cUsedFlag) {
            if (fSlots[home].fHash == hash && KeyTraits::Equal(*KeyAt(home), inKey)) {
                outFound = home;
                return home;
            }
            if (StoredHomeOf(home) == home)
                seen = 1;
        } else {
            insert = home;
        }
        int32_t slot = home;
        int32_t steps = 1;
        for (; seen < chain && steps < fCapacity; ++steps) {
            slot = slot + 1 == fCapacity ? 0 : slot + 1;
            if (!(fSlots[slot].fFlags & cUsedFlag)) {
                if (insert < 0)
                    insert = slot;
                continue;
            }
            if (fSlots[slot].fHash == hash && KeyTraits::Equal(*KeyAt(slot), inKey)) {
                outFound = slot;  // equal keys share their home
                return home;
            }
            if (StoredHomeOf(slot) == home)
                ++seen;
        }
        if (outInsert == nullptr)
            return home;
        // Absent. Without a free slot on the walk, the insertion takes the
        // next free one after where it stopped.
        for (; insert < 0 && steps < fCapacity; ++steps) {
            slot = slot + 1 == fCapacity ? 0 : slot + 1;
            if (!(fSlots[slot].fFlags & cUsedFlag))
                insert = slot;
        }
        if (insert < 0)
            throw GException();  // no free slot: growth keeps one, so the counts are broken
        *outInsert = insert;
        return home;
    }

    Entry* fSlots;               // fCapacity slots
    int32_t fCapacity;           // a value of GDictUtil::GetAllocation (0 without slots: made so or moved from)
    uint64_t fReciprocal;        // GDictUtil::GetReciprocal(fCapacity); 0 without slots
    int32_t fCount;              // used slots
    mutable int32_t fIterations; // iterations running over the dictionary
};

// One iteration over a dictionary: visits the used slots in slot order. The
// dictionary's iteration count is raised for the iterator's lifetime (also
// when an exception ends the loop). Removing entries during the iteration is
// safe (no entry moves); an entry set meanwhile may or may not be visited, and
// a growth reorders the slots.
//     GDictIterator<int32_t, GString> it(dict);
//     while (it.Next())
//         Use(it.GetKey(), it.GetValue());
template <class DictT>
class GDictIteratorT {
public:
    typedef typename std::remove_const<DictT>::type DictType;
    typedef typename DictType::KeyType KeyType;
    typedef typename std::conditional<std::is_const<DictT>::value, const typename DictType::ValueType,
                                      typename DictType::ValueType>::type ValueType;

    explicit GDictIteratorT(DictT& inDict) : fDict(&inDict), fSlot(-1) { ++fDict->fIterations; }
    ~GDictIteratorT() { --fDict->fIterations; }
    GDictIteratorT(const GDictIteratorT&) = delete;
    GDictIteratorT& operator=(const GDictIteratorT&) = delete;

    // Steps to the next used slot; false at the end.
    bool Next()
    {
        const int32_t capacity = fDict->fCapacity;
        while (fSlot < capacity) {
            ++fSlot;
            if (fSlot < capacity && (fDict->fSlots[fSlot].fFlags & DictType::cUsedFlag))
                return true;
        }
        fSlot = capacity;
        return false;
    }

    // The current entry; only after Next returned true.
    const KeyType& GetKey() const { return fDict->GetKeyAt(fSlot); }
    ValueType& GetValue() const { return fDict->GetValueAt(fSlot); }
    int32_t GetSlot() const { return fSlot; }

private:
    DictT* fDict;
    int32_t fSlot;
};

template <class K, class V>
using GDictIterator = GDictIteratorT<GDict<K, V>>;

template <class K, class V>
using GDictConstIterator = GDictIteratorT<const GDict<K, V>>;

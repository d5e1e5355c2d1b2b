// GTable<T>: the framework's growable array. Elements live contiguously in
// storage from GAllocator, freed with its exact size. Iterators registered
// with a table (GTableIterator) stay meaningful while elements are inserted
// and removed during the iteration: subjects notify observers and signals
// deliver to receivers while members attach and detach themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

#include "core/GAllocator.h"

class GBin2TextStream;
class GString;
class GText2BinStream;

// Relocation: moving an element to another place in storage (growing,
// inserting and removing shift elements). A type whose objects may be moved
// by copying their bytes, the source then being forgotten without its
// destructor, is "bitwise relocatable": every trivially copyable type, and
// any class that says so with a member
//     static constexpr bool cBitwiseRelocatable = true;
// (buffers, strings and paths hold no pointer into themselves). Other types
// are relocated by move construction and destruction, which must not throw.
// Types that cannot carry the member may specialise GIsBitwiseRelocatable.
template <class T, class = void>
struct GDeclaresBitwiseRelocatable : std::false_type {};

template <class T>
struct GDeclaresBitwiseRelocatable<T, std::void_t<decltype(T::cBitwiseRelocatable)>>
    : std::integral_constant<bool, T::cBitwiseRelocatable> {};

template <class T>
struct GIsBitwiseRelocatable
    : std::integral_constant<bool, std::is_trivially_copyable<T>::value
                                       || GDeclaresBitwiseRelocatable<T>::value> {};

// Storage helpers shared by the containers.
class GContainerSupport {
public:
    // The byte size of inCount elements of inElementSize bytes, as the
    // allocator takes it (32 bits). Throws GMemoryException when the size does
    // not fit: such a block can never be allocated.
    static uint32_t GetByteSize(int32_t inCount, std::size_t inElementSize);

    // Storage for inCount elements from GAllocator; Free gives it back with the
    // same size. Free of a null block does nothing.
    static void* Allocate(int32_t inCount, std::size_t inElementSize);
    static void Free(void* inBlock, int32_t inCount, std::size_t inElementSize);

    // The capacity after doubling (2 from 0); GMemoryException when the count
    // no longer fits 32 bits.
    static int32_t GetDoubledCapacity(int32_t inCapacity);

    // Throws GMemoryException for a container that cannot grow any further.
    [[noreturn]] static void ThrowTooLarge();

    // Relocates inCount live elements from inSource to outDest; the ranges may
    // overlap. Afterwards the source places hold no objects. Never throws.
    template <class T>
    static void MoveElements(T* outDest, T* inSource, int32_t inCount) noexcept
    {
        if (inCount <= 0 || outDest == inSource)
            return;
        if constexpr (GIsBitwiseRelocatable<T>::value) {
            std::memmove(static_cast<void*>(outDest), static_cast<const void*>(inSource),
                         static_cast<std::size_t>(inCount) * sizeof(T));
        } else {
            static_assert(std::is_nothrow_move_constructible<T>::value,
                          "container elements need a noexcept move constructor or "
                          "'static constexpr bool cBitwiseRelocatable = true'");
            if (std::less<T*>()(outDest, inSource)) {
                for (int32_t i = 0; i < inCount; ++i) {
                    ::new (static_cast<void*>(outDest + i)) T(std::move(inSource[i]));
                    inSource[i].~T();
                }
            } else {
                for (int32_t i = inCount - 1; i >= 0; --i) {
                    ::new (static_cast<void*>(outDest + i)) T(std::move(inSource[i]));
                    inSource[i].~T();
                }
            }
        }
    }

    // Destroys inCount elements, the last first.
    template <class T>
    static void DestroyElements(T* ioElements, int32_t inCount) noexcept
    {
        if constexpr (!std::is_trivially_destructible<T>::value) {
            for (int32_t i = inCount - 1; i >= 0; --i)
                ioElements[i].~T();
        }
    }
};

// Owns one GAllocator block until released; frees it with its size when an
// exception leaves the scope first.
class GContainerBlock {
public:
    GContainerBlock(int32_t inCount, std::size_t inElementSize)
        : fBlock(GContainerSupport::Allocate(inCount, inElementSize)),
          fCount(inCount),
          fElementSize(inElementSize)
    {
    }
    ~GContainerBlock() { GContainerSupport::Free(fBlock, fCount, fElementSize); }
    GContainerBlock(const GContainerBlock&) = delete;
    GContainerBlock& operator=(const GContainerBlock&) = delete;

    void* Get() const { return fBlock; }
    void* Release()
    {
        void* block = fBlock;
        fBlock = nullptr;
        return block;
    }

private:
    void* fBlock;
    int32_t fCount;
    std::size_t fElementSize;
};

class GTableIterator;

// The untyped part of every table: storage, capacity, count and the list of
// registered iterators, with the rules that keep those iterators in step.
class GTableBase {
public:
    int32_t GetCount() const { return fCount; }
    int32_t GetCapacity() const { return fCapacity; }
    bool IsEmpty() const { return fCount == 0; }
    bool HasIterators() const { return fIterators != nullptr; }

protected:
    GTableBase() : fData(nullptr), fCapacity(0), fCount(0), fIterators(nullptr) {}
    // Detaches every iterator still registered (index -1, state 1). The derived
    // table has destroyed the elements and freed the storage by then.
    ~GTableBase();
    GTableBase(const GTableBase&) = delete;
    GTableBase& operator=(const GTableBase&) = delete;

    // inCount elements were inserted at inIndex.
    void AdjustIteratorsForInsert(int32_t inCount, int32_t inIndex);
    // inCount elements were removed from inIndex on.
    void AdjustIteratorsForRemove(int32_t inCount, int32_t inIndex);

    void* fData;                          // storage for fCapacity elements, null before the first growth
    int32_t fCapacity;                    // element places allocated
    int32_t fCount;                       // elements in use: the first fCount places
    mutable GTableIterator* fIterators;   // head of the live iterators' list

    friend class GTableIterator;
};

// One running iteration over a table, usually on the stack. It registers
// itself with the table for its lifetime; the table moves it as elements are
// inserted and removed, and detaches it when the table is destroyed first.
//     GTableIterator it(table);
//     while (it.Next())
//         Use(table[it.GetIndex()]);
class GTableIterator {
public:
    enum State {
        cNormal = 0,    // the index is the current element (-1 before the start, count after the end)
        cDetached = 1,  // the table was destroyed; the iterator touches it no more
        cRemoved = 2    // the current element was removed; the next step yields the one that followed it
    };

    // Forward iterators start before the first element (index -1); reverse
    // ones after the last (index count), so the first step yields the last.
    explicit GTableIterator(const GTableBase& inTable, bool inReverse = false);
    ~GTableIterator();
    GTableIterator(const GTableIterator&) = delete;
    GTableIterator& operator=(const GTableIterator&) = delete;

    // Steps to the next element: true when there is one (at GetIndex()).
    bool Next();

    int32_t GetIndex() const { return fIndex; }
    int32_t GetState() const { return fState; }
    bool IsReverse() const { return fReverse; }
    bool IsDetached() const { return fState == cDetached; }

private:
    friend class GTableBase;
    template <class T>
    friend class GTable;

    const GTableBase* fTable;
    bool fReverse;
    int32_t fIndex;
    int32_t fState;
    GTableIterator* fNext;  // next iterator registered with the same table
};

template <class T>
class GTable : public GTableBase {
public:
    typedef T ElementType;

    GTable() = default;

    // An independent table with copies of the elements (capacity = count) and
    // no registered iterators.
    GTable(const GTable& inOther) : GTableBase()
    {
        if (inOther.fCount > 0) {
            GContainerBlock block(inOther.fCount, sizeof(T));
            T* data = static_cast<T*>(block.Get());
            CopyConstruct(data, inOther.GetData(), inOther.fCount);
            fData = block.Release();
            fCapacity = inOther.fCount;
            fCount = inOther.fCount;
        }
    }

    // Takes the other table's storage; the other table becomes empty and its
    // iterators follow as for the removal of all its elements.
    GTable(GTable&& ioOther) noexcept : GTableBase() { TakeStorage(ioOther); }

    // The elements are replaced by copies of the other table's; registered
    // iterators follow as for the removal of all elements and the insertion
    // of the new ones. Nothing changes when a copy fails.
    GTable& operator=(const GTable& inOther)
    {
        if (this != &inOther) {
            GTable copy(inOther);
            ReplaceWith(copy);
        }
        return *this;
    }

    GTable& operator=(GTable&& ioOther) noexcept
    {
        if (this != &ioOther)
            ReplaceWith(ioOther);
        return *this;
    }

    ~GTable()
    {
        GContainerSupport::DestroyElements(GetData(), fCount);
        fCount = 0;
        GContainerSupport::Free(fData, fCapacity, sizeof(T));
        fData = nullptr;
        fCapacity = 0;
    }

    // Element access: no bounds check, callers pass positions inside the table.
    T& operator[](int32_t inIndex) { return GetData()[inIndex]; }
    const T& operator[](int32_t inIndex) const { return GetData()[inIndex]; }
    T* GetData() { return static_cast<T*>(fData); }
    const T* GetData() const { return static_cast<const T*>(fData); }

    // Copies the element to the end, doubling the capacity (2 from empty) when
    // full. The element may be one of this table's own.
    T& Append(const T& inValue)
    {
        const int32_t index = fCount;
        if (fCount == fCapacity) {
            const int32_t capacity = GContainerSupport::GetDoubledCapacity(fCapacity);
            GContainerBlock block(capacity, sizeof(T));
            ::new (static_cast<T*>(block.Get()) + index) T(inValue);
            InstallStorage(block, capacity, index, 1);
        } else {
            ::new (static_cast<void*>(GetData() + index)) T(inValue);
        }
        ++fCount;
        AdjustIteratorsForInsert(1, index);
        return GetData()[index];
    }

    // Copies inCount elements to the end. Without live iterators the storage
    // grows at most once, to max(2 x capacity, needed); with live iterators
    // the elements are appended one at a time. Nothing changes when a copy
    // fails (without live iterators; with them, the elements copied so far
    // stay).
    void Append(const T* inArray, int32_t inCount)
    {
        if (inCount <= 0)
            return;
        if (fIterators != nullptr) {
            if (Overlaps(inArray, inCount)) {
                // Growing would free the source: append from a copy.
                GTable copy;
                copy.Append(inArray, inCount);
                Append(copy.GetData(), inCount);
                return;
            }
            for (int32_t i = 0; i < inCount; ++i)
                Append(inArray[i]);
            return;
        }
        const int64_t needed = static_cast<int64_t>(fCount) + inCount;
        if (needed > INT32_MAX)
            GContainerSupport::ThrowTooLarge();
        const int32_t oldCount = fCount;
        if (needed > fCapacity) {
            int64_t capacity = 2 * static_cast<int64_t>(fCapacity);
            if (capacity < needed || capacity > INT32_MAX)
                capacity = needed;
            GContainerBlock block(static_cast<int32_t>(capacity), sizeof(T));
            // The new elements are copied before the old storage goes: the
            // source may lie inside it.
            CopyConstruct(static_cast<T*>(block.Get()) + oldCount, inArray, inCount);
            InstallStorage(block, static_cast<int32_t>(capacity), oldCount, inCount);
        } else {
            CopyConstruct(GetData() + oldCount, inArray, inCount);
        }
        fCount = static_cast<int32_t>(needed);
    }

    void Append(const GTable& inOther) { Append(inOther.GetData(), inOther.fCount); }

    // Copies the element to inIndex (0 .. count), moving the following
    // elements up; grows as Append. Returns the new element. The element may be
    // one of this table's own.
    T& Insert(int32_t inIndex, const T& inValue)
    {
        if (fCount == fCapacity) {
            const int32_t capacity = GContainerSupport::GetDoubledCapacity(fCapacity);
            GContainerBlock block(capacity, sizeof(T));
            ::new (static_cast<T*>(block.Get()) + inIndex) T(inValue);
            InstallStorage(block, capacity, inIndex, 1);
        } else {
            // Copy first: a failing copy leaves the table as it was, and the
            // value may be an element that the shift moves.
            T* data = GetData();
            if constexpr (GIsBitwiseRelocatable<T>::value) {
                alignas(T) unsigned char place[sizeof(T)];
                ::new (static_cast<void*>(place)) T(inValue);
                GContainerSupport::MoveElements(data + inIndex + 1, data + inIndex, fCount - inIndex);
                std::memcpy(static_cast<void*>(data + inIndex), place, sizeof(T));
            } else {
                T copy(inValue);
                GContainerSupport::MoveElements(data + inIndex + 1, data + inIndex, fCount - inIndex);
                ::new (static_cast<void*>(data + inIndex)) T(std::move(copy));
            }
        }
        ++fCount;
        AdjustIteratorsForInsert(1, inIndex);
        return GetData()[inIndex];
    }

    // The index of an element equal to inValue, or -1. The elements under live
    // iterators are tried first (an observer detaching itself during a
    // notification is found at once), then the table from the start.
    int32_t Find(const T& inValue) const
    {
        const T* data = GetData();
        for (const GTableIterator* it = fIterators; it != nullptr; it = it->fNext) {
            if (it->fState == GTableIterator::cNormal && it->fIndex >= 0 && it->fIndex < fCount
                && data[it->fIndex] == inValue)
                return it->fIndex;
        }
        for (int32_t i = 0; i < fCount; ++i) {
            if (data[i] == inValue)
                return i;
        }
        return -1;
    }

    // Appends the value unless Find finds it; returns its index either way.
    int32_t AddUnique(const T& inValue)
    {
        const int32_t index = Find(inValue);
        if (index >= 0)
            return index;
        Append(inValue);
        return fCount - 1;
    }

    // Destroys the element at inIndex and moves the following ones down.
    void RemoveAt(int32_t inIndex)
    {
        T* data = GetData();
        data[inIndex].~T();
        GContainerSupport::MoveElements(data + inIndex, data + inIndex + 1, fCount - inIndex - 1);
        --fCount;
        AdjustIteratorsForRemove(1, inIndex);
    }

    // Removes the element Find finds; false when there is none.
    bool Remove(const T& inValue)
    {
        const int32_t index = Find(inValue);
        if (index < 0)
            return false;
        RemoveAt(index);
        return true;
    }

    // Destroys all elements (the last first); the storage is kept.
    void RemoveAll()
    {
        const int32_t removed = fCount;
        GContainerSupport::DestroyElements(GetData(), fCount);
        fCount = 0;
        AdjustIteratorsForRemove(removed, 0);
    }

    // Grows (reserving exactly, new elements value-initialised: zero for plain
    // values) or shrinks (destroying from the last down to inCount) to
    // inCount elements. A negative count counts as 0.
    void SetCount(int32_t inCount)
    {
        if (inCount < 0)
            inCount = 0;
        const int32_t oldCount = fCount;
        if (inCount > oldCount) {
            Reserve(inCount);
            T* data = GetData();
            int32_t made = oldCount;
            try {
                for (; made < inCount; ++made)
                    ::new (static_cast<void*>(data + made)) T();
            } catch (...) {
                GContainerSupport::DestroyElements(data + oldCount, made - oldCount);
                throw;
            }
            fCount = inCount;
            AdjustIteratorsForInsert(inCount - oldCount, oldCount);
        } else if (inCount < oldCount) {
            GContainerSupport::DestroyElements(GetData() + inCount, oldCount - inCount);
            fCount = inCount;
            AdjustIteratorsForRemove(oldCount - inCount, inCount);
        }
    }

    // ---- The table text form ("#BEGINTABLE" ... "#ENDTABLE") ----------------
    // Defined in io/GDictText.cpp for GTable<GString>: one quoted string with
    // backslash escapes per line.

    // Empties the table, then reads a table block from the text reader: the
    // strings of the lines that begin with a quoted string, up to the first
    // line that does not ("#ENDTABLE", an empty line, anything else). Text
    // that is not a table block leaves the table empty.
    void ReadText(GBin2TextStream& ioReader);
    // Reads a table block held in a string (a leading U+FEFF is skipped).
    void ReadFromString(const GString& inText);
    // Writes "#BEGINTABLE", one line per string in table order, "#ENDTABLE",
    // each ended by the platform line end, onto the text writer.
    void WriteText(GText2BinStream& ioWriter) const;
    // The same block as UTF-16 text that begins with U+FEFF (the form kept on
    // the clipboard and inside preference values).
    void WriteText(GString& outText) const;

    // Makes room for inCapacity elements, allocating exactly that many places;
    // never shrinks.
    void Reserve(int32_t inCapacity)
    {
        if (fCapacity >= inCapacity)
            return;
        GContainerBlock block(inCapacity, sizeof(T));
        InstallStorage(block, inCapacity, fCount, 0);
    }

private:
    static void CopyConstruct(T* outDest, const T* inSource, int32_t inCount)
    {
        int32_t made = 0;
        try {
            for (; made < inCount; ++made)
                ::new (static_cast<void*>(outDest + made)) T(inSource[made]);
        } catch (...) {
            GContainerSupport::DestroyElements(outDest, made);
            throw;
        }
    }

    bool Overlaps(const T* inArray, int32_t inCount) const
    {
        const T* data = GetData();
        if (data == nullptr)
            return false;
        std::less<const T*> less;
        return less(inArray, data + fCapacity) && less(data, inArray + inCount);
    }

    // Relocates the elements into the new block, leaving inGapCount places at
    // inGapIndex (already filled by the caller), frees the old storage with its
    // size and takes the block.
    void InstallStorage(GContainerBlock& ioBlock, int32_t inCapacity, int32_t inGapIndex, int32_t inGapCount) noexcept
    {
        T* data = static_cast<T*>(ioBlock.Get());
        T* old = GetData();
        GContainerSupport::MoveElements(data, old, inGapIndex);
        GContainerSupport::MoveElements(data + inGapIndex + inGapCount, old + inGapIndex, fCount - inGapIndex);
        GContainerSupport::Free(fData, fCapacity, sizeof(T));
        fData = ioBlock.Release();
        fCapacity = inCapacity;
    }

    // This table is empty and has no storage; takes the other's storage.
    void TakeStorage(GTable& ioOther) noexcept
    {
        fData = ioOther.fData;
        fCapacity = ioOther.fCapacity;
        fCount = ioOther.fCount;
        const int32_t taken = ioOther.fCount;
        ioOther.fData = nullptr;
        ioOther.fCapacity = 0;
        ioOther.fCount = 0;
        ioOther.AdjustIteratorsForRemove(taken, 0);
    }

    void ReplaceWith(GTable& ioOther) noexcept
    {
        RemoveAll();
        GContainerSupport::Free(fData, fCapacity, sizeof(T));
        fData = nullptr;
        fCapacity = 0;
        TakeStorage(ioOther);
        AdjustIteratorsForInsert(fCount, 0);
    }
};

// A table iterator that also hands out the current element. T may be const to
// walk a const table.
//     GTableIteratorT<GObserver*> it(fObservers);
//     while (it.Next())
//         it.Current()->Update(this);
template <class T>
class GTableIteratorT : public GTableIterator {
public:
    typedef typename std::conditional<std::is_const<T>::value, const GTable<typename std::remove_const<T>::type>,
                                      GTable<T>>::type TableType;

    explicit GTableIteratorT(TableType& inTable, bool inReverse = false)
        : GTableIterator(inTable, inReverse), fTypedTable(&inTable)
    {
    }

    // The current element; only after Next returned true.
    T& Current() const { return (*fTypedTable)[GetIndex()]; }

private:
    TableType* fTypedTable;
};

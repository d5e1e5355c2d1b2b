// GThreadLocalTable<T>: one GTable<T> per thread, keyed by the Windows thread
// id. The lock guards only the dictionary of tables and the pool of spare
// ones; a thread's table itself is read and changed by its own thread alone,
// outside the lock. A later thread that gets the same id reuses the table.
//
// Tables that become empty may be released into a pool of at most five spare
// tables, which the next threads take before new ones are made. The elements
// are never deleted by the table: a table of pointers owns nothing.
#pragma once

#include <cstdint>

#include "core/GDict.h"
#include "core/GTable.h"
#include "platform/GMutexLocker.h"

// The system's id of the calling thread (the key of the tables).
uint32_t GThreadLocalTableThreadID();

template <class T>
class GThreadLocalTable {
public:
    enum { cMaxSpareTables = 5 };

    GThreadLocalTable() = default;
    GThreadLocalTable(const GThreadLocalTable&) = delete;
    GThreadLocalTable& operator=(const GThreadLocalTable&) = delete;

    // Deletes the spare tables and every thread's table (not the elements).
    ~GThreadLocalTable()
    {
        GMutexLocker locker(fLock);
        for (int32_t i = 0; i < fSpareTables.GetCount(); ++i)
            delete fSpareTables[i];
        fSpareTables.RemoveAll();
        {
            GDictIterator<uint32_t, GTable<T>*> it(fTables);
            while (it.Next())
                delete it.GetValue();
        }
        fTables.RemoveAll();
    }

    // The calling thread's table: made (from the pool when it has one) and
    // entered at the first request.
    GTable<T>& GetTable()
    {
        const uint32_t thread = GThreadLocalTableThreadID();
        GMutexLocker locker(fLock);
        if (GTable<T>* const* found = fTables.Find(thread))
            return **found;
        GTable<T>* table = nullptr;
        if (!fSpareTables.IsEmpty()) {
            table = fSpareTables[fSpareTables.GetCount() - 1];
            fSpareTables.RemoveAt(fSpareTables.GetCount() - 1);
        } else {
            table = new GTable<T>;
        }
        try {
            fTables.Set(thread, table);
        } catch (...) {
            delete table;
            throw;
        }
        return *table;
    }

    // The calling thread's table, or null when it has none; nothing is made.
    GTable<T>* FindTable()
    {
        const uint32_t thread = GThreadLocalTableThreadID();
        GMutexLocker locker(fLock);
        GTable<T>* const* found = fTables.Find(thread);
        return found ? *found : nullptr;
    }

    // The number of elements of the calling thread's table; 0 when it has
    // none (nothing is made).
    int32_t GetCount()
    {
        const GTable<T>* table = FindTable();
        return table ? table->GetCount() : 0;
    }

    // Gives the calling thread's table up once it is empty: it leaves the
    // dictionary and goes into the pool, or is deleted when the pool is full.
    // A table that still holds elements, or none at all, is left alone.
    void Release()
    {
        const uint32_t thread = GThreadLocalTableThreadID();
        GMutexLocker locker(fLock);
        GTable<T>* const* found = fTables.Find(thread);
        if (!found || !(*found)->IsEmpty())
            return;
        GTable<T>* table = *found;
        fTables.Remove(thread);
        bool pooled = false;
        if (fSpareTables.GetCount() < cMaxSpareTables) {
            try {
                fSpareTables.Append(table);
                pooled = true;
            } catch (...) {
                // No room to keep it: it is deleted instead.
            }
        }
        if (!pooled)
            delete table;
    }

    // Diagnostics: the threads with a table, and the spare tables.
    int32_t GetThreadCount()
    {
        GMutexLocker locker(fLock);
        return fTables.GetCount();
    }
    int32_t GetSpareTableCount()
    {
        GMutexLocker locker(fLock);
        return fSpareTables.GetCount();
    }

private:
    GMutex fLock;
    // By Windows thread id; tables owned. Without slots until the first
    // thread's table, as such a table is often of static storage.
    GDict<uint32_t, GTable<T>*> fTables{GDictSlots::cOnFirstSet};
    GTable<GTable<T>*> fSpareTables;      // empty tables, owned; at most cMaxSpareTables
};

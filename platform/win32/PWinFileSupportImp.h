// PWinFileSupportImp: the Windows half of the framework's file support
// functions (static members).
#pragma once

#include "core/GTable.h"
#include "platform/GForkBase.h"

class GPathName;

class PWinFileSupportImp {
public:
    // Appends one new fork object per fork of the file, owned by the caller:
    // the main data (empty fork name) first, in every case, then one per
    // named data stream in the order the system lists them, each named as the
    // system reports it (":name:$DATA"). The named forks are listed through
    // the system library's file-information query (looked up at run time in
    // "ntdll.dll"); when that query is missing, the file cannot be opened or
    // the query fails, the list holds the main data alone. Raises nothing but
    // a memory exception.
    static void CreateForks(const GPathName& inFile, GTable<GForkBase<PWinForkImp>*>& outForks);
};

// IDFile: the host's file object, a path in the platform's native
// form; UIDList: a list of object ids in one database; UIDRef: one object
// of a database.
#pragma once

#include <vector>

#include "shim/host/PMString.h"

class IDataBase;

class IDFile {
public:
    IDFile() = default;
    explicit IDFile(const PMString& inPath) : fPath(inPath) {}

    const PMString& GetPath() const { return fPath; }
    // The last component of the path (after the last '\' or '/').
    PMString GetFileName() const;
    bool operator==(const IDFile& inOther) const { return fPath == inOther.fPath; }

private:
    PMString fPath;
};

class FileUtils {
public:
    static PMString SysFileToPMString(const IDFile& inFile) { return inFile.GetPath(); }
};

typedef uint32_t UID;
const UID kInvalidUID = 0;

class UIDList {
public:
    explicit UIDList(IDataBase* inDataBase = nullptr) : fDataBase(inDataBase) {}

    IDataBase* GetDataBase() const { return fDataBase; }
    int32_t Length() const { return static_cast<int32_t>(fUIDs.size()); }
    UID operator[](int32_t inIndex) const { return fUIDs.at(static_cast<size_t>(inIndex)); }
    void Append(UID inUID) { fUIDs.push_back(inUID); }
    void Clear() { fUIDs.clear(); }

private:
    IDataBase* fDataBase;
    std::vector<UID> fUIDs;
};

// An object of a database: the database and the object's id there.
class UIDRef {
public:
    UIDRef() = default;
    UIDRef(IDataBase* inDataBase, UID inUID) : fDataBase(inDataBase), fUID(inUID) {}

    IDataBase* GetDataBase() const { return fDataBase; }
    UID GetUID() const { return fUID; }

private:
    IDataBase* fDataBase = nullptr;
    UID fUID = kInvalidUID;
};

// Loads dynamic libraries, looks up their exported names and releases them.
// A library is the module handle the system gives, held as an opaque void*.
// The operations are protected statics for a platform-neutral loader to call;
// the class holds no data and is never made on its own.
#pragma once

class GPathName;

class PWin32DynamicLibLoaderImp {
protected:
    // Loads the library at the path, handed to the system in the path's API
    // form (long paths carry the "\\?\" prefix); null when the system cannot
    // load it. Nothing is thrown.
    static void* LoadLibrary(const GPathName& inPath);

    // The address of the exported function or variable inName; null when the
    // library has none (or is not a loaded library).
    static void* GetLibraryFunction(void* const& inLibrary, const char* inName);

    // Releases one load: a library stays loaded until every successful
    // LoadLibrary of it has been matched by one FreeLibrary.
    static void FreeLibrary(void* const inLibrary);

    // Protected, not private: a loader that derives from this class must be
    // able to destroy its base.
    virtual ~PWin32DynamicLibLoaderImp();
};

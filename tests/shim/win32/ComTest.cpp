// COM initialisation as a counted per-thread state, and class creation.
#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

#include "shim/Win32ShimSystem.h"

namespace {

TEST(Com, InitialisationCountsPerThreadAndKeepsItsModel)
{
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE), S_FALSE);
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);  // counts nothing
    EXPECT_TRUE(Win32Shim::IsComInitializedOnThisThread());

    // Another thread starts without COM and chooses its own model.
    HRESULT other = E_FAIL;
    bool otherSawCom = true;
    std::thread([&] {
        otherSawCom = Win32Shim::IsComInitializedOnThisThread();
        other = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        CoUninitialize();
    }).join();
    EXPECT_FALSE(otherSawCom);
    EXPECT_EQ(other, S_OK);

    CoUninitialize();
    CoUninitialize();
    EXPECT_TRUE(Win32Shim::IsComInitializedOnThisThread());
    CoUninitialize();
    EXPECT_FALSE(Win32Shim::IsComInitializedOnThisThread());
    CoUninitialize();  // one too many changes nothing
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    CoUninitialize();

    EXPECT_EQ(CoInitializeEx(reinterpret_cast<LPVOID>(1), COINIT_MULTITHREADED), E_INVALIDARG);
    EXPECT_EQ(CoInitializeEx(nullptr, 0x100), E_INVALIDARG);
}

struct Counter final : IUnknown {
    ULONG fCount = 1;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid != IID_IUnknown) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        *ppv = this;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++fCount; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG count = --fCount;
        if (count == 0)
            delete this;
        return count;
    }
};

const CLSID cCounterClass = {0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};

HRESULT MakeCounter(REFIID riid, void** ppv)
{
    Counter* counter = new Counter;
    const HRESULT result = counter->QueryInterface(riid, ppv);
    counter->Release();
    return result;
}

TEST(Com, CreatesOnlyRegisteredClassesOnInitialisedThreads)
{
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(cCounterClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
              CO_E_NOTINITIALIZED);
    EXPECT_EQ(object, nullptr);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(CoCreateInstance(cCounterClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
              REGDB_E_CLASSNOTREG);
    Win32Shim::RegisterComClass(cCounterClass, MakeCounter);
    ASSERT_EQ(CoCreateInstance(cCounterClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object), S_OK);
    EXPECT_EQ(static_cast<IUnknown*>(object)->Release(), 0u);
    const IID other = {1, 2, 3, {4}};
    EXPECT_EQ(CoCreateInstance(cCounterClass, nullptr, CLSCTX_INPROC_SERVER, other, &object), E_NOINTERFACE);
    Win32Shim::RegisterComClass(cCounterClass, nullptr);
    EXPECT_EQ(CoCreateInstance(cCounterClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
              REGDB_E_CLASSNOTREG);
    CoUninitialize();
}

TEST(Com, HresultsOfWindowsErrors)
{
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), static_cast<HRESULT>(0x80070002));
    EXPECT_EQ(HRESULT_FROM_WIN32(0), S_OK);
    EXPECT_EQ(HRESULT_FACILITY(E_INVALIDARG), FACILITY_WIN32);
    EXPECT_EQ(HRESULT_CODE(E_ACCESSDENIED), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(FAILED(RPC_E_CHANGED_MODE));
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
}

}  // namespace

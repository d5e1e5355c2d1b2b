// The Windows layer's registry: a value written (the registry's file written
// beside the old one, flushed to the disk, renamed over it and its folder
// flushed) beside a value read (from the tree the process holds), in a
// Windows root of the program's own below the system's temporary folder, so
// on that folder's disk.
#include <benchmark/benchmark.h>

#include <windows.h>

#include <cstdlib>

#include "tests/support/TestRoot.h"

namespace {
namespace RegistryBenchLocal {

// The key the benchmarks use, made with the root at the first use; the root
// goes as the process ends.
HKEY BenchKey()
{
    static const HKEY sKey = [] {
        GTestSupport::InstallPrivateRoot();
        std::atexit(GTestSupport::RemovePrivateRoot);
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\RegistryBench", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr) != ERROR_SUCCESS)
            return HKEY(nullptr);
        const DWORD value = 0;
        RegSetValueExW(key, u"Counter", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
        return key;
    }();
    return sKey;
}

void WriteValue(benchmark::State& ioState)
{
    const HKEY key = BenchKey();
    DWORD value = 0;
    for (auto _ : ioState) {
        ++value;
        if (!key || RegSetValueExW(key, u"Counter", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                   sizeof(value)) != ERROR_SUCCESS) {
            ioState.SkipWithError("the registry refused the write");
            return;
        }
    }
}

void ReadValue(benchmark::State& ioState)
{
    const HKEY key = BenchKey();
    for (auto _ : ioState) {
        DWORD value = 0;
        DWORD size = sizeof(value);
        if (!key || RegQueryValueExW(key, u"Counter", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) !=
                        ERROR_SUCCESS) {
            ioState.SkipWithError("the registry refused the read");
            return;
        }
        benchmark::DoNotOptimize(value);
    }
}

}  // namespace RegistryBenchLocal
}  // namespace

BENCHMARK(RegistryBenchLocal::WriteValue)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RegistryBenchLocal::ReadValue)->Unit(benchmark::kMicrosecond);

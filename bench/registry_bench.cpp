// The Windows layer's registry: a value written (the registry's file written
// beside the old one, flushed to the disk, renamed over it and its folder
// flushed) beside a value read (from the tree the process holds), and a
// value read from a hive of 2,000 keys whose file another process changed
// (the whole file read and checked again), in a Windows root of the
// program's own below the system's temporary folder, so on that folder's
// disk.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "shim/Win32Shim.h"
#include "shim/Win32ShimSystem.h"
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

// The user's hive with 2,000 more keys below the benchmarks' key, each with
// a value, written as the registry writes its file; the file's path, empty
// when it could not be made.
std::string LargeHive()
{
    static const std::string sPath = []() -> std::string {
        if (!BenchKey())
            return std::string();
        const std::string path = Win32Shim::RegistryHiveFile(true);
        std::ifstream in(path, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t next = text.find("\nN\t");
        const size_t end = next == std::string::npos ? next : text.find('\n', next + 1);
        if (end == std::string::npos)
            return std::string();
        const unsigned long long first = std::stoull(text.substr(next + 3, end - next - 3));
        const std::string parent = "USER\\" + Win32Shim::GetSettings().UserName + "\\Software\\RegistryBench";
        std::string keys;
        for (unsigned long long i = 0; i < 2000; ++i)
            keys += "K\t" + std::to_string(first + i) + "\t0\t" + parent + "\\Key" + std::to_string(i) +
                    "\t\nV\t1\ts:Text of the value " + std::to_string(i) + "\tName\n";
        text = text.substr(0, next) + "\nN\t" + std::to_string(first + 2000) + text.substr(end) + keys;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
        return out ? path : std::string();
    }();
    return sPath;
}

void ReadChangedValue(benchmark::State& ioState)
{
    const HKEY key = BenchKey();
    const std::string path = LargeHive();
    for (auto _ : ioState) {
        // New times: the process reads the file again at its next call.
        DWORD value = 0;
        DWORD size = sizeof(value);
        if (path.empty() || utimensat(AT_FDCWD, path.c_str(), nullptr, 0) != 0 ||
            RegQueryValueExW(key, u"Counter", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) !=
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
BENCHMARK(RegistryBenchLocal::ReadChangedValue)->Unit(benchmark::kMicrosecond);

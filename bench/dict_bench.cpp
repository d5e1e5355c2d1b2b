// Speed of the framework's containers: dictionary inserts, lookups and
// removals (integer and hashed class keys), table appends and the iteration
// with detaching members that subjects and signals run.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/GDict.h"
#include "core/GTable.h"

namespace {

// A class key with its own hash, as byte-string keys have.
class BenchKey {
public:
    static constexpr bool cBitwiseRelocatable = true;
    explicit BenchKey(uint32_t inValue) : fValue(inValue) {}
    uint32_t GetHash() const { return fValue * 2654435761u; }
    bool operator==(const BenchKey& inOther) const { return fValue == inOther.fValue; }

private:
    uint32_t fValue;
};

void BM_DictSetIntegers(benchmark::State& state)
{
    const int32_t count = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        GDict<int32_t, int32_t> dict;
        for (int32_t key = 0; key < count; ++key)
            dict.Set(key * 7919, key);
        benchmark::DoNotOptimize(dict.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_DictSetIntegers)->Arg(1000)->Arg(100000);

void BM_DictFindIntegers(benchmark::State& state)
{
    const int32_t count = static_cast<int32_t>(state.range(0));
    GDict<int32_t, int32_t> dict;
    for (int32_t key = 0; key < count; ++key)
        dict.Set(key * 7919, key);
    int32_t key = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dict.Find(key * 7919));
        benchmark::DoNotOptimize(dict.Find(key * 7919 + 1));  // absent
        key = key + 1 == count ? 0 : key + 1;
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_DictFindIntegers)->Arg(1000)->Arg(100000);

void BM_DictFindHashedKeys(benchmark::State& state)
{
    const uint32_t count = static_cast<uint32_t>(state.range(0));
    GDict<BenchKey, int32_t> dict;
    for (uint32_t value = 0; value < count; ++value)
        dict.Set(BenchKey(value), 1);
    uint32_t value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dict.Find(BenchKey(value)));
        value = value + 1 == count ? 0 : value + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DictFindHashedKeys)->Arg(1000)->Arg(100000);

// Removal leaves no marker: a dictionary under constant churn keeps its size.
void BM_DictRemoveAndSetChurn(benchmark::State& state)
{
    const int32_t count = static_cast<int32_t>(state.range(0));
    GDict<int32_t, int32_t> dict;
    for (int32_t key = 0; key < count; ++key)
        dict.Set(key, key);
    int32_t next = count;
    for (auto _ : state) {
        dict.Remove(next - count);
        dict.Set(next, next);
        ++next;
    }
    state.counters["slots"] = dict.GetCapacity();
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_DictRemoveAndSetChurn)->Arg(1000)->Arg(100000);

void BM_TableAppend(benchmark::State& state)
{
    const int32_t count = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        GTable<int32_t> table;
        for (int32_t i = 0; i < count; ++i)
            table.Append(i);
        benchmark::DoNotOptimize(table.GetData());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_TableAppend)->Arg(100)->Arg(100000);

// A notification loop: every member is visited through a live iterator and
// every tenth detaches itself (found at the iterator's position first) and
// attaches again at the end.
void BM_TableIterateWithDetaching(benchmark::State& state)
{
    const int32_t count = static_cast<int32_t>(state.range(0));
    GTable<void*> members;
    for (int32_t i = 0; i < count; ++i)
        members.Append(reinterpret_cast<void*>(static_cast<uintptr_t>(i + 1)));
    for (auto _ : state) {
        int32_t visited = 0;
        GTableIteratorT<void*> it(members);
        while (it.Next() && visited < count) {
            void* member = it.Current();
            if (++visited % 10 == 0) {
                members.Remove(member);
                members.Append(member);
            }
        }
        benchmark::DoNotOptimize(visited);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_TableIterateWithDetaching)->Arg(100)->Arg(10000);

}  // namespace

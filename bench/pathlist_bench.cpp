// Writing a path list for drag and drop or the clipboard: the whole
// conversion of 1,000 to 40,000 distinct paths into MIME data (meant to stay
// under 100 ms at 40,000, since it runs on the user-interface thread while
// the user drags), beside the plain alternative of dropping duplicates with
// a linear search of the texts kept so far, which grows with the square of
// the count.
#include <benchmark/benchmark.h>

#include <QMimeData>

#include <malloc.h>

#include <memory>

#include "core/GBasicFrameworkCoreLayer.h"
#include "core/GString.h"
#include "core/GTable.h"
#include "platform/GPathName.h"
#include "ui/GQUIPathListSupport.h"

namespace {

// The heap of a running application: glibc's thresholds fixed at the top of
// the range it adapts them within, so that the megabytes of each conversion
// are not mapped afresh, and faulted in page by page, in every iteration.
const bool sSteadyHeap = [] {
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    return true;
}();

// Distinct paths in a few folders, as a selection in a file list gives them.
GTable<GPathName> MakePaths(int64_t inCount)
{
    static const bool sStarted = [] {
        GBasicFrameworkCoreLayer::Initialize();
        return true;
    }();
    (void)sStarted;
    GTable<GPathName> paths;
    for (int64_t i = 0; i < inCount; ++i) {
        GPathName path;
        path.SetCrossPlatformString(GString("C:/Jobs/Folder ") + GString(i % 50) + GString("/Page ") + GString(i) +
                                    GString(".pdf"));
        paths.Append(path);
    }
    return paths;
}

void PathListToMimeData(benchmark::State& ioState)
{
    const GTable<GPathName> paths = MakePaths(ioState.range(0));
    for (auto _ : ioState) {
        std::unique_ptr<QMimeData> data(GQUISupport::PathListToMimeData(paths));
        benchmark::DoNotOptimize(data.get());
    }
    ioState.SetItemsProcessed(ioState.iterations() * ioState.range(0));
}
BENCHMARK(PathListToMimeData)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

// The alternative's part that differs: the distinct texts found by a linear
// search of those kept so far.
void LinearSearchForDistinctTexts(benchmark::State& ioState)
{
    const GTable<GPathName> paths = MakePaths(ioState.range(0));
    for (auto _ : ioState) {
        GTable<GString> texts;
        for (int32_t i = 0; i < paths.GetCount(); ++i)
            texts.AddUnique(paths[i].GetCrossPlatformString());
        benchmark::DoNotOptimize(texts.GetCount());
    }
    ioState.SetItemsProcessed(ioState.iterations() * ioState.range(0));
}
BENCHMARK(LinearSearchForDistinctTexts)->Arg(1000)->Arg(10000)->Arg(40000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

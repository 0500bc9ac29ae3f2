// The cache walk inserts every folder's rows at the top of the list. These figures show that filling the
// command line tool's list that way grows linearly with the number of rows, whether the rows come in many
// small folders or in one large one.
#include <string>

#include <benchmark/benchmark.h>

#include "cache/FlashFileRows.h"

namespace corvelle {
namespace {

void fill(benchmark::State& state, int rowsPerFolder) {
    const auto rows = static_cast<int>(state.range(0));
    const std::string name = "movie0000.swf";
    const std::string path = "/home/user/.cache/folder/sub/movie0000.swf";
    for (auto _ : state) {
        FlashFileRows list;
        for (int done = 0; done < rows;) {
            for (int k = 0; k < rowsPerFolder && done < rows; ++k, ++done) {
                list.insertRow(k);
                list.setRowText(k, 0, name);
                list.setRowText(k, 1, "12345");
                list.setRowText(k, 2, path);
            }
        }
        benchmark::DoNotOptimize(list.rowCount());
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_RowsInFoldersOfTen(benchmark::State& state) {
    fill(state, 10);
}
void BM_RowsInOneFolder(benchmark::State& state) {
    fill(state, 1 << 30);
}

BENCHMARK(BM_RowsInFoldersOfTen)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity();
BENCHMARK(BM_RowsInOneFolder)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity();

}  // namespace
}  // namespace corvelle

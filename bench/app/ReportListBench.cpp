// The report list with many rows: inserting them at the top one by one (as the scan job does) or in one
// batch, inserting one row per turn of the event loop into a list on screen, walking the selection, and
// deleting every row. The time per row should not grow with the list.
#include <memory>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QItemSelectionModel>

#include "controls/ListCtrl.h"

namespace corvelle {
namespace {

std::unique_ptr<CListCtrl> makeList(bool shown) {
    auto list = std::make_unique<CListCtrl>();
    list->resize(480, 320);
    list->InsertColumn(0, QStringLiteral("Status"), LVCFMT_LEFT, 60);
    list->InsertColumn(1, QStringLiteral("File Name"), LVCFMT_LEFT, 320);
    list->SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    if (shown) {
        list->show();
        QApplication::processEvents();
    }
    return list;
}

void fill(CListCtrl& list, int rows) {
    for (int row = 0; row < rows; ++row) {
        list.InsertItem(0, QStringLiteral("New"));
        list.SetItemText(0, 1, QStringLiteral("movie%1.swf").arg(row));
    }
}

void BM_InsertAtTop(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        auto list = makeList(true);
        fill(*list, rows);
        QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_InsertAtTop)->Arg(2000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_InsertBatchAtTop(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    QList<QStringList> batch;
    for (int row = 0; row < rows; ++row) {
        batch.append({QStringLiteral("New"), QStringLiteral("movie%1.swf").arg(row)});
    }
    for (auto _ : state) {
        auto list = makeList(true);
        list->insertItems(0, batch);
        QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_InsertBatchAtTop)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

// One row per turn of the event loop into a list already holding range(0) rows: the view relays out and
// repaints at every turn, which must not cost more for a longer list.
void BM_InsertOnePerTurn(benchmark::State& state) {
    auto list = makeList(true);
    fill(*list, static_cast<int>(state.range(0)));
    QApplication::processEvents();
    for (auto _ : state) {
        list->InsertItem(0, QStringLiteral("New"));
        list->SetItemText(0, 1, QStringLiteral("movie.swf"));
        QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InsertOnePerTurn)->Arg(100)->Arg(20000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_WalkSelection(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    auto list = makeList(false);
    fill(*list, rows);
    QItemSelection every;
    for (int row = 0; row < rows; row += 2) {
        every.select(list->model()->index(row, 0), list->model()->index(row, 1));
    }
    list->selectionModel()->select(every, QItemSelectionModel::ClearAndSelect);
    for (auto _ : state) {
        int found = 0;
        const int count = list->GetSelectedCount();
        for (int row = -1, step = 0; step < count; ++step) {
            row = list->nextSelected(row);
            found += row >= 0 ? 1 : 0;
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["selected"] = rows / 2;
}
BENCHMARK(BM_WalkSelection)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_DeleteAll(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto list = makeList(true);
        fill(*list, rows);
        QApplication::processEvents();
        state.ResumeTiming();
        list->DeleteAllItems();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_DeleteAll)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvelle

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// SPDX-License-Identifier: Apache-2.0
// How the display tree build grows with the number of mirror paths. The records are made in
// memory, so the figures are the tree's own work (no file attributes are read).
#include "core/tree/NUTree.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using quillane::core::NUTree;
using quillane::core::NUTreeRecord;

// Paths as a mirror walk gives them: a folder before its contents, about 40 entries per
// folder, three levels deep; names in random order and mixed case.
std::vector<NUTreeRecord> nestedRecords(std::size_t count)
{
    std::mt19937 random(17);
    std::vector<NUTreeRecord> records;
    records.reserve(count);
    auto name = [&](const char *stem) {
        std::string text = stem + std::to_string(random() % 1000000);
        if (random() % 2)
            for (char &c : text)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    while (records.size() < count) {
        const std::string top = name("DIR");
        records.push_back({ top + "/", "DIR", "", {}, {}, "", 0, "" });
        for (int i = 0; i < 40 && records.size() < count; ++i) {
            const std::string sub = top + "/" + name("SUB");
            records.push_back({ sub + "/", "DIR", "", {}, {}, "", 0, "" });
            for (int j = 0; j < 40 && records.size() < count; ++j)
                records.push_back(
                    { sub + "/" + name("File"), "TXT", "$0000", 0, 0, "ProDOS", 100, "dnb-wr" });
        }
    }
    return records;
}

// Every path in one folder: the worst case for re-sorting a folder after each addition.
std::vector<NUTreeRecord> flatRecords(std::size_t count)
{
    std::vector<NUTreeRecord> records;
    records.reserve(count);
    std::mt19937 random(23);
    for (std::size_t i = 0; i < count; ++i)
        records.push_back(
            { "F" + std::to_string(random()), "BIN", "$2000", 0, 0, "ProDOS", 10, "dnb-wr" });
    return records;
}

void treeBuild(benchmark::State &state, std::vector<NUTreeRecord> (*make)(std::size_t))
{
    const auto records = make(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto roots = NUTree::buildFromRecords(records);
        benchmark::DoNotOptimize(roots);
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_TreeBuildNested(benchmark::State &state)
{
    treeBuild(state, nestedRecords);
}
void BM_TreeBuildFlat(benchmark::State &state)
{
    treeBuild(state, flatRecords);
}

BENCHMARK(BM_TreeBuildNested)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(300000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);
BENCHMARK(BM_TreeBuildFlat)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(300000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

} // namespace

BENCHMARK_MAIN();

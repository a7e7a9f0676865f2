// SPDX-License-Identifier: Apache-2.0
// Listing disk images: an 800K ProDOS floppy, and 32 MB volumes of 1,250 to 5,000 files in
// nested folders (the time should grow with the number of files, not faster).
#include "core/diskimage/DiskImage.h"
#include "core/diskimage/ProdosVolume.h"
#include "support/DiskImageBuilder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>

namespace {

using quillane::core::DiskImage;
using quillane::test::ProdosImageBuilder;

std::vector<std::uint8_t> volume(std::uint16_t blocks, int files)
{
    ProdosImageBuilder builder("BENCH", blocks);
    // Ten folders of ten, each holding an equal share of the files.
    std::vector<int> folders;
    for (int a = 0; a < 10; ++a) {
        const int top = builder.addFolder(0, "DIR" + std::to_string(a));
        for (int b = 0; b < 10; ++b)
            folders.push_back(builder.addFolder(top, "SUB" + std::to_string(b)));
    }
    for (int i = 0; i < files; ++i) {
        std::vector<std::uint8_t> data(600 + (i % 7) * 300, static_cast<std::uint8_t>(i));
        builder.addFile(folders[static_cast<std::size_t>(i) % folders.size()],
            { "F" + std::to_string(i), 0x06, 0x2000, 0xC3, std::move(data) });
    }
    return builder.build();
}

void listImage(benchmark::State &state, const std::vector<std::uint8_t> &bytes)
{
    std::size_t entries = 0;
    for (auto _ : state) {
        auto image = DiskImage::open(bytes, DiskImage::layoutForDiskRecord(bytes.size()));
        if (!image)
            std::abort();
        entries = image->listing().entries.size();
        benchmark::DoNotOptimize(entries);
    }
    state.counters["entries"] = static_cast<double>(entries);
}

// The directory walk alone, over the bytes where they are.
void listVolume(benchmark::State &state, const std::vector<std::uint8_t> &bytes)
{
    const quillane::core::DiskDevice device(bytes, quillane::core::SectorOrder::ProDOS);
    std::size_t entries = 0;
    for (auto _ : state) {
        entries = quillane::core::ProdosVolume::list(device).entries.size();
        benchmark::DoNotOptimize(entries);
    }
    state.counters["entries"] = static_cast<double>(entries);
}

void BM_Open800K(benchmark::State &state)
{
    static const auto bytes = volume(1600, 150);
    listImage(state, bytes);
}

// Probe and listing with the copy of the image DiskImage keeps (what the window pays).
void BM_Open32MB(benchmark::State &state)
{
    const auto bytes = volume(65535, static_cast<int>(state.range(0)));
    listImage(state, bytes);
}

void BM_Walk32MB(benchmark::State &state)
{
    const auto bytes = volume(65535, static_cast<int>(state.range(0)));
    listVolume(state, bytes);
}

} // namespace

BENCHMARK(BM_Open800K)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open32MB)->Arg(1250)->Arg(2500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Walk32MB)->Arg(1250)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
// QUILLANE_BENCH_WRITE=FOLDER writes the 800K and the 5,000-file volumes there as .po files
// instead, for the command-line comparison.
int main(int argc, char **argv)
{
    if (const char *folder = std::getenv("QUILLANE_BENCH_WRITE")) {
        const std::pair<const char *, std::vector<std::uint8_t>> images[]
            = { { "floppy-800k.po", volume(1600, 150) },
                  { "volume-32mb-5000.po", volume(65535, 5000) } };
        for (const auto &[name, bytes] : images) {
            std::ofstream out(std::string(folder) + "/" + name, std::ios::binary);
            out.write(reinterpret_cast<const char *>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
        }
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

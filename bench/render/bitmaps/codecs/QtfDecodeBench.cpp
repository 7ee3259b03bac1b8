// QTF textures of 1024 x 1024 decoded to pixels: split-plane files (LZMA
// planes and JPEG XR endpoint images) against raw-block files of the same
// blocks (the anchor), with workers off and with 3 workers. The files come
// from the tests' plane writer (random blocks, so the planes barely
// shrink). Bytes per second count the pixels made (4 MiB a decode) in
// wall-clock time.

#include "base/SpinLock.h"
#include "platform/threads/BackgroundThreadManager.h"
#include "render/bitmaps/codecs/QtfTextureDecoder.h"
#include "tests/support/ChildProcess.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <unistd.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The raw and plane files of one format, written once per process.
const Bytes& textureFile(int format, bool planes)
{
    static std::map<int, std::pair<Bytes, Bytes>> files;
    auto found = files.find(format);
    if (found == files.end()) {
        std::filesystem::path folder = std::filesystem::temp_directory_path() / ("qtf-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        qx::test::ToolRun run = qx::test::runShell("/usr/bin/python3 '" QX_QTF_PLANE_WRITER "' '" + folder.string()
                                                   + "' --single " + std::to_string(format) + " 10");
        auto read = [&](const std::string& name) {
            std::ifstream in(folder / name, std::ios::binary);
            return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        };
        std::string suffix = std::to_string(format) + "-single.qtf";
        found = files.emplace(format, std::make_pair(read("raw-" + suffix), read("planes-" + suffix))).first;
        std::filesystem::remove_all(folder);
        if (run.exitCode() != 0 || found->second.first.empty())
            std::fprintf(stderr, "the plane writer failed: %s\n", run.output.c_str());
    }
    return planes ? found->second.second : found->second.first;
}

platform::BackgroundThreadManager* threeWorkers()
{
    static base::SpinLock lock;
    static platform::BackgroundThreadManager pool(lock, 4);   // the last of four stays in reserve
    return &pool;
}

// Arguments: format, target, planes (0/1), workers (0/3).
void DecodeToPixels(benchmark::State& state)
{
    const Bytes& file = textureFile(int(state.range(0)), state.range(2) != 0);
    if (file.empty()) {
        state.SkipWithError("no texture file");
        return;
    }
    for (auto _ : state) {
        render::QtfTextureDecoder decoder(file.data(), uint32_t(file.size()), 46, true);
        if (state.range(3))
            decoder.setWorkers(threeWorkers());
        if (!decoder.parse(int32_t(state.range(1)))) {
            state.SkipWithError("the texture did not decode");
            return;
        }
        benchmark::DoNotOptimize(decoder.output().data());
    }
    state.SetBytesProcessed(state.iterations() * 1024 * 1024 * 4);
}

// ETC1 (format 4, colour and alpha images), DXT5 (format 4), DXT1 (format
// 2, whose index plane is the one that runs as a worker job).
BENCHMARK(DecodeToPixels)
    ->ArgNames({ "format", "target", "planes", "workers" })
    ->ArgsProduct({ { 4 }, { 7, 5 }, { 0, 1 }, { 0, 3 } })
    ->ArgsProduct({ { 2 }, { 5 }, { 0, 1 }, { 0, 3 } })
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

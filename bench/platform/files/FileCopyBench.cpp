// What File.copyTo runs on the disk: the file layer's copy of one 200 MB
// file, in MB/s, against cp(1) copying the same file into the same folder.
// Each round removes the copy first, so both write a new file every time;
// rates are of wall time, since cp runs in a child process.

#include "platform/files/CTFileManager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr size_t kFileBytes = size_t(200) << 20;

class CopyFixture {
public:
    CopyFixture()
    {
        char pattern[] = "/tmp/qx-copybench-XXXXXX";
        m_root = ::mkdtemp(pattern);
        m_files = std::make_unique<platform::CTFileManager>(m_root);
        (void)m_files->createLayout();
        std::ofstream out(source(), std::ios::binary);
        std::vector<char> block(1 << 20);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = char(i * 131 + 7);
        for (size_t written = 0; written < kFileBytes; written += block.size())
            out.write(block.data(), std::streamsize(block.size()));
    }
    ~CopyFixture() { std::filesystem::remove_all(m_root); }

    std::string source() const { return m_root + "/Documents/source.bin"; }
    std::string destination() const { return m_root + "/Documents/copy.bin"; }
    const platform::CTFileManager& files() const { return *m_files; }

private:
    std::string m_root;
    std::unique_ptr<platform::CTFileManager> m_files;
};

CopyFixture& fixture()
{
    static CopyFixture made;
    return made;
}

void report(benchmark::State& state)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileBytes));
}

void BM_CopyTo(benchmark::State& state)
{
    CopyFixture& f = fixture();
    for (auto _ : state) {
        std::filesystem::remove(f.destination());
        if (!f.files().copy(f.source(), f.destination(), false))
            state.SkipWithError("the layer's copy failed");
    }
    report(state);
}

// The anchor.
void BM_Cp(benchmark::State& state)
{
    CopyFixture& f = fixture();
    const std::string command = "cp '" + f.source() + "' '" + f.destination() + "'";
    for (auto _ : state) {
        std::filesystem::remove(f.destination());
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("cp failed");
    }
    report(state);
}

} // namespace

BENCHMARK(BM_CopyTo)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Cp)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

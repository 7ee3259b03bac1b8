// What FileStream's synchronous stream reads and writes, in MB/s, for a
// 200 MB file in 4096-byte and 1 MB calls, against dd(1) with bs=1M
// reading and writing the same file. Each write round makes the file anew
// and ends with the close (which puts the data on the device, as dd's
// conv=fsync does); rates are of wall time, since dd runs in a child
// process.

#include "platform/files/CTFileManager.h"
#include "storage/files/script/SyncFileStream.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace coreplayer;

// Both the stream and the dd benchmarks work on one file in a temporary folder, held by a single
// fixture that lives for the whole process. They build on each other in registration order: the
// synchronous write leaves the file that the synchronous read opens, then dd's write replaces it
// for dd's read. Reordering them, or filtering to a read alone, takes away the file that read
// needs.
constexpr size_t kFileBytes = size_t(200) << 20;

class StreamFixture {
public:
    StreamFixture()
    {
        char pattern[] = "/tmp/qx-streambench-XXXXXX";
        // mkdtemp fills in the X characters of its argument, so the template has to be a writable
        // array and not a string literal.
        m_root = ::mkdtemp(pattern);
        m_files = std::make_unique<platform::CTFileManager>(m_root);
        (void)m_files->createLayout();
        m_block.resize(1 << 20);
        // The cast keeps the low byte: i = 0, 1, 2 give 7, 138, 13. As 131 is odd, the pattern
        // runs through 256 distinct values before it repeats.
        for (size_t i = 0; i < m_block.size(); ++i)
            m_block[i] = uint8_t(i * 131 + 7);
    }
    ~StreamFixture() { std::filesystem::remove_all(m_root); }

    std::string path() const { return m_root + "/Documents/stream.bin"; }
    const platform::CTFileManager& files() const { return *m_files; }
    uint8_t* block() { return m_block.data(); }

    std::unique_ptr<SyncFileStream> open(uint32_t mode)
    {
        auto stream = std::make_unique<SyncFileStream>(nullptr, nullptr, nullptr, mode);
        int32_t error = 0;
        if (!stream->open(files(), path(), error))
            return nullptr;
        return stream;
    }

private:
    std::string m_root;
    std::unique_ptr<platform::CTFileManager> m_files;
    std::vector<uint8_t> m_block;
};

// Built on the first call and destroyed at normal process exit, which is when the folder goes;
// until then files stay for later benchmarks.
StreamFixture& fixture()
{
    static StreamFixture made;
    return made;
}

void report(benchmark::State& state)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileBytes));
}

void BM_SyncWrite(benchmark::State& state)
{
    StreamFixture& f = fixture();
    const uint32_t call = uint32_t(state.range(0));
    for (auto _ : state) {
        auto stream = f.open(filemode::kWriteMode);
        if (!stream) {
            state.SkipWithError("open failed");
            break;
        }
        // The offset walks through the 1 MB block and wraps: with 4096-byte calls it returns to 0
        // after 256 calls, with 1 MB calls it stays 0. The call size must divide 1 MB, or the last
        // call before a wrap would read past the block.
        for (size_t written = 0; written < kFileBytes; written += call)
            stream->write(f.block() + written % (1 << 20), call);
        stream->close();
    }
    report(state);
}
BENCHMARK(BM_SyncWrite)->Arg(4096)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_SyncRead(benchmark::State& state)
{
    StreamFixture& f = fixture();
    const uint32_t call = uint32_t(state.range(0));
    for (auto _ : state) {
        auto stream = f.open(filemode::kReadMode);
        // report() credits 200 MB per round whatever was read, so a shorter file must stop the run
        // here.
        if (!stream || stream->available() < kFileBytes) {
            state.SkipWithError("the file to read is missing");
            break;
        }
        for (size_t read = 0; read < kFileBytes; read += call)
            stream->read(f.block(), call);
        stream->close();
    }
    report(state);
}
BENCHMARK(BM_SyncRead)->Arg(4096)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The anchors.
void BM_DdWrite(benchmark::State& state)
{
    StreamFixture& f = fixture();
    // The count of 1 MB blocks has to match kFileBytes, since report() computes the rate from that
    // constant.
    const std::string command = "dd if=/dev/zero of='" + f.path() + "' bs=1M count=200 conv=fsync status=none";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("dd failed");
    }
    report(state);
}
BENCHMARK(BM_DdWrite)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_DdRead(benchmark::State& state)
{
    StreamFixture& f = fixture();
    const std::string command = "dd if='" + f.path() + "' of=/dev/null bs=1M status=none";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("dd failed");
    }
    report(state);
}
BENCHMARK(BM_DdRead)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace


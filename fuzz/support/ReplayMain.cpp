// The replay driver of a fuzz target outside the fuzz preset: every input
// named on the command line (a folder stands for each regular file in it,
// in name order) goes once through the target's entry point, after the
// target's initialiser when it has one. With no input named, or with
// --fixed first, a few fixed inputs go through it before them: the empty
// one, each byte value once, and 4 KiB of a fixed pseudo-random sequence.
// An input the target aborts or crashes on ends the process on its signal,
// as libFuzzer would report it; a named input that cannot be read, or a
// named folder with no file in it, ends it with status 2. The run's
// temporary files (a harness's sandbox, a movie it writes) go to a folder
// of its own, the TMPDIR it gives the target, which it removes at its end:
// harnesses keep their players for the process, as under libFuzzer, and
// never tear their sandboxes down.

#include <algorithm>
#include <cstdlib>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

void replay(const std::vector<uint8_t>& input)
{
    // A copy of exactly the input's size, so that a read past it is a read past the block.
    std::vector<uint8_t> bytes(input);
    LLVMFuzzerTestOneInput(bytes.empty() ? nullptr : bytes.data(), bytes.size());
}

bool replayFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
        return false;
    }
    replay(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    return true;
}

void replayFixedInputs()
{
    replay({});
    for (int b = 0; b < 256; ++b)
        replay({uint8_t(b)});
    std::vector<uint8_t> noise(4096);
    uint32_t state = 293;
    for (uint8_t& byte : noise) {
        state = state * 1103515245u + 12345u;
        byte = uint8_t(state >> 24);
    }
    replay(noise);
}

// A folder of the run's own below TMPDIR (else /tmp), which becomes TMPDIR.
std::string makeRunFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/qx-replay-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return std::string();
    setenv("TMPDIR", pattern.c_str(), 1);
    return pattern;
}

} // namespace

int main(int argc, char** argv)
{
    static const std::string folder = makeRunFolder();
    std::atexit([] {
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    });
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    int first = 1;
    const bool fixed = argc < 2 || std::string(argv[1]) == "--fixed";
    if (argc >= 2 && std::string(argv[1]) == "--fixed")
        first = 2;
    size_t count = 0;
    if (fixed) {
        replayFixedInputs();
        count = 258;
    }
    for (int i = first; i < argc; ++i) {
        const std::filesystem::path given(argv[i]);
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(given)) {
            for (const auto& entry : std::filesystem::directory_iterator(given))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
            std::sort(files.begin(), files.end());
            // A seed corpus that is not there would replay nothing and pass.
            if (files.empty()) {
                std::fprintf(stderr, "replay: no inputs in %s\n", given.c_str());
                return 2;
            }
        } else {
            files.push_back(given);
        }
        for (const auto& file : files) {
            if (!replayFile(file))
                return 2;
            ++count;
        }
    }
    std::printf("replayed %zu inputs\n", count);
    return 0;
}

/*
 * Drives KeychainItemStore against real files in a sandbox folder that is built afresh for each
 * test. Items go in through setItem and come back through getItem, and between the two the tests
 * read, damage or replace the key and item files on disk. Both calls answer 0 for success and 1
 * for failure, and getItem also answers 0 with an empty optional when there is no such item. One
 * test opens an item file with an independent AES-GCM implementation, which pins the file layout
 * and not just the round trip.
 */
#include "platform/security/KeychainItemStore.h"

#include "base/FaultInjection.h"
#include "tests/platform/files/TempSandbox.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using platform::KeychainItemStore;
namespace fs = std::filesystem;

std::vector<uint8_t> bytesOf(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// A file that cannot be opened reads as an empty string, so callers check the size or the leading
// bytes before relying on the content.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes; }

std::string hex(const std::string& bytes)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    // The unsigned type matters: as a signed char, 0xc3 would be negative and the shift would
    // index before the table. Here it gives 12 and 3, so "c3".
    for (unsigned char c : bytes) {
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
    }
    return out;
}

struct Shell {
    // Stays -1 when the tool could not be started, which a test expecting 0 then sees as a
    // failure.
    int status = -1;
    std::string out;
};

Shell run(const std::string& command)
{
    Shell result;
    FILE* pipe = qx::test::openToolOutput((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return result;
    char chunk[512];
    // Reads until fread returns 0, so output longer than one 512-byte chunk is kept whole, and the
    // pipe is closed only after it is drained.
    while (size_t n = fread(chunk, 1, sizeof chunk, pipe))
        result.out.append(chunk, n);
    result.status = qx::test::closeToolOutput(pipe);
    return result;
}

class KeychainStore : public ::testing::Test {
protected:
    platform::test::TempSandbox sandbox;
    std::string folder() const { return sandbox.path("Library/Keychain"); }
};

TEST_F(KeychainStore, DebianCryptographyOpensAnItemWithTheKeyFileAndTheAccountAsAdditionalData)
{
    KeychainItemStore store(folder());
    const std::string account = "caf\xc3\xa9/r\xc3\xa9sum\xc3\xa9";   // a "/" too: names never become paths
    // The explicit length of 13 keeps the embedded zero byte: 6 letters, the zero, 5 letters and
    // 0xff. Without it the string would end after "secret".
    const std::vector<uint8_t> data = bytesOf(std::string("secret\0bytes\xff", 13));
    ASSERT_EQ(store.setItem(account, data.data(), data.size()), 0);
    const std::string key = readFile(store.keyPath());
    ASSERT_EQ(key.size(), 32u);
    const std::string file = readFile(store.itemPath(account));
    ASSERT_EQ(file.substr(0, 4), "QKI1");
    // Debian's python3 with python3-cryptography.
    const std::string script =
        "import sys; from cryptography.hazmat.primitives.ciphers.aead import AESGCM; "
        "k, f, a = (bytes.fromhex(x) for x in sys.argv[1:4]); "
        "print(AESGCM(k).decrypt(f[4:16], f[16:], a).hex())";
    // Key, file and account travel as hex, so the shell sees only digits and the letters a to f,
    // and no byte of them needs quoting.
    Shell opened = run("/usr/bin/python3 -c '" + script + "' " + hex(key) + " " + hex(file) + " " + hex(account));
    ASSERT_EQ(opened.status, 0) << opened.out;
    EXPECT_EQ(opened.out, hex(std::string(data.begin(), data.end())) + "\n");
    // Another account as the additional data does not verify.
    Shell wrong = run("/usr/bin/python3 -c '" + script + "' " + hex(key) + " " + hex(file) + " " + hex("other"));
    // decrypt raises an exception when the tag does not match, and an uncaught exception makes
    // python3 exit with a non-zero status.
    EXPECT_NE(wrong.status, 0);
}

TEST_F(KeychainStore, AnAlteredOrShortItemFileIsPlatformErrorOneWithNoBytes)
{
    const std::string account = "item";
    const std::vector<uint8_t> data = bytesOf("sixteen bytes!!!");
    KeychainItemStore writer(folder());
    ASSERT_EQ(writer.setItem(account, data.data(), data.size()), 0);
    ASSERT_EQ(writer.setItem("neighbour", data.data(), data.size()), 0);
    const std::string good = readFile(writer.itemPath(account));
    // Magic, nonce, ciphertext and tag. The ciphertext is as long as the 16 data bytes, so the
    // file has 48 bytes; the offsets in the cases below rely on this.
    ASSERT_EQ(good.size(), 4u + 12 + 16 + 16);

    struct Case {
        const char* what;
        std::string file;
    };
    // Changes a single bit of a copy, the smallest damage a check can be asked to notice.
    auto flipped = [&](size_t at) {
        std::string f = good;
        f[at] = char(f[at] ^ 0x01);
        return f;
    };
    // The offsets 0, 9, 19 and 47 each fall in a different part of the file. An empty item would
    // take 4 + 12 + 16 = 32 bytes, so 31 is the longest file that is too short for any item. The
    // neighbour's file is intact and holds the same data, but it was sealed under another account
    // name.
    const std::vector<Case> cases = {
        {"magic byte", flipped(0)},
        {"nonce byte", flipped(4 + 5)},
        {"ciphertext byte", flipped(16 + 3)},
        {"tag byte", flipped(good.size() - 1)},
        {"empty file", std::string()},
        {"header only", good.substr(0, 16)},
        {"one short of an empty item", good.substr(0, 31)},
        {"last byte cut", good.substr(0, good.size() - 1)},
        {"a byte added", good + "x"},
        {"the neighbour's file", readFile(writer.itemPath("neighbour"))},
    };
    for (const Case& c : cases) {
        writeFile(writer.itemPath(account), c.file);
        KeychainItemStore reader(folder());
        // Filled beforehand, so the test can tell that a failing getItem clears the result and
        // does not merely leave it alone.
        std::optional<std::vector<uint8_t>> out = std::vector<uint8_t> {1, 2, 3};
        EXPECT_EQ(reader.getItem(account, out), 1) << c.what;
        EXPECT_FALSE(out.has_value()) << c.what;
    }
    // The intact file still opens.
    writeFile(writer.itemPath(account), good);
    std::optional<std::vector<uint8_t>> out;
    ASSERT_EQ(KeychainItemStore(folder()).getItem(account, out), 0);
    EXPECT_EQ(out, data);
}

TEST_F(KeychainStore, AKeyFileOfAnotherSizeIsNeverReplaced)
{
    KeychainItemStore first(folder());
    const uint8_t byte = 7;
    ASSERT_EQ(first.setItem("a", &byte, 1), 0);
    // One byte short of the 32 a key has.
    writeFile(first.keyPath(), std::string(31, 'k'));
    KeychainItemStore later(folder());
    std::optional<std::vector<uint8_t>> out;
    EXPECT_EQ(later.getItem("a", out), 1);
    // A write must fail as well: putting a new key in place would make the items sealed under the
    // earlier one unreadable.
    EXPECT_EQ(later.setItem("b", &byte, 1), 1);
    EXPECT_EQ(readFile(first.keyPath()), std::string(31, 'k'));
}

TEST_F(KeychainStore, FilesAreTheOwnersAloneAndNoTemporaryFileStays)
{
    KeychainItemStore store(folder());
    const std::vector<uint8_t> data = bytesOf("x");
    ASSERT_EQ(store.setItem("one", data.data(), data.size()), 0);
    ASSERT_EQ(store.setItem("one", data.data(), data.size()), 0);   // a replace renames over the old file
    // A null pointer with size 0 is a valid, empty item.
    ASSERT_EQ(store.setItem("two", nullptr, 0), 0);
    struct stat st {};
    for (const std::string& path : {store.keyPath(), store.itemPath("one"), store.itemPath("two")}) {
        ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
        // The mask 07777 also covers the set-id and sticky bits, so the mode must be exactly read
        // and write for the owner.
        EXPECT_EQ(st.st_mode & 07777, 0600u) << path;
    }
    for (const std::string& path : {store.folder(), store.itemFolder()}) {
        ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
        EXPECT_EQ(st.st_mode & 07777, 0700u) << path;
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(store.itemFolder()))
        names.push_back(entry.path().filename().string());
    // "one" was written twice but keeps one file, so two names remain.
    EXPECT_EQ(names.size(), 2u);
    for (const std::string& name : names)
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

TEST_F(KeychainStore, AFailedWriteKeepsTheOldItemAndLeavesNoTemporaryFile)
{
    KeychainItemStore store(folder());
    const std::vector<uint8_t> old = bytesOf("old"), fresh = bytesOf("new");
    ASSERT_EQ(store.setItem("k", old.data(), old.size()), 0);
    // No nonce can be drawn: nothing is written.
    base::FaultInjection::failRandomBytes(1);
    // The key already exists from the first write, so the single injected failure meets the draw
    // for the nonce.
    EXPECT_EQ(store.setItem("k", fresh.data(), fresh.size()), 1);
    std::optional<std::vector<uint8_t>> out;
    ASSERT_EQ(store.getItem("k", out), 0);
    EXPECT_EQ(out, old);
    // The rename cannot go through (a folder holds the item's name): the
    // sealed temporary file is removed again.
    fs::create_directories(store.itemPath("blocked") + "/inside");
    // A regular file cannot be renamed over a directory, so this write fails at its last step,
    // after the sealed bytes are on disk.
    EXPECT_EQ(store.setItem("blocked", fresh.data(), fresh.size()), 1);
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(store.itemFolder()))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u);   // the item "k"
    // ... and a reset that cannot remove that name reports it.
    EXPECT_EQ(store.reset(), 1);
    // The failed reset still removed "k". A missing item is no error: the status is 0 and the
    // optional is empty.
    ASSERT_EQ(store.getItem("k", out), 0);
    EXPECT_FALSE(out.has_value());
}

TEST_F(KeychainStore, TwoStoresOnOneFolderShareTheFirstKey)
{
    // Both objects exist before anything is written, so b has to take up the key that a's first
    // write uses; with a key of its own, the crossed reads below would fail.
    KeychainItemStore a(folder()), b(folder());
    const std::vector<uint8_t> data = bytesOf("shared");
    ASSERT_EQ(a.setItem("n", data.data(), data.size()), 0);
    ASSERT_EQ(b.setItem("m", data.data(), data.size()), 0);
    std::optional<std::vector<uint8_t>> out;
    ASSERT_EQ(a.getItem("m", out), 0);
    EXPECT_EQ(out, data);
    ASSERT_EQ(b.getItem("n", out), 0);
    EXPECT_EQ(out, data);
}

} // namespace

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "storage/sql/codec/CodecVfs.h"
#include "storage/sql/errors/SqlErrors.h"

namespace storage::sql {
namespace {

namespace fs = std::filesystem;

const uint8_t kKey[16] = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87,
                          0x98, 0xa9, 0xba, 0xcb, 0xdc, 0xed, 0xfe, 0x0f};
const char* const kKeyHex = "102132435465768798a9bacbdcedfe0f";
const uint8_t kOtherKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
// Text that must not appear in any file of a keyed database.
const char* const kMarker = "PLAINTEXT-MARKER-0123456789";

std::vector<uint8_t> fileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool contains(const std::vector<uint8_t>& bytes, const char* text)
{
    std::string_view needle(text);
    return std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end()) != bytes.end();
}

struct Shell {
    int status = -1;
    std::string out;
};

Shell run(const std::string& command)
{
    Shell shell;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return shell;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        shell.out.append(buffer, n);
    int status = pclose(pipe);
    shell.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return shell;
}

int exec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// The first column of the first row as text, or the error message.
std::string single(sqlite3* db, const char* sql, int* rcOut = nullptr)
{
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    std::string out;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            out = text ? reinterpret_cast<const char*>(text) : "";
            rc = SQLITE_OK;
        }
    }
    if (rc != SQLITE_OK && rc != SQLITE_DONE)
        out = sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    if (rcOut)
        *rcOut = rc;
    return out;
}

class CodecVfs : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qx-sql-codec-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = (dir_ / "enc.db").string();
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    sqlite3* open(const uint8_t* key, int length = 16, const std::string& path = {})
    {
        sqlite3* db = nullptr;
        int rc = openCodecDatabase(path.empty() ? path_ : path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, key,
                                   length, &db);
        EXPECT_EQ(rc, SQLITE_OK) << (db ? sqlite3_errmsg(db) : "no handle");
        return db;
    }

    // A 1024-byte-page file of 'rows' rows with the marker in each.
    void makeDatabase(const uint8_t* key, int rows = 300, const std::string& path = {})
    {
        sqlite3* db = open(key, 16, path);
        ASSERT_EQ(exec(db, "PRAGMA page_size=1024; CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT);"), SQLITE_OK)
            << sqlite3_errmsg(db);
        std::string insert = "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<" +
                             std::to_string(rows) + ") INSERT INTO t(v) SELECT '" + kMarker +
                             "' || hex(randomblob(40)) FROM n; COMMIT;";
        ASSERT_EQ(exec(db, insert.c_str()), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    fs::path dir_;
    std::string path_;
};

TEST_F(CodecVfs, KeyedFileHasPlainGeometryAndNoPlainContent)
{
    makeDatabase(kKey);
    std::vector<uint8_t> bytes = fileBytes(path_);
    ASSERT_GE(bytes.size(), 1024u * 10);
    EXPECT_EQ(bytes.size() % 1024, 0u);
    EXPECT_EQ(bytes[16], 0x04);
    EXPECT_EQ(bytes[17], 0x00);
    EXPECT_EQ(bytes[20], 32);
    EXPECT_NE(std::memcmp(bytes.data(), "SQLite format 3", 16), 0);
    EXPECT_FALSE(contains(bytes, kMarker));
    EXPECT_FALSE(contains(bytes, "CREATE TABLE"));
    EXPECT_FALSE(fs::exists(path_ + "-journal"));

    sqlite3* db = open(kKey);
    EXPECT_TRUE(isDatabaseEncrypted(db));
    EXPECT_EQ(single(db, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(single(db, "SELECT count(*) FROM t"), "300");
    EXPECT_EQ(single(db, "PRAGMA temp_store"), "2");
    // WAL needs shared memory, which the layer does not offer.
    EXPECT_EQ(single(db, "PRAGMA journal_mode=WAL"), "delete");
    sqlite3_close(db);
}

TEST_F(CodecVfs, TheShellCannotReadAKeyedFileButCanReadItsDecryption)
{
    makeDatabase(kKey);
    Shell tables = run("sqlite3 " + path_ + " .tables");
    EXPECT_NE(tables.status, 0);
    EXPECT_NE(tables.out.find("file is not a database"), std::string::npos) << tables.out;

    std::string plain = (dir_ / "plain.db").string();
    std::string decryptor = "python3 ";
    for (const std::string& part : {std::string(QX_SQL_DECRYPTOR), std::string(kKeyHex), path_, plain})
        decryptor += part + " ";
    Shell decrypt = run(decryptor);
    ASSERT_EQ(decrypt.status, 0) << decrypt.out;
    std::string command = "sqlite3 " + plain;
    command += " 'PRAGMA integrity_check; SELECT count(*) FROM t; SELECT count(*) FROM t WHERE v LIKE \"";
    command += kMarker;
    command += "%\"'";
    Shell check = run(command);
    EXPECT_EQ(check.status, 0);
    EXPECT_EQ(check.out, "ok\n300\n300\n");
}

TEST_F(CodecVfs, APlainFileThroughTheLayerStaysPlain)
{
    sqlite3* db = open(nullptr, 0);
    ASSERT_EQ(exec(db, "CREATE TABLE t(v); INSERT INTO t VALUES('x');"), SQLITE_OK);
    EXPECT_FALSE(isDatabaseEncrypted(db));
    sqlite3_close(db);
    Shell check = run("sqlite3 " + path_ + " 'SELECT v FROM t'");
    EXPECT_EQ(check.out, "x\n");
    // A key given for a plain file changes nothing: its pages reserve no bytes.
    db = open(kKey);
    EXPECT_FALSE(isDatabaseEncrypted(db));
    EXPECT_EQ(single(db, "SELECT v FROM t"), "x");
    sqlite3_close(db);
}

TEST_F(CodecVfs, WrongOrMissingKeyReadsNoDatabase)
{
    makeDatabase(kKey);
    struct Case {
        const uint8_t* key;
        int length;
    };
    for (Case c : {Case{kOtherKey, 16}, Case{nullptr, 0}, Case{kKey, 8}}) {
        sqlite3* db = nullptr;
        openCodecDatabase(path_, SQLITE_OPEN_READWRITE, c.key, c.length, &db);
        int rc = 0;
        single(db, "SELECT count(*) FROM t", &rc);
        EXPECT_EQ(rc, SQLITE_NOTADB) << c.length;
        EXPECT_EQ(sqlErrorIdForResultCode(rc), 3138);
        sqlite3_close(db);
    }
}

TEST_F(CodecVfs, EachWriteOfAPageTakesANewNonce)
{
    makeDatabase(kKey, 3);
    const size_t nonceAt = 1024 - 16;
    std::vector<uint8_t> before = fileBytes(path_);
    ASSERT_EQ(before.size(), 2u * 1024);
    sqlite3* db = open(kKey);
    ASSERT_EQ(exec(db, "UPDATE t SET v = 'other' WHERE id = 1"), SQLITE_OK);
    sqlite3_close(db);
    std::vector<uint8_t> after = fileBytes(path_);
    ASSERT_EQ(after.size(), before.size());
    // Page 1 (its change counter) and the table's page 2 were written again.
    for (size_t page : {0u, 1u}) {
        size_t at = page * 1024 + nonceAt;
        EXPECT_NE(std::memcmp(before.data() + at, after.data() + at, 16), 0) << page + 1;
    }
}

TEST_F(CodecVfs, AFlippedByteIsCorruptionOrNoDatabase)
{
    makeDatabase(kKey, 300);
    const std::vector<uint8_t> good = fileBytes(path_);
    struct Case {
        size_t offset;
        int result;
        int errorId;
    };
    // Page 3 and later hold rows of t; a byte of content, and one of the MAC.
    const Case cases[] = {
        {2 * 1024 + 100, SQLITE_CORRUPT, 3123},
        {2 * 1024 + 1024 - 32 + 3, SQLITE_CORRUPT, 3123},
        {5, SQLITE_NOTADB, 3138},
        {20, SQLITE_NOTADB, 3138},
        {1024 - 20, SQLITE_NOTADB, 3138},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        bad[c.offset] ^= 0x40;
        writeBytes(path_, bad);
        // A bad page 1 already fails the open's pragmas.
        sqlite3* db = nullptr;
        int rc = openCodecDatabase(path_, SQLITE_OPEN_READWRITE, kKey, 16, &db);
        if (rc == SQLITE_OK)
            single(db, "SELECT count(*), sum(length(v)) FROM t", &rc);
        EXPECT_EQ(rc, c.result) << c.offset;
        EXPECT_EQ(sqlErrorIdForResultCode(rc), c.errorId) << c.offset;
        sqlite3_close(db);
    }
}

TEST_F(CodecVfs, RollbackAndAKilledWriterKeepTheOldContentWithAnEncryptedJournal)
{
    makeDatabase(kKey, 400);
    sqlite3* db = open(kKey);
    const std::string total = single(db, "SELECT sum(length(v)) FROM t");
    ASSERT_EQ(exec(db, "BEGIN; UPDATE t SET v = 'changed';"), SQLITE_OK);
    ASSERT_TRUE(fs::exists(path_ + "-journal"));
    EXPECT_FALSE(contains(fileBytes(path_ + "-journal"), kMarker));
    ASSERT_EQ(exec(db, "ROLLBACK"), SQLITE_OK);
    EXPECT_EQ(single(db, "SELECT sum(length(v)) FROM t"), total);
    sqlite3_close(db);

    const std::vector<uint8_t> committed = fileBytes(path_);
    // A child whose small cache spills changed pages into the file before it
    // dies without committing leaves a hot journal behind.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sqlite3* writer = nullptr;
        openCodecDatabase(path_, SQLITE_OPEN_READWRITE, kKey, 16, &writer);
        sqlite3_exec(writer, "PRAGMA cache_size=5; BEGIN; UPDATE t SET v = 'changed';", nullptr, nullptr, nullptr);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(fs::exists(path_ + "-journal"));
    std::vector<uint8_t> journal = fileBytes(path_ + "-journal");
    EXPECT_GT(journal.size(), 20u * 1024);
    EXPECT_FALSE(contains(journal, kMarker));
    // The file itself now holds changed pages.
    EXPECT_NE(fileBytes(path_), committed);

    db = open(kKey);
    EXPECT_EQ(single(db, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(single(db, "SELECT sum(length(v)) FROM t"), total);
    sqlite3_close(db);
    EXPECT_FALSE(fs::exists(path_ + "-journal"));
}

}  // namespace
}  // namespace storage::sql

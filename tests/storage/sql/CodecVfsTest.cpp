/*
 * Tests the encrypting SQLite file layer from outside: databases are written through it, then
 * examined as raw bytes, through a second connection, with the sqlite3 shell and with an
 * independent decryptor. One fixture gives each test its own folder; a second one adds a database
 * of at least 1000 pages for key changes. Failures are provoked by flipping bytes, interrupting
 * statements, replacing the engine's write call or ending a forked child in mid-transaction. After
 * each failed key change the file must still read under the old key with the same content totals.
 * The last test pins engine message texts.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "storage/sql/codec/CodecVfs.h"
#include "tests/support/ChildProcess.h"
#include "storage/sql/errors/SqlErrors.h"
#include "tests/support/TestFolders.h"

namespace storage::sql {
namespace {

namespace fs = std::filesystem;

const uint8_t kKey[16] = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87,
                          0x98, 0xa9, 0xba, 0xcb, 0xdc, 0xed, 0xfe, 0x0f};
// The bytes of kKey as the decryptor takes them on its command line; the two must change together.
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

// Error output is merged into out, so a failing tool's message can be checked or printed. A status
// of -1 means the command could not be started or did not exit normally.
Shell run(const std::string& command)
{
    Shell shell;
    FILE* pipe = qx::test::openToolOutput((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return shell;
    char buffer[4096];
    // fread returns 0 at the end of the output, which ends the loop; a short read before that is
    // still appended.
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        shell.out.append(buffer, n);
    int status = qx::test::closeToolOutput(pipe);
    shell.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return shell;
}

// The file-format oracle, run by Debian's python3 (python3-cryptography).
Shell decryptFile(const std::string& keyHex, const std::string& in, const std::string& out)
{
    // The arguments are joined by spaces without quoting, so paths must contain neither spaces nor
    // shell characters.
    return run("/usr/bin/python3 " + std::string(QX_SQL_DECRYPTOR) + " " + keyHex + " " + in + " " + out);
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
            // A row counts as success, so callers compare with SQLITE_OK. A statement that yields
            // no row leaves SQLITE_DONE and an empty text.
            rc = SQLITE_OK;
        }
    }
    // The message has to be copied before the finalize and before any other call on this
    // connection replaces it. If the prepare failed, stmt is still null, and finalizing null does
    // nothing.
    if (rc != SQLITE_OK && rc != SQLITE_DONE)
        out = sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    if (rcOut)
        *rcOut = rc;
    return out;
}

// Each test works in a fresh folder that is removed afterwards, so leftover journals or databases
// cannot reach another test. The path is set but no file is created until a test opens it.
class CodecVfs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so it needs a writable buffer that
        // outlives the call.
        std::string patternText = qx::test::temporaryPath("qx-sql-codec-XXXXXX");
        char* pattern = patternText.data();
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = (dir_ / "enc.db").string();
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // An empty path stands for the fixture's own file. A failed open is reported but does not stop
    // the test, and the caller has to close the handle it gets.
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
        // The page size must be set before the first table is created, because it is fixed once
        // the database has content. A failed ASSERT here leaves this helper only, not the test
        // that called it.
        ASSERT_EQ(exec(db, "PRAGMA page_size=1024; CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT);"), SQLITE_OK)
            << sqlite3_errmsg(db);
        // The recursive query counts from 1 to rows. Each value is the 27-character marker plus 80
        // hex digits, 107 characters in all, and the random part keeps rows distinct.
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
    // 300 rows of 107 characters are 32100 bytes of text, so ten pages is a cautious lower bound.
    ASSERT_GE(bytes.size(), 1024u * 10);
    EXPECT_EQ(bytes.size() % 1024, 0u);
    // Bytes 16 and 17 hold the page size with the high byte first: 0x04 0x00 is 1024. Byte 20 is
    // the space reserved at the end of each page. Both stay readable in a keyed file.
    EXPECT_EQ(bytes[16], 0x04);
    EXPECT_EQ(bytes[17], 0x00);
    EXPECT_EQ(bytes[20], 32);
    // The 16 bytes compared are the 15 characters and the terminating zero, which is the whole
    // magic string of a plain database.
    EXPECT_NE(std::memcmp(bytes.data(), "SQLite format 3", 16), 0);
    EXPECT_FALSE(contains(bytes, kMarker));
    EXPECT_FALSE(contains(bytes, "CREATE TABLE"));
    EXPECT_FALSE(fs::exists(path_ + "-journal"));

    sqlite3* db = open(kKey);
    EXPECT_TRUE(isDatabaseEncrypted(db));
    EXPECT_EQ(single(db, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(single(db, "SELECT count(*) FROM t"), "300");
    // 2 means that temporary tables and indices are kept in memory.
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
    Shell decrypt = decryptFile(kKeyHex, path_, plain);
    ASSERT_EQ(decrypt.status, 0) << decrypt.out;
    std::string command = "sqlite3 " + plain;
    // The SQL sits in single quotes for the command shell, so the pattern has to use double
    // quotes. SQLite reads such a word as a string when no column has that name.
    command += " 'PRAGMA integrity_check; SELECT count(*) FROM t; SELECT count(*) FROM t WHERE v LIKE \"";
    command += kMarker;
    command += "%\"'";
    Shell check = run(command);
    EXPECT_EQ(check.status, 0);
    EXPECT_EQ(check.out, "ok\n300\n300\n");
}

// Every page size reads back through the layer, 65536 stored as 1 in the
// header, and the decryptor's copy is a file the shell reads.
TEST_F(CodecVfs, KeyedFilesOfEachPageSizeReadBack)
{
    // With 32 bytes reserved, a 512-byte page leaves 480 usable, the least SQLite accepts; 65536
    // is its largest page size.
    for (int size : {512, 4096, 65536}) {
        const std::string path = (dir_ / ("p" + std::to_string(size) + ".db")).string();
        sqlite3* db = open(kKey, 16, path);
        const std::string sql = "PRAGMA page_size=" + std::to_string(size) +
                                "; CREATE TABLE t(v); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n "
                                "WHERE i<300) INSERT INTO t SELECT hex(randomblob(300)) FROM n;";
        ASSERT_EQ(exec(db, sql.c_str()), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
        std::vector<uint8_t> bytes = fileBytes(path);
        ASSERT_GE(bytes.size(), size_t(size));
        // The field has 16 bits: 4096 is stored as 0x10 0x00, while 65536 does not fit and needs
        // the special value.
        EXPECT_EQ((bytes[16] << 8) | bytes[17], size == 65536 ? 1 : size);
        EXPECT_EQ(bytes[20], 32);
        db = open(kKey, 16, path);
        EXPECT_EQ(single(db, "PRAGMA page_size"), std::to_string(size));
        EXPECT_EQ(single(db, "PRAGMA integrity_check"), "ok") << size;
        // hex() doubles the 300 random bytes to 600 characters, and 300 rows of 600 give 180000.
        EXPECT_EQ(single(db, "SELECT count(*) || '/' || sum(length(v)) FROM t"), "300/180000") << size;
        sqlite3_close(db);
        const std::string plain = path + ".plain";
        Shell decrypt = decryptFile(kKeyHex, path, plain);
        ASSERT_EQ(decrypt.status, 0) << decrypt.out;
        EXPECT_EQ(run("sqlite3 " + plain + " 'PRAGMA integrity_check; SELECT count(*) FROM t'").out, "ok\n300\n") << size;
    }
}

TEST_F(CodecVfs, APlainFileThroughTheLayerStaysPlain)
{
    sqlite3* db = open(nullptr, 0);
    ASSERT_EQ(exec(db, "CREATE TABLE t(v); INSERT INTO t VALUES('x');"), SQLITE_OK);
    EXPECT_FALSE(isDatabaseEncrypted(db));
    // A plain connection keeps no temporary files either: a keyed file it
    // attaches later would spill page images there in the clear. Its TEMP
    // tables live in memory.
    EXPECT_EQ(single(db, "PRAGMA temp_store"), "2");
    ASSERT_EQ(exec(db, "CREATE TEMP TABLE scratch(v); INSERT INTO scratch VALUES('kept');"), SQLITE_OK);
    EXPECT_EQ(single(db, "SELECT v FROM scratch"), "kept");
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
    // The third case passes the first half of the right key, which must be refused like a foreign
    // one.
    for (Case c : {Case{kOtherKey, 16}, Case{nullptr, 0}, Case{kKey, 8}}) {
        sqlite3* db = nullptr;
        // The open's result is not checked here; the error is taken from the query, so the handle
        // has to be usable for asking even after a failure.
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
    // The nonce fills the last 16 bytes of a page, from 1008 to 1023, behind the MAC in the 32
    // reserved bytes.
    const size_t nonceAt = 1024 - 16;
    std::vector<uint8_t> before = fileBytes(path_);
    // Three short rows fit on one page: page 1 holds the header and the schema, page 2 the table.
    // The loop below relies on this layout.
    ASSERT_EQ(before.size(), 2u * 1024);
    sqlite3* db = open(kKey);
    ASSERT_EQ(exec(db, "UPDATE t SET v = 'other' WHERE id = 1"), SQLITE_OK);
    sqlite3_close(db);
    std::vector<uint8_t> after = fileBytes(path_);
    ASSERT_EQ(after.size(), before.size());
    // Page 1 (its change counter) and the table's page 2 were written again.
    for (size_t page : {0u, 1u}) {
        // Page 1 has its nonce at file offset 1008, page 2 at 1024 + 1008 = 2032.
        size_t at = page * 1024 + nonceAt;
        EXPECT_NE(std::memcmp(before.data() + at, after.data() + at, 16), 0) << page + 1;
    }
}

// Damage to page 1 means the file is not recognised as a database, while damage further on is
// corruption inside a known one. The offsets on page 1 hit the magic string, the reserved-space
// byte and the MAC, which covers 992 to 1007.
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
        // Each case starts from the good bytes again, so exactly one byte is wrong at a time.
        std::vector<uint8_t> bad = good;
        bad[c.offset] ^= 0x40;
        writeBytes(path_, bad);
        // A bad page 1 already fails the open's pragmas.
        sqlite3* db = nullptr;
        // The error may come from the open or, when page 1 is intact, from the query that walks
        // the table. The query overwrites rc only after a successful open.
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
    // 400 rows of 107 characters make 42800; if the update survived, the sum would be 400 times 7,
    // or 2800.
    const std::string total = single(db, "SELECT sum(length(v)) FROM t");
    ASSERT_EQ(exec(db, "BEGIN; UPDATE t SET v = 'changed';"), SQLITE_OK);
    ASSERT_TRUE(fs::exists(path_ + "-journal"));
    // The journal holds the pages as they were before the update, so an unencrypted one would show
    // the marker.
    EXPECT_FALSE(contains(fileBytes(path_ + "-journal"), kMarker));
    ASSERT_EQ(exec(db, "ROLLBACK"), SQLITE_OK);
    EXPECT_EQ(single(db, "SELECT sum(length(v)) FROM t"), total);
    sqlite3_close(db);

    const std::vector<uint8_t> committed = fileBytes(path_);
    // A child whose small cache spills changed pages into the file before it
    // dies without committing leaves a hot journal behind.
    auto child = qx::test::ChildProcess::fork("a writer that dies without committing", [&] {
        sqlite3* writer = nullptr;
        openCodecDatabase(path_, SQLITE_OPEN_READWRITE, kKey, 16, &writer);
        // With room for about five pages, the update of some forty cannot stay in memory. The
        // engine has to write original pages to the journal before it may overwrite them in the
        // file.
        sqlite3_exec(writer, "PRAGMA cache_size=5; BEGIN; UPDATE t SET v = 'changed';", nullptr, nullptr, nullptr);
        // _exit skips the close, which would roll the transaction back and delete the journal.
        _exit(0);
        return 0;
    });
    ASSERT_TRUE(child->waitForExit(std::chrono::seconds(60))) << child->failure();
    ASSERT_TRUE(fs::exists(path_ + "-journal"));
    std::vector<uint8_t> journal = fileBytes(path_ + "-journal");
    // Over 20 pages' worth of journal shows that the spill happened and that recovery has real
    // work to do.
    EXPECT_GT(journal.size(), 20u * 1024);
    EXPECT_FALSE(contains(journal, kMarker));
    // The file itself now holds changed pages.
    EXPECT_NE(fileBytes(path_), committed);

    db = open(kKey);
    // This first read finds the hot journal and plays it back before any row is returned. The
    // close is followed by a check that the journal is gone.
    EXPECT_EQ(single(db, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(single(db, "SELECT sum(length(v)) FROM t"), total);
    sqlite3_close(db);
    EXPECT_FALSE(fs::exists(path_ + "-journal"));
}

}  // namespace
}  // namespace storage::sql

namespace storage::sql {
namespace {

// Fault injection through the engine's own system-call table: at the given
// write to the watched file the process dies, or that one write fails as
// on a full disk.
std::string gWatchedPath;
// Writes to the watched file that may still go through before the hook acts. Both hooks count it
// down, and PwriteHook sets it when it is installed.
int gWritesLeft = 0;
using Pwrite = ssize_t (*)(int, const void*, size_t, off_t);
// Has to be set before a hook is installed, since both hooks pass ordinary writes on through it.
Pwrite gRealPwrite = nullptr;

// Finds the file behind a descriptor by its link under /proc, which gives a resolved absolute
// path. The journal has another name, so writes to it are neither counted nor disturbed.
bool isWatched(int fd)
{
    char link[64];
    char target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, target, sizeof target - 1);
    // readlink adds no terminating zero, so the length it returns delimits the path; -1 for a
    // failed call counts as not watched.
    return n > 0 && std::string(target, static_cast<size_t>(n)) == gWatchedPath;
}

ssize_t dyingPwrite(int fd, const void* data, size_t size, off_t offset)
{
    // The counter moves only for the watched file. With 1 write allowed, the first takes it to 0
    // and passes, and the second takes it to -1 and ends the process. Exit status 0 tells the
    // parent that this point was reached.
    if (isWatched(fd) && --gWritesLeft < 0)
        _exit(0);
    return gRealPwrite(fd, data, size, offset);
}

ssize_t failingPwrite(int fd, const void* data, size_t size, off_t offset)
{
    // Fails once: with 0 allowed, the first write fails and the counter goes to -1, so later
    // writes pass. The rollback needs that, because it writes the old pages back to the same file.
    if (isWatched(fd) && gWritesLeft-- == 0) {
        // The engine reports this errno as SQLITE_FULL.
        errno = ENOSPC;
        return -1;
    }
    return gRealPwrite(fd, data, size, offset);
}

// Puts 'hook' in place of the engine's positioned write for 'path' until
// destroyed.
class PwriteHook {
public:
    // The path must exist, because canonical throws otherwise; resolving it makes it comparable
    // with the link target. State is kept in globals, so one hook may be active at a time.
    PwriteHook(const std::string& path, int writes, Pwrite hook) : unix_(sqlite3_vfs_find("unix"))
    {
        gWatchedPath = fs::canonical(path).string();
        gWritesLeft = writes;
        // An engine built for the 64-bit call writes through pwrite64 and others through pwrite;
        // the lookup gives null for an entry that is not in use.
        name_ = unix_->xGetSystemCall(unix_, "pwrite64") ? "pwrite64" : "pwrite";
        // The current function has to be fetched before the next line replaces it, or the hook
        // would call itself.
        gRealPwrite = reinterpret_cast<Pwrite>(unix_->xGetSystemCall(unix_, name_));
        unix_->xSetSystemCall(unix_, name_, reinterpret_cast<sqlite3_syscall_ptr>(hook));
    }
    // Setting null makes the engine restore its default function.
    ~PwriteHook() { unix_->xSetSystemCall(unix_, name_, nullptr); }
    PwriteHook(const PwriteHook&) = delete;
    PwriteHook& operator=(const PwriteHook&) = delete;

private:
    sqlite3_vfs* unix_;
    const char* name_;
};

class CodecRekey : public CodecVfs {
protected:
    void SetUp() override
    {
        // The base set-up comes first because it chooses the path that makeDatabase writes to.
        CodecVfs::SetUp();
        makeDatabase(kKey, 1);
        sqlite3* db = open(kKey);
        // About 1000 pages of 1024 bytes.
        ASSERT_EQ(exec(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<2000) "
                           "INSERT INTO t(v) SELECT hex(randomblob(200)) FROM n;"),
                  SQLITE_OK);
        pages_ = std::stoi(single(db, "PRAGMA page_count"));
        ASSERT_GE(pages_, 1000);
        // One row of 107 characters and 2000 of 400 give "800107/2001". Comparing this text
        // reveals lost, altered or added rows.
        total_ = single(db, "SELECT sum(length(v)) || '/' || count(*) FROM t");
        sqlite3_close(db);
    }

    // Opens with 'key' and checks the content, or returns the failure.
    int readsBack(const uint8_t* key)
    {
        sqlite3* db = nullptr;
        int rc = openCodecDatabase(path_, SQLITE_OPEN_READWRITE, key, 16, &db);
        if (rc == SQLITE_OK) {
            // A wrong key shows up as an error code from the open or from this check. The content
            // is compared only when both succeed, so callers can also expect a failure without a
            // false alarm.
            std::string check = single(db, "PRAGMA integrity_check", &rc);
            if (rc == SQLITE_OK) {
                EXPECT_EQ(check, "ok");
                EXPECT_EQ(single(db, "SELECT sum(length(v)) || '/' || count(*) FROM t"), total_);
            }
        }
        sqlite3_close(db);
        return rc;
    }

    int pages_ = 0;
    std::string total_;
};

TEST_F(CodecRekey, RekeySwitchesEveryPageToTheNewKey)
{
    sqlite3* db = open(kKey);
    // Free pages go with the rekey's VACUUM.
    ASSERT_EQ(exec(db, "CREATE TABLE gone(v); INSERT INTO gone SELECT v FROM t WHERE id < 200; DROP TABLE gone;"),
              SQLITE_OK);
    // Makes sure that there are free pages to drop: the removed table held 199 rows, about two to
    // a page.
    ASSERT_GT(std::stoi(single(db, "PRAGMA freelist_count")), 10);
    ASSERT_EQ(rekeyDatabase(db, kOtherKey, 16), SQLITE_OK) << sqlite3_errmsg(db);
    EXPECT_EQ(single(db, "PRAGMA freelist_count"), "0");
    EXPECT_LE(std::stoi(single(db, "PRAGMA page_count")), pages_);
    // The connection goes on under the new key.
    EXPECT_EQ(single(db, "PRAGMA integrity_check"), "ok");
    // The row is deleted again because readsBack compares with the totals taken in the set-up.
    ASSERT_EQ(exec(db, "INSERT INTO t(v) VALUES('after')"), SQLITE_OK);
    ASSERT_EQ(exec(db, "DELETE FROM t WHERE v = 'after'"), SQLITE_OK);
    sqlite3_close(db);
    EXPECT_EQ(readsBack(kOtherKey), SQLITE_OK);
    EXPECT_EQ(readsBack(kKey), SQLITE_NOTADB);
    const std::string plain = (dir_ / "plain.db").string();
    // The digits are kOtherKey in hex.
    Shell decrypt = decryptFile("0102030405060708090a0b0c0d0e0f10", path_, plain);
    ASSERT_EQ(decrypt.status, 0) << decrypt.out;
    Shell check = run("sqlite3 " + plain + " 'PRAGMA integrity_check; SELECT sum(length(v)) || \"/\" || count(*) FROM t'");
    EXPECT_EQ(check.out, "ok\n" + total_ + "\n");
    EXPECT_NE(decryptFile(kKeyHex, path_, plain).status, 0);
}

// A keyed database without pages: the rekey only switches the keys.
TEST_F(CodecVfs, RekeyingAnEmptyDatabaseSwitchesTheKeys)
{
    sqlite3* db = open(kKey);
    // Opening creates the file, but no page is written until the first change, so there is nothing
    // to encrypt again.
    ASSERT_EQ(fs::file_size(path_), 0u);
    EXPECT_EQ(rekeyDatabase(db, kOtherKey, 16), SQLITE_OK);
    ASSERT_EQ(exec(db, "CREATE TABLE t(v); INSERT INTO t VALUES('new key');"), SQLITE_OK);
    sqlite3_close(db);
    // The reserved space has to be in place once page 1 is written, even though the key changed
    // before any page existed.
    EXPECT_EQ(fileBytes(path_)[20], 32);
    db = open(kOtherKey);
    EXPECT_EQ(single(db, "SELECT v FROM t"), "new key");
    sqlite3_close(db);
    db = nullptr;
    EXPECT_EQ(openCodecDatabase(path_, SQLITE_OPEN_READWRITE, kKey, 16, &db), SQLITE_NOTADB);
    sqlite3_close(db);
    // Without a key there is no codec, and an empty file is not encrypted.
    sqlite3* plain = open(nullptr, 0, (dir_ / "empty.db").string());
    EXPECT_EQ(rekeyDatabase(plain, kOtherKey, 16), kResultNotEncrypted);
    sqlite3_close(plain);
}

TEST_F(CodecRekey, RefusedRekeys)
{
    sqlite3* db = open(kKey);
    // An open transaction has to make the rekey return busy instead of committing or discarding
    // the pending row.
    ASSERT_EQ(exec(db, "BEGIN; INSERT INTO t(v) VALUES('x');"), SQLITE_OK);
    EXPECT_EQ(rekeyDatabase(db, kOtherKey, 16), SQLITE_BUSY);
    ASSERT_EQ(exec(db, "ROLLBACK"), SQLITE_OK);
    sqlite3_close(db);

    sqlite3* plain = open(nullptr, 0, (dir_ / "plain.db").string());
    ASSERT_EQ(exec(plain, "CREATE TABLE p(v)"), SQLITE_OK);
    EXPECT_EQ(rekeyDatabase(plain, kOtherKey, 16), kResultNotEncrypted);
    EXPECT_EQ(sqlErrorIdForResultCode(kResultNotEncrypted), 3143);
    sqlite3_close(plain);

    sqlite3* readOnly = nullptr;
    ASSERT_EQ(openCodecDatabase(path_, SQLITE_OPEN_READONLY, kKey, 16, &readOnly), SQLITE_OK);
    EXPECT_EQ(rekeyDatabase(readOnly, kOtherKey, 16), SQLITE_READONLY);
    sqlite3_close(readOnly);
    // None of the refusals may have touched the file, and the rolled-back row must be missing, or
    // the count would be 2002.
    EXPECT_EQ(readsBack(kKey), SQLITE_OK);
}

// A cancel reaches the engine as sqlite3_interrupt from another thread; here
// the progress callback calls it (or aborts the step itself) part-way
// through the re-encryption.
struct Interrupter {
    sqlite3* db;
    bool callInterrupt;
    int steps = 0;
    static int onProgress(void* self)
    {
        auto* in = static_cast<Interrupter*>(self);
        // Calls 1 to 20 let the statement go on and the 21st acts, so the stop falls inside the
        // work and not before it.
        if (++in->steps <= 20)
            return 0;
        if (!in->callInterrupt)
            return 1;
        sqlite3_interrupt(in->db);
        // Zero lets the engine carry on until it notices the interrupt flag itself, as it would
        // with a call from another thread.
        return 0;
    }
};

TEST_F(CodecRekey, AnInterruptedRekeyKeepsTheOldKey)
{
    for (bool callInterrupt : {false, true}) {
        sqlite3* db = open(kKey);
        Interrupter interrupter{db, callInterrupt};
        // The handler runs about once per 10 virtual machine steps, so the 20 quiet calls cover
        // roughly 200 steps.
        sqlite3_progress_handler(db, 10, Interrupter::onProgress, &interrupter);
        EXPECT_EQ(rekeyDatabase(db, kOtherKey, 16), SQLITE_INTERRUPT) << callInterrupt;
        // The handler must go before the queries below, which it would stop as well, and before
        // interrupter goes out of scope, since the connection holds a pointer to it.
        sqlite3_progress_handler(db, 0, nullptr, nullptr);
        EXPECT_GT(interrupter.steps, 20);
        // Both key sets are the old key again: the connection reads and writes.
        EXPECT_EQ(single(db, "PRAGMA integrity_check"), "ok") << callInterrupt;
        ASSERT_EQ(exec(db, "INSERT INTO t(v) VALUES('after'); DELETE FROM t WHERE v = 'after';"), SQLITE_OK);
        sqlite3_close(db);
        EXPECT_EQ(readsBack(kKey), SQLITE_OK) << callInterrupt;
        EXPECT_EQ(readsBack(kOtherKey), SQLITE_NOTADB) << callInterrupt;
    }
}

// A write of the new pages that fails (a full disk) rolls the rekey back in
// the same process: the journal's old pages go back under the old key. So
// they must when a second connection has the file open too, its codec
// holding the same old key but taking no part in the rekey.
TEST_F(CodecRekey, ARekeyWhoseWriteFailsRollsBackUnderTheOldKey)
{
    for (bool secondConnection : {false, true}) {
        // With 0 the first write to the file fails; with 400 the 401st does, when part of the file
        // has already been overwritten.
        for (int writes : {0, 400}) {
            sqlite3* other = secondConnection ? open(kKey) : nullptr;
            if (other) {
                // The text after the slash in total_ is the row count. This read also makes the
                // second connection load pages before the rekey starts.
                EXPECT_EQ(single(other, "SELECT count(*) FROM t"), total_.substr(total_.find('/') + 1));
            }
            sqlite3* db = open(kKey);
            {
                // The hook lives only for this block, so the checks that follow write normally.
                PwriteHook hook(path_, writes, failingPwrite);
                EXPECT_EQ(rekeyDatabase(db, kOtherKey, 16), SQLITE_FULL) << secondConnection << " " << writes;
            }
            EXPECT_FALSE(fs::exists(path_ + "-journal"));
            EXPECT_EQ(single(db, "PRAGMA integrity_check"), "ok") << secondConnection << " " << writes;
            EXPECT_EQ(single(db, "SELECT sum(length(v)) || '/' || count(*) FROM t"), total_);
            ASSERT_EQ(exec(db, "INSERT INTO t(v) VALUES('after'); DELETE FROM t WHERE v = 'after';"), SQLITE_OK);
            sqlite3_close(db);
            if (other) {
                // The second connection must still read the file after the failed rekey and the
                // first connection's later changes.
                EXPECT_EQ(single(other, "PRAGMA integrity_check"), "ok") << writes;
            }
            sqlite3_close(other);
            EXPECT_EQ(readsBack(kKey), SQLITE_OK) << secondConnection << " " << writes;
            EXPECT_EQ(readsBack(kOtherKey), SQLITE_NOTADB) << secondConnection << " " << writes;
        }
    }
}

TEST_F(CodecRekey, AWriterKilledWhileRewritingTheFileLeavesTheOldKey)
{
    // The three stops fall early, in the middle and late in a rewrite of about 1000 pages.
    for (int writes : {1, 300, 900}) {
        auto child = qx::test::ChildProcess::fork("a writer killed while it rekeys", [&] {
            sqlite3* db = nullptr;
            openCodecDatabase(path_, SQLITE_OPEN_READWRITE, kKey, 16, &db);
            // Installed after the open, so the count starts with the rekey. It changes the child's
            // copy of the call table, and the parent's stays as it was.
            PwriteHook hook(path_, writes, dyingPwrite);
            rekeyDatabase(db, kOtherKey, 16);
            // Reached only when the rekey wrote fewer pages than asked.
            _exit(3);
            return 3;
        });
        ASSERT_TRUE(child->waitForExit(std::chrono::seconds(60))) << child->failure();
        const int status = child->status();
        ASSERT_TRUE(WIFEXITED(status));
        // Status 0 comes from dyingPwrite and 3 from a rekey that ended first, which would leave
        // nothing to recover.
        ASSERT_EQ(WEXITSTATUS(status), 0) << "the rekey finished before write " << writes;
        EXPECT_TRUE(fs::exists(path_ + "-journal")) << writes;
        // Reading rolls the hot journal back, which also restores the file for the next round.
        EXPECT_EQ(readsBack(kKey), SQLITE_OK) << writes;
        EXPECT_FALSE(fs::exists(path_ + "-journal")) << writes;
    }
}

TEST_F(CodecVfs, AttachThroughTheLayer)
{
    makeDatabase(kKey);
    sqlite3* db = open(kKey);
    const std::string other = (dir_ / "other.db").string();
    // The attached file gets its own key, different from that of the main database.
    AttachResult keyed = attachCodecDatabase(db, other, "o", kOtherKey, 16);
    ASSERT_EQ(keyed.resultCode, SQLITE_OK) << keyed.message;
    ASSERT_EQ(exec(db, "CREATE TABLE o.u(v); INSERT INTO o.u VALUES('attached');"), SQLITE_OK);
    // An attach without a key makes a new file that still reserves 32 bytes.
    const std::string empty = (dir_ / "empty.db").string();
    ASSERT_EQ(attachCodecDatabase(db, empty, "e", nullptr, 0).resultCode, SQLITE_OK);
    ASSERT_EQ(exec(db, "CREATE TABLE e.w(v); INSERT INTO e.w VALUES('plain');"), SQLITE_OK);
    // A schema name is a value, not SQL.
    const std::string odd = (dir_ / "odd.db").string();
    // If the name were pasted into the statement, its quote would close the identifier and the
    // rest would drop t. The count after it shows that t is still there.
    EXPECT_EQ(attachCodecDatabase(db, odd, "x\"; DROP TABLE t; --", nullptr, 0).resultCode, SQLITE_OK);
    EXPECT_EQ(single(db, "SELECT count(*) FROM t"), "300");

    AttachResult missing = attachCodecDatabase(db, (dir_ / "no" / "such" / "x.db").string(), "m", kKey, 16);
    EXPECT_EQ(missing.resultCode, SQLITE_CANTOPEN);
    EXPECT_EQ(sqlErrorIdForResultCode(missing.resultCode), 3125);
    EXPECT_EQ(missing.detailId, kDetailAttachCannotOpen);
    // The detail names the file without its folder, while the engine's message carries the full
    // path.
    EXPECT_EQ(attachOpenFailureDetail(missing.message, attachFileNameOf((dir_ / "no/such/x.db").string(), false)),
              "unable to open database: 'x.db'");
    sqlite3_close(db);

    std::vector<uint8_t> keyedBytes = fileBytes(other);
    EXPECT_EQ(keyedBytes[20], 32);
    EXPECT_FALSE(contains(keyedBytes, "attached"));
    db = open(kOtherKey, 16, other);
    EXPECT_EQ(single(db, "SELECT v FROM u"), "attached");
    sqlite3_close(db);
    std::vector<uint8_t> emptyBytes = fileBytes(empty);
    EXPECT_EQ(emptyBytes[20], 32);
    // Reserved bytes alone do not mean encryption: the text is readable, and the shell opens the
    // file without a key.
    EXPECT_TRUE(contains(emptyBytes, "plain"));
    Shell check = run("sqlite3 " + empty + " 'SELECT v FROM w'");
    EXPECT_EQ(check.out, "plain\n");
}

}  // namespace
}  // namespace storage::sql

namespace storage::sql {
namespace {

// The engine messages the runtime passes on as details or relies on, as
// SQLite 3.40 words them.
TEST(EngineMessages, TheTextsReliedOnArePinned)
{
    EXPECT_STREQ(sqlite3_errstr(SQLITE_NOTADB), "file is not a database");
    EXPECT_STREQ(sqlite3_errstr(SQLITE_CORRUPT), "database disk image is malformed");
    EXPECT_STREQ(sqlite3_errstr(SQLITE_CANTOPEN), "unable to open database file");
    sqlite3* db = nullptr;
    // The in-memory database is opened directly with the engine's function and the layer's VFS
    // name, so the messages come straight from the engine.
    ASSERT_EQ(sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, codecVfsName()), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "SELEC 1", nullptr, nullptr, nullptr), SQLITE_ERROR);
    EXPECT_STREQ(sqlite3_errmsg(db), "near \"SELEC\": syntax error");
    EXPECT_EQ(sqlite3_exec(db, "SELECT * FROM missing", nullptr, nullptr, nullptr), SQLITE_ERROR);
    EXPECT_STREQ(sqlite3_errmsg(db), "no such table: missing");
    // The ATTACH of a file in a missing folder: 3.40 already gives 14, with
    // this message, whose head the layer's detail 2201 keeps.
    EXPECT_EQ(sqlite3_exec(db, "ATTACH '/nonexistent-folder-of-the-test/x.db' AS m", nullptr, nullptr, nullptr),
              SQLITE_CANTOPEN);
    EXPECT_STREQ(sqlite3_errmsg(db), "unable to open database: /nonexistent-folder-of-the-test/x.db");
    sqlite3_close(db);
}

}  // namespace
}  // namespace storage::sql

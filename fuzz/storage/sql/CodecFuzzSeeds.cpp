// Writes the codec fuzzer's seeds into the directory given: small database
// files made through the codec layer (keyed with the fuzzer's key, with an
// empty key, plain) and a keyed file with the hot journal of a transaction
// that spilled pages, in the fuzzer's input layout.

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "storage/sql/codec/CodecVfs.h"

namespace {

namespace fs = std::filesystem;

const uint8_t kKey[16] = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87,
                          0x98, 0xa9, 0xba, 0xcb, 0xdc, 0xed, 0xfe, 0x0f};

std::vector<uint8_t> readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool check(sqlite3* db, int rc, const char* what)
{
    if (rc == SQLITE_OK)
        return true;
    std::fprintf(stderr, "%s: %s\n", what, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    return false;
}

// A file of a few pages: a table with an index and a row that overflows.
sqlite3* makeDatabase(const fs::path& path, const uint8_t* key, int keyLength)
{
    sqlite3* db = nullptr;
    if (!check(db, storage::sql::openCodecDatabase(path.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, key,
                                                   keyLength, &db),
               "open"))
        return nullptr;
    const char* sql =
        "PRAGMA page_size=512; CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT, b BLOB); CREATE INDEX tv ON t(v);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<40) "
        "INSERT INTO t(v, b) SELECT 'row ' || i, zeroblob(i * 10) FROM n;"
        "INSERT INTO t(v, b) VALUES('long', zeroblob(2000));";
    if (!check(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr), "fill")) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

bool writeSeed(const fs::path& path, uint8_t mode, const std::vector<uint8_t>& file,
               const std::vector<uint8_t>* journal = nullptr)
{
    std::vector<uint8_t> seed{mode};
    if (journal) {
        const uint32_t n = static_cast<uint32_t>(file.size());
        seed.insert(seed.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    }
    seed.insert(seed.end(), file.begin(), file.end());
    if (journal)
        seed.insert(seed.end(), journal->begin(), journal->end());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
    return bool(out);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus directory>\n", argv[0]);
        return 2;
    }
    const fs::path out = argv[1];
    const fs::path work = out / "seed-work.db";
    struct Seed {
        const char* name;
        uint8_t mode;
        const uint8_t* key;
        int keyLength;
    };
    const Seed seeds[] = {{"plain", 0, nullptr, 0}, {"keyed", 1, kKey, 16}, {"empty-key", 2, kKey, 0}};
    for (const Seed& s : seeds) {
        fs::remove(work);
        sqlite3* db = makeDatabase(work, s.key, s.keyLength);
        if (!db)
            return 1;
        sqlite3_close(db);
        if (!writeSeed(out / s.name, s.mode, readAll(work)))
            return 1;
    }
    // A transaction whose changed pages reached the file before its end: the
    // file and journal as a writer that died then would leave them.
    fs::remove(work);
    sqlite3* db = makeDatabase(work, kKey, 16);
    if (!db || !check(db, sqlite3_exec(db, "PRAGMA cache_size=2; BEGIN; UPDATE t SET v = v || ' changed';", nullptr,
                                       nullptr, nullptr),
                      "spill"))
        return 1;
    std::vector<uint8_t> file = readAll(work);
    std::vector<uint8_t> journal = readAll(work.string() + "-journal");
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    fs::remove(work);
    if (journal.empty() || !writeSeed(out / "keyed-hot-journal", 5, file, &journal))
        return 1;
    return 0;
}

// A database file from outside, and perhaps the rollback journal left beside
// it: the input is written as files and opened through the codec layer,
// keyed, with an empty key or with none, and the engine checks it and reads
// its schema. Pages that do not decrypt, odd page sizes and reserved-byte
// counts, short files and broken journal records (played back as a hot
// journal) must give errors, never a crash.
//
// Input: byte 0 selects the key (bits 0-1: 0 none, 1 or 3 the key, 2 an
// empty key) and, with bit 2, a journal: then bytes 1-4 give the database
// file's length (big-endian) and the journal follows the database bytes.

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/support/ScratchFile.h"
#include "storage/sql/codec/CodecVfs.h"

namespace {

const uint8_t kKey[16] = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87,
                          0x98, 0xa9, 0xba, 0xcb, 0xdc, 0xed, 0xfe, 0x0f};

const std::string& filePath()
{
    static const coreplayer::fuzz::ScratchFile file("qx-codec-fuzz", ".db", { "-journal" });
    return file.path();
}

bool writeFile(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

void run(sqlite3* db, const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
        for (int rows = 0; rows < 1000 && sqlite3_step(stmt) == SQLITE_ROW; ++rows) {
        }
    }
    sqlite3_finalize(stmt);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    const int keyMode = data[0] & 3;
    const bool withJournal = data[0] & 4;
    const uint8_t* file = data + 1;
    size_t fileSize = size - 1;
    const uint8_t* journal = nullptr;
    size_t journalSize = 0;
    if (withJournal) {
        if (size < 5)
            return 0;
        size_t length = (size_t(data[1]) << 24) | (size_t(data[2]) << 16) | (size_t(data[3]) << 8) | data[4];
        file = data + 5;
        fileSize = std::min(length, size - 5);
        journal = file + fileSize;
        journalSize = size - 5 - fileSize;
    }
    const std::string& path = filePath();
    const std::string journalPath = path + "-journal";
    std::remove(journalPath.c_str());
    if (!writeFile(path, file, fileSize) || (journal && !writeFile(journalPath, journal, journalSize)))
        return 0;
    sqlite3* db = nullptr;
    const uint8_t* key = keyMode == 0 ? nullptr : kKey;
    storage::sql::openCodecDatabase(path, SQLITE_OPEN_READWRITE, key, keyMode == 2 ? 0 : 16, &db);
    if (db) {
        sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 1 << 20);
        run(db, "PRAGMA integrity_check");
        run(db, "SELECT * FROM sqlite_master");
        storage::sql::isDatabaseEncrypted(db);
    }
    sqlite3_close(db);
    return 0;
}

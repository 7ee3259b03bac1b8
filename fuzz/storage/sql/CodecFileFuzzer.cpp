// A database file from outside: the input is written as a file and opened
// through the codec layer, keyed (first byte odd) or plain, and the engine
// checks it and reads its schema. Pages that do not decrypt, odd page sizes
// and reserved-byte counts, and short files must give errors, never a crash.

#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "storage/sql/codec/CodecVfs.h"

namespace {

const uint8_t kKey[16] = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87,
                          0x98, 0xa9, 0xba, 0xcb, 0xdc, 0xed, 0xfe, 0x0f};

const std::string& filePath()
{
    static const std::string path = "/tmp/qx-codec-fuzz-" + std::to_string(getpid()) + ".db";
    return path;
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
    const bool keyed = data[0] & 1;
    const std::string& path = filePath();
    std::remove((path + "-journal").c_str());
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data + 1, 1, size - 1, file);
    std::fclose(file);
    sqlite3* db = nullptr;
    storage::sql::openCodecDatabase(path, SQLITE_OPEN_READWRITE, keyed ? kKey : nullptr, 16, &db);
    if (db) {
        sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 1 << 20);
        run(db, "PRAGMA integrity_check");
        run(db, "SELECT * FROM sqlite_master");
        storage::sql::isDatabaseEncrypted(db);
    }
    sqlite3_close(db);
    return 0;
}

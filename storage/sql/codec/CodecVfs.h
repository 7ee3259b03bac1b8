#pragma once
// The codec file layer: a database-engine VFS wrapped around the engine's
// "unix" VFS through which every runtime connection opens. A main database
// file that was keyed before its open has each page decrypted as it is read
// and encrypted as it is written; its rollback journal (tied to the database
// by name) has the page images of its records encrypted with the read key,
// its headers and checksums left plain. Files opened without a key, and
// files whose pages reserve fewer than 32 bytes, pass through unchanged.

#include <cstdint>
#include <string>

struct sqlite3;

namespace storage::sql {

// The VFS name connections open with; registered (not as the default) on
// first call. Returns null when the "unix" VFS is missing.
const char* codecVfsName();

// Keys the next open of the database file 'path' (made absolute as the
// engine does). An empty key still makes the file a keyed one: pages pass
// unchanged, but a new file reserves the 32 bytes. Forgotten again by
// forgetPendingKey once the open or attach has run.
void setPendingKey(const std::string& path, const uint8_t* key, int length);
void forgetPendingKey(const std::string& path);

// Opens 'path' through the codec layer with 'flags' (the engine's open
// flags). With a key: the journal mode is DELETE, temporary storage is
// memory, and a new file reserves 32 bytes per page. Returns the engine's
// result; *db is set as sqlite3_open_v2 sets it.
int openCodecDatabase(const std::string& path, int flags, const uint8_t* key, int keyLength, sqlite3** db);

// Header byte 20 (the reserved bytes per page) of the main database is 32 or
// more and its usable size a multiple of 16.
bool isDatabaseEncrypted(sqlite3* db);

// Re-encrypts the main database under a new key: VACUUM with the write key
// set to the new key while pages are still read (and journalled) with the
// old one. Results: 5 in a transaction, 102 (kResultNotEncrypted) for a
// plain file, 8 when read-only, 9 when interrupted; any failure leaves file
// and keys as before. VACUUM also drops the free pages. A keyed database
// without pages only has its keys switched.
int rekeyDatabase(sqlite3* db, const uint8_t* key, int length);

// A failed engine call with what the error needs: the result, the engine's
// message, and a detail id (-1 when the engine gives none).
struct AttachResult {
    int resultCode = 0;
    int detailId = -1;
    std::string message;
};

// ATTACH of 'path' as 'schemaName' through the codec layer with a codec:
// keyed, or with a null or empty key one whose pages pass unchanged (a new
// file still reserves the 32 bytes). The path and name are bound as values. A file that cannot be opened
// gives result 14 with detail 2201 and the message "unable to open
// database".
AttachResult attachCodecDatabase(sqlite3* db, const std::string& path, const std::string& schemaName,
                                 const uint8_t* key, int keyLength);

}  // namespace storage::sql

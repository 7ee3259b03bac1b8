#include "storage/sql/codec/CodecVfs.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <vector>

#include "storage/sql/codec/PageCodec.h"
#include "storage/sql/errors/SqlErrors.h"

namespace storage::sql {

namespace {

constexpr const char* kVfsName = "qx-codec";
constexpr std::string_view kJournalSuffix = "-journal";

// The codec of one open main database file, shared with its journal.
struct DatabaseCodec {
    std::mutex lock;
    PageCodec codec;
    // The geometry last seen in page 1's plain bytes; 0 until known.
    int pageSize = 0;
    int reservedBytes = 0;
    std::vector<uint8_t> scratch;
    // The database file itself, whose header its journal's records follow
    // (a hot journal is read before any page of the database).
    sqlite3_file* database = nullptr;
    // The lock the database file holds. Of the connections of this process
    // that have the file open, only one can hold RESERVED or more: the one
    // that writes, and so opens the journal.
    std::atomic<int> lockLevel{SQLITE_LOCK_NONE};
    // A re-encryption is running: the write key is the new one, the read key
    // the old one. Pages already written under the new key are read with it;
    // once the journal plays back (a rollback), restored pages go out under
    // the old key again.
    bool split = false;
    bool restoring = false;
    std::set<uint32_t> newKeyPages;
};

// The keys waiting for their file's open, and the open keyed main files by
// name (their journals find them there). The VFS is registered once per
// process, so its tables are too.
struct Registry {
    std::mutex lock;
    std::map<std::string, std::vector<uint8_t>> pending;
    std::multimap<std::string, std::weak_ptr<DatabaseCodec>> open;
};

Registry& registry()
{
    static Registry r;
    return r;
}

sqlite3_vfs* baseVfs()
{
    static sqlite3_vfs* unix = sqlite3_vfs_find("unix");
    return unix;
}

enum class FileKind : uint8_t { Plain, Database, Journal };

struct CodecFile {
    sqlite3_file base;
    FileKind kind;
    std::shared_ptr<DatabaseCodec>* codec; // null for a plain file
    std::multimap<std::string, std::weak_ptr<DatabaseCodec>>::iterator openEntry;
    // Journal record tracking: the offset just past the last 4-byte access
    // that may be a record's page number, and that number.
    int64_t pageNumberEnd;
    uint32_t recordPage;
    // The access after an image is the record's checksum, not a number.
    bool expectChecksum;
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

uint32_t readBigEndian(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Page size from header bytes 16-17 (1 means 65536); 0 when not one.
int pageSizeFromHeader(const uint8_t* bytes16)
{
    int size = (bytes16[0] << 8) | bytes16[1];
    if (size == 1)
        size = 65536;
    if (size < 512 || size > 65536 || (size & (size - 1)) != 0)
        return 0;
    return size;
}

// Takes the geometry from header bytes 16..23 (plain in every keyed file).
void noteGeometry(DatabaseCodec& dc, const uint8_t* bytes16)
{
    int size = pageSizeFromHeader(bytes16);
    if (!size)
        return;
    int reserved = bytes16[4];
    if (size != dc.pageSize || reserved != dc.reservedBytes) {
        dc.pageSize = size;
        dc.reservedBytes = reserved;
        pageCodecSizeChanged(dc.codec, size, reserved);
        dc.scratch.assign(static_cast<size_t>(size), 0);
    }
}

// The geometry of a database file before its first page is known: the raw
// bytes 16..23 of the file.
bool ensureGeometry(DatabaseCodec& dc, sqlite3_file* real)
{
    if (dc.pageSize)
        return true;
    uint8_t bytes[8];
    if (real->pMethods->xRead(real, bytes, 8, 16) != SQLITE_OK)
        return false;
    noteGeometry(dc, bytes);
    return dc.pageSize != 0;
}

bool encrypted(const DatabaseCodec& dc)
{
    return dc.pageSize && isEncryptedGeometry(dc.pageSize, dc.reservedBytes);
}

// Decryption with the write key: the keystream bit without the key-set bit.
constexpr int kPageReadWithWriteKey = 2;

int readOperation(const DatabaseCodec& dc, uint32_t page)
{
    return dc.split && dc.newKeyPages.count(page) ? kPageReadWithWriteKey : kPageRead;
}

int databaseRead(CodecFile* f, DatabaseCodec& dc, void* out, int amount, sqlite3_int64 offset)
{
    sqlite3_file* real = f->real();
    if (!ensureGeometry(dc, real) || !encrypted(dc))
        return real->pMethods->xRead(real, out, amount, offset);
    const int P = dc.pageSize;
    if (offset % P == 0 && amount % P == 0 && amount > 0) {
        int rc = real->pMethods->xRead(real, out, amount, offset);
        if (rc != SQLITE_OK)
            return rc;
        uint8_t* bytes = static_cast<uint8_t*>(out);
        uint32_t first = static_cast<uint32_t>(offset / P) + 1;
        if (first == 1)
            noteGeometry(dc, bytes + 16);
        if (P != dc.pageSize)
            return SQLITE_IOERR_READ;
        for (int at = 0; at < amount; at += P) {
            uint32_t page = first + static_cast<uint32_t>(at / P);
            if (!databasePageCodec(dc.codec, bytes + at, page, readOperation(dc, page)))
                return SQLITE_IOERR_NOMEM;
        }
        return SQLITE_OK;
    }
    if (offset >= 0 && offset + amount <= P) {
        // A header read (the 100 bytes, the change counter) is served from
        // the decrypted page 1. Its geometry bytes are plain in the file and
        // are served even when the page does not decrypt: the engine sizes
        // its pages by them before it plays back a hot journal, which may
        // hold the page 1 that does.
        uint8_t* page = dc.scratch.data();
        int rc = real->pMethods->xRead(real, page, P, 0);
        if (rc != SQLITE_OK)
            return real->pMethods->xRead(real, out, amount, offset);
        uint8_t geometry[8];
        std::memcpy(geometry, page + 16, 8);
        if (!databasePageCodec(dc.codec, page, 1, readOperation(dc, 1)))
            return SQLITE_IOERR_NOMEM;
        std::memcpy(page + 16, geometry, 8);
        std::memcpy(out, page + offset, static_cast<size_t>(amount));
        return SQLITE_OK;
    }
    return real->pMethods->xRead(real, out, amount, offset);
}

int databaseWrite(CodecFile* f, DatabaseCodec& dc, const void* data, int amount, sqlite3_int64 offset)
{
    sqlite3_file* real = f->real();
    if (offset == 0 && amount >= 24)
        noteGeometry(dc, static_cast<const uint8_t*>(data) + 16);
    else
        ensureGeometry(dc, real);
    if (!encrypted(dc))
        return real->pMethods->xWrite(real, data, amount, offset);
    const int P = dc.pageSize;
    // Only whole pages are written, so that no plain byte reaches the file.
    if (offset % P != 0 || amount != P)
        return SQLITE_IOERR_WRITE;
    uint8_t* page = dc.scratch.data();
    std::memcpy(page, data, static_cast<size_t>(P));
    const uint32_t number = static_cast<uint32_t>(offset / P) + 1;
    int operation = kPageWriteDatabase;
    if (dc.split) {
        if (dc.restoring) {
            // Encrypted as a journal image is: with the old key.
            operation = kPageWriteJournal;
            dc.newKeyPages.erase(number);
        } else {
            dc.newKeyPages.insert(number);
        }
    }
    const uint8_t* out = databasePageCodec(dc.codec, page, number, operation);
    if (!out)
        return SQLITE_IOERR_NOMEM;
    return real->pMethods->xWrite(real, out, amount, offset);
}

// A journal access of P bytes right after a 4-byte one is the page image of
// a record (number, image, checksum); every other access is header or
// checksum and stays plain.
bool isRecordImage(CodecFile* f, DatabaseCodec& dc, int amount, sqlite3_int64 offset)
{
    if (dc.database)
        ensureGeometry(dc, dc.database);
    return encrypted(dc) && amount == dc.pageSize && offset == f->pageNumberEnd;
}

void noteJournalAccess(CodecFile* f, const void* bytes, int amount, sqlite3_int64 offset, bool image)
{
    f->pageNumberEnd = -1;
    if (image) {
        f->expectChecksum = true;
    } else if (amount == 4 && !f->expectChecksum) {
        f->pageNumberEnd = offset + 4;
        f->recordPage = readBigEndian(static_cast<const uint8_t*>(bytes));
    } else {
        f->expectChecksum = false;
    }
}

int journalRead(CodecFile* f, DatabaseCodec& dc, void* out, int amount, sqlite3_int64 offset)
{
    sqlite3_file* real = f->real();
    int rc = real->pMethods->xRead(real, out, amount, offset);
    bool image = isRecordImage(f, dc, amount, offset);
    if (image && dc.split)
        dc.restoring = true;
    if (rc == SQLITE_OK && image &&
        !databasePageCodec(dc.codec, static_cast<uint8_t*>(out), f->recordPage, kPageRead))
        rc = SQLITE_IOERR_NOMEM;
    noteJournalAccess(f, out, amount, offset, image);
    return rc;
}

int journalWrite(CodecFile* f, DatabaseCodec& dc, const void* data, int amount, sqlite3_int64 offset)
{
    sqlite3_file* real = f->real();
    bool image = isRecordImage(f, dc, amount, offset);
    noteJournalAccess(f, data, amount, offset, image);
    if (!image)
        return real->pMethods->xWrite(real, data, amount, offset);
    uint8_t* page = dc.scratch.data();
    std::memcpy(page, data, static_cast<size_t>(amount));
    const uint8_t* out = databasePageCodec(dc.codec, page, f->recordPage, kPageWriteJournal);
    if (!out)
        return SQLITE_IOERR_NOMEM;
    return real->pMethods->xWrite(real, out, amount, offset);
}

CodecFile* codecFile(sqlite3_file* file)
{
    return reinterpret_cast<CodecFile*>(file);
}

int fileClose(sqlite3_file* file)
{
    CodecFile* f = codecFile(file);
    int rc = f->real()->pMethods ? f->real()->pMethods->xClose(f->real()) : SQLITE_OK;
    if (f->codec) {
        if (f->kind == FileKind::Database) {
            {
                std::lock_guard<std::mutex> guard(registry().lock);
                registry().open.erase(f->openEntry);
            }
            std::lock_guard<std::mutex> guard((*f->codec)->lock);
            (*f->codec)->database = nullptr;
        }
        delete f->codec;
        f->codec = nullptr;
    }
    return rc;
}

int fileRead(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset)
{
    CodecFile* f = codecFile(file);
    if (!f->codec)
        return f->real()->pMethods->xRead(f->real(), out, amount, offset);
    DatabaseCodec& dc = **f->codec;
    std::lock_guard<std::mutex> guard(dc.lock);
    return f->kind == FileKind::Database ? databaseRead(f, dc, out, amount, offset)
                                         : journalRead(f, dc, out, amount, offset);
}

int fileWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
{
    CodecFile* f = codecFile(file);
    if (!f->codec)
        return f->real()->pMethods->xWrite(f->real(), data, amount, offset);
    DatabaseCodec& dc = **f->codec;
    std::lock_guard<std::mutex> guard(dc.lock);
    return f->kind == FileKind::Database ? databaseWrite(f, dc, data, amount, offset)
                                         : journalWrite(f, dc, data, amount, offset);
}

int fileTruncate(sqlite3_file* file, sqlite3_int64 size)
{
    return codecFile(file)->real()->pMethods->xTruncate(codecFile(file)->real(), size);
}
int fileSync(sqlite3_file* file, int flags)
{
    return codecFile(file)->real()->pMethods->xSync(codecFile(file)->real(), flags);
}
int fileSize(sqlite3_file* file, sqlite3_int64* size)
{
    return codecFile(file)->real()->pMethods->xFileSize(codecFile(file)->real(), size);
}
void noteLock(CodecFile* f, int rc, int level)
{
    if (rc == SQLITE_OK && f->codec && f->kind == FileKind::Database)
        (*f->codec)->lockLevel = level;
}
int fileLock(sqlite3_file* file, int level)
{
    CodecFile* f = codecFile(file);
    int rc = f->real()->pMethods->xLock(f->real(), level);
    noteLock(f, rc, level);
    return rc;
}
int fileUnlock(sqlite3_file* file, int level)
{
    CodecFile* f = codecFile(file);
    int rc = f->real()->pMethods->xUnlock(f->real(), level);
    noteLock(f, rc, level);
    return rc;
}
int fileCheckReservedLock(sqlite3_file* file, int* out)
{
    return codecFile(file)->real()->pMethods->xCheckReservedLock(codecFile(file)->real(), out);
}
int fileControl(sqlite3_file* file, int op, void* arg)
{
    return codecFile(file)->real()->pMethods->xFileControl(codecFile(file)->real(), op, arg);
}
int fileSectorSize(sqlite3_file* file)
{
    return codecFile(file)->real()->pMethods->xSectorSize(codecFile(file)->real());
}
int fileDeviceCharacteristics(sqlite3_file* file)
{
    return codecFile(file)->real()->pMethods->xDeviceCharacteristics(codecFile(file)->real());
}

// Version 1: no shared memory (so no WAL) and no memory mapping, which
// would hand the engine the file's encrypted bytes.
const sqlite3_io_methods kIoMethods = {
    1,
    fileClose,
    fileRead,
    fileWrite,
    fileTruncate,
    fileSync,
    fileSize,
    fileLock,
    fileUnlock,
    fileCheckReservedLock,
    fileControl,
    fileSectorSize,
    fileDeviceCharacteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

std::shared_ptr<DatabaseCodec> takePendingCodec(const std::string& name)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.pending.find(name);
    if (it == r.pending.end())
        return nullptr;
    auto dc = std::make_shared<DatabaseCodec>();
    aesExpandKey(dc->codec.writeKey, it->second.data(), static_cast<int>(it->second.size()));
    dc->codec.readKey = dc->codec.writeKey;
    return dc;
}

// The codec a journal of 'name' belongs to: that of the connection holding
// the file's write lock (a journal is opened to write or to play back only
// under one), else any open one (a probe of a hot journal's first byte).
// Each connection has its own codec, whose key sets differ from the others'
// while it re-encrypts.
std::shared_ptr<DatabaseCodec> openDatabaseCodec(const std::string& name)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto range = r.open.equal_range(name);
    std::shared_ptr<DatabaseCodec> any;
    for (auto it = range.first; it != range.second; ++it) {
        auto dc = it->second.lock();
        if (dc && dc->lockLevel >= SQLITE_LOCK_RESERVED)
            return dc;
        if (dc && !any)
            any = std::move(dc);
    }
    return any;
}

int vfsOpen(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    // The engine's memory for the file; its members are trivially destroyed.
    CodecFile* f = new (file) CodecFile();
    f->pageNumberEnd = -1;
    sqlite3_vfs* unix = static_cast<sqlite3_vfs*>(vfs->pAppData);
    int rc = unix->xOpen(unix, name, f->real(), flags, outFlags);
    if (rc != SQLITE_OK)
        return rc;
    f->base.pMethods = &kIoMethods;
    if (!name)
        return SQLITE_OK;
    std::string path(name);
    std::shared_ptr<DatabaseCodec> dc;
    if (flags & SQLITE_OPEN_MAIN_DB) {
        dc = takePendingCodec(path);
        if (dc) {
            f->kind = FileKind::Database;
            dc->database = f->real();
            std::lock_guard<std::mutex> guard(registry().lock);
            f->openEntry = registry().open.emplace(path, dc);
        }
    } else if ((flags & SQLITE_OPEN_MAIN_JOURNAL) && path.size() > kJournalSuffix.size() &&
               path.compare(path.size() - kJournalSuffix.size(), kJournalSuffix.size(), kJournalSuffix) == 0) {
        dc = openDatabaseCodec(path.substr(0, path.size() - kJournalSuffix.size()));
        if (dc)
            f->kind = FileKind::Journal;
    }
    if (dc)
        f->codec = new std::shared_ptr<DatabaseCodec>(std::move(dc));
    return SQLITE_OK;
}

int vfsDelete(sqlite3_vfs* vfs, const char* name, int syncDir)
{
    sqlite3_vfs* unix = static_cast<sqlite3_vfs*>(vfs->pAppData);
    return unix->xDelete(unix, name, syncDir);
}
int vfsAccess(sqlite3_vfs* vfs, const char* name, int flags, int* out)
{
    sqlite3_vfs* unix = static_cast<sqlite3_vfs*>(vfs->pAppData);
    return unix->xAccess(unix, name, flags, out);
}
int vfsFullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out)
{
    sqlite3_vfs* unix = static_cast<sqlite3_vfs*>(vfs->pAppData);
    return unix->xFullPathname(unix, name, size, out);
}
void* vfsDlOpen(sqlite3_vfs* vfs, const char* name)
{
    sqlite3_vfs* unix = static_cast<sqlite3_vfs*>(vfs->pAppData);
    return unix->xDlOpen(unix, name);
}
void vfsDlError(sqlite3_vfs* vfs, int size, char* out)
{
    sqlite3_vfs* unix = static_cast<sqlite3_vfs*>(vfs->pAppData);
    unix->xDlError(unix, size, out);
}
void (*vfsDlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void)
{
    sqlite3_vfs* unix = static_cast<sqlite3_vfs*>(vfs->pAppData);
    return unix->xDlSym(unix, handle, symbol);
}
void vfsDlClose(sqlite3_vfs* vfs, void* handle)
{
    sqlite3_vfs* unix = static_cast<sqlite3_vfs*>(vfs->pAppData);
    unix->xDlClose(unix, handle);
}
int vfsRandomness(sqlite3_vfs* vfs, int size, char* out)
{
    sqlite3_vfs* unix = static_cast<sqlite3_vfs*>(vfs->pAppData);
    return unix->xRandomness(unix, size, out);
}
int vfsSleep(sqlite3_vfs* vfs, int micros)
{
    sqlite3_vfs* unix = static_cast<sqlite3_vfs*>(vfs->pAppData);
    return unix->xSleep(unix, micros);
}
int vfsCurrentTime(sqlite3_vfs* vfs, double* out)
{
    sqlite3_vfs* unix = static_cast<sqlite3_vfs*>(vfs->pAppData);
    return unix->xCurrentTime(unix, out);
}
int vfsGetLastError(sqlite3_vfs* vfs, int size, char* out)
{
    sqlite3_vfs* unix = static_cast<sqlite3_vfs*>(vfs->pAppData);
    return unix->xGetLastError ? unix->xGetLastError(unix, size, out) : 0;
}
int vfsCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out)
{
    sqlite3_vfs* unix = static_cast<sqlite3_vfs*>(vfs->pAppData);
    return unix->xCurrentTimeInt64(unix, out);
}

sqlite3_vfs* registerVfs()
{
    sqlite3_vfs* unix = baseVfs();
    if (!unix)
        return nullptr;
    static sqlite3_vfs vfs = {
        2,
        static_cast<int>(sizeof(CodecFile)) + unix->szOsFile,
        unix->mxPathname,
        nullptr,
        kVfsName,
        unix,
        vfsOpen,
        vfsDelete,
        vfsAccess,
        vfsFullPathname,
        vfsDlOpen,
        vfsDlError,
        vfsDlSym,
        vfsDlClose,
        vfsRandomness,
        vfsSleep,
        vfsCurrentTime,
        vfsGetLastError,
        vfsCurrentTimeInt64,
        nullptr,
        nullptr,
        nullptr,
    };
    sqlite3_vfs_register(&vfs, 0);
    return &vfs;
}

std::string fullPathname(const std::string& path)
{
    sqlite3_vfs* unix = baseVfs();
    if (!unix)
        return path;
    std::string out(static_cast<size_t>(unix->mxPathname) + 1, '\0');
    if (unix->xFullPathname(unix, path.c_str(), unix->mxPathname + 1, out.data()) != SQLITE_OK)
        return path;
    out.resize(std::strlen(out.c_str()));
    return out;
}

}  // namespace

const char* codecVfsName()
{
    static sqlite3_vfs* vfs = registerVfs();
    return vfs ? kVfsName : nullptr;
}

void setPendingKey(const std::string& path, const uint8_t* key, int length)
{
    std::vector<uint8_t> bytes;
    if (key && length > 0)
        bytes.assign(key, key + length);
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.pending[fullPathname(path)] = std::move(bytes);
}

void forgetPendingKey(const std::string& path)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.pending.erase(fullPathname(path));
}

int openCodecDatabase(const std::string& path, int flags, const uint8_t* key, int keyLength, sqlite3** db)
{
    const char* vfs = codecVfsName();
    if (!vfs) {
        *db = nullptr;
        return SQLITE_CANTOPEN;
    }
    const bool keyed = key != nullptr;
    if (keyed)
        setPendingKey(path, key, keyLength);
    int rc = sqlite3_open_v2(path.c_str(), db, flags, vfs);
    if (keyed)
        forgetPendingKey(path);
    if (rc != SQLITE_OK)
        return rc;
    // No connection keeps temporary files: statement and savepoint journals
    // hold page images in the clear, and a plain connection may attach a
    // keyed file later. (Setting the store at the attach would drop the
    // connection's TEMP tables.)
    if (!keyed)
        return sqlite3_exec(*db, "PRAGMA temp_store=MEMORY;", nullptr, nullptr, nullptr);
    // Before the first write: a new file reserves the codec's bytes (an
    // existing file's header keeps its own count).
    int reserve = kCodecReservedBytes;
    sqlite3_file_control(*db, "main", SQLITE_FCNTL_RESERVE_BYTES, &reserve);
    return sqlite3_exec(*db, "PRAGMA main.journal_mode=DELETE; PRAGMA temp_store=MEMORY;", nullptr, nullptr, nullptr);
}

bool isDatabaseEncrypted(sqlite3* db)
{
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
        return false;
    sqlite3_file* real = file->pMethods == &kIoMethods ? codecFile(file)->real() : file;
    uint8_t bytes[8];
    if (real->pMethods->xRead(real, bytes, 8, 16) != SQLITE_OK)
        return false;
    int size = pageSizeFromHeader(bytes);
    return size && isEncryptedGeometry(size, bytes[4]);
}

namespace {

// The codec of the main database of 'db', null when it was opened without
// a key (or not through this layer).
std::shared_ptr<DatabaseCodec> mainCodec(sqlite3* db)
{
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        file->pMethods != &kIoMethods || !codecFile(file)->codec)
        return nullptr;
    return *codecFile(file)->codec;
}

bool mainFileIsEmpty(sqlite3* db)
{
    sqlite3_file* file = nullptr;
    sqlite3_int64 size = -1;
    return sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK && file &&
           file->pMethods && file->pMethods->xFileSize(file, &size) == SQLITE_OK && size == 0;
}

}  // namespace

int rekeyDatabase(sqlite3* db, const uint8_t* key, int length)
{
    if (!db)
        return SQLITE_MISUSE;
    if (!sqlite3_get_autocommit(db))
        return SQLITE_BUSY;
    // A keyed database with no pages yet has no header to read: its keys
    // are switched, and its first page is written under the new one.
    if (std::shared_ptr<DatabaseCodec> empty = mainCodec(db); empty && mainFileIsEmpty(db)) {
        std::lock_guard<std::mutex> guard(empty->lock);
        aesExpandKey(empty->codec.writeKey, key, length);
        empty->codec.readKey = empty->codec.writeKey;
        return SQLITE_OK;
    }
    if (!isDatabaseEncrypted(db))
        return kResultNotEncrypted;
    if (sqlite3_db_readonly(db, "main") == 1)
        return SQLITE_READONLY;
    std::shared_ptr<DatabaseCodec> dc = mainCodec(db);
    if (!dc)
        return SQLITE_NOTADB;
    {
        std::lock_guard<std::mutex> guard(dc->lock);
        aesExpandKey(dc->codec.writeKey, key, length);
        dc->split = true;
        dc->restoring = false;
        dc->newKeyPages.clear();
    }
    int rc = sqlite3_exec(db, "VACUUM", nullptr, nullptr, nullptr);
    std::lock_guard<std::mutex> guard(dc->lock);
    if (rc == SQLITE_OK)
        dc->codec.readKey = dc->codec.writeKey;
    else
        dc->codec.writeKey = dc->codec.readKey;
    dc->split = false;
    dc->restoring = false;
    dc->newKeyPages.clear();
    return rc;
}

AttachResult attachCodecDatabase(sqlite3* db, const std::string& path, const std::string& schemaName,
                                 const uint8_t* key, int keyLength)
{
    AttachResult result;
    if (!codecVfsName()) {
        result.resultCode = SQLITE_CANTOPEN;
        return result;
    }
    setPendingKey(path, key, keyLength);
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "ATTACH DATABASE ?1 AS ?2", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, path.c_str(), static_cast<int>(path.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, schemaName.c_str(), static_cast<int>(schemaName.size()), SQLITE_TRANSIENT);
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            rc = SQLITE_OK;
    }
    if (rc != SQLITE_OK)
        result.message = sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    forgetPendingKey(path);
    if (rc != SQLITE_OK) {
        // A file the engine cannot open ("unable to open database: <path>",
        // result 14 in 3.40, a plain SQL error in older engines).
        const std::string cannotOpen = "unable to open database";
        if (result.message.compare(0, cannotOpen.size(), cannotOpen) == 0) {
            rc = SQLITE_CANTOPEN;
            result.message = cannotOpen;
            result.detailId = kDetailAttachCannotOpen;
        }
        result.resultCode = rc;
        return result;
    }
    int reserve = kCodecReservedBytes;
    sqlite3_file_control(db, schemaName.c_str(), SQLITE_FCNTL_RESERVE_BYTES, &reserve);
    char* pragma = sqlite3_mprintf("PRAGMA \"%w\".journal_mode=DELETE", schemaName.c_str());
    result.resultCode = pragma ? sqlite3_exec(db, pragma, nullptr, nullptr, nullptr) : SQLITE_NOMEM;
    sqlite3_free(pragma);
    if (result.resultCode != SQLITE_OK)
        result.message = sqlite3_errmsg(db);
    return result;
}

}  // namespace storage::sql

/*
 * Keeps each item as one AES-256-GCM file named by the SHA-256 of its account, under a key that is
 * loaded on demand and then cached in the object. A write seals the data with a fresh nonce, puts
 * it in a temporary file and renames that over the item. A read takes in the whole file, loads the
 * key and hands out bytes only after the tag has verified. The cached key has no lock, so calls on
 * one object must not overlap while it is being loaded.
 */
#include "platform/security/KeychainItemStore.h"

#include "platform/files/DurableWrites.h"
#include "platform/security/SecureRandomSource.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Frees the context on every early return of seal and open.
struct CipherFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherFree>;

// Closes on leaving scope; -1 means there is nothing to close.
struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

bool makeFolder(const std::string& path)
{
    // EEXIST is also the answer when a plain file has the name, hence the directory check.
    if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    // Only a missing parent is worth recursing for. For "/a/b/c" with no "/a", the calls go down
    // to "/a" and each level is made on the way back.
    if (errno != ENOENT)
        return false;
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0 || !makeFolder(path.substr(0, slash)))
        return false;
    // Someone else may have made the folder since the first attempt, so EEXIST counts as success.
    return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

std::optional<std::vector<uint8_t>> readAll(const std::string& path, bool& missing)
{
    missing = false;
    Descriptor file;
    file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file.fd < 0) {
        // Tells an absent file from an unreadable one: getItem reports the first as success
        // without an item, and loadKey makes a key only for the first.
        missing = errno == ENOENT;
        return std::nullopt;
    }
    std::vector<uint8_t> out;
    uint8_t chunk[4096];
    for (;;) {
        const ssize_t n = ::read(file.fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            return out;
        out.insert(out.end(), chunk, chunk + n);
    }
}

// A new 0600 file "<folder>/.tmp.XXXXXX" holding 'bytes', synced; its path
// in 'out'. Removed again on any failure.
bool writeTemporary(const std::string& folder, const uint8_t* bytes, size_t length, std::string& out)
{
    std::string pattern = folder + "/.tmp.XXXXXX";
    Descriptor file;
    // mkstemp replaces the X's in place, so the pattern then holds the real path. The file shares
    // its target's folder because rename and link cannot cross file systems.
    file.fd = ::mkstemp(pattern.data());   // mode 0600
    if (file.fd < 0)
        return false;
    // Synced before the caller gives it its final name, so that name does not come to stand for
    // contents that never reached the disk.
    if (!writeAllBytes(file.fd, bytes, length) || ::fsync(file.fd) != 0) {
        ::unlink(pattern.c_str());
        return false;
    }
    out = pattern;
    return true;
}

// Gives a name of 64 hex digits whatever the account's length or characters, so a "/" in an
// account cannot alter the path.
std::string hexDigest(std::string_view text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr) != 1)
        return std::string();
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        // High half first: the byte 0x3c becomes "3" and then "c".
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 15]);
    }
    return out;
}

} // namespace

std::string KeychainItemStore::itemPath(std::string_view account) const
{
    return itemFolder() + "/" + hexDigest(account);
}

std::optional<std::vector<uint8_t>> KeychainItemStore::seal(const uint8_t* key, const uint8_t* nonce, std::string_view account,
                                                            const uint8_t* data, size_t length)
{
    // OpenSSL takes these lengths as int, so larger ones are refused before the casts below.
    if (length > size_t(INT32_MAX) || account.size() > size_t(INT32_MAX))
        return std::nullopt;
    CipherContext ctx(EVP_CIPHER_CTX_new());
    // The cipher is chosen first, then the nonce length, and only then are key and nonce given, as
    // the length must be set before the nonce is read.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, int(kNonceBytes), nullptr) != 1
        || EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key, nonce) != 1)
        return std::nullopt;
    std::vector<uint8_t> out(kMagic.begin(), kMagic.end());
    out.insert(out.end(), nonce, nonce + kNonceBytes);
    int n = 0;
    // A null output buffer marks the account as additional data: authenticated but not written to
    // the file. It has to come before the data.
    if (EVP_EncryptUpdate(ctx.get(), nullptr, &n, reinterpret_cast<const unsigned char*>(account.data()), int(account.size())) != 1)
        return std::nullopt;
    const size_t head = out.size();
    // The head is 4 + 12 = 16 bytes, so 5 bytes of data make a file of 16 + 5 + 16 = 37.
    out.resize(head + length + kTagBytes);
    int written = 0;
    if (length > 0 && EVP_EncryptUpdate(ctx.get(), out.data() + head, &written, data, int(length)) != 1)
        return std::nullopt;
    int last = 0;
    if (EVP_EncryptFinal_ex(ctx.get(), out.data() + head + written, &last) != 1 || size_t(written + last) != length)
        return std::nullopt;
    // The tag exists only once the final step has run.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, int(kTagBytes), out.data() + head + length) != 1)
        return std::nullopt;
    return out;
}

bool KeychainItemStore::open(const uint8_t* key, std::string_view account, const uint8_t* file, size_t length, std::vector<uint8_t>& out)
{
    const size_t head = kMagic.size() + kNonceBytes;
    // The shortest valid file is 32 bytes, that of an empty item. Checking this first keeps the
    // comparison within the buffer and the subtraction below from wrapping.
    if (length < head + kTagBytes || std::memcmp(file, kMagic.data(), kMagic.size()) != 0)
        return false;
    const size_t cipherLength = length - head - kTagBytes;
    if (cipherLength > size_t(INT32_MAX) || account.size() > size_t(INT32_MAX))
        return false;
    CipherContext ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, int(kNonceBytes), nullptr) != 1
        || EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key, file + kMagic.size()) != 1)
        return false;
    int n = 0;
    if (EVP_DecryptUpdate(ctx.get(), nullptr, &n, reinterpret_cast<const unsigned char*>(account.data()), int(account.size())) != 1)
        return false;
    // Decrypted bytes stay in this local until the tag verifies, so a failed open leaves 'out' as
    // it was.
    std::vector<uint8_t> plain(cipherLength);
    int written = 0;
    if (cipherLength > 0 && EVP_DecryptUpdate(ctx.get(), plain.data(), &written, file + head, int(cipherLength)) != 1)
        return false;
    // The tag is set before the final step, which verifies it.
    std::vector<uint8_t> tag(file + head + cipherLength, file + length);
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, int(kTagBytes), tag.data()) != 1)
        return false;
    int last = 0;
    // Fails when the key, nonce, account, ciphertext or tag differs from what was sealed.
    if (EVP_DecryptFinal_ex(ctx.get(), plain.data() + written, &last) != 1)
        return false;
    out = std::move(plain);
    return true;
}

bool KeychainItemStore::loadKey(bool create)
{
    // Once cached, the key is not read again, so a later change to the key file goes unnoticed by
    // this object.
    if (m_key)
        return true;
    bool missing = false;
    std::optional<std::vector<uint8_t>> bytes = readAll(keyPath(), missing);
    if (!bytes && missing && create) {
        // A new key goes in under its name with link(), which refuses an
        // existing name: when another user of the folder made one first,
        // that one is read and kept.
        uint8_t key[kKeyBytes];
        std::string temporary;
        if (SecureRandomSource::create()->fill(key, sizeof key) != SecureRandomSource::FillResult::Done || !makeFolder(m_folder)
            || !writeTemporary(m_folder, key, sizeof key, temporary))
            return false;
        const bool linked = ::link(temporary.c_str(), keyPath().c_str()) == 0;
        // errno is examined here because the unlink that follows may overwrite it.
        const bool raced = !linked && errno == EEXIST;
        ::unlink(temporary.c_str());
        if (!linked && !raced)
            return false;
        if (linked && !syncFolder(m_folder))
            return false;
        // Winner and loser of the race both read back the file under the final name, so they end
        // up with the same key.
        bytes = readAll(keyPath(), missing);
    }
    // A key file of another size is never replaced: items sealed with it
    // would be lost.
    if (!bytes || bytes->size() != kKeyBytes)
        return false;
    m_key = std::move(*bytes);
    return true;
}

int KeychainItemStore::setItem(std::string_view account, const uint8_t* data, size_t length)
{
    if (!loadKey(true) || !makeFolder(itemFolder()))
        return kFailed;
    // Each write draws a new nonce, even for the same account, since GCM loses its protection when
    // a nonce repeats under one key.
    uint8_t nonce[kNonceBytes];
    if (SecureRandomSource::create()->fill(nonce, sizeof nonce) != SecureRandomSource::FillResult::Done)
        return kFailed;
    static const uint8_t kNothing = 0;
    // Null data stores an empty item, whatever 'length' says.
    std::optional<std::vector<uint8_t>> sealed = seal(m_key->data(), nonce, account, data ? data : &kNothing, data ? length : 0);
    std::string temporary;
    if (!sealed || !writeTemporary(itemFolder(), sealed->data(), sealed->size(), temporary))
        return kFailed;
    // The rename replaces an existing item in one step, so a reader sees either the old file or
    // the new one.
    if (::rename(temporary.c_str(), itemPath(account).c_str()) != 0) {
        ::unlink(temporary.c_str());
        return kFailed;
    }
    // A failure here is reported although the new item is already in place.
    return syncFolder(itemFolder()) ? kDone : kFailed;
}

int KeychainItemStore::getItem(std::string_view account, std::optional<std::vector<uint8_t>>& out)
{
    out.reset();
    bool missing = false;
    std::optional<std::vector<uint8_t>> file = readAll(itemPath(account), missing);
    // The item is read before the key, so an account never set gives success even when no key
    // exists yet.
    if (!file)
        return missing ? kDone : kFailed;
    std::vector<uint8_t> plain;
    // No key is made here, because a new one could not open a file that already exists.
    if (!loadKey(false) || !open(m_key->data(), account, file->data(), file->size(), plain))
        return kFailed;
    out = std::move(plain);
    return kDone;
}

int KeychainItemStore::removeItem(std::string_view account)
{
    if (::unlink(itemPath(account).c_str()) != 0 && errno != ENOENT)
        return kFailed;
    return kDone;
}

// Deletes whatever lies in the item folder, leftover temporary files included. The key is one
// level up and survives, and a failed removal does not stop the rest.
int KeychainItemStore::reset()
{
    const std::string folder = itemFolder();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return errno == ENOENT ? kDone : kFailed;
    int result = kDone;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (::unlink((folder + "/" + name).c_str()) != 0 && errno != ENOENT)
            result = kFailed;
    }
    ::closedir(dir);
    return result;
}

} // namespace platform

#pragma once
// The record of one file reference of the older script engine: the file
// chosen for it, its upload variables ("postData") and whether it was
// cancelled. The player's FileReferenceManager drives it like any other;
// its reports are calls of the object's listener methods, each with the
// object first: "onSelect", "onCancel", "onOpen", "onProgress" (bytes
// done, bytes in all), "onComplete", "onIOError", "onSecurityError" (with
// "securitySandboxError"), and an upload's "onUploadCompleteData" (the
// response body) and "onHTTPError" (the status).
//
// The record is the object's native payload (kind 44); the object's
// classes own it. Main thread only.

#include "storage/files/script/FileTransferRecord.h"
#include "player/core/legacy/LegacyObjectFwd.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace coreplayer {

class CorePlayer;

class LegacyFileTransfer final : public FileTransferRecord {
public:
    // Access flags of the chosen file.
    static constexpr uint8_t kReadable = 1;
    static constexpr uint8_t kContentsReadable = 3;
    static constexpr uint8_t kWriteTarget = 4;

    LegacyFileTransfer(CorePlayer& player, LegacyObject* object) : m_player(player), m_object(object) { }
    ~LegacyFileTransfer();

    LegacyObject* object() const { return m_object; }
    // The object goes (its heap closing): the manager forgets the record.
    void objectGone();

    uint8_t accessFlags() const { return m_accessFlags; }
    const std::optional<std::string>& postData() const { return m_postData; }
    void setPostData(std::string text) { m_postData = std::move(text); }
    bool cancelled() const { return m_cancelled; }
    void setCancelled(bool on) { m_cancelled = on; }
    // The file's extension: the text after the last "." of the name, none
    // without one.
    std::optional<std::string> extension() const;

    // ---- The record ----
    bool hasPath() const override { return m_path.has_value(); }
    const std::string& path() const override { return m_path ? *m_path : m_name; }
    const std::string& name() const override { return m_name; }
    // 'flags' (files::FileFlags) decide the access: a file chosen to be
    // read is readable with its contents (3), a target to write is 4.
    void assignFile(const std::optional<std::string>& path, uint32_t flags, uint32_t redline) override;
    // Names a file chosen for the list: readable with its contents.
    void assignChosenFile(const std::string& path);
    void endOperation() override { }
    // The engine's heap keeps its objects as long as the player lives.
    std::shared_ptr<void> hold() override { return nullptr; }

    // ---- Reports ----
    void reportSelect() override;
    void reportCancel() override;
    void reportOpen() override;
    void reportProgress(uint64_t done, uint64_t total) override;
    void reportComplete() override;
    void reportIOError(const std::string& url) override;
    void reportRefused(bool upload, const std::string& callerURL, const std::string& url) override;
    // Success: "onComplete", then "onUploadCompleteData" with a body.
    // Failure (not cancelled): "onIOError" without a status, else
    // "onHTTPError" with it.
    void reportUploadEnd(const UploadEnd& end) override;
    // "onSecurityError" with "securitySandboxError".
    void reportSecurityError();

private:
    void call(const char* method);

    CorePlayer& m_player;
    // The object this transfer is the native data of: not a root (that
    // would keep the object for ever); its destructor clears this.
    LegacyObject* m_object;
    std::optional<std::string> m_path;
    std::string m_name;
    std::optional<std::string> m_postData;
    uint8_t m_accessFlags = 0;
    bool m_cancelled = false;
};

} // namespace coreplayer

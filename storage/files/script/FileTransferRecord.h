#pragma once
// What the player's FileReferenceManager drives: the record of one file
// reference of either script engine (a FileReference of the current
// engine, or an object of the older engine's FileReference class), and a
// list the open dialog for several files fills. The manager reads and
// sets the record's file and tells it what happened; each engine turns
// that into its own events (an event dispatched on the script object) or
// listener calls ("onSelect", "onOpen", ... on the older engine's object).
//
// A report may run script code that cancels the record's transfer or
// starts another one; the manager looks its work up again after each.
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace coreplayer {

// How an upload ended: the HTTP status (0 or less: no response), the
// response body and the URL it went to.
struct UploadEnd {
    int32_t status = 0;
    std::string body;
    std::string url;

    bool succeeded() const { return status >= 200 && status < 300; }
};

class FileTransferRecord {
public:
    // ---- The file ----
    virtual bool hasPath() const = 0;
    // Empty without a path.
    virtual const std::string& path() const = 0;
    // The text after the path's last "/" or ":".
    virtual const std::string& name() const = 0;
    // Names the chosen file (files::FileFlags); none for null.
    virtual void assignFile(const std::optional<std::string>& path, uint32_t flags, uint32_t redline) = 0;
    // The record is free for its next operation.
    virtual void endOperation() = 0;
    // Keeps the record and its script object while the manager works for
    // it (null: nothing to keep).
    virtual std::shared_ptr<void> hold() = 0;

    // ---- Reports ----
    // A file (or a download's or a save's target) was chosen.
    virtual void reportSelect() = 0;
    // The dialog ended without a file.
    virtual void reportCancel() = 0;
    virtual void reportOpen() = 0;
    virtual void reportProgress(uint64_t done, uint64_t total) = 0;
    // A download, a load or a save is complete.
    virtual void reportComplete() = 0;
    // A download, a load or a save failed (the URL: none for a file's
    // contents), or an upload could not start: "ioError" 2038.
    virtual void reportIOError(const std::string& url) = 0;
    // The policy check refused the transfer: 2049 for an upload, 2048 for
    // a download.
    virtual void reportRefused(bool upload, const std::string& callerURL, const std::string& url) = 0;
    // The upload's request ended (not cancelled).
    virtual void reportUploadEnd(const UploadEnd& end) = 0;

protected:
    ~FileTransferRecord() = default;
};

// A list the dialog for several files fills with one new file reference
// per chosen path.
class FileListRecord {
public:
    virtual std::shared_ptr<void> hold() = 0;
    virtual void addChosenFile(const std::string& path) = 0;
    // "select" or "cancel" on the list.
    virtual void reportChosen() = 0;
    virtual void reportCancel() = 0;

protected:
    ~FileListRecord() = default;
};

} // namespace coreplayer

#pragma once
// The player's file-reference work: one manager per player, made on first
// need (FileReferenceManager::of) and kept in the player's file-reference
// slot until the player closes. It owns the player's one file dialog and
// every transfer of a file reference of either script engine, each driven
// through its FileTransferRecord.
//
// A dialog (browse, browse of a list, a download's or a save's target)
// goes through its states in steps of the player's background work: it
// starts and is shown (state 1, then 2), the next step collects the
// answer of the player's FileDialogAnswers (none: cancelled), and the
// step after that delivers it ("select" or "cancel") and closes the
// dialog. While it is open no other dialog starts.
//
// A download's target starts a DownloadURLStream for the request, whose
// open, progress, completion and failure reach the FileReference as
// reports. This platform's manager (DownloadRefusingManager) shows the
// "Download Error" alert instead and starts nothing.
//
// A load reads the file in 512 KiB chunks on the background worker and a
// save writes them there; each chunk is copied between its buffer and the
// ByteArray on the main thread, between the jobs.
//
// Reports are dispatched by steps, never from inside a stream's own
// callbacks. Main thread only.

#include "player/core/streams/DownloadURLStream.h"
#include "storage/files/script/FileTransferRecord.h"
#include "storage/files/script/FileUpload.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace qorex { class ByteArrayObject; }

namespace coreplayer {

class BackgroundWorkContext;
class CorePlayer;
class FileReferenceObject;
class SecurityContext;

// A name a saved file may take: no byte below 32 and none of / \ : * ? " < > % |.
bool isValidFileNameText(const std::string& name);
// The name a download takes when none is given: the URL's text after its
// last "/" or ":" and before any "?".
std::string downloadNameOfURL(const std::string& url);

class FileReferenceManager {
public:
    static constexpr int kStarted = 1;
    static constexpr int kRefusedQuietly = 0;
    static constexpr int kDialogBusy = -1;
    static constexpr int kBadURL = -2;
    static constexpr int kNoFileName = -3;
    static constexpr int kBadFileName = -4;
    // The user agent download requests send.
    static const char* const kDownloadUserAgent;

    // The size of a load's or a save's chunks.
    static constexpr uint32_t kChunkBytes = 524288;

    struct DownloadRequest {
        std::string url;
        std::string body;
        bool hasBody = false;
        std::string defaultName;   // empty: taken from the URL
        SecurityContext* context = nullptr;
    };

    explicit FileReferenceManager(CorePlayer& player);
    virtual ~FileReferenceManager();
    FileReferenceManager(const FileReferenceManager&) = delete;
    FileReferenceManager& operator=(const FileReferenceManager&) = delete;

    // ---- The player's manager ----
    // This platform's manager (DownloadRefusingManager), made on first need.
    static FileReferenceManager& of(CorePlayer& player);
    // Null while none is made.
    static FileReferenceManager* existing(CorePlayer& player);
    // Replaces the player's manager (the one that offers downloads, for
    // a test); the transfers of the one before end unreported.
    static void install(CorePlayer& player, std::unique_ptr<FileReferenceManager> manager);

    // One of the k* results above; kStarted opens the save dialog, which
    // is answered at the next step.
    virtual int startDownload(FileTransferRecord* record, const DownloadRequest& request);

    // Checks the URL against the caller's cross-domain policy, then sends
    // the file; the transfer reports "open", "progress", the HTTP status,
    // "complete" (and "uploadCompleteData") or "ioError" 2038, and
    // "securityError" 2049 for a refusal.
    void startUpload(FileTransferRecord* record, const UploadSetup& setup, SecurityContext* context);

    // The open dialog for one file ("select" names the record's file) or
    // for several (each becomes a new file reference in the list). False
    // while a dialog is open.
    bool browse(FileTransferRecord* record);
    bool browseList(FileListRecord* list);

    // Reads the record's file into 'bytes': "open" once its length is set,
    // "progress" after each chunk, "complete" with the position at 0;
    // "ioError" 2038 when the file cannot be read to its end or is too
    // large for a ByteArray. False while the record's load runs.
    bool startLoad(FileReferenceObject* record, qorex::ByteArrayObject* bytes);
    // Asks the save dialog for a target ("select", or "cancel" and nothing
    // written), then writes 'bytes' from their position: "open" after the
    // first chunk, "progress", "complete"; "ioError" 2038 when the target
    // cannot be written. False (nothing started) while a dialog is open.
    bool startSave(FileReferenceObject* record, qorex::ByteArrayObject* bytes, const std::string& defaultName);

    bool dialogOpen() const { return m_dialog != nullptr; }
    // Transfers that have not ended.
    size_t activeTransfers() const { return m_transfers.size() + m_uploads.size() + m_contents.size(); }
    // Stops the record's transfers (nothing more is reported); a dialog
    // for the record's download or save closes.
    void cancel(FileTransferRecord* record);
    // The record goes: its transfers stop and an open dialog for it (or
    // for the list) closes unreported.
    void forget(FileTransferRecord* record);
    void forget(FileListRecord* list);

    CorePlayer& player() { return m_player; }

    class Transfer;
    class Upload;
    class Dialog;
    class Contents;

protected:
    // True for a URL this manager can download (http or https).
    static bool supportedScheme(const std::string& url);

private:
    // Queues 'then' for the main thread after the background worker's
    // 'work' (none: nothing there); dropped once the manager is gone.
    void queueManagerStep(std::function<void(FileReferenceManager&)> then,
        std::function<void(BackgroundWorkContext&)> work = {});
    void queueDialogStep(uint64_t serial);
    void openDialog(std::unique_ptr<Dialog> dialog);
    // One step of the open dialog 'serial': collects its answer, or
    // delivers it and closes the dialog.
    void serviceDialog(uint64_t serial);
    void beginDownloadStream(uint64_t id, const std::string& target);
    // Main-thread half of a load's or a save's job, then the next job.
    void contentStep(uint64_t id);
    void queueContentJob(uint64_t id);
    void beginSaveWrites(uint64_t id, const std::string& path);
    // One poll of upload 'id': false once it has ended (it is then gone).
    bool pollUpload(uint64_t id);
    void queueUploadStep(uint64_t id, bool pause = true);
    void uploadPolicyDecided(uint64_t id, bool allowed);
    // Dispatches what transfer 'id' has to report; false once it has ended
    // (it is then gone).
    bool step(uint64_t id);
    void queueStep(uint64_t id);

    CorePlayer& m_player;
    std::unique_ptr<Dialog> m_dialog;
    uint64_t m_nextId = 1;
    std::map<uint64_t, std::unique_ptr<Transfer>> m_transfers;
    std::map<uint64_t, std::unique_ptr<Upload>> m_uploads;
    // Shared with the job that runs on the worker.
    std::map<uint64_t, std::shared_ptr<Contents>> m_contents;
    // Expires with the manager: a step queued before finds it gone.
    std::shared_ptr<FileReferenceManager*> m_self;
};

// This platform's manager: it offers no downloads. A download with a URL
// it could load shows the error alert and is refused quietly.
class DownloadRefusingManager final : public FileReferenceManager {
public:
    using FileReferenceManager::FileReferenceManager;
    int startDownload(FileTransferRecord* record, const DownloadRequest& request) override;
};

} // namespace coreplayer

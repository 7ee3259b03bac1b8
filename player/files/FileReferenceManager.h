#pragma once
// The player's file-reference transfers: one manager per script realm,
// made on first need by the FileReference class.
//
// A download first asks the player's save dialog for a target. The dialog
// hook (setDialogAnswer) answers with a path or nothing; without a hook the
// dialog is cancelled. With a target the manager starts a DownloadURLStream
// for the request and reports its open, progress, completion and failure
// to the FileReference as events: each report queues one step on the
// player's background work (unless one is queued), which dispatches what
// has come by then. This platform's manager (DownloadRefusingManager) shows
// the "Download Error" alert instead and starts nothing.
//
// Reports of a stream are queued and dispatched by the next step, never
// from inside the stream's own callbacks. Main thread only.

#include "player/core/streams/DownloadURLStream.h"
#include "player/files/FileUpload.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace coreplayer {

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

    // The save dialog's answer for a default name: a path, or none.
    using DialogAnswer = std::function<std::optional<std::string>(const std::string& defaultName)>;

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

    // One of the k* results above; kStarted opens the save dialog, which
    // is answered at the next step.
    virtual int startDownload(FileReferenceObject* record, const DownloadRequest& request);

    // Checks the URL against the caller's cross-domain policy, then sends
    // the file; the transfer reports "open", "progress", the HTTP status,
    // "complete" (and "uploadCompleteData") or "ioError" 2038, and
    // "securityError" 2049 for a refusal.
    void startUpload(FileReferenceObject* record, const UploadSetup& setup, SecurityContext* context);

    void setDialogAnswer(DialogAnswer answer) { m_dialogAnswer = std::move(answer); }
    bool dialogOpen() const { return m_dialogOpen; }
    // Transfers that have not ended.
    size_t activeTransfers() const { return m_transfers.size() + m_uploads.size(); }
    // Stops the record's transfer (nothing more is reported).
    void cancel(FileReferenceObject* record);

    CorePlayer& player() { return m_player; }

    class Transfer;
    class Upload;

protected:
    // True for a URL this manager can download (http or https).
    static bool supportedScheme(const std::string& url);

private:
    friend class TransferStep;
    friend class UploadStep;
    // One poll of upload 'id': false once it has ended (it is then gone).
    bool pollUpload(uint64_t id);
    void queueUploadStep(FileReferenceObject* record, uint64_t id, bool pause = true);
    void uploadPolicyDecided(uint64_t id, bool allowed);
    // Dispatches what transfer 'id' has to report; false once it has ended
    // (it is then gone).
    bool step(uint64_t id);
    void queueStep(FileReferenceObject* record, uint64_t id);

    CorePlayer& m_player;
    DialogAnswer m_dialogAnswer;
    bool m_dialogOpen = false;
    uint64_t m_nextId = 1;
    std::map<uint64_t, std::unique_ptr<Transfer>> m_transfers;
    std::map<uint64_t, std::unique_ptr<Upload>> m_uploads;
    // Expires with the manager: a step queued before finds it gone.
    std::shared_ptr<FileReferenceManager*> m_self;
};

// This platform's manager: it offers no downloads. A download with a URL
// it could load shows the error alert and is refused quietly.
class DownloadRefusingManager final : public FileReferenceManager {
public:
    using FileReferenceManager::FileReferenceManager;
    int startDownload(FileReferenceObject* record, const DownloadRequest& request) override;
};

} // namespace coreplayer

// The player's file-reference transfers: the save dialog of a download,
// the download stream and the events it gives the FileReference.

#include "player/files/FileReferenceManager.h"

#include "gc/roots/GCRoot.h"
#include "platform/alert/PlatformAlert.h"
#include "player/core/CTGlobals.h"
#include "player/core/async/BackgroundWorkManager.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/security/CrossDomainRequest.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/streams/CurlURLStreamProvider.h"
#include "platform/urlloading/UrlLoader.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/files/FilePaths.h"
#include "player/files/FileReferenceNatives.h"
#include "player/files/FileTasks.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"

#include <chrono>
#include <deque>
#include <thread>
#include <string_view>
#include <strings.h>

namespace coreplayer {

using namespace qorex;

namespace {
constexpr int32_t kFileIOError = 2038;
constexpr int32_t kLoadRefused = 2048;
constexpr int32_t kUploadRefused = 2049;
// The worker's pause before an upload's next poll on the main thread.
constexpr auto kUploadPollPause = std::chrono::milliseconds(5);
}

const char* const FileReferenceManager::kDownloadUserAgent =
    "Mozilla/5.0 (iOS; U; en) AppleWebKit/533.19.4 (KHTML, like Gecko) MirelQRI/21.0";

bool isValidFileNameText(const std::string& name)
{
    constexpr std::string_view kRefused = "/\\:*?\"<>%|";
    for (const char c : name) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 32 || kRefused.find(c) != std::string_view::npos)
            return false;
    }
    return true;
}

std::string downloadNameOfURL(const std::string& url)
{
    const std::string beforeQuery = url.substr(0, url.find('?'));
    const size_t cut = beforeQuery.find_last_of("/:");
    return cut == std::string::npos ? beforeQuery : beforeQuery.substr(cut + 1);
}

// What a download reports, in the order its stream reported it; a
// progress report replaces one still queued right before it.
class FileReferenceManager::Transfer final : public DownloadReceiver {
public:
    enum class Report : uint8_t { Open, Progress, Complete, Failed, Refused };

    Transfer(FileReferenceManager& manager, uint64_t id, FileReferenceObject* record,
        FileReferenceManager::DownloadRequest request)
        : manager(manager), id(id), record(record), request(std::move(request)),
          root(std::make_unique<KKgc::GCRoot>(record->core()->gc(), &this->record, sizeof this->record)) { }
    ~Transfer() override
    {
        if (stream) {
            stream->detachReceiver();
            stream->cancel();
        }
    }

    void downloadOpened() override { report({Report::Open, 0, 0}); }
    void downloadProgress(int64_t written, int64_t expected) override
    {
        if (!reports.empty() && reports.back().kind == Report::Progress)
            reports.pop_back();
        report({Report::Progress, written, expected});
    }
    void downloadComplete() override { report({Report::Complete, 0, 0}); }
    void downloadFailed(int32_t code) override
    {
        report({code == kPolicyRefused ? Report::Refused : Report::Failed, 0, 0});
    }

    struct Queued {
        Report kind;
        int64_t written;
        int64_t expected;
    };

    // Queues the report and, when none is queued yet, the step that
    // dispatches it.
    void report(const Queued& queued)
    {
        reports.push_back(queued);
        if (!stepQueued) {
            stepQueued = true;
            manager.queueStep(record, id);
        }
    }

    FileReferenceManager& manager;
    const uint64_t id;
    bool stepQueued = false;
    FileReferenceObject* record;
    FileReferenceManager::DownloadRequest request;
    // Holds the FileReference while the transfer runs.
    std::unique_ptr<KKgc::GCRoot> root;
    bool dialogAnswered = false;
    std::unique_ptr<DownloadURLStream> stream;
    std::deque<Queued> reports;
};

// One frame's step of a transfer, on the main thread; it holds the
// FileReference while the transfer runs.
class TransferStep final : public ScriptTargetTask {
public:
    TransferStep(FileReferenceObject* record, std::weak_ptr<FileReferenceManager*> manager, uint64_t id)
        : ScriptTargetTask(record), m_manager(std::move(manager)), m_id(id) { }
    void run(BackgroundWorkContext&) override { }
    void completeWith(EventDispatcherObject*) override
    {
        auto manager = m_manager.lock();
        if (manager && *manager)
            (*manager)->step(m_id);
    }

private:
    std::weak_ptr<FileReferenceManager*> m_manager;
    uint64_t m_id;
};

// An upload: the policy check, then the sender polled step by step.
class FileReferenceManager::Upload {
public:
    Upload(FileReferenceObject* record, UploadSetup setup, SecurityContext* context)
        : record(record), setup(std::move(setup)), context(context),
          root(std::make_unique<KKgc::GCRoot>(record->core()->gc(), &this->record, sizeof this->record)) { }

    FileReferenceObject* record;
    UploadSetup setup;
    SecurityContext* context;
    std::unique_ptr<KKgc::GCRoot> root;
    bool decided = false;
    bool refused = false;
    bool failedToStart = false;
    bool opened = false;
    int64_t sent = 0;
    std::unique_ptr<UploadSender> sender;
};

// One poll of an upload; its worker part only pauses, so that the polls
// of a running upload leave the main thread its frames.
class UploadStep final : public ScriptTargetTask {
public:
    UploadStep(FileReferenceObject* record, std::weak_ptr<FileReferenceManager*> manager, uint64_t id, bool pause)
        : ScriptTargetTask(record), m_manager(std::move(manager)), m_id(id), m_pause(pause) { }
    void run(BackgroundWorkContext&) override
    {
        if (m_pause)
            std::this_thread::sleep_for(kUploadPollPause);
    }
    void completeWith(EventDispatcherObject* target) override
    {
        auto manager = m_manager.lock();
        if (manager && *manager && (*manager)->pollUpload(m_id))
            (*manager)->queueUploadStep(static_cast<FileReferenceObject*>(target), m_id);
    }

private:
    std::weak_ptr<FileReferenceManager*> m_manager;
    uint64_t m_id;
    bool m_pause;
};

FileReferenceManager::FileReferenceManager(CorePlayer& player)
    : m_player(player), m_self(std::make_shared<FileReferenceManager*>(this))
{
}

FileReferenceManager::~FileReferenceManager()
{
    *m_self = nullptr;
    m_transfers.clear();
    m_uploads.clear();
}

bool FileReferenceManager::supportedScheme(const std::string& url)
{
    return strncasecmp(url.c_str(), "http://", 7) == 0 || strncasecmp(url.c_str(), "https://", 8) == 0;
}

int FileReferenceManager::startDownload(FileReferenceObject* record, const DownloadRequest& request)
{
    if (!record)
        return kStarted;
    if (m_dialogOpen)
        return kDialogBusy;
    if (!supportedScheme(request.url))
        return kBadURL;
    DownloadRequest taken = request;
    if (taken.defaultName.empty()) {
        taken.defaultName = downloadNameOfURL(request.url);
        if (taken.defaultName.empty())
            return kNoFileName;
        if (!isValidFileNameText(taken.defaultName))
            return kBadFileName;
    }
    const uint64_t id = m_nextId++;
    auto transfer = std::make_unique<Transfer>(*this, id, record, std::move(taken));
    transfer->stepQueued = true;
    m_transfers.emplace(id, std::move(transfer));
    m_dialogOpen = true;
    queueStep(record, id);
    return kStarted;
}

void FileReferenceManager::startUpload(FileReferenceObject* record, const UploadSetup& setup, SecurityContext* context)
{
    const uint64_t id = m_nextId++;
    m_uploads.emplace(id, std::make_unique<Upload>(record, setup, context));
    if (!context) {
        uploadPolicyDecided(id, true);
        return;
    }
    const DomainMatch match = context->usesExactRealm() ? DomainMatch::Exact : DomainMatch::NonExact;
    auto check = std::make_unique<CrossDomainRequest>(m_player, context, context->getRealURL(), setup.url, match,
        [self = std::weak_ptr<FileReferenceManager*>(m_self), id](CrossDomainRequest&, bool allowed) {
            auto manager = self.lock();
            if (manager && *manager)
                (*manager)->uploadPolicyDecided(id, allowed);
        });
    check->requesterRealUrl = context->getRealURL();
    check->targetLabel = setup.url;
    m_player.checkURLRequestSecurity(std::move(check));
}

void FileReferenceManager::uploadPolicyDecided(uint64_t id, bool allowed)
{
    auto found = m_uploads.find(id);
    if (found == m_uploads.end() || found->second->decided)
        return;
    Upload& upload = *found->second;
    upload.decided = true;
    upload.refused = !allowed;
    if (allowed) {
        upload.sender = std::make_unique<UploadSender>(m_player.clock().source(), m_player.streamLoader().loader().cookies());
        upload.failedToStart = !upload.sender->start(m_player.globals().fileManager(), upload.setup);
    }
    queueUploadStep(upload.record, id, false);
}

void FileReferenceManager::queueUploadStep(FileReferenceObject* record, uint64_t id, bool pause)
{
    queueBackgroundWork(std::make_unique<UploadStep>(record, m_self, id, pause), m_player);
}

bool FileReferenceManager::pollUpload(uint64_t id)
{
    auto found = m_uploads.find(id);
    if (found == m_uploads.end())
        return false;
    Upload& upload = *found->second;
    FileReferenceObject* record = upload.record;
    CoreStrings& strings = CoreStrings::of(record->core());
    String* url = strings.newStringUTF8(upload.setup.url.c_str());
    auto still = [&] { return m_uploads.find(id) != m_uploads.end(); };
    auto end = [&] {
        m_uploads.erase(id);
        return false;
    };
    if (upload.refused) {
        record->endOperation();
        const std::string caller = upload.context ? upload.context->getRealURL() : std::string();
        m_uploads.erase(id);
        dispatchSecurityErrorEvent(record, kUploadRefused, strings.newStringUTF8(caller.c_str()), url);
        return false;
    }
    if (upload.failedToStart) {
        record->endOperation();
        m_uploads.erase(id);
        dispatchIOErrorEvent(record, strings.internConstantString("ioError"), false, false, kFileIOError, url);
        return false;
    }
    const bool ended = upload.sender->poll();
    if (!upload.opened) {
        upload.opened = true;
        dispatchSimpleEvent(record, strings.internConstantString("open"), false, false);
        if (!still())
            return false;
    }
    const int64_t written = upload.sender->bytesWritten();
    if (written != upload.sent) {
        upload.sent = written;
        dispatchProgressEvent(record, strings.internConstantString("progress"), false, false, uint64_t(written),
            uint64_t(upload.sender->fileSize()));
        if (!still())
            return false;
    }
    if (!ended)
        return true;
    // The upload ends here; its events follow with the record given back.
    std::unique_ptr<Upload> done = std::move(m_uploads.find(id)->second);
    m_uploads.erase(id);
    const int32_t status = done->sender->status();
    const std::string body = done->sender->responseBody();
    const bool succeeded = status >= 200 && status < 300;
    record->endOperation();
    if (status > 0)
        dispatchHTTPStatusEvent(record, strings.internConstantString("httpResponseStatus"), false, false, status, url, url);
    if (succeeded) {
        dispatchSimpleEvent(record, strings.internConstantString("complete"), false, false);
        if (!body.empty())
            dispatchDataEvent(record, strings.internConstantString("uploadCompleteData"), false, false,
                strings.newStringUTF8(body.c_str()));
        return end();
    }
    if (status > 0)
        dispatchHTTPStatusEvent(record, strings.internConstantString("httpStatus"), false, false, status, url, url);
    dispatchIOErrorEvent(record, strings.internConstantString("ioError"), false, false, kFileIOError, url);
    return false;
}

void FileReferenceManager::cancel(FileReferenceObject* record)
{
    for (auto it = m_uploads.begin(); it != m_uploads.end(); ++it) {
        if (it->second->record == record) {
            m_uploads.erase(it);
            break;
        }
    }
    for (auto it = m_transfers.begin(); it != m_transfers.end(); ++it) {
        if (it->second->record != record)
            continue;
        if (!it->second->dialogAnswered)
            m_dialogOpen = false;
        m_transfers.erase(it);
        return;
    }
}

void FileReferenceManager::queueStep(FileReferenceObject* record, uint64_t id)
{
    queueBackgroundWork(std::make_unique<TransferStep>(record, m_self, id), m_player);
}

bool FileReferenceManager::step(uint64_t id)
{
    auto found = m_transfers.find(id);
    if (found == m_transfers.end())
        return false;
    Transfer& transfer = *found->second;
    transfer.stepQueued = false;
    FileReferenceObject* record = transfer.record;
    CoreStrings& strings = CoreStrings::of(record->core());
    bool ended = false;

    if (!transfer.dialogAnswered) {
        transfer.dialogAnswered = true;
        m_dialogOpen = false;
        std::optional<std::string> target;
        if (m_dialogAnswer)
            target = m_dialogAnswer(transfer.request.defaultName);
        if (!target) {
            record->endOperation();
            m_transfers.erase(found);
            dispatchSimpleEvent(record, strings.internConstantString("cancel"), false, false);
            return false;
        }
        record->assignFile(*target, files::FileFlags::kAlways, 0);
        DownloadURLStream::Setup setup;
        setup.url.set(transfer.request.url);
        setup.body = transfer.request.body;
        setup.hasBody = transfer.request.hasBody;
        setup.method = "GET";
        setup.userAgent = kDownloadUserAgent;
        setup.destination = *target;
        setup.overwrite = true;
        setup.context = transfer.request.context;
        transfer.stream = std::make_unique<DownloadURLStream>(m_player, m_player.streamLoader(),
            m_player.globals().fileManager(), transfer, std::move(setup));
        dispatchSimpleEvent(record, strings.internConstantString("select"), false, false);
        // The listener may have cancelled the transfer.
        found = m_transfers.find(id);
        if (found == m_transfers.end())
            return false;
        transfer.stream->begin();
        return true;
    }

    while (!transfer.reports.empty() && !ended) {
        const Transfer::Queued report = transfer.reports.front();
        transfer.reports.pop_front();
        String* url = strings.newStringUTF8(transfer.request.url.c_str());
        switch (report.kind) {
        case Transfer::Report::Open:
            dispatchSimpleEvent(record, strings.internConstantString("open"), false, false);
            break;
        case Transfer::Report::Progress:
            dispatchProgressEvent(record, strings.internConstantString("progress"), false, false,
                uint64_t(std::max<int64_t>(report.written, 0)), uint64_t(std::max<int64_t>(report.expected, 0)));
            break;
        case Transfer::Report::Complete:
            ended = true;
            record->endOperation();
            dispatchSimpleEvent(record, strings.internConstantString("complete"), false, false);
            break;
        case Transfer::Report::Failed:
            ended = true;
            record->endOperation();
            dispatchIOErrorEvent(record, strings.internConstantString("ioError"), false, false, kFileIOError, url);
            break;
        case Transfer::Report::Refused: {
            ended = true;
            record->endOperation();
            SecurityContext* context = transfer.request.context;
            const std::string caller = context ? context->getRealURL() : std::string();
            dispatchSecurityErrorEvent(record, kLoadRefused, strings.newStringUTF8(caller.c_str()), url);
            break;
        }
        }
        // A listener may have cancelled or restarted the record's transfer.
        found = m_transfers.find(id);
        if (found == m_transfers.end())
            return false;
    }
    if (ended) {
        m_transfers.erase(found);
        return false;
    }
    return true;
}

int DownloadRefusingManager::startDownload(FileReferenceObject* record, const DownloadRequest& request)
{
    if (!record)
        return kStarted;
    if (!supportedScheme(request.url))
        return kBadURL;
    platform::showAlert("Download Error", "File downloads not supported.", "OK");
    return kRefusedQuietly;
}

} // namespace coreplayer

// The player's file-reference work: the one file dialog, downloads into
// a chosen file, uploads, and loads and saves of a file's contents.

#include "storage/files/script/FileReferenceManager.h"

#include "gc/roots/GCRoot.h"
#include "platform/alert/PlatformAlert.h"
#include "player/core/clock/PlayerClock.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/player/BackgroundWorkManager.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/player/FileDialogAnswers.h"
#include "player/core/security/CrossDomainRequest.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/streams/CurlURLStreamProvider.h"
#include "platform/urlloading/UrlLoader.h"
#include "storage/files/script/FilePaths.h"
#include "storage/files/script/FileReferenceNatives.h"
#include "storage/files/script/FileTasks.h"
#include "platform/files/CTFileHandle.h"
#include "platform/files/CTFileManager.h"
#include "player/core/requests/PlayerRequests.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayLimits.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/oxmcore/OxmCore.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <thread>
#include <string_view>
#include <strings.h>

namespace coreplayer {

using namespace qorex;

namespace {
// The worker's pause before an upload's next poll on the main thread.
constexpr auto kUploadPollPause = std::chrono::milliseconds(5);
}

// Given to each download stream in beginDownloadStream.
const char* const FileReferenceManager::kDownloadUserAgent =
    "Mozilla/5.0 (iOS; U; en) AppleWebKit/533.19.4 (KHTML, like Gecko) MirelQRI/21.0";

// Checks characters only: an empty name passes, so startDownload tests for that first.
bool isValidFileNameText(const std::string& name)
{
    constexpr std::string_view kRefused = "/\\:*?\"<>%|";
    for (const char c : name) {
        // Taken as unsigned so that the bytes of non-ASCII UTF-8 characters, 128 and up, are not
        // read as negative and refused as control characters.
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
    // The last three end a transfer: step() erases it after reporting one of them.
    enum class Report : uint8_t { Open, Progress, Complete, Failed, Refused };

    Transfer(FileReferenceManager& manager, uint64_t id, FileTransferRecord* record,
        FileReferenceManager::DownloadRequest request)
        : manager(manager), id(id), record(record), request(std::move(request)), held(record->hold()) { }
    ~Transfer() override
    {
        // The receiver is detached before the cancel, so nothing the cancel sets off can call back
        // into a transfer that is being destroyed.
        if (stream) {
            stream->detachReceiver();
            stream->cancel();
        }
    }

    void downloadOpened() override { report({Report::Open, 0, 0}); }
    void downloadProgress(int64_t written, int64_t expected) override
    {
        // Only the newest figures matter to a listener, so a slow main thread does not build up a
        // backlog. With Open, Progress 10 queued, Progress 20 leaves Open, Progress 20; an Open or
        // an end in between is not replaced.
        if (!reports.empty() && reports.back().kind == Report::Progress)
            reports.pop_back();
        report({Report::Progress, written, expected});
    }
    void downloadComplete() override { report({Report::Complete, 0, 0}); }
    void downloadFailed(int32_t code) override
    {
        // A policy refusal is kept apart from other failures because step() reports it as a
        // security matter, with the context's URL, and not as an I/O error.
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
        // At most one step is outstanding, and it drains the whole queue. step() clears the flag
        // before it dispatches, so a report that arrives during a listener queues a step of its
        // own.
        if (!stepQueued) {
            stepQueued = true;
            manager.queueStep(id);
        }
    }

    FileReferenceManager& manager;
    // The key in the manager's map. Steps carry this id instead of a pointer, so a step left over
    // from a cancelled transfer finds nothing.
    const uint64_t id;
    bool stepQueued = false;
    FileTransferRecord* record;
    FileReferenceManager::DownloadRequest request;
    // Holds the record while the transfer runs.
    std::shared_ptr<void> held;
    // Empty until the user has chosen a target; beginDownloadStream creates it.
    std::unique_ptr<DownloadURLStream> stream;
    std::deque<Queued> reports;
};

// An upload: the policy check, then the sender polled step by step.
class FileReferenceManager::Upload {
public:
    // The hold keeps the record alive until the upload is erased, since the upload otherwise has
    // just a plain pointer to it.
    Upload(FileTransferRecord* record, UploadSetup setup, SecurityContext* context)
        : record(record), setup(std::move(setup)), context(context), held(record->hold()) { }

    FileTransferRecord* record;
    UploadSetup setup;
    SecurityContext* context;
    std::shared_ptr<void> held;
    // Set by the first policy answer, so that a second answer for the same upload has no effect.
    bool decided = false;
    bool refused = false;
    // Like a refusal, this is only noted when it happens; pollUpload reports it from a later step,
    // not from inside the call that started the upload.
    bool failedToStart = false;
    bool opened = false;
    // The byte count last reported. pollUpload compares against it, so an unchanged count causes
    // no progress event.
    int64_t sent = 0;
    std::unique_ptr<UploadSender> sender;
};

// One step of the manager's work: 'work' on the background worker (none:
// nothing there), then 'then' on the main thread, unless the manager is
// gone by then. What the step works for is held by the manager's record
// of the work, which the step finds by its id.
class ManagerStep final : public BackgroundWorkItem {
public:
    using Work = std::function<void(BackgroundWorkContext&)>;
    using Then = std::function<void(FileReferenceManager&)>;
    // The weak pointer leads to a shared cell that holds the manager's address, not to the manager
    // itself. The manager clears the cell when it is destroyed, so a step still queued can find
    // out.
    ManagerStep(std::weak_ptr<FileReferenceManager*> manager, Then then, Work work)
        : m_manager(std::move(manager)), m_then(std::move(then)), m_work(std::move(work)) { }
    // Runs on the worker, so the work must not touch script objects or the manager; anything that
    // does belongs in the second function.
    void run(BackgroundWorkContext& context) override
    {
        if (m_work)
            m_work(context);
    }
    void complete(CorePlayer&) override
    {
        auto manager = m_manager.lock();
        // Both tests are needed: the cell may already be freed, or it may still exist with its
        // pointer cleared by the manager's destructor.
        if (manager && *manager)
            m_then(**manager);
    }

private:
    std::weak_ptr<FileReferenceManager*> m_manager;
    Then m_then;
    Work m_work;
};

// The player's one file dialog: its kind, its state and what it chose.
class FileReferenceManager::Dialog {
public:
    // The kind decides how the dialog is shown, which end states it takes and what serviceDialog
    // does with its result.
    enum class Kind : uint8_t { BrowseFile, BrowseList, Download, Save };
    // 1 started, 2 answered (shown), then 3 files chosen, 4 cancelled, 5 or
    // 6 a download's target chosen or not, 7 or 8 a save's.
    enum class State : int32_t {
        Started = 1, Answered, FilesChosen, Cancelled, DownloadChosen, DownloadCancelled, SaveChosen, SaveCancelled,
    };

    // The default work id of 0 is for a browse, which has no transfer or contents waiting for its
    // answer.
    Dialog(Kind kind, FileTransferRecord* record, std::string defaultName = {}, uint64_t work = 0)
        : kind(kind), record(record), held(record->hold()), defaultName(std::move(defaultName)), work(work) { }
    explicit Dialog(FileListRecord* list) : kind(Kind::BrowseList), list(list), held(list->hold()), work(0) { }

    // Downloads and saves both ask for a target file and so share the save form. They differ only
    // in what happens afterwards.
    FileDialogKind shownAs() const
    {
        switch (kind) {
        case Kind::BrowseList: return FileDialogKind::OpenMultiple;
        case Kind::Download:
        case Kind::Save: return FileDialogKind::Save;
        default: return FileDialogKind::Open;
        }
    }
    State chosenState() const
    {
        return kind == Kind::Download ? State::DownloadChosen : kind == Kind::Save ? State::SaveChosen : State::FilesChosen;
    }
    State cancelledState() const
    {
        return kind == Kind::Download ? State::DownloadCancelled : kind == Kind::Save ? State::SaveCancelled : State::Cancelled;
    }

    const Kind kind;
    State state = State::Started;
    // Identifies this dialog to its queued steps. A step for a dialog that was dropped and
    // followed by another does not match and is ignored.
    uint64_t serial = 0;
    FileTransferRecord* record = nullptr;   // every kind but the list's
    FileListRecord* list = nullptr;
    // Holds whichever of the record or the list is set, for as long as the dialog exists.
    std::shared_ptr<void> held;
    const std::string defaultName;
    const uint64_t work;                       // the download's transfer or the save's contents
    std::vector<std::string> paths;
};

// A load of a file into a ByteArray or a save of one into a file. The
// worker owns the file and the chunk while its job runs; the main thread
// owns everything between jobs.
class FileReferenceManager::Contents {
public:
    // The root is registered on the address of the bytes field, so a Contents must stay where it
    // was made. It lives behind a shared_ptr and is not copied or moved.
    Contents(bool saving, FileReferenceObject* record, ByteArrayObject* bytes)
        : saving(saving), record(record), bytes(bytes), held(record->hold()),
          bytesRoot(std::make_unique<KKgc::GCRoot>(record->core()->gc(), &this->bytes, sizeof this->bytes)) { }

    // The worker's half of one job: open the file first; a load then reads
    // its next chunk (the first job reads none), a save writes the chunk
    // the main thread filled. A read that stops short of the size taken at
    // the start fails the load.
    void work(platform::CTFileManager& files)
    {
        // A save goes on from opening to writing its first chunk in the same job. A load stops
        // after taking the size, because the main thread must size the array before data arrives.
        if (!file) {
            file = saving ? files.openForWriting(path, true) : files.openForReading(path);
            if (!file) {
                failed = true;
                return;
            }
            if (!saving) {
                size = file->size();
                return;
            }
        }
        if (saving) {
            // An empty chunk is no error: a save of zero bytes still runs one job, which opens the
            // file.
            if (!chunk.empty() && !file->writeChecked(chunk.data(), chunk.size()))
                failed = true;
            return;
        }
        // The last chunk is cut to what remains. The done count is advanced by the main thread
        // between jobs, so it does not change while this runs.
        chunk.resize(size_t(std::min<uint64_t>(kChunkBytes, size - done)));
        size_t got = 0;
        // One read may return fewer bytes than asked for, so it is repeated until the chunk is
        // full. A count of 0 means the file ended before the size noted at opening.
        while (got < chunk.size()) {
            size_t count = 0;
            if (!file->read(chunk.data() + got, chunk.size() - got, count) || count == 0) {
                failed = true;
                return;
            }
            got += count;
        }
    }

    const bool saving;
    FileReferenceObject* record;
    ByteArrayObject* bytes;
    std::shared_ptr<void> held;
    std::unique_ptr<KKgc::GCRoot> bytesRoot;
    std::string path;
    std::unique_ptr<platform::CTFileHandle> file;
    std::vector<uint8_t> chunk;
    // Set on the worker and read by contentStep once the job is over, which ends the operation
    // with an I/O error.
    bool failed = false;
    bool opened = false;   // "open" dispatched
    uint64_t size = 0;     // a load's file size or a save's byte count, 64 bits
    uint64_t done = 0;     // bytes moved so far
};

// The cell made here holds the manager's address for queued steps and policy callbacks, which keep
// weak references to it.
FileReferenceManager::FileReferenceManager(CorePlayer& player)
    : m_player(player), m_self(std::make_shared<FileReferenceManager*>(this))
{
}

// The cell is cleared first, so steps and policy answers that are still outstanding see the
// manager as gone. Only then is the work dropped, which also cancels the streams of running
// downloads.
FileReferenceManager::~FileReferenceManager()
{
    *m_self = nullptr;
    m_dialog.reset();
    m_transfers.clear();
    m_uploads.clear();
    m_contents.clear();
}

bool FileReferenceManager::supportedScheme(const std::string& url)
{
    return strncasecmp(url.c_str(), "http://", 7) == 0 || strncasecmp(url.c_str(), "https://", 8) == 0;
}

int FileReferenceManager::startDownload(FileTransferRecord* record, const DownloadRequest& request)
{
    // Without a record there is nobody to report to, so the call does nothing and still counts as
    // started.
    if (!record)
        return kStarted;
    // All refusals come before an id is taken or a transfer stored, so a refused call leaves
    // nothing behind.
    if (dialogOpen())
        return kDialogBusy;
    if (!supportedScheme(request.url))
        return kBadURL;
    DownloadRequest taken = request;
    // The name is derived from the URL only when the caller gave none, and only a derived name is
    // tested here.
    if (taken.defaultName.empty()) {
        taken.defaultName = downloadNameOfURL(request.url);
        if (taken.defaultName.empty())
            return kNoFileName;
        if (!isValidFileNameText(taken.defaultName))
            return kBadFileName;
    }
    const uint64_t id = m_nextId++;
    // Copied out before the request is moved into the transfer, because the dialog needs the name
    // as well.
    const std::string defaultName = taken.defaultName;
    // The transfer is stored before the dialog opens, and the dialog carries its id. The answer
    // then leads either to beginDownloadStream with that id or to the transfer being erased.
    m_transfers.emplace(id, std::make_unique<Transfer>(*this, id, record, std::move(taken)));
    openDialog(std::make_unique<Dialog>(Dialog::Kind::Download, record, defaultName, id));
    return kStarted;
}

bool FileReferenceManager::browse(FileTransferRecord* record)
{
    // There is one dialog for the whole player, so this is refused while any record or list has
    // one open.
    if (dialogOpen())
        return false;
    openDialog(std::make_unique<Dialog>(Dialog::Kind::BrowseFile, record));
    return true;
}

bool FileReferenceManager::browseList(FileListRecord* list)
{
    if (dialogOpen())
        return false;
    openDialog(std::make_unique<Dialog>(list));
    return true;
}

// The dialog starts (state 1) and is shown; this platform's stand-in
// shows every dialog (state 2), and its answer is collected by the next
// step.
void FileReferenceManager::openDialog(std::unique_ptr<Dialog> dialog)
{
    // Taken from the same counter as transfers, uploads and contents, so serials and work ids do
    // not repeat among them.
    dialog->serial = m_nextId++;
    // Shown at once: the answer is read when the next step collects it.
    dialog->state = Dialog::State::Answered;
    // Read before the dialog is moved into the member, after which the local pointer is empty.
    const uint64_t serial = dialog->serial;
    m_dialog = std::move(dialog);
    queueDialogStep(serial);
}

void FileReferenceManager::queueManagerStep(std::function<void(FileReferenceManager&)> then,
    std::function<void(BackgroundWorkContext&)> work)
{
    // Everything the manager defers goes through here. The step gets a weak reference to the cell,
    // so queued work does not keep the manager alive.
    queueBackgroundWork(std::make_unique<ManagerStep>(m_self, std::move(then), std::move(work)), m_player);
}

void FileReferenceManager::queueDialogStep(uint64_t serial)
{
    queueManagerStep([serial](FileReferenceManager& manager) { manager.serviceDialog(serial); });
}

void FileReferenceManager::serviceDialog(uint64_t serial)
{
    // The dialog may have been cancelled or replaced since the step was queued; the serial shows
    // whether this is still the same one.
    if (!m_dialog || m_dialog->serial != serial)
        return;
    // A dialog takes two steps. The first collects the answer and moves, for a browse, from
    // Answered to FilesChosen or Cancelled; the second closes the dialog and delivers the result.
    // In between, a cancel can still drop it.
    if (m_dialog->state == Dialog::State::Answered) {
        FileDialogAnswers* answers = fileDialogAnswersOf(m_player);
        // With no source of answers the list is empty, which counts as a cancelled dialog.
        std::vector<std::string> paths = answers ? answers->answer(m_dialog->shownAs(), m_dialog->defaultName)
                                                 : std::vector<std::string>();
        // Only the multiple form may return several files; the other kinds use just the first
        // path.
        if (m_dialog->shownAs() != FileDialogKind::OpenMultiple && paths.size() > 1)
            paths.resize(1);
        m_dialog->state = paths.empty() ? m_dialog->cancelledState() : m_dialog->chosenState();
        m_dialog->paths = std::move(paths);
        queueDialogStep(serial);
        return;
    }
    // The dialog closes before its result is delivered, so that a listener
    // may open the next one; the dialog still holds its record meanwhile.
    std::unique_ptr<Dialog> dialog = std::move(m_dialog);
    const bool chosen = dialog->state == dialog->chosenState();
    switch (dialog->kind) {
    case Dialog::Kind::BrowseFile:
        // The operation ends before the event is sent, so a listener for the select or cancel can
        // start another operation on the same record.
        dialog->record->endOperation();
        if (chosen) {
            dialog->record->assignFile(dialog->paths.front(), files::FileFlags::kUpload | files::FileFlags::kSelected, 0);
            dialog->record->reportSelect();
        } else {
            dialog->record->reportCancel();
        }
        return;
    case Dialog::Kind::BrowseList:
        if (chosen) {
            // All files are added before the one report, so a listener sees the complete list.
            for (const std::string& path : dialog->paths)
                dialog->list->addChosenFile(path);
            dialog->list->reportChosen();
        } else {
            dialog->list->reportCancel();
        }
        return;
    case Dialog::Kind::Download:
        if (chosen) {
            // The operation stays open here, since the transfer is only beginning; step() ends it
            // with the last report.
            beginDownloadStream(dialog->work, dialog->paths.front());
            return;
        }
        break;
    case Dialog::Kind::Save:
        if (chosen) {
            dialog->record->assignFile(dialog->paths.front(), files::FileFlags::kAlways, 0);
            // A listener may cancel the save during this event. The contents are then gone, and
            // beginSaveWrites finds nothing under the id.
            dialog->record->reportSelect();
            beginSaveWrites(dialog->work, dialog->paths.front());
            return;
        }
        break;
    }
    // A download's or a save's target was not chosen.
    m_transfers.erase(dialog->work);
    m_contents.erase(dialog->work);
    dialog->record->endOperation();
    dialog->record->reportCancel();
}

void FileReferenceManager::startUpload(FileTransferRecord* record, const UploadSetup& setup, SecurityContext* context)
{
    const uint64_t id = m_nextId++;
    m_uploads.emplace(id, std::make_unique<Upload>(record, setup, context));
    // With no security context there is no policy to ask, and the upload goes on as allowed.
    if (!context) {
        uploadPolicyDecided(id, true);
        return;
    }
    securityOf(m_player).checkURLRequestSecurity(CrossDomainRequest::forLoad(securityOf(m_player).host(), *context, setup.url,
        [self = std::weak_ptr<FileReferenceManager*>(m_self), id](CrossDomainRequest&, bool allowed) {
            auto manager = self.lock();
            if (manager && *manager)
                (*manager)->uploadPolicyDecided(id, allowed);
        }));
}

void FileReferenceManager::uploadPolicyDecided(uint64_t id, bool allowed)
{
    auto found = m_uploads.find(id);
    // An upload cancelled in the meantime is not found, and one already decided is not started
    // twice.
    if (found == m_uploads.end() || found->second->decided)
        return;
    Upload& upload = *found->second;
    upload.decided = true;
    upload.refused = !allowed;
    if (allowed) {
        upload.sender = std::make_unique<UploadSender>(clockOf(m_player).source(), requestsOf(m_player).streamLoader().loader().cookies());
        // A failed start is only recorded. The step queued below reports it, so success, refusal
        // and failure all reach the record through pollUpload.
        upload.failedToStart = !upload.sender->start(globalsOf(m_player).fileManager(), upload.setup);
    }
    queueUploadStep(id, false);
}

void FileReferenceManager::queueUploadStep(uint64_t id, bool pause)
{
    // The worker only pauses, so that the polls of a running upload leave
    // the main thread its frames.
    ManagerStep::Work wait;
    if (pause)
        wait = [](BackgroundWorkContext&) { std::this_thread::sleep_for(kUploadPollPause); };
    // This forms the polling loop: each poll that returns true queues the next one, and the first
    // false ends it.
    queueManagerStep([id](FileReferenceManager& manager) {
            if (manager.pollUpload(id))
                manager.queueUploadStep(id);
        }, std::move(wait));
}

// Reports what has changed since the last poll, in the order open, progress, end. Returns true
// while the upload has to be polled again.
bool FileReferenceManager::pollUpload(uint64_t id)
{
    auto found = m_uploads.find(id);
    if (found == m_uploads.end())
        return false;
    Upload& upload = *found->second;
    FileTransferRecord* record = upload.record;
    // A listener may cancel the upload during an event, which destroys it and leaves the reference
    // above dangling. After each report this lookup by id decides whether it may be used again.
    auto still = [&] { return m_uploads.find(id) != m_uploads.end(); };
    if (upload.refused || upload.failedToStart) {
        // The upload ends here; its report follows with the record given back.
        std::unique_ptr<Upload> done = std::move(found->second);
        m_uploads.erase(found);
        record->endOperation();
        if (done->refused)
            record->reportRefused(true, done->context ? done->context->getRealURL() : std::string(), done->setup.url);
        else
            record->reportIOError(done->setup.url);
        return false;
    }
    // Kept until the end of the method, so an upload that finishes in its first poll still sends
    // its open and progress events before the end.
    const bool ended = upload.sender->poll();
    if (!upload.opened) {
        upload.opened = true;
        record->reportOpen();
        if (!still())
            return false;
    }
    const int64_t written = upload.sender->bytesWritten();
    // The count is stored before the event goes out, because the upload may not exist once the
    // listener returns.
    if (written != upload.sent) {
        upload.sent = written;
        record->reportProgress(uint64_t(written), uint64_t(upload.sender->fileSize()));
        if (!still())
            return false;
    }
    if (!ended)
        return true;
    std::unique_ptr<Upload> done = std::move(m_uploads.find(id)->second);
    m_uploads.erase(id);
    UploadEnd end;
    end.status = done->sender->status();
    end.body = done->sender->responseBody();
    end.url = done->setup.url;
    // The end data is gathered before this point, and the operation is closed before the report,
    // so a listener may start the next upload.
    record->endOperation();
    record->reportUploadEnd(end);
    return false;
}

// The target is chosen: the record names it, "select", then the stream.
void FileReferenceManager::beginDownloadStream(uint64_t id, const std::string& target)
{
    auto found = m_transfers.find(id);
    // The transfer may have been dropped before the answer was delivered.
    if (found == m_transfers.end())
        return;
    Transfer& transfer = *found->second;
    FileTransferRecord* record = transfer.record;
    record->assignFile(target, files::FileFlags::kAlways, 0);
    DownloadURLStream::Setup setup;
    setup.url.set(transfer.request.url);
    setup.body = transfer.request.body;
    setup.hasBody = transfer.request.hasBody;
    setup.method = "GET";
    setup.userAgent = kDownloadUserAgent;
    setup.destination = target;
    setup.overwrite = true;
    setup.context = transfer.request.context;
    // The stream is created before the select event but begins after it, so a listener that
    // cancels does so before the download has begun.
    transfer.stream = std::make_unique<DownloadURLStream>(requestsOf(m_player), requestsOf(m_player).streamLoader(),
        globalsOf(m_player).fileManager(), transfer, std::move(setup));
    record->reportSelect();
    // The listener may have cancelled the transfer.
    found = m_transfers.find(id);
    if (found != m_transfers.end())
        found->second->stream->begin();
}

// Drops everything kept for the record, including an open browse dialog, which cancel() alone
// would leave in place.
void FileReferenceManager::forget(FileTransferRecord* record)
{
    if (m_dialog && m_dialog->record == record)
        m_dialog.reset();
    cancel(record);
}

void FileReferenceManager::forget(FileListRecord* list)
{
    if (m_dialog && m_dialog->list == list)
        m_dialog.reset();
}

void FileReferenceManager::cancel(FileTransferRecord* record)
{
    // A browse dialog stays open on a cancel. A download's or save's dialog goes, since the work
    // waiting for its answer is erased below.
    if (m_dialog && m_dialog->record == record
        && (m_dialog->kind == Dialog::Kind::Download || m_dialog->kind == Dialog::Kind::Save))
        m_dialog.reset();
    for (auto it = m_contents.begin(); it != m_contents.end(); ++it) {
        if (it->second->record == record) {
            // A job already on the worker keeps its own share of the contents and runs to its end.
            // Its contentStep then finds no entry and reports nothing.
            m_contents.erase(it);
            break;
        }
    }
    for (auto it = m_uploads.begin(); it != m_uploads.end(); ++it) {
        if (it->second->record == record) {
            m_uploads.erase(it);
            break;
        }
    }
    for (auto it = m_transfers.begin(); it != m_transfers.end(); ++it) {
        if (it->second->record == record) {
            // Erasing destroys the transfer, which detaches and cancels its stream. No event is
            // sent from here.
            m_transfers.erase(it);
            return;
        }
    }
}

void FileReferenceManager::queueStep(uint64_t id)
{
    queueManagerStep([id](FileReferenceManager& manager) { manager.step(id); });
}

// Dispatches the queued reports of one transfer on the main thread. Returns false once the
// transfer has ended or was dropped by a listener.
bool FileReferenceManager::step(uint64_t id)
{
    auto found = m_transfers.find(id);
    if (found == m_transfers.end())
        return false;
    Transfer& transfer = *found->second;
    // Cleared before any report goes out; if it stayed set, later reports would find no step to
    // dispatch them.
    transfer.stepQueued = false;
    FileTransferRecord* record = transfer.record;
    bool ended = false;

    while (!transfer.reports.empty() && !ended) {
        // Copied and removed before the dispatch, because a listener may destroy the transfer and
        // its queue with it.
        const Transfer::Queued report = transfer.reports.front();
        transfer.reports.pop_front();
        switch (report.kind) {
        case Transfer::Report::Open:
            record->reportOpen();
            break;
        case Transfer::Report::Progress:
            // Negative figures become 0. Cast directly, -1 would be reported as
            // 18446744073709551615 bytes.
            record->reportProgress(uint64_t(std::max<int64_t>(report.written, 0)), uint64_t(std::max<int64_t>(report.expected, 0)));
            break;
        case Transfer::Report::Complete:
            ended = true;
            // Ended before the final event, so a listener may start a new operation on the record
            // from inside it.
            record->endOperation();
            record->reportComplete();
            break;
        case Transfer::Report::Failed:
            ended = true;
            record->endOperation();
            record->reportIOError(transfer.request.url);
            break;
        case Transfer::Report::Refused: {
            ended = true;
            record->endOperation();
            SecurityContext* context = transfer.request.context;
            record->reportRefused(false, context ? context->getRealURL() : std::string(), transfer.request.url);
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

// ---- Contents ----

bool FileReferenceManager::startLoad(FileReferenceObject* record, ByteArrayObject* bytes)
{
    // A second load of the same record is refused while the first is running; a save in progress
    // does not stand in its way.
    for (const auto& [id, contents] : m_contents)
        if (contents->record == record && !contents->saving)
            return false;
    const uint64_t id = m_nextId++;
    auto contents = std::make_shared<Contents>(false, record, bytes);
    // The path is copied, so naming another file in the record later does not affect the load
    // under way.
    contents->path = record->path();
    m_contents.emplace(id, std::move(contents));
    record->loadStarted();
    queueContentJob(id);
    return true;
}

bool FileReferenceManager::startSave(FileReferenceObject* record, ByteArrayObject* bytes, const std::string& defaultName)
{
    if (dialogOpen())
        return false;
    const uint64_t id = m_nextId++;
    // Stored without a path or size, which are set once a target is chosen. If the dialog is
    // cancelled, serviceDialog erases the entry by this id.
    m_contents.emplace(id, std::make_shared<Contents>(true, record, bytes));
    openDialog(std::make_unique<Dialog>(Dialog::Kind::Save, record, defaultName, id));
    return true;
}

// The bytes from the array's position on are written, a chunk a job.
void FileReferenceManager::beginSaveWrites(uint64_t id, const std::string& path)
{
    auto found = m_contents.find(id);
    if (found == m_contents.end())
        return;
    Contents& contents = *found->second;
    contents.path = path;
    // The amount is fixed when the target is chosen. Bytes before the array's position are not
    // part of the save.
    contents.size = contents.bytes->array()->bytesAvailable();
    queueContentJob(id);
}

// A save's next chunk is copied out of the array here, on the main thread.
void FileReferenceManager::queueContentJob(uint64_t id)
{
    const std::shared_ptr<Contents>& contents = m_contents.at(id);
    if (contents->saving) {
        ByteArray* array = contents->bytes->array();
        const uint32_t position = array->position();
        const uint32_t n = uint32_t(std::min<uint64_t>({kChunkBytes, contents->size - contents->done,
            uint64_t(array->length() - std::min(array->length(), position))}));
        contents->chunk.assign(array->buffer().getData() + position, array->buffer().getData() + position + n);
        // Moved on at once, so the next job starts where this chunk ends. The done count follows
        // later, in contentStep, when the worker has written the chunk.
        array->setPosition(position + n);
    }
    // The job keeps the contents while it runs, even when a cancel drops them.
    queueManagerStep([id](FileReferenceManager& manager) { manager.contentStep(id); },
        [contents](BackgroundWorkContext& context) { contents->work(context.fileManager()); });
}

// Takes over on the main thread after each job: reports what the job did, then queues the next one
// or finishes. A load and a save share the lookup and the failure path and differ in between.
void FileReferenceManager::contentStep(uint64_t id)
{
    auto found = m_contents.find(id);
    if (found == m_contents.end())
        return;
    // This share keeps the contents alive after the entry is erased, which the failure and
    // completion paths below rely on.
    std::shared_ptr<Contents> contents = found->second;
    FileReferenceObject* record = contents->record;
    auto still = [&] { return m_contents.find(id) != m_contents.end(); };
    auto fail = [&] {
        m_contents.erase(id);
        // The file is closed explicitly because the finished job may still hold a share of the
        // contents. It is closed before the event, so a listener can open the same file.
        contents->file.reset();
        record->endOperation();
        record->reportIOError(std::string());
    };
    if (contents->failed)
        return fail();

    if (contents->saving) {
        contents->done += contents->chunk.size();
        // A save of zero bytes skips both open and progress and goes straight to complete.
        if (!contents->chunk.empty()) {
            if (!contents->opened) {
                contents->opened = true;
                record->reportOpen();
                if (!still())
                    return;
            }
            // For a save, the figures are the bytes already written out of the amount fixed at the
            // start.
            record->reportProgress(contents->done, contents->size);
            if (!still())
                return;
        }
        if (contents->done < contents->size)
            return queueContentJob(id);
        m_contents.erase(id);
        contents->file.reset();
        record->endOperation();
        record->reportComplete();
        return;
    }

    ByteArray* array = contents->bytes->array();
    // After a load's first job there is a size but no data. This branch prepares the array; every
    // later job ends in the other branch with a chunk to store.
    if (!contents->opened) {
        // The size is read in 64 bits: a file too large for a ByteArray
        // fails here instead of loading its size modulo 4 GiB.
        if (contents->size >= uint64_t(kByteArrayCapacityLimit))
            return fail();
        bool sized = true;
        {
            ExceptionFrame frame(record->core());
            // Setting the length can fail for lack of memory. The exception is turned into the
            // load's I/O error, which is reported after the frame is closed.
            try {
                array->setLength(uint32_t(contents->size));
                array->setPosition(0);
            } catch (const ScriptException&) {
                frame.beginCatch();
                sized = false;
            }
        }
        if (!sized)
            return fail();
        contents->opened = true;
        record->reportOpen();
        if (!still())
            return;
    } else {
        // Stored here and not by the worker, since script code can use the array at any time
        // between jobs.
        array->buffer().write(contents->chunk.data(), uint32_t(contents->chunk.size()));
        contents->done += contents->chunk.size();
        record->reportProgress(contents->done, contents->size);
        if (!still())
            return;
    }
    // An empty file has 0 of 0 bytes done after its first job, so it completes after the open
    // event without any progress.
    if (contents->done < contents->size)
        return queueContentJob(id);
    m_contents.erase(id);
    contents->file.reset();
    // Script code then reads the loaded bytes from the start.
    array->setPosition(0);
    // The data is handed over before the complete event, so a listener finds it in place; the
    // operation is ended before it too, so the listener may load again.
    record->loadFinished(contents->bytes);
    record->endOperation();
    record->reportComplete();
}

// Keeps the null and scheme checks of the ordinary manager, so a bad URL gives the same code. An
// acceptable one shows an alert and gets its own result, with no dialog opened and no transfer
// stored.
int DownloadRefusingManager::startDownload(FileTransferRecord* record, const DownloadRequest& request)
{
    if (!record)
        return kStarted;
    if (!supportedScheme(request.url))
        return kBadURL;
    platform::showAlert("Download Error", "File downloads not supported.", "OK");
    return kRefusedQuietly;
}

} // namespace coreplayer

// The player's file-reference work: the one file dialog, downloads into
// a chosen file, uploads, and loads and saves of a file's contents.

#include "player/files/FileReferenceManager.h"

#include "gc/roots/GCRoot.h"
#include "platform/alert/PlatformAlert.h"
#include "player/core/CTGlobals.h"
#include "player/core/async/BackgroundWorkManager.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/player/FileDialogAnswers.h"
#include "player/core/security/CrossDomainRequest.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/streams/CurlURLStreamProvider.h"
#include "platform/urlloading/UrlLoader.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/files/FilePaths.h"
#include "player/files/FileReferenceNatives.h"
#include "player/files/FileTasks.h"
#include "platform/files/CTFileHandle.h"
#include "platform/files/CTFileManager.h"
#include "scriptblocks/player/PlayerBlockIds.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayLimits.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "player/host/toplevel/PlayerToplevel.h"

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
// Goes out with the ioError events of uploads, downloads and contents alike.
constexpr int32_t kFileIOError = 2038;
// For a download that the policy refused; the next one is for an upload.
constexpr int32_t kLoadRefused = 2048;
constexpr int32_t kUploadRefused = 2049;
// The worker's pause before an upload's next poll on the main thread.
constexpr auto kUploadPollPause = std::chrono::milliseconds(5);
}

const char* const FileReferenceManager::kDownloadUserAgent =
    "Mozilla/5.0 (iOS; U; en) AppleWebKit/533.19.4 (KHTML, like Gecko) MirelQRI/21.0";

// Tells whether a name can be offered in the dialog. Each byte is taken as unsigned, so the bytes
// of non-ASCII UTF-8 letters, which are 128 or more, pass. An empty name passes too; startDownload
// tests for that first.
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
    // The query goes first, so that a slash inside it does not count: "dir/b.zip?x=1/2" gives
    // "b.zip". A path that ends in a slash gives an empty name.
    const std::string beforeQuery = url.substr(0, url.find('?'));
    const size_t cut = beforeQuery.find_last_of("/:");
    return cut == std::string::npos ? beforeQuery : beforeQuery.substr(cut + 1);
}

// What a download reports, in the order its stream reported it; a
// progress report replaces one still queued right before it.
class FileReferenceManager::Transfer final : public DownloadReceiver {
public:
    enum class Report : uint8_t { Open, Progress, Complete, Failed, Refused };

    // The root is given the address of the record member, so a Transfer must stay where it was
    // built; the manager's map holds it by pointer.
    Transfer(FileReferenceManager& manager, uint64_t id, FileReferenceObject* record,
        FileReferenceManager::DownloadRequest request)
        : manager(manager), id(id), record(record), request(std::move(request)),
          root(std::make_unique<KKgc::GCRoot>(record->core()->gc(), &this->record, sizeof this->record)) { }
    ~Transfer() override
    {
        // There is no stream until a target file is chosen. The receiver is detached before the
        // cancel, so that the cancel cannot report into an object being destroyed.
        if (stream) {
            stream->detachReceiver();
            stream->cancel();
        }
    }

    void downloadOpened() override { report({Report::Open, 0, 0}); }
    void downloadProgress(int64_t written, int64_t expected) override
    {
        // With Open and Progress 10 queued, a Progress 20 leaves Open and Progress 20. A progress
        // report that is not the last one queued stays, which keeps the order.
        if (!reports.empty() && reports.back().kind == Report::Progress)
            reports.pop_back();
        report({Report::Progress, written, expected});
    }
    void downloadComplete() override { report({Report::Complete, 0, 0}); }
    void downloadFailed(int32_t code) override
    {
        // Refusal by policy becomes a security error event, other failures an ioError event.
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
            // One queued step serves all reports that arrive before it runs.
            stepQueued = true;
            manager.queueStep(record, id);
        }
    }

    FileReferenceManager& manager;
    // Steps carry this id instead of a pointer, so a step that runs after a cancel finds nothing
    // in the map and does nothing.
    const uint64_t id;
    bool stepQueued = false;
    FileReferenceObject* record;
    FileReferenceManager::DownloadRequest request;
    // Holds the FileReference while the transfer runs.
    std::unique_ptr<KKgc::GCRoot> root;
    std::unique_ptr<DownloadURLStream> stream;
    std::deque<Queued> reports;
};

// An upload: the policy check, then the sender polled step by step.
class FileReferenceManager::Upload {
public:
    Upload(FileReferenceObject* record, UploadSetup setup, SecurityContext* context)
        : record(record), setup(std::move(setup)), context(context),
          root(std::make_unique<KKgc::GCRoot>(record->core()->gc(), &this->record, sizeof this->record)) { }

    FileReferenceObject* record;
    UploadSetup setup;
    // Null means that no policy check is made.
    SecurityContext* context;
    std::unique_ptr<KKgc::GCRoot> root;
    // Set by the first policy answer; a later one is ignored.
    bool decided = false;
    bool refused = false;
    bool failedToStart = false;
    bool opened = false;
    // The byte count last reported, so that a poll without change sends no progress event.
    int64_t sent = 0;
    std::unique_ptr<UploadSender> sender;
};

// One step of the manager's work for a script object, which it holds:
// 'work' on the background worker (none: nothing there), then 'then' on
// the main thread, unless the manager is gone by then.
class ManagerStep final : public ScriptTargetTask {
public:
    using Work = std::function<void(BackgroundWorkContext&)>;
    using Then = std::function<void(FileReferenceManager&, EventDispatcherObject*)>;
    // The weak pointer leads to a cell that holds the manager's address, not to the manager
    // itself. The manager's destructor sets the cell to null, so a step that outlives the manager
    // skips its second half.
    ManagerStep(EventDispatcherObject* target, std::weak_ptr<FileReferenceManager*> manager, Then then, Work work = {})
        : ScriptTargetTask(target), m_manager(std::move(manager)), m_then(std::move(then)), m_work(std::move(work)) { }
    // Runs on the worker. Work receives neither the manager nor the target, and should touch
    // nothing that belongs to the main thread.
    void run(BackgroundWorkContext& context) override
    {
        if (m_work)
            m_work(context);
    }
    void completeWith(EventDispatcherObject* target) override
    {
        auto manager = m_manager.lock();
        if (manager && *manager)
            m_then(**manager, target);
    }

private:
    std::weak_ptr<FileReferenceManager*> m_manager;
    Then m_then;
    Work m_work;
};

// The player's one file dialog: its kind, its state and what it chose.
class FileReferenceManager::Dialog {
public:
    enum class Kind : uint8_t { BrowseFile, BrowseList, Download, Save };
    // 1 started, 2 answered (shown), then 3 files chosen, 4 cancelled, 5 or
    // 6 a download's target chosen or not, 7 or 8 a save's.
    enum State : int32_t {
        kStarted = 1, kAnswered, kFilesChosen, kCancelled, kDownloadChosen, kDownloadCancelled, kSaveChosen, kSaveCancelled,
    };

    Dialog(Kind kind, std::string defaultName = {}, uint64_t work = 0)
        : kind(kind), defaultName(std::move(defaultName)), work(work) { }

    // Downloads and saves share the save dialog; how their results differ is kept in the kind.
    FileDialogKind shownAs() const
    {
        switch (kind) {
        case Kind::BrowseList: return FileDialogKind::OpenMultiple;
        case Kind::Download:
        case Kind::Save: return FileDialogKind::Save;
        default: return FileDialogKind::Open;
        }
    }
    int32_t chosenState() const { return kind == Kind::Download ? kDownloadChosen : kind == Kind::Save ? kSaveChosen : kFilesChosen; }
    int32_t cancelledState() const
    {
        return kind == Kind::Download ? kDownloadCancelled : kind == Kind::Save ? kSaveCancelled : kCancelled;
    }

    const Kind kind;
    int32_t state = kStarted;
    // Tells this dialog from a later one, so that a step queued for a dialog that was cancelled
    // does not act on its successor.
    uint64_t serial = 0;
    EventDispatcherObject* target = nullptr;   // held by the step queued for it
    const std::string defaultName;
    const uint64_t work;                       // the download's transfer or the save's contents
    std::vector<std::string> paths;
};

// A load of a file into a ByteArray or a save of one into a file. The
// worker owns the file and the chunk while its job runs; the main thread
// owns everything between jobs.
class FileReferenceManager::Contents {
public:
    // Both script objects are rooted for as long as the contents exist, because the worker's jobs
    // and the main thread's steps run long after the starting call has returned.
    Contents(bool saving, FileReferenceObject* record, ByteArrayObject* bytes)
        : saving(saving), record(record), bytes(bytes),
          recordRoot(std::make_unique<KKgc::GCRoot>(record->core()->gc(), &this->record, sizeof this->record)),
          bytesRoot(std::make_unique<KKgc::GCRoot>(record->core()->gc(), &this->bytes, sizeof this->bytes)) { }

    // The worker's half of one job: open the file first; a load then reads
    // its next chunk (the first job reads none), a save writes the chunk
    // the main thread filled. A read that stops short of the size taken at
    // the start fails the load.
    void work(platform::CTFileManager& files)
    {
        if (!file) {
            // A save's file is opened by its first job, and the same job goes on to write the
            // first chunk.
            file = saving ? files.openForWriting(path, true) : files.openForReading(path);
            if (!file) {
                failed = true;
                return;
            }
            if (!saving) {
                size = file->size();
                // Stops here so that the main thread can check the size, set the array's length
                // and send "open" before any bytes are read.
                return;
            }
        }
        if (saving) {
            // A save of no bytes still opens the file but writes nothing into it.
            if (!chunk.empty() && !file->writeChecked(chunk.data(), chunk.size()))
                failed = true;
            return;
        }
        // A file of two and a half chunks takes one opening job and three reading jobs, the last
        // with half a chunk.
        chunk.resize(size_t(std::min<uint64_t>(kChunkBytes, size - done)));
        size_t got = 0;
        // One read may return less than was asked for, so reading goes on until the chunk is full.
        // A count of 0 means the file ended early.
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
    std::unique_ptr<KKgc::GCRoot> recordRoot;
    std::unique_ptr<KKgc::GCRoot> bytesRoot;
    // A load has it from the start; a save gets it when the dialog's answer arrives.
    std::string path;
    std::unique_ptr<platform::CTFileHandle> file;
    // Passes between the threads: filled by the worker for a load, by the main thread for a save.
    std::vector<uint8_t> chunk;
    bool failed = false;
    bool opened = false;   // "open" dispatched
    uint64_t size = 0;     // a load's file size or a save's byte count, 64 bits
    uint64_t done = 0;     // bytes moved so far
};

// The cell behind m_self is what steps and policy callbacks hold weakly.
FileReferenceManager::FileReferenceManager(CorePlayer& player)
    : m_player(player), m_self(std::make_shared<FileReferenceManager*>(this))
{
}

FileReferenceManager::~FileReferenceManager()
{
    *m_self = nullptr;
    // The cell is already null here, so nothing that runs while the work is torn down can come
    // back into the manager.
    m_dialog.reset();
    m_transfers.clear();
    m_uploads.clear();
    m_contents.clear();
}

bool FileReferenceManager::supportedScheme(const std::string& url)
{
    return strncasecmp(url.c_str(), "http://", 7) == 0 || strncasecmp(url.c_str(), "https://", 8) == 0;
}

// Checks the request, then registers a transfer without a stream and opens the dialog; the stream
// is made once a target is chosen. A null record returns kStarted with nothing begun. The two file
// name results arise only when the name has to be taken from the URL.
int FileReferenceManager::startDownload(FileReferenceObject* record, const DownloadRequest& request)
{
    if (!record)
        return kStarted;
    if (dialogOpen())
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
    // Copied before the request is moved into the transfer, because the dialog needs it as well.
    const std::string defaultName = taken.defaultName;
    // The id ties the dialog to its transfer through Dialog::work.
    m_transfers.emplace(id, std::make_unique<Transfer>(*this, id, record, std::move(taken)));
    openDialog(std::make_unique<Dialog>(Dialog::Kind::Download, defaultName, id), record);
    return kStarted;
}

// Returns false when a dialog is already open, since the player has one at a time.
bool FileReferenceManager::browse(FileReferenceObject* record)
{
    if (dialogOpen())
        return false;
    openDialog(std::make_unique<Dialog>(Dialog::Kind::BrowseFile), record);
    return true;
}

bool FileReferenceManager::browseList(FileReferenceListObject* list)
{
    if (dialogOpen())
        return false;
    openDialog(std::make_unique<Dialog>(Dialog::Kind::BrowseList), list);
    return true;
}

// The dialog starts (state 1) and is shown; this platform's stand-in
// shows every dialog (state 2), and its answer is collected by the next
// step.
void FileReferenceManager::openDialog(std::unique_ptr<Dialog> dialog, EventDispatcherObject* target)
{
    // Drawn from the same counter as the ids of transfers, uploads and contents.
    dialog->serial = m_nextId++;
    dialog->target = target;
    // Shown at once: the answer is read when the next step collects it.
    dialog->state = Dialog::kAnswered;
    // Read before the dialog is moved from.
    const uint64_t serial = dialog->serial;
    m_dialog = std::move(dialog);
    queueDialogStep(target, serial);
}

// The step holds the target, which the dialog itself points to without a root.
void FileReferenceManager::queueDialogStep(EventDispatcherObject* target, uint64_t serial)
{
    queueBackgroundWork(std::make_unique<ManagerStep>(target, m_self,
        [serial](FileReferenceManager& manager, EventDispatcherObject*) { manager.serviceDialog(serial); }), m_player);
}

// Runs twice for a dialog. The first pass collects the answer and queues a second step; the second
// pass closes the dialog and delivers the result.
void FileReferenceManager::serviceDialog(uint64_t serial)
{
    // The dialog was cancelled or another has taken its place.
    if (!m_dialog || m_dialog->serial != serial)
        return;
    if (m_dialog->state == Dialog::kAnswered) {
        FileDialogAnswers* answers = m_player.fileDialogAnswers();
        // Without an answers object the list of paths is empty, which counts as cancelled.
        std::vector<std::string> paths = answers ? answers->answer(m_dialog->shownAs(), m_dialog->defaultName)
                                                 : std::vector<std::string>();
        // Just the multiple-choice dialog may yield several files; the others keep the first.
        if (m_dialog->shownAs() != FileDialogKind::OpenMultiple && paths.size() > 1)
            paths.resize(1);
        // A chosen state therefore implies at least one path, which the front() calls below depend
        // on.
        m_dialog->state = paths.empty() ? m_dialog->cancelledState() : m_dialog->chosenState();
        m_dialog->paths = std::move(paths);
        queueDialogStep(m_dialog->target, serial);
        return;
    }
    // The dialog closes before its result is delivered, so that a listener
    // may open the next one.
    std::unique_ptr<Dialog> dialog = std::move(m_dialog);
    EventDispatcherObject* target = dialog->target;
    CoreStrings& strings = CoreStrings::of(target->core());
    String* select = strings.internConstantString("select");
    String* cancelled = strings.internConstantString("cancel");
    switch (dialog->kind) {
    case Dialog::Kind::BrowseFile: {
        auto* record = static_cast<FileReferenceObject*>(target);
        // Ended before the event, so the listener sees a record whose operation is over.
        record->endOperation();
        if (dialog->state == Dialog::kFilesChosen)
            record->assignFile(dialog->paths.front(), files::FileFlags::kUpload | files::FileFlags::kSelected, 0);
        dispatchSimpleEvent(record, dialog->state == Dialog::kFilesChosen ? select : cancelled, false, false);
        return;
    }
    case Dialog::Kind::BrowseList: {
        auto* list = static_cast<FileReferenceListObject*>(target);
        // After a cancel the existing file list stays untouched.
        if (dialog->state == Dialog::kFilesChosen) {
            auto* top = static_cast<PlayerToplevel*>(list->toplevel());
            ClassClosure* cls = top->playerClass(qorex::scriptblocks::player::classes::FileReference::id);
            OxmObject* fileList = list->get_fileList();
            for (const std::string& path : dialog->paths) {
                // The class goes in the first slot; the count of 0 passed to construct says that
                // no arguments follow.
                Atom argv[1] = {cls->atom()};
                Atom made = cls->construct(0, argv);
                atomPointer<FileReferenceObject>(made)->assignFile(path, files::FileFlags::kUpload | files::FileFlags::kSelected, 0);
                // Writing at the current length appends, so the files keep the order in which they
                // were chosen.
                if (fileList)
                    fileList->setUintProperty(fileList->getLengthProperty(), made);
            }
        }
        dispatchSimpleEvent(list, dialog->state == Dialog::kFilesChosen ? select : cancelled, false, false);
        return;
    }
    case Dialog::Kind::Download:
        if (dialog->state == Dialog::kDownloadChosen) {
            // The record's operation stays open, and beginDownloadStream sends "select" itself.
            beginDownloadStream(dialog->work, dialog->paths.front());
            return;
        }
        break;
    case Dialog::Kind::Save:
        if (dialog->state == Dialog::kSaveChosen) {
            auto* record = static_cast<FileReferenceObject*>(target);
            record->assignFile(dialog->paths.front(), files::FileFlags::kAlways, 0);
            dispatchSimpleEvent(record, select, false, false);
            // A "select" listener may have cancelled the save. Its contents are then gone from the
            // map and this call does nothing.
            beginSaveWrites(dialog->work, dialog->paths.front());
            return;
        }
        break;
    }
    // A download's or a save's target was not chosen.
    auto* record = static_cast<FileReferenceObject*>(target);
    // Ids come from one counter, so at most one of the two maps holds this one, and erasing from
    // both is harmless.
    m_transfers.erase(dialog->work);
    m_contents.erase(dialog->work);
    record->endOperation();
    dispatchSimpleEvent(record, cancelled, false, false);
}

// Registers the upload, then has the policy decide. Without a security context it counts as
// allowed at once; with one, the answer comes through the callback.
void FileReferenceManager::startUpload(FileReferenceObject* record, const UploadSetup& setup, SecurityContext* context)
{
    const uint64_t id = m_nextId++;
    m_uploads.emplace(id, std::make_unique<Upload>(record, setup, context));
    if (!context) {
        uploadPolicyDecided(id, true);
        return;
    }
    const DomainMatch match = context->usesExactRealm() ? DomainMatch::Exact : DomainMatch::NonExact;
    // The callback holds the manager weakly and the upload by id, since either may be gone when
    // the answer arrives.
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

// Starts the sender when allowed. A refusal or a failed start is only noted here; its event is
// sent by the first step, so startUpload returns to its caller before any event.
void FileReferenceManager::uploadPolicyDecided(uint64_t id, bool allowed)
{
    auto found = m_uploads.find(id);
    if (found == m_uploads.end() || found->second->decided)
        return;
    Upload& upload = *found->second;
    upload.decided = true;
    upload.refused = !allowed;
    if (allowed) {
        // Exists for an allowed upload only. pollUpload therefore handles a refusal before it
        // touches the sender.
        upload.sender = std::make_unique<UploadSender>(m_player.clock().source(), m_player.streamLoader().loader().cookies());
        upload.failedToStart = !upload.sender->start(m_player.globals().fileManager(), upload.setup);
    }
    queueUploadStep(upload.record, id, false);
}

void FileReferenceManager::queueUploadStep(FileReferenceObject* record, uint64_t id, bool pause)
{
    // The worker only pauses, so that the polls of a running upload leave
    // the main thread its frames.
    ManagerStep::Work wait;
    if (pause)
        wait = [](BackgroundWorkContext&) { std::this_thread::sleep_for(kUploadPollPause); };
    // Each step queues the next one while pollUpload returns true, so one step at a time is
    // pending for an upload.
    queueBackgroundWork(std::make_unique<ManagerStep>(record, m_self,
        [id](FileReferenceManager& manager, EventDispatcherObject* target) {
            if (manager.pollUpload(id))
                manager.queueUploadStep(static_cast<FileReferenceObject*>(target), id);
        }, std::move(wait)), m_player);
}

// Sends the events due since the last poll and tells whether to poll again. False also covers an
// upload that a cancel has removed.
bool FileReferenceManager::pollUpload(uint64_t id)
{
    auto found = m_uploads.find(id);
    if (found == m_uploads.end())
        return false;
    Upload& upload = *found->second;
    FileReferenceObject* record = upload.record;
    CoreStrings& strings = CoreStrings::of(record->core());
    String* url = strings.newStringUTF8(upload.setup.url.c_str());
    // A listener may cancel the upload, which destroys the object behind the reference above. This
    // is asked after a dispatch, before that reference is used again.
    auto still = [&] { return m_uploads.find(id) != m_uploads.end(); };
    auto end = [&] {
        m_uploads.erase(id);
        return false;
    };
    if (upload.refused) {
        record->endOperation();
        // Copied out before the erase destroys the upload.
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
    // The result is used only after "open" and the last progress event have been sent, so both
    // come before the closing events.
    const bool ended = upload.sender->poll();
    if (!upload.opened) {
        upload.opened = true;
        dispatchSimpleEvent(record, strings.internConstantString("open"), false, false);
        if (!still())
            return false;
    }
    const int64_t written = upload.sender->bytesWritten();
    // Compared with the count last reported; an unchanged count sends nothing.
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
    // A 204 succeeds and a 404 fails. A status of 0 or below sends no status events and leads
    // straight to the ioError.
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
    if (status > 0) {
        String* responseStatus = strings.internConstantString("httpResponseStatus");
        // Asked before "httpStatus" goes out, so that its listener cannot change the answer.
        const bool responsesHeard = record->hasEventListener(responseStatus);
        dispatchHTTPStatusEvent(record, strings.internConstantString("httpStatus"), false, false, status, url, url);
        // Code that listens to the responses hears the failed one's body too.
        if (responsesHeard)
            dispatchDataEvent(record, strings.internConstantString("uploadCompleteData"), false, false,
                strings.newStringUTF8(body.c_str()));
    }
    // The last event of every failed upload. After a 500 the order is "httpResponseStatus",
    // "httpStatus", the body if it is listened for, then this.
    dispatchIOErrorEvent(record, strings.internConstantString("ioError"), false, false, kFileIOError, url);
    return false;
}

// The target is chosen: the record names it, "select", then the stream.
void FileReferenceManager::beginDownloadStream(uint64_t id, const std::string& target)
{
    // The transfer may have been cancelled while the dialog was open.
    auto found = m_transfers.find(id);
    if (found == m_transfers.end())
        return;
    Transfer& transfer = *found->second;
    FileReferenceObject* record = transfer.record;
    record->assignFile(target, files::FileFlags::kAlways, 0);
    DownloadURLStream::Setup setup;
    setup.url.set(transfer.request.url);
    setup.body = transfer.request.body;
    setup.hasBody = transfer.request.hasBody;
    setup.method = "GET";
    setup.userAgent = kDownloadUserAgent;
    setup.destination = target;
    // The chosen file may already exist.
    setup.overwrite = true;
    setup.context = transfer.request.context;
    // Made before "select" but begun after it, so a listener that cancels stops the download
    // before it starts.
    transfer.stream = std::make_unique<DownloadURLStream>(m_player, m_player.streamLoader(),
        m_player.globals().fileManager(), transfer, std::move(setup));
    dispatchSimpleEvent(record, CoreStrings::of(record->core()).internConstantString("select"), false, false);
    // The listener may have cancelled the transfer.
    found = m_transfers.find(id);
    if (found != m_transfers.end())
        found->second->stream->begin();
}

// Drops the record's work of every kind without sending an event or ending the record's operation.
// A browse dialog stays open. Steps still queued find their id or serial missing and do nothing.
void FileReferenceManager::cancel(FileReferenceObject* record)
{
    if (m_dialog && m_dialog->target == record
        && (m_dialog->kind == Dialog::Kind::Download || m_dialog->kind == Dialog::Kind::Save))
        m_dialog.reset();
    for (auto it = m_contents.begin(); it != m_contents.end(); ++it) {
        if (it->second->record == record) {
            // The worker's running job has its own share of the contents, so they outlast this
            // erase until the job is done.
            m_contents.erase(it);
            // The iterator is invalid after the erase, so the loop must end here.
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
            // Destroys the transfer, whose destructor detaches and cancels the stream.
            m_transfers.erase(it);
            return;
        }
    }
}

void FileReferenceManager::queueStep(FileReferenceObject* record, uint64_t id)
{
    queueBackgroundWork(std::make_unique<ManagerStep>(record, m_self,
        [id](FileReferenceManager& manager, EventDispatcherObject*) { manager.step(id); }), m_player);
}

// Delivers the queued reports in order and tells whether the transfer is still running.
bool FileReferenceManager::step(uint64_t id)
{
    auto found = m_transfers.find(id);
    if (found == m_transfers.end())
        return false;
    Transfer& transfer = *found->second;
    // Cleared before the loop, so a report that arrives during a dispatch queues another step.
    // That step may find the queue already emptied, which does no harm.
    transfer.stepQueued = false;
    FileReferenceObject* record = transfer.record;
    CoreStrings& strings = CoreStrings::of(record->core());
    bool ended = false;

    // Reports queued behind a closing one are dropped.
    while (!transfer.reports.empty() && !ended) {
        // Copied and taken off the queue before the dispatch, since a listener may destroy the
        // transfer together with its queue.
        const Transfer::Queued report = transfer.reports.front();
        transfer.reports.pop_front();
        String* url = strings.newStringUTF8(transfer.request.url.c_str());
        switch (report.kind) {
        case Transfer::Report::Open:
            dispatchSimpleEvent(record, strings.internConstantString("open"), false, false);
            break;
        case Transfer::Report::Progress:
            // The event takes unsigned counts, so a negative one, such as an expected size of −1,
            // is sent as 0.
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

// ---- Contents ----

bool FileReferenceManager::startLoad(FileReferenceObject* record, ByteArrayObject* bytes)
{
    // One load per record at a time. A save of the same record does not stand in the way.
    for (const auto& [id, contents] : m_contents)
        if (contents->record == record && !contents->saving)
            return false;
    const uint64_t id = m_nextId++;
    auto contents = std::make_shared<Contents>(false, record, bytes);
    contents->path = record->path();
    m_contents.emplace(id, std::move(contents));
    record->loadStarted();
    // This first job opens the file and takes its size; no bytes are read yet.
    queueContentJob(id);
    return true;
}

// The contents wait in the map while the dialog is open. Their size is taken only when the file is
// chosen, so changes made to the array until then are part of the save.
bool FileReferenceManager::startSave(FileReferenceObject* record, ByteArrayObject* bytes, const std::string& defaultName)
{
    if (dialogOpen())
        return false;
    const uint64_t id = m_nextId++;
    m_contents.emplace(id, std::make_shared<Contents>(true, record, bytes));
    openDialog(std::make_unique<Dialog>(Dialog::Kind::Save, defaultName, id), record);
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
    // Counted from the array's position, not from its start: a length of 120 and a position of 20
    // give 100 bytes.
    contents.size = contents.bytes->array()->bytesAvailable();
    queueContentJob(id);
}

// A save's next chunk is copied out of the array here, on the main thread.
void FileReferenceManager::queueContentJob(uint64_t id)
{
    // The id must be in the map, since at() throws otherwise. The callers have just inserted or
    // found it.
    const std::shared_ptr<Contents>& contents = m_contents.at(id);
    if (contents->saving) {
        ByteArray* array = contents->bytes->array();
        const uint32_t position = array->position();
        // The smallest of a full chunk, the bytes still owed, and what the array holds now beyond
        // its position. The last can be less than planned, because listeners run between the jobs
        // and may change the array.
        const uint32_t n = uint32_t(std::min<uint64_t>({kChunkBytes, contents->size - contents->done,
            uint64_t(array->length() - std::min(array->length(), position))}));
        contents->chunk.assign(array->buffer().getData() + position, array->buffer().getData() + position + n);
        // The next chunk starts here, so the script sees the position advance during a save.
        array->setPosition(position + n);
    }
    // The job keeps the contents while it runs, even when a cancel drops them.
    queueBackgroundWork(std::make_unique<ManagerStep>(contents->record, m_self,
        [id](FileReferenceManager& manager, EventDispatcherObject*) { manager.contentStep(id); },
        [contents](BackgroundWorkContext& context) { contents->work(context.fileManager()); }), m_player);
}

// The main thread's half of a job: takes over the result, sends the events, then queues the next
// job or finishes. The worker's job is over by now, so the contents can be used freely here.
void FileReferenceManager::contentStep(uint64_t id)
{
    auto found = m_contents.find(id);
    if (found == m_contents.end())
        return;
    // A share of its own keeps the contents valid after a listener or this method erases them from
    // the map.
    std::shared_ptr<Contents> contents = found->second;
    FileReferenceObject* record = contents->record;
    CoreStrings& strings = CoreStrings::of(record->core());
    auto still = [&] { return m_contents.find(id) != m_contents.end(); };
    auto fail = [&] {
        m_contents.erase(id);
        // Closes the file before the event instead of waiting for the last share to go.
        contents->file.reset();
        record->endOperation();
        dispatchIOErrorEvent(record, strings.internConstantString("ioError"), false, false, kFileIOError, nullptr);
    };
    if (contents->failed)
        return fail();

    if (contents->saving) {
        // Counted after the worker has written the chunk, so progress reports bytes already handed
        // to the file.
        contents->done += contents->chunk.size();
        // A save of no bytes sends neither "open" nor progress, just "complete".
        if (!contents->chunk.empty()) {
            if (!contents->opened) {
                contents->opened = true;
                dispatchSimpleEvent(record, strings.internConstantString("open"), false, false);
                if (!still())
                    return;
            }
            dispatchProgressEvent(record, strings.internConstantString("progress"), false, false, contents->done, contents->size);
            if (!still())
                return;
        }
        if (contents->done < contents->size)
            return queueContentJob(id);
        m_contents.erase(id);
        contents->file.reset();
        record->endOperation();
        dispatchSimpleEvent(record, strings.internConstantString("complete"), false, false);
        return;
    }

    // A load's first pass sizes the array and sends "open"; each later pass stores one chunk.
    ByteArray* array = contents->bytes->array();
    if (!contents->opened) {
        // The size is read in 64 bits: a file too large for a ByteArray
        // fails here instead of loading its size modulo 4 GiB.
        if (contents->size >= uint64_t(kByteArrayCapacityLimit))
            return fail();
        bool sized = true;
        {
            // Setting the length can throw a script exception. It is caught here and turned into
            // the ioError event, and the inner block closes the frame before that event is sent.
            ExceptionFrame frame(record->core());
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
        dispatchSimpleEvent(record, strings.internConstantString("open"), false, false);
        if (!still())
            return;
    } else {
        array->buffer().write(contents->chunk.data(), uint32_t(contents->chunk.size()));
        contents->done += contents->chunk.size();
        dispatchProgressEvent(record, strings.internConstantString("progress"), false, false, contents->done, contents->size);
        if (!still())
            return;
    }
    // An empty file has 0 of 0 bytes done, so it goes from "open" straight to "complete" without a
    // read job.
    if (contents->done < contents->size)
        return queueContentJob(id);
    m_contents.erase(id);
    contents->file.reset();
    // Rewound so that the script reads the data from its start.
    array->setPosition(0);
    // The record receives the bytes before "complete", so the listener finds them there.
    record->loadFinished(contents->bytes);
    record->endOperation();
    dispatchSimpleEvent(record, strings.internConstantString("complete"), false, false);
}

// Runs the null and scheme checks of the base method, then shows an alert in place of a dialog. No
// transfer is registered, so no events follow.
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

/*
 * Downloads a response into a temporary file and moves it onto the destination once the transfer
 * and its policy checks are through. The queued provider drives the stream through its callbacks:
 * start asks about the request URL, checkFinalURL about a response's URL, and onData writes a
 * block or, while an answer is pending, holds it. The end of the transfer and the answer for a
 * response can come in either order; the later one reaches finish. The shared latch is m_ended:
 * finish, fail and cancel set it first, and onData, onComplete, onError and policyDecided do
 * nothing once it is set.
 */
#include "player/core/streams/DownloadURLStream.h"

#include "platform/files/CTFileHandle.h"
#include "platform/files/CTFileManager.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/CrossDomainRequest.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/streams/StreamHost.h"
#include "player/core/streams/StreamService.h"
#include "player/core/streams/URLStreamRules.h"
#include "player/entry/PlayerCoreLink.h"
#include "vm/core/telemetry/Telemetry.h"

#include <filesystem>
#include <limits>
#include <unistd.h>

namespace coreplayer {

namespace {

constexpr const char* kDownloadSpan = ".network.loader.download";
constexpr const char* kDownloadFlags = ".network.loader.download.flags";

// The largest file the file system of 'folder' holds; no limit when it
// cannot be asked.
uint64_t fileSystemLimit(const std::string& folder)
{
    const long bits = pathconf(folder.empty() ? "/" : folder.c_str(), _PC_FILESIZEBITS);
    // pathconf gives -1 when it fails. A 32-bit file system yields 2147483647; from 64 bits on,
    // the limit no longer matters and the shift below is avoided.
    if (bits <= 0 || bits >= 64)
        return std::numeric_limits<uint64_t>::max();
    // File sizes are signed.
    return (uint64_t(1) << (bits - 1)) - 1;
}

std::string folderOf(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }

} // namespace

// Starting from 0 with 100000 needed, the capacity goes 65536, 81920, 102400. A capacity that
// already fits comes back unchanged.
uint64_t heldCapacityFor(uint64_t capacity, uint64_t needed)
{
    if (capacity == 0)
        capacity = DownloadURLStream::kHeldStart;
    while (capacity < needed) {
        const uint64_t quarter = capacity / 4;
        // Tested before adding, because a wrapped sum would be small again and the loop would not
        // end properly.
        if (capacity > std::numeric_limits<uint64_t>::max() - quarter)
            return std::numeric_limits<uint64_t>::max();
        capacity += quarter;
    }
    return capacity;
}

// ---- DownloadFileWriter ----

DownloadFileWriter::DownloadFileWriter(const platform::CTFileManager& files) : m_files(files) { }

DownloadFileWriter::~DownloadFileWriter() { discard(); }

bool DownloadFileWriter::open(const std::string& destination)
{
    // Opening again first drops the temporary file of an earlier open.
    discard();
    if (m_files.createTempFileIn(folderOf(destination), m_temporary) != 0) {
        m_temporary.clear();
        return false;
    }
    m_handle = m_files.openForWriting(m_temporary, true);
    if (!m_handle) {
        discard();
        return false;
    }
    return true;
}

bool DownloadFileWriter::write(const uint8_t* bytes, size_t length)
{
    return m_handle && m_handle->appendChecked(bytes, length);
}

bool DownloadFileWriter::commit(const std::string& destination, bool overwrite)
{
    if (!m_handle)
        return false;
    // The handle goes before the move, so the file is closed when it takes its final name; a later
    // write then returns false.
    m_handle.reset();
    if (!m_files.move(m_temporary, destination, overwrite)) {
        discard();
        return false;
    }
    // Forgetting the name hands the file over: the destructor's discard finds nothing to delete.
    m_temporary.clear();
    return true;
}

void DownloadFileWriter::discard()
{
    m_handle.reset();
    if (!m_temporary.empty())
        (void)m_files.deleteFile(m_temporary);
    m_temporary.clear();
}

// ---- DownloadURLStream ----

DownloadURLStream::DownloadURLStream(StreamService& service, StreamLoader& loader,
    const platform::CTFileManager& files, DownloadReceiver& receiver, Setup setup)
    : m_host(service.streamHost())
    , m_service(service)
    , m_files(files)
    , m_receiver(&receiver)
    , m_setup(std::move(setup))
    , m_provider(std::make_unique<CurlURLStreamProvider>(m_host, *this, loader))
    , m_self(std::make_shared<DownloadURLStream*>(this))
{
    URLStreamRequest request;
    request.url = m_setup.url;
    request.body = m_setup.body;
    request.hasBody = m_setup.hasBody;
    request.method = m_setup.method;
    request.userAgent = m_setup.userAgent.empty() ? kDefaultUserAgent : m_setup.userAgent;
    request.loadFlags = m_setup.loadFlags;
    if (m_setup.context)
        request.security = UrlStreamSecurity { m_setup.context, 0 };
    m_provider->setRequest(std::move(request));
}

DownloadURLStream::~DownloadURLStream()
{
    *m_self = nullptr;
    // The provider goes while the writer and the other members still exist, since this object is
    // its callback. The slot above is cleared first, so a late policy answer finds no stream.
    m_provider.reset();
}

void DownloadURLStream::begin()
{
    if (!m_ended)
        m_service.enqueueProviderStream(m_provider.get());
}

// Clearing m_policyPending as well as setting m_ended makes an answer that is still on its way
// count for nothing. The receiver is not told.
void DownloadURLStream::cancel()
{
    m_ended = true;
    if (!m_provider->cancelled())
        m_provider->cancelAndRelease();
    m_writer.reset();
    m_held.clear();
    m_held.shrink_to_fit();
    m_policyPending = false;
}

void DownloadURLStream::start()
{
    // The order matters: mayStart reports "open" to the receiver, so it runs last, and its result
    // shows whether the receiver cancelled the stream during that call.
    if (m_ended || m_provider->cancelled() || !mayStart())
        return;
    if (m_setup.context)
        requestPolicy(m_provider->request().url(), false);
    else
        m_provider->start();
}

bool DownloadURLStream::mayStart()
{
    if (m_receiver)
        m_receiver->downloadOpened();
    return !m_ended;
}

void DownloadURLStream::requestPolicy(const std::string& url, bool forResponse)
{
    SecurityContext* requester = m_setup.context;
    m_checkedURL = url;
    // Pending before the request goes: a decision may come at once.
    m_policyPending = true;
    // The callback captures a copy of the shared slot instead of this object, so it can run after
    // the stream is destroyed and still read a valid, then null, pointer.
    m_host.security().checkURLRequestSecurity(CrossDomainRequest::forLoad(m_host.security().host(), *requester, url,
        [self = m_self, forResponse](CrossDomainRequest&, bool allowed) {
            if (DownloadURLStream* stream = *self)
                stream->policyDecided(allowed, forResponse);
        }));
}

void DownloadURLStream::policyDecided(bool allowed, bool forResponse)
{
    if (m_ended || !m_policyPending)
        return;
    m_policyPending = false;
    if (!allowed) {
        m_held.clear();
        fail(DownloadReceiver::kPolicyRefused);
        return;
    }
    // The bytes move into a local vector because writeBlock can fail or call a receiver that
    // cancels, and both clear m_held. The capacity restarts at 0 with the emptied buffer.
    if (!m_held.empty()) {
        std::vector<uint8_t> held;
        held.swap(m_held);
        m_heldCapacity = 0;
        writeBlock(held.data(), held.size());
        if (m_ended)
            return;
    }
    // If the transfer ended while the answer was pending, onComplete left the finishing to this
    // point. A grant for the request URL starts the transfer; a grant for a response needs nothing
    // more, as later blocks go straight to the file.
    if (m_transferEnded)
        finish();
    else if (!forResponse)
        m_provider->start();
}

void DownloadURLStream::setResponseHeaders(const HttpHeaders&, int32_t status) { m_httpStatusCode = status; }

void DownloadURLStream::onOpen(int64_t expectedLength)
{
    // The first known length stays: after reports of -1, 500 and 900 the value is 500.
    if (m_expectedLength < 0)
        m_expectedLength = expectedLength;
}

bool DownloadURLStream::checkFinalURL(const std::string& url)
{
    if (m_ended || m_provider->cancelled())
        return true;
    const std::string effective = effectiveResponseURL(url, m_provider->request().url());
    m_checkedURL = effective;
    if (!m_setup.context)
        return true;
    requestPolicy(effective, true);
    // An answer may already have come inside requestPolicy, and a refusal then has ended the
    // stream. While it is still open the result is true, so the body keeps coming and is held.
    return !m_provider->cancelled() && !m_ended;
}

uint64_t DownloadURLStream::heldLimit() const
{
    return std::min(m_setup.heldLimit, fileSystemLimit(folderOf(m_setup.destination)));
}

bool DownloadURLStream::hold(const uint8_t* bytes, size_t length)
{
    const uint64_t needed = uint64_t(m_held.size()) + length;
    // The cap is tested before anything is copied; reaching it exactly is still allowed.
    if (needed > heldLimit() || needed > m_held.max_size()) {
        fail(DownloadReceiver::kTransferFailed);
        return false;
    }
    if (needed > m_heldCapacity) {
        m_heldCapacity = heldCapacityFor(m_heldCapacity, needed);
        // The reservation stops at the cap. With a cap of 70000 and 66000 needed, the computed
        // capacity is 81920 but 70000 is reserved, which still covers the need.
        m_held.reserve(size_t(std::min<uint64_t>(m_heldCapacity, heldLimit())));
    }
    m_held.insert(m_held.end(), bytes, bytes + length);
    return true;
}

void DownloadURLStream::onData(const uint8_t* bytes, size_t length)
{
    if (m_ended || length == 0)
        return;
    if (m_policyPending) {
        hold(bytes, length);
        return;
    }
    writeBlock(bytes, length);
}

void DownloadURLStream::writeBlock(const uint8_t* bytes, size_t length)
{
    {
        qorex::Telemetry* sink = PlayerCoreLink::telemetryOf(m_host.oxmCore());
        qorex::TelemetrySpan span(sink, kDownloadSpan);
        if (sink && sink->isActive())
            sink->writeValue(kDownloadFlags, int64_t(m_setup.loadFlags));
        // The file is made with the first block that may be written, so a refusal before that
        // leaves nothing on disk.
        if (!m_writer) {
            auto writer = std::make_unique<DownloadFileWriter>(m_files);
            if (!writer->open(m_setup.destination)) {
                fail(DownloadReceiver::kTransferFailed);
                return;
            }
            m_writer = std::move(writer);
            m_writerReady = true;
        }
        if (!m_writer->write(bytes, length)) {
            // A file with a gap is no download: it ends here.
            fail(DownloadReceiver::kTransferFailed);
            return;
        }
        m_bytesWritten += int64_t(length);
    }
    // Outside the block above, so the telemetry span has closed before the receiver runs.
    reportProgress();
}

void DownloadURLStream::reportProgress()
{
    if (!m_receiver)
        return;
    // Without the status rule, 11 bytes written report nothing and 12 do. An unknown expected
    // length is passed on as 0.
    const bool due = m_setup.progressOnlyOn200 ? m_httpStatusCode == 200 : m_bytesWritten > 11;
    if (due)
        m_receiver->downloadProgress(m_bytesWritten, m_expectedLength < 0 ? 0 : m_expectedLength);
}

void DownloadURLStream::onComplete()
{
    if (m_ended)
        return;
    m_transferEnded = true;
    if (!m_policyPending)
        finish();
}

void DownloadURLStream::finish()
{
    if (m_ended)
        return;
    // Set before the commit and the provider's release, so a callback arriving during either is
    // ignored. The receiver is told last, when the file is already in place or removed.
    m_ended = true;
    const bool committed = commit();
    if (!m_provider->cancelled())
        m_provider->cancelAndRelease();
    if (!m_receiver)
        return;
    if (committed)
        m_receiver->downloadComplete();
    else
        m_receiver->downloadFailed(DownloadReceiver::kTransferFailed);
}

bool DownloadURLStream::commit()
{
    // A transfer that reported no status counts as 200. With a 404, dropping the writer deletes
    // the temporary file and finish reports kTransferFailed.
    const int32_t status = m_httpStatusCode == 0 ? 200 : m_httpStatusCode;
    if (status != 200) {
        m_writer.reset();
        return false;
    }
    // A response without a byte still makes its (empty) file.
    if (!m_writer) {
        auto writer = std::make_unique<DownloadFileWriter>(m_files);
        if (!writer->open(m_setup.destination))
            return false;
        m_writer = std::move(writer);
        m_writerReady = true;
    }
    // Without overwrite, a file already at the destination makes this false, and the download
    // fails although its transfer succeeded.
    const bool committed = m_writerReady && m_writer->commit(m_setup.destination, m_setup.overwrite);
    m_writer.reset();
    return committed;
}

void DownloadURLStream::onError()
{
    if (m_ended)
        return;
    // While the host closes, the stream ends silently instead of reporting a failure.
    if (m_host.isClosing()) {
        cancel();
        return;
    }
    fail(DownloadReceiver::kTransferFailed);
}

void DownloadURLStream::fail(int32_t code)
{
    if (m_ended)
        return;
    m_ended = true;
    m_writer.reset();
    m_held.clear();
    m_held.shrink_to_fit();
    if (!m_provider->cancelled())
        m_provider->cancelAndRelease();
    // Kept in a local because a refusal detaches the receiver before the call: this report is the
    // last thing it hears from the stream.
    DownloadReceiver* receiver = m_receiver;
    if (code == DownloadReceiver::kPolicyRefused)
        m_receiver = nullptr;
    if (receiver)
        receiver->downloadFailed(code);
}

} // namespace coreplayer

// The movie's loading half: pieces of a load, the container header and
// body, the attributes stage, the movie header and frame counting.

#include "player/display/runner/ScriptPlayer.h"

#include "base/BufferLimits.h"
#include "base/vmpi/VMPIAlloc.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/runner/LoaderCallbacks.h"
#include "player/display/runner/TimelineHost.h"
#include "player/display/runner/TimelineVersionRules.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/loading/container/QvxContainerReader.h"
#include "player/loading/sniff/ContentSignatures.h"
#include "player/loading/sniff/ResponseChecks.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

namespace coreplayer {

namespace {

// Turns the pieces of a download into one movie buffer that the timeline can read while it is
// still filling. pushData routes each piece: bytes known to be a movie go through moviePath to
// streamData, other bytes go to sniff. streamData feeds the container reader, attaches its buffer
// once the header is known, runs the attributes stage when enough bytes are there, and then has
// the header read and frames counted. Wrapped MP3 streams fill a separate buffer that is
// reallocated as it grows. m_status, m_headerRead and m_attributesDone carry the progress from
// piece to piece, so pieces must come in order.
constexpr int32_t kFileHeaderBytes = 8;
// The attributes stage reads the frame rectangle and the first tag header.
constexpr int32_t kAttributesBytes = 35;
constexpr int32_t kFileAttributesTag = 69;
// How much room a growing movie buffer gains beyond a piece that does not
// fit: more after a very large piece.
constexpr int32_t kGrowth = 0x20000;
constexpr int32_t kLargeGrowth = 0x100000;
constexpr int32_t kLargePiece = 0x500000;
// Movies of this version decode the request URL's query on every piece after the attributes stage.
constexpr int32_t kQueryEveryPieceVersion = 8;
// The console message of a refused attachment, shown as an error.
constexpr int kAttachmentMessage = 100;
constexpr int kMessageError = 3;

}

const std::string* ScriptPlayer::responseHeader(const char* name) const
{
    return firstHeaderValue(m_responseHeaders, name);
}

void ScriptPlayer::setResponseHeaders(std::vector<std::pair<std::string, std::string>> headers) { m_responseHeaders = std::move(headers); }

void ScriptPlayer::setBytesTotal(int32_t total)
{
    m_bytesTotal = total;
    if (m_loader)
        m_loader->setBytesTotal(total);
}

void ScriptPlayer::onOpen()
{
    m_opened = true;
    if (m_loader)
        m_loader->dispatchOpen();
}

void ScriptPlayer::pushData(const uint8_t* data, int32_t length, bool preload)
{
    (void)preload;   // the player has no preload movies
    if (!data || length < 1 || m_refused)
        return;
    m_bytesReceived += length;
    // Only a piece with nothing held before it can settle the kind here. Once bytes are in
    // m_sniffed, sniff judges the joined bytes instead.
    if (m_contentKind == ContentKind::Unknown && m_sniffed.empty() && (isMovieSignature(data, length) || isTextSignature(data, length)))
        m_contentKind = ContentKind::Movie;
    if (isMovieSignature(data, length) && isAttachmentDownload()) {
        m_status = QvxLoadStatus::RefusedAttachment;
        // Later pieces return at the top of the method because of this flag.
        m_refused = true;
        if (m_loader)
            m_loader->failAttachment();
        else if (player())
            reportPlayerMessage(*player(), kMessageError, kAttachmentMessage, false, m_url.c_str());
        return;
    }
    // A movie that arrives on a sound load leaves m_sniffed filled, so its later pieces go to
    // sniff, where they are held and not parsed.
    if (m_contentKind == ContentKind::Movie && m_sniffed.empty()) {
        if (checkCodeImport())
            return;
        moviePath(data, length);
    } else {
        sniff(data, length);
    }
}

void ScriptPlayer::moviePath(const uint8_t* data, int32_t length)
{
    // Held pieces are queued as they are, neither parsed nor reported as progress.
    if (m_holdMode == kHoldPieces) {
        m_pending.insert(m_pending.end(), data, data + length);
        return;
    }
    if (m_loadFlags & (kLoadMp3Stream | kLoadMp3Sound))
        return;
    bool stop = false;
    streamData(data, length, stop, true);
    // The attributes stage sets stop after it has failed the load and closed its stream, so there
    // is nothing to advance or report.
    if (stop)
        return;
    advanceLoading();
    reportProgress(length);
}

void ScriptPlayer::reportProgress(int32_t length)
{
    if (m_loader)
        m_loader->addBytesLoaded(length);
    else if (m_runsVmCode)
        seams().movieProgress(*this, length);
}

void ScriptPlayer::streamData(const uint8_t* data, int32_t length, bool& stop, bool origin)
{
    // A failure sticks: once the status is not Ok, later pieces are ignored.
    if (m_status != QvxLoadStatus::Ok || length < 1)
        return;
    if (m_contentKind == ContentKind::Mp3Stream) {
        streamGrowingData(data, length);
        return;
    }
    if (!m_container) {
        // The response type is handed over once, when the first piece creates the reader.
        const std::string* type = responseHeader("Content-Type");
        m_container = std::make_unique<QvxContainerReader>(type ? std::string_view(*type) : std::string_view());
    }
    m_status = m_container->pushPiece(data, size_t(length));
    if (m_container->contentAborted())
        abortContent();
    if (m_container->totalLength() >= 0 && !m_headerRead)
        takeContainerHeader();
    if (m_status != QvxLoadStatus::Ok || !m_headerRead)
        return;
    const int32_t available = m_container->bytesAvailable();
    // The shared parser spans the whole movie, so this length is what tells the timeline how far
    // the bytes have really arrived.
    setDataLength(available);
    if (!m_attributesDone)
        attributesStage(origin, stop);
    else if (m_version == kQueryEveryPieceVersion)
        decodeParameters();
    if (stop)
        return;
    readHeaderAndCount(available);
}

// Appends to a single buffer that the parser owns and m_growingBytes points into. A piece that
// does not fit moves everything to a larger buffer, so pointers into the old one must not be kept
// across a call.
void ScriptPlayer::streamGrowingData(const uint8_t* data, int32_t length)
{
    const int32_t available = m_headerRead ? dataLength() : 0;
    // Pieces after the end (or after a failure) are not taken.
    if (m_headerRead && !m_growingBytes)
        return;
    // Sizes are computed in 64 bits so that the limit check below sees the true sum and not a
    // wrapped one.
    int64_t room = m_headerRead ? m_totalLength : 0;
    // A known total is the first guess at the movie's size.
    if (!m_headerRead && m_bytesTotal > 0)
        room = int64_t(double(m_bytesTotal) * 1.2);
    // With room for 120000 bytes, 118000 filled and a piece of 4000, the need is 122000, so the
    // new room is 122000 + 131072 = 253072.
    if (room < int64_t(available) + length)
        room = int64_t(available) + length + (length > kLargePiece ? kLargeGrowth : kGrowth);
    if (!m_headerRead || room != m_totalLength) {
        if (room + 1 > int64_t(base::kMaxBufferBytes)) {
            m_status = QvxLoadStatus::OutOfMemory;
            return;
        }
        auto* grown = static_cast<uint8_t*>(VMPI_alloc(size_t(room) + 1, base::kAllocCanFail));
        if (!grown) {
            m_status = QvxLoadStatus::OutOfMemory;
            return;
        }
        if (available > 0)
            std::memcpy(grown, parser().data(), size_t(available));
        // The stream sound's pump moves to the new bytes before the old go.
        if (m_headerRead)
            seams().movieDataMoved(*this, grown, int32_t(room));
        // The read position is saved and put back around the exchange, so reading goes on at the
        // same offset in the new buffer.
        const int32_t position = parser().position();
        parser().attachOwned(grown, int32_t(room));
        parser().setPosition(position);
        m_totalLength = int32_t(room);
        m_growingBytes = grown;
    }
    if (!m_growingBytes)
        return;
    std::memcpy(m_growingBytes + available, data, size_t(length));
    const int32_t now = available + length;
    if (!m_headerRead) {
        m_headerRead = true;
        // The fourth byte of the header is the movie's version. The first piece must therefore
        // carry the whole eight-byte header, which is stepped over next.
        m_version = m_growingBytes[3];
        parser().setPosition(kFileHeaderBytes);
    }
    setDataLength(now);
    readHeaderAndCount(now);
}

// streamData calls this once, as soon as the reader knows the total length; m_headerRead keeps it
// from running again.
void ScriptPlayer::takeContainerHeader()
{
    m_headerRead = true;
    m_totalLength = m_container->totalLength();
    m_version = m_container->version();
    // The timeline reads the container's buffer through a holder of its own.
    parser().attachShared(m_container->movieParser(), 0, m_totalLength);
    parser().setPosition(kFileHeaderBytes);
    seams().telemetryValue(".qvx.size", m_totalLength);
}

// A redirected movie is judged only by whether it has a script domain. For others, any depth but 0
// makes it secondary; at depth 0 it is secondary only if it was not loaded into the root, has no
// window root and has no Loader.
bool ScriptPlayer::isSecondaryMovie() const
{
    if (isRootMovie() || m_extensionLibrary)
        return false;
    if (m_redirected)
        return !m_scriptDomain;
    return depth() != 0 || (!(m_loadFlags & kLoadIntoRoot) && !m_windowRoot && !m_loader);
}

// Returns that wait for data change no member, so the next piece starts the stage again from the
// same place. Only a run that reaches m_attributesDone ends the retries.
void ScriptPlayer::attributesStage(bool origin, bool& stop)
{
    const int32_t available = dataLength();
    // A movie shorter than 35 bytes needs only its own length: one of 20 bytes goes on at 20.
    if (available < std::min(kAttributesBytes, m_totalLength))
        return;
    StreamParser reader;
    reader.attachShared(parser(), kFileHeaderBytes, m_totalLength);
    render::SRECT frame;
    reader.getRect(frame);
    // Four bytes after the rectangle are skipped, which leaves at least six for the tag header.
    if (available - 10 < reader.position())
        return;
    reader.setPosition(reader.position() + 4);
    const int32_t tagAt = reader.position();
    const int32_t code = reader.getTag(available);
    if (code == -2)
        return;
    if (code == -1) {
        // Wait for the rest of a FileAttributes tag.
        const uint8_t* bytes = parser().data();
        // The tag code is the upper ten bits of a little-endian word: bytes 0x44 0x11 give 0x1144,
        // and shifted right by 6 that is 69. Any other unfinished tag is not waited for and leaves
        // the attributes at zero.
        if (tagAt + 2 <= available && ((bytes[tagAt] | bytes[tagAt + 1] << 8) >> 6) == kFileAttributesTag)
            return;
    }
    uint32_t attributes = 0;
    if (code == kFileAttributesTag && reader.end() - reader.position() >= 4)
        attributes = reader.getDWord();
    m_fileAttributes = attributes;
    if (attributes & kAttributeTv3) {
        if (!isSecondaryMovie())
            m_runsVmCode = true;
        else if (versions::abortsOldTv3Loads(m_version) && m_contentKind == ContentKind::Movie)
            abortContent();
    }
    (void)origin;   // a worker's player (which refuses legacy content) does not exist yet
    if ((attributes & kAttributeNoReload) && m_loader && m_loader->isReload()) {
        m_loader->failWithIOError(kReloadUnsupported);
        stop = true;
        m_loader->closeStream();
        return;
    }
    if (!m_runsVmCode && m_loader && legacyLoadBlocked()) {
        // The local pointer is needed because m_loader is cleared before the stream is closed; the
        // error is raised last, when the timeline is already removed.
        LoaderCallbacks* loader = m_loader;
        m_loader = nullptr;
        loader->closeStream();
        seams().removeTimeline(*this);
        loader->failWithSecurityError(kLegacyContentBlocked);
    }
    // For images and MP3 sniff has chosen the context already, when it found the kind.
    if (!isImageMovie() && m_contentKind != ContentKind::Mp3Sound && m_contentKind != ContentKind::Mp3Stream)
        seams().chooseSecurityContext(*this);
    if (m_loader && m_loader->hasUnboundDomain())
        m_loader->bindApplicationDomain(*this);
    m_attributesDone = true;
    if (m_version != kQueryEveryPieceVersion)
        decodeParameters();
    // Marks the word as read, so that a movie without attributes differs from one whose stage has
    // not run.
    m_fileAttributes |= kAttributesRan;
}

void ScriptPlayer::decodeParameters()
{
    // The list is rebuilt from nothing, so repeated calls do not pile up entries. Host variables
    // come first and the query's after them; a name given in both appears twice.
    m_parameters.clear();
    if (!m_loader && !m_hostVariables.empty())
        m_parameters = decodeURLVariables(m_hostVariables);
    if (m_url.empty())
        return;
    for (auto& parameter : decodeQueryParameters(m_url))
        m_parameters.push_back(std::move(parameter));
    if (m_runsVmCode)
        std::erase_if(m_parameters, [](const auto& p) { return p.first == "resourceModuleURLs"; });
}

// Setting 0, and content in the application sandbox, follow the disabled switch. Elsewhere only
// setting 1 blocks: with setting 2 and the switch on, a sandboxed load is blocked and another is
// not.
bool ScriptPlayer::legacyLoadBlocked()
{
    const int32_t setting = seams().legacyLoadingSetting();
    const bool disabled = seams().legacyLoadingDisabled();
    const bool applicationSandbox = m_loader && m_loader->inApplicationSandbox();
    if (setting == 0)
        return disabled;
    return applicationSandbox ? disabled : setting == 1;
}

} // namespace coreplayer

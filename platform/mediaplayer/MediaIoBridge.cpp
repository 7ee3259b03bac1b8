/*
 * Routes libavformat's opening, reading and seeking through the player's MediaInputOpener.
 * install() hooks a format context, after which each URL it opens passes through ioOpen(), is
 * decoded by originalMediaURL() and reaches the opener through open(). presentedMediaURL() is the
 * matching encoder: it leaves http and https URLs alone and puts other names behind a marker
 * prefix, and names with neither form are refused.
 */
#include "platform/mediaplayer/MediaIoBridge.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <cctype>
#include <cstring>

namespace platform {

namespace {

constexpr const char* kMarker = "file:/.qx-";
constexpr int kBufferBytes = 64 * 1024;

// Only the text is lowered, so 'start' has to be given in lower case.
bool startsWithNoCase(const std::string& text, const char* start)
{
    const size_t n = std::strlen(start);
    if (text.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != start[i])
            return false;
    return true;
}

bool networkURL(const std::string& url) { return startsWithNoCase(url, "http://") || startsWithNoCase(url, "https://"); }

// One input as the AVIOContext's opaque.
struct OpenInput {
    MediaIoBridge* bridge;
    std::unique_ptr<MediaInput> input;
};

int readPacket(void* opaque, uint8_t* buffer, int length)
{
    auto* open = static_cast<OpenInput*>(opaque);
    // Checked before each read, so an interruption takes effect here once a read that is already
    // waiting has returned.
    if (open->bridge->interrupted())
        return AVERROR_EXIT;
    const int64_t got = open->input->read(buffer, length);
    if (got < 0)
        return AVERROR(EIO);
    // libavformat expects its end-of-file code here, not a count of 0.
    if (got == 0)
        return AVERROR_EOF;
    open->bridge->countRead(got);
    return int(got);
}

int64_t seekInput(void* opaque, int64_t offset, int whence)
{
    auto* open = static_cast<OpenInput*>(opaque);
    MediaInput& input = *open->input;
    // AVSEEK_FORCE is a flag added to the mode and has to be masked off before comparing.
    // AVSEEK_SIZE asks for the length and moves nothing.
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE)
        return input.size() >= 0 ? input.size() : AVERROR(ENOSYS);
    if (whence != SEEK_SET || !input.seekable())
        return AVERROR(ENOSYS);
    return input.seek(offset) ? offset : AVERROR(EIO);
}

} // namespace

std::string presentedMediaURL(const std::string& url)
{
    if (networkURL(url))
        return url;
    const size_t colon = url.find(':');
    const size_t slash = url.find('/');
    // "clips/a.mp4" becomes "file:/.qx--0/clips/a.mp4". In "a/b:c" the slash comes before the
    // colon, so it is a path as well.
    if (colon == std::string::npos || colon == 0 || (slash != std::string::npos && slash < colon))
        return std::string(kMarker) + "-0/" + url;   // a plain path: no scheme
    size_t rest = colon + 1;
    size_t slashes = 0;
    // The slash count has to fit in one digit, so a tenth slash stays in the rest.
    while (rest < url.size() && url[rest] == '/' && slashes < 9) {
        ++rest;
        ++slashes;
    }
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return std::string(kMarker) + scheme + "-" + char('0' + slashes) + "/" + url.substr(rest);
}

std::optional<std::string> originalMediaURL(const std::string& presented)
{
    if (networkURL(presented))
        return presented;
    if (presented.rfind(kMarker, 0) != 0)
        return std::nullopt;
    const size_t at = std::strlen(kMarker);
    const size_t slash = presented.find('/', at);
    // Found by counting back from the first slash over the digit, because a scheme may contain
    // dashes itself.
    const size_t dash = slash == std::string::npos || slash < at + 2 ? std::string::npos : slash - 2;
    if (dash == std::string::npos || presented[dash] != '-')
        return std::nullopt;
    const char count = presented[dash + 1];
    if (count < '0' || count > '9')
        return std::nullopt;
    const std::string scheme = presented.substr(at, dash - at);
    // Only the form presentedMediaURL makes: a lower-case scheme.
    for (char c : scheme)
        if (!(std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c))) && c != '+' && c != '.' && c != '-')
            return std::nullopt;
    const std::string rest = presented.substr(dash + 3);
    if (scheme.empty()) {
        // A plain path: one whose text before its first "/" has no ":".
        const size_t colon = rest.find(':');
        const size_t restSlash = rest.find('/');
        if (count != '0' || (colon != std::string::npos && colon > 0 && (restSlash == std::string::npos || restSlash > colon)))
            return std::nullopt;
        return rest;
    }
    return scheme + ":" + std::string(size_t(count - '0'), '/') + rest;
}

// The context keeps a bare pointer, so the bridge has to outlive its use of these callbacks.
void MediaIoBridge::install(AVFormatContext* context)
{
    context->opaque = this;
    context->io_open = &MediaIoBridge::ioOpen;
    context->io_close2 = &MediaIoBridge::ioClose;
}

AVIOContext* MediaIoBridge::open(const std::string& url)
{
    // An interrupted bridge no longer asks the opener, and the attempt counts as refused.
    std::unique_ptr<MediaInput> input = m_interrupted.load() ? nullptr : m_opener.open(url);
    if (!input) {
        m_refused.fetch_add(1);
        return nullptr;
    }
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
    if (!buffer)
        return nullptr;
    // Asked before the input is moved into the opaque. For a network input this may wait for the
    // first response.
    const bool seekable = input->seekable();
    auto* opaque = new OpenInput { this, std::move(input) };
    AVIOContext* io = avio_alloc_context(buffer, kBufferBytes, 0, opaque, &readPacket, nullptr, seekable ? &seekInput : nullptr);
    if (!io) {
        av_free(buffer);
        delete opaque;
        return nullptr;
    }
    io->seekable = seekable ? AVIO_SEEKABLE_NORMAL : 0;
    m_opened.fetch_add(1);
    return io;
}

void MediaIoBridge::close(AVIOContext* io)
{
    if (!io)
        return;
    auto* opaque = static_cast<OpenInput*>(io->opaque);
    // The buffer is freed through the context, because libavformat may have replaced the one
    // open() allocated, and avio_context_free() does not free it.
    av_freep(&io->buffer);
    avio_context_free(&io);
    delete opaque;
}

int MediaIoBridge::ioOpen(AVFormatContext* context, AVIOContext** io, const char* url, int flags, AVDictionary**)
{
    auto* bridge = static_cast<MediaIoBridge*>(context->opaque);
    *io = nullptr;
    if (!bridge || !url || (flags & AVIO_FLAG_WRITE))
        return AVERROR(EPERM);
    const std::optional<std::string> original = originalMediaURL(url);
    if (!original) {
        bridge->m_refused.fetch_add(1);
        return AVERROR(EPERM);
    }
    *io = bridge->open(*original);
    return *io ? 0 : AVERROR(ENOENT);
}

int MediaIoBridge::ioClose(AVFormatContext*, AVIOContext* io)
{
    close(io);
    return 0;
}

} // namespace platform

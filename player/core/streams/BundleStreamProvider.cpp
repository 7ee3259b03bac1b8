/*
 * Serves a stream from a file in the bundle by posting the whole load as messages from within
 * start. bundlePath decides whether the URL belongs here and where its file is, readBundleFile
 * takes the file in one read, and start cuts the bytes into pieces. The stream hears of success or
 * failure through those messages, not through start's return value.
 */
#include "player/core/streams/BundleStreamProvider.h"

#include "base/BufferLimits.h"
#include "platform/files/CTFileManager.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/streams/StreamMessages.h"
#include "player/core/url/UrlConversions.h"
#include "player/core/url/UrlText.h"

#include <algorithm>
#include <vector>

namespace coreplayer {

namespace {

// A "file://" URL whose host part is empty or "localhost".
bool isLocalFileURL(const std::string& url)
{
    if (!startsWithNoCase(url, "file://"))
        return false;
    std::string_view host = std::string_view(url).substr(7);
    host = host.substr(0, std::min(host.find('/'), host.size()));
    return host.empty() || equalsNoCase(host, "localhost");
}

bool readBundleFile(const platform::CTFileManager& files, const std::string& path, std::vector<uint8_t>& bytes)
{
    auto file = files.openForReading(path);
    if (!file)
        return false;
    uint64_t size = file->size();
    // Checked before the resize, so an oversized file costs no allocation.
    if (size > base::kMaxBufferBytes)
        return false;
    bytes.resize(size_t(size));
    size_t got = 0;
    // A short read counts as a failure, so a partly read file is not delivered.
    return file->read(bytes.data(), bytes.size(), got) && got == bytes.size();
}

} // namespace

// A piece size of 0 becomes 1, since start's loop advances by it and would otherwise not end.
BundleStreamProvider::BundleStreamProvider(const platform::CTFileManager& files, size_t pieceSize)
    : m_files(files)
    , m_pieceSize(pieceSize ? pieceSize : 1)
{
}

BundleStreamProvider::Mapping BundleStreamProvider::bundlePath(const UrlResolution& url, std::string& path) const
{
    std::string decoded;
    if (url.kind() == UrlKind::Application) {
        if (!m_files.applicationURLToPath(url.url(), decoded))
            return Mapping::Outside;
    } else if (url.kind() == UrlKind::File && isLocalFileURL(url.url())) {
        if (!URLToNativePath(m_files, url.url(), decoded, false, true) || decoded.find('\0') != std::string::npos)
            return Mapping::Outside;
    } else {
        return Mapping::NotBundle;
    }
    std::string bundle;
    if (!m_files.resolve(m_files.bundleDirectory(), bundle) || !m_files.resolve(decoded, path))
        return Mapping::Outside;
    // The character after the prefix must be a slash: with the bundle "/a/app", the path
    // "/a/app2/x" matches the prefix but has '2' there and is Outside. The bundle directory itself
    // fails the length test.
    if (path.size() <= bundle.size() || path.compare(0, bundle.size(), bundle) != 0 || path[bundle.size()] != '/')
        return Mapping::Outside;
    return Mapping::Path;
}

bool BundleStreamProvider::start(URLStream& stream)
{
    std::string path;
    Mapping mapping = bundlePath(stream.url, path);
    // False means the URL is not this provider's and nothing was posted; a failed bundle load
    // still returns true.
    if (mapping == Mapping::NotBundle)
        return false;
    CorePlayer& player = *stream.player();
    int32_t id = stream.id();
    std::vector<uint8_t> bytes;
    if (mapping == Mapping::Outside || !readBundleFile(m_files, path, bytes)) {
        player.postAsyncMessage(new StreamMessage(id, StreamMessage::Kind::Failed));
        return true;
    }
    player.postAsyncMessage(new StreamMessage(id, StreamMessage::Kind::Open));
    int64_t total = int64_t(bytes.size());
    // A file of 150,000 bytes in pieces of 65,536 gives data of 65,536, 65,536 and 18,928 bytes,
    // with progress 65,536, 131,072 and 150,000.
    for (size_t at = 0; at < bytes.size(); at += m_pieceSize) {
        size_t n = std::min(m_pieceSize, bytes.size() - at);
        player.postAsyncMessage(StreamMessage::data(id, bytes.data() + at, n));
        player.postAsyncMessage(StreamMessage::progress(id, int64_t(at + n), total));
    }
    // The loop does not run for an empty file, so its one progress report, 0 of 0, is posted here.
    if (bytes.empty())
        player.postAsyncMessage(StreamMessage::progress(id, 0, 0));
    player.postAsyncMessage(new StreamMessage(id, StreamMessage::Kind::Complete));
    return true;
}

} // namespace coreplayer

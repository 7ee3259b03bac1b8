#pragma once
// The stream provider of the application's own files: "app:/" URLs and file
// URLs inside the sandbox's bundle directory. A start reads the whole file
// on the calling (main) thread and posts, in this order: open; then for
// each piece of at most 'pieceSize' bytes its data and the progress so far;
// then complete. A missing, unreadable or oversized file, or a path that
// leaves the bundle, posts one failure instead. No other thread is involved,
// so loads are deterministic.

#include "player/core/streams/URLStream.h"

#include <string>

namespace platform { class CTFileManager; }

namespace coreplayer {

class BundleStreamProvider final : public StreamProvider {
public:
    static constexpr size_t kDefaultPieceSize = 65536;

    explicit BundleStreamProvider(const platform::CTFileManager& files, size_t pieceSize = kDefaultPieceSize);

    bool start(URLStream& stream) override;
    void setPieceSize(size_t size) { m_pieceSize = size ? size : 1; }

    enum class Mapping { NotBundle, Outside, Path };
    // The native path of a bundle URL: the bundle directory followed by the
    // percent-decoded path of an "app:" URL, or the path of a "file:" URL
    // (empty host or "localhost"); Outside when the normalised path is not
    // inside the bundle directory or decodes a zero byte.
    Mapping bundlePath(const UrlResolution& url, std::string& path) const;

private:
    const platform::CTFileManager& m_files;
    size_t m_pieceSize;
};

} // namespace coreplayer

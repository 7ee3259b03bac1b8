#pragma once
// The container half of a movie load: collects the 8-byte file header across
// pieces, accepts or refuses it, allocates the movie buffer once at the
// announced length and fills it piece by piece from a plain, zlib or LZMA
// body. The buffer always begins "XVQ" once a compressed body produced data.
// Statuses are final: after one other than Ok further pieces are ignored.

#include "player/loading/container/QvxLoadStatus.h"
#include "player/loading/parser/StreamParser.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace coreplayer {

class QvxDecompressor;

class QvxContainerReader {
public:
    static constexpr int kFileHeaderBytes = 8;
    // Movie responses of this type (any case, any parameters) skip the text check.
    static constexpr std::string_view kMovieContentType = "application/x-quintavel-zolvo";
    static constexpr int32_t kTextCheckBytes = 4096;

    explicit QvxContainerReader(std::string_view contentType = {});
    ~QvxContainerReader();
    QvxContainerReader(const QvxContainerReader&) = delete;
    QvxContainerReader& operator=(const QvxContainerReader&) = delete;

    // One arriving piece; answers the status after it.
    QvxLoadStatus pushPiece(const uint8_t* data, size_t length);
    // The load has ended: a text check still undecided refuses the content.
    void complete();

    QvxLoadStatus status() const { return m_status; }
    bool contentAborted() const { return m_contentAborted; }
    // -1 until the header is accepted.
    int32_t totalLength() const { return m_totalLength; }
    int32_t bytesAvailable() const { return m_available; }
    uint8_t version() const { return m_header[3]; }
    // 'X', 'C' or 'Z' as the file said it; 0 before the header.
    char signature() const { return m_totalLength < 0 ? 0 : char(m_header[0]); }
    std::span<const uint8_t> movieBytes() const;
    bool compressedBody() const { return signature() == 'C' || signature() == 'Z'; }
    // The text check has not yet decided whether the body is a movie.
    bool textCheckUndecided() const { return m_textUndecided; }
    // The movie buffer's parser: position 8 after the header.
    StreamParser& movieParser() { return m_parser; }

private:
    void acceptHeader();
    void takeBody(const uint8_t* data, size_t length);
    // True when the piece may go on to the decompressor.
    bool textCheck(const uint8_t* data, size_t length);
    // Marks the player's content aborted (the player core's flag once it exists).
    void abortContent() { m_contentAborted = true; }

    std::string m_contentType;
    StreamParser m_parser;
    uint8_t* m_buffer = nullptr;   // owned by m_parser's holder
    std::unique_ptr<QvxDecompressor> m_decompressor;
    uint8_t m_header[kFileHeaderBytes] = {};
    int m_headerCount = 0;
    int32_t m_totalLength = -1;
    int32_t m_available = 0;
    QvxLoadStatus m_status = QvxLoadStatus::Ok;
    bool m_contentAborted = false;
    bool m_textUndecided = false;
    bool m_textHeaderChecked = false;
    int32_t m_textBytesChecked = 0;
    int32_t m_textState = 0;
};

} // namespace coreplayer

#include "player/loading/container/QvxContainerReader.h"

#include "base/BufferLimits.h"
#include "base/vmpi/VMPIAlloc.h"
#include "player/loading/container/QvxDecompressor.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace coreplayer {

namespace {

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

} // namespace

QvxContainerReader::QvxContainerReader(std::string_view contentType) : m_contentType(contentType) { }

QvxContainerReader::~QvxContainerReader() = default;

std::span<const uint8_t> QvxContainerReader::movieBytes() const
{
    return m_buffer ? std::span<const uint8_t>(m_buffer, size_t(m_available)) : std::span<const uint8_t>();
}

QvxLoadStatus QvxContainerReader::pushPiece(const uint8_t* data, size_t length)
{
    if (m_status != QvxLoadStatus::Ok || m_contentAborted || length == 0)
        return m_status;
    if (m_totalLength < 0) {
        size_t take = std::min<size_t>(kFileHeaderBytes - m_headerCount, length);
        std::memcpy(m_header + m_headerCount, data, take);
        m_headerCount += int(take);
        data += take;
        length -= take;
        if (m_headerCount < kFileHeaderBytes)
            return m_status;
        acceptHeader();
        if (m_status != QvxLoadStatus::Ok)
            return m_status;
    }
    if (length > 0)
        takeBody(data, length);
    return m_status;
}

void QvxContainerReader::acceptHeader()
{
    const uint8_t* h = m_header;
    if (h[2] != 'Q' || (h[0] != 'X' && h[0] != 'C' && h[0] != 'Z') || h[1] != 'V' || h[3] == 0) {
        m_status = QvxLoadStatus::InvalidHeader;
        return;
    }
    int32_t total = int32_t(uint32_t(h[4]) | uint32_t(h[5]) << 8 | uint32_t(h[6]) << 16 | uint32_t(h[7]) << 24);
    if (total <= 7) {
        m_status = QvxLoadStatus::InvalidHeader;
        return;
    }
    if (uint64_t(total) + 1 > base::kMaxBufferBytes) {
        m_status = QvxLoadStatus::OutOfMemory;
        return;
    }
    if (h[0] != 'X') {
        auto kind = h[0] == 'C' ? QvxDecompressor::Kind::Zlib : QvxDecompressor::Kind::Lzma;
        m_decompressor = QvxDecompressor::create(kind, h[3], uint32_t(total));
        m_textUndecided = h[0] == 'C' && !startsWithIgnoringCase(m_contentType, kMovieContentType);
    }
    m_buffer = static_cast<uint8_t*>(VMPI_alloc(size_t(total) + 1, base::kAllocCanFail));
    if (!m_buffer) {
        m_status = QvxLoadStatus::OutOfMemory;
        return;
    }
    m_parser.attachOwned(m_buffer, total);
    m_totalLength = total;
    std::memcpy(m_buffer, m_header, kFileHeaderBytes);
    m_available = kFileHeaderBytes;
    m_parser.setPosition(kFileHeaderBytes);
}

bool QvxContainerReader::textCheck(const uint8_t* data, size_t length)
{
    if (!m_textUndecided)
        return true;
    if (!m_textHeaderChecked) {
        m_textHeaderChecked = true;
        int32_t state = 0;
        if (!isValidUtf8Run(m_header, kFileHeaderBytes, state)) {
            m_textUndecided = false;
            return true;
        }
    }
    size_t take = std::min<size_t>(length, size_t(kTextCheckBytes - m_textBytesChecked));
    if (!isValidUtf8Run(data, take, m_textState)) {
        m_textUndecided = false;
        return true;
    }
    m_textBytesChecked += int32_t(take);
    if (m_textBytesChecked < kTextCheckBytes)
        return true;
    m_textUndecided = false;
    abortContent();
    return false;
}

void QvxContainerReader::takeBody(const uint8_t* data, size_t length)
{
    size_t room = size_t(m_totalLength - m_available);
    if (!m_decompressor) {
        size_t take = std::min(length, room);
        std::memcpy(m_buffer + m_available, data, take);
        m_available += int32_t(take);
        return;
    }
    if (!textCheck(data, length))
        return;
    size_t produced = 0;
    if (!m_decompressor->step(data, length, m_buffer + m_available, room, produced)) {
        m_status = QvxLoadStatus::DecompressionFailed;
        return;
    }
    m_buffer[0] = 'X';
    m_available += int32_t(produced);
}

void QvxContainerReader::complete()
{
    if (m_textUndecided) {
        m_textUndecided = false;
        abortContent();
    }
    m_decompressor.reset();
}

} // namespace coreplayer

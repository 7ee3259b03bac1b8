/*
 * Steps from box to box by their sizes, without reading the contents of boxes other than "uuid",
 * and keeps the text of the first matching packet. Each scan starts over at offset 0, and m_done
 * separates a search that is finished from one that may succeed when more bytes are held.
 * buildOnXMPData then wraps the kept text in a message payload.
 */
#include "media/stream/progressive/mp4/XmpScanner.h"

#include "media/stream/progressive/mp4/Mp4Demuxer.h"
#include "media/stream/progressive/mp4/Mp4PayloadWriter.h"

#include <algorithm>

namespace media::stream::mp4 {

namespace {

constexpr uint8_t kXmpIdentifier[16] = { 0xBE, 0x7A, 0xCF, 0xCB, 0x97, 0xA9, 0x42, 0xE8, 0x9C, 0x71, 0x99, 0x94, 0x91, 0xE3,
    0xAF, 0xAC };
constexpr uint64_t kMaxPacket = 0x4000000;

}

int XmpScanner::scan(Mp4ByteSource& source, const std::atomic<bool>* stop, int64_t expectedTotal)
{
    // Once the search is over, later calls return 0 even if a packet was found; found() and text()
    // still report it.
    if (m_done)
        return 0;
    m_found = false;
    m_text.clear();
    const int64_t length = source.held();
    if (length < 0)
        return 0;
    Mp4Cursor in(source);
    bool afterMovie = false;
    while (!(stop && stop->load(std::memory_order_relaxed))) {
        if (m_found)
            return 1;
        const uint64_t at = in.position();
        // Reaching the expected total ends the search for good, while reaching only the held
        // length leaves m_done false for another try.
        if ((expectedTotal >= 0 && int64_t(at) >= expectedTotal - 1) || at >= uint64_t(length)) {
            if (expectedTotal >= 0 && int64_t(at) >= expectedTotal - 1)
                m_done = true;
            return 0;
        }
        uint64_t size = in.u32();
        const uint32_t type = in.u32();
        uint64_t header = 8;
        if (size == 1) {
            size = in.u64();
            header = 16;
            if (int64_t(size) < 0) {
                m_done = true;
                return 0;
            }
        }
        if (in.readError())
            return 0;
        if (size == 0)
            return 0;
        // Such a size would move the next seek into this box's own header, or nowhere at all.
        if (size < header) {
            m_done = true;
            return 0;
        }
        if (type == fourCc("moov")) {
            afterMovie = true;
        } else if (type == fourCc("uuid")) {
            if (at + size > uint64_t(length)) {
                // A box that ends beyond the whole file can never be complete: at 900 with size
                // 200 it ends at 1100, so an expected total of 1000 stops the search.
                if (expectedTotal >= 0 && int64_t(at + size) > expectedTotal)
                    m_done = true;
                return 0;
            }
            uint8_t id[16];
            in.bytes(id, 16);
            // Wraps around when the box is too small for an identifier; the size test in the
            // condition below must pass before the value is used.
            const uint64_t payload = size - header - 16;
            if (!in.readError() && size >= header + 16 && payload < kMaxPacket && std::equal(id, id + 16, kXmpIdentifier)) {
                m_text.resize(size_t(payload));
                in.bytes(reinterpret_cast<uint8_t*>(m_text.data()), size_t(payload));
                if (in.readError()) {
                    m_text.clear();
                    return 0;
                }
                m_found = true;
                m_done = true;
                return 1;
            }
        } else if (afterMovie) {
            // Only "uuid" boxes may follow "moov" here; the first box of another type ends the
            // search.
            m_done = true;
            return 0;
        }
        in.seek(at + size);
    }
    return 0;
}

std::vector<uint8_t> XmpScanner::buildOnXMPData(bool amf3) const
{
    if (!m_found)
        return {};
    Mp4PayloadWriter w(amf3);
    w.begin("onXMPData");
    w.textProperty("data", m_text);
    w.end();
    return w.take();
}

}

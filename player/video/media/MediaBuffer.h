#pragma once
// One picked picture and its encoding. The picture is kept as 32-bit
// premultiplied pixels until it is encoded, once, on the stream's reader
// thread: as PNG when the picture has alpha, as JPEG at quality 90
// otherwise, with the bitmap encoders; the pixels are then dropped.
//
// MediaBufferSource is what a stream reads: the encoded bytes by offset.
// A source without a buffer answers false or 0 to everything.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace render { class LockablePixelStore; }

namespace coreplayer {


class MediaBuffer {
public:
    static constexpr int32_t kJpegQuality = 90;

    // 'picture' is a 32-bit store (kStoreArgb: with alpha, PNG; otherwise JPEG).
    explicit MediaBuffer(std::unique_ptr<render::LockablePixelStore> picture);
    ~MediaBuffer();
    MediaBuffer(const MediaBuffer&) = delete;
    MediaBuffer& operator=(const MediaBuffer&) = delete;

    // Encodes the picture unless that was done; true also when the
    // encoder gave nothing (the size is then 0); false without a picture.
    bool loadDataBuffer();
    bool isLoaded() const;
    // Copies 'size' bytes from 'offset' when the data holds them.
    bool readBufferTo(uint8_t* destination, uint32_t size, uint32_t offset) const;
    uint32_t availableSize() const;
    // Whether the encoding is PNG (else JPEG); meaningful once loaded.
    bool encodedAsPng() const { return m_png; }

private:
    mutable std::mutex m_lock;
    std::unique_ptr<render::LockablePixelStore> m_picture;
    std::vector<uint8_t> m_data;
    bool m_loaded = false;
    bool m_png = false;
};

class MediaBufferSource {
public:
    MediaBufferSource() = default;
    explicit MediaBufferSource(std::shared_ptr<MediaBuffer> buffer) : m_buffer(std::move(buffer)) { }
    virtual ~MediaBufferSource() = default;

    virtual bool readBufferTo(uint8_t* destination, uint32_t size, uint32_t offset) const
    {
        return m_buffer && m_buffer->readBufferTo(destination, size, offset);
    }
    virtual bool isBufferLoaded() const { return m_buffer && m_buffer->isLoaded(); }
    virtual uint32_t availableSize() const { return m_buffer ? m_buffer->availableSize() : 0; }
    virtual bool loadDataBuffer() { return m_buffer && m_buffer->loadDataBuffer(); }

    // Replaces the buffer by one of the new picture.
    void setImage(std::unique_ptr<render::LockablePixelStore> picture);
    const std::shared_ptr<MediaBuffer>& buffer() const { return m_buffer; }

private:
    std::shared_ptr<MediaBuffer> m_buffer;
};

} // namespace coreplayer

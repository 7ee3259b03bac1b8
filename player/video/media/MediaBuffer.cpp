/*
 * Turns a picture into PNG or JPEG bytes once and serves them by offset, with a lock guarding the
 * data and the loaded flag. Loading takes the picture out, encodes it unlocked and then publishes
 * the result, so readers are not held up by the encoder.
 */
#include "player/video/media/MediaBuffer.h"

#include "player/bitmaps/engine/BitmapEncoding.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/encoders/PngEncoder.h"

#include <cstring>

namespace coreplayer {

MediaBuffer::MediaBuffer(std::unique_ptr<render::LockablePixelStore> picture) : m_picture(std::move(picture)) { }

// Defined here because destroying the picture's unique_ptr needs the complete store type, which
// the header only declares.
MediaBuffer::~MediaBuffer() = default;

bool MediaBuffer::loadDataBuffer()
{
    std::unique_ptr<render::LockablePixelStore> picture;
    {
        std::lock_guard hold(m_lock);
        if (m_loaded)
            return true;
        if (!m_picture)
            return false;
        // Moving the picture out makes this caller the only encoder: a call that arrives during
        // the encoding finds no picture and returns false.
        picture = std::move(m_picture);
    }
    // Encoded outside the lock: reads of the size meanwhile answer 0.
    std::vector<uint8_t> data;
    const bool png = picture->format() == render::kStoreArgb;
    bool encoded = false;
    if (picture->width() > 0 && picture->height() > 0) {
        if (png) {
            encoded = render::encodeStorePng(*picture, false, data);
        } else {
            // The rectangle's order is left, right, top, bottom.
            render::SRECT whole {0, picture->width(), 0, picture->height()};
            encoded = encodeJpeg(*picture, whole, kJpegQuality, data);
        }
    }
    // Drops partial output from a failed encoding.
    if (!encoded)
        data.clear();
    std::lock_guard hold(m_lock);
    m_data = std::move(data);
    m_png = png;
    m_loaded = true;
    return true;
}

bool MediaBuffer::isLoaded() const
{
    std::lock_guard hold(m_lock);
    return m_loaded;
}

bool MediaBuffer::readBufferTo(uint8_t* destination, uint32_t size, uint32_t offset) const
{
    std::lock_guard hold(m_lock);
    // Added in 64 bits: in 32 bits, offset 4294967295 plus size 2 would wrap to 1 and pass.
    if (uint64_t(offset) + size > m_data.size())
        return false;
    if (size)
        std::memcpy(destination, m_data.data() + offset, size);
    return true;
}

uint32_t MediaBuffer::availableSize() const
{
    std::lock_guard hold(m_lock);
    return uint32_t(m_data.size());
}

void MediaBufferSource::setImage(std::unique_ptr<render::LockablePixelStore> picture)
{
    // Other holders of the former buffer keep it alive; this source reports not loaded until the
    // new one is encoded.
    m_buffer = std::make_shared<MediaBuffer>(std::move(picture));
}

} // namespace coreplayer

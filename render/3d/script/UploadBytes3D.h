#pragma once
// What the 3D script classes' uploads share: the toplevel of an object,
// the storage of a ByteArray, and its bytes from an offset read in place.

#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"

#include <span>
#include <vector>

namespace coreplayer {

inline PlayerToplevel& topOf(qorex::OxmObject& object) { return *static_cast<PlayerToplevel*>(object.toplevel()); }

inline qorex::ByteArrayBuffer& bufferOf(qorex::OxmObject* bytes)
{
    return static_cast<qorex::ByteArrayObject*>(bytes)->array()->buffer();
}

// The bytes of an array from 'offset' to its end, read in place; copied
// first when the storage is shared, since a worker sharing it may resize
// it during the upload. The device reads them in its own byte order (little
// endian), whatever the array's endian says.
class UploadBytes {
public:
    UploadBytes(const qorex::ByteArrayBuffer& buffer, uint32_t offset)
    {
        const uint8_t* start = buffer.getData() + offset;
        const uint32_t length = buffer.getLength() - offset;
        if (buffer.isShareable() && buffer.storage()->refCount() > 1) {
            m_copy.assign(start, start + length);
            start = m_copy.data();
        }
        m_bytes = { start, length };
    }
    const uint8_t* data() const { return m_bytes.data(); }
    std::span<const uint8_t> first(size_t count) const { return m_bytes.first(count); }

private:
    std::vector<uint8_t> m_copy;
    std::span<const uint8_t> m_bytes;
};

} // namespace coreplayer

#pragma once
// The codec of one message body, picked by its owner: with a VM object as
// owner the VM-value writer or reader (OxmAmfWriter, OxmAmfReader), without
// one the legacy AMF0 codec. The handle owns the codec; destroying the
// handle destroys it. Strict arrays are asked for by the remoting calls
// and their headers alone.

#include "legacy/amf0/Amf0Writer.h"
#include "legacy/oxmamf/AmfOwner.h"

#include <memory>

namespace legacy {

class OxmAmfReader;
class OxmAmfWriter;

class AmfCodecHandle {
public:
    AmfCodecHandle() = default;
    ~AmfCodecHandle();
    AmfCodecHandle(const AmfCodecHandle&) = delete;
    AmfCodecHandle& operator=(const AmfCodecHandle&) = delete;

    // 'owner' null: the legacy codec.
    void initWriter(ScriptHeap& heap, const AmfOwner* owner, bool strictArrays);
    // Over 'length' bytes the caller keeps alive.
    void initReader(ScriptHeap& heap, const AmfOwner* owner, const uint8_t* data, size_t length);
    void reset();

    Amf0Writer* codec() const { return m_codec.get(); }
    // The VM-value codec, when the owner is a VM object.
    OxmAmfWriter* scriptWriter() const { return m_scriptWriter; }
    OxmAmfReader* scriptReader() const { return m_scriptReader; }

private:
    std::unique_ptr<Amf0Writer> m_codec;
    OxmAmfWriter* m_scriptWriter = nullptr;
    OxmAmfReader* m_scriptReader = nullptr;
};

} // namespace legacy

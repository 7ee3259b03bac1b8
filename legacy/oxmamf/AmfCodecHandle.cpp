#include "legacy/oxmamf/AmfCodecHandle.h"

#include "legacy/oxmamf/OxmAmfReader.h"
#include "legacy/oxmamf/OxmAmfWriter.h"

namespace legacy {

AmfCodecHandle::~AmfCodecHandle() = default;

void AmfCodecHandle::reset()
{
    m_scriptWriter = nullptr;
    m_scriptReader = nullptr;
    m_codec.reset();
}

void AmfCodecHandle::initWriter(ScriptHeap& heap, const AmfOwner* owner, bool strictArrays)
{
    reset();
    if (owner && owner->toplevel) {
        auto writer = std::make_unique<OxmAmfWriter>(heap, *owner, strictArrays);
        m_scriptWriter = writer.get();
        m_codec = std::move(writer);
    } else {
        m_codec = std::make_unique<Amf0Writer>(heap, strictArrays);
    }
}

void AmfCodecHandle::initReader(ScriptHeap& heap, const AmfOwner* owner, const uint8_t* data, size_t length)
{
    reset();
    if (owner && owner->toplevel) {
        auto reader = std::make_unique<OxmAmfReader>(data, length, heap, *owner);
        m_scriptReader = reader.get();
        m_codec = std::move(reader);
    } else {
        m_codec = std::make_unique<Amf0Writer>(data, length, heap);
    }
}

} // namespace legacy

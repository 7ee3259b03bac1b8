// Any bytes read as the VM values of a message (the reading codec's one
// value at a time, and the legacy codec handing 0x11, 0x10 and 0x0F values
// to it) give values or a reported error, never a crash, a hang, a read
// past the end or an allocation the bytes cannot justify. The first byte
// picks the owner's encoding (bit 0) and the content version (bit 1: 9,
// else 10).

#include "fuzz/support/PlayerFuzzWorld.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/oxmamf/OxmAmfReader.h"
#include "net/script/amf/PlayerAmfClasses.h"
#include "player/vm/toplevel/PlayerToplevel.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// The player's classes; errors are dropped (the reader has recovered).
class FuzzClasses final : public qorex::AmfValueClasses {
public:
    FuzzClasses(coreplayer::PlayerToplevel* top, int32_t version) : m_player(top), m_version(version) { }
    bool isMovieClip(qorex::OxmObject* object) const override { return m_player.isMovieClip(object); }
    bool isXmlDocument(qorex::OxmObject* object) const override { return m_player.isXmlDocument(object); }
    qorex::String* xmlDocumentText(qorex::OxmObject* document) const override { return m_player.xmlDocumentText(document); }
    qorex::Atom newXmlDocument(qorex::String* text) const override { return m_player.newXmlDocument(text); }
    int32_t contentVersion() const override { return m_version; }
    void reportUncaught(qorex::Exception*) const override { }

private:
    coreplayer::PlayerAmfClasses m_player;
    int32_t m_version;
};

constexpr int kMaxValues = 64;
// A full collection this often: what the inputs made (their strings
// interned, their objects and the legacy wrappers' roots) goes, so that
// the run's memory stays that of one input.
constexpr uint32_t kInputsPerCollection = 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    PlayerFuzzEntry entry;
    coreplayer::PlayerOxmCore* core = entry.core();
    static legacy::ScriptHeap* heap = new legacy::ScriptHeap(*core->gc());
    coreplayer::PlayerToplevel* toplevel = core->toplevelFor(entry.movie());
    FuzzClasses classes(toplevel, (data[0] & 2) ? 9 : 10);
    const legacy::AmfOwner owner {toplevel, (data[0] & 1) ? 3u : 0u, &classes};
    const uint8_t* body = data + 1;
    const size_t length = size - 1;

    legacy::OxmAmfReader values(body, length, *heap, owner);
    for (int i = 0; i < kMaxValues && values.bytesAvailable() > 0 && !values.stream().failed(); ++i)
        values.readScriptValue();
    if (values.stream().position() > length + 1)
        std::abort();

    legacy::OxmAmfReader legacyValues(body, length, *heap, owner);
    for (int i = 0; i < kMaxValues && legacyValues.bytesAvailable() > 0 && !legacyValues.stream().failed(); ++i) {
        legacy::ScriptAtom value;
        legacyValues.writeTopValue(value);
    }
    static uint32_t inputs = 0;
    if (++inputs % kInputsPerCollection == 0)
        core->gc()->collect();
    return 0;
}

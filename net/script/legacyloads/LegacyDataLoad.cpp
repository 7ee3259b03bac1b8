/*
 * Collects the bytes of a data load and hands them over once, when the load completes or fails.
 * Until then the target object's counters follow the arriving data. At the end the text goes to
 * that object's handler or, with no object, into a timeline's variables, and the ended flag makes
 * later calls do nothing.
 */
#include "net/script/legacyloads/LegacyDataLoad.h"

#include "legacy/objects/ClipScriptObject.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "net/script/legacyloads/LegacyLoadObject.h"
#include "net/script/legacyloads/LegacyLoads.h"
#include "net/script/legacyloads/LoadedText.h"
#include "player/core/player/CorePlayer.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/ScriptThread.h"

#include <optional>

namespace coreplayer {

namespace {

// Content below version 6 reads the bytes as they are; later content reads
// them as text (a byte-order mark decides the form).
std::optional<std::string> textForVersion(const std::string& bytes, int version)
{
    // The text stops at the first zero byte, so the bytes "a=1", zero, "b=2" give "a=1"; without a
    // zero byte substr keeps everything. Empty input answers no text rather than an empty string.
    if (version < 6)
        return bytes.empty() ? std::nullopt : std::optional<std::string>(bytes.substr(0, bytes.find('\0')));
    return loadedText(bytes);
}

} // namespace

LegacyDataLoad::LegacyDataLoad(LegacyLoads& loads, const LoadTarget& target, LegacyLoadObject* object)
    : m_loads(loads)
    , m_target(target)
    , m_object(object)
{
    // Cleared in the copy so that the retained m_object is the only object pointer kept.
    m_target.object = nullptr;
    if (m_object)
        m_object->retain();
}

LegacyDataLoad::~LegacyDataLoad()
{
    if (m_object)
        m_object->release();
}

void LegacyDataLoad::setObjectNumber(const char* name, double value)
{
    legacy::ScriptObject* object = m_object ? m_object->object() : nullptr;
    if (!object)
        return;
    legacy::ScriptAtom number;
    number.setNumber(object->heap(), value);
    object->setMemberByName(name, number);
}

void LegacyDataLoad::streamData(const uint8_t* bytes, size_t length)
{
    if (m_ended || m_full)
        return;
    // The size never passes kMaxBytes, so this subtraction cannot wrap, while adding 'length' to
    // the size could. A chunk that does not fit is dropped whole, and m_full then drops later
    // chunks, even small ones.
    if (length > kMaxBytes - m_bytes.size()) {
        m_full = true;
        return;
    }
    m_bytes.append(reinterpret_cast<const char*>(bytes), length);
    setObjectNumber("_bytesLoaded", double(m_bytes.size()));
}

void LegacyDataLoad::progress(int64_t, int64_t total, bool)
{
    if (!m_ended)
        setObjectNumber("_bytesTotal", total < 0 ? 0 : double(total));
}

void LegacyDataLoad::end(bool success, int contentVersion)
{
    if (m_ended)
        return;
    if (m_object)
        deliverToObject(success, contentVersion);
    else if (success)
        decodeVariables(contentVersion);
    m_bytes.clear();
    m_bytes.shrink_to_fit();
    m_ended = true;
}

void LegacyDataLoad::deliverToObject(bool success, int contentVersion)
{
    CorePlayer& player = m_loads.player();
    legacy::ScriptHeap& heap = m_loads.heap();
    legacy::ScriptAtom argument;
    if (success) {
        if (std::optional<std::string> text = textForVersion(m_bytes, contentVersion))
            argument.setString(heap, text->c_str(), contentVersion);
    }
    if (player.isClosing() || player.contentAborted())
        return;
    m_object->callOnData(argument);
}

void LegacyDataLoad::decodeVariables(int contentVersion)
{
    ScriptThread* timeline = m_loads.variablesTimeline(m_target, contentVersion);
    if (!timeline)
        return;
    legacy::ScriptHeap& heap = m_loads.heap();
    legacy::ClipScriptObject* object = timeline->ensureClipObject(heap);
    if (!object)
        return;
    const std::optional<std::string> text = textForVersion(m_bytes, contentVersion);
    m_loads.player().decodeURLVariables(object, text ? text->c_str() : nullptr, false, contentVersion, false, false,
        nullptr, false);
    // Sent after the decoding so that its handlers find the new variables, and sent even when the
    // load brought no text.
    timeline->handleClipEvent(ScriptPlayer::kDataClipEvent);
}

} // namespace coreplayer

/*
 * Writes Context3D activity as telemetry records through one capture object per player, kept in a
 * process-wide map. attach supplies the connection and the player's telemetry; until then the
 * writes do nothing. write swaps object pointers for numbers, fetches the cached description of
 * the record type and passes on a record that lives for that one call. The lock is recursive
 * because write holds it while capturing takes it again.
 */
#include "services/telemetry/player/Context3DCapture.h"

#include "services/telemetry/amf3/Amf3ByteArray.h"
#include "services/telemetry/amf3/Amf3Object.h"
#include "services/telemetry/amf3/Amf3Traits.h"
#include "services/telemetry/amf3/Amf3Writer.h"
#include "services/telemetry/connection/Telemetry.h"
#include "services/telemetry/player/PlayerTelemetry.h"

#include <memory>
#include <string>
#include <vector>

namespace services::telemetry {

using coreplayer::Context3DField;

std::atomic<uint64_t> Context3DCapture::s_recordsBuilt { 0 };

namespace {

// More fields than any record type has (a cube texture's upload has ten).
constexpr size_t kMaxFields = 16;

// Each record type's description, made the first time one of its records
// goes out and kept for the life of the process.
const Amf3Traits* recordTraits(const char* type, std::initializer_list<Context3DField> fields)
{
    static std::mutex lock;
    static std::unordered_map<std::string, std::unique_ptr<Amf3StaticTraits>> made;
    std::lock_guard<std::mutex> hold(lock);
    // The type name alone is the cache key, so each use of a type must pass the same field names
    // in the same order; a differing later list would still get the first one's description.
    std::unique_ptr<Amf3StaticTraits>& traits = made[type];
    if (!traits) {
        std::vector<std::string> names;
        for (const Context3DField& field : fields)
            names.emplace_back(field.name);
        traits = std::make_unique<Amf3StaticTraits>(type, std::move(names));
    }
    return traits.get();
}

// One record, built on the stack for one write.
class Context3DRecordValue final : public Amf3RecordObject {
public:
    // Keeps only pointers to the fields and handles, so the record must not outlive the write call
    // that supplied them.
    Context3DRecordValue(const Amf3Traits* traits, std::initializer_list<Context3DField> fields, const uint64_t* handles)
        : m_traits(traits), m_fields(fields), m_handles(handles)
    {
    }
    const Amf3Traits* traits() const override { return m_traits; }
    void writeSealedMembers(Amf3Writer& writer) override
    {
        size_t index = 0;
        // Values go out in field order, which has to match the order of names in the traits.
        for (const Context3DField& field : m_fields) {
            switch (field.type) {
            case Context3DField::Type::Bool:
                writer.writeBool(field.number != 0);
                break;
            case Context3DField::Type::Int:
                writer.writeInt(int32_t(field.number));
                break;
            case Context3DField::Type::Uint:
                writer.writeUint(uint32_t(field.number));
                break;
            case Context3DField::Type::Id:
                writer.writeUint64(m_handles[index]);
                break;
            case Context3DField::Type::Double:
                writer.writeDouble(field.number);
                break;
            case Context3DField::Type::Bytes: {
                // Borrowed: the caller's memory lives until the write returns.
                auto* array = new Amf3ByteArray(field.bytes.data(), uint32_t(field.bytes.size()));
                array->retain();
                writer.writeByteArray(array);
                array->release();
                break;
            }
            }
            ++index;
        }
    }

private:
    const Amf3Traits* m_traits;
    std::initializer_list<Context3DField> m_fields;
    const uint64_t* m_handles;
};

std::mutex g_capturesLock;
std::unordered_map<const coreplayer::CorePlayer*, std::unique_ptr<Context3DCapture>> g_captures;

} // namespace

Context3DCapture& Context3DCapture::of(const coreplayer::CorePlayer& player)
{
    std::lock_guard<std::mutex> hold(g_capturesLock);
    // Each capture has its own allocation, so references handed out earlier stay valid when the
    // map grows.
    std::unique_ptr<Context3DCapture>& capture = g_captures[&player];
    if (!capture)
        capture = std::make_unique<Context3DCapture>();
    return *capture;
}

void Context3DCapture::attach(Telemetry* telemetry, PlayerTelemetry* player)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_telemetry = telemetry;
    // Clearing the player along with the telemetry means a non-null m_player implies a non-null
    // m_telemetry, which writeIntIfChanged relies on.
    m_player = telemetry ? player : nullptr;
}

bool Context3DCapture::capturing() const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_telemetry && m_player && m_telemetry->isConnected() && m_player->stage3DStarted();
}

void Context3DCapture::write(const char* label, const char* type, std::initializer_list<Context3DField> fields)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // An oversized record is dropped whole, before any object is numbered; 16 fields still fit.
    if (!capturing() || fields.size() > kMaxFields)
        return;
    uint64_t handles[kMaxFields] = {};
    size_t index = 0;
    for (const Context3DField& field : fields) {
        if (field.type == Context3DField::Type::Id)
            handles[index] = handleOf(field.object);
        // Advances for every field, not just ids, since writeSealedMembers looks handles up by
        // field position: for Int, Id, Id the numbers land in slots 1 and 2.
        ++index;
    }
    Context3DRecordValue record(recordTraits(type, fields), fields, handles);
    s_recordsBuilt.fetch_add(1, std::memory_order_relaxed);
    m_telemetry->writeMetric(label, record);
}

// Takes no lock itself; write calls it with m_lock held. Null is always 0 and uses up no number.
uint64_t Context3DCapture::handleOf(const void* object)
{
    if (!object)
        return 0;
    // Inserts only an unseen pointer. With m_nextHandle at 5, a new object gets 5 and the counter
    // moves to 6; the same pointer later gives 5 again.
    auto [entry, added] = m_handles.try_emplace(object, m_nextHandle);
    if (added)
        ++m_nextHandle;
    return entry->second;
}

// Needed before an address is reused, or a new object there would inherit the old one's number.
// The counter does not go back.
void Context3DCapture::forget(const void* object)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_handles.erase(object);
}

// Affects objects numbered from now on; those already in the map keep their numbers.
void Context3DCapture::startHandlesAt(uint64_t next)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_nextHandle = next;
}

bool Context3DCapture::connected() const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_telemetry && m_telemetry->isConnected();
}

void Context3DCapture::writeInt(const char* label, int64_t value)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_telemetry)
        m_telemetry->writeInt64(label, value);
}

void Context3DCapture::writeIntIfChanged(int32_t index, const char* label, int64_t value)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // A negative index writes nothing, and the test must precede the cast, which would turn -1
    // into 4294967295.
    if (m_player && index >= 0)
        m_player->writeChangedMetric(uint32_t(index), label, uint64_t(value));
}

void Context3DCapture::writeString(const char* label, const char* text)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_telemetry)
        m_telemetry->writeString(label, text);
}

} // namespace services::telemetry

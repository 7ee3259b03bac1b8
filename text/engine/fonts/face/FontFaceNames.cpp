// The face's naming services: its family names and the font-tool test on
// its version string.

#include "text/engine/fonts/core/EngineErrors.h"
#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/tables/FontTableReader.h"
#include "text/engine/fonts/tables/NameTable.h"

#include <cstring>
#include <optional>

namespace fontengine {

namespace {

// Size in UTF-16 units of the stack buffer in deliver. A name of exactly 512 units still fits, and
// a longer one is passed over whole instead of being cut.
constexpr uint32_t kMaxNameUnits = 512;
constexpr uint16_t kFamilyName = 1;
constexpr uint16_t kVersionString = 5;

struct Preference {
    uint16_t platform, encoding, language;
};
// Tried in this order, and the first one found wins, so encoding 1 goes before encoding 0.
constexpr Preference kPreferences[] = {{3, 1, 0x409}, {3, 0, 0x409}};

// The name table mapped whole for the time of one service.
class MappedNames {
public:
    // The table is parsed only when map gave a pointer. Otherwise m_table stays empty and table()
    // gives null.
    MappedNames(uint32_t* error, FontTableReader* reader) : m_reader(reader)
    {
        m_reader->map(error, m_mapping);
        if (m_mapping.pointer)
            m_table.emplace(error, m_mapping.pointer, uint32_t(m_mapping.length));
    }
    // Tests the handle and not the pointer, so a mapping that has a handle is given back even when
    // nothing was parsed. m_table is destroyed after this body has run, so its destructor must not
    // read the mapped bytes.
    ~MappedNames()
    {
        if (m_mapping.handle)
            m_reader->unmap(m_mapping);
    }
    // A copy would unmap the same handle a second time.
    MappedNames(const MappedNames&) = delete;
    MappedNames& operator=(const MappedNames&) = delete;
    // Gives null both for a table that could not be mapped and for one that is not valid, so
    // callers need a single test.
    const NameTable* table() const { return m_table && m_table->valid() ? &*m_table : nullptr; }

private:
    FontTableReader* m_reader;
    TableMapping m_mapping;
    std::optional<NameTable> m_table;
};

// The state that the three passes of enumerateFamilyNames share: the count decides whether the
// last pass runs, and the stop flag carries the sink's refusal out of the table walk.
struct Delivery {
    uint32_t* error;
    FamilyNameSink* sink;
    bool bold, italic;
    int32_t delivered = 0;
    // The preferred record, delivered first: the first record of its ids
    // (the one findName gives; records may share their string bytes).
    bool skipPending = false;
    Preference skip {};
    bool stopped = false;

    // Decodes and delivers one record; a record too long is passed over.
    bool deliver(const NameRecord& r, bool macRoman)
    {
        char16_t units[kMaxNameUnits];
        uint32_t count;
        if (macRoman) {
            // One byte becomes one unit here, so the byte length is checked against the unit limit
            // directly.
            if (r.length > kMaxNameUnits)
                return true;
            count = r.length;
            macRomanToUtf16(r.string, count, units);
        } else {
            // Two bytes, high byte first, make a unit. An odd last byte is dropped: 7 bytes give 3
            // units.
            count = r.length / 2;
            if (count > kMaxNameUnits)
                return true;
            for (uint32_t i = 0; i < count; ++i)
                units[i] = char16_t(r.string[2 * i] << 8 | r.string[2 * i + 1]);
        }
        // Counted only once decoded, so names that were too long do not keep the Macintosh
        // fallback from running.
        ++delivered;
        int32_t answer = sink->deliver(sink, units, count, bold, italic);
        // An answer other than 0 or 1 records an error, but the enumeration goes on as if the sink
        // had said 1.
        if (answer != 0 && answer != 1) {
            setEngineError(error, errors::kFaceNameSinkAnswer);
            answer = 1;
        }
        stopped = answer == 0;
        return !stopped;
    }
};

} // namespace

// Returns 0 when the sink is unusable or asks to stop, and 1 otherwise, even when the face has no
// names. The table is looked up before the sink is checked, so a face without one gives 1 whatever
// the sink is.
int32_t FontFace::enumerateFamilyNames(uint32_t* error, FamilyNameSink* sink)
{
    FontTableReader* reader = table(FaceTable::Name);
    if (!reader)
        return 1;
    if (!sink || !sink->deliver) {
        setEngineError(error, errors::kFaceLayoutArguments);
        return 0;
    }
    MappedNames names(error, reader);
    const NameTable* t = names.table();
    if (!t)
        return 1;
    Delivery d {error, sink, (m_macStyle & 1) != 0, (m_macStyle & 2) != 0};
    // 2. The preferred name.
    for (const Preference& p : kPreferences) {
        NameRecord r;
        if (t->findName(error, p.platform, p.encoding, p.language, kFamilyName, &r)) {
            // Set before delivery, so a preferred record that turns out too long is not tried
            // again in the walk below.
            d.skipPending = true;
            d.skip = p;
            if (!d.deliver(r, false))
                return 0;
            break;
        }
    }
    // 3. The other Windows names, in table order.
    t->forEachName(error, kFamilyName, [](const NameRecord& r, void* user) -> int {
        // The lambda captures nothing, so its state comes in through the user pointer. It returns
        // 1 to go on and 0 to stop.
        auto& d = *static_cast<Delivery*>(user);
        if (r.platform != 3 || (r.encoding != 0 && r.encoding != 1))
            return 1;
        if (d.skipPending && r.platform == d.skip.platform && r.encoding == d.skip.encoding
            && r.language == d.skip.language) {
            // Only the first match is skipped. A later record with the same three ids is still
            // delivered.
            d.skipPending = false;
            return 1;
        }
        return d.deliver(r, false);
    }, &d);
    if (d.stopped)
        return 0;
    // 4. The Macintosh name when there was no other.
    if (d.delivered == 0) {
        NameRecord r;
        if (t->findName(error, 1, 0, 0, kFamilyName, &r) && !d.deliver(r, true))
            return 0;
    }
    return 1;
}

namespace {

// "OTF<c>...;PS<c>...;Core 1.0.<2|3><digit>", c not ';'.
bool matchesToolVersion(const char* s, size_t n)
{
    // The length test keeps s[3] and the search from s + 4 inside the string. It is only a first
    // sieve: the shortest full match, OTFa;PSb;Core 1.0.20, has 20 characters.
    if (n < 16 || std::strncmp(s, "OTF", 3) != 0 || s[3] == ';')
        return false;
    const char* ps = static_cast<const char*>(std::memchr(s + 4, ';', n - 4));
    // The length test comes before ps[1] to ps[3] are read, and it also keeps the remaining length
    // below from wrapping under zero.
    if (!ps || size_t(ps - s) + 3 >= n || ps[1] != 'P' || ps[2] != 'S' || ps[3] == ';')
        return false;
    const char* afterPs = ps + 4;
    const char* core = static_cast<const char*>(std::memchr(afterPs, ';', n - size_t(afterPs - s)));
    static constexpr char kCore[] = "Core 1.0.";
    constexpr size_t kCoreLength = sizeof kCore - 1;
    // Room is needed for the semicolon, the nine characters of kCore and two digits. Text after
    // the second digit is not looked at.
    if (!core || size_t(core - s) + 1 + kCoreLength + 2 > n)
        return false;
    const char* version = core + 1;
    if (std::memcmp(version, kCore, kCoreLength) != 0)
        return false;
    const char major = version[kCoreLength];
    const char minor = version[kCoreLength + 1];
    return (major == '2' || major == '3') && minor >= '0' && minor <= '9';
}

} // namespace

bool FontFace::isBuiltByFontTool()
{
    // A negative value means not tested yet; 0 and 1 are remembered answers.
    if (m_builtByFontTool >= 0)
        return m_builtByFontTool == 1;
    // Stored before the early returns, so a missing table, a short string or a failed allocation
    // is remembered as a no and not tried again.
    m_builtByFontTool = 0;
    FontTableReader* reader = table(FaceTable::Name);
    if (!reader)
        return false;
    // Errors met here stay in this local word; the caller only sees false.
    uint32_t error = 0;
    MappedNames names(&error, reader);
    const NameTable* t = names.table();
    NameRecord r;
    if (!t || !t->findName(&error, 1, 0, 0, kVersionString, &r) || r.length < 16)
        return false;
    // One extra byte holds the terminator. There is no return between this allocation and the free
    // below, and both use the same context.
    char* copy = static_cast<char*>(m_context->allocate(m_context, r.length + 1));
    if (!copy)
        return false;
    std::memcpy(copy, r.string, r.length);
    copy[r.length] = 0;
    m_builtByFontTool = matchesToolVersion(copy, r.length) ? 1 : 0;
    m_context->free(m_context, copy);
    return m_builtByFontTool == 1;
}

} // namespace fontengine

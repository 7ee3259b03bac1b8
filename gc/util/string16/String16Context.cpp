#include "gc/util/string16/String16Context.h"

#include "base/hashtable/HashTable.h"
#include "gc/collector/GC.h"
#include "gc/collector/GCPageHeader.h"
#include "gc/util/string16/StringRep16.h"

namespace KKgc {

// Interned strings by units; each key is its own value. Keys are flat.
class InternedString16Table final : public base::HashTable {
public:
    InternedString16Table() : base::HashTable(15) { }
    ~InternedString16Table() override { removeAll(); }

protected:
    Word hash(Word key) const override
    {
        auto* string = reinterpret_cast<StringRep16*>(key);
        uint32_t h = 0;
        for (const uint16_t* p = string->chars(); *p; ++p)
            h = *p ^ (h << 4) ^ (h >> 28);
        return h;
    }
    int equals(Word storedKey, Word key) const override
    {
        return StringRep16::equals(reinterpret_cast<StringRep16*>(storedKey), reinterpret_cast<StringRep16*>(key));
    }
};

String16Context::String16Context(GC* gc)
    : GCRoot(gc, true)
    , m_interned(std::make_unique<InternedString16Table>())
{
    gc->setString16Context(this);
    m_empty = StringRep16::create(*this, nullptr, 0, false);
}

String16Context::~String16Context()
{
    if (GC* owner = gc(); owner && owner->string16Context() == this)
        owner->setString16Context(nullptr);
}

String16Context& String16Context::of(const StringRep16* string)
{
    return *pageHeaderOf(string)->gc->string16Context();
}

StringRep16* String16Context::internString16(StringRep16* string)
{
    auto key = reinterpret_cast<base::HashTable::Word>(string);
    base::HashTable::Word canonical = 0;
    if (m_interned->lookup(key, &canonical))
        return reinterpret_cast<StringRep16*>(canonical);
    // A table that cannot grow leaves the string uninterned; it still serves as its own twin.
    (void)m_interned->insert(key, key);
    return string;
}

int32_t String16Context::internedCount() const
{
    return m_interned->count();
}

bool String16Context::gcTrace(GC* gc, size_t)
{
    gc->markPointer(m_empty);
    m_interned->forEachValue([](base::HashTable::Word value, void* marker) {
        static_cast<GC*>(marker)->markPointer(reinterpret_cast<const void*>(value));
    }, gc);
    return false;
}

} // namespace KKgc

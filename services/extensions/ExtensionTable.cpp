// Extension records and the globals' table of them.

#include "services/extensions/ExtensionTable.h"

#include "player/core/globals/CTGlobals.h"
#include "platform/systemsound/SystemSoundService.h"
#include "player/core/async/ASyncManager.h"
#include "services/extensions/ExtensionSymbols.h"

namespace services {

// The hidden-symbols setting is fixed here for the life of the record, since symbolName has to
// give the same form for the initializer and the finalizer.
ExtensionRecord::ExtensionRecord(std::string id, std::string directory, bool appDeployed, std::string nativeLibrary,
                                 std::string initializerName, std::string finalizerName, bool hidesSymbols)
    : m_id(std::move(id))
    , m_directory(std::move(directory))
    , m_appDeployed(appDeployed)
    , m_nativeLibrary(std::move(nativeLibrary))
    , m_initializerName(std::move(initializerName))
    , m_finalizerName(std::move(finalizerName))
    , m_hidesSymbols(hidesSymbols)
{
}

// The context initializer is null until ensureInitialized has run the extension's initializer, so
// that call has to come first. Without one, count and entries are not written, and the caller must
// have set them beforehand.
void ExtensionRecord::createContext(const std::string& contextType, ZREContext context, uint32_t* count,
                                    const ZREFunctionEntry** entries)
{
    if (m_contextInitializer)
        m_contextInitializer(m_extensionData, reinterpret_cast<const uint8_t*>(contextType.c_str()), context, count, entries);
}

void ExtensionRecord::finalizeContext(ZREContext context)
{
    if (m_contextFinalizer)
        m_contextFinalizer(context);
}

// State 1 is reached even when no initializer was found, so a missing name is looked up and logged
// only once by this route.
void ExtensionRecord::ensureInitialized()
{
    if (m_state == 1)
        return;
    initialize();
    m_state = 1;
}

// A named initializer the program does not carry leaves the extension
// without functions; the log says which name was missing.
bool ExtensionRecord::initialize()
{
    // The initializer receives the addresses of the three members and fills them in. When none is
    // found they stay null, and createContext and finalizeContext then do nothing.
    if (ZREExtensionInitializer initializer = findInitializer())
        initializer(&m_extensionData, &m_contextInitializer, &m_contextFinalizer);
    else if (!m_initializerName.empty())
        platform::writeSystemLog("Extension " + m_id + ": no entry point " + symbolName(m_initializerName) +
                                 " is compiled into this program");
    return true;
}

// Hands back the data pointer the initializer stored. The state is left as it is, so a later
// ensureInitialized does not run the initializer again.
bool ExtensionRecord::finalize()
{
    if (ZREExtensionFinalizer finalizer = findFinalizer())
        finalizer(m_extensionData);
    return true;
}

std::string ExtensionRecord::symbolName(const std::string& name) const
{
    // An empty name must stay empty: with the prefix it would become "<id>_" and be looked up as
    // if the extension had named an entry point.
    if (name.empty())
        return {};
    // For the id "com.a" and the name "Init" this gives "com.a_Init" with hidden symbols and
    // "Init" without.
    return m_hidesSymbols ? m_id + "_" + name : name;
}

ZREExtensionInitializer StaticExtensionRecord::findInitializer()
{
    const std::string symbol = symbolName(initializerName());
    if (symbol.empty())
        return nullptr;
    // The table keeps every entry point as a plain void function, so the cast has to restore the
    // type the function was defined with. The id prefix counts towards the 120 characters the
    // lookup compares.
    return reinterpret_cast<ZREExtensionInitializer>(lookupExtensionSymbol(symbol));
}

ZREExtensionFinalizer StaticExtensionRecord::findFinalizer()
{
    // An extension without a finalizer has an empty name and stops here without a search.
    const std::string symbol = symbolName(finalizerName());
    if (symbol.empty())
        return nullptr;
    return reinterpret_cast<ZREExtensionFinalizer>(lookupExtensionSymbol(symbol));
}

namespace {

// The table as an object of the globals' asynchronous registry: of no
// player, never finished, so nothing but the registry's end deletes it.
class TableHolder final : public coreplayer::ASyncObject {
public:
    TableHolder() : coreplayer::ASyncObject(nullptr) { }
    bool isDeletable() const override { return false; }
    // Held by value, so a pointer to the table is good for as long as the holder lives.
    ExtensionTable table;
};

} // namespace

// Deletes the records without running their finalizers.
ExtensionTable::~ExtensionTable() = default;

ExtensionTable* ExtensionTable::of(coreplayer::CTGlobals* globals)
{
    if (!globals)
        return nullptr;
    if (ExtensionTable* table = existing(globals))
        return table;
    auto holder = std::make_unique<TableHolder>();
    // Taken before the holder is moved away. The move hands over ownership but leaves the object
    // where it is, so the pointer still holds after adopt.
    ExtensionTable* table = &holder->table;
    globals->asyncManager().adopt(std::move(holder));
    return table;
}

// Nothing caches the table: each call walks the registry, which also holds objects of other kinds,
// and the dynamic_cast picks out the holder.
ExtensionTable* ExtensionTable::existing(coreplayer::CTGlobals* globals)
{
    if (!globals)
        return nullptr;
    coreplayer::ASyncManager::Iterator objects(globals->asyncManager(), nullptr);
    while (coreplayer::ASyncObject* object = objects.next()) {
        if (auto* holder = dynamic_cast<TableHolder*>(object))
            return &holder->table;
    }
    return nullptr;
}

ExtensionRecord* ExtensionTable::add(const std::string& id, const std::string& directory, bool appDeployed,
                                     const std::string& nativeLibrary, const std::string& initializerName,
                                     const std::string& finalizerName)
{
    // A repeated id leaves the first record untouched, its state and data included.
    if (m_records.count(id))
        return nullptr;
    auto record = std::make_unique<StaticExtensionRecord>(id, directory, appDeployed, nativeLibrary, initializerName,
                                                          finalizerName, hidesSymbols());
    // The map owns the record through a pointer, so this address stays valid as further extensions
    // are added.
    ExtensionRecord* made = record.get();
    m_records.emplace(id, std::move(record));
    return made;
}

ExtensionRecord* ExtensionTable::find(const std::string& id) const
{
    auto it = m_records.find(id);
    return it == m_records.end() ? nullptr : it->second.get();
}

void ExtensionTable::setHidesSymbols(bool hides)
{
    // Tests whether an answer was given, not what it was: after false, a later true is ignored.
    if (!m_hidesSymbols)
        m_hidesSymbols = hides;
}

} // namespace services

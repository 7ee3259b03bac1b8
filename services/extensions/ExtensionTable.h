#pragma once
// The loaded native extensions of the process: one record per extension id,
// held by the player's process globals from the first registration until
// they go (the globals' registry of asynchronous objects keeps the table:
// it deletes what it adopted when the globals go). The native code of every extension is compiled into the
// program; a record finds its initializer and finalizer by name in the
// program's symbol table (ExtensionSymbols.h), never in bundle code.
//
// Main thread only.

#include "services/extensions/ExtensionCApi.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace coreplayer {
class CTGlobals;
}

namespace services {

// One loaded extension. State 0 until its initializer ran, then 1.
class ExtensionRecord {
public:
    ExtensionRecord(std::string id, std::string directory, bool appDeployed, std::string nativeLibrary,
                    std::string initializerName, std::string finalizerName, bool hidesSymbols);
    virtual ~ExtensionRecord() = default;
    ExtensionRecord(const ExtensionRecord&) = delete;
    ExtensionRecord& operator=(const ExtensionRecord&) = delete;

    // Calls the context initializer, when the extension gave one, with the
    // context type (NUL-terminated UTF-8); otherwise leaves the presets.
    void createContext(const std::string& contextType, ZREContext context, uint32_t* count, const ZREFunctionEntry** entries);
    // Calls the context finalizer, when the extension gave one.
    void finalizeContext(ZREContext context);
    // Runs the extension initializer once (also when it has none) and moves to state 1.
    void ensureInitialized();
    // Runs the initializer when it is found (one system log line when a
    // named one is not); true in every case.
    bool initialize();
    // Runs the finalizer when it is found; true in every case. Nothing in
    // the runtime calls it.
    bool finalize();

    const std::string& id() const { return m_id; }
    const std::string& directory() const { return m_directory; }
    bool appDeployed() const { return m_appDeployed; }
    const std::string& nativeLibrary() const { return m_nativeLibrary; }
    const std::string& initializerName() const { return m_initializerName; }
    const std::string& finalizerName() const { return m_finalizerName; }
    int state() const { return m_state; }
    void* extensionData() const { return m_extensionData; }
    bool hasContextInitializer() const { return m_contextInitializer != nullptr; }

protected:
    // The platform's lookup of the entry points (null: none).
    virtual ZREExtensionInitializer findInitializer() = 0;
    virtual ZREExtensionFinalizer findFinalizer() = 0;
    // The symbol an entry point is looked up under: the name, or with
    // hidden symbols "<id>_<name>"; empty for an empty name.
    std::string symbolName(const std::string& name) const;

private:
    std::string m_id;
    std::string m_directory;
    bool m_appDeployed;
    std::string m_nativeLibrary;
    std::string m_initializerName;
    std::string m_finalizerName;
    bool m_hidesSymbols;
    int m_state = 0;
    void* m_extensionData = nullptr;
    ZREContextInitializer m_contextInitializer = nullptr;
    ZREContextFinalizer m_contextFinalizer = nullptr;
};

// A record whose entry points come from the program's symbol table.
class StaticExtensionRecord final : public ExtensionRecord {
public:
    using ExtensionRecord::ExtensionRecord;

protected:
    ZREExtensionInitializer findInitializer() override;
    ZREExtensionFinalizer findFinalizer() override;
};

class ExtensionTable {
public:
    ExtensionTable() = default;
    ~ExtensionTable();
    ExtensionTable(const ExtensionTable&) = delete;
    ExtensionTable& operator=(const ExtensionTable&) = delete;

    // The globals' table, made on first use; null without globals.
    static ExtensionTable* of(coreplayer::CTGlobals* globals);
    // The globals' table when one was made, else null.
    static ExtensionTable* existing(coreplayer::CTGlobals* globals);

    // A new record (state 0), or null when the id is already registered:
    // the first registration of an id wins.
    ExtensionRecord* add(const std::string& id, const std::string& directory, bool appDeployed,
                         const std::string& nativeLibrary, const std::string& initializerName,
                         const std::string& finalizerName);
    ExtensionRecord* find(const std::string& id) const;
    size_t size() const { return m_records.size(); }

    // The bundle's "CTHideQneSymbols": the first answer given is kept for
    // the life of the table; false until one is given.
    void setHidesSymbols(bool hides);
    bool hidesSymbols() const { return m_hidesSymbols.value_or(false); }

private:
    std::map<std::string, std::unique_ptr<ExtensionRecord>> m_records;
    std::optional<bool> m_hidesSymbols;
};

} // namespace services

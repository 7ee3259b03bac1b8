#include "services/telemetry/script/ScriptCommandHandlers.h"

#include "gc/roots/GCRoot.h"
#include "player/vm/telemetry/QuietScript.h"
#include "player/vm/telemetry/ScriptAmf3.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "services/telemetry/amf3/Amf3Array.h"
#include "services/telemetry/connection/Telemetry.h"
#include "services/telemetry/player/PlayerTelemetry.h"
#include "vm/core/strings/StringUtf8Text.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/OxmCore.h"

namespace services::telemetry {

namespace {

// The code and message of a thrown value: an Error's errorID and message,
// else 0 and the value's text.
void describeThrown(qorex::Atom thrown, coreplayer::PlayerToplevel* toplevel, int32_t& code, std::string& message)
{
    qorex::OxmCore* core = toplevel->core();
    code = 0;
    message.clear();
    coreplayer::quietly(core, [&] {
        if (qorex::isObjectAtom(thrown)) {
            qorex::CoreStrings& strings = core->strings();
            const qorex::Atom id = toplevel->getPublicProperty(thrown, strings.internConstantString("errorID"));
            const qorex::Atom text = toplevel->getPublicProperty(thrown, strings.internConstantString("message"));
            code = int32_t(core->atomToNumber(id));
            message = utf8Text(core->atomToString(text));
        } else {
            message = utf8Text(core->atomToString(thrown));
        }
    });
}

} // namespace

ScriptCommandHandlers::~ScriptCommandHandlers()
{
    for (auto& [name, entry] : m_entries)
        m_telemetry.unregisterCommand(name);
}

const void* ScriptCommandHandlers::realmOf(const std::string& name) const
{
    auto found = m_entries.find(name);
    return found == m_entries.end() ? nullptr : found->second->realm;
}

bool ScriptCommandHandlers::add(const std::string& name, qorex::OxmObject* function,
    coreplayer::PlayerToplevel* toplevel, const void* realm)
{
    if (has(name))
        return false;
    auto entry = std::make_unique<Entry>();
    entry->function = function;
    entry->toplevel = toplevel;
    entry->realm = realm;
    entry->root = std::make_unique<KKgc::GCRoot>(toplevel->core()->gc(), &entry->function, 2 * sizeof(void*));
    m_entries.emplace(name, std::move(entry));
    // The connection's table may hold the name already (a built-in one
    // cannot be registered from script); the handler is ours either way.
    m_telemetry.registerCommand(name, this);
    return true;
}

void ScriptCommandHandlers::remove(const std::string& name)
{
    if (m_entries.erase(name))
        m_telemetry.unregisterCommand(name);
}

bool ScriptCommandHandlers::handleCommand(const TelemetryCommand& command)
{
    const std::optional<std::string>& method = command.request->method();
    if (!method)
        return false;
    auto found = m_entries.find(*method);
    if (found == m_entries.end())
        return false;
    if (m_player.handleCommand(command))
        return true;
    // Held while the handler runs: it may unregister itself.
    qorex::OxmObject* function = found->second->function;
    coreplayer::PlayerToplevel* toplevel = found->second->toplevel;
    KKgc::GCRoot hold(toplevel->core()->gc(), &function, sizeof function);
    qorex::OxmCore* core = toplevel->core();

    qorex::Atom params = qorex::kNullObjectAtom;
    if (Amf3Array* array = command.request->params())
        params = coreplayer::fromAmf(Amf3Value::object(array), toplevel);
    qorex::Atom result = qorex::kUndefinedAtom;
    qorex::Atom thrown = qorex::kUndefinedAtom;
    bool threw = false;
    {
        qorex::ExceptionFrame frame(core);
        try {
            qorex::Atom argv[2] = {qorex::kNullObjectAtom, params};
            result = function->call(1, argv);
        } catch (const qorex::ScriptException&) {
            frame.beginCatch();
            threw = true;
            if (qorex::Exception* e = core->errors().pendingException())
                thrown = e->atom();
            core->errors().clearPendingException();
        }
    }
    if (threw) {
        int32_t code = 0;
        std::string message;
        describeThrown(thrown, toplevel, code, message);
        command.answerError(code, message.c_str());
        return true;
    }
    coreplayer::ToAmfTable table(toplevel);
    TelemetryResponse response(command.request->id(), TelemetryResponse::ValueResult {coreplayer::toAmf(result, table)});
    command.answer(response);
    return true;
}

} // namespace services::telemetry

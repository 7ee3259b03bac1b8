#include "services/telemetry/script/TelemetryClass.h"

#include "player/core/security/SecurityContext.h"
#include "player/vm/caller/CallerContext.h"
#include "player/vm/telemetry/ScriptAmf3.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "services/telemetry/connection/Telemetry.h"
#include "services/telemetry/player/PlayerTelemetry.h"
#include "services/telemetry/sampler/TelemetrySampler.h"
#include "vm/core/strings/StringUtf8Text.h"
#include "services/telemetry/script/TelemetryScriptHost.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

#include <cmath>
#include <limits>
#include <string>

namespace qorex {

namespace {

using services::telemetry::TelemetrySampler;
using services::telemetry::TelemetryScriptHost;

constexpr const char* kCustomMetricTime = ".tlm.custom.metric.time";

coreplayer::PlayerToplevel* topOf(ClassClosure* cls) { return static_cast<coreplayer::PlayerToplevel*>(cls->toplevel()); }

TelemetryScriptHost* hostOf(ClassClosure* cls) { return TelemetryScriptHost::of(cls->toplevel()->core()); }

// The names script code may not use: none, or the runtime's own.
bool isReservedName(String* name) { return !name || (name->length() > 0 && name->codeUnitAt(0) == u'.'); }

// The host when a metric may be sent now (connected, custom metrics
// started), the name checked last; null when nothing is to be sent.
TelemetryScriptHost* senderOf(ClassClosure* cls, String* name)
{
    TelemetryScriptHost* host = hostOf(cls);
    if (!host || !host->telemetry().isConnected() || !host->player().customMetricsStarted())
        return nullptr;
    if (isReservedName(name))
        cls->toplevel()->throwArgumentError(kInvalidParameter);
    return host;
}

// The realm that owns a handler registered by the running code.
const void* callerRealm(coreplayer::PlayerToplevel* top)
{
    coreplayer::SecurityContext* context = coreplayer::callerSecurityContext(top);
    if (!context)
        return nullptr;
    if (const void* realm = context->getSecurityDomain())
        return realm;
    return context;
}

// A Number as the connection's unsigned 64-bit microseconds.
uint64_t microsecondsOf(double value)
{
    if (!(value > 0))
        return 0;
    if (value >= 18446744073709551616.0)
        return std::numeric_limits<uint64_t>::max();
    return uint64_t(value);
}

} // namespace

TelemetryClass::TelemetryClass(DispatchTable* cvtable) : ClassClosure(cvtable) { }
TelemetryClass::TelemetryClass(DispatchTable* cvtable, CreateInstanceProc createInstance)
    : ClassClosure(cvtable, createInstance)
{
}
TelemetryClass::~TelemetryClass() = default;

double TelemetryClass::get_spanMarker()
{
    TelemetryScriptHost* host = hostOf(this);
    if (!host || !host->telemetry().isConnected())
        return 0;
    return double(host->telemetry().now());
}

bool TelemetryClass::get_connected()
{
    TelemetryScriptHost* host = hostOf(this);
    return host && host->transport().isConnected();
}

void TelemetryClass::sendMetric(String* name, Atom value)
{
    TelemetryScriptHost* host = senderOf(this, name);
    if (!host)
        return;
    const std::string label = utf8Text(name);
    host->telemetry().writeTime(kCustomMetricTime);
    // The value is converted only for a name the tool takes.
    if (!host->telemetry().isMetricEnabled(label))
        return;
    coreplayer::ToAmfTable table(topOf(this));
    host->telemetry().writeVariant(label.c_str(), coreplayer::toAmf(value, table), true);
}

void TelemetryClass::sendSpanMetric(String* name, double start, Atom value)
{
    TelemetryScriptHost* host = senderOf(this, name);
    if (!host)
        return;
    const std::string label = utf8Text(name);
    const uint64_t from = microsecondsOf(start);
    if (isNullOrUndefinedAtom(value)) {
        host->telemetry().writeSpan(label.c_str(), from, false, true);
    } else if (host->telemetry().isMetricEnabled(label)) {
        coreplayer::ToAmfTable table(topOf(this));
        host->telemetry().writeSpanVariant(label.c_str(), from, coreplayer::toAmf(value, table), false, true);
    }
    // The depth the span ended at, when the core traces allocations.
    if (TelemetrySampler* sampler = TelemetrySampler::of(toplevel()->core()); sampler && host->telemetry().isConnected())
        host->telemetry().writeUint(".sampler.calldepth", sampler->callDepth());
}

bool TelemetryClass::registerCommandHandler(String* name, OxmObject* handler)
{
    if (!handler)
        return false;
    TelemetryScriptHost* host = hostOf(this);
    if (!host)
        return false;
    if (isReservedName(name))
        toplevel()->throwArgumentError(kInvalidParameter);
    coreplayer::PlayerToplevel* top = topOf(this);
    return host->handlers().add(utf8Text(name), handler, top, callerRealm(top));
}

bool TelemetryClass::unregisterCommandHandler(String* name)
{
    TelemetryScriptHost* host = hostOf(this);
    if (!name || !host)
        return true;
    const std::string label = utf8Text(name);
    if (!host->handlers().has(label))
        return true;
    if (host->handlers().realmOf(label) != callerRealm(topOf(this)))
        return false;
    host->handlers().remove(label);
    return true;
}

} // namespace qorex

#pragma once
// zolvo.profiler::Telemetry: the statics through which script code sends
// metrics and spans of its own and answers commands of its own, over what
// the calling core has attached (TelemetryScriptHost.h).
//
// The checks run in a fixed order, so that without telemetry an invalid
// name goes unnoticed: the senders do nothing without the player's metrics,
// while the connection is down or before the movie asked for detailed
// metrics, and only then refuse a null name or one beginning with "."
// (ArgumentError 2004). A name from script is always dynamic to the
// connection's filter.

#include "vm/core/atoms/Atom.h"
#include "vm/core/classes/ClassClosure.h"

namespace qorex {

class String;

class TelemetryClass final : public ClassClosure {
public:
    explicit TelemetryClass(DispatchTable* cvtable);
    TelemetryClass(DispatchTable* cvtable, CreateInstanceProc createInstance);
    ~TelemetryClass() override;

    // ---- Natives ----
    // 0 without a live connection: else its now(), microseconds since it
    // started (the connection counts as started before its socket does).
    double get_spanMarker();
    // The transport's own flag: true only once the socket connected.
    bool get_connected();
    // ".tlm.custom.metric.time", then the value under 'name'.
    void sendMetric(String* name, Atom value);
    // A span from 'start' (a spanMarker reading) to now, with the value
    // unless it is null or undefined; dropped below the span threshold.
    void sendSpanMetric(String* name, double start, Atom value);
    // False for a null handler, without telemetry or for a name that has a
    // handler already; the name is checked after the first two.
    bool registerCommandHandler(String* name, OxmObject* handler);
    // True for a null name, without telemetry or when nothing is
    // registered; false when code of another security realm registered it.
    bool unregisterCommandHandler(String* name);
};

} // namespace qorex

/*
 * Encodes named values, spans and times as AMF3 records into an output buffer, and feeds incoming
 * bytes to the command registry. Public writers go through writeRecord, which takes the lock,
 * checks the connection and the filter, and lets one record at a time reach the output. Everything
 * tied to one link lives in Stream, which start() creates and destroys. Because sending or
 * handling a command can report a lost link while Stream is in use, m_writing and m_busy postpone
 * the stop until stopIfPending finds both clear.
 */
#include "services/telemetry/connection/Telemetry.h"

#include "services/telemetry/amf3/Amf3ByteArray.h"
#include "services/telemetry/amf3/Amf3Kinds.h"
#include "services/telemetry/amf3/Amf3Object.h"
#include "services/telemetry/amf3/Amf3Traits.h"
#include "services/telemetry/amf3/Amf3Writer.h"

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace services::telemetry {

namespace {

// The names here and in the three functions below follow the order in which Record writes: the
// name first, then what the members callable emits. Record keeps a reference to the traits, which
// their static lifetime allows.
const Amf3Traits& valueTraits()
{
    static const Amf3StaticTraits traits(".value", {"name", "value"});
    return traits;
}

const Amf3Traits& spanTraits()
{
    static const Amf3StaticTraits traits(".span", {"name", "span", "delta"});
    return traits;
}

const Amf3Traits& timeTraits()
{
    static const Amf3StaticTraits traits(".time", {"name", "delta"});
    return traits;
}

const Amf3Traits& spanValueTraits()
{
    static const Amf3StaticTraits traits(".spanValue", {"name", "span", "delta", "value"});
    return traits;
}

// A record of one of the four classes: the name, then what 'members'
// writes (the class's other members in order).
template<typename Members>
class Record final : public Amf3RecordObject {
public:
    Record(const Amf3Traits& traits, const char* name, Members members)
        : m_traits(traits)
        , m_name(name)
        , m_members(std::move(members))
    {
    }
    const Amf3Traits* traits() const override { return &m_traits; }
    void writeSealedMembers(Amf3Writer& writer) override
    {
        writer.writeString(m_name);
        m_members(writer);
    }

private:
    const Amf3Traits& m_traits;
    const char* m_name;
    Members m_members;
};

template<typename Members>
void writeRecordObject(Amf3Writer& writer, const Amf3Traits& traits, const char* name, Members&& members)
{
    // Decaying the type makes the record own a copy of the callable even when an lvalue is passed.
    // The record lives on the stack, so writeObject must be done with it on return.
    Record<std::decay_t<Members>> record(traits, name, std::forward<Members>(members));
    writer.writeObject(&record);
}

// The open spans of the VM core's sink, per thread: each with its
// connection, so that two players on one thread keep theirs apart.
thread_local std::vector<std::pair<const Telemetry*, uint64_t>> t_openSpans;

} // namespace

// Member order matters: the context takes the addresses of the tables and registry, and both
// buffers take the context's address. Destruction runs in reverse, so the buffers go before what
// they point to.
struct Telemetry::Stream {
    Stream(Telemetry& owner)
        : context(&writerTables, &readerTables, &registry)
        , output(&context, &owner)
        , input(&context, &owner)
    {
        // The class has to be known before the first input is decoded, or processCommands would
        // not get TelemetryRequest objects to dispatch.
        registerRequestClass(registry);
    }

    Amf3WriterTables writerTables;
    Amf3ReaderTables readerTables;
    Amf3ClassRegistry registry;
    Amf3Context context;
    TelemetryOutputBuffer output;
    TelemetryInputBuffer input;
    MetricFilter filter;
};

// Only prepares the object: the built-in names are claimed first, and no link is opened until
// start(true).
Telemetry::Telemetry(TelemetryTransport& transport, const TelemetryClock& clock)
    : m_transport(transport)
    , m_clock(clock)
{
    m_builtins.registerAll(m_commands);
    m_transport.setListener(this);
}

Telemetry::~Telemetry()
{
    // The listener is detached before the final stop, so that closing the link does not call back
    // into an object being destroyed.
    m_transport.setListener(nullptr);
    start(false);
}

uint64_t Telemetry::now() const
{
    return m_clock.monotonicMicroseconds() - m_timeBase;
}

// Any current connection is torn down first, so start(true) on a live connection is a restart. The
// lock is recursive because flush(), the writers and the nested start(false) take it again.
void Telemetry::start(bool reconnect)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_connected) {
        // Held records are sent while the link is still open; after close() and the reset they
        // would be lost with the stream.
        flush();
        m_transport.close();
        m_connected = false;
        m_stream.reset();
        m_writing = false;
    }
    if (!reconnect)
        return;
    // A stop requested for the previous link must not end the new one.
    m_stopPending = false;
    m_stream = std::make_unique<Stream>(*this);
    m_timeBase = m_clock.monotonicMicroseconds();
    m_spanThreshold = kDefaultSpanThreshold;
    m_lastRecordTime = 0;
    m_lastFlushTime = m_clock.wallMilliseconds();
    m_writing = false;
    // Set before connect() because start(false) tears down only a connected object; on failure
    // that nested call closes the transport and frees the stream just made.
    m_connected = true;
    if (!m_transport.connect()) {
        start(false);
        return;
    }
    // The preamble uses the ordinary writers, so if the link drops after one of these records, the
    // remaining calls do nothing.
    writeString(".tlm.version", kProtocolVersion);
    writeDouble(".tlm.meta", 0);
    writeDouble(".tlm.date", double(m_clock.wallMilliseconds()));
}

// Needs a live stream, so callers check m_connected first. While the filter's generation is 0
// every name passes without a lookup.
bool Telemetry::passes(const char* name, bool dynamicName)
{
    MetricFilter& filter = m_stream->filter;
    if (filter.generation() == 0)
        return true;
    return dynamicName ? filter.isEnabled(name) : filter.isEnabledCached(name);
}

template<typename Write>
void Telemetry::writeRecord(const char* name, bool dynamicName, Write&& write)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // The recursive lock keeps other threads out but lets the same thread back in, so m_writing is
    // what stops a record from being started inside another.
    if (!m_connected || m_writing)
        return;
    m_writing = true;
    if (passes(name, dynamicName))
        write(m_stream->output);
    m_writing = false;
    // A link lost during the write could only set the pending flag; the stop happens here, once
    // the output is no longer in use.
    stopIfPending();
}

// Only marks the stop and tries it. With nothing under way it happens at once; otherwise the
// operation in progress performs it as it ends.
void Telemetry::onDisconnected()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_stopPending = true;
    stopIfPending();
}

void Telemetry::stopIfPending()
{
    if (!m_stopPending || m_writing || m_busy)
        return;
    // Cleared before stop(), whose flush can come back here through sendHeld; a flag still set
    // would start the stop again.
    m_stopPending = false;
    stop();
}

void Telemetry::writeBool(const char* name, bool value)
{
    writeRecord(name, false, [&](Amf3Writer& out) {
        writeRecordObject(out, valueTraits(), name, [value](Amf3Writer& w) { w.writeBool(value); });
    });
}

void Telemetry::writeUint(const char* name, uint32_t value)
{
    writeRecord(name, false, [&](Amf3Writer& out) {
        writeRecordObject(out, valueTraits(), name, [value](Amf3Writer& w) { w.writeUint(value); });
    });
}

void Telemetry::writeInt(const char* name, int32_t value)
{
    writeRecord(name, false, [&](Amf3Writer& out) {
        writeRecordObject(out, valueTraits(), name, [value](Amf3Writer& w) { w.writeInt(value); });
    });
}

void Telemetry::writeDouble(const char* name, double value)
{
    writeRecord(name, false, [&](Amf3Writer& out) {
        writeRecordObject(out, valueTraits(), name, [value](Amf3Writer& w) { w.writeDouble(value); });
    });
}

// The text is encoded before the call returns, so it need not outlive it; the same holds for
// values passed by reference to the other writers.
void Telemetry::writeString(const char* name, const char* text, bool dynamicName)
{
    writeRecord(name, dynamicName, [&](Amf3Writer& out) {
        writeRecordObject(out, valueTraits(), name, [text](Amf3Writer& w) { w.writeString(text); });
    });
}

void Telemetry::writeUint64(const char* name, uint64_t value)
{
    writeRecord(name, false, [&](Amf3Writer& out) {
        writeRecordObject(out, valueTraits(), name, [value](Amf3Writer& w) { w.writeUint64(value); });
    });
}

void Telemetry::writeInt64(const char* name, int64_t value)
{
    writeRecord(name, false, [&](Amf3Writer& out) {
        writeRecordObject(out, valueTraits(), name, [value](Amf3Writer& w) { w.writeInt64(value); });
    });
}

void Telemetry::writeBytes(const char* name, const uint8_t* bytes, uint32_t length)
{
    writeRecord(name, false, [&](Amf3Writer& out) {
        // Allocated inside the callback, so a record that is dropped or filtered out costs no
        // copy. The reference taken here keeps the array alive through the encoding and is given
        // back afterwards.
        auto* array = new Amf3ByteArray(bytes, length);
        array->retain();
        writeRecordObject(out, valueTraits(), name, [array](Amf3Writer& w) { w.writeByteArray(array); });
        array->release();
    });
}

void Telemetry::writeUintArray(const char* name, const uint32_t* values, uint32_t count)
{
    writeRecord(name, false, [&](Amf3Writer& out) {
        auto* vector = new Amf3UintVector(values, count);
        vector->retain();
        writeRecordObject(out, valueTraits(), name, [vector](Amf3Writer& w) { w.writeUintVector(vector); });
        vector->release();
    });
}

void Telemetry::writeMetric(const char* name, Amf3Object& record, bool dynamicName)
{
    writeRecord(name, dynamicName, [&](Amf3Writer& out) {
        writeRecordObject(out, valueTraits(), name, [&record](Amf3Writer& w) { w.writeObject(&record); });
    });
}

void Telemetry::writeVariant(const char* name, const Amf3Value& value, bool dynamicName)
{
    writeRecord(name, dynamicName, [&](Amf3Writer& out) {
        writeRecordObject(out, valueTraits(), name, [&value](Amf3Writer& w) { w.writeValue(value); });
    });
}

// The end time is read under the lock, which keeps it in step with m_lastRecordTime, and includes
// any wait for that lock. With a threshold of 5, a last record at 100 and a start at 110, ending
// at 113 gives a duration of 3 and no record; ending at 118 gives duration 8 and delta 18, and 118
// becomes the last record time.
template<typename WriteValue>
void Telemetry::writeSpanRecord(const char* name, uint64_t start, bool force, bool dynamicName, WriteValue&& value)
{
    writeRecord(name, dynamicName, [&](Amf3Writer& out) {
        const uint64_t t = now();
        const uint64_t duration = t - start;
        // A duration equal to the threshold is sent. A skipped span leaves m_lastRecordTime alone,
        // so the next delta also covers the skipped stretch.
        if (!force && duration < m_spanThreshold && (duration >> 32) == 0)
            return;
        const uint64_t delta = t - m_lastRecordTime;
        m_lastRecordTime = t;
        // Duration, delta and the optional value match the "span", "delta" and "value" names of
        // the traits chosen below.
        const auto members = [&](Amf3Writer& w) {
            w.writeUint64(duration);
            w.writeUint64(delta);
            value(w);
        };
        writeRecordObject(out, value ? spanValueTraits() : spanTraits(), name, members);
    });
}

namespace {

// No value: a ".span" record.
struct NoValue {
    // Being false selects the three-member class, and the empty call operator then adds no fourth
    // value.
    explicit operator bool() const { return false; }
    void operator()(Amf3Writer&) const { }
};

// Wraps the callable that writes a span's value; converting to true selects ".spanValue", whose
// fourth member the call fills.
template<typename F>
struct WithValue {
    F write;
    explicit operator bool() const { return true; }
    void operator()(Amf3Writer& w) const { write(w); }
};
// C++17 does not deduce template arguments for an aggregate by itself; this guide allows WithValue
// {lambda} in the writers below.
template<typename F>
WithValue(F) -> WithValue<F>;

} // namespace

void Telemetry::writeSpan(const char* name, uint64_t start, bool force, bool dynamicName)
{
    writeSpanRecord(name, start, force, dynamicName, NoValue {});
}

void Telemetry::writeSpanObject(const char* name, uint64_t start, Amf3Object& record, bool force, bool dynamicName)
{
    writeSpanRecord(name, start, force, dynamicName, WithValue {[&record](Amf3Writer& w) { w.writeObject(&record); }});
}

void Telemetry::writeSpanVariant(const char* name, uint64_t start, const Amf3Value& value, bool force, bool dynamicName)
{
    writeSpanRecord(name, start, force, dynamicName, WithValue {[&value](Amf3Writer& w) { w.writeValue(value); }});
}

void Telemetry::writeSpanUint(const char* name, uint64_t start, uint32_t value, bool force, bool dynamicName)
{
    writeSpanRecord(name, start, force, dynamicName, WithValue {[value](Amf3Writer& w) { w.writeUint(value); }});
}

void Telemetry::writeSpanInt(const char* name, uint64_t start, int32_t value, bool force, bool dynamicName)
{
    writeSpanRecord(name, start, force, dynamicName, WithValue {[value](Amf3Writer& w) { w.writeInt(value); }});
}

void Telemetry::writeSpanString(const char* name, uint64_t start, const char* text, bool force, bool dynamicName)
{
    writeSpanRecord(name, start, force, dynamicName, WithValue {[text](Amf3Writer& w) { w.writeString(text); }});
}

// Shares m_lastRecordTime with the span records, so a delta counts from the latest span or time
// record; plain value records do not move it.
void Telemetry::writeTime(const char* name)
{
    writeRecord(name, false, [&](Amf3Writer& out) {
        const uint64_t t = now();
        const uint64_t delta = t - m_lastRecordTime;
        m_lastRecordTime = t;
        writeRecordObject(out, timeTraits(), name, [delta](Amf3Writer& w) { w.writeUint64(delta); });
    });
}

void Telemetry::tick()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_connected)
        return;
    processCommands();
    // A command or a lost link may have stopped the connection and freed the stream, so this is
    // checked again before the output is touched.
    if (!m_connected)
        return;
    const TelemetryOutputBuffer& output = m_stream->output;
    // With a requested length of 256, 40 held bytes go out on this tick; with 257 they wait until
    // 1000 ms have passed since the last flush.
    const bool smallBlock = output.used() > 0 && output.requestedLength() <= kSmallBufferLength;
    if (!smallBlock && m_clock.wallMilliseconds() - m_lastFlushTime < kFlushIntervalMs)
        return;
    // The filter is asked before the transmit time is taken, so a disabled metric leaves the
    // transport's figure untouched. The record is written before the flush and so can leave with
    // it.
    if (passes(".tlm.txtime", false)) {
        if (const uint64_t spent = m_transport.takeTransmitTime())
            writeUint64(".tlm.txtime", spent);
    }
    flush();
}

void Telemetry::sendHeld()
{
    TelemetryOutputBuffer& output = m_stream->output;
    if (!output.used())
        return;
    // Marking the output as busy drops records attempted during the send and delays a stop that
    // would free the buffer. The earlier value is restored, not cleared, so a flush made inside a
    // record does not lift that record's own guard.
    const bool wasWriting = m_writing;
    m_writing = true;
    output.flush();
    m_writing = wasWriting;
    stopIfPending();
}

void Telemetry::flush()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_connected)
        return;
    sendHeld();
    // sendHeld may have carried out a pending stop, in which case the transport is already closed.
    if (!m_connected)
        return;
    m_transport.flush();
    m_lastFlushTime = m_clock.wallMilliseconds();
}

// Takes no lock of its own: the output buffer calls it while a writer or a flush holds the lock.
void Telemetry::sendBytes(const uint8_t* bytes, size_t length)
{
    m_transport.send(bytes, length);
}

void Telemetry::onDataReceived(const uint8_t* bytes, size_t length)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_stream)
        return;
    // Appending can lead to onInputAvailable and so to processCommands, which uses the same
    // stream. A counter, not a flag, lets the two nest, and only the outermost one permits the
    // stop.
    ++m_busy;
    m_stream->input.append(bytes, length);
    --m_busy;
    stopIfPending();
}

// Runs from tick() and also when the input buffer announces data, so it may be entered with m_busy
// already raised.
void Telemetry::processCommands()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_connected)
        return;
    const uint64_t started = now();
    ++m_busy;
    TelemetryInputBuffer& input = m_stream->input;
    // A pending stop ends the loop between commands, leaving the rest unread, since the stream is
    // about to go.
    while (!m_stopPending && input.available() && !input.isBroken()) {
        Amf3Object* value = nullptr;
        if (!input.readCommand(value))
            break;
        // Objects of other classes are released without an answer. The connection passes itself as
        // responder, so answers return through sendResponse.
        if (auto* request = dynamic_cast<TelemetryRequest*>(value))
            m_commands.dispatchCommand({request, this});
        value->release();
    }
    --m_busy;
    // Not forced, so a pass shorter than the span threshold leaves no record.
    writeSpan(".tlm.commandtime", started);
    stopIfPending();
}

// Follows the same guard as writeRecord but skips the metric filter, and writes the response as a
// top-level object without a record name around it.
void Telemetry::sendResponse(TelemetryResponse& response)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_connected || m_writing)
        return;
    m_writing = true;
    m_stream->output.writeObject(&response);
    m_writing = false;
    stopIfPending();
}

bool Telemetry::registerCommand(std::string_view name, TelemetryCommandHandler* handler)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_commands.registerCommand(name, handler);
}

void Telemetry::unregisterCommand(std::string_view name)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_commands.unregisterCommand(name);
}

// The transport's share is reported separately and is also part of the total. With no stream, 1000
// transport bytes and 6 commands, the result is 1000 + 84 + 284 = 1368.
uint32_t Telemetry::memoryUsed(uint32_t& transportBytes)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    transportBytes = m_transport.memoryUsed();
    uint32_t total = transportBytes + 14 * m_commands.count() + 284;
    if (m_stream) {
        total += m_stream->input.capacity() + m_stream->output.capacity() + uint32_t(m_stream->filter.memoryUsed())
            + m_stream->writerTables.memoryUsed() + m_stream->readerTables.memoryUsed();
    }
    return total;
}

uint32_t Telemetry::getBufferLength()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_connected ? m_stream->output.capacity() : 0;
}

// The length is applied to the current stream's output, so a call made while disconnected has no
// effect and is not remembered.
void Telemetry::setBufferLength(uint32_t length)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_connected)
        m_stream->output.setLength(length);
}

// The filter belongs to the stream, so these settings end with the connection.
void Telemetry::enableMetric(std::string_view name, bool enabled)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_connected)
        m_stream->filter.setEnabled(name, enabled);
}

bool Telemetry::isMetricEnabled(std::string_view name)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_connected)
        return false;
    // Mirrors passes(), but uses the uncached lookup because the name may be a temporary string.
    return m_stream->filter.generation() == 0 || m_stream->filter.isEnabled(name);
}

void Telemetry::writeText(const char* label, const char* text, int32_t length)
{
    // The text need not end in a zero byte. Null text or a length of zero or less gives an empty
    // string, whereas writeString passes null on.
    const std::string_view value(text ? text : "", text && length > 0 ? size_t(length) : 0);
    writeRecord(label, false, [&](Amf3Writer& out) {
        writeRecordObject(out, valueTraits(), label, [value](Amf3Writer& w) { w.writeString(value); });
    });
}

// The span is recorded even while disconnected, so that a later endSpan still finds its own entry.
// The label is not kept; the one given to endSpan names the record.
void Telemetry::beginSpan(const char* label)
{
    t_openSpans.emplace_back(this, now());
}

// Closes this connection's newest open span on the calling thread, so begin and end must nest and
// stay on one thread. With A opened at 10 and B at 20, ending A's span skips B's entry and uses
// 10. Without an open span nothing is written.
void Telemetry::endSpan(const char* label)
{
    for (auto open = t_openSpans.rbegin(); open != t_openSpans.rend(); ++open) {
        if (open->first != this)
            continue;
        const uint64_t start = open->second;
        // A reverse iterator's base() points one element past it, so advancing first gives the
        // forward iterator to this same entry. The start time was copied out beforehand because
        // erasing invalidates it.
        t_openSpans.erase(std::next(open).base());
        writeSpan(label, start);
        return;
    }
}

} // namespace services::telemetry

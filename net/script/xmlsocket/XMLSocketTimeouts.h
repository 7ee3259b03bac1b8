#pragma once
// The connect time-outs of legacy XML sockets: one record per connect not
// yet reported, in creation order, naming its object weakly. A success is
// reported at once; a failure only marks the record, and the sweep of the
// tick reports it once the deadline has passed (so a refused connect is
// heard at its time-out, never earlier); each connect reports at most once.

#include <cstdint>
#include <functional>
#include <list>

namespace legacy {
class ScriptObject;
struct ScriptObjectHandle;
}

namespace coreplayer {

// The time-out a connect waits, from the object's "timeout" member: absent
// (undefined), 20 s; else its integer as an unsigned number clamped to
// 250 ms .. 600 s, so that a negative one gives 600 s.
inline constexpr int64_t kDefaultXMLSocketTimeoutMs = 20000;
inline constexpr int64_t kShortestXMLSocketTimeoutMs = 250;
inline constexpr int64_t kLongestXMLSocketTimeoutMs = 600000;
int64_t clampXMLSocketTimeout(int32_t memberValue);

struct XMLSocketTimeout {
    int64_t deadlineMs = 0;
    bool failurePending = false;
    bool expired = false;
    legacy::ScriptObjectHandle* object = nullptr;
};

class XMLSocketTimeouts {
public:
    // Calls the object's "onConnect" with the result.
    using Report = std::function<void(legacy::ScriptObject& object, bool success)>;
    // What the sweep does to an object whose deadline passed before its
    // failure is reported: its pending policy question or stream end.
    using Expire = std::function<void(legacy::ScriptObject& object)>;

    XMLSocketTimeouts(Report report, Expire expire) : m_report(std::move(report)), m_expire(std::move(expire)) { }

    // A record for 'object' unless it has one; false when it had one.
    bool start(legacy::ScriptObject& object, int64_t nowMs, int64_t timeoutMs);
    // A connect's outcome: a success, or a failure once the deadline has
    // passed, is reported (and the record goes); an earlier failure waits.
    // Nothing without a record.
    void report(legacy::ScriptObject& object, bool success);
    // Drops the records of objects that went; past its deadline, a record
    // is expired and its failure reported.
    void sweep(int64_t nowMs);

    bool has(const legacy::ScriptObject& object);
    size_t size() const { return m_records.size(); }

private:
    std::list<XMLSocketTimeout>::iterator find(const legacy::ScriptObject& object);

    Report m_report;
    Expire m_expire;
    std::list<XMLSocketTimeout> m_records;
};

} // namespace coreplayer

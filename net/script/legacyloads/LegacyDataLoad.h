#pragma once
// The receiving end of a legacy data load: the bytes are only collected
// (the object's "_bytesLoaded" follows them, "_bytesTotal" the announced
// total), and at the end they become text that either goes to the object's
// "onData" (undefined when the load failed or brought nothing) or is decoded
// as URL-encoded variables into the timeline of a level or target path,
// which then hears its data clip event (a missing level above 0 is made
// for them). A failed variables load changes nothing. Collecting stops at kMaxBytes: the rest of the response is
// dropped and the end uses what was kept.

#include "legacy/objects/ScriptAtom.h"
#include "player/core/streams/LoadTarget.h"
#include "net/script/legacyloads/LoadReceiver.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace coreplayer {

class LegacyLoadObject;
class LegacyLoads;

class LegacyDataLoad final : public LoadReceiver {
public:
    static constexpr size_t kMaxBytes = size_t(1) << 30;

    // 'object' (retained while the load lives) for an object target, else null.
    LegacyDataLoad(LegacyLoads& loads, const LoadTarget& target, LegacyLoadObject* object);
    ~LegacyDataLoad() override;
    LegacyDataLoad(const LegacyDataLoad&) = delete;
    LegacyDataLoad& operator=(const LegacyDataLoad&) = delete;

    bool ended() const override { return m_ended; }
    const std::string& bytes() const { return m_bytes; }

    void streamData(const uint8_t* bytes, size_t length) override;
    void progress(int64_t loaded, int64_t total, bool final) override;
    void complete(int contentVersion) override { end(true, contentVersion); }
    void failed(int contentVersion) override { end(false, contentVersion); }

private:
    void end(bool success, int contentVersion);
    void deliverToObject(bool success, int contentVersion);
    void decodeVariables(int contentVersion);
    void setObjectNumber(const char* name, double value);

    LegacyLoads& m_loads;
    LoadTarget m_target;
    LegacyLoadObject* m_object;
    std::string m_bytes;
    bool m_full = false;
    bool m_ended = false;
};

} // namespace coreplayer

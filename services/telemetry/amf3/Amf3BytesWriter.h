#pragma once
// An Amf3Writer into a byte vector, each top-level value ending with the
// object table cleared, as on the telemetry connection.

#include "services/telemetry/amf3/Amf3Tables.h"
#include "services/telemetry/amf3/Amf3Writer.h"

#include <cstdint>
#include <vector>

namespace services::telemetry {

class Amf3BytesWriter : public Amf3Writer {
public:
    Amf3BytesWriter(Amf3Context* context, std::vector<uint8_t>& bytes) : Amf3Writer(context), m_bytes(bytes) { }

    void write(const void* data, size_t length) override
    {
        m_bytes.insert(m_bytes.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
    }
    void onValueEnd() override { context()->writerTables->clearObjects(); }

private:
    std::vector<uint8_t>& m_bytes;
};

} // namespace services::telemetry

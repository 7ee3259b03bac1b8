// Random receipts into the telemetry input ring: the first bytes choose
// where the rest is cut. Whatever the cuts, the ring reads the same
// commands and ends broken or not alike as when all came in one receipt.
// Never a crash, a leak or a hang; the ring never passes its cap.

#include "services/telemetry/amf3/Amf3Object.h"
#include "services/telemetry/amf3/Amf3Tables.h"
#include "services/telemetry/amf3/Amf3Traits.h"
#include "services/telemetry/buffers/TelemetryInputBuffer.h"
#include "services/telemetry/buffers/TelemetryOutputBuffer.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace services::telemetry;

namespace {

class Discard final : public TelemetryOutputSink {
public:
    void sendBytes(const uint8_t*, size_t length) override { sent += length; }
    size_t sent = 0;
};

// Reads the commands there are; each is written back out, as answers are.
class Commands final : public TelemetryInputListener {
public:
    explicit Commands(Amf3Context* context) : input(context, this), output(context, &sink) { }
    void onInputAvailable() override { drain(); }
    void drain()
    {
        Amf3Object* command = nullptr;
        while (!input.isBroken() && input.available() && input.readCommand(command)) {
            ++count;
            output.writeObject(command);
            command->release();
        }
    }
    TelemetryInputBuffer input;
    Discard sink;
    TelemetryOutputBuffer output;
    size_t count = 0;
};

struct Outcome {
    size_t commands;
    bool broken;
};

Outcome feed(const uint8_t* data, size_t size, const std::vector<size_t>& cuts)
{
    Amf3OwnedContext context;
    Commands commands(&context);
    size_t at = 0;
    for (size_t cut : cuts) {
        if (cut <= at || cut >= size)
            continue;
        commands.input.append(data + at, cut - at);
        commands.drain();
        at = cut;
    }
    commands.input.append(data + at, size - at);
    commands.drain();
    if (commands.input.capacity() > TelemetryInputBuffer::kMaxRingLength)
        std::abort();
    return {commands.count, commands.input.isBroken()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    // Byte 0: how many cuts; then one byte each, as fractions of the rest.
    const size_t cutCount = data[0] % 8;
    if (size < 1 + cutCount)
        return 0;
    const uint8_t* body = data + 1 + cutCount;
    const size_t length = size - 1 - cutCount;
    std::vector<size_t> cuts;
    for (size_t i = 0; i < cutCount; ++i)
        cuts.push_back(length * data[1 + i] / 256);
    std::sort(cuts.begin(), cuts.end());
    const Outcome whole = feed(body, length, {});
    const Outcome split = feed(body, length, cuts);
    if (whole.commands != split.commands || whole.broken != split.broken)
        std::abort();
    return 0;
}

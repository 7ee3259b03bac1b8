// A bundle's Info.plist text from outside through the application
// descriptor, read for the phone and the pad: it loads or gives an error
// with a message, never both. A loaded descriptor answers every accessor
// (the lines `qrishell --print-descriptor` shows), its render mode is "cpu"
// whenever its device list names the device, and every value of its
// dictionary converts by the value rules: a boolean to 0 or 1, an integer
// inside 32 bits to itself, anything else inside 32 bits.
#include "fuzz/support/FuzzCheck.h"
#include "shell/app/CTAppDescriptor.h"
#include "shell/app/DescriptorText.h"
#include "shell/app/RootContent.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using shell::CTAppDescriptor;
using Kind = shell::PropertyValue::Kind;

void checkValue(const shell::PropertyValue& value)
{
    const bool truth = CTAppDescriptor::boolValue(value);
    const int32_t number = CTAppDescriptor::intValue(value);
    switch (value.kind) {
    case Kind::Boolean:
        fuzz::fuzzCheck(truth == value.boolean && number == (value.boolean ? 1 : 0));
        break;
    case Kind::Integer:
        fuzz::fuzzCheck(truth == (value.integer != 0));
        if (value.integer >= INT32_MIN && value.integer <= INT32_MAX)
            fuzz::fuzzCheck(number == value.integer);
        else
            fuzz::fuzzCheck(number == (value.integer < 0 ? INT32_MIN : INT32_MAX));
        break;
    case Kind::Array:
    case Kind::Dictionary:
        fuzz::fuzzCheck(!truth && number == 0);
        break;
    default:
        break;
    }
    for (const shell::PropertyValue& item : value.items)
        checkValue(item);
    for (const shell::PropertyEntry& entry : value.entries)
        checkValue(entry.value);
}

void checkDescriptor(std::string_view text, const shell::DeviceIdentity& device)
{
    CTAppDescriptor descriptor;
    shell::PropertyListError error;
    const bool loaded = descriptor.loadText(text, "/bundles/Fuzz.app", "Fuzz", device, error);
    fuzz::fuzzCheck(loaded == error.message.empty());
    if (!loaded)
        return;
    const std::vector<std::string> lines = shell::descriptorLines(descriptor);
    fuzz::fuzzCheck(!lines.empty());
    for (const std::string& line : lines)
        fuzz::fuzzCheck(line.find(": ") != std::string::npos);
    if (const std::optional<std::string> devices = descriptor.forceRenderModeCPUDevices())
        if (CTAppDescriptor::deviceListMatches(*devices, device.machine))
            fuzz::fuzzCheck(descriptor.renderMode() == "cpu");
    fuzz::fuzzCheck(shell::namespaceVersionCode(descriptor.namespaceURI()) >= 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkDescriptor(text, shell::standInDevice(false));
    checkDescriptor(text, shell::standInDevice(true));
    shell::PropertyValue parsed;
    shell::PropertyListError error;
    if (shell::parsePropertyList(text, parsed, error) && parsed.kind == Kind::Dictionary)
        for (const shell::PropertyEntry& entry : parsed.entries)
            checkValue(entry.value);
    return 0;
}

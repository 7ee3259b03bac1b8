// The application's vibration extension ("com.mirel.Vibration"), compiled
// into the program: three functions, isSupported (always true),
// vibrateDevice (the system's vibration sound; its argument is ignored) and
// initNativeCode. Every entry point logs a line as it starts and one as it
// ends.

#include "platform/systemsound/SystemSoundService.h"
#include "services/extensions/ExtensionCApi.h"

#include <string>

namespace {

// The two log lines of one entry point.
class EntryLines {
public:
    explicit EntryLines(const char* name) : m_name(name) { platform::writeSystemLog(std::string("Entering ") + m_name + "()"); }
    ~EntryLines() { platform::writeSystemLog(std::string("Exiting ") + m_name + "()"); }
    EntryLines(const EntryLines&) = delete;
    EntryLines& operator=(const EntryLines&) = delete;

private:
    const char* m_name;
};

ZREObject IsSupported(ZREContext, void*, uint32_t, ZREObject[])
{
    EntryLines lines("IsSupported");
    ZREObject result = 0;
    ZRENewBool(1, &result);
    return result;
}

ZREObject VibrateDevice(ZREContext, void*, uint32_t, ZREObject[])
{
    EntryLines lines("VibrateDevice");
    platform::playSystemSound(platform::kVibrateSystemSound);
    return 0;
}

ZREObject InitNativeCode(ZREContext, void*, uint32_t, ZREObject[])
{
    EntryLines lines("InitNativeCode");
    return 0;
}

// Each context gets an array of its own, which stays the extension's: the
// runtime neither keeps nor frees it.
void ContextInitializer(void*, const uint8_t*, ZREContext, uint32_t* count, const ZREFunctionEntry** functions)
{
    EntryLines lines("ContextInitializer");
    auto* entries = new ZREFunctionEntry[3] {
        { reinterpret_cast<const uint8_t*>("isSupported"), nullptr, IsSupported },
        { reinterpret_cast<const uint8_t*>("vibrateDevice"), nullptr, VibrateDevice },
        { reinterpret_cast<const uint8_t*>("initNativeCode"), nullptr, InitNativeCode },
    };
    *count = 3;
    *functions = entries;
}

void ContextFinalizer(ZREContext)
{
    EntryLines lines("ContextFinalizer");
}

} // namespace

extern "C" void ExtInitializer(void** extensionData, ZREContextInitializer* contextInitializer, ZREContextFinalizer* contextFinalizer)
{
    EntryLines lines("ExtInitializer");
    *extensionData = nullptr;
    *contextInitializer = ContextInitializer;
    *contextFinalizer = ContextFinalizer;
}

// Never called by the runtime.
extern "C" void ExtFinalizer(void*)
{
    EntryLines lines("ExtFinalizer");
}

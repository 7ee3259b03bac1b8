#pragma once
// A test player whose globals have the vibration extension and the probe
// extension registered, and the script calls on ExtensionContext that the
// tests make: creation, `call`, dispose, through the bound class.

#include "tests/player/display/script/objects/DisplayWorld.h"
#include "tests/platform/systemsound/SystemLogRecorder.h"
#include "tests/services/extensions/ProbeExtension.h"

#include "platform/systemsound/SystemSoundService.h"
#include "services/extensions/ExtensionTable.h"

#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

namespace services::test {

inline constexpr const char* kVibrationId = "com.mirel.Vibration";
inline constexpr const char* kProbeId = "qx.test.Probe";

using ::platform::test::LogRecorder;

class ExtensionWorld {
public:
    explicit ExtensionWorld(coreplayer::test::DisplayWorld& world) : w(world)
    {
        probe() = ProbeState {};
        ExtensionTable* table = ExtensionTable::of(&w.player->globals());
        table->add(kVibrationId, "/bundle/META-INF/QRI/extensions/com.mirel.Vibration", false, "", "ExtInitializer", "ExtFinalizer");
        table->add(kProbeId, "file:///bundle/META-INF/QRI/extensions/qx.test.Probe/", true, "libprobe.a", "ProbeExtInit", "ProbeExtFini");
        cls = w.playerClass("zolvo.external.ExtensionContext")->atom();
    }

    qorex::Atom create(const char* id, qorex::Atom type = qorex::kNullStringAtom)
    {
        return w.call(cls, "createExtensionContext", {id ? w.str(id) : qorex::kNullStringAtom, type});
    }
    // context.call(name, args...)
    qorex::Atom call(qorex::Atom context, const char* name, std::initializer_list<qorex::Atom> args = {})
    {
        std::vector<qorex::Atom> all {w.str(name)};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<qorex::Atom> argv {context};
        argv.insert(argv.end(), all.begin(), all.end());
        return w.keep(qorex::callPropertyByBinding(qorex::atomPointer<qorex::OxmObject>(context), w.name("call"),
                                                   int32_t(all.size()), argv.data()));
    }
    // Runs 'body' as the probe's function "run" through context.call("run", args...).
    qorex::Atom run(qorex::Atom context, std::function<ZREObject(ZREContext, uint32_t, ZREObject*)> body,
                    std::initializer_list<qorex::Atom> args = {})
    {
        probe().body = std::move(body);
        qorex::Atom result = call(context, "run", args);
        probe().body = nullptr;
        return result;
    }
    void deliverStatusEvents() { w.player->runAsyncMessages(1000); }

    coreplayer::test::DisplayWorld& w;
    qorex::Atom cls = qorex::kNullObjectAtom;
};

} // namespace services::test

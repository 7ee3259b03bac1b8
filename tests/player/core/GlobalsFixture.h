#pragma once
// A sandbox with the three configuration files in its bundle, and globals
// made over it.

#include "player/core/globals/CTGlobals.h"
#include "player/core/platform/CTPlayerFactory.h"
#include "tests/platform/files/TempSandbox.h"

#include <memory>
#include <string>

namespace coreplayer::test {

struct ConfigFiles {
    // Empty: the file is absent.
    std::string user = {};
    std::string admin = {};
    std::string oem = {};
};

class GlobalsSandbox {
public:
    explicit GlobalsSandbox(const ConfigFiles& files = {})
    {
        if (!files.user.empty())
            sandbox.write("bundle/kk.cfg", files.user);
        if (!files.admin.empty())
            sandbox.write("bundle/kks.cfg", files.admin);
        if (!files.oem.empty())
            sandbox.write("bundle/oem.cfg", files.oem);
    }

    GlobalsOptions options(bool isDebugger, bool ownsHeap) const
    {
        GlobalsOptions options;
        options.sandboxRoot = sandbox.root();
        options.isDebugger = isDebugger;
        options.ownsHeap = ownsHeap;
        return options;
    }

    // Constructed and started; the process makes CTPlayers.
    std::unique_ptr<CTGlobals> start(bool isDebugger, bool ownsHeap) const
    {
        installCTPlayerFactory();
        auto globals = std::make_unique<CTGlobals>(options(isDebugger, ownsHeap));
        globals->startup();
        return globals;
    }

    platform::test::TempSandbox sandbox;
};

} // namespace coreplayer::test

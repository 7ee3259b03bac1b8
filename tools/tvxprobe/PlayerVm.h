#pragma once
// A headless player VM for the probe: a page heap and collector of its own,
// a PlayerOxmCore with no player (its trace lines go to standard error) and
// both library blocks, and the toplevel of one movie's realm.

#include <cstdint>
#include <memory>
#include <string>

namespace qorex {
struct CompiledBlockDescriptor;
class DomainEnv;
class DomainManager;
class ScriptEnv;
}

namespace coreplayer {
class PlayerOxmCore;
class PlayerToplevel;
}

namespace qorex::tvxprobe {

class PlayerVm {
public:
    // 'debugging': the core has its debugger object (messages carry templates).
    // 'movieURL': where the probe's movie comes from.
    // 'movieBlock': a block compiled into the program, decoded as the
    // movie's code (an error in its initializer goes to the uncaught report).
    PlayerVm(bool debugging, uint32_t gcMode, const std::string& movieURL = "app:/probe.qvx",
             int32_t contentVersion = 32, const CompiledBlockDescriptor* movieBlock = nullptr);
    ~PlayerVm();
    PlayerVm(const PlayerVm&) = delete;
    PlayerVm& operator=(const PlayerVm&) = delete;

    coreplayer::PlayerOxmCore* core();
    // The movie's toplevel and the script its names are looked up from (the
    // player library's entry script, which sees the builtin library too).
    coreplayer::PlayerToplevel* toplevel();
    ScriptEnv* lookupScript();
    DomainManager& domains();
    // The movie's domain.
    DomainEnv* movieDomain();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace qorex::tvxprobe

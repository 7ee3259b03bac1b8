#pragma once
// Evaluates probe expressions (ProbeExpression.h) on a fresh VM with the
// builtin block, through the VM's own paths: the first name through the
// global lookup of the library's entry script, reads through
// Toplevel::getProperty, calls and constructions by binding as the
// callproperty and constructprop instructions perform them. The result is
// the value's string form (OxmCore::atomToString), or the escaping error.

#include "tools/tvxrun/TvxRunner.h"

#include <string>

#include <cstdint>
#include <memory>
#include <string_view>


namespace coreplayer {
class PlayerToplevel;
}

namespace qorex {
struct CompiledBlockDescriptor;
class DomainEnv;
}

namespace qorex::tvxprobe {

struct Expression;
class PlayerVm;

// The player probe: a headless PlayerOxmCore with both blocks, its
// debugger object made with 'debugging'. Expressions run as code of the
// probe's movie. It has no script time limit.
struct PlayerProbe {
    bool debugging = false;
    uint32_t gcMode = 0;
    // Where the probe's movie comes from (its sandbox follows from it).
    std::string movieURL = "app:/probe.qvx";
    // The probe movie's content version (the size limits of bitmaps follow it).
    int32_t contentVersion = 32;
    // A block compiled into the program, decoded as the probe movie's code
    // (its names are found before the libraries'), with its sorted package
    // names, so that dotted reads name its classes; null for none.
    const CompiledBlockDescriptor* movieBlock = nullptr;
    const char* const* moviePackages = nullptr;
    size_t moviePackageCount = 0;
};

class Prober {
public:
    explicit Prober(const tvxrun::VmOptions& options = {});
    // 'gcMode': a collector mode (KKgc::GCConfig::kMode*), 0 for the default.
    explicit Prober(uint32_t gcMode);
    explicit Prober(const PlayerProbe& player);
    ~Prober();
    Prober(const Prober&) = delete;
    Prober& operator=(const Prober&) = delete;

    // Returned: the result's text; Raised: "<ErrorClass> #<id>", with
    // ": <message>" when 'withMessage'; BadProgram: the parse error.
    // Expressions run one after another on the same VM, each under the
    // script time limit. An out-of-memory abort leaves as KKgc::HeapAbort;
    // the prober must not be destroyed after it.
    tvxrun::Outcome evaluate(std::string_view text, bool withMessage = false);
    // The player core's constant string 'index' as UTF-8; a player probe
    // only. Returned, or BadProgram for an index outside 0-554.
    tvxrun::Outcome constantString(int64_t index);
    // The movie's toplevel of a player probe; null for a builtin probe.
    coreplayer::PlayerToplevel* playerToplevel();
    // The probe movie's domain, where its block lives; null for a builtin probe.
    DomainEnv* movieDomain();

private:
    // 'expression' as the parser made it, within its list and nesting limits.
    tvxrun::Outcome evaluateParsed(const Expression& expression, bool withMessage);

    std::unique_ptr<tvxrun::BuiltinVm> m_vm;       // null for a player probe
    std::unique_ptr<PlayerVm> m_player;            // null for a builtin probe
    PlayerProbe m_playerProbe;
};

} // namespace qorex::tvxprobe

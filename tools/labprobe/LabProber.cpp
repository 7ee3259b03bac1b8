/*
 * Runs expressions and typed calls against the lab's script block inside a player probe.
 * Construction reads the data texts first and enters script code only when both are in hand,
 * leaving the result in m_startup. Work on the lab's own typed layer goes through run, which turns
 * an escaping script error into an Outcome, while evaluate passes straight to the prober.
 */
#include "tools/labprobe/LabProber.h"

#include "scriptblocks/lab/classes/Database.h"
#include "scriptblocks/lab/classes/Loc.h"
#include "scriptblocks/lab/LabBlockIds.h"

#include "lab/model/loader/CatalogueFeed.h"
#include "lab/model/support/LabScript.h"
#include "lab/shell/code/LabCode.h"
#include "base/commandline/ToolOptions.h"
#include "tools/tvxrun/BuiltinVm.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"

#include <iterator>
#include <optional>
#include <string>

namespace lab::probe {

namespace {

using qorex::tvxrun::Outcome;
namespace ids = qorex::scriptblocks::lab;

qorex::tvxprobe::PlayerProbe labProbe(const LabProbeOptions& options)
{
    qorex::tvxprobe::PlayerProbe probe;
    probe.debugging = options.debugging;
    probe.gcMode = options.gcMode;
    probe.movieBlock = &ids::descriptor;
    probe.moviePackages = ids::packageNames;
    probe.moviePackageCount = std::size(ids::packageNames);
    return probe;
}

} // namespace

// Stops at the first file that fails, so the error names one file. When rdb.csv fails, the
// chemicals are already filled in, so callers test the error before using either text.
DataTexts readDataFolder(const std::string& folder)
{
    DataTexts texts;
    // The pairs carry pointers to the fields, so copying them in the loop still writes into the
    // result.
    for (auto [name, text] : {std::pair {"cdb.csv", &texts.chemicals}, std::pair {"rdb.csv", &texts.reactions}}) {
        const std::string path = folder + "/" + name;
        std::string reason;
        std::optional<std::string> bytes = qorex::tools::readFileBytes(path, reason);
        if (bytes)
            *text = std::move(*bytes);
        else {
            texts.error = path + ": cannot read: " + reason;
            break;
        }
    }
    return texts;
}

LabProber::LabProber(const LabProbeOptions& options)
    : m_prober(std::make_unique<qorex::tvxprobe::Prober>(labProbe(options)))
{
    DataTexts texts;
    if (!options.csvFolder.empty()) {
        texts = readDataFolder(options.csvFolder);
        // An unreadable folder ends construction before any script code runs.
        if (!texts.error.empty()) {
            m_startup = {Outcome::Kind::BadProgram, texts.error};
            return;
        }
    }
    // All steps share one body, so an error in the first load skips the second and becomes the
    // startup outcome.
    m_startup = run([&](qorex::script::Env env) {
        qorex::script::callStatic(env, script::blockClass(env, ids::classes::Loc::names::self), ids::classes::Loc::static_init);
        if (!options.csvFolder.empty()) {
            completeLoad(env, DataFile::Chemicals, texts.chemicals);
            completeLoad(env, DataFile::Reactions, texts.reactions);
        }
    }, options.debugging);
}

Outcome LabProber::run(const std::function<void(qorex::script::Env)>& body, bool withMessage)
{
    coreplayer::PlayerToplevel* toplevel = m_prober->playerToplevel();
    qorex::OxmCore* core = toplevel->core();
    // Built outside the try so that it is still alive in the handler, where beginCatch comes
    // before the pending exception is read.
    qorex::ExceptionFrame frame(core);
    try {
        LabCode code(toplevel, m_prober->movieDomain());
        body(code.env());
        return {Outcome::Kind::Returned, {}};
    } catch (const qorex::ScriptException&) {
        frame.beginCatch();
        return {Outcome::Kind::Raised, qorex::tvxrun::errorText(core, core->errors().pendingException(), withMessage)};
    }
}

LabProber::~LabProber() = default;

Outcome LabProber::evaluate(std::string_view expression, bool withMessage) { return m_prober->evaluate(expression, withMessage); }

} // namespace lab::probe

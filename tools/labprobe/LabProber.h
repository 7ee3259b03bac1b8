#pragma once
// The lab's probe: a player probe whose movie code is the lab block. At
// start it sets the interface language as the document class does
// (Loc.init); with a data folder it then completes the catalogue's loads
// with the folder's cdb.csv and rdb.csv, the chemicals first (the probe
// has no player to load the files through).
// Expressions then run as tvxprobe's do, lab names first.

#include "tools/tvxprobe/Prober.h"

#include "vm/exec/script/Script.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace lab::probe {

struct LabProbeOptions {
    bool debugging = false;
    uint32_t gcMode = 0;
    // The folder holding cdb.csv and rdb.csv; empty: nothing is installed.
    std::string csvFolder;
};

// The texts of a data folder's two files; 'error' names the file that
// could not be read.
struct DataTexts {
    std::string chemicals;
    std::string reactions;
    std::string error;
};
DataTexts readDataFolder(const std::string& folder);

class LabProber {
public:
    explicit LabProber(const LabProbeOptions& options);
    ~LabProber();
    LabProber(const LabProber&) = delete;
    LabProber& operator=(const LabProber&) = delete;

    // What the start-up and the installation gave: Returned (empty text),
    // Raised with the escaping error, or BadProgram when a data file could
    // not be read.
    const qorex::tvxrun::Outcome& startup() const { return m_startup; }
    qorex::tvxrun::Outcome evaluate(std::string_view expression, bool withMessage = false);
    // Runs 'body' as the lab's code (typed-layer calls): Returned, or Raised
    // with the error that escaped it.
    qorex::tvxrun::Outcome run(const std::function<void(qorex::script::Env)>& body, bool withMessage = false);

private:
    std::unique_ptr<qorex::tvxprobe::Prober> m_prober;
    qorex::tvxrun::Outcome m_startup {qorex::tvxrun::Outcome::Kind::Returned, {}};
};

} // namespace lab::probe

// labprobe [--csv DIR] [--debugger] [--gc=greedy] EXPRESSION: a headless
// player with the lab block. It sets the interface language from the
// device (Loc.init) and starts the catalogue's loads (Database.init); with
// --csv it completes them with DIR's cdb.csv and rdb.csv. Then it evaluates
// one expression with tvxprobe's grammar, lab names first, e.g.
//   labprobe --csv lab/content 'com.zent.data.db.Database.GetChem("WATER").DName'
// and prints the result's string form, or the escaping error as
// "<ErrorClass> #<id>" (with its message under --debugger).
//
// Exit status: 0 a result, 1 a script error (of the expression or of the
// start-up), 2 an expression that does not parse or a data file that
// cannot be read, 3 the heap limit was reached, 64 usage.

#include "gc/enter/HeapAbort.h"
#include "tools/labprobe/LabProber.h"
#include "tools/tvxrun/BuiltinVm.h"
#include "tools/tvxrun/TvxRunner.h"

#include <cstdio>
#include <string_view>

namespace {

constexpr const char* kUsage = "usage: labprobe [--csv DIR] [--debugger] [--gc=greedy] EXPRESSION\n";

int report(const qorex::tvxrun::Outcome& outcome, const char* stage)
{
    if (outcome.kind == qorex::tvxrun::Outcome::Kind::BadProgram)
        std::fprintf(stderr, "labprobe: %s\n", outcome.text.c_str());
    else if (outcome.kind == qorex::tvxrun::Outcome::Kind::Raised && *stage)
        std::fprintf(stderr, "labprobe: %s: %s\n", stage, outcome.text.c_str());
    else
        std::printf("%s\n", outcome.text.c_str());
    return outcome.exitCode();
}

} // namespace

int main(int argc, char** argv)
{
    lab::probe::LabProbeOptions options;
    qorex::tvxrun::VmOptions vm;
    bool withMessage = false;
    const char* expression = nullptr;
    bool bad = false;
    for (int i = 1; i < argc && !bad; ++i) {
        std::string_view a = argv[i];
        if (a == "--csv" && i + 1 < argc)
            options.csvFolder = argv[++i];
        else if (a == "--debugger")
            withMessage = options.debugging = true;
        else if (a.starts_with("--gc") && qorex::tvxrun::parseVmOption(argc, argv, i, vm, bad))
            options.gcMode = vm.gcMode;
        else if (!expression && !a.starts_with("--"))
            expression = argv[i];
        else
            bad = true;
    }
    if (bad || !expression) {
        std::fputs(kUsage, stderr);
        return 64;
    }
    // Not unwound by an abort: the aborted heap is never torn down.
    auto* prober = new lab::probe::LabProber(options);
    int status = 0;
    try {
        if (prober->startup().kind != qorex::tvxrun::Outcome::Kind::Returned)
            status = report(prober->startup(), "start-up");
        else
            status = report(prober->evaluate(expression, withMessage), "");
    } catch (const KKgc::HeapAbort&) {
        KKgc::endProcessAfterHeapAbort("labprobe");
    }
    delete prober;
    return status;
}

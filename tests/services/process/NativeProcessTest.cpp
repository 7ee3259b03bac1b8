// NativeProcess as movie code outside the application sandbox sees it: the
// class answers, a new process is not running, start stops at its checks.

#include "tests/tools/tvxprobe/ProbeCases.h"

#include <gtest/gtest.h>

namespace {

using Kind = qorex::tvxrun::Outcome::Kind;

TEST(NativeProcessScript, AnswersAndChecksBeforeStarting)
{
    qorex::tvxprobe::test::expectPlayerOutcomes({
        {"zolvo.desktop.NativeProcess.isSupported", Kind::Returned, "true"},
        {"zolvo.desktop.NativeProcess.isValidExecutable(null)", Kind::Raised, "TypeError #2007"},
        {"new zolvo.desktop.NativeProcess().running", Kind::Returned, "false"},
        {"new zolvo.desktop.NativeProcess().start(new zolvo.desktop.NativeProcessStartupInfo())", Kind::Raised,
            "ArgumentError #3214"},
        {"new zolvo.desktop.NativeProcess().start(null)", Kind::Raised, "TypeError #1009"},
        {"new zolvo.desktop.NativeProcess().closeInput()", Kind::Returned, "undefined"},
        {"new zolvo.desktop.NativeProcess().exit(true)", Kind::Returned, "undefined"},
        {"new zolvo.desktop.NativeProcessStartupInfo().arguments.length", Kind::Returned, "0"},
        {"new zolvo.desktop.NativeProcessStartupInfo().executable", Kind::Returned, "null"},
        {"new zolvo.desktop.NativeProcessStartupInfo().workingDirectory", Kind::Returned, "null"},
    });
}

} // namespace

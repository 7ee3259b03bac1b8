#include "base/commandline/ToolOptions.h"
#include "base/vmpi/VMPILog.h"
#include "tools/qvxrun/QvxRunCommand.h"
#include "scriptblocks/demo/DemoBlockIds.h"
#include "scriptblocks/docclass/DocclassBlockIds.h"
#include "scriptblocks/docparts/DocpartsBlockIds.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"

#include <cstdio>

static int runTool(int argc, char** argv)
{
    // The code of the example movies (examples/movies) and of the demo (examples/demo) is built in.
    qorex::ScopedCompiledBlock examples(&qorex::scriptblocks::docclass::descriptor);
    qorex::ScopedCompiledBlock parts(&qorex::scriptblocks::docparts::descriptor);
    qorex::ScopedCompiledBlock demo(&qorex::scriptblocks::demo::descriptor);
    int status = 0;
    const std::optional<coreplayer::QvxRunCommand> command = coreplayer::readQvxRunCommand(argc, argv, status);
    if (!command)
        return status;
    // Standard output carries the frame lines only; the runtime's own log goes to standard error.
    VMPI_setLogCallback([](const char* text) { fputs(text, stderr); });
    if (command->movieForm)
        return coreplayer::runMovie(command->movie, stdout);
    return coreplayer::runQvx(command->stage, stdout);
}

int main(int argc, char** argv) { return qorex::tools::guardedMain("qvxrun", argc, argv, runTool); }

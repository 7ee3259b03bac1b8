#pragma once
// The shell's application controller run in this process on the options
// given: the run's status and its trace (the lines it wrote to its output).

#include "shell/app/CTAppController.h"

#include <cstdio>
#include <string>

namespace shell::test {

struct ControllerRun {
    int status = -1;   // -1 also when no trace file could be made
    std::string trace;
};

inline ControllerRun runController(const ShellOptions& options)
{
    ControllerRun run;
    FILE* out = std::tmpfile();
    if (!out)
        return run;
    {
        CTAppController controller(options, out, stderr);
        run.status = controller.run();
    }
    std::rewind(out);
    for (int ch; (ch = std::fgetc(out)) != EOF;)
        run.trace += char(ch);
    std::fclose(out);
    return run;
}

} // namespace shell::test

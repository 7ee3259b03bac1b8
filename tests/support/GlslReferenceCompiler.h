#pragma once
// The reference GLSL compiler (glslangValidator) as a check of generated
// shader text: one stage read from standard input, bounded like every
// child of a test. Sources without a version line get "#version 100", as
// a GL ES 2 driver assumes it.

#include "tests/support/ChildProcess.h"

#include <unistd.h>

#include <string>

namespace qx::test {

struct GlslCompileRun {
    bool valid;
    std::string output;
};

// Stage 0 is a vertex shader, any other a fragment shader.
inline GlslCompileRun referenceCompileGlsl(std::string source, int stage)
{
    if (source.rfind("#version", 0) != 0)
        source = "#version 100\n" + source;
    ChildProcess child({.argv = {"glslangValidator", "--stdin", "-S", stage == 0 ? "vert" : "frag"},
        .output = ChildOutput::Capture,
        .pipeInput = true});
    if (!child.started())
        return {false, child.failure()};
    size_t written = 0;
    while (written < source.size()) {
        const ssize_t n = ::write(child.inputDescriptor(), source.data() + written, source.size() - written);
        if (n <= 0)
            break;
        written += size_t(n);
    }
    child.closeInput();
    if (!child.waitForExit(kToolBound))
        return {false, child.failure()};
    return {child.status() == 0, child.output()};
}

} // namespace qx::test

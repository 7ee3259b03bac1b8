#pragma once
// A container with a script environment: node evaluates the host-script
// text the player hands over, with a stub document whose
// getElementById(id).SetReturnValue(v) keeps v as the answer, and the host
// functions echo (its arguments as an array) and fail (throws). Texts that
// define functions (the bridge script) are kept and run before each later
// text. Call-outs and callback names are recorded.

#include "player/core/platform/ExternalHost.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace coreplayer::test {

// Runs 'command' and reads its standard output; the exit status in 'status'.
inline std::string runCommand(const std::string& command, int& status)
{
    std::string out;
    FILE* pipe = qx::test::openToolOutput(command.c_str(), "r");
    if (!pipe) {
        status = -1;
        return out;
    }
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    const int raw = qx::test::closeToolOutput(pipe);
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

inline std::string tempPath(const std::string& name)
{
    return ::testing::TempDir() + "nodehost-" + std::to_string(getpid()) + "-" + name;
}

inline void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

class NodeHost final : public ExternalHost {
public:
    NodeHost() : m_runner(tempPath("runner.js")), m_script(tempPath("script.js"))
    {
        writeFile(m_runner, R"(const fs = require("fs");
let returned;
globalThis.document = { getElementById(id) { return { SetReturnValue(v) { if (id === "player") returned = v; } }; } };
globalThis.echo = function () { return Array.prototype.slice.call(arguments); };
globalThis.fail = function () { throw new Error("from node"); };
(0, eval)(fs.readFileSync(process.argv[2] + ".defs", "utf8"));
const result = (0, eval)(fs.readFileSync(process.argv[2], "utf8"));
const answer = returned !== undefined ? returned : result;
if (answer === undefined || answer === null) process.exitCode = 3;
else process.stdout.write(String(answer));
)");
    }
    ~NodeHost() override
    {
        std::remove(m_runner.c_str());
        std::remove(m_script.c_str());
        std::remove((m_script + ".defs").c_str());
    }

    bool available() override { return true; }
    bool activeX() override { return true; }
    std::optional<std::string> objectID() override { return std::string("player"); }
    std::optional<std::string> evaluate(const std::string& script) override
    {
        evaluated.push_back(script);
        if (script.rfind("function ", 0) == 0) {
            m_definitions += script;
            return std::nullopt;
        }
        if (!answers)
            return std::nullopt;
        writeFile(m_script, script);
        writeFile(m_script + ".defs", m_definitions);
        int status = 0;
        std::string out = runCommand("node " + m_runner + " " + m_script, status);
        if (status != 0)
            return std::nullopt;
        return out;
    }
    std::optional<std::string> callOut(const std::string& request) override
    {
        callOuts.push_back(request);
        return std::nullopt;
    }
    void callbackAdded(const std::string& name) override { callbacks.push_back(name); }

    bool answers = true;
    std::vector<std::string> evaluated;
    std::vector<std::string> callOuts;
    std::vector<std::string> callbacks;

private:
    std::string m_runner;
    std::string m_script;
    std::string m_definitions;
};

} // namespace coreplayer::test

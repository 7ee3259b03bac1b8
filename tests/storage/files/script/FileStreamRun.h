#pragma once
// FileStream driven as movie code drives it, over FileRun's player and
// sandbox: streams opened on Documents/<name>, bytes written through a
// ByteArray, the listeners' events with their figures, and the player's
// messages served until an event comes.

#include "tests/storage/files/script/FileScriptRun.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace coreplayer::test {

inline std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class StreamRun : public FileRun {
public:
    explicit StreamRun(const char* url = "app:/lab.qvx") : FileRun(url) { docs = root() + "/Documents"; }

    // A FileStream opened on Documents/<name> in 'mode'.
    Atom openOn(const std::string& name, const char* mode)
    {
        Atom stream = bound.call("makeStream");
        call(stream, "open", {make(docs + "/" + name), text(mode)});
        return stream;
    }
    Atom number(double value) { return bound.core()->doubleToAtom(value); }
    double numberOf(Atom value) { return bound.core()->atomToNumber(value); }
    // Writes 'bytes' through writeBytes of a ByteArray.
    void writeText(Atom stream, const std::string& bytes)
    {
        Atom array = bound.call("makeBytes");
        call(array, "writeUTFBytes", {text(bytes)});
        call(stream, "writeBytes", {array});
    }
    // The events the listeners recorded, with their figures: "progress
    // L/T", "outputProgress P/T", "ioError ID", or the type alone.
    std::vector<std::string> events()
    {
        std::vector<std::string> out;
        OxmObject* array = atomPointer<OxmObject>(bound.globalProperty("log"));
        for (uint32_t i = 0; i < array->getLengthProperty(); ++i) {
            Atom event = array->getUintProperty(i);
            std::string line = getText(event, "type");
            if (line == "progress")
                line += " " + getText(event, "bytesLoaded") + "/" + getText(event, "bytesTotal");
            else if (line == "outputProgress")
                line += " " + getText(event, "bytesPending") + "/" + getText(event, "bytesTotal");
            else if (line == "ioError")
                line += " " + getText(event, "errorID");
            out.push_back(line);
        }
        return out;
    }
    void clearLog() { set(bound.globalProperty("log"), "length", number(0)); }
    bool logged(const std::string& line)
    {
        std::vector<std::string> all = events();
        return std::find(all.begin(), all.end(), line) != all.end();
    }
    // Runs the player's messages as the worker posts them until 'done'
    // (false when it never came, after ten seconds).
    bool serveUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 10000; ++i) {
            bound.player()->serviceAsyncMessages(1000);
            if (done())
                return true;
            ::usleep(1000);
        }
        return false;
    }
    Atom openAsyncOn(const std::string& name, const char* mode, std::vector<const char*> listened)
    {
        Atom stream = bound.call("makeStream");
        for (const char* type : listened)
            bound.call("listen", {stream, text(type)});
        call(stream, "openAsync", {make(docs + "/" + name), text(mode)});
        return stream;
    }
    std::string docs;
};

} // namespace coreplayer::test

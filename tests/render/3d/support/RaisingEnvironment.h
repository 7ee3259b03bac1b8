#pragma once
// An environment for the 3D core that throws what it is asked to raise,
// and a helper that runs a body and answers what it raised as text: the id,
// then the message arguments after a space, joined by commas ("3695 5,2"),
// or "" when nothing was raised.

#include "render/3d/core/Context3DEnvironment.h"

#include <string>
#include <vector>

namespace render::test {

struct RaisedError {
    Context3DErrorClass errorClass;
    int32_t id;
    std::vector<std::string> args;

    std::string text() const
    {
        std::string out = std::to_string(id);
        for (size_t i = 0; i < args.size(); ++i)
            out += (i == 0 ? " " : ",") + args[i];
        return out;
    }
};

class RaisingEnvironment final : public Context3DEnvironment {
public:
    [[noreturn]] void raise(Context3DErrorClass errorClass, int32_t id, std::initializer_list<std::string> args) override
    {
        throw RaisedError { errorClass, id, std::vector<std::string>(args) };
    }
};

template <class F>
std::string raisedText(F&& body)
{
    try {
        body();
    } catch (const RaisedError& e) {
        return e.text();
    }
    return "";
}

} // namespace render::test

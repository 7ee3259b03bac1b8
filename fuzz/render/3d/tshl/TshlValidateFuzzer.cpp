// Program bytes of any length checked in both forms under every limits
// record: the answer is 0 or 1, a failure records an id in the checks'
// range, a raised error carries it, and nothing is read outside the bytes
// given (the bytes are copied to a buffer of exactly their length).

#include "render/3d/tshl/TshlProgramInfo.h"
#include "render/3d/tshl/TshlValidator.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

struct Raised {
    int32_t id;
};

class ThrowingEnvironment final : public render::Context3DEnvironment {
public:
    [[noreturn]] void raise(render::Context3DErrorClass, int32_t id, std::initializer_list<std::string>) override
    {
        throw Raised {id};
    }
};

bool checkId(int32_t id) { return id >= 3615 && id <= 3789; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> program(data, data + size);
    const std::string_view kind = size > 6 && data[6] == 1 ? render::kTshlFragmentKind : render::kTshlVertexKind;
    ThrowingEnvironment environment;
    for (int internal = 0; internal < 2; ++internal) {
        for (int32_t record = 0; record <= 4; ++record) {
            render::TshlErrorRecord silent;
            silent.init(nullptr, false);
            const int valid = render::TshlValidator::validate(program, internal, record, silent, kind);
            if (valid != 0 && valid != 1)
                std::abort();
            if (!valid && !checkId(silent.id))
                std::abort();
            if (valid && silent.id != 0)
                std::abort();
            // The same check through a core raises the same id, or passes.
            render::TshlErrorRecord raising;
            raising.init(&environment, false);
            try {
                if (render::TshlValidator::validate(program, internal, record, raising, kind) != valid || !valid)
                    std::abort();
            } catch (const Raised& raised) {
                if (valid || raised.id != silent.id)
                    std::abort();
            }
        }
    }
    return 0;
}

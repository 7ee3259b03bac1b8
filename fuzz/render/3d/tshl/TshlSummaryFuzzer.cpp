// The usage summary and the linkage check on programs that validate: the
// input's first byte splits it into a vertex and a fragment program; each
// that validates (external form, record 4) gets a summary whose counts and
// constant ranges stay in bounds, and a pair that both validate is checked
// for linkage, which answers 0 or 1 with a linkage id.

#include "render/3d/tshl/TshlProgramInfo.h"
#include "render/3d/tshl/TshlValidator.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

bool validates(const std::vector<uint8_t>& program, std::string_view kind)
{
    render::TshlErrorRecord record;
    record.init(nullptr, false);
    return render::TshlValidator::validate(program, false, 4, record, kind) == 1;
}

void checkSummary(const render::TshlProgramInfo& info, size_t size)
{
    if (info.tokenCount != render::tshlTokenCount({static_cast<const uint8_t*>(nullptr), size}) || info.varyingCount > 10
        || info.constantRangeCount > 8 || info.textureCount > info.tokenCount || info.killCount > info.tokenCount)
        std::abort();
    uint32_t end = 0;
    for (uint32_t r = 0; r < info.constantRangeCount; ++r) {
        const render::TshlConstantRange range = info.constantRanges[r];
        if (range.count == 0 || range.first < end || range.first + range.count > 250)
            std::abort();
        end = range.first + range.count;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t split = 1 + std::min<size_t>(data[0] * 4u, size - 1);
    const std::vector<uint8_t> vertex(data + 1, data + split);
    const std::vector<uint8_t> fragment(data + split, data + size);
    // A whole input after the split byte also counts as one program.
    const std::vector<uint8_t> whole(data + 1, data + size);
    render::TshlProgramInfo infos[3];
    const std::vector<uint8_t>* programs[3] = {&vertex, &fragment, &whole};
    bool valid[3];
    for (int i = 0; i < 3; ++i) {
        const bool isFragment = programs[i]->size() > 6 && (*programs[i])[6] == 1;
        valid[i] = validates(*programs[i], isFragment ? render::kTshlFragmentKind : render::kTshlVertexKind);
        if (!valid[i])
            continue;
        render::TshlProgramInfo::build(*programs[i], infos[i]);
        checkSummary(infos[i], programs[i]->size());
    }
    if (valid[0] && valid[1]) {
        render::TshlErrorRecord record;
        record.init(nullptr, false);
        const int linked = render::TshlValidator::checkLinkage(infos[1], infos[0], record);
        if ((linked != 0 && linked != 1) || (!linked && (record.id < 3630 || record.id > 3775)))
            std::abort();
    }
    return 0;
}

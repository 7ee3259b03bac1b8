// Writes the pixel-shader fuzzer's corpus: render_bitmaps_shader_fuzz_seeds <dir>.
// Programs of the tests' program builder as records (20 bytes each,
// little-endian) behind the target's mode byte (bits 0-1 the output kind,
// 2-3 the float channels, 4-7 the width) and rows byte: every operation
// over a coordinate and constants, samples of each source image, nearest
// and bilinear, a select and branches; then programs the load check
// refuses (no advance, two writes, a register past the space, an open
// branch, a header count past the records) and one cut inside a record.

#include "tests/render/bitmaps/shader/ShaderPrograms.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using coreplayer::shadertest::ProgramBuilder;
using render::ShaderOp;

void write(const std::string& folder, const std::string& name, uint8_t mode, uint8_t rows,
    const std::vector<render::ShaderInstruction>& program, size_t cut = 0)
{
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.put(char(mode));
    out.put(char(rows));
    out.write(reinterpret_cast<const char*>(program.data()), std::streamsize(program.size() * sizeof(program[0]) - cut));
}

std::vector<render::ShaderInstruction> operation(ShaderOp op, bool integer)
{
    ProgramBuilder p(12, 4);
    p.coord(ShaderOp::CoordX, 0).coord(ShaderOp::CoordY, 9).number(1, 0.75f).number(2, -1.5f)
        .op(ShaderOp::Mul, 5, 1, 0).op(ShaderOp::Add, 6, 2, 9);
    if (integer)
        p.op(ShaderOp::Ftoi, 5, 5).op(ShaderOp::Ftoi, 6, 6);
    p.number(7, 3.0f).op(op, 8, 5, 6, 7).write(8, 8).advance();
    return p.build();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: render_bitmaps_shader_fuzz_seeds <dir>\n");
        return 2;
    }
    const std::string folder = argv[1];
    int n = 0;
    for (int op = int(ShaderOp::Mov); op <= int(ShaderOp::Ftoi); ++op, ++n)
        write(folder, "op" + std::to_string(op), uint8_t(n % 3 | (n % 4) << 2 | (n % 9) << 4), uint8_t(n), operation(ShaderOp(op), false));
    for (int op = int(ShaderOp::Iadd); op <= int(ShaderOp::Clearz); ++op, ++n)
        write(folder, "op" + std::to_string(op), uint8_t(n % 3 | (n % 9) << 4), uint8_t(n), operation(ShaderOp(op), true));

    for (uint8_t image = 1; image <= 3; ++image) {
        for (bool bilinear : { false, true }) {
            ProgramBuilder p(16, 4);
            p.coord(ShaderOp::CoordX, 0, image).coord(ShaderOp::CoordY, 1, image).sample(4, image, 0, 1, 15, bilinear).write(4).advance();
            write(folder, "sample-image" + std::to_string(image) + (bilinear ? "-bilinear" : ""), uint8_t((image - 1) | 0x70), 2, p.build());
        }
    }
    {
        ProgramBuilder p(12, 4);
        p.coord(ShaderOp::CoordX, 0).number(1, 2.5f).op(ShaderOp::Flt, 2, 0, 1).number(3, 1.0f).number(4, 0.0f)
            .op(ShaderOp::Select, 5, 2, 3, 4).write(5, 8).advance();
        write(folder, "select", 0x52, 1, p.build());
    }
    {
        ProgramBuilder p(12, 4);
        p.coord(ShaderOp::CoordX, 0).number(1, 2.0f).op(ShaderOp::Flt, 2, 0, 1).number(5, 0.0f)
            .branch(2, 1).number(5, 1.0f).otherwise().number(5, -1.0f).endBranch().write(5, 8).advance();
        write(folder, "branches", 0x82, 3, p.build());
    }
    // Refused by the load check, and one cut inside its last record.
    ProgramBuilder noAdvance(8, 4);
    noAdvance.number(0, 1.0f).write(0, 8);
    write(folder, "no-advance", 0x02, 1, noAdvance.build());
    ProgramBuilder twoWrites(8, 4);
    twoWrites.number(0, 1.0f).write(0, 8).write(0, 8).advance();
    write(folder, "two-writes", 0x02, 1, twoWrites.build());
    ProgramBuilder farRegister(8, 4);
    farRegister.op(ShaderOp::Mov, 70000, 0).write(0, 8).advance();
    write(folder, "register-past-space", 0x02, 1, farRegister.build());
    ProgramBuilder openBranch(8, 4);
    openBranch.number(0, 1.0f).branch(0, 1).write(0, 8).advance();
    write(folder, "branch-open", 0x02, 1, openBranch.build());
    std::vector<render::ShaderInstruction> counted = operation(ShaderOp::Add, false);
    counted[0].dst = uint32_t(counted.size() + 5);
    write(folder, "header-count-past-records", 0x02, 1, counted);
    write(folder, "cut-in-record", 0x02, 1, operation(ShaderOp::Add, false), 7);
    return 0;
}

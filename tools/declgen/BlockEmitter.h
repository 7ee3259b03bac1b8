#pragma once
// Writes a BlockModel as a TVX block description through the one TVX writer
// (tools/tvx): classes in class-id order, methods in method-id order, one
// script whose traits define every class and package member, and an empty
// body for each compiled method (native and abstract methods have none).

namespace qorex::tvx {
struct Block;
}

namespace qorex::declgen {

struct BlockModel;

tvx::Block emitBlock(const BlockModel& model);

} // namespace qorex::declgen

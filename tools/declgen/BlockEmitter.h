#pragma once
// Writes a BlockModel as a TVX block description through the one TVX writer
// (tools/tvx): classes in class-id order, methods in method-id order, one
// script whose traits define every class and package member, and an empty
// body for each compiled method (native and abstract methods have none).

#include <cstdint>
#include <memory>
#include <string>

namespace qorex::tvx {
struct Block;
class PoolBuilder;
struct ConstantPool;
}

namespace qorex::declgen {

struct BlockModel;
struct QualifiedName;
struct TraitModel;

tvx::Block emitBlock(const BlockModel& model);

// The name a trait is written under: a versioned trait's namespace URI ends
// with its version's marker unit (in UTF-8); any other trait's is its name.
QualifiedName writtenName(const TraitModel& trait);

// Pool indexes of names and strings an emitted block holds, for the
// constants bodies refer to. Asking for one the block lacks is a generator
// fault: std::logic_error.
class PoolIndexes {
public:
    explicit PoolIndexes(const tvx::Block& block);
    ~PoolIndexes();
    uint32_t qname(const QualifiedName& name);
    uint32_t string(const std::string& text);

private:
    uint32_t checked(uint32_t index);

    std::unique_ptr<tvx::ConstantPool> m_copy;
    std::unique_ptr<tvx::PoolBuilder> m_builder;
    size_t m_multinames;
    size_t m_strings;
};

} // namespace qorex::declgen

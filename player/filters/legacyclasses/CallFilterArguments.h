#pragma once
// A legacy native call's arguments as a filter effect's argument list: the
// engine's conversions under the heap's rules, array elements and members
// read through prototypes. The values are the caller's (pre-converted
// where the class asks for it); they must outlive this.

#include "legacy/objects/ScriptAtom.h"
#include "render/bitmaps/filters/FilterArguments.h"

#include <span>
#include <vector>

namespace legacy {
class ScriptHeap;
class ScriptObject;
}

namespace coreplayer {

class CallFilterArguments final : public render::FilterArguments {
public:
    CallFilterArguments(legacy::ScriptHeap& heap, std::span<const legacy::ScriptAtom> values);
    ~CallFilterArguments() override;

    int32_t count() const override { return int32_t(m_values.size()); }
    double number(int32_t i) const override;
    int32_t integer(int32_t i) const override;
    bool boolean(int32_t i) const override;
    std::string text(int32_t i) const override;
    bool isObject(int32_t i) const override;
    int32_t length(int32_t i) const override;
    bool elementNumber(int32_t i, int32_t index, double& out) const override;
    bool elementInteger(int32_t i, int32_t index, int32_t& out) const override;
    bool floats(int32_t i, float* out, int32_t n) const override;
    // A BitmapData object's bitmap as a map source (the effect takes its
    // own reference; the one made here goes with this), null for any
    // other value.
    render::DisplacementMapSource* bitmap(int32_t i) const override;
    bool point(int32_t i, render::SPOINT& out) const override;

    // The object of argument i, null when it is none.
    legacy::ScriptObject* object(int32_t i) const;

private:
    legacy::ScriptHeap& m_heap;
    std::span<const legacy::ScriptAtom> m_values;
    mutable std::vector<render::DisplacementMapSource*> m_sources;
};

} // namespace coreplayer

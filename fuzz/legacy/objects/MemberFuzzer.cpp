// Random stores, deletions, watches and enumerations of one legacy object,
// checked against a model that keeps the members in creation order: every
// member reads back its value, enumeration gives the model's order (kept
// through compactions and the growth of the slot array and its index
// table), deleted members are gone, a watcher that makes another member
// while the store runs leaves both, and an Array's "length" follows its
// index stores and deletes the indexes at and above a shorter length. The
// first byte picks the case rule, the object's first capacity and whether
// it is an Array.
//
// The heap is on a collector doing a whole collection at every allocation
// (its stress mode), so every store, number block and watcher record also
// has to survive reaps and collections at each step; the values carry a
// fraction, so that most of them are number blocks.

#include "base/text/strings/CaseTables.h"
#include "fuzz/support/FuzzCheck.h"
#include "gc/collector/GC.h"
#include "gc/heap/GCAutoEnter.h"
#include "gc/heap/GCHeap.h"
#include "gc/heap/HeapEnterFrame.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ScriptObjectRoot.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Names of one to three letters from a small alphabet in both cases, so
// that case variants and index-table collisions are frequent.
std::string nameFor(uint8_t byte)
{
    static const char letters[] = "abcdABCD";
    std::string name(1, letters[byte & 7]);
    if (byte & 0x08)
        name += letters[(byte >> 4) & 7];
    if (byte & 0x80)
        name += letters[(byte >> 5) & 3];
    return name;
}

std::string lowered(std::string text)
{
    for (char& c : text)
        c = char(base::toLowerASCII(uint8_t(c)));
    return text;
}

struct ModelMember {
    std::string key;       // the name under the case rule
    std::string spelling;  // as first created
    double value;
};

struct Model {
    bool caseSensitive = true;
    std::vector<ModelMember> members;

    std::string keyOf(const std::string& name) const { return caseSensitive ? name : lowered(name); }
    ModelMember* find(const std::string& name)
    {
        const std::string key = keyOf(name);
        auto it = std::find_if(members.begin(), members.end(), [&](const ModelMember& m) { return m.key == key; });
        return it == members.end() ? nullptr : &*it;
    }
    void set(const std::string& name, double value)
    {
        if (ModelMember* member = find(name))
            member->value = value;
        else
            members.push_back(ModelMember { keyOf(name), name, value });
    }
    // An Array's index store or length store.
    void setIndex(uint32_t index, double value)
    {
        set(std::to_string(index), value);
        ModelMember* length = find("length");
        if (int32_t(index) >= int32_t(length->value))
            length->value = int32_t(index) + 1;
    }
    void setLength(int32_t length)
    {
        ModelMember* member = find("length");
        const int32_t old = int32_t(member->value);
        member->value = length;
        if (length >= old)
            return;
        for (int32_t i = length; i < old; ++i)
            remove(std::to_string(i));
    }
    bool remove(const std::string& name)
    {
        const std::string key = keyOf(name);
        auto it = std::find_if(members.begin(), members.end(), [&](const ModelMember& m) { return m.key == key; });
        if (it == members.end())
            return false;
        members.erase(it);
        return true;
    }
};

// The watcher: when 'side' is a name, stores the new value under it too
// (a member the model makes after the watched one); returns the new value.
class Watcher final : public legacy::NativeHandler {
public:
    void call(legacy::NativeCall& call) override
    {
        if (!side.empty())
            call.thisObject->setMemberByName(side, call.arg(2), legacy::ScriptObject::kNoInheritedSetter);
        call.result = call.arg(2);
    }
    std::string side;
};

void checkAgainst(legacy::ScriptObject& object, const Model& model)
{
    legacy::ScriptVariableIterator it(object);
    size_t i = 0;
    while (const legacy::ScriptVariable* slot = it.next()) {
        fuzz::fuzzCheck(i < model.members.size());
        fuzz::fuzzCheck(slot->name->text == model.members[i].spelling);
        fuzz::fuzzCheck(slot->value.numberValue() == model.members[i].value);
        ++i;
    }
    fuzz::fuzzCheck(i == model.members.size());
    for (const ModelMember& member : model.members) {
        const legacy::ScriptAtom value = object.getMember(member.spelling);
        fuzz::fuzzCheck(value.isNumber() && value.numberValue() == member.value);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const bool heapMade = [] {
        KKgc::GCHeap::init();
        return true;
    }();
    (void)heapMade;
    KKgc::HeapEnterFrame frame;
    KKgc::GCConfig config;
    config.mode = KKgc::GCConfig::kModeGreedy;
    KKgc::GC collector(KKgc::GCHeap::instance(), config);
    KKgc::GCAutoEnter enter(&collector);
    legacy::ScriptHeap heap(collector);
    Model model;
    model.caseSensitive = data[0] & 1;
    heap.setCaseSensitive(model.caseSensitive);
    const bool isArray = data[0] & 0x80;
    const legacy::ScriptObjectRoot objectRoot(heap.makeObject((data[0] >> 1) & 15));
    legacy::ScriptObject& object = *objectRoot;
    if (isArray) {
        object.setKind(legacy::ScriptObject::kArrayKind);
        object.setLength(0, true);
        model.members.push_back(ModelMember { "length", "length", 0 });
    }
    Watcher watcher;
    const legacy::ScriptObjectRoot watchRoot(heap.makeNativeFunction(&watcher, 0));
    const legacy::ScriptAtom watchFunction = legacy::ScriptAtom::object(watchRoot);
    std::vector<std::string> watched;
    // Operations: a byte of kind and argument, a byte of name.
    for (size_t at = 1; at + 2 <= size; at += 2) {
        const uint8_t kind = data[at] & 7;
        const int32_t argument = data[at] >> 3;
        const std::string name = nameFor(data[at + 1]);
        const double value = argument + 0.5;
        legacy::ScriptAtom nameAtom;
        nameAtom.setName(heap, name);
        const bool isWatched = std::find_if(watched.begin(), watched.end(),
            [&](const std::string& w) { return model.keyOf(w) == model.keyOf(name); }) != watched.end();
        switch (kind) {
        case 0:
        case 1:
        case 2: {
            // A store; a watched member's watcher may store a side member
            // that is itself never watched.
            watcher.side = (kind == 2 && isWatched) ? "side" + std::to_string(argument & 3) : std::string();
            fuzz::fuzzCheck(object.setVariable(nameAtom, heap.number(value)) != nullptr);
            model.set(name, value);
            if (!watcher.side.empty())
                model.set(watcher.side, value);
            break;
        }
        case 3:
            fuzz::fuzzCheck(object.deleteVariable(nameAtom) == model.remove(name));
            break;
        case 4:
            fuzz::fuzzCheck(object.watch(nameAtom, watchFunction, legacy::ScriptAtom()));
            if (!isWatched)
                watched.push_back(name);
            break;
        case 6: {
            // An index store or, on an Array, a length store (indexes 0-15).
            const uint32_t index = uint32_t(argument >> 1);
            if (isArray && (argument & 1)) {
                object.setMemberByName("length", heap.number(index));
                model.setLength(int32_t(index));
            } else {
                object.setElement(index, heap.number(value));
                model.remove(std::to_string(index));
                if (isArray)
                    model.setIndex(index, value);
                else
                    model.set(std::to_string(index), value);
            }
            break;
        }
        case 5:
            fuzz::fuzzCheck(object.unwatch(nameAtom) == isWatched);
            watched.erase(std::remove_if(watched.begin(), watched.end(),
                              [&](const std::string& w) { return model.keyOf(w) == model.keyOf(name); }),
                watched.end());
            break;
        default:
            checkAgainst(object, model);
            if (isArray)
                fuzz::fuzzCheck(object.getLength() == uint32_t(model.find("length")->value));
            break;
        }
    }
    checkAgainst(object, model);
    collector.collect();
    checkAgainst(object, model);
    return 0;
}

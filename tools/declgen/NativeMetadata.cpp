/*
 * Turns the metadata entries on classes and members into what the block model needs for native
 * code: a class's settings, a member's native function name and header, and whether a package
 * function's body is bound. The settings gathered by readNativeClassInfo are handed to
 * nativeNameOf, which falls back on them when a member names no function itself. Wrong metadata
 * goes to failAt with its source position.
 */
#include "tools/declgen/NativeMetadata.h"

#include <set>

namespace qorex::declgen {

std::optional<NativeClassInfo> readNativeClassInfo(const std::vector<MetadataEntry>& metadata)
{
    static const std::set<std::string> kConstructs {"none", "native", "check", "abstract", "restricted",
        "abstract-restricted", "restricted-check", "override", "instance"};
    std::optional<NativeClassInfo> info;
    for (const MetadataEntry& e : metadata) {
        if (e.name != "native")
            continue;
        // info is filled as soon as a first [native] entry is met, even one with no items, so a
        // second entry is refused whatever it holds.
        if (info)
            failAt(e.where, "a class carries one [native] entry");
        info.emplace();
        // Key and value are matched together, so methods="manual" ends in the failing branch just
        // like an unknown key. bodies="bound" and bodies="constructor" set separate flags and can
        // both be given; a repeated cls= keeps the last value.
        for (const MetadataEntry::Item& item : e.items) {
            const std::string& v = item.value;
            if (item.key == "cls")
                info->classObject = v;
            else if (item.key == "instance")
                info->instance = v;
            else if (item.key == "methods" && v == "auto")
                info->autoMethods = true;
            else if (item.key == "gc" && v == "exact")
                info->exactInstance = true;
            else if (item.key == "classgc" && v == "exact")
                info->exactClass = true;
            else if (item.key == "header" && !v.empty())
                info->header = v;
            else if (item.key == "bodies" && v == "bound")
                info->bodiesBound = true;
            else if (item.key == "classinit" && v == "bound")
                info->classInitBound = true;
            else if (item.key == "bodies" && v == "constructor")
                info->constructorBound = true;
            else if (item.key == "construct" && kConstructs.count(v))
                info->construct = v;
            else
                failAt(e.where, "unknown native metadata " + (item.key.empty() ? "value" : item.key) + "=\"" + v + "\"");
        }
    }
    return info;
}

std::string nativeNameOf(const MemberDecl& member, const std::optional<NativeClassInfo>& cls)
{
    // A name on the member itself wins over the class's automatic one, and is returned before cls
    // is looked at.
    for (const MetadataEntry& e : member.metadata)
        if (e.name == "native") {
            // Two items pass when the second is a non-empty header=, as in [native("X::y",
            // header="p/X.h")]; header="" is refused.
            bool headerOnly = e.items.size() == 2 && e.items[1].key == "header" && !e.items[1].value.empty();
            if ((e.items.size() != 1 && !headerOnly) || !e.items[0].key.empty() ||
                e.items[0].value.find("::") == std::string::npos)
                failAt(e.where, "a member's [native] names its function as \"Class::name\" (and at most a header=)");
            return e.items[0].value;
        }
    // The lines below dereference cls, so they rely on failAt not returning.
    if (!cls || !cls->autoMethods)
        failAt(member.where, "native '" + member.name + "' needs [native(\"Class::name\")] or its class's methods=\"auto\"");
    const std::string& holder = member.isStatic ? cls->classObject : cls->instance;
    if (holder.empty())
        failAt(member.where, std::string("native '") + member.name + "' needs the class's "
                                 + (member.isStatic ? "cls=" : "instance=") + " native metadata");
    // With instance="XObject", a getter called width becomes XObject::get_width, and a plain
    // method draw becomes XObject::draw.
    const char* prefix = member.kind == MemberKind::Getter ? "get_" : member.kind == MemberKind::Setter ? "set_" : "";
    return holder + "::" + prefix + member.name;
}

std::string nativeHeaderOf(const MemberDecl& member)
{
    // The entry's shape is not checked here; nativeNameOf does that.
    for (const MetadataEntry& e : member.metadata)
        if (e.name == "native")
            for (const MetadataEntry::Item& item : e.items)
                if (item.key == "header")
                    return item.value;
    return "";
}

bool packageBodyBoundOf(const MemberDecl& member, bool packageLevel)
{
    for (const MetadataEntry& e : member.metadata) {
        if (e.name != "bodies")
            continue;
        // The placement is checked before the value, so a misplaced entry gets this message even
        // if its value is wrong too.
        if (!packageLevel || member.impl != MethodImpl::Compiled || !member.isMethod())
            failAt(e.where, "[bodies(\"bound\")] binds compiled package functions only (a class binds with its [native] bodies=)");
        if (e.items.size() != 1 || !e.items[0].key.empty() || e.items[0].value != "bound")
            failAt(e.where, "a package function's bodies are bound with [bodies(\"bound\")]");
        return true;
    }
    return false;
}

} // namespace qorex::declgen

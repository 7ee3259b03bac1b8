#pragma once
// What the urltest block's movies log of their LoaderInfo.parameters.

#include "tests/tools/qvxrun/ClipBodySupport.h"

#include "vm/core/objects/OxmObject.h"
#include "vm/exec/script/ScriptOps.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace qorex::scriptblocks::urltest {

// The movie's LoaderInfo.parameters as name=value pairs in name order,
// joined by ","; 'shown' gives the text a value is written as.
inline std::string parametersOf(script::Env e, Atom self,
                                const std::function<std::string(const std::string& name, const std::string& value)>& shown)
{
    using cliptest::support::text;
    const Atom info = script::getProperty(e, self, script::Literal {"loaderInfo"});
    OxmObject* object = atomPointer<OxmObject>(script::getProperty(e, info, script::Literal {"parameters"}));
    std::vector<std::string> pairs;
    for (int32_t index = object->nextNameIndex(0); index > 0; index = object->nextNameIndex(index)) {
        const std::string name = text(e, object->nextName(index));
        pairs.push_back(name + "=" + shown(name, text(e, object->nextValue(index))));
    }
    std::sort(pairs.begin(), pairs.end());
    std::string line;
    for (const std::string& pair : pairs)
        line += (line.empty() ? "" : ",") + pair;
    return line;
}

} // namespace qorex::scriptblocks::urltest

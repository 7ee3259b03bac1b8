/*
 * Runs one block from declaration text to written bytes and digest, stopping at the first error.
 * Sources and used blocks are parsed into separate units, which the resolver joins into the model;
 * the emitted block is validated before it is written, and the digest is taken from the final
 * bytes.
 */
#include "tools/declgen/BlockGenerator.h"

#include <fstream>
#include <sstream>

#include "tools/declgen/BlockDigest.h"
#include "tools/declgen/BlockEmitter.h"
#include "tools/declgen/DeclParser.h"
#include "tools/declgen/DeclResolver.h"
#include "base/commandline/ToolOptions.h"
#include "tools/tvx/BlockValidator.h"

namespace qorex::declgen {

namespace {

// Adds every file to the same unit, in the order given; after an error the unit may be partly
// filled.
std::optional<DeclError> parseAll(const std::vector<DeclSource>& sources, DeclUnit& unit)
{
    for (const DeclSource& s : sources)
        if (auto error = parseDeclarations(s.file, s.text, unit))
            return error;
    return std::nullopt;
}

} // namespace

GenerateResult generateBlock(const std::string& name, const std::vector<DeclSource>& sources,
                             const std::vector<DeclSource>& used)
{
    DeclUnit unit, usedUnit;
    if (auto error = parseAll(used, usedUnit))
        return *error;
    if (auto error = parseAll(sources, unit))
        return *error;
    GeneratedBlock out;
    if (auto error = resolveBlock(name, unit, usedUnit, out.model))
        return *error;
    out.block = emitBlock(out.model);
    if (auto problem = validateBlock(out.block))
        return DeclError {{sources.empty() ? name : sources.front().file, 0},
                          "generated block is invalid: " + problem->message};
    out.bytes = tvx::writeBlock(out.block);
    out.digest = blockDigest(out.bytes);
    out.called = collectCalledNames(unit, usedUnit);
    return out;
}

// All or nothing: one unreadable file discards the texts already read. The order of the paths is
// kept.
std::variant<std::vector<DeclSource>, DeclError> readSources(const std::vector<std::string>& paths)
{
    std::vector<DeclSource> sources;
    for (const std::string& path : paths) {
        std::string reason;
        std::optional<std::string> text = tools::readFileBytes(path, reason);
        if (!text)
            return DeclError {{path, 0}, "cannot read the file: " + reason};
        sources.push_back({path, std::move(*text)});
    }
    return sources;
}

} // namespace qorex::declgen

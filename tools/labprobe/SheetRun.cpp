/*
 * Draws one contact sheet per interface language inside an entry of a single player session, with
 * no frame ticked, and writes each as a picture and a text file once the entry is over. The sheet
 * object carries pixels, cells and each cell's error from the drawing to the writers. A failed
 * session, folder, script or write ends the run at once with 1; a failed clip only marks the
 * status, so the later languages are still drawn.
 */
#include "tools/labprobe/SheetRun.h"

#include "base/WholeFile.h"
#include "lab/shell/scene/ContactSheet.h"
#include "tools/labprobe/SceneRun.h"

#include <filesystem>
#include <cstdio>
#include <memory>

namespace lab::probe {

namespace {

bool writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::string reason;
    if (base::writeWholeFile(path.string(), bytes, reason))
        return true;
    std::fprintf(stderr, "labprobe: %s: cannot write: %s\n", path.string().c_str(), reason.c_str());
    return false;
}

std::string cellLines(const scene::ContactSheet& sheet)
{
    std::string lines;
    for (const scene::SheetCell& c : sheet.cells) {
        lines += c.className;
        for (int v : {c.x, c.y, c.width, c.height, c.labelX, c.labelY, c.labelWidth, c.labelHeight})
            lines += " " + std::to_string(v);
        if (!c.error.empty())
            lines += " error=" + c.error;
        lines += "\n";
    }
    return lines;
}

} // namespace

int runContactSheets(const SheetRunOptions& options, FILE* out)
{
    // The trace callback copies 'out' and the session is never destroyed, so 'out' has to stay
    // open for as long as script code may trace.
    SceneSession& session = keepToTheEnd(std::make_unique<SceneSession>(options.moviePath, options.csvFolder, 0,
                                              [out](std::string_view l) { std::fprintf(out, "%.*s\n", int(l.size()), l.data()); }));
    if (!session.error().empty()) {
        std::fprintf(stderr, "labprobe: %s\n", session.error().c_str());
        return 1;
    }
    std::error_code made;
    // A folder that is there already is no error, so a second run writes over the sheets of the
    // first.
    std::filesystem::create_directories(options.outDir, made);
    if (made) {
        std::fprintf(stderr, "labprobe: cannot make %s: %s\n", options.outDir.c_str(), made.message().c_str());
        return 1;
    }
    int status = 0;
    for (std::string_view language : scene::kSheetLanguages) {
        scene::ContactSheet sheet;
        const std::string failure = session.run([&](qorex::script::Env env) { sheet = scene::drawContactSheet(env, session.stage(), language); });
        if (!failure.empty()) {
            std::fprintf(stderr, "labprobe: contact sheet %.*s: %s\n", int(language.size()), language.data(), failure.c_str());
            return 1;
        }
        const std::filesystem::path base = std::filesystem::path(options.outDir) / ("sheet-" + std::string(language));
        if (!writeFile(base.string() + ".png", std::string(sheet.png.begin(), sheet.png.end()))
            || !writeFile(base.string() + ".txt", cellLines(sheet)))
            return 1;
        // Looked at only after both files are written, so a sheet with a failed clip can still be
        // examined on disk.
        for (const scene::SheetCell& c : sheet.cells)
            if (!c.error.empty()) {
                std::fprintf(stderr, "labprobe: contact sheet %.*s: %s: %s\n", int(language.size()), language.data(), c.className.c_str(),
                    c.error.c_str());
                status = 1;
            }
        std::fprintf(out, "%s.png %dx%d, %zu clips\n", base.string().c_str(), sheet.width, sheet.height, sheet.cells.size());
    }
    return status;
}

} // namespace lab::probe

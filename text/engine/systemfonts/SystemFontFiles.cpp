/*
 * Finds installed fonts by PostScript name through Fontconfig and maps their files read-only into
 * memory. A lookup takes the registry lock, tries the map of known names, and only then queries
 * Fontconfig and, for font data, maps the file. Missing names are stored as null records, so they
 * are not searched again. Records and mappings are never released, which lets callers use the
 * returned pointers without the lock.
 */
#include "text/engine/systemfonts/SystemFontFiles.h"

#include "text/engine/systemfonts/SystemFontNames.h"

#include <fontconfig/fontconfig.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace platformfonts {

namespace {

// Null data marks a file that could not be opened or mapped, and is stored like any other result.
struct Mapping {
    const uint8_t* data = nullptr;
    uint32_t length = 0;
};

struct Registry {
    // Guards everything below, and is held through the Fontconfig query and the mapping, so two
    // threads asking for one name resolve it once.
    std::mutex lock;
    FcConfig* config = nullptr;
    // Resolved names (null: no such font) and mapped files. Entries are
    // never removed, so the records handed out stay valid.
    std::map<std::string, std::unique_ptr<SystemFontFile>> names;
    // Kept apart from the names because a style lookup needs only the query and never maps the
    // file.
    std::map<std::string, std::unique_ptr<SystemFontStyle>> styles;
    // Keyed by path, so several faces of one collection file share a single mapping.
    std::map<std::string, Mapping> files;
    SystemFontCounters counters;
};

Registry& registry()
{
    static Registry* instance = new Registry;  // never destroyed: mappings outlive every static
    return *instance;
}

// The file and face index of the installed font whose PostScript name is
// exactly 'postScript', and its family and style when asked; false when
// there is none.
bool queryFile(Registry& r, const char* postScript, std::string& file, int& index, SystemFontStyle* style = nullptr)
{
    // The configuration is loaded on the first query and then reused; loading scans the installed
    // fonts, which is too slow to repeat for each name.
    if (!r.config)
        r.config = FcInitLoadConfigAndFonts();
    if (!r.config)
        return false;
    ++r.counters.queries;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(postScript));
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_POSTSCRIPT_NAME, FC_FAMILY, FC_WEIGHT, FC_SLANT, nullptr);
    FcFontSet* set = FcFontList(r.config, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    bool found = false;
    // Several files may carry one name (a font installed twice): the first
    // in path order wins, so the choice does not depend on the cache.
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8* path = nullptr;
        FcChar8* name = nullptr;
        int member = 0;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &path) != FcResultMatch || !path)
            continue;
        // Fontconfig's own matching is not relied on to be exact: a result counts only if its name
        // is byte for byte the one asked.
        if (FcPatternGetString(set->fonts[i], FC_POSTSCRIPT_NAME, 0, &name) != FcResultMatch || !name ||
            std::string(reinterpret_cast<const char*>(name)) != postScript)
            continue;
        if (FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &member) != FcResultMatch)
            member = 0;
        std::string candidate = reinterpret_cast<const char*>(path);
        // With "/b/x.ttf" listed before "/a/x.ttf", the second replaces the first, along with its
        // index and style, so all the outputs describe the same file. The path is copied because
        // its text belongs to the set destroyed below.
        if (!found || candidate < file) {
            file = candidate;
            // An index of 0x00010002 gives face 2.
            index = member & 0xFFFF;  // the upper bits number named instances
            found = true;
            if (style) {
                FcChar8* family = nullptr;
                // These defaults stand when the pattern gives no integer value, so such a font
                // counts as neither bold nor italic.
                int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
                style->family = FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family
                                    ? reinterpret_cast<const char*>(family) : "";
                (void)FcPatternGetInteger(set->fonts[i], FC_WEIGHT, 0, &weight);
                (void)FcPatternGetInteger(set->fonts[i], FC_SLANT, 0, &slant);
                style->bold = weight >= FC_WEIGHT_DEMIBOLD;
                // Oblique faces count as italic too.
                style->italic = slant != FC_SLANT_ROMAN;
            }
        }
    }
    if (set)
        FcFontSetDestroy(set);
    return found;
}

bool mapFile(Registry& r, const std::string& path, Mapping& out)
{
    auto known = r.files.find(path);
    if (known != r.files.end()) {
        out = known->second;
        return out.data != nullptr;
    }
    Mapping mapping;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st {};
        // The length is kept in 32 bits, so files of 4 GiB or more are refused. Empty files are
        // refused as well, since mmap rejects a zero length.
        if (::fstat(fd, &st) == 0 && st.st_size > 0 && uint64_t(st.st_size) < (uint64_t(1) << 32)) {
            void* bytes = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            // The mapping stays valid after the descriptor is closed, so no descriptor is held per
            // font.
            if (bytes != MAP_FAILED) {
                mapping.data = static_cast<const uint8_t*>(bytes);
                mapping.length = uint32_t(st.st_size);
                ++r.counters.mappings;
            }
        }
        ::close(fd);
    }
    // Failures are stored too: a path that could not be mapped is not tried again.
    r.files[path] = mapping;
    out = mapping;
    return mapping.data != nullptr;
}

} // namespace

const SystemFontFile* findSystemFont(const char* name)
{
    if (!name || !*name)
        return nullptr;
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto known = r.names.find(name);
    if (known != r.names.end())
        return known->second.get();
    std::unique_ptr<SystemFontFile> resolved;
    std::string file;
    int index = 0;
    Mapping mapping;
    // The query uses the translated name, but the result is stored under the name as asked, so a
    // repeated ask skips the translation too.
    if (queryFile(r, installedFontName(name), file, index) && mapFile(r, file, mapping)) {
        resolved = std::make_unique<SystemFontFile>();
        resolved->data = mapping.data;
        resolved->length = mapping.length;
        resolved->faceIndex = uint32_t(index);
    }
    // Taken before the move, which empties 'resolved'; the record itself stays at the same address
    // once the map owns it.
    const SystemFontFile* result = resolved.get();
    r.names[name] = std::move(resolved);
    return result;
}

const SystemFontStyle* findSystemFontStyle(const char* name)
{
    if (!name || !*name)
        return nullptr;
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto known = r.styles.find(name);
    if (known != r.styles.end())
        return known->second.get();
    auto style = std::make_unique<SystemFontStyle>();
    std::string file;
    int index = 0;
    // A font found without a family name is treated as missing, so a non-null result has a
    // non-empty family.
    if (!queryFile(r, installedFontName(name), file, index, style.get()) || style->family.empty())
        style.reset();
    const SystemFontStyle* result = style.get();
    r.styles[name] = std::move(style);
    return result;
}

SystemFontCounters systemFontCounters()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    // The copy is made while the lock is held, so both counters come from the same moment.
    return r.counters;
}

} // namespace platformfonts

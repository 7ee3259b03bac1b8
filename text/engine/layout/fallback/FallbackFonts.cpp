/*
 * Builds linked lists of family names keyed by script or block class and by locale, and walks them
 * for one character. Registration funnels into add, which groups names under one node per locale;
 * the order of the calls is therefore the order in which families are tried. An iterator only
 * borrows the registry's nodes, so the registry must outlive it. Its start finds the first name,
 * nextName hands one out and moves on, and advance switches from head list to script list to block
 * list whenever the current names run out.
 */
#include "text/engine/layout/fallback/FallbackFonts.h"

#include "text/engine/fonts/unicode/LocaleTable.h"

#include <new>

namespace textlayout {

using fontengine::LocaleEntry;
using fontengine::LocaleTable;

namespace {

// Used for the registry and its nodes alike: site 10, module 96 and kind 1 pack to 0x000A6001. The
// iterator has its own site, so the two failures can be told apart.
constexpr uint32_t kFallbackNoMemory = layoutErrorCode(10, LayoutModule::Fallback, LayoutErrorKind::OutOfMemory);
constexpr uint32_t kIteratorNoMemory = layoutErrorCode(11, LayoutModule::Fallback, LayoutErrorKind::OutOfMemory);

// Both ends are inclusive. The signed byte is wide enough for the highest class, 96.
struct BlockRange {
    uint32_t first;
    uint32_t last;
    int8_t blockClass;
};

// The blocks with a class, sorted by first code point. Classes that no
// registration uses beyond Hangul (24) and Yi (63) are not split out.
constexpr BlockRange kBlocks[] = {
    {0x0000, 0x036F, 0},   {0x0370, 0x03FF, 1},   {0x0400, 0x052F, 2},   {0x0590, 0x05FF, 5},
    {0x0600, 0x06FF, 6},   {0x0750, 0x077F, 6},   {0x0E00, 0x0E7F, 20},  {0x0E80, 0x0EFF, 21},
    {0x1100, 0x11FF, 24},  {0x1D00, 0x1EFF, 0},   {0x1F00, 0x1FFF, 1},   {0x2000, 0x206F, 44},
    {0x2070, 0x20CF, 45},  {0x20D0, 0x20FF, 46},  {0x2100, 0x218F, 45},  {0x2190, 0x21FF, 46},
    {0x2200, 0x22FF, 47},  {0x2300, 0x243F, 46},  {0x2440, 0x245F, 48},  {0x2460, 0x24FF, 60},
    {0x2500, 0x27BF, 46},  {0x27C0, 0x27EF, 47},  {0x27F0, 0x27FF, 46},  {0x2900, 0x297F, 46},
    {0x2980, 0x2AFF, 47},  {0x2B00, 0x2BFF, 46},  {0x2C60, 0x2C7F, 0},   {0x2C80, 0x2CFF, 1},
    {0x2DE0, 0x2DFF, 2},   {0x2E00, 0x2E7F, 44},  {0x2E80, 0x2EFF, 52},  {0x2F00, 0x2FEF, 53},
    {0x3000, 0x303F, 55},  {0x3040, 0x30FF, 56},  {0x3100, 0x312F, 57},  {0x3130, 0x318F, 24},
    {0x3190, 0x319F, 58},  {0x31A0, 0x31BF, 57},  {0x31F0, 0x31FF, 56},  {0x3220, 0x325F, 60},
    {0x3280, 0x33FF, 60},  {0x3400, 0x4DBF, 61},  {0x4E00, 0x9FFF, 61},  {0xA000, 0xA4CF, 63},
    {0xA640, 0xA6FF, 2},   {0xA720, 0xA7FF, 0},   {0xAC00, 0xD7AF, 24},  {0xF900, 0xFAFF, 61},
    {0xFB00, 0xFB0F, 0},   {0xFB1D, 0xFB4F, 5},   {0xFB50, 0xFE0F, 6},   {0xFE20, 0xFE2F, 0},
    {0xFE30, 0xFE6F, 55},  {0xFE70, 0xFEFF, 6},   {0xFF00, 0xFF9F, 55},  {0xFFE0, 0xFFEF, 55},
    {0x10190, 0x101CF, 45}, {0x1D400, 0x1EFFF, 47}, {0x20000, 0x10FFFF, 96},
};

// Script codes of the registrations.
constexpr int kArab = 1, kArmn = 2, kCyrl = 13, kGeor = 17, kGrek = 20, kHang = 23, kHebr = 26, kLaoo = 34,
              kLatn = 35, kThai = 60;

// The length counts UTF-16 units without the terminator and must be kept in step with the literal.
// These records have static lifetime, so nodes can point at them and they are registered as not
// client-owned.
constexpr FallbackFamilyName kTimes{u"Times New Roman", 15};
constexpr FallbackFamilyName kAppleGothic{u"AppleGothic", 11};
constexpr FallbackFamilyName kUnicode{u"Arial Unicode MS", 16};
constexpr FallbackFamilyName kThonburi{u"Thonburi", 8};
constexpr FallbackFamilyName kHeitiTC{u"Heiti TC", 8};
constexpr FallbackFamilyName kHeitiSC{u"Heiti SC", 8};
constexpr FallbackFamilyName kHeitiJ{u"Heiti J", 7};
constexpr FallbackFamilyName kHeitiK{u"Heiti K", 7};
constexpr FallbackFamilyName kHiragino{u"Hiragino Kaku Gothic ProN", 25};

// Measures both strings, since the table lookup takes explicit lengths. The region may be null,
// which gives length 0; the language must not be null.
const LocaleEntry* localeOf(const char* language, const char* region)
{
    size_t r = 0;
    while (region && region[r])
        ++r;
    size_t l = 0;
    while (language[l])
        ++l;
    return LocaleTable::lookup(language, l, region, r);
}

} // namespace

// Binary search over kBlocks, which works only while the ranges stay sorted and do not overlap. A
// code point in a gap ends the search empty-handed: U+3200 lies after 0x31FF and before 0x3220, so
// it yields -1.
int fallbackBlockClass(uint32_t c)
{
    size_t low = 0, high = sizeof(kBlocks) / sizeof(kBlocks[0]);
    while (low < high) {
        size_t mid = (low + high) / 2;
        if (c < kBlocks[mid].first)
            high = mid;
        else if (c > kBlocks[mid].last)
            low = mid + 1;
        else
            return kBlocks[mid].blockClass;
    }
    return -1;
}

FallbackFontRegistry* FallbackFontRegistry::create(LayoutHost* host, uint32_t* error, const FallbackClient& client)
{
    if (*error)
        return nullptr;
    void* block = host->allocate(host, sizeof(FallbackFontRegistry));
    if (!block) {
        setLayoutError(error, kFallbackNoMemory);
        return nullptr;
    }
    // Construction in place runs the member initializers, so the head and every script and block
    // list start out null.
    auto* registry = new (block) FallbackFontRegistry();
    registry->host = host;
    registry->client = client;
    return registry;
}

void FallbackFontRegistry::destroy(FallbackFontRegistry* registry)
{
    if (!registry)
        return;
    // Kept in a local because the registry's own block is freed through it after the destructor
    // has run.
    LayoutHost* host = registry->host;
    auto releaseNames = [&](FallbackNameNode* names) {
        while (names) {
            FallbackNameNode* next = names->next;
            // The callback runs once per node, so a family the client added to two lists is passed
            // to release twice.
            if (names->clientOwned && registry->client.release)
                registry->client.release(registry->client.user, names->name);
            host->free(host, names);
            names = next;
        }
    };
    auto releaseList = [&](FallbackLocaleNode* list) {
        while (list) {
            FallbackLocaleNode* next = list->next;
            releaseNames(list->names);
            host->free(host, list);
            list = next;
        }
    };
    releaseNames(registry->head);
    for (FallbackLocaleNode* list : registry->scripts)
        releaseList(list);
    for (FallbackLocaleNode* list : registry->blocks)
        releaseList(list);
    registry->~FallbackFontRegistry();
    host->free(host, registry);
}

// Appends the family to the node of its locale, making that node if needed. Locales are compared
// by address, so callers must pass entries of the shared table and not copies. Duplicates are not
// looked for. When it returns early nothing has been linked, so destroy will not release the
// family on behalf of this call.
void FallbackFontRegistry::add(uint32_t* error, FallbackLocaleNode** list, const LocaleEntry* locale,
                               const FallbackFamilyName* family, bool clientOwned)
{
    if (*error || !family)
        return;
    if (!locale)
        locale = LocaleTable::root();
    // The name is allocated before the list is touched; if the locale node then cannot be had,
    // freeing the name is all the undoing needed.
    auto* name = static_cast<FallbackNameNode*>(host->allocate(host, sizeof(FallbackNameNode)));
    if (!name) {
        setLayoutError(error, kFallbackNoMemory);
        return;
    }
    *name = {family, clientOwned, nullptr};
    for (FallbackLocaleNode* node = *list; node; node = node->next)
        if (node->locale == locale) {
            // The last pointer makes appending constant time and keeps registration order within
            // the locale.
            node->last->next = name;
            node->last = name;
            return;
        }
    auto* node = static_cast<FallbackLocaleNode*>(host->allocate(host, sizeof(FallbackLocaleNode)));
    if (!node) {
        host->free(host, name);
        setLayoutError(error, kFallbackNoMemory);
        return;
    }
    *node = {locale, name, name, *list};
    *list = node;
}

// An index out of range is dropped without setting the error word, and the family then stays
// entirely the caller's.
void FallbackFontRegistry::addToScript(uint32_t* error, int script, const LocaleEntry* locale,
                                       const FallbackFamilyName* family)
{
    if (script >= 0 && script < kFallbackScriptCount)
        add(error, &scripts[script], locale, family, true);
}

void FallbackFontRegistry::addToBlock(uint32_t* error, int block, const LocaleEntry* locale,
                                      const FallbackFamilyName* family)
{
    if (block >= 0 && block < kFallbackBlockCount)
        add(error, &blocks[block], locale, family, true);
}

void FallbackFontRegistry::addToHead(uint32_t* error, const FallbackFamilyName* family)
{
    if (*error || !family)
        return;
    auto* name = static_cast<FallbackNameNode*>(host->allocate(host, sizeof(FallbackNameNode)));
    if (!name) {
        setLayoutError(error, kFallbackNoMemory);
        return;
    }
    *name = {family, true, nullptr};
    // Walking the address of the link, not the node, lets an empty list and a filled one be
    // extended by the same store.
    FallbackNameNode** tail = &head;
    while (*tail)
        tail = &(*tail)->next;
    *tail = name;
}

// Needs no check between steps: once one add fails, the error word makes every later one return at
// once, leaving the earlier registrations in place. The lambdas index the arrays directly, so the
// numbers used here must stay within 0-77 and 0-96.
void FallbackFontRegistry::registerDefaults(uint32_t* error)
{
    const LocaleEntry* root = LocaleTable::root();
    auto script = [&](int s, const FallbackFamilyName* family) { add(error, &scripts[s], root, family, false); };
    auto block = [&](int b, const LocaleEntry* locale, const FallbackFamilyName* family) {
        add(error, &blocks[b], locale, family, false);
    };
    // 1. Scripts.
    for (int s : {kArab, kCyrl, kGrek, kHebr, kLatn})
        script(s, &kTimes);
    script(kHang, &kAppleGothic);
    script(kHang, &kTimes);
    script(kArmn, &kUnicode);
    script(kGeor, &kUnicode);
    script(kThai, &kThonburi);
    script(kThai, &kUnicode);
    script(kLaoo, &kUnicode);
    // 2. Blocks of the alphabets.
    for (int b : {0, 1, 2, 5, 6})
        block(b, root, &kTimes);
    block(20, root, &kThonburi);
    block(20, root, &kUnicode);
    block(21, root, &kUnicode);
    block(47, root, &kTimes);
    block(46, root, &kTimes);
    // 3. The CJK set.
    const LocaleEntry* hk = localeOf("zh", "HK");
    const LocaleEntry* tw = localeOf("zh", "TW");
    const LocaleEntry* mo = localeOf("zh", "MO");
    const LocaleEntry* cn = localeOf("zh", "CN");
    const LocaleEntry* ja = localeOf("ja", nullptr);
    const LocaleEntry* ko = localeOf("ko", nullptr);
    // Names add up across the steps. Block 46 ends with the root names Times New Roman (from step
    // 2), then Times New Roman, Heiti TC, Heiti SC and Hiragino from here, then Arial Unicode MS
    // from step 4.
    for (int b : {44, 45, 46, 47, 60, 56, 55, 61, 96, 52}) {
        block(b, hk, &kHeitiTC);
        block(b, tw, &kHeitiTC);
        block(b, mo, &kHeitiTC);
        block(b, cn, &kHeitiSC);
        block(b, ja, &kHiragino);
        block(b, ja, &kHeitiJ);
        block(b, ko, &kAppleGothic);
        block(b, ko, &kHeitiK);
        for (const FallbackFamilyName* family : {&kTimes, &kHeitiTC, &kHeitiSC, &kHiragino})
            block(b, root, family);
    }
    // 4. Bopomofo, Kanbun and the radicals; the wide-coverage family last.
    block(57, cn, &kHeitiSC);
    block(57, root, &kHeitiTC);
    block(58, root, &kHiragino);
    block(53, root, &kHiragino);
    for (int b : {6, 48, 45, 44, 47, 46, 60})
        block(b, root, &kUnicode);
}

FallbackFontIterator* FallbackFontIterator::create(FallbackFontRegistry* registry, int script, uint32_t character,
                                                   const LocaleEntry* locale, const void* clientData,
                                                   uint32_t* error)
{
    if (*error || !registry)
        return nullptr;
    LayoutHost* host = registry->host;
    void* block = host->allocate(host, sizeof(FallbackFontIterator));
    if (!block) {
        setLayoutError(error, kIteratorNoMemory);
        return nullptr;
    }
    auto* iterator = new (block) FallbackFontIterator();
    iterator->start(registry, script, character, locale, clientData);
    return iterator;
}

// Resets every member first, so a reused iterator carries over no error or finished state. An
// iterator in the caller's own storage must not go to destroy, which frees the object through the
// host.
void FallbackFontIterator::start(FallbackFontRegistry* registry, int script, uint32_t character,
                                 const LocaleEntry* locale, const void* clientData)
{
    *this = FallbackFontIterator();
    m_host = registry->host;
    m_registry = registry;
    // An unusable script, negative ones included, becomes the count itself, the value advance
    // reads as "scripts finished".
    m_script = script >= 0 && script < kFallbackScriptCount ? script : kFallbackScriptCount;
    m_block = fallbackBlockClass(character);
    // The head list has no locale nodes; it is loaded directly as the first run of names.
    m_current = registry->head;
    m_chainStart = locale ? locale : LocaleTable::root();
    m_cursor = m_chainStart;
    m_clientData = clientData;
    advance();
}

void FallbackFontIterator::destroy(FallbackFontIterator* iterator)
{
    if (!iterator)
        return;
    LayoutHost* host = iterator->m_host;
    iterator->~FallbackFontIterator();
    host->free(host, iterator);
}

// Leaves m_current on the next name to try, or null at the end of the walk. It does nothing while
// names remain. Each pass of the outer loop either finds a node or moves on a stage, from scripts
// to blocks to done, so it ends even when all lists are empty.
void FallbackFontIterator::advance()
{
    while (!m_current) {
        const FallbackLocaleNode* list = nullptr;
        if (m_script < kFallbackScriptCount)
            list = m_registry->scripts[m_script];
        else if (!m_blocksDone && m_block >= 0)
            list = m_registry->blocks[m_block];
        else
            return;
        // Along the locale chain from the cursor: the first locale with a node.
        while (m_cursor && !m_current) {
            for (const FallbackLocaleNode* node = list; node; node = node->next)
                if (node->locale == m_cursor) {
                    m_current = node->names;
                    break;
                }
            // Steps on even after a match, so the next search resumes at the parent. With the
            // defaults, U+4E00 in zh-TW takes Heiti TC from the TW node of block 61, then the
            // root's Times New Roman, Heiti TC, Heiti SC and Hiragino.
            m_cursor = LocaleTable::parent(m_cursor);
        }
        if (m_current)
            return;
        // The chain is exhausted: the script lists are done, then the blocks.
        if (m_script < kFallbackScriptCount) {
            m_script = kFallbackScriptCount;
            // The blocks walk the whole chain again from the requested locale, since the script
            // search has used the cursor up.
            m_cursor = m_chainStart;
        } else {
            m_blocksDone = true;
        }
    }
}

const FallbackFamilyName* FallbackFontIterator::nextName()
{
    if (!m_current)
        return nullptr;
    const FallbackFamilyName* name = m_current->name;
    m_current = m_current->next;
    // Looking ahead here is what lets hasNext be a plain null test.
    advance();
    return name;
}

// Uses up one name whatever the outcome, even when the client has no open callback. A null result
// therefore does not mean the end; callers tell the two apart with hasNext.
fontengine::FontFace* FallbackFontIterator::next()
{
    const FallbackFamilyName* name = nextName();
    if (!name || !m_registry->client.open)
        return nullptr;
    // Each family opens on a clear word, so one that fails (skipped) does not
    // stop the next; the last failure stays readable.
    uint32_t error = 0;
    fontengine::FontFace* face =
        m_registry->client.open(m_registry->client.user, &error, name->chars, name->length, m_clientData);
    if (error)
        m_error = error;
    return error ? nullptr : face;
}

} // namespace textlayout

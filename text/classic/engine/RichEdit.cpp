// Making a field: the common initialisation, the definition record and the
// starting formats, the movie version, layout units and the format tables.

#include "text/classic/engine/RichEdit.h"

#include "text/classic/engine/SSaffronRenderer.h"
#include "text/classic/fonts/GlyphSettings.h"
#include "base/Saturating.h"
#include "player/core/movie/PlayerVersionRules.h"

#include "gc/collector/GC.h"
#include "gc/heap/GCHeap.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/list/SObject.h"
#include "player/display/nodedraw/TextBitmapStore.h"
#include "player/display/runner/MovieCharacter.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/ScriptThread.h"
#include "text/classic/engine/BoundVariables.h"
#include "text/classic/engine/EditTextDefinition.h"
#include "text/classic/fonts/FieldVersions.h"
#include "text/classic/engine/PlatformEDevice.h"

#include <cmath>

namespace coreplayer::text {

namespace {

constexpr int32_t kLayoutScaleFixed = 3276;          // 1/20 in 16.16, truncated
constexpr int32_t kPixelScaleFixed = 20 * render::MATRIX::kOne;
// Moves kBorder (0x0800) onto kBackground (0x200000), so that a bordered definition also gets a
// background.
constexpr uint32_t kBorderToBackgroundShift = 10;

// The movie whose timeline owns the node's character; null when the node, its character, a
// ScriptThread owner or the movie is absent.
ScriptPlayer* movieOfNode(const SObject* node)
{
    SCharacter* c = node ? node->character() : nullptr;
    auto* timeline = c ? dynamic_cast<ScriptThread*>(c->owner) : nullptr;
    return timeline ? timeline->movie() : nullptr;
}

// Depends on order, so the same values in swapped fields, such as left and right margins,
// generally hash differently.
size_t mix(size_t seed, size_t value) { return seed ^ (value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2)); }

}

// The fields both equality tests read (the target is compared without
// case, so it stays out).
size_t charFormatHash(const ECharFormat& f)
{
    size_t h = std::hash<std::string>()(f.font().legacyName());
    h = mix(h, std::hash<std::string>()(f.font().name()));
    h = mix(h, size_t(uint32_t(f.size)));
    // The bit is masked out so that two formats differing in nothing else hash alike.
    h = mix(h, f.flags & ~ECharFormat::kMetricsValid);
    h = mix(h, f.color);
    return mix(h, size_t(uint32_t(f.letterSpacing)));
}

// Of the per-line margins only the count goes in, so formats that differ just in those values
// share a hash and the equality test has to tell them apart.
size_t paraFormatHash(const EParaFormat& f)
{
    size_t h = size_t(uint32_t(f.align));
    for (int32_t v : { f.leftMargin, f.rightMargin, f.indent, f.leading, f.blockIndent, int32_t(f.bullet),
                       int32_t(f.tabStops.size()), int32_t(f.lineMarginCount()) })
        h = mix(h, size_t(uint32_t(v)));
    for (int32_t stop : f.tabStops)
        h = mix(h, size_t(uint32_t(stop)));
    return h;
}

RichEdit* RichEdit::create(KKgc::GC* gc, SObject* owner, FieldServices* services)
{
    if (!gc || !owner)
        return nullptr;
    // Finalization is asked for because the destructor must leave the variable registry and give
    // back the reported external memory.
    auto* field = new (gc, KKgc::GC::kZero | KKgc::GC::kContainsPointers | KKgc::GC::kFinalize | KKgc::GC::kExactlyTraced)
        RichEdit(gc, owner->player(), movieOfNode(owner), owner, services);
    field->initialise(nullptr);
    return field;
}

RichEdit* RichEdit::create(KKgc::GC* gc, CorePlayer* player, ScriptPlayer* movie, const ECharFormat& format,
    FieldServices* services)
{
    if (!gc)
        return nullptr;
    auto* field = new (gc, KKgc::GC::kZero | KKgc::GC::kContainsPointers | KKgc::GC::kFinalize | KKgc::GC::kExactlyTraced)
        RichEdit(gc, player, movie, nullptr, services);
    field->initialise(&format);
    return field;
}

RichEdit::RichEdit(KKgc::GC* gc, CorePlayer* player, ScriptPlayer* movie, SObject* owner, FieldServices* services)
    : m_gc(gc)
    , m_player(player)
    , m_movie(movie)
    , m_owner(nullptr)
    , m_services(services)
    , m_device(std::make_unique<PlatformEDevice>(this))
{
    // The owner is stored through the write barrier, not in the initialiser list, so that a
    // collection already in progress learns of the reference.
    KKgc::GC::writeBarrier(gc, this, &m_owner, owner);
}

RichEdit::~RichEdit()
{
    // The registry outlives the field, so the field has to take itself out here or the registry
    // would keep a dangling pointer.
    if (m_boundIn)
        m_boundIn->remove(m_variablePath, this);
    m_lines.clear();
    freeTextCache();
    if (m_reportedBytes && m_gc)
        m_gc->heap()->signalExternalDeallocation(m_reportedBytes);
}

// Marks the collected objects the field keeps alive. A new member that must keep a collected
// object alive has to be marked here too; false says that tracing is complete.
bool RichEdit::gcTrace(KKgc::GC* gc, size_t)
{
    gc->markPointer(m_owner);
    gc->markPointer(m_styleSheet);
    return false;
}

// The resets come first because readDefinition writes flags, maxChars and autoSize over them.
// Without an owner the layout rectangle stays empty. The first line is inserted before memory is
// counted, so the field starts with one line that is included in the report.
void RichEdit::initialise(const ECharFormat* format)
{
    m_movieVersion = 0;
    flags = 0;
    maxChars = 0;
    layoutMatrixInvertible = true;
    layoutRect = render::SRECT::empty();
    m_length = 0;
    autoSize = AutoSize::None;
    const bool floatForm = m_player && coreplayer::versions::usesFloatMatrices(contentVersionOf(*m_player));
    if (format)
        setMatricesForFormat();
    else {
        render::MATRIX::setIdentity(layoutMatrix, floatForm);
        render::MATRIX::setIdentity(pixelMatrix, floatForm);
    }
    if (m_owner)
        readDefinition();
    if (m_owner && m_owner->character()) {
        layoutRect = m_owner->character()->bounds;
        bounds = layoutRect;
    }
    reportedRect = render::SRECT::empty();
    borderColor = 0xff000000;
    backgroundColor = 0xffffffff;
    // A given format becomes both the current and the saved one; otherwise the format left by the
    // definition is copied into the saved one.
    if (format) {
        savedCharFormat = *format;
        charFormat = *format;
    } else {
        savedCharFormat = charFormat;
    }
    insertLine(0);
    accountMemory();
}

// Layout units here are pixels: twips scale by 1/20 going in and by 20 coming back. The fixed 1/20
// is slightly small, which toLayoutUnits shows in its results.
void RichEdit::setMatricesForFormat()
{
    const int32_t version = getMovieVersion();
    if (versions::appliesVersion8Rules(version) && m_player && coreplayer::versions::usesFloatMatrices(contentVersionOf(*m_player))) {
        render::MATRIX::setScaleFloat(0.05f, 0.05f, layoutMatrix);
        render::MATRIX::setScaleFloat(20.0f, 20.0f, pixelMatrix);
    } else {
        render::MATRIX::setScaleFixed(kLayoutScaleFixed, kLayoutScaleFixed, layoutMatrix);
        render::MATRIX::setScaleFixed(kPixelScaleFixed, kPixelScaleFixed, pixelMatrix);
    }
}

void RichEdit::readDefinition()
{
    SCharacter* c = m_owner->character();
    // With no definition data the flags stay 0 and the formats keep their defaults.
    if (!c || !c->data || c->dataLength <= 0)
        return;
    const EditTextDefinition d = EditTextDefinition::read(c->data, c->dataLength, m_movie && m_movie->runsVmCode());
    flags = d.flags | (uint32_t(d.flags) << kBorderToBackgroundShift & kBackground);
    if (flags & kAutoSizeBit)
        autoSize = AutoSize::Left;
    maxChars = d.maxChars;
    if (flags & kHasLayout) {
        // An HTML field does not take the record's alignment, though it takes the margins, indent
        // and leading.
        if (!(flags & kHtml))
            paraFormat.align = d.align;
        paraFormat.leftMargin = d.leftMargin;
        paraFormat.rightMargin = d.rightMargin;
        paraFormat.indent = d.indent;
        paraFormat.leading = d.leading;
    }
    variableName = d.variableName;
    hasInitialText = d.hasText;
    initialText = d.initialText;
    // The starting character format.
    applyDefinitionFormat(charFormat, nullptr);
}

int32_t RichEdit::getMovieVersion()
{
    // 0 means not yet looked up. The first answer is kept, so a later change of owner or movie is
    // not noticed unless the member is set back to 0.
    if (m_movieVersion)
        return m_movieVersion;
    m_movieVersion = versions::kUnownedFieldVersion;
    // The movie that defines the node's character comes first, then the movie of the timeline it
    // sits on, then the player's content version.
    if (m_owner) {
        if (ScriptPlayer* movie = movieOfNode(m_owner))
            m_movieVersion = movie->version();
        else if (auto* timeline = dynamic_cast<ScriptThread*>(m_owner->timeline()); timeline && timeline->movie())
            m_movieVersion = timeline->movie()->version();
        else if (m_player)
            // A node script code made: no movie defines it.
            m_movieVersion = contentVersionOf(*m_player);
    } else if (m_player) {
        m_movieVersion = contentVersionOf(*m_player);
    }
    return m_movieVersion;
}

int32_t RichEdit::toLayoutUnits(int32_t v, bool vertical)
{
    if (v == 0)
        return 0;
    // Embedded-font fields are laid out in twips, so nothing is converted.
    if (flags & kEmbedFonts)
        return v;
    // Zero has already returned; negative values and those above 0xfffe take the float path even
    // in content with fixed matrices.
    const bool fixedForm = v >= 1 && v <= 0xfffe
        && (!versions::appliesVersion8Rules(getMovieVersion()) || !m_player
            || !coreplayer::versions::usesFloatMatrices(contentVersionOf(*m_player)));
    if (fixedForm) {
        // The member matrix itself changes form here and in the float path, so code that reads fx
        // or fl directly must check isFloat first.
        if (layoutMatrix.isFloat())
            render::MATRIX::toFixed(layoutMatrix);
        const int64_t s = vertical ? layoutMatrix.fx.d : layoutMatrix.fx.a;
        // Truncates where the float path rounds: 240 twips at 3276 give 11.997 and so 11, at a
        // float 0.05 they give 12.
        const int64_t fixed = (int64_t(v) * render::MATRIX::kOne * s + 0x8000) >> 16;
        return int32_t(fixed / render::MATRIX::kOne);
    }
    if (!layoutMatrix.isFloat())
        render::MATRIX::toFloat(layoutMatrix);
    const double s = vertical ? layoutMatrix.fl.d : layoutMatrix.fl.a;
    const double scaled = std::nearbyint(double(float(v)) * s);
    // Clamped before the cast, as converting an out-of-range double to int32_t is undefined.
    return scaled >= 2147483647.0 ? INT32_MAX : scaled <= -2147483648.0 ? INT32_MIN : int32_t(scaled);
}

double RichEdit::layoutToPixels(int32_t value)
{
    if (!(flags & kEmbedFonts) && layoutMatrixInvertible) {
        const double a = render::MATRIX::getA(pixelMatrix), b = render::MATRIX::getB(pixelMatrix);
        // The length of the transformed x vector is used, so a rotated field measures the same as
        // an upright one. At a pixel scale of 20, 12 layout units are 12 pixels.
        return std::hypot(a * value, b * value) / 20.0;
    }
    return value / 20.0;
}

int32_t RichEdit::pixelsToLayout(double pixels) const
{
    // 12 pixels are 240 twips, which stay 240 with embedded fonts and become 12 at a layout scale
    // of 0.05. The result is a length, so a negative distance comes back positive.
    double x = 20 * pixels, y = 0;
    if (!(flags & kEmbedFonts)) {
        const double v = x;
        x = render::MATRIX::getA(layoutMatrix) * v;
        y = render::MATRIX::getB(layoutMatrix) * v;
    }
    return base::saturatingToInt32(std::hypot(x, y));
}

int32_t RichEdit::internCharFormat(const ECharFormat& f)
{
    int32_t index = m_charFormats.intern(f);
    // A full table is compacted and tried once more. Compacting renumbers the characters in
    // m_lines only, so an index the caller obtained earlier may no longer name the same format.
    if (index == m_charFormats.kFull && compactCharFormats())
        index = m_charFormats.intern(f);
    return index;
}

int32_t RichEdit::internParaFormat(const EParaFormat& f)
{
    int32_t index = m_paraFormats.intern(f);
    if (index == m_paraFormats.kFull && compactParaFormats())
        index = m_paraFormats.intern(f);
    return index;
}

// Marks the entries that characters use, lets the table drop the others, then rewrites each
// character's index from the old number to the new. All lines must be rewritten before anything
// looks up a format again. True when at least one entry was freed.
template <class Table>
bool RichEdit::compactTable(Table& table, uint16_t EChar::*index)
{
    std::vector<bool> used(size_t(table.count()), false);
    for (const auto& l : m_lines)
        for (int32_t i = 0; i < l->count(); ++i)
            used[l->at(i).*index] = true;
    std::vector<uint16_t> renumber;
    const int32_t before = table.count();
    table.compact(used, renumber);
    for (auto& l : m_lines)
        for (int32_t i = 0; i < l->count(); ++i)
            l->at(i).*index = renumber[l->at(i).*index];
    return table.count() < before;
}

bool RichEdit::compactCharFormats() { return compactTable(m_charFormats, &EChar::charFormatIndex); }

bool RichEdit::compactParaFormats() { return compactTable(m_paraFormats, &EChar::paraFormatIndex); }

void RichEdit::setTextColor(uint32_t colour)
{
    charFormat.color = colour;
    // Characters hold only indexes, so recolouring the shared entries recolours all the text
    // without touching a line; charFormat is set as well so that new text matches.
    m_charFormats.forEach([colour](ECharFormat& f) { f.color = colour; });
}

// Counts capacities, not used sizes, and tells the collector only the difference: growth from 5000
// to 6200 bytes reports 1200. The last total is kept because the destructor gives back exactly
// that amount.
void RichEdit::accountMemory()
{
    size_t bytes = m_lines.capacity() * sizeof(void*) + m_charFormats.bytes() + m_paraFormats.bytes();
    for (const auto& l : m_lines)
        bytes += sizeof(ELine) + size_t(l->capacity()) * sizeof(EChar);
    if (!m_gc || bytes == m_reportedBytes)
        return;
    if (bytes > m_reportedBytes)
        m_gc->heap()->signalExternalAllocation(bytes - m_reportedBytes);
    else
        m_gc->heap()->signalExternalDeallocation(m_reportedBytes - bytes);
    m_reportedBytes = bytes;
}

} // namespace coreplayer::text

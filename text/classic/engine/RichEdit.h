#pragma once
// The engine of a classic text field: the text as lines of characters
// that point into two tables of shared formats, the field's flags and
// geometry, its selection and editing state, and the font device that
// measures and draws it. A field is made for a display node placed from an
// edit-text definition, or for script code with a starting format. It is
// a collected object; its lines and tables live on the system heap and are
// reported to the collector as external memory.

#include "gc/collector/GCObject.h"
#include "player/display/hooks/FieldPointer.h"
#include "render/raster/primitives/ColorTransform.h"
#include "render/raster/primitives/Matrix.h"
#include "render/raster/primitives/SRect.h"
#include "text/classic/engine/ECharFormat.h"
#include "text/classic/engine/ELine.h"
#include "text/classic/engine/EParaFormat.h"
#include "text/classic/engine/FieldServices.h"
#include "text/classic/engine/FormatTable.h"
#include "text/classic/engine/ImageTag.h"
#include "text/classic/engine/TextDisplay.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace KKgc {
class GC;
}

namespace render { class RColor; }

namespace coreplayer {
class CorePlayer;
class ScriptPlayer;
class SObject;
class TextBitmapStore;
class ZolvoKey;
struct NodeDrawRequest;
struct NodeEdges;
}

namespace coreplayer::text {

class BoundVariables;
class EDevice;
class SSaffronRenderer;
struct GlyphSettings;
class StyleSheetImpl;
struct GlyphCanvas;
struct PlatformClipScope;

inline bool charFormatsEqual(const ECharFormat& a, const ECharFormat& b) { return ECharFormat::equals(a, b); }
inline bool paraFormatsEqual(const EParaFormat& a, const EParaFormat& b) { return a.equals(b); }
size_t charFormatHash(const ECharFormat& f);
size_t paraFormatHash(const EParaFormat& f);

class RichEdit final : public KKgc::GCTraceableObject {
public:
    // The flag word: the definition's 16 bits as read, then the engine's own.
    enum Flag : uint32_t {
        kHasFont = 0x0001,
        kHasMaxLength = 0x0002,
        kHasTextColor = 0x0004,
        kReadOnly = 0x0008,
        kPassword = 0x0010,
        kMultiline = 0x0020,
        kWordWrap = 0x0040,
        kHasText = 0x0080,
        kEmbedFonts = 0x0100,
        kHtml = 0x0200,
        kWasStatic = 0x0400,
        kBorder = 0x0800,
        kNoSelect = 0x1000,
        kHasLayout = 0x2000,
        kAutoSizeBit = 0x4000,
        kHasFontClass = 0x8000,
        kHideText = 0x20000,
        kScrollHSet = 0x80000,
        kRichClipboard = 0x100000,
        kBackground = 0x200000,
    };
    enum class AutoSize : int32_t { None = 0, Left = 1, Center = 2, Right = 3 };

    // The field of a node placed from an edit-text definition.
    static RichEdit* create(KKgc::GC* gc, SObject* owner, FieldServices* services);
    // A field for script code: no owner yet, the player of 'movie' (which
    // may be null), starting with 'format'.
    static RichEdit* create(KKgc::GC* gc, CorePlayer* player, ScriptPlayer* movie, const ECharFormat& format,
        FieldServices* services);
    ~RichEdit() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // ---- Versions, units and formats ----
    int32_t getMovieVersion();
    // Twips to layout units along x (or y when 'vertical').
    int32_t toLayoutUnits(int32_t twips, bool vertical);
    double layoutToPixels(int32_t value);
    // A distance in pixels as layout units: twips through the layout
    // matrix unless the fonts are embedded, the length saturated to 32 bits.
    int32_t pixelsToLayout(double pixels) const;
    // The index of an equal entry, appending one; -1 when the table is full
    // even after dropping the entries no character uses.
    int32_t internCharFormat(const ECharFormat& f);
    int32_t internParaFormat(const EParaFormat& f);
    const ECharFormat* charFormatAt(int32_t index) const { return m_charFormats.at(index); }
    const EParaFormat* paraFormatAt(int32_t index) const { return m_paraFormats.at(index); }
    int32_t charFormatCount() const { return m_charFormats.count(); }
    int32_t paraFormatCount() const { return m_paraFormats.count(); }
    bool isReadOnly() const { return (flags & kReadOnly) || hasStyleSheet; }
    void setTextColor(uint32_t colour);

    // ---- Lines ----
    int32_t lineCount() const { return int32_t(m_lines.size()); }
    int32_t length() const { return m_length; }
    ELine& line(int32_t index) { return *m_lines[size_t(index)]; }
    const ELine& line(int32_t index) const { return *m_lines[size_t(index)]; }
    bool insertLine(int32_t index);
    void deleteLines(int32_t first, int32_t last);
    void adjustLength(int32_t delta) { m_length += delta; }

    // ---- Queries ----
    // The line of pos and the offset in it; past the end of a text that ends
    // with a paragraph break, (lineCount, 0).
    void findLineOfChar(int32_t pos, int32_t& lineIndex, int32_t& offset) const;
    // The stored line holding character 'pos' (0..length), or -1 for a
    // position outside the text or on the implicit line past a final break.
    int32_t lineOfStoredChar(int32_t pos) const;
    int32_t charIndex(int32_t lineIndex, int32_t offset) const;
    int32_t lineLength(int32_t index) const;
    int32_t getLineLength(int32_t index) const;
    int32_t lineIndexOfChar(int32_t pos) const;
    int32_t lineOffset(int32_t lineIndex) const;
    int32_t paragraphBegin(int32_t pos) const;
    int32_t paragraphEnd(int32_t pos) const;
    int32_t paragraphLength(int32_t pos) const;
    // The line's units; trailing paragraph breaks become one 13 when the
    // line holds at least two units. False outside the lines.
    bool getLineText(int32_t index, std::u16string& out) const;
    // Units begin..end-1 without any 13, each 10 written as the first unit of
    // 'lfReplacement' when one is given.
    std::u16string getTextRange16(int32_t begin, int32_t end, const char16_t* lfReplacement) const;
    struct Run {
        int32_t begin, end;
    };
    // Maximal stretches of one (character, paragraph) format pair.
    std::vector<Run> getTextRuns(int32_t begin, int32_t end) const;

    // ---- Breaking, metrics and reflow ----
    // The language code of the field's font (1 without one).
    int32_t fieldLanguage();
    bool isBreakAfter(int32_t pos);
    bool isWordSeparator(int32_t pos);
    struct LineMetrics {
        bool valid = false;
        int32_t ascent = 0, descent = 0, leading = 0, height = 0;
    };
    LineMetrics lineMetrics(int32_t lineIndex);
    // The x reached after characters first..end-1 of a line (from the
    // line's start, or from 'first' when 'relative'); 'endX' the pen there.
    double measureLine(int32_t lineIndex, int32_t first, int32_t end, int32_t* endX, bool relative, bool noAlign,
        double startX);
    // Rebuilds the lines from firstLine on, leaving the last keepTail alone.
    void reflow(int32_t firstLine, int32_t keepTail);
    int32_t wrapLines(int32_t lineIndex, int32_t averageCharWidth);
    void wrapLinesOld(int32_t lineIndex, int32_t averageCharWidth);
    // The pass after typing below version 7: lines from lineIndex split where
    // they overflow and joined where they lost their break.
    void reflowOld(int32_t lineIndex);
    const EParaFormat& paraFormatOfLine(int32_t lineIndex) const;

    // ---- Geometry and scrolling (layout units) ----
    // The x where character 'offset' of a line starts, aligned unless 'raw';
    // 'endX' the x of the line's end.
    double xOfChar(int32_t lineIndex, int32_t offset, int32_t* endX, bool raw);
    // The offset whose start x is x, or where x falls (bisection).
    int32_t charAtX(int32_t lineIndex, int32_t x, bool raw);
    int32_t textWidth();
    int32_t textHeight();
    int32_t maxScrollV();
    void setScrollV(int32_t v);
    int32_t scrollLines(int32_t delta);
    int32_t visibleLineCount();
    int32_t heightAboveScroll();
    int32_t maxScrollH();
    void setScrollH(int32_t v);
    void scrollToCaret();
    // The line and offset under a point; with 'strict' (-1, -1) off the lines.
    void pointToCharacter(int32_t x, int32_t y, int32_t& lineIndex, int32_t& offset, bool nearest, bool strict);
    // The caret position for a press at a point.
    int32_t charIndexAtPoint(int32_t x, int32_t y);
    // True when the layout went stale and the lines must be rebuilt.
    bool setLayoutRect(const render::SRECT& r);
    void invalidateAllMetrics();
    // With autoSize: the bounds (twips) recomputed from the text.
    render::SRECT calcTextBounds();
    // The script queries at a point in pixels of the field's space: the
    // character under it (-1 off the text), the nearest character, the
    // line under it (-1 off the text).
    int32_t getCharIndexAtPoint(double x, double y);
    int32_t getCharIndexNearestPoint(double x, double y);
    int32_t getLineIndexAtPoint(double x, double y);
    // The box (twips, the field's space) of character 'index', or with
    // 'caret' the zero-width caret box before it; false for an index outside
    // the text, a character of no width or a line out of view.
    bool getCharBoundaries(int32_t index, render::SRECT& rect, bool caret);
    // The input method's box of character 'index': the character box in
    // whole pixels, less the horizontal scroll and, up to version 12, the
    // height of the lines above the top one (both converted from layout
    // units to pixels first); false without a box.
    bool textBoundsInPixels(int32_t index, render::SRECT& box);
    struct TextLineMetrics {
        double x = 0, width = 0, ascent = 0, descent = 0, height = 0, leading = 0;
    };
    // In pixels; false for a line outside the text.
    bool getLineMetrics(int32_t lineIndex, TextLineMetrics& out);

    // ---- Device mapping and drawing ----
    // Follows the node's matrices to the device; true when the translation
    // or the scale changed (the layout rectangle is then installed again).
    bool updateDeviceMatrix();
    // Background and border, then the visible lines, into the canvas;
    // lines wholly outside 'clip' (layout units) are skipped, and
    // 'overrideRect' replaces the background's rectangle.
    // 'scope' gives device fonts their drawing target.
    void draw(GlyphCanvas* canvas, const render::SRECT* clip, const render::SRECT* overrideRect, const PlatformClipScope* scope = nullptr);
    // Device text as an image: background, border and lines drawn into the
    // field's cached text surface (a text bitmap of the player's bitmap
    // cache, kept while its size stays and purgeable outside rendering),
    // which becomes one rectangle of the node's edges in 'out'. The surface
    // covers the box one pixel wider and taller with a background or a
    // border, else the layout rectangle, cut to the draw's target. False
    // when nothing is shown (no player or node, no valid matrix, nothing on
    // the target, no store to be had).
    bool drawAsImage(const NodeDrawRequest& request, NodeEdges& out);
    // Frees the cached surface's pixels (its next image makes them again).
    void releaseTextSurface();
    // Every cached-image object of the field.
    void freeTextCache();
    // The cached text surface, null before the first image.
    const TextBitmapStore* textSurface() const { return m_textSurface.get(); }

    // ---- Editing ----
    // Replaces the selection with n units; false when the format tables are
    // full (the text is then unchanged).
    bool insertText(const char16_t* units, int32_t n, bool userInput, bool deferScroll);
    // False when a listener cancelled the character.
    bool typeCharacter(uint16_t code);
    // Deletes characters begin..end-1 (clamped), joining lines where a
    // paragraph break goes.
    void deleteRange(int32_t begin, int32_t end);
    // The selection, clamped to the text and kept off the middle of a
    // surrogate pair; the caret is the end. An unchanged selection does
    // nothing unless forced (and then takes no formats). Every selection
    // but (0, 0) is remembered, and (0, 0) too with 'remember'. With
    // 'takeFormats' the insertion formats come from the text at the caret.
    // Unless deferred, the caret is scrolled into view.
    void setSelection(int32_t begin, int32_t end, bool deferScroll, bool remember, bool takeFormats, bool force);
    void setSelection(int32_t begin, int32_t end, bool deferScroll, bool takeFormats)
    {
        setSelection(begin, end, deferScroll, false, takeFormats, false);
    }
    int32_t selectionBegin() const { return m_selectionBegin; }
    int32_t selectionEnd() const { return m_selectionEnd; }
    bool cut();
    bool copy();
    bool paste();
    void selectAll(bool deferScroll);
    bool isRichTextEditor() const { return !(flags & kPassword); }
    bool isEditable() const { return !isReadOnly(); }
    bool canCut() const;
    bool canCopy() const;
    bool canPaste() const;
    bool canClear() const;

    // ---- Keys and edit commands (RichEditKeys.cpp) ----
    // A key record: a special key runs its bound command, a character is
    // typed. 1 when the key was handled.
    int32_t handleKey(const ZolvoKey& key);
    // The named command's result; 0 for an unknown name or a command that
    // cannot run now.
    int32_t runEditCommand(std::string_view name);
    // The key table's command for a special key and modifier bits (shift 4,
    // control 1, alt 2, command 8); null when unbound.
    static const char* boundCommand(int32_t keyId, int32_t bits);
    static int32_t modifierBits(const ZolvoKey& key);
    static size_t keyBindingCount();
    static size_t editCommandCount();
    void moveLeft(bool extend, bool byWord);
    void moveRight(bool extend, bool byWord);
    void moveUp(bool extend);
    void moveDown(bool extend);
    void moveToLineStart(bool extend);
    void moveToLineEnd(bool extend);
    void pageUp(bool extend);
    void pageDown(bool extend);
    void moveToParagraphStart(bool extend);
    void moveToParagraphEnd(bool extend);
    int32_t wordStart(int32_t pos, bool firstPhase = true);
    int32_t wordEnd(int32_t pos, bool firstPhase = true);
    void deleteSelection();
    void forwardDelete();
    void backwardDelete();
    void deleteToWordStart();
    void deleteToWordEnd();
    // The offset of a line whose start x is nearest to layout x 'x'.
    int32_t nearestCharInLine(int32_t lineIndex, int32_t x);

    // ---- Pointer input, links and selection (RichEditPointer.cpp) ----
    // Pointer kinds of handlePointer.
    // A pointer event in device pixels of the field's display list (an
    // embedded-font field maps it into its layout space); true when used.
    bool handlePointer(int32_t x, int32_t y, FieldPointer kind, int32_t clickCount);
    // Widens begin and end to words (1) or paragraphs with their break (2)
    // and selects; other granularities do nothing.
    void applySelection(int32_t granularity, int32_t begin, int32_t end);
    void selectWordAtPoint(int32_t x, int32_t y);
    // The link address under a layout point (the target in 'target'), or
    // none; with 'transform' the point is mapped as pointer input is.
    std::optional<std::string> linkAtPoint(int32_t x, int32_t y, std::optional<std::string>& target, bool transform);
    const ImageTag* imageAtPoint(int32_t x, int32_t y, bool transform);
    // "event:" addresses become "link" events of the script side, others a
    // URL request of the player.
    void activateLink(const std::string& url, const std::optional<std::string>& target);
    void setTextInteractionMode(int32_t mode);
    // One step of scrolling while a drag selection is outside the field,
    // at most every 100 ms of player time; run on every frame.
    void dragAutoScroll();
    int32_t textInteractionMode = 0;
    int32_t selectAnchor = 0, selectFocus = 0, selectGranularity = 0;
    bool clickInSelection = false, pressPending = false, mouseDown = false, deferredCaret = false;
    bool keepCaretX = false, needsRedraw = false;
    int32_t mouseX = 0, mouseY = 0, pressX = 0, pressY = 0, pressRawX = 0, pressRawY = 0, dragX = 0, dragY = 0;
    int64_t pressTime = 0, lastAutoScrollTime = 0;

    // ---- Restrict, composition and focus (RichEditInput.cpp) ----
    // A null pattern empties a set one below version 9 and sets the empty
    // pattern from version 9.
    void setRestrict(const std::u16string* pattern);
    // 1 when 'check' is not 1 or every unit passes the restrict pattern.
    int32_t isTextAllowed(const char16_t* units, int32_t n, int32_t check);
    void selectComposition();
    void getComposition(int32_t& begin, int32_t& end) const { begin = compositionBegin; end = compositionEnd; }
    // The composed text replaces the composition (not filtered), which then
    // spans it; [a, b) of it is selected.
    void setCompositionText(const std::u16string& text, int32_t a, int32_t b);
    // The committed text replaces the composition as typed input.
    void commitCompositionText(const std::u16string& text);
    // The input method's commit with its "textInput" and "change" events.
    void insertInputMethodText(const std::u16string& text);
    void reportCaret(bool flag);
    void reportEditRect();
    // The text focus arrives or leaves; false unless a view client answers.
    bool setFocus(bool gained);
    void rememberSelection();
    void restoreSelection();
    // A selection set by script or by the platform's text input, with the
    // caret scrolled into view; 'shown' when the field has the text focus
    // or always shows its selection. From version 11 every pair is
    // recorded as the last one, (0, 0) too when not shown; older content
    // that is not shown moves only the remembered pair.
    void selectFromScript(int32_t begin, int32_t end, bool shown);
    // Whether the field's node is the text focus of its display list.
    bool hasTextFocus() const;
    bool isNotPassword() const { return !(flags & kPassword); }
    // The caret blinks on the player's clock: on for 500 ms, off for 500.
    static constexpr int64_t kCaretBlinkMs = 500;
    static constexpr uint32_t kSelectionColor = 0xffb4d5feu;
    // True when the caret's phase changed and a focused caret shows it.
    bool updateCaretBlink();
    bool caretOn = true;
    int32_t compositionBegin = 0, compositionEnd = 0;
    bool suppressComposition = false;
    bool alwaysShowSelection = false;
    bool hasFocus = false;

    // ---- Text and HTML in and out ----
    // Replaces the content from plain text or htmlText: 1 when it was
    // replaced, 0 when it already was that text and nothing asked for a
    // rebuild.
    int32_t importHtml(const std::string& text, bool asHtml);
    // The source text with a style sheet, the HTML with the HTML flag, else
    // the plain text with "\r" line ends; in the movie's 8-bit encoding.
    std::string getHtmlText();
    std::string exportHtml(int32_t start, int32_t end);
    // Characters [start, end) without carriage returns, each line feed
    // written as 'lineEnd'.
    std::string getTextRange(int32_t start, int32_t end, const char* lineEnd = "\r");
    // The movie's 8-bit text (UTF-8 from version 6, code-page bytes before)
    // inserted at the insertion point with the current formats.
    bool insertEncodedText(const char* bytes, size_t length, bool userInput);
    bool insertUtf16Text(const char16_t* units, int32_t n, bool userInput, bool deferScroll);
    // A null text inserts the empty text.
    bool insertScriptText(const std::u16string* text, bool userInput);
    // Resets the formats to what the definition record says ("Times New
    // Roman" 12 pt black without one); 'para' may be null.
    void applyDefinitionFormat(ECharFormat& format, EParaFormat* para);
    // The IMG records in document order.
    const std::vector<ImageTag>& imageTags() const { return m_imageTags; }
    // ---- Embedded images (engine/RichEditImages.cpp) ----
    // Called by the wrap after line 'lineIndex' was finished with 'chars'
    // characters; with 'first', before line 0 when the first image starts
    // the text.
    void placeImageLines(int32_t chars, int32_t lineIndex, bool first);
    // Images anchored in the last line go below the text.
    void placeImagesAfterLayout();
    // Image boxes in layout units.
    int32_t imageBoxWidth(const ImageTag& image);
    int32_t imageBoxHeight(const ImageTag& image);
    // Where the image's display object goes (pixels of the field): x, and
    // y at 'scrollOffset' (layout units; none: the current scroll).
    double imageX(const ImageTag& image);
    double imageY(const ImageTag& image, std::optional<int32_t> scrollOffset = std::nullopt);
    // Moves the display object there; nothing without one, or for a media
    // image neither loaded nor given a size.
    void positionImage(size_t index, std::optional<int32_t> scrollOffset = std::nullopt);
    // Asks the script side for the image's display object, then places
    // and masks it.
    void loadImage(size_t index);
    void createImageMask(size_t index);
    // A loaded image reports its size (pixels). The image named 'id'
    // takes it; false when there is none. 'scaleX'/'scaleY' receive the
    // percent scale when a size was given (100 for a reported 0).
    bool imageLoaded(const std::string& id, int32_t width, int32_t height, int32_t* scaleX = nullptr,
        int32_t* scaleY = nullptr);
    // Drops the images whose placeholder lies in [start, end) and shifts
    // the later ones back by end - start.
    void removeImagesInRange(int32_t start, int32_t end);
    // Every paragraph format's per-line margins back to one zero entry.
    void resetLineMargins();
    // A per-line margin entry, twips: (width + 2 hspace + margin) x 20,
    // saturated at 65535.
    static uint16_t imageLineMargin(int32_t width, int32_t hspace, int32_t sideMargin);
    // The paragraph's margin or the line's image margin, whichever is
    // larger (twips).
    int32_t lineLeftMargin(int32_t lineIndex, const EParaFormat& p) const;
    int32_t lineRightMargin(int32_t lineIndex, const EParaFormat& p) const;
    // Characters and height of the lines the running reflow has passed.
    int32_t wrapCharTotal = 0, wrapHeightTotal = 0;
    // The source text kept while a style sheet is attached.
    std::string rawText;
    bool condenseWhite = false;

    // ---- Style sheets (format/StyleSheets.cpp) ----
    // Attaches (null: detaches) and imports the kept source again, so the
    // sheet's styles apply at once. Detaching keeps text and formats and
    // forgets the kept source.
    void setStyleSheet(StyleSheetImpl* sheet);
    StyleSheetImpl* getStyleSheet() const { return m_styleSheet; }
    // With a sheet: the kept source (else the generated HTML) imported again.
    void reapplyStyleSheet();
    // The import's style of a tag (or, unless 'isTagSelector', a class)
    // into the insertion formats; 'display' takes the style's display.
    // False when the sheet has no such style.
    bool applyStyleSelector(std::string_view name, bool isTagSelector, TextDisplay& display);
    // The pointer at a local point (layout units; an embedded-font field
    // maps it as pointer input is): the link under it gets the sheet's
    // "A:hover" (or, with a button down, "A:active") style, and the link
    // it leaves gets its characters back.
    void updateLinkHover(int32_t x, int32_t y);
    // Characters [start, end) (clamped) with their format indexes.
    std::vector<EChar> saveChars(int32_t start, int32_t end) const;
    // Writes them back from 'start' on, stopping at the end of the text.
    void restoreChars(int32_t start, const std::vector<EChar>& saved);
    struct AnchorStyleInfo {
        enum class State : int32_t { None = 0, Hover = 1, Active = 2 };
        State state = State::None;
        int32_t begin = -1, end = -1;
        // Where savedChars start: begin, or its paragraph's start when the
        // style changes paragraphs.
        int32_t savedBegin = -1;
        std::vector<EChar> savedChars;
    };
    AnchorStyleInfo anchorStyle;

    // ---- Variable binding and scroll notification ----
    // Stores the name and binds again.
    void setVariableName(const std::string& name);
    // Leaves the registry, resolves the variable's absolute path against
    // the field's timeline (none for script-VM content) and registers
    // under it.
    void rebindVariable();
    // Shows the bound variable's value, or the initial text (then also
    // creating the variable with it); always 0.
    int32_t syncFromVariable();
    // Assigns the field's text to its bound variable.
    void writeVariable();
    // After a change of the node: when the scroll values moved, tells the
    // script side ("scroll") or queues the legacy scroll action; 'reported'
    // (may be null) says whether it did.
    void notifyScroll(uint32_t changeFlags, bool* reported);
    void setAutoSize(AutoSize mode);
    // The absolute path the field is registered under; empty when not.
    const std::string& variablePath() const { return m_variablePath; }
    bool variablePending = true;
    bool syncingVariable = false;
    int32_t reportedScrollV = 0, reportedMaxScrollV = 0, reportedScrollH = 0, reportedMaxScrollH = 0;
    bool scrollEventQueued = false;

    // ---- Owner, player, device ----
    SObject* owner() const { return m_owner; }
    CorePlayer* player() const { return m_player; }
    ScriptPlayer* movie() const { return m_movie; }
    EDevice& device() { return *m_device; }
    FieldServices* services() const { return m_services; }

    // ---- Distance-field glyphs ----
    // The node's glyph settings, made from its definition's CSMTextSettings
    // data and made again when the node's definition changes.
    GlyphSettings& glyphSettings();
    // Decides whether embedded text is drawn from distance-field glyph
    // images, and sets up the field's render state for it.
    void updateDistanceFieldUse();
    // Above this scaled line height the field draws outlines.
    static constexpr int32_t kMaxDistanceFieldLineHeight = 5120;
    bool useDistanceField = false;
    std::unique_ptr<SSaffronRenderer> distanceField;
    // The render state measures and draws go through, or null.
    SSaffronRenderer* glyphRenderer() const { return useDistanceField ? distanceField.get() : nullptr; }
    // The movie's rendering settings (through the script side), or null.
    const RenderingSettings* renderingSettings() const;

    // The definition's and the engine's state (Part names kept as fields).
    uint32_t flags = 0;
    bool formatsChanged = true;
    render::SRECT layoutRect;
    render::SRECT bounds;
    bool boundsChanged = false;
    render::SRECT reportedRect;
    int32_t scrollV = 0;
    int32_t scrollH = 0;
    bool textBoundsValid = false;
    bool lastWordWrap = false;
    bool layoutMatrixInvertible = true;
    int32_t cachedTextWidth = -1;
    int32_t cachedMaxLineHeight = -1;
    int32_t caretX = 0;
    bool caretXStale = true;
    // caretX, measured at the caret when a selection change left it stale.
    int32_t currentCaretX();
    EParaFormat paraFormat;
    EParaFormat savedParaFormat;
    bool formatFromText = false;
    // The restrict pattern typing and pasting go through.
    std::u16string restrictPattern;
    bool hasRestrict = false;
    AutoSize autoSize = AutoSize::None;
    int32_t maxChars = 0;
    std::string variableName;
    std::string initialText;
    bool hasInitialText = false;
    ECharFormat charFormat;
    ECharFormat savedCharFormat;
    int32_t lastSelectionBegin = 0, lastSelectionEnd = 0;
    bool dragSelecting = false;
    uint32_t borderColor = 0xff000000;
    uint32_t backgroundColor = 0xffffffff;
    bool selectAfterInsertAll = false;
    bool keepSelectionOnInsert = false;
    bool hasStyleSheet = false;
    render::ColorTransform colorTransform;
    render::MATRIX layoutMatrix;
    render::MATRIX pixelMatrix;
    // The native editor of the display list is in its selection mode.
    bool nativeSelectionMode = false;

private:
    RichEdit(KKgc::GC* gc, CorePlayer* player, ScriptPlayer* movie, SObject* owner, FieldServices* services);
    void initialise(const ECharFormat* format);
    void setMatricesForFormat();
    void readDefinition();
    template <class Table>
    bool compactTable(Table& table, uint16_t EChar::*index);
    bool compactCharFormats();
    bool compactParaFormats();
    void accountMemory();
    // Units of the insertion that pass the glyph and restrict filters.
    std::vector<EChar> filterUnits(const char16_t* units, int32_t n, bool userInput, uint16_t charIndex, uint16_t paraIndex);
    void insertSegments(const std::vector<EChar>& chars, bool userInput, bool overwrite, int32_t& caret);
    bool insertUserText(const std::u16string& text);
    // Lines that count for the text's height: the last empty one of a
    // read-only field does not.
    int32_t countedLines() const;
    bool charAt(int32_t pos, EChar& out) const;
    const ECharFormat& charFormatOf(const EChar& c) const;
    // A line's start x (indents and margins) and its available width.
    struct LineEdges {
        int32_t offset = 0, leftMargin = 0, rightMargin = 0, start = 0, room = 0;
    };
    LineEdges lineEdges(int32_t lineIndex);
    bool startsParagraph(int32_t lineIndex) const;
    // The owner was placed from an edit-text definition (not made by script).
    bool placedFromDefinition() const;
    void drawLines(const render::SRECT* clip);
    // The selection's box behind the line's selected characters, or the
    // caret on its line, for a focused field.
    void drawSelectionAndCaret(int32_t lineIndex, int32_t top, const LineMetrics& m);
    void drawLineRuns(int32_t lineIndex, int32_t top, const LineMetrics& m);
    // The pixel queries' point in layout units, from the layout origin.
    void pixelPointToLayout(double x, double y, int32_t& lx, int32_t& ly);
    // The same point in layout coordinates ('px', 'py'); whether it lies in
    // the layout rectangle (below its top edge, within its width).
    bool layoutPointInside(double x, double y, int64_t& px, int64_t& py);
    // The line whose span holds layout y 'y' walking from scrollV (stopping
    // at the last line or the one reaching the bottom); the characters
    // before it and its top in 'before' and 'top'.
    int32_t lineAtLayoutY(int32_t y, int32_t& before, int64_t& top);
    // The shift of a line's positions by its alignment; 'lineEnd' the pen at
    // the line's end when known (else measured).
    int64_t alignmentShift(int32_t lineIndex, const LineEdges& e, int32_t end, bool trailingOff, bool lastSpacingOff,
        double startX, const double* lineEnd = nullptr);
    double measureRun(const ELine& l, int32_t from, int32_t to, int32_t measurableEnd, double pen, double startX);
    // The pen after characters first..end-1, from the line's start x; each
    // run measured on the way is added to 'runs' when given.
    double walkLine(int32_t lineIndex, const LineEdges& edges, int32_t first, int32_t end, double startX,
        std::vector<LineRun>* runs = nullptr);
    // The line's runs, measured once while the line stays as it is.
    const LineRunCache& lineRuns(int32_t lineIndex, const LineEdges& edges);
    // The unaligned x of character 'offset' from the runs: whole runs add
    // their advance, only a run the offset falls inside is measured.
    double xInRuns(int32_t lineIndex, const LineRunCache& runs, int32_t offset);
    double charsWidth(int32_t lineIndex, int32_t from, int32_t to);
    struct WrapEdges {
        int32_t left = 0, right = 0;
    };
    WrapEdges wrapEdges(int32_t lineIndex);
    bool splitLineAfter(int32_t lineIndex, int32_t last);
    // The older rules' break test between characters t - 1 and t.
    bool oldBreakBefore(const ELine& l, int32_t t, int32_t language);
    bool finishLine(int32_t& lineIndex);

    // Import and export helpers (format/).
    struct HtmlImport;
    void parseHtml(const std::string& text);
    bool fontSizesUnlimited();
    void cutCharFormats();
    // The wrap finished line 'lineIndex'.
    void lineFinished(int32_t lineIndex);
    void setImageLineMargin(int32_t lineIndex, const ImageTag& image);
    void recordSideMargin(ImageTag& image, const EParaFormat& p);
    void positionImages();
    // A reflow is running: finished lines place the images beside them.
    bool m_placingImages = false;
    std::vector<ImageTag> m_imageTags;
    std::string m_variablePath;
    // The registry the field is in while it has a path; it outlives the
    // field, which leaves it when finalized.
    std::shared_ptr<BoundVariables> m_boundIn;

    KKgc::GC* m_gc;
    StyleSheetImpl* m_styleSheet = nullptr;   // traced
    CorePlayer* m_player;
    ScriptPlayer* m_movie;
    SObject* m_owner;
    FieldServices* m_services;
    std::unique_ptr<EDevice> m_device;
    std::unique_ptr<GlyphSettings> m_glyphSettings;
    std::unique_ptr<TextBitmapStore> m_textSurface;
    // The glyph-image source of the drawing pass in progress, if any.
    render::RColor* m_glyphRun = nullptr;
    std::vector<std::unique_ptr<ELine>> m_lines;
    int32_t m_length = 0;
    FormatTable<ECharFormat, charFormatsEqual, charFormatHash> m_charFormats;
    FormatTable<EParaFormat, paraFormatsEqual, paraFormatHash> m_paraFormats;
    int32_t m_selectionBegin = 0, m_selectionEnd = 0;
    int32_t m_movieVersion = 0;
    size_t m_reportedBytes = 0;
    bool m_deviceMatrixKnown = false;
};

} // namespace coreplayer::text

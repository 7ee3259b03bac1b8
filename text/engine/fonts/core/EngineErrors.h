/*
 * Packs a site, a module and a kind into one 32-bit word, unpacks them again, and builds a table
 * of named constants from that packing. The packing is constexpr, so the constants are usable at
 * compile time, while setEngineError stores one of them at run time. No kind has the value 0, so
 * no code built from these enums can be 0, and a zero word can stand for no error. Site numbers
 * tell places apart only within one module, so module and site must be read together.
 */
#pragma once
// The font engine's error words. Every fallible operation takes a pointer to
// a 32-bit word and writes a code only while the word is still 0, so the
// first failure of a call chain is the one the caller sees. A code is
// site << 16 | module << 8 | kind. Callers decide on the kind byte alone;
// the module says which component failed and the site which place in it.
// Every code the engine reports is named in this header.

#include <cstdint>

namespace fontengine {

// The values are written out because they become the low byte of stored words. They have a gap
// from 7 to 14, so a kind is no dense array index, and 0 must stay unused or a failure would look
// like success to a caller that tests only this byte.
enum class ErrorKind : uint8_t {
    OutOfMemory = 1,
    IndexOutOfRange = 2,
    InvalidArgument = 3,
    Unsupported = 4,
    MissingTable = 5,
    ReadOutsideTable = 6,
    MalformedData = 7,
    GrowBufferFailed = 14,
    LimitReached = 15,
    FontNotFound = 16,
    ValueOutOfRange = 17,
};

// The 8-bit base type keeps a module inside its own byte, so it can't spill into the site. The
// entries aren't strictly in numeric order (51 stands before 49), so check the whole list before
// taking a new number.
enum class ErrorModule : uint8_t {
    TableReader = 2,    // table readers: creation and reads
    BaseTable = 4,
    Cmap = 5,
    Face = 6,
    MemorySource = 10,
    SystemFontSource = 11,  // text/engine/systemfonts: the installed fonts' table source
    FontManager = 12,       // text/engine/systemfonts: the face cache
    GlyphLocator = 15,
    Head = 16,
    Hhea = 17,          // hhea and vhea
    Hmtx = 18,          // hmtx and vmtx
    Kern = 19,
    Vorg = 26,
    GrowableArray = 43,
    CharstringInterpreter = 44,
    CffParser = 45,
    CffScaler = 46,
    ScanConverter = 47,
    OperandStack = 51,
    ScalerInterface = 49,
    TrueTypeSetup = 52,
    NameTable = 74,
};

// For example, site 10, GrowableArray (43, or 0x2B) and OutOfMemory (1) give 0x000A0000 | 0x2B00 |
// 0x01 = 0x000A2B01. The site has to stay below 65536, because the shift drops its higher bits;
// the largest used below is 1479.
constexpr uint32_t errorCode(uint32_t site, ErrorModule module, ErrorKind kind)
{
    return site << 16 | uint32_t(module) << 8 | uint32_t(kind);
}
// The word is unsigned, so the shift fills with zeros and no mask is needed.
constexpr uint32_t errorSite(uint32_t code) { return code >> 16; }
// The site still sits above the module after the shift, hence the mask: 0x000A2B01 >> 8 is 0x0A2B,
// and its low byte 0x2B is module 43.
constexpr uint32_t errorModule(uint32_t code) { return (code >> 8) & 0xFF; }
// The result is a plain number, so comparing it with an ErrorKind needs a cast of the enumerator,
// as scoped enums don't convert by themselves.
constexpr uint32_t errorKind(uint32_t code) { return code & 0xFF; }

// Stores 'code' only while '*word' is 0; returns 'word'. Never fails.
inline uint32_t* setEngineError(uint32_t* word, uint32_t code)
{
    // The word is read before it is written, so it must be a valid pointer to a word the caller
    // has already set to 0. If kReaderOutOfBounds is stored first and kCmapHeader follows, the
    // word keeps kReaderOutOfBounds.
    if (*word == 0)
        *word = code;
    return word;
}

namespace errors {
using K = ErrorKind;
using M = ErrorModule;

// Growable arrays.
constexpr uint32_t kArrayNoMemory = errorCode(10, M::GrowableArray, K::OutOfMemory);
// This and the three codes after it share IndexOutOfRange, so the kind byte can't tell a bad
// reserve from a bad index, insert or remove. Only the sites 20, 30, 40 and 50 do.
constexpr uint32_t kArrayReserveBelowCount = errorCode(20, M::GrowableArray, K::IndexOutOfRange);
constexpr uint32_t kArrayIndex = errorCode(30, M::GrowableArray, K::IndexOutOfRange);
constexpr uint32_t kArrayInsertIndex = errorCode(40, M::GrowableArray, K::IndexOutOfRange);
constexpr uint32_t kArrayRemoveIndex = errorCode(50, M::GrowableArray, K::IndexOutOfRange);

// Table readers.
constexpr uint32_t kReaderSourceKind = errorCode(10, M::TableReader, K::InvalidArgument);
constexpr uint32_t kReaderNoMemory = errorCode(20, M::TableReader, K::OutOfMemory);
// A negative length and null data count as a bad call (InvalidArgument), while the load and bounds
// failures below count as ReadOutsideTable. A caller that looks only at the kind can therefore
// separate wrong arguments from reads that failed.
constexpr uint32_t kReaderNegativeLength = errorCode(30, M::TableReader, K::InvalidArgument);
constexpr uint32_t kReaderNullData = errorCode(31, M::TableReader, K::InvalidArgument);
constexpr uint32_t kReaderMemoryNoMemory = errorCode(40, M::TableReader, K::OutOfMemory);
constexpr uint32_t kReaderLoadFailed = errorCode(50, M::TableReader, K::ReadOutsideTable);
constexpr uint32_t kReaderOutOfBounds = errorCode(60, M::TableReader, K::ReadOutsideTable);
constexpr uint32_t kReaderMapLoadFailed = errorCode(70, M::TableReader, K::ReadOutsideTable);
constexpr uint32_t kReaderMapOffset = errorCode(80, M::TableReader, K::ReadOutsideTable);

// Metric, kerning, naming and glyph location tables.
constexpr uint32_t kHeadVersion = errorCode(10, M::Head, K::MalformedData);
// An absent reader and a bad version differ in kind as well as site: this code is 0x00141103,
// kHheaVersion is 0x00151107.
constexpr uint32_t kHheaNoReader = errorCode(20, M::Hhea, K::InvalidArgument);
constexpr uint32_t kHheaVersion = errorCode(21, M::Hhea, K::MalformedData);
constexpr uint32_t kMetricsNoMemory = errorCode(30, M::Hmtx, K::OutOfMemory);
constexpr uint32_t kVorgNoReader = errorCode(40, M::Vorg, K::InvalidArgument);
constexpr uint32_t kVorgVersion = errorCode(41, M::Vorg, K::MalformedData);
constexpr uint32_t kLocatorArguments = errorCode(50, M::GlyphLocator, K::InvalidArgument);
constexpr uint32_t kLocatorNoMemory = errorCode(51, M::GlyphLocator, K::OutOfMemory);
// Shares module 15 with the two locator codes above, so its site continues their numbering.
constexpr uint32_t kGlyphBoxNoLocator = errorCode(52, M::GlyphLocator, K::InvalidArgument);
constexpr uint32_t kKernVersion = errorCode(60, M::Kern, K::MalformedData);
constexpr uint32_t kKernCount = errorCode(61, M::Kern, K::MalformedData);
constexpr uint32_t kKernNoMemory = errorCode(62, M::Kern, K::OutOfMemory);
constexpr uint32_t kNameHeader = errorCode(70, M::NameTable, K::MalformedData);
constexpr uint32_t kNameStringOutside = errorCode(71, M::NameTable, K::MalformedData);

// CFF font programs and their operand stack.
constexpr uint32_t kCffNoMemory = errorCode(10, M::CffParser, K::OutOfMemory);
// From here to kCffFdSelectRange every code has the kind MalformedData, kCffUnsupportedFlavour
// included, so a test for Unsupported doesn't match any of them. Only the site shows which check
// rejected the font.
constexpr uint32_t kCffVersion = errorCode(20, M::CffParser, K::MalformedData);
constexpr uint32_t kCffNameCount = errorCode(21, M::CffParser, K::MalformedData);
constexpr uint32_t kCffOffSize = errorCode(22, M::CffParser, K::MalformedData);
constexpr uint32_t kCffNoCharStrings = errorCode(23, M::CffParser, K::MalformedData);
constexpr uint32_t kCffFdArrayCount = errorCode(24, M::CffParser, K::MalformedData);
constexpr uint32_t kCffIndexEntry = errorCode(25, M::CffParser, K::MalformedData);
constexpr uint32_t kCffDictByte = errorCode(30, M::CffParser, K::MalformedData);
constexpr uint32_t kCffDictEscape = errorCode(31, M::CffParser, K::MalformedData);
constexpr uint32_t kCffDictOverrun = errorCode(32, M::CffParser, K::MalformedData);
constexpr uint32_t kCffCharstringType = errorCode(33, M::CffParser, K::MalformedData);
constexpr uint32_t kCffUnsupportedFlavour = errorCode(34, M::CffParser, K::MalformedData);
constexpr uint32_t kCffCidFontType = errorCode(35, M::CffParser, K::MalformedData);
constexpr uint32_t kCffOperator16 = errorCode(36, M::CffParser, K::MalformedData);
constexpr uint32_t kCffRealNibble = errorCode(40, M::CffParser, K::MalformedData);
constexpr uint32_t kCffRealExponent = errorCode(41, M::CffParser, K::MalformedData);
constexpr uint32_t kCffRealMagnitude = errorCode(42, M::CffParser, K::MalformedData);
constexpr uint32_t kCffNoPrivate = errorCode(50, M::CffParser, K::MalformedData);
constexpr uint32_t kCffFdSelectFormat = errorCode(60, M::CffParser, K::MalformedData);
constexpr uint32_t kCffFdSelectRange = errorCode(61, M::CffParser, K::MalformedData);
constexpr uint32_t kCharstringErrorWord = errorCode(10, M::CharstringInterpreter, K::InvalidArgument);
// The six codes from here to kCharstringComposition all have the kind LimitReached, which sets
// them apart from kCharstringPastTable and kCharstringPastEnd, whose kind is MalformedData.
constexpr uint32_t kCharstringBudget = errorCode(20, M::CharstringInterpreter, K::LimitReached);
constexpr uint32_t kCharstringNesting = errorCode(21, M::CharstringInterpreter, K::LimitReached);
constexpr uint32_t kCharstringReturnAtTop = errorCode(22, M::CharstringInterpreter, K::LimitReached);
constexpr uint32_t kCharstringSubroutine = errorCode(23, M::CharstringInterpreter, K::LimitReached);
constexpr uint32_t kCharstringHintCount = errorCode(24, M::CharstringInterpreter, K::LimitReached);
constexpr uint32_t kCharstringComposition = errorCode(25, M::CharstringInterpreter, K::LimitReached);
constexpr uint32_t kCharstringPastTable = errorCode(30, M::CharstringInterpreter, K::MalformedData);
constexpr uint32_t kCharstringPastEnd = errorCode(31, M::CharstringInterpreter, K::MalformedData);
// All four stack codes have the kind IndexOutOfRange, from 0x000A3302 here to 0x00283302 for
// kStackArgument, so a caller that reads just the kind sees one sort of failure.
constexpr uint32_t kStackOverflow = errorCode(10, M::OperandStack, K::IndexOutOfRange);
constexpr uint32_t kStackUnderflow = errorCode(20, M::OperandStack, K::IndexOutOfRange);
constexpr uint32_t kStackNotInteger = errorCode(30, M::OperandStack, K::IndexOutOfRange);
constexpr uint32_t kStackArgument = errorCode(40, M::OperandStack, K::IndexOutOfRange);

// The glyph scaler's outline recorder and curve conversion.
constexpr uint32_t kOutlineGrowFailed = errorCode(10, M::ScalerInterface, K::GrowBufferFailed);
// The outline codes and the scaler interface codes below share module 49, so their sites must not
// overlap: 10 and 20 are used here, 30 and up there.
constexpr uint32_t kOutlineFlatten = errorCode(20, M::ScalerInterface, K::LimitReached);

// The scaler interface.
constexpr uint32_t kScalerNoMemory = errorCode(30, M::ScalerInterface, K::OutOfMemory);
constexpr uint32_t kScalerRenderMode = errorCode(31, M::ScalerInterface, K::InvalidArgument);
constexpr uint32_t kScalerOptions = errorCode(32, M::ScalerInterface, K::InvalidArgument);
constexpr uint32_t kScalerOutlineMode = errorCode(33, M::ScalerInterface, K::InvalidArgument);
// Has a kind of its own among the scaler interface codes, so a matrix problem (0x00233111) can be
// recognised without looking at the site.
constexpr uint32_t kScalerMatrix = errorCode(35, M::ScalerInterface, K::ValueOutOfRange);
constexpr uint32_t kScalerNoFace = errorCode(36, M::ScalerInterface, K::InvalidArgument);
constexpr uint32_t kScalerPathMismatch = errorCode(37, M::ScalerInterface, K::InvalidArgument);

// The CFF scaler and its glyph path.
constexpr uint32_t kCffScalerGlyphIndex = errorCode(10, M::CffScaler, K::InvalidArgument);
// MissingTable separates a font without the needed table from a bad glyph index, which is
// InvalidArgument.
constexpr uint32_t kCffScalerNoTable = errorCode(11, M::CffScaler, K::MissingTable);
// Growing a bitmap buffer reports GrowBufferFailed (14), not OutOfMemory (1), so a caller that
// handles memory failures has to test for both kinds.
constexpr uint32_t kCffScalerBitmapGrow = errorCode(20, M::CffScaler, K::GrowBufferFailed);
constexpr uint32_t kCffScalerImageTooLarge = errorCode(21, M::CffScaler, K::LimitReached);

// TrueType set-up.
constexpr uint32_t kMaxpMissing = errorCode(10, M::TrueTypeSetup, K::MissingTable);
// A maxp table that is present but bad differs in kind from one that is absent.
constexpr uint32_t kMaxpMalformed = errorCode(11, M::TrueTypeSetup, K::MalformedData);
constexpr uint32_t kTableAccessTag = errorCode(20, M::TrueTypeSetup, K::InvalidArgument);
constexpr uint32_t kTableAccessNoMemory = errorCode(21, M::TrueTypeSetup, K::OutOfMemory);
// Has the same kind as kTableAccessNoMemory, so only site 22 against 21 tells a release from an
// allocation.
constexpr uint32_t kTableAccessRelease = errorCode(22, M::TrueTypeSetup, K::OutOfMemory);
constexpr uint32_t kTrueTypeGlyphIndex = errorCode(30, M::TrueTypeSetup, K::InvalidArgument);
constexpr uint32_t kTrueTypeOpenFailed = errorCode(31, M::TrueTypeSetup, K::MalformedData);
// Sites 40 to 43 each have a different kind: LimitReached, OutOfMemory, MalformedData and
// InvalidArgument. Swapping two of them would change what callers decide, not just what a log
// shows.
constexpr uint32_t kTrueTypeGlyphLimit = errorCode(40, M::TrueTypeSetup, K::LimitReached);
constexpr uint32_t kTrueTypeNoMemory = errorCode(41, M::TrueTypeSetup, K::OutOfMemory);
constexpr uint32_t kTrueTypeMalformed = errorCode(42, M::TrueTypeSetup, K::MalformedData);
constexpr uint32_t kTrueTypeGlyphFailed = errorCode(43, M::TrueTypeSetup, K::InvalidArgument);
constexpr uint32_t kTrueTypeBitmapGrow = errorCode(50, M::TrueTypeSetup, K::GrowBufferFailed);
constexpr uint32_t kTrueTypeImageTooLarge = errorCode(51, M::TrueTypeSetup, K::LimitReached);

// The scan converter.
constexpr uint32_t kScanCoordinate = errorCode(10, M::ScanConverter, K::ValueOutOfRange);
// This and the two codes after it are limits, while kScanCoordinate above is ValueOutOfRange.
constexpr uint32_t kScanFlatten = errorCode(20, M::ScanConverter, K::LimitReached);
constexpr uint32_t kScanBufferSmall = errorCode(30, M::ScanConverter, K::LimitReached);
constexpr uint32_t kScanTooManySegments = errorCode(40, M::ScanConverter, K::LimitReached);

// BASE.
constexpr uint32_t kBaseVersion = errorCode(33, M::BaseTable, K::MalformedData);
constexpr uint32_t kBaseCoordinateFormat = errorCode(79, M::BaseTable, K::MalformedData);
constexpr uint32_t kBaseNoCoordinate = errorCode(129, M::BaseTable, K::MalformedData);

// cmap.
constexpr uint32_t kCmapArguments = errorCode(50, M::Cmap, K::InvalidArgument);
constexpr uint32_t kCmapNoMemory = errorCode(58, M::Cmap, K::OutOfMemory);
constexpr uint32_t kCmapHeader = errorCode(72, M::Cmap, K::MalformedData);
constexpr uint32_t kCmapRecordsNoMemory = errorCode(78, M::Cmap, K::OutOfMemory);
constexpr uint32_t kSubtableNoTable = errorCode(531, M::Cmap, K::InvalidArgument);
constexpr uint32_t kSubtableNoMemory = errorCode(545, M::Cmap, K::OutOfMemory);
// The one constant in this list with the kind Unsupported, which lets a caller tell a subtable
// format that isn't handled from damaged data.
constexpr uint32_t kSubtableFormat = errorCode(569, M::Cmap, K::Unsupported);
// Same kind as kVariationsClamped; the two differ only in their sites, 579 and 846.
constexpr uint32_t kSubtableClamped = errorCode(579, M::Cmap, K::ReadOutsideTable);
constexpr uint32_t kVariationsNullSubtable = errorCode(696, M::Cmap, K::InvalidArgument);
constexpr uint32_t kVariationsNoTable = errorCode(814, M::Cmap, K::InvalidArgument);
constexpr uint32_t kVariationsNoMemory = errorCode(822, M::Cmap, K::OutOfMemory);
constexpr uint32_t kVariationsClamped = errorCode(846, M::Cmap, K::ReadOutsideTable);

// Faces.
constexpr uint32_t kFaceNoSource = errorCode(472, M::Face, K::InvalidArgument);
// The face sites follow no order, so a new one has to be checked against all the others of module
// 6.
constexpr uint32_t kFaceNoMemory = errorCode(440, M::Face, K::OutOfMemory);
constexpr uint32_t kFaceNoHead = errorCode(258, M::Face, K::MalformedData);
constexpr uint32_t kFaceNoCmapSubtable = errorCode(202, M::Face, K::MalformedData);
// Site 1479 is 0x05C7, so the whole code is 0x05C70603.
constexpr uint32_t kFaceBaselineIndex = errorCode(1479, M::Face, K::InvalidArgument);
constexpr uint32_t kFaceLayoutArguments = errorCode(887, M::Face, K::InvalidArgument);
constexpr uint32_t kFaceNameSinkAnswer = errorCode(1305, M::Face, K::InvalidArgument);
constexpr uint32_t kFaceNameNoMemory = errorCode(1306, M::Face, K::OutOfMemory);

// The memory table source.
constexpr uint32_t kMemorySourceNoMemory = errorCode(170, M::MemorySource, K::OutOfMemory);
constexpr uint32_t kMemorySourceShortRead16 = errorCode(49, M::MemorySource, K::ReadOutsideTable);
constexpr uint32_t kMemorySourceShortRead32 = errorCode(66, M::MemorySource, K::ReadOutsideTable);
constexpr uint32_t kMemorySourceNotAFont = errorCode(196, M::MemorySource, K::MalformedData);
// MalformedData, unlike the two short reads above, which are ReadOutsideTable.
constexpr uint32_t kMemorySourceTableOutside = errorCode(127, M::MemorySource, K::MalformedData);
} // namespace errors

} // namespace fontengine

// The one place a long jump is used (see JpegLibrary.h). Only C frames lie
// between a setjmp here and the library's error exit.

#include "player/loading/images/jpeg/JpegLibrary.h"

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <jpeglib.h>

// One heap block holds everything a decompressor needs, so its callbacks can find the buffer,
// reader and jump target from the library's info pointer alone. The block starts zeroed, and
// 'created' records whether the library's part needs destroying.
struct QxJpegRecord {
    struct jpeg_decompress_struct info;
    struct jpeg_error_mgr error;
    struct jpeg_source_mgr source;
    jmp_buf jump;
    int messageCode;
    int created;
    QxJpegReader* reader;
    JOCTET buffer[kQxJpegFillBytes];
};

static QxJpegRecord* recordOf(j_common_ptr info)
{
    // Stepping back by the member's offset works because the library passes back the address of
    // the embedded 'info'.
    return (QxJpegRecord*)((char*)info - offsetof(QxJpegRecord, info));
}

static void errorExit(j_common_ptr info)
{
    QxJpegRecord* record = recordOf(info);
    // The code is copied before the jump, because the entry points return just a negative status.
    // The library expects its error exit not to return.
    record->messageCode = info->err->msg_code;
    longjmp(record->jump, 1);
}

// Warnings are dropped without being counted, so damage the library can work around does not turn
// into a failure. The encoder installs these same four callbacks.
static void emitMessage(j_common_ptr info, int level) { (void)info; (void)level; }
static void outputMessage(j_common_ptr info) { (void)info; }
static void formatMessage(j_common_ptr info, char* buffer) { (void)info; if (buffer) buffer[0] = 0; }
static void resetErrorManager(j_common_ptr info) { (void)info; }

static void initSource(j_decompress_ptr info) { (void)info; }

// Copies up to 512 bytes a call: 1300 bytes arrive as 512, 512 and 276. 'position' therefore
// counts bytes handed to the buffer, which can be ahead of what the library has consumed.
static boolean fillInput(j_decompress_ptr info)
{
    QxJpegRecord* record = recordOf((j_common_ptr)info);
    QxJpegReader* reader = record->reader;
    size_t count = 0;
    if (reader && reader->position < reader->length) {
        count = reader->length - reader->position;
        if (count > kQxJpegFillBytes)
            count = kQxJpegFillBytes;
        memcpy(record->buffer, reader->data + reader->position, count);
        reader->position += count;
    }
    // With no data left, or no reader, an end-of-image marker is supplied, so a truncated stream
    // ends instead of suspending. 'ranDry' lets qxJpegReadHeader tell this from a real end.
    if (count == 0) {
        record->buffer[0] = 0xFF;
        record->buffer[1] = JPEG_EOI;
        count = 2;
        if (reader)
            reader->ranDry = 1;
    }
    record->source.next_input_byte = record->buffer;
    record->source.bytes_in_buffer = count;
    return TRUE;
}

static void skipInput(j_decompress_ptr info, long count)
{
    struct jpeg_source_mgr* source = info->src;
    if (count <= 0)
        return;
    // With 10 bytes buffered, a skip of 600 leaves 590, then 78 after a 512-byte refill, and the
    // pointer moves by 78. A refill gives at least the two marker bytes, so the loop ends even
    // past the data.
    while ((size_t)count > source->bytes_in_buffer) {
        count -= (long)source->bytes_in_buffer;
        fillInput(info);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= (size_t)count;
}

// Leaves the reader after the application segments that follow the image.
static void termSource(j_decompress_ptr info)
{
    QxJpegRecord* record = recordOf((j_common_ptr)info);
    QxJpegReader* reader = record->reader;
    if (!reader)
        return;
    // Buffered bytes the library did not consume are given back: position 1024 with 100 unread
    // means the image ended at 924.
    size_t unread = record->source.bytes_in_buffer;
    size_t at = reader->position >= unread ? reader->position - unread : 0;
    int skipped = 0;
    // A step needs the two marker bytes and the two length bytes. Testing 'at' against the length
    // first keeps the unsigned subtraction from wrapping.
    while (at <= reader->length && reader->length - at >= 4) {
        const uint8_t* p = reader->data + at;
        if (p[0] != 0xFF || (p[1] & 0xF0) != 0xE0)
            break;
        // The big-endian length includes its own two bytes but not the marker: a segment at 924
        // with length 16 ends at 942.
        size_t length = (size_t)p[2] << 8 | p[3];
        size_t end = at + 2 + length;
        // A segment reaching past the data is flagged and not skipped, so 'at' stays on its
        // marker.
        if (length >= 3 && end > reader->length) {
            reader->overrun = 1;
            break;
        }
        at = end;
        skipped = 1;
    }
    // Without a skipped segment the position stays where the last fill left it.
    if (skipped)
        reader->position = at;
}

static int createDecompressor(QxJpegRecord* record)
{
    // Arms the jump before the first library call, since creation itself can fail. 'created' is
    // set right after it, so a later failure in this function still gets the decompressor
    // destroyed by qxJpegFree.
    if (setjmp(record->jump))
        return kQxJpegFailed;
    jpeg_create_decompress(&record->info);
    record->created = 1;
    // The library discards APP14 contents unless told to save them. The limit is large enough to
    // keep a segment whole.
    jpeg_save_markers(&record->info, JPEG_APP0 + 14, 0xFFFF);
    return 0;
}

QxJpegRecord* qxJpegNew(void)
{
    QxJpegRecord* record = (QxJpegRecord*)calloc(1, sizeof(QxJpegRecord));
    if (!record)
        return NULL;
    // The defaults fill the whole error manager, so they must come before the replacements below.
    jpeg_std_error(&record->error);
    record->error.error_exit = errorExit;
    record->error.emit_message = emitMessage;
    record->error.output_message = outputMessage;
    record->error.format_message = formatMessage;
    record->error.reset_error_mgr = resetErrorManager;
    record->info.err = &record->error;
    if (createDecompressor(record) < 0) {
        qxJpegFree(record);
        return NULL;
    }
    record->source.init_source = initSource;
    record->source.fill_input_buffer = fillInput;
    record->source.skip_input_data = skipInput;
    record->source.resync_to_restart = jpeg_resync_to_restart;
    record->source.term_source = termSource;
    // Creation clears the info structure apart from a few fields such as 'err'. That is why 'err'
    // is set before it and 'src' after.
    record->info.src = &record->source;
    return record;
}

void qxJpegFree(QxJpegRecord* record)
{
    if (!record)
        return;
    if (record->created)
        jpeg_destroy_decompress(&record->info);
    free(record);
}

struct jpeg_decompress_struct* qxJpegInfo(QxJpegRecord* record) { return &record->info; }

int qxJpegMessageCode(const QxJpegRecord* record) { return record->messageCode; }

void qxJpegSetReader(QxJpegRecord* record, QxJpegReader* reader)
{
    // Marking the buffer empty makes the next read call fillInput at the new reader's position.
    // The decompressor's own state, including tables already read, is untouched.
    record->reader = reader;
    record->source.next_input_byte = record->buffer;
    record->source.bytes_in_buffer = 0;
}

int qxJpegReadHeader(QxJpegRecord* record, int requireImage)
{
    record->messageCode = 0;
    int status;
    // A jump target is valid only while the function that set it is running, so each entry point
    // that can fail arms its own. 'status' is assigned on both paths and need not survive the
    // jump.
    if (setjmp(record->jump))
        status = kQxJpegFailed;
    else
        status = jpeg_read_header(&record->info, requireImage ? TRUE : FALSE);
    // The fill supplies an end marker when the data runs out, which the
    // library takes for a tables-only stream or a missing image.
    if (record->reader && record->reader->ranDry && (status < 0 || status == JPEG_HEADER_TABLES_ONLY))
        return kQxJpegHeaderIncomplete;
    return status;
}

int qxJpegStreamDeblocking(QxJpegRecord* record, uint16_t* strength)
{
    static const char kTag[5] = { 'Z', 'o', 'l', 'v', 'o' };
    int found = 0;
    // The loop does not stop at a match, so the last matching segment decides. This needs a header
    // read first, and must come before a finish or abort, which release the saved markers.
    for (jpeg_saved_marker_ptr m = record->info.marker_list; m; m = m->next) {
        const JOCTET* d = m->data;
        // Nine bytes cover the tag, a two-byte word and the strength. The length is tested before
        // the tag is compared, so short segments are not read past their end.
        if (m->marker != JPEG_APP0 + 14 || m->data_length < 9 || memcmp(d, kTag, 5) != 0)
            continue;
        // Segments whose word after the tag is not zero are passed over. In an accepted one,
        // strength bytes 0x01 and 0x80 give 0x0180, which is 1.5 in 8.8.
        if ((d[5] << 8 | d[6]) != 0)
            continue;
        *strength = (uint16_t)(d[7] << 8 | d[8]);
        found = 1;
    }
    return found;
}

int qxJpegStartDecompress(QxJpegRecord* record)
{
    record->messageCode = 0;
    if (setjmp(record->jump))
        return kQxJpegFailed;
    // The library answers FALSE here when its source suspends, which fillInput does not do, so
    // failures arrive through the jump.
    return jpeg_start_decompress(&record->info) ? 1 : 0;
}

int qxJpegReadScanlines(QxJpegRecord* record, uint8_t** rows, unsigned count)
{
    record->messageCode = 0;
    if (setjmp(record->jump))
        return kQxJpegFailed;
    // The library may deliver fewer rows than 'count', so a caller has to loop on the result.
    return (int)jpeg_read_scanlines(&record->info, rows, count);
}

int qxJpegFinishDecompress(QxJpegRecord* record)
{
    record->messageCode = 0;
    if (setjmp(record->jump))
        return kQxJpegFailed;
    // The library raises an error if rows are still unread. On success it calls termSource, which
    // may move the reader past trailing segments.
    return jpeg_finish_decompress(&record->info) ? 1 : 0;
}

void qxJpegAbort(QxJpegRecord* record)
{
    jpeg_abort_decompress(&record->info);
}

// ---- Compression ----

struct QxJpegEncoder {
    struct jpeg_compress_struct info;
    struct jpeg_error_mgr error;
    struct jpeg_destination_mgr destination;
    jmp_buf jump;
    QxJpegOutput* output;
    JOCTET buffer[kQxJpegDestinationBytes];
};

static struct QxJpegEncoder* encoderOf(j_common_ptr info)
{
    return (struct QxJpegEncoder*)((char*)info - offsetof(struct QxJpegEncoder, info));
}

// Unlike the decoder's exit, this one keeps no message code.
static void encoderErrorExit(j_common_ptr info) { longjmp(encoderOf(info)->jump, 1); }

// Appends to the output; a failed growth leaves through the error exit.
static void appendOutput(struct QxJpegEncoder* encoder, const JOCTET* bytes, size_t count)
{
    QxJpegOutput* out = encoder->output;
    // Capacity starts at 16384 and doubles until the bytes fit: appending 4096 to a full 16384
    // grows it to 32768.
    if (out->length + count > out->capacity) {
        size_t capacity = out->capacity ? out->capacity * 2 : 4 * kQxJpegDestinationBytes;
        while (capacity < out->length + count)
            capacity *= 2;
        // A failed realloc leaves the old block intact, and 'out' is updated only after success,
        // so the caller can still free what was collected.
        uint8_t* grown = (uint8_t*)realloc(out->data, capacity);
        if (!grown)
            longjmp(encoder->jump, 1);
        out->data = grown;
        out->capacity = capacity;
    }
    memcpy(out->data + out->length, bytes, count);
    out->length += count;
}

static void initDestination(j_compress_ptr info)
{
    struct QxJpegEncoder* encoder = encoderOf((j_common_ptr)info);
    encoder->destination.next_output_byte = encoder->buffer;
    encoder->destination.free_in_buffer = kQxJpegDestinationBytes;
}

static boolean emptyOutputBuffer(j_compress_ptr info)
{
    struct QxJpegEncoder* encoder = encoderOf((j_common_ptr)info);
    // The library calls this when the buffer is full, so all of it is appended, whatever
    // 'free_in_buffer' says. Both counters must be reset before returning.
    appendOutput(encoder, encoder->buffer, kQxJpegDestinationBytes);
    encoder->destination.next_output_byte = encoder->buffer;
    encoder->destination.free_in_buffer = kQxJpegDestinationBytes;
    return TRUE;
}

static void termDestination(j_compress_ptr info)
{
    struct QxJpegEncoder* encoder = encoderOf((j_common_ptr)info);
    // The last buffer is usually partly filled: 1000 bytes free means 3096 to append.
    size_t used = kQxJpegDestinationBytes - encoder->destination.free_in_buffer;
    if (used > 0)
        appendOutput(encoder, encoder->buffer, used);
}

int qxJpegEncode(const uint8_t* first, ptrdiff_t stride, int width, int height, int quality, QxJpegOutput* output)
{
    // On the heap: the error exit jumps back into this frame, and only
    // 'created' changes between the setjmp and a jump (hence volatile).
    struct QxJpegEncoder* encoder = (struct QxJpegEncoder*)calloc(1, sizeof(struct QxJpegEncoder));
    volatile int created = 0;
    if (!encoder)
        return kQxJpegFailed;
    encoder->output = output;
    encoder->info.err = jpeg_std_error(&encoder->error);
    encoder->error.error_exit = encoderErrorExit;
    encoder->error.emit_message = emitMessage;
    encoder->error.output_message = outputMessage;
    encoder->error.format_message = formatMessage;
    encoder->error.reset_error_mgr = resetErrorManager;
    // Errors from the library and from appendOutput both land here. The encoder is released, while
    // 'output' stays with the caller.
    if (setjmp(encoder->jump)) {
        if (created)
            jpeg_destroy_compress(&encoder->info);
        free(encoder);
        return kQxJpegFailed;
    }
    // Creation clears the structure except for 'err', so the destination and image fields are set
    // afterwards.
    jpeg_create_compress(&encoder->info);
    created = 1;
    encoder->destination.init_destination = initDestination;
    encoder->destination.empty_output_buffer = emptyOutputBuffer;
    encoder->destination.term_destination = termDestination;
    encoder->info.dest = &encoder->destination;
    encoder->info.image_width = (JDIMENSION)width;
    encoder->info.image_height = (JDIMENSION)height;
    // Words of blue, green, red and an unused byte in memory.
    encoder->info.input_components = 4;
    // The defaults depend on the input colour space, so it must be set before jpeg_set_defaults.
    // This value is a libjpeg-turbo extension.
    encoder->info.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&encoder->info);
    // FALSE leaves quantization values above 255 possible at low qualities instead of limiting
    // them to baseline.
    jpeg_set_quality(&encoder->info, quality, FALSE);
    jpeg_start_compress(&encoder->info, TRUE);
    for (int y = 0; y < height; ++y) {
        // The signed stride allows bottom-up bitmaps, with 'first' at the top row. The cast drops
        // const, but the library just reads the row.
        JSAMPROW row = (JSAMPROW)(first + (ptrdiff_t)y * stride);
        jpeg_write_scanlines(&encoder->info, &row, 1);
    }
    // Finishing flushes the remaining bytes through termDestination, so it must come before the
    // encoder is destroyed.
    jpeg_finish_compress(&encoder->info);
    jpeg_destroy_compress(&encoder->info);
    free(encoder);
    return 1;
}

void qxJpegOutputFree(QxJpegOutput* output)
{
    free(output->data);
    // Clearing the fields makes a second call harmless and lets the structure be used for another
    // encode.
    output->data = NULL;
    output->length = output->capacity = 0;
}

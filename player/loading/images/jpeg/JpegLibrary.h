#pragma once
// The C side of the JPEG decoder and of the bitmap data's JPEG encoder: the
// library's error managers, the source manager that feeds it from memory,
// the destination manager that collects its output, and every library
// call. The library leaves through its error exit by a long jump; that
// jump lands only in the C functions below, so no C++ frame lies between
// the jump and its target.
// Each call answers a status instead: 0 or more is the library's result, a
// negative value a failure (the message code of the failure stays readable).

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct jpeg_decompress_struct;

// The bytes the source manager reads, with its position.
typedef struct QxJpegReader {
    const uint8_t* data;
    size_t position;
    size_t length;
    // The source had to supply an end-of-image marker: the data ran out.
    int ranDry;
    // The scan for trailing application segments ran past the data.
    int overrun;
} QxJpegReader;

enum {
    kQxJpegFailed = -1,
    // The data ended before the header was complete.
    kQxJpegHeaderIncomplete = -9,
};

// The library's results of a header read.
enum {
    kQxJpegHeaderOk = 1,
    kQxJpegHeaderTablesOnly = 2,
};

// The bytes of the fill buffer.
enum { kQxJpegFillBytes = 512 };

typedef struct QxJpegRecord QxJpegRecord;

// A record with a created decompressor and the callbacks installed; null
// when out of memory or when the library refused to create one.
QxJpegRecord* qxJpegNew(void);
// Destroys the decompressor and frees the record (null does nothing).
void qxJpegFree(QxJpegRecord* record);

struct jpeg_decompress_struct* qxJpegInfo(QxJpegRecord* record);
// The library's message code of the last failure (0 when none).
int qxJpegMessageCode(const QxJpegRecord* record);

// Points the source at 'reader' (kept by pointer) and drops what the fill
// buffer still held.
void qxJpegSetReader(QxJpegRecord* record, QxJpegReader* reader);

// The header read; the APP14 segments are kept for qxJpegStreamDeblocking.
// kQxJpegHeaderIncomplete when the data ran out before the header ended.
int qxJpegReadHeader(QxJpegRecord* record, int requireImage);
// The 8.8 deblocking strength an APP14 "Zolvo" segment carries; 0 when the
// header had no such segment, else 1 with *strength set.
int qxJpegStreamDeblocking(QxJpegRecord* record, uint16_t* strength);
int qxJpegStartDecompress(QxJpegRecord* record);
// Rows read (0 or more) or a failure.
int qxJpegReadScanlines(QxJpegRecord* record, uint8_t** rows, unsigned count);
int qxJpegFinishDecompress(QxJpegRecord* record);
// Ends a decode in any state; the record can read another header.
void qxJpegAbort(QxJpegRecord* record);

// ---- Compression (the JPEG encoder of bitmap data) ----

enum { kQxJpegDestinationBytes = 4096 };

// Bytes the encoder produced, malloc'ed; free with qxJpegOutputFree.
typedef struct QxJpegOutput {
    uint8_t* data;
    size_t length;
    size_t capacity;
} QxJpegOutput;

// Compresses 'height' rows of 'width' 32-bit pixels (blue, green, red and
// an ignored byte in memory; row y at first + y * stride) with the
// library's default settings at 'quality' (0 counts as 1), all tables
// written, through a destination of kQxJpegDestinationBytes whose full
// buffers are appended to 'output'. 1 on success, else kQxJpegFailed with
// the output's bytes so far left to free.
int qxJpegEncode(const uint8_t* first, ptrdiff_t stride, int width, int height, int quality, QxJpegOutput* output);
void qxJpegOutputFree(QxJpegOutput* output);

#ifdef __cplusplus
}
#endif

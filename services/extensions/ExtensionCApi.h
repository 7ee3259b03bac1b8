#pragma once
/* The C interface of native extensions: the types an extension's entry
 * points take and the functions its code calls to read and make script
 * values. Every function answers a ZREResult and writes its outputs through
 * pointers, and only as its comment says.
 *
 * Handles. A ZREObject is the script value's own tagged word, except that
 * every null value is 0. Undefined, null, booleans and small integers are
 * valid everywhere; any other value is valid only while the context that
 * handed it out has a call open (from the call that received it or the
 * function that made it until the outermost call of that context returns).
 *
 * Threads. Every function but ZREDispatchStatusEvent works on the calling
 * thread's current context, so only on the main thread inside a call of the
 * context (a function reached through `call`, a context initializer or
 * finalizer); elsewhere it answers ZRE_NO_CONTEXT and touches nothing.
 * ZREDispatchStatusEvent may be called from any thread at any time.
 *
 * No C++ exception ever leaves these functions. Pointer fields are
 * pointer-sized on this 64-bit process. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uintptr_t ZREObject;
typedef struct ZREContextRecord* ZREContext;

typedef enum ZREResult {
    ZRE_OK = 0,
    ZRE_NAME_NOT_FOUND = 1,
    ZRE_BAD_HANDLE = 2,
    ZRE_WRONG_TYPE = 3,
    ZRE_SCRIPT_ERROR = 4,
    ZRE_BAD_ARGUMENT = 5,
    ZRE_READ_ONLY = 6,
    ZRE_NO_CONTEXT = 7,
    ZRE_ILLEGAL_STATE = 8,
    ZRE_OUT_OF_MEMORY = 9
} ZREResult;

typedef ZREObject (*ZRENativeFunction)(ZREContext context, void* functionData, uint32_t argc, ZREObject argv[]);

typedef struct ZREFunctionEntry {
    const uint8_t* name;   /* NUL-terminated UTF-8 */
    void* functionData;
    ZRENativeFunction function;
} ZREFunctionEntry;

typedef void (*ZREContextInitializer)(void* extensionData, const uint8_t* contextType, ZREContext context,
                                      uint32_t* functionCount, const ZREFunctionEntry** functions);
typedef void (*ZREContextFinalizer)(ZREContext context);
typedef void (*ZREExtensionInitializer)(void** extensionData, ZREContextInitializer* contextInitializer,
                                        ZREContextFinalizer* contextFinalizer);
typedef void (*ZREExtensionFinalizer)(void* extensionData);

typedef struct ZREBitmapInfo {
    uint32_t width;
    uint32_t height;
    uint32_t hasAlpha;          /* 0 or 1 */
    uint32_t isPremultiplied;   /* always 1 */
    uint32_t lineStride32;      /* pixels from one row to the next */
    uint32_t isInvertedY;       /* 0 or 1 */
    uint32_t* bits32;           /* the first pixel of the row at the lowest address */
} ZREBitmapInfo;

typedef struct ZREBitmapInfoCompact {
    uint32_t width;
    uint32_t height;
    uint32_t hasAlpha;
    uint32_t isPremultiplied;
    uint32_t lineStride32;
    uint32_t* bits32;
} ZREBitmapInfoCompact;

typedef struct ZREByteArrayInfo {
    uint32_t length;
    uint8_t* bytes;   /* null when the length is 0 */
} ZREByteArrayInfo;

/* ---- Numbers, booleans and strings ---- */
ZREResult ZREObjectToInt32(ZREObject object, int32_t* value);
ZREResult ZREObjectToDouble(ZREObject object, double* value);
ZREResult ZREObjectToBool(ZREObject object, uint32_t* value);
ZREResult ZRENewInt32(int32_t value, ZREObject* object);
ZREResult ZRENewUint32(uint32_t value, ZREObject* object);
ZREResult ZRENewDouble(double value, ZREObject* object);
ZREResult ZRENewBool(uint32_t value, ZREObject* object);
/* A NUL-terminated copy that lives until the innermost call returns. */
ZREResult ZREObjectToUTF8(ZREObject object, uint32_t* length, const uint8_t** value);
/* At most 'length' bytes, fewer when a NUL comes first. */
ZREResult ZRENewUTF8(uint32_t length, const uint8_t* value, ZREObject* object);

/* ---- Objects and properties ---- */
ZREResult ZRENewObject(const uint8_t* className, uint32_t argc, ZREObject argv[], ZREObject* object, ZREObject* thrownException);
ZREResult ZREGetProperty(ZREObject object, const uint8_t* propertyName, ZREObject* propertyValue, ZREObject* thrownException);
ZREResult ZRESetProperty(ZREObject object, const uint8_t* propertyName, ZREObject propertyValue, ZREObject* thrownException);

/* ---- Bitmaps and byte arrays ---- */
ZREResult ZREAcquireBitmapData(ZREObject object, ZREBitmapInfo* descriptor);
ZREResult ZREAcquireBitmapData2(ZREObject object, ZREBitmapInfoCompact* descriptor);
ZREResult ZREReleaseBitmapData(ZREObject object);
ZREResult ZREAcquireByteArray(ZREObject object, ZREByteArrayInfo* byteArray);
ZREResult ZREReleaseByteArray(ZREObject object);

/* ---- Arrays and Vectors ---- */
ZREResult ZREGetArrayLength(ZREObject arrayOrVector, uint32_t* length);
ZREResult ZRESetArrayLength(ZREObject arrayOrVector, uint32_t length);
ZREResult ZREGetArrayElement(ZREObject arrayOrVector, uint32_t index, ZREObject* value);
ZREResult ZRESetArrayElement(ZREObject arrayOrVector, uint32_t index, ZREObject value);

/* ---- Status events (any thread) ---- */
ZREResult ZREDispatchStatusEvent(ZREContext context, const uint8_t* code, const uint8_t* level);

#ifdef __cplusplus
}
#endif

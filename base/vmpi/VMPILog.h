#pragma once
// Diagnostic output of the collector and the VM.

#include <cstddef>

using VMPI_LogCallback = void (*)(const char* text);

// Replaces the log destination (null: standard output). Process-wide.
void VMPI_setLogCallback(VMPI_LogCallback callback);
// The destination set last (null: standard output).
VMPI_LogCallback VMPI_logCallback();

// Passes 'text' to the log callback, or writes it to standard output.
void VMPI_debugLog(const char* text);

// The heap's failure lines (out of memory, too-large objects, inconsistent
// state): to the log callback, or to standard error, flushed at once.
void VMPI_errorLog(const char* text);

// Flushes what the log has buffered (before the process ends abruptly).
void VMPI_flushLog();

// Formats into a 1024-byte buffer (longer output is cut) and logs it.
void KKgcLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

constexpr size_t kKKgcLogBufferBytes = 1024;

// The environment lookup of the heap configuration; null when unset.
const char* VMPI_readEnvironment(const char* name);

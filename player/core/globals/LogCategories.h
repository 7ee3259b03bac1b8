#pragma once
// The numbered log categories: a process-wide 32-bit mask (bit n enables
// category n) and the files in the Logs folder they append to. Categories
// without a file (6, 7 and 9 to 31) and categories of 32 and above never log.

#include <cstdint>

namespace platform { class CTFileManager; }

namespace coreplayer {

enum LogCategory : uint32_t {
    kLogPlayerStats = 0,
    kLogExtVideo = 1,
    kLogPlayerLifeEvents = 2,
    kLogPlayerInstanceManagement = 3,
    kLogGPUStats = 4,
    kLogMemoryStats = 5,
    kLogInstaback = 8,
};

// The file of a category, or null.
const char* logCategoryFileName(uint32_t category);

uint32_t logCategoryMask();
// Whether the mask enables the category; false for 32 and above.
bool logCategoryEnabled(uint32_t category);
void setLogCategoryMask(uint32_t mask);
// The file manager the messages go through (the globals' logging file
// manager while they are initialised; null drops every message).
void setLoggingFileManager(const platform::CTFileManager* files);

// Formats (vsnprintf into 2048 bytes, so longer texts are cut to 2047) and
// appends to the category's file, inside a heap enter frame; dropped when
// the category is off, the heap refuses entry or aborts meanwhile. No line
// end is added. Any thread.
void logCategoryMessage(uint32_t category, const char* format, ...) __attribute__((format(printf, 2, 3)));

} // namespace coreplayer

#include "player/core/globals/LogCategories.h"

#include "gc/heap/HeapEnterFrame.h"
#include "player/core/config/FileHelpers.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

namespace coreplayer {

namespace {

std::atomic<uint32_t> s_mask { 0 };
std::mutex s_filesLock;   // guards s_files and its use
const platform::CTFileManager* s_files = nullptr;

constexpr const char* kFileNames[] = {
    "playerstats.txt", "extvideo.txt", "playerlifeevents.txt", "playerinstancemanagement.txt",
    "gpustats.txt", "memorystats.txt", nullptr, nullptr, "instaback.txt",
};

} // namespace

const char* logCategoryFileName(uint32_t category)
{
    return category < std::size(kFileNames) ? kFileNames[category] : nullptr;
}

uint32_t logCategoryMask()
{
    return s_mask.load(std::memory_order_relaxed);
}

bool logCategoryEnabled(uint32_t category)
{
    // The shift is defined only below 32.
    return category < 32 && (logCategoryMask() & (1u << category));
}

void setLogCategoryMask(uint32_t mask)
{
    s_mask.store(mask, std::memory_order_relaxed);
}

void setLoggingFileManager(const platform::CTFileManager* files)
{
    std::lock_guard<std::mutex> hold(s_filesLock);
    s_files = files;
}

void logCategoryMessage(uint32_t category, const char* format, ...)
{
    if (!logCategoryEnabled(category))
        return;
    const char* name = logCategoryFileName(category);
    if (!name)
        return;
    KKgc::HeapEnterFrame frame;
    if (frame.isRefused())
        return;
    va_list arguments;
    va_start(arguments, format);
    char text[2048];
    vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    frame.run([&] {
        std::lock_guard<std::mutex> hold(s_filesLock);
        if (s_files)
            appendToLogFile(*s_files, name, text, false);
    });
}

} // namespace coreplayer

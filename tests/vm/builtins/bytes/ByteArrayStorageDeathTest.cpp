// An overwritten field of a storage record, or its check copy, ends the
// process at the next read of that field, silently.

#include "vm/builtins/bytes/ByteArrayStorage.h"

#include "tests/gc/collector/CollectorTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace qorex {
namespace {

// Flips the low bit of the first word of 'size' bytes in the record equal to 'marker'.
template<class Word>
bool overwriteWord(ByteArrayStorage* record, Word marker)
{
    auto* bytes = reinterpret_cast<unsigned char*>(record);
    for (size_t offset = 0; offset + sizeof(Word) <= 64; offset += sizeof(uint32_t)) {
        Word word;
        std::memcpy(&word, bytes + offset, sizeof word);
        if (word == marker) {
            word ^= 1;
            std::memcpy(bytes + offset, &word, sizeof word);
            return true;
        }
    }
    return false;
}

TEST(ByteArrayStorageDeath, AnOverwrittenFieldStopsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    KKgc::GCHeapConfig config = KKgc::test::collectorHeapConfig();
    config.listGuardCookie = 0x6D2B79F5;
    KKgc::test::TestCollector collector(KKgc::GCConfig(), config);
    ByteArrayStorage* record = ByteArrayStorage::create();

    struct Case {
        const char* field;
        std::function<bool()> overwrite;   // sets a marker value and overwrites it
        std::function<void()> read;
    };
    const Case cases[] = {
        { "capacity", [&] { record->setCapacity(0x5EC0DE01); return overwriteWord<uint32_t>(record, 0x5EC0DE01); },
          [&] { (void)record->capacity(); } },
        { "length", [&] { record->setLength(0x5EC0DE02); return overwriteWord<uint32_t>(record, 0x5EC0DE02); },
          [&] { (void)record->length(); } },
        { "copy-on-write", [&] { record->setCopyOnWrite(true); return overwriteWord<uint32_t>(record, 0xFFFFFFFFu); },
          [&] { (void)record->isCopyOnWrite(); } },
        { "array", [&] {
              record->setArray(reinterpret_cast<uint8_t*>(uintptr_t(0x5EC0DE0300)));
              return overwriteWord<uintptr_t>(record, uintptr_t(0x5EC0DE0300));
          },
          [&] { (void)record->array(); } },
        { "length check copy", [&] {
              record->setLength(7);
              return overwriteWord<uint32_t>(record, 7u ^ config.listGuardCookie);
          },
          [&] { (void)record->length(); } },
    };
    for (const Case& c : cases) {
        EXPECT_DEATH(
            {
                if (c.overwrite())
                    c.read();
                else
                    std::fprintf(stderr, "marker not found");
            },
            "^$")
            << c.field;
    }
    record->release();
}

} // namespace
} // namespace qorex

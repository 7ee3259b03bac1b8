#pragma once
// The library takes its memory through the runtime's allocation entries,
// which stand on the process heap: each test makes one and ends it.

#include "gc/heap/GCHeap.h"

#include <gtest/gtest.h>

class RtmfpHeapTest : public testing::Test {
protected:
    void SetUp() override { KKgc::GCHeap::init(); }
    void TearDown() override { KKgc::GCHeap::destroy(); }
};

#pragma once
// The event tests' fixture: an EventWorld per test.

#include "tests/player/events/EventWorld.h"

#include <gtest/gtest.h>

namespace coreplayer::test {

class EventFixture : public ::testing::Test, public EventWorld {
protected:
    explicit EventFixture(bool debugging = false) : EventWorld(debugging) { }
};

} // namespace coreplayer::test

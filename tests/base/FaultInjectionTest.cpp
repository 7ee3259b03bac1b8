/*
 * Checks that forced reservation failures end, either when a given count is used up or when a
 * scope closes. The setting is reached without an object, so tests must leave it disarmed.
 */
#include "base/FaultInjection.h"

#include <gtest/gtest.h>

using namespace base;

TEST(FaultInjection, CountsDownThenStops)
{
    FaultInjection::failReservations(2);
    EXPECT_TRUE(FaultInjection::shouldFailReservation());
    EXPECT_TRUE(FaultInjection::shouldFailReservation());
    EXPECT_FALSE(FaultInjection::shouldFailReservation());
}

TEST(FaultInjection, ScopedFailureIsUnboundedAndResets)
{
    {
        ScopedReservationFailure fail;
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(FaultInjection::shouldFailReservation());
    }
    EXPECT_FALSE(FaultInjection::shouldFailReservation());
}

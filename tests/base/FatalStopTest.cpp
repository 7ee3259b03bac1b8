/*
 * Runs each stop in a death-test child and matches its whole error output.
 */
#include "base/FatalStop.h"

#include <gtest/gtest.h>

TEST(FatalStopDeathTest, StopsWithoutOutput)
{
    EXPECT_DEATH(base::fatalStop(), "^$");
}

TEST(FatalStopDeathTest, StopsWithMessage)
{
    EXPECT_DEATH(base::fatalStopWithMessage("integrity failure"), "^integrity failure\n$");
}

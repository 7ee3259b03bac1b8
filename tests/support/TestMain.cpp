// The main of every test program: GoogleTest's own, with a temporary folder
// per test (TestFolders).

#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new qx::test::TestFolders());
    return RUN_ALL_TESTS();
}

// The main of every non-GUI test program: a registry store and XDG folders of the process's own, then GoogleTest.
#include <gtest/gtest.h>

#include "platform/core/testing/TestHome.h"

int main(int argc, char** argv) {
  korvane::testing::TestHome home;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

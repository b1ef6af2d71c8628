/*
 * Checks how the user and computer name calls report sizes, which differ in whether a successful
 * call counts the NUL.
 */
#include "platform/core/SystemInfo.h"

#include "platform/core/LastError.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(SystemInfo, UserAndComputerNamesFollowTheBufferRules) {
  char name[257];
  DWORD size = sizeof name;
  ASSERT_TRUE(GetUserNameA(name, &size));
  EXPECT_GT(std::strlen(name), 0u);
  EXPECT_EQ(size, std::strlen(name) + 1);  // with the NUL
  DWORD small = 1;
  EXPECT_FALSE(GetUserNameA(name, &small));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(small, size);

  size = sizeof name;
  ASSERT_TRUE(GetComputerNameA(name, &size));
  EXPECT_EQ(size, std::strlen(name));  // without the NUL
  // Success reported the length without the NUL, so the size needed after a failure is one more.
  small = 1;
  EXPECT_FALSE(GetComputerNameA(name, &small));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
  EXPECT_EQ(small, size + 1);
}

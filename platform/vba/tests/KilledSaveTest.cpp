// The macro project file saved by a process killed with SIGKILL at points spread over the bytes it writes: the
// project reads back as it was or as saved, and the next save goes through.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/testing/KillPoints.h"
#include "platform/com/HResult.h"
#include "platform/core/tests/TempDir.h"
#include "platform/vba/ProjectFile.h"

namespace {

using namespace korvane::vba;

bool operator==(const ProjectContents& a, const ProjectContents& b) { return a.name == b.name && a.modules == b.modules; }

TEST(KilledProjectSave, TheProjectIsTheOldOrTheNewOne) {
  TempDir dir;
  const std::string path = dir / "Korvane.vb6";
  ProjectContents before{"Korvane", {{"Module1", "Sub A()\r\nEnd Sub\r\n"}}};
  ProjectContents after{"Korvane", {{"Module1", "Sub B()\r\n" + std::string(6000, '\'') + "\r\nEnd Sub\r\n"},
                                    {"Recorded", "Sub Macro1()\r\n  MsgBox \"x\"\r\nEnd Sub\r\n"}}};
  ASSERT_EQ(WriteProjectFile(path, before), S_OK);
  const std::string old = ReadBytes(path);
  const auto save = [&] { return WriteProjectFile(path, after) == S_OK; };
  const auto full = korvane::testing::RunSaveInChild(save);
  ASSERT_TRUE(full.finished);
  int killed = 0;
  for (uint64_t point : korvane::testing::KillPoints(full.written, 200)) {
    WriteBytes(path, old);
    killed += korvane::testing::RunSaveInChild(save, point).killed;
    ProjectContents now;
    ASSERT_EQ(ReadProjectFile(path, now), S_OK) << "killed at byte " << point;
    ASSERT_TRUE(now == before || now == after) << "killed at byte " << point;
  }
  EXPECT_GE(killed, 199);
  ASSERT_TRUE(save());
  ProjectContents now;
  ASSERT_EQ(ReadProjectFile(path, now), S_OK);
  EXPECT_TRUE(now == after);
}

}  // namespace

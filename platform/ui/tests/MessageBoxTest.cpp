/*
 * Checks where ask and askId get their answer: from the button set or the call's own third
 * argument while automation mode is on, otherwise from the installed presenter. ScriptedBoxes
 * plays the user and turns an unexpected or missing box into a test failure. Automation mode and
 * the presenter outlive a single call, so a test that changes either one must put it back before
 * it ends.
 */
#include "platform/ui/core/MessageBox.h"

#include "platform/ui/core/StringTable.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace korvane::ui;
using korvane::ui::testing::ScriptedBoxes;

namespace {

// The destructor switches automation off rather than back to its earlier value, so an inner scope
// would end the outer one early.
struct AutomationScope {
  AutomationScope() { SetAutomationMode(true); }
  ~AutomationScope() { SetAutomationMode(false); }
};

TEST(MessageBoxTest, AutomationAnswersByButtonSetWithoutShowing) {
  const struct {
    UINT type;
    int answer;
  } cases[] = {
      {MB_OK, IDOK},
      {MB_OKCANCEL, IDOK},
      {MB_ABORTRETRYIGNORE, IDABORT},
      {MB_YESNOCANCEL, IDYES},
      {MB_YESNO | MB_ICONQUESTION, IDYES},
      {MB_RETRYCANCEL, IDRETRY},
      {0x06, IDOK},
      {0x0F | MB_ICONHAND, IDOK},
  };
  ScriptedBoxes boxes;  // any box shown would fail as unexpected
  AutomationScope automation;
  for (const auto& c : cases) EXPECT_EQ(ask("Overwrite?", c.type), c.answer) << c.type;
  EXPECT_TRUE(boxes.shown().empty());
}

TEST(MessageBoxTest, ACallSitesOwnAutomationAnswerWins) {
  AutomationScope automation;
  EXPECT_EQ(ask("Overwrite the existing file?", MB_YESNO, IDNO), IDNO);
  EXPECT_EQ(ask("Continue?", MB_YESNO), IDYES);
}

TEST(MessageBoxTest, ShownBoxesCarryCaptionAndTheExclamationForButtonOnlyTypes) {
  // Answers IDNO so that the result can be told apart from the IDYES passed as automation answer
  // below.
  struct Capture : BoxPresenter {
    BoxRequest last;
    int show(const BoxRequest& r) override {
      last = r;
      return IDNO;
    }
  } capture;
  BoxPresenter* previous = SetBoxPresenter(&capture);
  EXPECT_EQ(ask("Delete all rows?", MB_YESNO, IDYES), IDNO);  // the automation answer is not used when shown
  EXPECT_EQ(capture.last.caption, "Korvane");
  // The exclamation icon is added only because the type names no icon; the next box brings its own
  // and keeps it.
  EXPECT_EQ(capture.last.type, MB_YESNO | MB_ICONEXCLAMATION);
  ask("Done.", MB_OK | MB_ICONINFORMATION);
  EXPECT_EQ(capture.last.type, MB_OK | MB_ICONINFORMATION);
  // A box's own caption replaces the global one for that box only.
  ask("Bad residue.", "Illegal Sequence", MB_OK);
  EXPECT_EQ(capture.last.caption, "Illegal Sequence");
  EXPECT_EQ(capture.last.type, MB_OK | MB_ICONEXCLAMATION);
  ask("Again.");
  EXPECT_EQ(capture.last.caption, "Korvane");
  // capture is a local object, so the presenter must be put back before it goes out of scope.
  SetBoxPresenter(previous);
}

TEST(MessageBoxTest, ScriptedBoxesAnswerInOrderAndRecord) {
  RegisterString(64001, "Replace the labels?");
  ScriptedBoxes boxes;
  boxes.expect("Replace the labels?", IDNO).expect("Saved.");
  EXPECT_EQ(askId(64001, MB_YESNO), IDNO);
  EXPECT_EQ(ask("Saved."), IDOK);
  ASSERT_EQ(boxes.shown().size(), 2u);
  EXPECT_EQ(boxes.shown()[0].type, MB_YESNO | MB_ICONEXCLAMATION);
}

void ShowUnexpected() {
  ScriptedBoxes boxes;
  ask("surprise");
}
// The temporary dies at the end of the statement with its expected box still waiting, which raises
// the failure inside the checked call.
void LeaveExpectedUnshown() { ScriptedBoxes().expect("never"); }

TEST(MessageBoxTest, AnUnexpectedOrMissingBoxFailsTheTest) {
  EXPECT_NONFATAL_FAILURE(ShowUnexpected(), "unexpected box");
  EXPECT_NONFATAL_FAILURE(LeaveExpectedUnshown(), "never shown");
}

}  // namespace

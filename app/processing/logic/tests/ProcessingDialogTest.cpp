/*
 * Drives a dialog that reports its buttons to an owner window by message, and checks when a report
 * goes out and which code it carries. RangeDialog supplies two number fields and a rule that spans
 * them, while RecordingOwner collects what arrives. Tests with an owner create the dialog on its
 * handle, type text, send clicks and then call drain(), since a report stays queued until that
 * call. ScriptedBoxes names the error boxes expected while it is in scope. The later tests cover a
 * modal run without an owner and an owner that deletes the dialog.
 */
#include "app/processing/logic/ProcessingDialogPresenter.h"
#include "app/processing/logic/tests/RecordingOwner.h"
#include "platform/ui/core/DataExchange.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <gtest/gtest.h>

using namespace korvane::ui;
using korvane::ui::testing::ScriptedBoxes;
using proctest::RecordingOwner;

namespace {

constexpr UINT kMessage = WM_USER + 0x47;

// A range dialog: start and end, valid when end > start >= 0; "Apply" (119) and command 5003 report too.
struct RangeDialog : ProcessingDialogPresenter {
  enum { IDC_START = 1229, IDC_END = 1230, IDC_APPLY = 119 };
  double start = 0, end = 0;
  explicit RangeDialog(int cancelCode = kCancelCode) : ProcessingDialogPresenter(234, kMessage, cancelCode) {
    ForwardButton(IDC_APPLY);
    ForwardCommand(5003);
  }
  void DoDataExchange(DataExchange* dx) override {
    DDX_TextChecked(dx, IDC_START, start);
    DDX_TextChecked(dx, IDC_END, end);
  }
  // Runs after both fields have been read, so "abc" gets the number message and not this one. The
  // failure names IDC_START whichever half of the condition fails: 5 to 2 and -1 to 2 both send
  // the focus there. Equal ends are refused too.
  bool Validate() override {
    if (end > start && start >= 0) return true;
    return FailCheck(IDC_START, "Invalid range selected");
  }
};

TEST(ProcessingDialogTest, OkPostsOnlyAfterTheExchangeAndChecksSucceed) {
  RecordingOwner owner(kMessage);
  RangeDialog dlg;
  dlg.setTraceIndex(3);
  ASSERT_TRUE(dlg.Create(owner.handle()));
  EXPECT_EQ(dlg.traceIndex(), 3);

  // 1e400 overflows a double and is refused as no number, so infinity can't reach Validate().
  const struct {
    const char* start;
    const char* end;
    const char* message;
    int field;
  } refused[] = {
      {"5", "2", "Invalid range selected", RangeDialog::IDC_START},
      {"", "2", "Please enter a number.", RangeDialog::IDC_START},
      {"1", "abc", "Please enter a number.", RangeDialog::IDC_END},
      {"1", "1e400", "Please enter a number.", RangeDialog::IDC_END},
      {"-1", "2", "Invalid range selected", RangeDialog::IDC_START},
  };
  for (const auto& r : refused) {
    dlg.SetDlgItemText(RangeDialog::IDC_START, r.start);
    dlg.SetDlgItemText(RangeDialog::IDC_END, r.end);
    // Moves the focus away first. The first two rows both expect IDC_START, so focus left by one
    // row could otherwise satisfy the next.
    dlg.GotoDlgCtrl(IDOK);
    ScriptedBoxes boxes;
    boxes.expect(r.message);
    dlg.notify(IDOK, Notify::clicked);
    EXPECT_EQ(dlg.failedField(), r.field) << r.start << " " << r.end;
    EXPECT_EQ(dlg.controls().focusId(), r.field) << r.start << " " << r.end;
    EXPECT_EQ(dlg.GetDlgItemText(RangeDialog::IDC_END), r.end);  // the typed values stay
    drain();
    EXPECT_TRUE(owner.got.empty());
    EXPECT_FALSE(dlg.ended());
  }
  dlg.SetDlgItemText(RangeDialog::IDC_START, "100.5");
  dlg.SetDlgItemText(RangeDialog::IDC_END, "900");
  dlg.notify(IDOK, Notify::clicked);
  EXPECT_EQ(dlg.failedField(), 0);
  EXPECT_TRUE(owner.got.empty());  // posted, not sent
  drain();
  ASSERT_EQ(owner.got.size(), 1u);
  EXPECT_EQ(owner.got[0].wParam, 1u);
  EXPECT_EQ(owner.got[0].lParam, 0);
  EXPECT_TRUE(owner.got[0].posted);
  EXPECT_EQ(dlg.start, 100.5);
  EXPECT_EQ(dlg.end, 900.0);
  EXPECT_FALSE(dlg.ended());  // the owner ends it
}

TEST(ProcessingDialogTest, CancelPostsItsCodeWithoutAnExchange) {
  for (int code : {2, 115}) {
    RecordingOwner owner(kMessage);
    RangeDialog dlg(code);
    dlg.start = 4;
    ASSERT_TRUE(dlg.Create(owner.handle()));
    // Text that an exchange would refuse; start keeping its 4 shows the field wasn't read.
    dlg.SetDlgItemText(RangeDialog::IDC_START, "not a number");
    ScriptedBoxes boxes;  // no box: nothing is checked
    dlg.notify(IDCANCEL, Notify::clicked);
    drain();
    EXPECT_EQ(owner.codes(), (std::vector<WPARAM>{static_cast<WPARAM>(code)}));
    EXPECT_EQ(dlg.start, 4.0);
  }
}

TEST(ProcessingDialogTest, OtherButtonsAndCommandsExchangeFirstAndKeepTheDialogOpen) {
  RecordingOwner owner(kMessage);
  RangeDialog dlg;
  ASSERT_TRUE(dlg.Create(owner.handle()));
  dlg.SetDlgItemText(RangeDialog::IDC_END, "x");
  {
    ScriptedBoxes boxes;
    // One box for the Apply click and one for command 5003. OnCmdMsg still returns true, because
    // the command was handled even though its exchange failed and nothing was posted.
    boxes.expect("Please enter a number.").expect("Please enter a number.");
    dlg.notify(RangeDialog::IDC_APPLY, Notify::clicked);
    EXPECT_TRUE(dlg.OnCmdMsg(5003, nullptr));
    boxes.expect("Please enter a number.");
    EXPECT_FALSE(dlg.PostCode(7));  // a caller learns that nothing went
  }
  drain();
  EXPECT_TRUE(owner.got.empty());
  dlg.SetDlgItemText(RangeDialog::IDC_END, "10");
  dlg.notify(RangeDialog::IDC_APPLY, Notify::clicked);
  dlg.OnCmdMsg(5003, nullptr);
  EXPECT_TRUE(dlg.PostCode(7));
  drain();
  EXPECT_EQ(owner.codes(), (std::vector<WPARAM>{119, 5003, 7}));
  EXPECT_EQ(dlg.end, 10.0);
  EXPECT_FALSE(dlg.ended());
}

TEST(ProcessingDialogTest, WithoutAnOwnerOkAndCancelEndTheDialog) {
  RangeDialog ok;
  ok.setHeadlessScript([](DialogBase& d) {
    // start keeps its initial 0, so the range 0 to 3 passes Validate().
    d.SetDlgItemText(RangeDialog::IDC_END, "3");
    d.notify(IDOK, Notify::clicked);
  });
  EXPECT_EQ(ok.DoModal(), IDOK);
  EXPECT_EQ(ok.end, 3.0);

  RangeDialog cancelled;
  cancelled.setHeadlessScript([](DialogBase& d) { d.notify(IDCANCEL, Notify::clicked); });
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);

  RangeDialog apply;  // nothing to report to: no post, stays open
  apply.setHeadlessScript([](DialogBase& d) {
    d.SetDlgItemText(RangeDialog::IDC_END, "3");
    d.notify(RangeDialog::IDC_APPLY, Notify::clicked);
    EXPECT_FALSE(static_cast<RangeDialog&>(d).PostCode(RangeDialog::IDC_APPLY));
    EXPECT_FALSE(d.ended());
  });
  // The script returns with the dialog still open, and the modal run then gives IDCANCEL.
  EXPECT_EQ(apply.DoModal(), IDCANCEL);
  EXPECT_EQ(pendingMessages(), 0u);
}

TEST(ProcessingDialogTest, TheOwnerDestroysTheDialogAfterItsReport) {
  RecordingOwner owner(kMessage);
  auto* dlg = new RangeDialog;
  // Deleting the dialog here relies on the report being posted: notify() has already returned when
  // drain() runs this handler, so no dialog method is left running on the deleted object.
  owner.onMessage = [&](const Message&) {
    dlg->DestroyWindow();
    delete dlg;
    dlg = nullptr;
  };
  ASSERT_TRUE(dlg->Create(owner.handle()));
  dlg->notify(IDCANCEL, Notify::clicked);
  drain();
  EXPECT_EQ(dlg, nullptr);
  EXPECT_EQ(owner.codes(), (std::vector<WPARAM>{2}));
}

}  // namespace

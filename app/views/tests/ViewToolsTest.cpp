#include "app/views/CSpecView.h"
#include "app/views/ViewTools.h"

#include "graph/NQPlotGraph.h"
#include "platform/ui/DialogWindow.h"
#include "platform/ui/core/MessageBox.h"

#include <gtest/gtest.h>

namespace {

using korvane::ui::Message;
using korvane::views::Tool;
using korvane::views::ToolHost;

constexpr UINT kClosed = korvane::ui::WM_USER + 23;
constexpr UINT kPing = korvane::ui::WM_USER + 40;

// A tool that reports its own close by sending, as the peak dialogs do, and keeps working afterwards.
class ProbeDlg : public korvane::ui::DialogBase {
 public:
  static inline int live = 0;
  ProbeDlg() : DialogBase(100) { ++live; }
  ~ProbeDlg() override { --live; }
  void OnOK() override {
    sendToOwner(kClosed, 1);
    afterClose = 1;  // runs on a tool the owner has closed: must still exist
  }
  int afterClose = 0;
};

// An owner as the views and the frame are: its message handling counts deliveries for its tools.
class Owner : public korvane::ui::CmdTarget {
 public:
  Owner() {
    on(kClosed, [this](const Message&) -> LRESULT {
      probe.Close();
      if (modalLoop) korvane::ui::drain();  // a message box's loop inside the handler
      return 0;
    });
    on(kPing, [this](const Message&) -> LRESULT {
      ++pings;
      return 0;
    });
  }
  ~Owner() override { tools.CloseAll(); }
  LRESULT handleMessage(const Message& m) override {
    ToolHost::Delivery d(tools, m);
    return CmdTarget::handleMessage(m);
  }
  ProbeDlg* Open() {
    return probe.OpenIfEmpty(
        [] {
          auto dlg = std::make_unique<ProbeDlg>();
          auto wnd = std::make_unique<korvane::ui::DialogWindow>(*dlg);
          return std::pair{std::move(dlg), std::unique_ptr<QWidget>(std::move(wnd))};
        },
        [this](ProbeDlg& d) { return d.Create(handle()); });
  }
  ToolHost tools{*this};
  Tool<ProbeDlg> probe{tools};
  bool modalLoop = false;
  int pings = 0;
};

TEST(ViewToolsTest, ToolClosingItselfStaysAliveUntilItsCallReturnsThenGoes) {
  for (bool modal : {false, true}) {
    SCOPED_TRACE(modal);
    Owner owner;
    owner.modalLoop = modal;
    ProbeDlg* dlg = owner.Open();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(owner.Open(), nullptr) << "made only while the member is empty";
    EXPECT_EQ(owner.probe.get(), dlg);
    ASSERT_NE(owner.probe.window(), nullptr);
    EXPECT_TRUE(owner.probe.window()->isVisible());

    dlg->notify(korvane::ui::IDOK, korvane::ui::Notify::clicked);
    EXPECT_FALSE(owner.probe) << "the member is cleared at once";
    EXPECT_EQ(dlg->afterClose, 1);
    EXPECT_EQ(ProbeDlg::live, 1);
    EXPECT_EQ(owner.tools.RetiredCount(), 1u);
    korvane::ui::drain();
    EXPECT_EQ(ProbeDlg::live, 0);
    EXPECT_EQ(owner.tools.RetiredCount(), 0u);
    EXPECT_NE(owner.Open(), nullptr) << "a closed tool can be opened again";
  }
  EXPECT_EQ(ProbeDlg::live, 0);
}

TEST(ViewToolsTest, ClosedToolNoLongerReachesItsOwner) {
  Owner owner;
  ProbeDlg* dlg = owner.Open();
  ASSERT_NE(dlg, nullptr);
  dlg->postToOwner(kPing);  // queued before the close: the owner still lives and takes it
  owner.probe.Close();
  dlg->sendToOwner(kPing);
  korvane::ui::drain();
  EXPECT_EQ(owner.pings, 1);
  EXPECT_EQ(ProbeDlg::live, 0);
}

TEST(ViewToolsTest, FailedCreationLeavesTheMemberEmpty) {
  Owner owner;
  ProbeDlg* made = owner.probe.OpenIfEmpty(
      [] {
        return std::pair{std::make_unique<ProbeDlg>(), std::unique_ptr<QWidget>()};
      },
      [](ProbeDlg&) { return false; });
  EXPECT_EQ(made, nullptr);
  EXPECT_FALSE(owner.probe);
  korvane::ui::drain();
  EXPECT_EQ(ProbeDlg::live, 0);
}

class EmptySource : public ViewTraceSource {
 public:
  int TraceCount() const override { return 1; }
  int PointCount(int) const override { return 0; }
  ViewTraceData Trace(int) const override { return {}; }
  void CopyTrace(int, int) override {}
  void EmptyTrace(int) override {}
  int ReplaceMode() const override { return 0; }
  const NQPlotSetup* PlotSetup() const override { return nullptr; }
  void AcquisitionRange(double& low, double& high) const override { low = 0, high = 1; }
};

// A view with two tool members of its own.
class ToolView : public CSpecView {
 public:
  using CSpecView::CSpecView;
  Tool<ProbeDlg> a{tools()}, b{tools()};
};

TEST(ViewToolsTest, ViewDestroyedWithToolsOpenDeletesThemAndTakesNothingAfter) {
  EmptySource source;
  auto view = std::make_unique<ToolView>(source, false);
  for (Tool<ProbeDlg>* t : {&view->a, &view->b}) {
    auto dlg = std::make_unique<ProbeDlg>();
    auto wnd = std::make_unique<korvane::ui::DialogWindow>(*dlg, view.get());
    ProbeDlg* d = t->Adopt(std::move(dlg), std::move(wnd));
    ASSERT_TRUE(d && d->Create(view->handle()));
  }
  EXPECT_EQ(view->tools().OpenCount(), 2);
  view->a->postToOwner(kPing);
  const uint64_t dropped = korvane::ui::droppedMessages();
  view.reset();
  EXPECT_EQ(ProbeDlg::live, 0);
  korvane::ui::drain();
  EXPECT_GT(korvane::ui::droppedMessages(), dropped);
}

}  // namespace

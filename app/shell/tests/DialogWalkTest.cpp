// Every dialog the menus of the three frames open, walked as a person walks it, with an LC/MS run and a MALDI
// file open: each menu item that opens a dialog is chosen through the menu bar's action; in the dialog every
// enabled edit field is typed into by keys and read back, every radio button is clicked and only its own group may
// change; the dialog must fit a 1280 x 800 screen and close by its own close button.
#include "app/session/SampleData.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/tests/AppFixture.h"
#include "platform/ui/DialogWindow.h"
#include "platform/ui/HelpWindow.h"
#include "platform/ui/Services.h"
#include "platform/ui/SheetWindow.h"
#include "platform/ui/core/MessageBox.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTest>
#include <QTimer>

#include <QFontMetrics>
#include <QScreen>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

using korvane::shell::CDataFrame;
using korvane::shell::CMainFrame;
using namespace korvane::ui;

namespace {

// The largest window that fits a 1280 x 800 screen with its title bar and frame.
constexpr int kMostWidth = 1270;
constexpr int kMostHeight = 760;

// Faults of other open items, found by this walk and expected until they are mended there; each line is a fault
// as the walk words it.
const std::set<std::string> kExpectedFaults = {};

void Pump() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

std::string Text(const QString& s) { return s.toStdString(); }

// A label's text without its mnemonic marks.
std::string Plain(QString s) {
  s.remove(QRegularExpression("&(?!&)"));
  return Text(s);
}

// Answers every box with its safest button and keeps what each said.
class AnsweringBoxes : public BoxPresenter {
 public:
  AnsweringBoxes() : previous_(SetBoxPresenter(this)) {}
  ~AnsweringBoxes() override { SetBoxPresenter(previous_); }
  int show(const BoxRequest& request) override {
    shown.push_back(request.text);
    switch (request.type & 0x0F) {
      case MB_YESNO:
        return IDNO;
      case 0x02:  // abort, retry, ignore
        return IDABORT;
      case 0x00:
        return IDOK;
      default:
        return IDCANCEL;
    }
  }
  std::vector<std::string> shown;

 private:
  BoxPresenter* previous_;
};

class DialogWalk : public AppTest {
 protected:
  void SetUp() override {
    StartOnSamples(files, {&korvane::session::SampleFiles::run, &korvane::session::SampleFiles::maldi});
    if (HasFatalFailure()) return;
    frame = app->mainFrame();
    std::filesystem::create_directories(registry.path() + "/prints");
    CMainFrame::SetPrintOutputFolder(registry.path() + "/prints");
    SetFileDialogScript([](const FileDialogRequest&) { return std::vector<std::string>{}; });
  }
  void TearDown() override {
    SetFileDialogScript({});
    CMainFrame::SetPrintOutputFolder({});
    if (app) app->CloseAllDocuments();
    AppTest::TearDown();
  }

  void Fault(const std::string& text) {
    if (!kExpectedFaults.count(text)) faults.push_back(text);
  }

  // The frame of a file (by its path's stem) that shows spectra or chromatograms, made active.
  bool Activate(const std::string& file, bool spectrum) {
    const std::string stem = std::filesystem::path(file).stem().string();
    for (QMdiSubWindow* child : frame->mdiArea()->subWindowList()) {
      auto* data = dynamic_cast<CDataFrame*>(child);
      if (!data || data->isSpectrumFrame() != spectrum || !data->document()) continue;
      if (std::filesystem::path(data->document()->GetPathName()).stem().string() != stem) continue;
      walkedFrame_ = child;
      frame->activateWindow();
      frame->mdiArea()->setActiveSubWindow(child);
      Pump();
      return frame->mdiArea()->activeSubWindow() == child;
    }
    return false;
  }

  // The menu items that open a dialog ("..."), by command id, with the menu path that names them.
  static void Collect(QMenu* menu, const std::string& path, std::vector<std::pair<UINT, std::string>>& out) {
    emit menu->aboutToShow();
    for (QAction* a : menu->actions()) {
      if (a->menu()) {
        Collect(a->menu(), path + " > " + Plain(a->menu()->title()), out);
      } else if (!a->isSeparator() && a->text().contains("...")) {
        out.emplace_back(a->data().toUInt(), path + " > " + Plain(a->text().section('\t', 0, 0)));
      }
    }
  }
  // The menu bar's action for a command, its menus brought up to date as a person's opening them does.
  static QAction* Find(QMenu* menu, UINT id) {
    emit menu->aboutToShow();
    for (QAction* a : menu->actions()) {
      if (a->menu()) {
        if (QAction* found = Find(a->menu(), id)) return found;
      } else if (!a->isSeparator() && a->data().toUInt() == id) {
        return a;
      }
    }
    return nullptr;
  }

  // Walks every dialog a menu of the active frame opens.
  void WalkMenus(const std::string& where) {
    std::vector<std::pair<UINT, std::string>> items;
    for (QAction* top : frame->menuBar()->actions())
      if (top->menu()) Collect(top->menu(), Plain(top->menu()->title()), items);
    for (const auto& [id, path] : items) {
      QAction* action = nullptr;
      for (QAction* top : frame->menuBar()->actions())
        if (top->menu() && (action = Find(top->menu(), id))) break;
      if (!action || !action->isEnabled() || !action->isVisible()) continue;
      Choose(action, where + ": " + path);
    }
  }

  // The menus of the run's spectrum and chromatogram frames, the MALDI file's spectrum frame, and, with every file
  // closed, the main frame.
  void WalkEveryFrame() {
    ASSERT_TRUE(Activate(files.run, true));
    WalkMenus("LC/MS spectrum");
    ASSERT_TRUE(Activate(files.run, false));
    WalkMenus("LC/MS chromatogram");
    ASSERT_TRUE(Activate(files.maldi, true));
    WalkMenus("MALDI spectrum");
    app->CloseAllDocuments();
    Pump();
    walkedFrame_ = nullptr;
    WalkMenus("main");
  }

  // Chooses a menu item: the modal dialog it opens is walked while it runs, a modeless one after.
  void Choose(QAction* action, const std::string& item) {
    std::set<QWidget*> before;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) before.insert(w);
    item_ = item;
    // The menu is chosen in the program's window, active as a person's click makes it.
    frame->activateWindow();
    if (walkedFrame_) frame->mdiArea()->setActiveSubWindow(walkedFrame_);
    Pump();
    QTimer modal;
    QObject::connect(&modal, &QTimer::timeout, [this] { WalkModal(); });
    modal.start(5);
    action->trigger();
    modal.stop();
    Pump();
    // Walking one window may delete others: hold them by guarded pointers.
    std::vector<QPointer<QWidget>> tops;
    for (QWidget* w : QApplication::topLevelWidgets()) tops.emplace_back(w);
    for (const QPointer<QWidget>& guarded : tops) {
      QWidget* w = guarded.data();
      if (!w || !w->isVisible() || before.count(w) || w == frame) continue;
      if (dynamic_cast<DialogWindow*>(w) || dynamic_cast<SheetWindow*>(w))
        Walk(w);
      else
        w->close();
    }
    Pump();
  }

  // The modal window on top, when it is none being walked.
  void WalkModal() {
    QWidget* top = QApplication::activeModalWidget();
    if (!top || std::find(walking_.begin(), walking_.end(), top) != walking_.end()) return;
    if (dynamic_cast<DialogWindow*>(top) || dynamic_cast<SheetWindow*>(top)) {
      Walk(top);
    } else {
      // The desktop's own dialogs (printing, page setup) are no dialog of ours: closed unwalked.
      if (auto* d = qobject_cast<QDialog*>(top))
        d->reject();
      else
        top->close();
    }
  }

  void Walk(QWidget* window) {
    QPointer<QWidget> alive(window);
    walking_.push_back(window);
    // A window this one opens (a button's own dialog) is walked by a poller of its own.
    QTimer nested;
    QObject::connect(&nested, &QTimer::timeout, [this] { WalkModal(); });
    nested.start(5);
    const std::string name = item_ + " [" + Text(window->windowTitle()) + "]";
    ++walked;
    walkedNames.push_back(name);
    if (auto* sheet = dynamic_cast<SheetWindow*>(window)) {
      QTabBar* bar = sheet->tabs()->tabBar();
      for (int i = 0; i < bar->count() && alive; ++i) {
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
        Pump();
        if (QWidget* page = sheet->tabs()->currentWidget(); page && touchControls)
          WalkControls(page, name + " tab " + Plain(bar->tabText(i)));
        if (alive) CheckFits(window, name + " tab " + Plain(bar->tabText(i)));
        if (alive && alsoCheck) alsoCheck(window, name + " tab " + Plain(bar->tabText(i)));
        if (alive) Inspect(window, name + " tab " + Plain(bar->tabText(i)));
      }
    } else {
      if (touchControls) WalkControls(window, name);
      if (alive) CheckFits(window, name);
      if (alive && alsoCheck) alsoCheck(window, name);
      if (alive) Inspect(window, name);
    }
    if (alive) Close(window, name);
    nested.stop();
    walking_.pop_back();
  }

  // What a walk of its own looks at in each window (each tab of a sheet), as it is shown.
  virtual void Inspect(QWidget*, const std::string&) {}

  void CheckFits(QWidget* window, const std::string& name) {
    Pump();
    const QSize size = window->size().expandedTo(window->minimumSizeHint());
    if (size.width() > kMostWidth || size.height() > kMostHeight)
      Fault(name + ": " + std::to_string(size.width()) + " x " + std::to_string(size.height()) +
            " does not fit 1280 x 800");
  }

  // The dialog window around a widget and the id of its control that has the focus, 0 for none.
  static std::pair<DialogWindow*, int> FocusedControl(QWidget* widget) {
    for (QWidget* p = widget->parentWidget(); p; p = p->parentWidget())
      if (auto* dialog = dynamic_cast<DialogWindow*>(p)) return {dialog, dialog->focusId()};
    return {nullptr, 0};
  }

  void WalkControls(QWidget* root, const std::string& name) {
    QPointer<QWidget> alive(root);
    AnsweringBoxes boxes;
    // Typing: every enabled edit field takes keys and shows them.
    std::vector<QPointer<QWidget>> edits;
    for (QLineEdit* e : root->findChildren<QLineEdit*>())
      if (!qobject_cast<QAbstractItemView*>(e->parentWidget() ? e->parentWidget()->parentWidget() : nullptr))
        edits.emplace_back(e);
    for (QPlainTextEdit* e : root->findChildren<QPlainTextEdit*>()) edits.emplace_back(e);
    for (const QPointer<QWidget>& w : edits) {
      if (!alive || !w || !w->isVisible() || !w->isEnabled()) continue;
      auto* line = qobject_cast<QLineEdit*>(w);
      auto* plain = qobject_cast<QPlainTextEdit*>(w);
      if ((line && line->isReadOnly()) || (plain && plain->isReadOnly())) continue;
      const QString original = line ? line->text() : plain->toPlainText();
      const size_t boxesBefore = boxes.shown.size();
      QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(4, w->height() / 2));
      const auto [dialog, id] = FocusedControl(w);
      const std::string field = name + " field " + std::to_string(id);
      // Typed over what the field shows, as a person replaces a value.
      QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(w, "12");
      Pump();
      if (!alive || !w) {
        Fault(field + ": typing closed the dialog");
        return;
      }
      const std::string shown = dialog && id ? dialog->text(id)
                                : line       ? Text(line->text())
                                             : Text(plain->toPlainText());
      if (shown != "12") Fault(field + ": typed \"12\", reads \"" + shown + "\"");
      for (size_t i = boxesBefore; i < boxes.shown.size(); ++i)
        Fault(field + ": typing raised \"" + boxes.shown[i] + "\"");
      // The value shown before is typed back, so what the dialog checks later is its own.
      QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
      if (original.isEmpty())
        QTest::keyClick(w, Qt::Key_Backspace);
      else
        QTest::keyClicks(w, original);
      Pump();
      if (!alive) return;
    }
    if (!alive) return;

    // Radio buttons: each group its own; a click changes only the clicked button's group.
    const QList<QRadioButton*> radios = root->findChildren<QRadioButton*>();
    std::map<QButtonGroup*, int> checkedPerGroup;
    for (QRadioButton* r : radios)
      if (r->isChecked() && r->group()) ++checkedPerGroup[r->group()];
    for (const auto& [group, checked] : checkedPerGroup)
      if (checked > 1) Fault(name + ": a radio group starts with " + std::to_string(checked) + " buttons set");
    std::vector<QPointer<QRadioButton>> kept(radios.begin(), radios.end());
    for (const QPointer<QRadioButton>& r : kept) {
      if (!alive || !r || !r->isVisible() || !r->isEnabled()) continue;
      const std::string button = name + " radio \"" + Plain(r->text()) + "\"";
      if (!r->group()) Fault(button + ": in no group of its own");
      std::map<QRadioButton*, bool> states;
      for (const QPointer<QRadioButton>& s : kept)
        if (s) states[s] = s->isChecked();
      const size_t boxesBefore = boxes.shown.size();
      QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(r->height() / 2, r->height() / 2));
      Pump();
      if (!alive || !r) {
        Fault(button + ": the click closed the dialog");
        return;
      }
      if (!r->isChecked()) Fault(button + ": not set by its click");
      for (const auto& [s, was] : states) {
        if (s == r || s->isChecked() == was) continue;
        if (!r->group() || s->group() != r->group())
          Fault(button + ": its click " + (was ? "cleared" : "set") + " \"" + Plain(s->text()) + "\" of another group");
      }
      for (size_t i = boxesBefore; i < boxes.shown.size(); ++i)
        Fault(button + ": the click raised \"" + boxes.shown[i] + "\"");
    }
  }

  // Closes the window by its own Cancel or Close button.
  void Close(QWidget* window, const std::string& name) {
    AnsweringBoxes boxes;
    QPointer<QWidget> alive(window);
    QAbstractButton* close = nullptr;
    if (auto* sheet = dynamic_cast<SheetWindow*>(window)) close = sheet->cancelButton();
    if (auto* dialog = dynamic_cast<DialogWindow*>(window))
      close = qobject_cast<QAbstractButton*>(dialog->control(IDCANCEL));
    if (!close || !close->isVisible() || !close->isEnabled()) {
      close = nullptr;
      for (QPushButton* b : window->findChildren<QPushButton*>()) {
        const std::string text = Plain(b->text());
        if (b->isVisible() && b->isEnabled() && (text == "Cancel" || text == "Close" || text == "Done")) close = b;
      }
    }
    // A dialog that only tells (About) closes by its OK.
    if (auto* dialog = dynamic_cast<DialogWindow*>(window); !close && dialog)
      if (auto* ok = qobject_cast<QAbstractButton*>(dialog->control(IDOK)); ok && ok->isVisible() && ok->isEnabled())
        if (!dialog->control(IDCANCEL)) close = ok;
    if (close) {
      QTest::mouseClick(close, Qt::LeftButton);
    } else {
      Fault(name + ": no close button");
      window->close();
    }
    Pump();
    if (alive && alive->isVisible()) {
      Fault(name + ": still open after its close button");
      alive->hide();
    }
  }

  // Off, the walk only opens each dialog (and each of a sheet's tabs) and closes it.
  bool touchControls = true;
  // A check of each dialog shown, and of each tab of a sheet.
  std::function<void(QWidget* window, const std::string& name)> alsoCheck;

  korvane::session::SampleFiles files;
  CMainFrame* frame = nullptr;
  std::vector<std::string> faults;
  int walked = 0;
  std::vector<std::string> walkedNames;
  std::string item_;
  std::vector<QWidget*> walking_;
  QPointer<QMdiSubWindow> walkedFrame_;
};

// A person at the desktop's font reads each dialog's whole title in its title bar, and a sheet stays put as its tabs
// are clicked: it keeps one size (its OK, Cancel and Apply do not move) and its frame stays on the screen.
TEST_F(DialogWalk, EveryDialogIsAsWideAsItsTitleAndEverySheetKeepsItsSizeOnTheScreen) {
  AnsweringBoxes boxes;
  touchControls = false;
  QFont titleFont = QApplication::font();
  titleFont.setBold(true);
  const QFontMetrics title(titleFont);
  std::map<int, QSize> sheetSizes;  // by the number of the dialog walked
  alsoCheck = [&](QWidget* window, const std::string& name) {
    // The title at a bold desktop font and at least four title-bar buttons of 24 pixels.
    const int need = title.horizontalAdvance(window->windowTitle()) + 4 * 24;
    if (window->width() < need)
      Fault(name + ": " + std::to_string(window->width()) + " wide, its title needs " + std::to_string(need));
    if (!dynamic_cast<SheetWindow*>(window)) return;
    const QRect area = window->screen()->availableGeometry();
    if (!area.contains(window->frameGeometry())) Fault(name + ": its frame leaves the screen");
    const auto [first, inserted] = sheetSizes.emplace(walked, window->size());
    if (!inserted && first->second != window->size())
      Fault(name + ": the sheet changed from " + std::to_string(first->second.width()) + " x " +
            std::to_string(first->second.height()) + " to " + std::to_string(window->width()) + " x " +
            std::to_string(window->height()));
  };
  WalkEveryFrame();
  EXPECT_GT(walked, 40) << "dialogs walked";
  std::string all;
  for (const std::string& f : faults) all += f + "\n";
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults:\n" << all;
}

TEST_F(DialogWalk, EveryDialogOfTheMenusTakesTypingKeepsItsRadioGroupsFitsAndCloses) {
  AnsweringBoxes boxes;
  WalkEveryFrame();
  EXPECT_GT(walked, 40) << "dialogs walked";
  std::string all;
  for (const std::string& f : faults) all += f + "\n";
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults:\n" << all;
  if (std::getenv("KORVANE_WALK_LIST"))
    for (const std::string& n : walkedNames) std::cout << "walked: " << n << "\n";
}

// F1 in every dialog of the menus, and on every tab of a sheet, opens the help window at a topic of the help file
// shipped beside the program: the dialog's own, never the file's top for want of one.
TEST_F(DialogWalk, F1InEveryDialogOpensItsTopic) {
  AnsweringBoxes boxes;
  touchControls = false;
  alsoCheck = [&](QWidget* window, const std::string& name) {
    const size_t boxesBefore = boxes.shown.size();
    window->activateWindow();
    Pump();
    QTest::keyPress(window->windowHandle(), Qt::Key_F1);
    QTest::keyRelease(window->windowHandle(), Qt::Key_F1);
    Pump();
    HelpWindow* help = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* h = dynamic_cast<HelpWindow*>(w); h && h->isVisible()) help = h;
    if (!help)
      Fault(name + ": F1 opens no help");
    else if (help->browser()->source().fragment().isEmpty())
      Fault(name + ": F1 opens the help at no topic of its own");
    if (help) help->close();
    for (size_t i = boxesBefore; i < boxes.shown.size(); ++i) Fault(name + ": F1 raised \"" + boxes.shown[i] + "\"");
    Pump();
  };
  WalkEveryFrame();
  EXPECT_GT(walked, 40) << "dialogs walked";
  std::string all;
  for (const std::string& f : faults) all += f + "\n";
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults:\n" << all;
}

// The same walk at a desktop's font, larger than the test platform's own: every list and table header shows each
// section's title whole (the section at least as wide as the title needs at the header's font, with its margins),
// every report list (the mass lists among them) shows at least three rows below its header, and none shows a column
// its dialog did not insert.
class DialogListsWalk : public DialogWalk {
 protected:
  void SetUp() override {
    before_ = QApplication::font();
    QFont desktop = before_;
    desktop.setPointSizeF(before_.pointSizeF() * 1.25);
    QApplication::setFont(desktop);
    DialogWalk::SetUp();
  }
  void TearDown() override {
    DialogWalk::TearDown();
    QApplication::setFont(before_);
  }

  void Inspect(QWidget* window, const std::string& name) override {
    Pump();
    for (QHeaderView* header : window->findChildren<QHeaderView*>()) {
      if (!header->isVisible() || header->orientation() != Qt::Horizontal) continue;
      for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c)) continue;
        const QString title = header->model() ? header->model()->headerData(c, Qt::Horizontal).toString() : QString();
        if (header->sectionSize(c) < header->sectionSizeHint(c))
          Fault(name + ": column \"" + Text(title) + "\" is " + std::to_string(header->sectionSize(c)) +
                " wide, its title needs " + std::to_string(header->sectionSizeHint(c)));
      }
    }
    for (ReportList* list : window->findChildren<ReportList*>()) {
      // A column the dialog did not insert carries the toolkit's title, its own number.
      for (int c = 0; c < list->columnCount(); ++c)
        if (list->headerItem()->text(c) == QString::number(c + 1))
          Fault(name + ": a list shows a column of its own titled \"" + std::to_string(c + 1) + "\"");
      if (!list->isVisible()) continue;
      const int row = list->topLevelItemCount() > 0 ? static_cast<QAbstractItemView*>(list)->sizeHintForRow(0)
                                                    : QFontMetrics(list->font()).height();
      // Its columns lie within its width, none scrolled out of sight.
      if (list->header()->length() > list->viewport()->width())
        Fault(name + ": a list's columns take " + std::to_string(list->header()->length()) + " of " +
              std::to_string(list->viewport()->width()) + " pixels");
      if (list->viewport()->height() < 3 * row)
        Fault(name + ": a list shows " + std::to_string(list->viewport()->height()) + " pixels of rows " +
              std::to_string(row) + " high");
    }
  }

 private:
  QFont before_;
};

TEST_F(DialogListsWalk, EveryHeaderShowsItsTitlesAndEveryReportListThreeRows) {
  AnsweringBoxes boxes;
  touchControls = false;
  WalkEveryFrame();
  EXPECT_GT(walked, 40) << "dialogs walked";
  std::string all;
  for (const std::string& f : faults) all += f + "\n";
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults:\n" << all;
}

}  // namespace

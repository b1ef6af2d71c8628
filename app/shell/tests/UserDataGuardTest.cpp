// What a person has put into a file (user labels, the processing history) and the file on disk stay as they are
// through every command that is not meant to change them: each command of the program's menu table is chosen in
// its window through its menu path, with every dialog it opens answered by its default button.
#include "app/document/CKorvaneDoc.h"
#include "app/processing/settings/CProcHistoryOptions.h"
#include "app/session/SampleData.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/logic/FrameMenus.h"
#include "app/shell/tests/AppFixture.h"
#include "app/shell/tests/MenuPath.h"
#include "peakutil/VXUserPeakLabelItem.h"
#include "peakutil/VXUserPkLabels.h"
#include "platform/core/WholeFile.h"
#include "platform/ui/DialogWindow.h"
#include "platform/ui/Services.h"
#include "platform/ui/SheetWindow.h"
#include "platform/ui/core/MessageBox.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

using korvane::shell::CDataFrame;
using korvane::shell::CMainFrame;
using korvane::shell::FrameMenuKind;
using korvane::ui::MenuItemSpec;
using namespace korvane::ui;

namespace {

namespace fs = std::filesystem;

void Pump() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

std::string Plain(QString s) {
  s.remove(QRegularExpression("&(?!&)"));
  return s.section('\t', 0, 0).toStdString();
}

// Answers every message box with its default button, as Enter does.
class DefaultAnswers : public BoxPresenter {
 public:
  DefaultAnswers() : previous_(SetBoxPresenter(this)) {}
  ~DefaultAnswers() override { SetBoxPresenter(previous_); }
  int show(const BoxRequest& request) override {
    static const std::map<UINT, std::vector<int>> kButtons = {{0x0, {IDOK}},
                                                              {0x1, {IDOK, IDCANCEL}},
                                                              {0x2, {IDABORT, IDRETRY, IDIGNORE}},
                                                              {0x3, {IDYES, IDNO, IDCANCEL}},
                                                              {0x4, {IDYES, IDNO}},
                                                              {0x5, {IDRETRY, IDCANCEL}}};
    const auto found = kButtons.find(request.type & 0x0F);
    const std::vector<int>& buttons = found == kButtons.end() ? kButtons.at(0) : found->second;
    const size_t index = (request.type & 0xF00) >> 8;
    return buttons[index < buttons.size() ? index : 0];
  }

 private:
  BoxPresenter* previous_;
};

// Presses a window's default button (its OK) as a click; false when it has none.
bool PressDefault(QWidget* window) {
  QPushButton* button = nullptr;
  if (auto* sheet = dynamic_cast<SheetWindow*>(window)) button = sheet->okButton();
  if (!button)
    for (QPushButton* b : window->findChildren<QPushButton*>())
      if (b->isDefault() && b->isVisible() && b->isEnabled()) button = b;
  if (!button || !button->isVisible() || !button->isEnabled()) return false;
  QTest::mouseClick(button, Qt::LeftButton);
  return true;
}

// Answers each modal window once it is up: ours by their default button, the desktop's (printing, page setup)
// by their cancel. A window still up after its answer (its checks refused the values) is closed unchanged.
class ModalAnswers {
 public:
  ModalAnswers() {
    QObject::connect(&poll_, &QTimer::timeout, [this] { Answer(); });
    poll_.start(5);
  }

 private:
  void Answer() {
    QWidget* top = QApplication::activeModalWidget();
    if (!top) return;
    QPointer<QWidget> guarded(top);
    if (!answered_.insert(top).second) {
      // Answered once already and still up.
      if (auto* d = qobject_cast<QDialog*>(top))
        d->reject();
      else
        top->close();
      return;
    }
    // Pressed from an event of its own, so that a window the press opens is answered by this poll too.
    QTimer::singleShot(0, [guarded] {
      if (!guarded || !guarded->isVisible()) return;
      const bool ours = dynamic_cast<DialogWindow*>(guarded.data()) || dynamic_cast<SheetWindow*>(guarded.data());
      if (ours && PressDefault(guarded)) return;
      if (auto* d = qobject_cast<QDialog*>(guarded.data()))
        d->reject();
      else
        guarded->close();
    });
  }
  QTimer poll_;
  std::set<QWidget*> answered_;
};

struct Label {
  std::string text;
  double x = 0.0, tolerance = 0.0;
  int charge = 0;
  bool operator==(const Label&) const = default;
};

std::vector<Label> LabelsOf(const VXUserPkLabels* list) {
  std::vector<Label> out;
  if (!list) return out;
  for (int32_t i = 0; i < list->GetNumUserLabels(); ++i) {
    Label l;
    list->GetUserLabel(i, l.text, l.x, l.tolerance, l.charge);
    out.push_back(l);
  }
  return out;
}

std::string Describe(const std::vector<Label>& labels) {
  std::string s;
  for (const Label& l : labels)
    s += "[" + l.text + " " + std::to_string(l.x) + " ±" + std::to_string(l.tolerance) + "]";
  return s.empty() ? "none" : s;
}

// The peak-detection ranges of the chromatogram's first trace, in the unit it shows.
std::vector<std::pair<double, double>> SegmentsOf(CKorvaneDoc& doc) {
  std::vector<std::pair<double, double>> out;
  const VXPeakTableList* list = doc.ChroTrace(0).GetPeakTableList();
  for (int32_t i = 0; i < list->GetNumDetectionSettings(); ++i) {
    double from = 0.0, to = 0.0;
    list->GetDetectionRange(i, from, to);
    out.emplace_back(from, to);
  }
  return out;
}

CKorvaneDoc* DocOf(korvane::shell::CKorvaneApp& app, const std::string& path) {
  for (korvane::ui::Document* d : app.docManager().documents())
    if (d->GetPathName() == path) return dynamic_cast<CKorvaneDoc*>(d);
  return nullptr;
}

// The run's frame of one kind, made the active window; null when the file has none.
CDataFrame* ActivateRunFrame(CMainFrame* frame, CKorvaneDoc* doc, bool spectrum) {
  for (QMdiSubWindow* child : frame->mdiArea()->subWindowList()) {
    auto* data = dynamic_cast<CDataFrame*>(child);
    if (!data || data->isSpectrumFrame() != spectrum || data->document() != doc) continue;
    frame->activateWindow();
    frame->mdiArea()->setActiveSubWindow(child);
    Pump();
    return frame->mdiArea()->activeSubWindow() == child ? data : nullptr;
  }
  return nullptr;
}

// A command of the menu table with the texts of the popups that hold it.
struct MenuCommand {
  UINT id = 0;
  std::vector<std::string> popups;
  std::string text;
};

void Flatten(const std::vector<MenuItemSpec>& items, std::vector<std::string>& popups, std::vector<MenuCommand>& out) {
  for (const MenuItemSpec& item : items) {
    if (!item.items.empty()) {
      popups.push_back(item.text);
      Flatten(item.items, popups, out);
      popups.pop_back();
    } else if (item.id != 0) {
      out.push_back({item.id, popups, item.text});
    }
  }
}

std::string PathText(const MenuCommand& c) {
  std::string s;
  for (const std::string& p : c.popups) s += Plain(QString::fromStdString(p)) + " > ";
  return s + Plain(QString::fromStdString(c.text));
}

// The menu bar's action of a command: its popups opened in turn by their texts (each brought up to date as its
// opening does), the item found there by its command, as entries a list fills carry other texts than the table.
QAction* LiveAction(QMenuBar* bar, const MenuCommand& c) {
  QList<QAction*> items = bar->actions();
  for (const std::string& popup : c.popups) {
    QMenu* menu = nullptr;
    for (QAction* a : items)
      if (a->isVisible() && a->menu() && a->text().toStdString() == popup) menu = a->menu();
    if (!menu) return nullptr;
    Q_EMIT menu->aboutToShow();
    items = menu->actions();
  }
  for (QAction* a : items)
    if (!a->isSeparator() && !a->menu() && a->data().toUInt() == c.id) return a;
  return nullptr;
}

// What a command may change. A command that closes the file is followed by its reopening: the labels must come
// back from the file as they were, the history and the file itself may have been written.
struct Purpose {
  UINT id;
  bool history;  // adds to or takes from the processing history
  bool file;     // writes the data file
  bool closes;   // closes the file
};

const std::vector<Purpose> kPurposes = {
    // The processing commands: each makes a processed trace, which goes into the history.
    {5101, true, false, false},  // Smoothing
    {5176, true, false, false},  // Noise Filter/Smooth
    {5153, true, false, false},  // Noise Reduction
    {5214, true, false, false},  // Notch Filter
    {5154, true, false, false},  // Baseline Correction
    {5231, true, false, false},  // Advanced Baseline Correction
    {5102, true, false, false},  // Baseline Offset
    {5084, true, false, false},  // Centroiding
    {5227, true, false, false},  // Derivative
    {5199, true, false, false},  // Truncate Spectrum
    {5013, true, false, false},  // Add/Subtract Spectra
    {5248, true, false, false},  // Dual Spectral Trace Arithmetic
    {5191, true, false, false},  // Single-Charge Conversion
    {5082, true, false, false},  // Mass Deconvolution
    {5080, true, false, false},  // Convert to Zero-charge Spectrum
    {5205, true, false, false},  // Perform Deconvolution
    {5175, true, false, false},  // Peak Deisotoping
    {5119, true, false, false},  // Event Tag Filtering
    {5127, true, false, false},  // Realign UV Trace
    {5161, true, false, false},  // Processing History > Remove History (spectrum)
    {5159, true, false, false},  // Processing History > Remove History (chromatogram)
    // The result commands store into or delete from the data file.
    {57604, false, true, false},  // Result > Save As
    {5140, false, true, false},   // Result > Delete
    // The centroided copy keeps the current settings in the open file as it is written.
    {5120, false, true, false},  // Export > Centroid
    // Closing saves the labels and the history with the file.
    {5095, false, true, true},   // File > Close All
    {57665, false, true, true},  // File > Exit
};

const Purpose* PurposeOf(UINT id) {
  for (const Purpose& p : kPurposes)
    if (p.id == id) return &p;
  return nullptr;
}

class UserDataGuard : public AppTest {
 protected:
  void SetUp() override {
    StartOnSamples(files, {&korvane::session::SampleFiles::run});
    if (HasFatalFailure()) return;
    frame = app->mainFrame();
    std::filesystem::create_directories(registry.path() + "/prints");
    CMainFrame::SetPrintOutputFolder(registry.path() + "/prints");
    // A file dialog's default button takes the name it proposes; with none proposed it chooses nothing.
    SetFileDialogScript([](const FileDialogRequest& r) {
      if (r.fileName.empty()) return std::vector<std::string>{};
      fs::path path = r.fileName;
      if (path.is_relative() && !r.folder.empty()) path = fs::path(r.folder) / path;
      std::error_code ec;
      if (r.open && !fs::exists(path, ec)) return std::vector<std::string>{};
      return std::vector<std::string>{path.string()};
    });
  }
  void TearDown() override {
    SetFileDialogScript({});
    CMainFrame::SetPrintOutputFolder({});
    if (app) {
      DefaultAnswers boxes;
      app->CloseAllDocuments();
    }
    AppTest::TearDown();
  }

  CKorvaneDoc* Doc() { return DocOf(*app, files.run); }

  // A person's data in the run: a user label in each view, the processing history switched on and holding a
  // trace of each kind, beside the peaks and the detection segments each trace has from its opening.
  void PutUserData() {
    CKorvaneDoc* doc = Doc();
    ASSERT_NE(doc, nullptr);
    CProcHistoryOptions options = doc->GetHistoryOptions();
    options.enableState = 1;
    doc->SetHistoryOptions(options);
    VXUserPeakLabelItem chro;
    chro.SetUserLabel(doc->GetChroScanXVal(0, 10), 0.5, "C10", 0);
    doc->GetChroUserLabels()->AddUserLabel(chro, -1);
    VXUserPeakLabelItem spec;
    spec.SetUserLabel(500.0, 0.5, "M500", 0);
    doc->GetSpecUserLabels()->AddUserLabel(spec, -1);
    for (bool spectrum : {true, false}) {
      ASSERT_NE(ActivateRunFrame(frame, doc, spectrum), nullptr);
      ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"&Process", "&Baseline Correction"}));
    }
    ASSERT_FALSE(doc->GetChroHistoryTitles()->empty());
    ASSERT_FALSE(doc->GetSpecHistoryTitles()->empty());
    for (CTrace* trace : {static_cast<CTrace*>(&doc->ChroTrace(0)), static_cast<CTrace*>(&doc->SpecTrace(0))}) {
      ASSERT_GT(trace->GetPeakTableList()->GetNumDetectionSettings(), 0);
      ASSERT_NE(trace->GetPeakTable(0), nullptr);
      ASSERT_GT(trace->GetPeakTable(0)->GetNumPeaks(), 0);
    }
  }

  struct State {
    std::vector<Label> chroLabels, specLabels;
    bool time = false;
    std::vector<std::string> chroHistory, specHistory;
    std::string file;
  };
  State Take() {
    State s;
    CKorvaneDoc* doc = Doc();
    if (!doc) return s;
    s.chroLabels = LabelsOf(doc->GetChroUserLabels());
    s.specLabels = LabelsOf(doc->GetSpecUserLabels());
    s.time = doc->FindChroView() && doc->FindChroView()->IsXAxisTime();
    s.chroHistory = *doc->GetChroHistoryTitles();
    s.specHistory = *doc->GetSpecHistoryTitles();
    EXPECT_TRUE(ReadRegularFile(files.run, size_t{1} << 30, s.file).Ok());
    return s;
  }

  // The chromatogram labels of a state in retention time, as the file keeps them.
  std::vector<Label> ChroLabelsInTime(const State& s) {
    if (s.time) return s.chroLabels;
    VXUserPkLabels copy;
    for (const Label& l : s.chroLabels) {
      VXUserPeakLabelItem item;
      item.SetUserLabel(l.x, l.tolerance, l.text.c_str(), l.charge);
      copy.AddUserLabel(item, -1);
    }
    Doc()->ConvertChroUserLabels(TRUE, &copy);
    return LabelsOf(&copy);
  }

  // Chooses every enabled command of one window kind's menus and keeps what each changed that it should not.
  void RunEveryCommand(FrameMenuKind kind) {
    const bool spectrum = kind == FrameMenuKind::Spectrum;
    std::vector<MenuCommand> commands;
    std::vector<std::string> popups;
    Flatten(korvane::shell::FrameMenus(kind), popups, commands);
    DefaultAnswers boxes;
    for (const MenuCommand& c : commands) {
      const std::string where = (spectrum ? "spectrum: " : "chromatogram: ") + PathText(c);
      ReopenIfClosed(spectrum);
      if (HasFatalFailure()) return;
      QAction* action = LiveAction(frame->menuBar(), c);
      if (!action || !action->isVisible() || !action->isEnabled()) {
        if (std::getenv("KORVANE_GUARD_LIST")) std::cout << (action ? "greyed: " : "absent: ") << where << "\n";
        continue;
      }
      if (std::getenv("KORVANE_GUARD_LIST")) std::cout << "run: " << where << "\n";
      ++run;
      const State before = Take();
      Choose(action);
      const Purpose* purpose = PurposeOf(c.id);
      const bool closed = Doc() == nullptr;
      if (closed) ReopenIfClosed(spectrum);
      if (HasFatalFailure()) return;
      const State after = Take();
      if (closed && !(purpose && purpose->closes)) faults.push_back(where + ": closed the file");
      // Labels are compared in the unit each was shown in, converted to time when a command changed the unit.
      const bool sameUnit = before.time == after.time;
      const std::vector<Label> chroBefore = sameUnit ? before.chroLabels : ChroLabelsInTime(before);
      const std::vector<Label> chroAfter = sameUnit ? after.chroLabels : ChroLabelsInTime(after);
      if (chroBefore != chroAfter)
        faults.push_back(where + ": chromatogram labels " + Describe(chroBefore) + " became " + Describe(chroAfter));
      if (before.specLabels != after.specLabels)
        faults.push_back(where + ": spectrum labels " + Describe(before.specLabels) + " became " +
                         Describe(after.specLabels));
      if (!(purpose && purpose->history) && !closed &&
          (before.chroHistory != after.chroHistory || before.specHistory != after.specHistory))
        faults.push_back(where + ": changed the processing history");
      if (!(purpose && purpose->file) && before.file != after.file) faults.push_back(where + ": wrote the data file");
    }
  }

  void ReopenIfClosed(bool spectrum) {
    if (!Doc()) {
      ASSERT_NE(app->OpenDataFile(files.run, true), nullptr);
      Pump();
    }
    if (!ActivateRunFrame(frame, Doc(), spectrum)) {
      // The window of this kind was closed while the file stayed open: the file is opened afresh.
      DefaultAnswers boxes;
      app->CloseAllDocuments();
      Pump();
      ASSERT_NE(app->OpenDataFile(files.run, true), nullptr);
      Pump();
      ASSERT_NE(ActivateRunFrame(frame, Doc(), spectrum), nullptr);
    }
    frame->show();
  }

  // Chooses an item of the active window's menus; each dialog it opens is answered by its default button, a
  // window it leaves open is ended the same way.
  void Choose(QAction* action) {
    std::set<QWidget*> before;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) before.insert(w);
    {
      ModalAnswers modal;
      action->trigger();
      Pump();
      std::vector<QPointer<QWidget>> tops;
      for (QWidget* w : QApplication::topLevelWidgets()) tops.emplace_back(w);
      for (const QPointer<QWidget>& w : tops) {
        if (!w || !w->isVisible() || before.count(w) || w == frame) continue;
        const bool ours = dynamic_cast<DialogWindow*>(w.data()) || dynamic_cast<SheetWindow*>(w.data());
        if (ours) PressDefault(w);
        Pump();
        if (w && w->isVisible()) w->close();
      }
      Pump();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Pump();
  }

  void ExpectNoFaults() {
    std::string all;
    for (const std::string& f : faults) all += f + "\n";
    EXPECT_TRUE(faults.empty()) << faults.size() << " commands changed what they should not:\n" << all;
  }

  korvane::session::SampleFiles files;
  CMainFrame* frame = nullptr;
  std::vector<std::string> faults;
  int run = 0;
};

TEST_F(UserDataGuard, EveryCommandOfTheSpectrumWindowKeepsTheUsersData) {
  PutUserData();
  ASSERT_FALSE(HasFatalFailure());
  RunEveryCommand(FrameMenuKind::Spectrum);
  EXPECT_GT(run, 0);
  ExpectNoFaults();
}

TEST_F(UserDataGuard, EveryCommandOfTheChromatogramWindowKeepsTheUsersData) {
  PutUserData();
  ASSERT_FALSE(HasFatalFailure());
  RunEveryCommand(FrameMenuKind::Chromatogram);
  EXPECT_GT(run, 0);
  ExpectNoFaults();
}

// A settings restore of each kind, with the chromatogram in spectrum numbers and in retention time, leaves a user
// label where it was given with its tolerance, in the window and in the file closed and opened again.
TEST_F(UserDataGuard, SettingsRestoresKeepTheChromatogramLabels) {
  const std::string saved = registry.path() + "/look.set";
  struct Path {
    const char* what;
    std::vector<std::string> menu;  // empty: the Setting Files entry of the file saved before
    const char* save;               // the File item that saves the file to restore first; null: none
  };
  const std::vector<Path> paths = {
      {"white background", {"&Display", "&White Background"}, nullptr},
      {"dark background", {"&Display", "&Dark Background"}, nullptr},
      {"revert graphic", {"&File", "&Revert to Last Saved Graphic Setting"}, nullptr},
      {"revert all", {"&File", "Revert to Last Saved Graphic/Processing Settings"}, nullptr},
      {"restore both", {"&File", "Restore Graphic/Processing Settings ..."}, "Save Graphic/Processing Settings As ..."},
      {"restore graphic", {"&File", "Restore Graphic Settings ..."}, "Save Graphic Settings As ..."},
      {"restore processing", {"&File", "Restore Processing Settings ..."}, "Save Processing Settings As ..."},
      {"setting files entry", {}, "Save Processing Settings As ..."},
  };
  DefaultAnswers boxes;
  SetFileDialogScript([&](const FileDialogRequest&) { return std::vector<std::string>{saved}; });
  int point = 5;
  for (const char* unit : {"Spectrum &Number", "&Time"}) {
    for (const Path& p : paths) {
      SCOPED_TRACE(std::string(unit) + ", " + p.what);
      ReopenIfClosed(false);
      ASSERT_FALSE(HasFatalFailure());
      ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"&Display", unit}));
      CKorvaneDoc* doc = Doc();
      const bool time = std::string(unit) == "&Time";
      ASSERT_EQ(doc->FindChroView()->IsXAxisTime() != FALSE, time);
      // A label on one point of the chromatogram, in the unit shown.
      const int at = point++;
      const double tolerance = time ? 0.004 : 0.4;
      const std::string name = "L" + std::to_string(at);
      VXUserPeakLabelItem item;
      item.SetUserLabel(time ? doc->GetChroTimeXVal(0, at) : doc->GetChroScanXVal(0, at), tolerance, name.c_str(), 0);
      doc->GetChroUserLabels()->AddUserLabel(item, -1);
      if (p.save) {
        ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"&File", p.save}));
      }
      const std::vector<std::pair<double, double>> segments = SegmentsOf(*doc);
      if (p.menu.empty()) {
        QAction* entry = LiveAction(frame->menuBar(), {5232, {"&File", korvane::shell::kSettingFilesText}, ""});
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(entry->isEnabled());
        entry->trigger();
        Pump();
      } else {
        ASSERT_TRUE(ChooseMenu(frame->menuBar(), p.menu));
      }
      // Where the label is expected: the same point, in the unit the window shows now.
      const auto expect = [&](CKorvaneDoc* d, const char* when) {
        const int index = d->GetChroUserLabels()->FindLabelName(name);
        ASSERT_GE(index, 0) << when;
        Label l;
        ASSERT_TRUE(d->GetChroUserLabels()->GetUserLabel(index, l.text, l.x, l.tolerance, l.charge));
        const bool shownInTime = d->FindChroView()->IsXAxisTime() != FALSE;
        EXPECT_DOUBLE_EQ(l.x, shownInTime ? d->GetChroTimeXVal(0, at) : d->GetChroScanXVal(0, at)) << when;
        EXPECT_DOUBLE_EQ(l.tolerance, tolerance) << when;
      };
      // Every file restored here holds the unit shown (a background or other graphic restore holds none): the
      // axis stays, and with it the peak-detection segments.
      EXPECT_EQ(doc->FindChroView()->IsXAxisTime() != FALSE, time);
      EXPECT_EQ(SegmentsOf(*doc), segments);
      expect(doc, "after the restore");
      ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"&File", "Close &All"}));
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      Pump();
      ASSERT_EQ(Doc(), nullptr);
      ReopenIfClosed(false);
      ASSERT_FALSE(HasFatalFailure());
      expect(Doc(), "in the file opened again");
    }
  }
}

}  // namespace

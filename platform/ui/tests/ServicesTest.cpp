#include "platform/ui/Services.h"
#include "platform/ui/core/WaitScope.h"

#include "platform/ui/core/MessageBox.h"
#include "platform/ui/testing/FileDialogListing.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QRegularExpression>
#include <QGuiApplication>
#include <QPainter>
#include <QWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace korvane::ui;

namespace {

TEST(ServicesTest, ClipboardTextRoundTripsAsCp1252) {
  ASSERT_TRUE(
      SetClipboardText("5 \xB5g at 20\xB0"
                       "C"));  // µ is 0xB5, ° 0xB0
  EXPECT_TRUE(ClipboardHasText());
  const std::optional<std::string> text = GetClipboardText();
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text,
            "5 \xB5g at 20\xB0"
            "C");
}

TEST(ServicesTest, OnePrintedPageMakesAValidPdf) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("page.pdf").toStdString();
  int printed = 0;
  PrintJob job{"Spectrum", [&](QPainter& p, const QRect& page, int number) {
                 ++printed;
                 EXPECT_EQ(number, 1);
                 EXPECT_GT(page.width(), 1000);
                 p.drawRect(page.adjusted(100, 100, -100, -100));
                 p.drawText(page.center(), "m/z 1234.5678");
               }};
  ASSERT_TRUE(Print(job, nullptr, path));
  EXPECT_EQ(printed, 1);
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string pdf = bytes.str();
  ASSERT_GT(pdf.size(), 100u);
  EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
  EXPECT_NE(pdf.find("%%EOF", pdf.size() - 8), std::string::npos);
  EXPECT_NE(pdf.find("/Count 1"), std::string::npos);
}

TEST(ServicesTest, FiltersBecomeQtNameFilters) {
  EXPECT_EQ(ParseFilter("Label Files (*.lbs)|*.lbs||"), std::vector<std::string>{"Label Files (*.lbs)"});
  EXPECT_EQ(ParseFilter("Spectra|*.spc;*.dat|All Files (*.*)|*.*||"),
            (std::vector<std::string>{"Spectra (*.spc *.dat)", "All Files (*)"}));
  EXPECT_EQ(ParseFilter("Korvane Files (*.dat;*.spc;*.ms;*.t2d; *.rs*)|*.dat;*.spc;*.ms;*.rs*;*.t2d;|"),
            std::vector<std::string>{"Korvane Files (*.dat *.spc *.ms *.rs* *.t2d)"});
  EXPECT_TRUE(ParseFilter("").empty());
}

// Each filter the program hands a file dialog, as the dialog reads it: which of a folder's files it shows.
TEST(ServicesTest, TheFileDialogShowsTheFilesEachFilterNames) {
  const struct {
    const char* filter;
    int choice;  // which name filter is selected
    std::vector<const char*> shown, hidden;
  } cases[] = {
      {"Korvane Files (*.dat;*.spc;*.ms;*.t2d; *.rs*)|*.dat;*.spc;*.ms;*.rs*;*.t2d;|",
       0,
       {"lcrun001.dat", "a.spc", "b.ms", "flat.rs1", "c.t2d"},
       {"notes.txt", "README"}},
      {"Korvane Files|*.dat;*.spc;*.ms;*.rs*;*.t2d;|All Files (*.*)|*.*||", 1, {"README", "notes.txt", "a.spc"}, {}},
      {"Korvane Files (*.spc)|*.spc||", 0, {"a.spc"}, {"lcrun001.dat"}},
      {"Result Spectrum Files (*.rs*)|*.rs*|Result Chromatogram Files (*.rc*)|*.rc*|", 1, {"x.rcd"}, {"flat.rs1"}},
      {"Instrument Configuration File(*.bic)|*.bic|LC Configuration File(*.lcm)|*.lcm|", 0, {"i.bic"}, {"m.lcm"}},
      {"MsMethod Configuration File(*.msm)|*.msm|Instrument Configuration File(*.bic)|*.bic|", 1, {"i.bic"}, {"m.msm"}},
      {"PNG image (*.png)|*.png|SVG picture (*.svg)|*.svg|PDF document (*.pdf)|*.pdf||", 2, {"page.pdf"}, {"page.png"}},
      {"Label files (*.lbs)|*.lbs|All files (*.*)|*.*||", 0, {"l.lbs"}, {"l.lbc"}},
      {"Spectra|*.spc;*.dat|All Files (*.*)|*.*||", 0, {"a.spc", "lcrun001.dat"}, {"flat.rs1"}},
      {"Tessel File (*.dral)|*.dral|", 0, {"t.dral"}, {"t.dat"}},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> filters = ParseFilter(c.filter);
    ASSERT_GT(filters.size(), static_cast<size_t>(c.choice)) << c.filter;
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QStringList names;
    for (const std::string& f : filters) names << QString::fromStdString(f);
    dialog.setNameFilters(names);
    dialog.selectNameFilter(names[c.choice]);
    auto* model = dialog.findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    const QStringList patterns = model->nameFilters();
    const auto shows = [&](const char* file) {
      return std::any_of(patterns.begin(), patterns.end(), [&](const QString& p) {
        return QRegularExpression(QRegularExpression::wildcardToRegularExpression(p)).match(file).hasMatch();
      });
    };
    for (const char* f : c.shown) EXPECT_TRUE(shows(f)) << c.filter << " hides " << f;
    for (const char* f : c.hidden) EXPECT_FALSE(shows(f)) << c.filter << " shows " << f;
  }
}

// A save dialog offered "*.ext", or one where a pattern is typed: Enter (or Save) on a name with wildcards lists
// only what it matches, in its folder, and the dialog stays open; a plain name typed next is the answer.
TEST(ServicesTest, AWildcardNameInASaveDialogFiltersTheListAndNamesNoFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = QFileInfo(dir.path()).canonicalFilePath();
  QDir(folder).mkdir("sub");
  for (const char* file : {"a.txt", "b.msm", "sub/c.msm", "sub/d.txt"})
    std::ofstream((folder + "/" + file).toStdString()) << "x";
  const struct {
    const char* what;
    const char* filter;
    const char* extension;
    const char* offered;
    const char* typed;  // typed over the offered name; empty: Enter on the offered name
    bool byButton;      // Save clicked rather than Enter
    const char* listedFolder;
    std::vector<QString> listed;
    const char* answer;
  } cases[] = {
      {"the offered *.txt", "Text files (*.txt)|*.txt||", "txt", "*.txt", "", false, "", {"a.txt", "sub"}, "out.txt"},
      {"*.txt typed in a *.msm dialog",
       "MsMethod Configuration File(*.msm)|*.msm||",
       "msm",
       "*.msm",
       "*.txt",
       true,
       "",
       {"a.txt", "sub"},
       "out.msm"},
      {"a folder and two patterns",
       "All files (*.*)|*.*||",
       "",
       "",
       "sub/*.msm;*.bic",
       false,
       "sub",
       {"c.msm"},
       "sub/out"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FileDialogRequest request;
    request.open = false;
    request.filter = c.filter;
    request.defaultExtension = c.extension;
    request.fileName = c.offered;
    request.folder = folder.toStdString();
    bool stayed = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      auto* box = dialog->findChild<QDialogButtonBox*>();
      ASSERT_TRUE(name && box);
      EXPECT_EQ(name->text(), c.offered);
      name->setFocus();
      if (*c.typed) {
        QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(name, c.typed);
      }
      if (c.byButton)
        QTest::mouseClick(box->button(QDialogButtonBox::Save), Qt::LeftButton);
      else
        QTest::keyClick(name, Qt::Key_Return);
      const QString expectedFolder = *c.listedFolder ? folder + "/" + c.listedFolder : folder;
      const auto listed = [&] { return korvane::ui::testing::ListedNames(*dialog); };
      const bool filtered = QTest::qWaitFor(
          [&] { return dialog->directory().absolutePath() == expectedFolder && listed() == c.listed; }, 10000);
      EXPECT_TRUE(filtered) << dialog->directory().absolutePath().toStdString() << ": " << listed().size() << " listed";
      stayed = dialog->isVisible();
      if (!stayed) return;  // the dialog ends with the name it had
      EXPECT_TRUE(name->text().contains(u'*')) << name->text().toStdString();
      QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(name, "out");
      QTest::keyClick(name, Qt::Key_Return);
      if (dialog->isVisible()) dialog->reject();
    });
    const std::vector<std::string> chosen = RunFileDialog(request);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(chosen, std::vector<std::string>{(folder + "/" + c.answer).toStdString()});
    EXPECT_FALSE(QFileInfo::exists(folder + "/*.txt"));
  }
}

TEST(ServicesTest, FileDialogsAreScriptedInTests) {
  SetFileDialogScript([](const FileDialogRequest& r) {
    EXPECT_FALSE(r.open);
    EXPECT_EQ(r.defaultExtension, "lbs");
    return std::vector<std::string>{"/tmp/labels.lbs"};
  });
  FileDialogRequest request;
  request.open = false;
  request.filter = "Label Files (*.lbs)|*.lbs||";
  request.defaultExtension = "lbs";
  EXPECT_EQ(RunFileDialog(request), std::vector<std::string>{"/tmp/labels.lbs"});
  SetFileDialogScript(nullptr);
}

TEST(ServicesTest, BeepsAreRecordedAndPositionsClamped) {
  RecordBeeps(true);
  MessageBeep(MB_ICONEXCLAMATION);
  MessageBeep();
  EXPECT_EQ(RecordedBeeps(), (std::vector<UINT>{MB_ICONEXCLAMATION, 0}));
  RecordBeeps(false);
  {
    WaitCursor wait;
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  }
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  {
    // Window-less code's scopes show the same cursor, once for nested scopes.
    WaitScope outer;
    WaitScope inner;
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  }
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  QWidget view;
  SetCursorShape(&view, CursorShape::sizeWE);
  EXPECT_EQ(view.cursor().shape(), Qt::SizeHorCursor);

  const ClipRect r{10, 20, 110, 220};
  const struct {
    int x, y, cx, cy;
  } cases[] = {{0, 0, 10, 20}, {50, 50, 50, 50}, {500, 500, 109, 219}, {-3, 219, 10, 219}};
  for (const auto& c : cases) {
    int x = c.x, y = c.y;
    ClampToRect(x, y, r);
    EXPECT_EQ(x, c.cx);
    EXPECT_EQ(y, c.cy);
  }
}

}  // namespace

#include "platform/ui/SingleInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <barrier>
#include <thread>

namespace {

TEST(SingleInstanceTest, ALaterStartAsksTheRunningCopyToComeForward) {
  const std::string key = "korvane-test-" + std::to_string(QCoreApplication::applicationPid());
  korvane::ui::SingleInstance first(key);
  int raised = 0;
  first.onRaise([&] { ++raised; });
  ASSERT_TRUE(first.claim());
  korvane::ui::SingleInstance second(key);
  EXPECT_FALSE(second.claim());
  QElapsedTimer timer;
  timer.start();
  while (raised == 0 && timer.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(raised, 1);
}

void WaitFor(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

std::string TestKey(const char* what) {
  return std::string("korvane-test-") + what + "-" + std::to_string(QCoreApplication::applicationPid());
}

TEST(SingleInstanceTest, ALaterStartHandsItsFilesOverInOrder) {
  korvane::ui::SingleInstance first(TestKey("handover"));
  int raised = 0;
  std::vector<std::string> opened;
  first.onRaise([&] { ++raised; });
  first.onOpen([&](const std::vector<std::string>& files) { opened = files; });
  ASSERT_TRUE(first.claim());
  korvane::ui::SingleInstance second(TestKey("handover"));
  EXPECT_FALSE(second.claim({"/data/b.spc", "/data/a b/\xe9.dat"}));
  EXPECT_EQ(second.error(), "");
  WaitFor([&] { return !opened.empty(); });
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(opened, (std::vector<std::string>{"/data/b.spc", "/data/a b/\xe9.dat"}));
}

TEST(SingleInstanceTest, AnOversizedListOnlyRaisesTheRunningCopy) {
  korvane::ui::SingleInstance first(TestKey("oversized"));
  int raised = 0;
  int opens = 0;
  first.onRaise([&] { ++raised; });
  first.onOpen([&](const std::vector<std::string>&) { ++opens; });
  ASSERT_TRUE(first.claim());
  const std::vector<std::string> many(700, "/" + std::string(100, 'x'));
  EXPECT_EQ(korvane::ui::SingleInstance::EncodeHandOver(many), "");
  korvane::ui::SingleInstance second(TestKey("oversized"));
  EXPECT_FALSE(second.claim(many));
  EXPECT_NE(second.error(), "");
  WaitFor([&] { return raised > 0; });
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(opens, 0);
}

TEST(SingleInstanceTest, DecodingRefusesMalformedMessages) {
  using korvane::ui::SingleInstance;
  const std::string good = SingleInstance::EncodeHandOver({"/a", "/b/c"});
  std::vector<std::string> files;
  ASSERT_TRUE(SingleInstance::DecodeHandOver(good, files));
  EXPECT_EQ(files, (std::vector<std::string>{"/a", "/b/c"}));
  ASSERT_TRUE(SingleInstance::DecodeHandOver(SingleInstance::EncodeHandOver({}), files));
  EXPECT_TRUE(files.empty());
  const std::string nul(1, '\0');
  struct Case {
    const char* why;
    std::string message;
  } cases[] = {
      {"no header", "/a" + nul},
      {"other magic", "KVSHUT 3\n/a" + nul},
      {"length too short", "KVOPEN 2\n/a" + nul},
      {"length too long", "KVOPEN 9\n/a" + nul},
      {"length not a number", "KVOPEN 3x\n/a" + nul},
      {"over the limit", "KVOPEN 70000\n" + std::string(70000, 'a')},
      {"relative path", "KVOPEN 6\nx.dat" + nul},
      {"relative path ended", "KVOPEN 2\na" + nul},
      {"empty path", "KVOPEN 4\n/a" + nul + nul},
      {"no final NUL", "KVOPEN 2\n/a"},
  };
  for (const Case& c : cases) {
    files = {"stale"};
    EXPECT_FALSE(SingleInstance::DecodeHandOver(c.message, files)) << c.why;
    EXPECT_TRUE(files.empty()) << c.why;
  }
}

TEST(SingleInstanceTest, OfStartsAtTheSameMomentExactlyOneRuns) {
  constexpr int kStarts = 8;
  const std::string key = TestKey("race");
  std::atomic<int> running{0};
  std::barrier start(kStarts), end(kStarts);
  std::vector<std::thread> threads;
  for (int i = 0; i < kStarts; ++i)
    threads.emplace_back([&] {
      korvane::ui::SingleInstance copy(key);
      start.arrive_and_wait();
      if (copy.claim({"/x.spc"})) ++running;
      end.arrive_and_wait();  // the one that runs keeps listening until every other start has ended
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(running.load(), 1);
}

}  // namespace

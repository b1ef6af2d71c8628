#include "platform/ui/DialogWindow.h"
#include "platform/ui/DialogHelp.h"

#include "platform/ui/core/Commands.h"
#include "platform/ui/core/DataExchange.h"
#include "platform/ui/core/WindowBehaviour.h"
#include "platform/ui/testing/DesktopInput.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace korvane::ui;
using korvane::ui::testing::PersonAtBoxes;
using korvane::ui::testing::PressOn;
using korvane::ui::testing::ReleaseOn;
using korvane::ui::testing::ScriptedBoxes;

namespace {

constexpr int IDC_WIDTH = 1001;
constexpr int IDC_AUTO = 1002;
constexpr int IDC_LOW = 1003;
constexpr int IDC_HIGH = 1004;
constexpr int IDC_SPIN = 1005;
constexpr int IDC_LIST = 1006;
constexpr int IDC_TYPE = 1007;

struct WidthDialog : DialogBase {
  int width = 5;
  int autoMode = 1;
  int level = 1;
  int type = 1;
  int helped = 0;
  WidthDialog() {
    // The dialog takes spin steps over itself: odd widths only.
    onNotify(IDC_SPIN, Notify::deltaPos, [this](const Notification& n) {
      UpdateData(TRUE);
      width += 2 * n.delta;
      UpdateData(FALSE);
      n.handled = true;
    });
  }
  BOOL OnInitDialog() override {
    controls().insertItem(IDC_TYPE, -1, "Gaussian");
    controls().insertItem(IDC_TYPE, -1, "Lorentzian \xB5");
    return DialogBase::OnInitDialog();
  }
  void OnHelp() override { ++helped; }
  void DoDataExchange(DataExchange* dx) override {
    DDX_Text(dx, IDC_WIDTH, width);
    DDV_MinMaxInt(dx, width, 3, 1000);
    DDX_Check(dx, IDC_AUTO, autoMode);
    DDX_Radio(dx, {IDC_LOW, IDC_HIGH}, level);
    DDX_CBIndex(dx, IDC_TYPE, type);
  }
};

struct WidthWindow : DialogWindow {
  explicit WidthWindow(WidthDialog& d) : DialogWindow(d) {
    add(IDC_WIDTH, new QLineEdit(this));
    add(IDC_AUTO, new QCheckBox("Automatic", this));
    add(IDC_LOW, new QRadioButton("Low", this));
    add(IDC_HIGH, new QRadioButton("High", this));
    add(IDC_SPIN, new SpinArrows(this));
    add(IDC_LIST, new ReportList(this));
    add(IDC_TYPE, new QComboBox(this));
    add(IDOK, new QPushButton("OK", this));
    add(IDCANCEL, new QPushButton("Cancel", this));
  }
};

// A dialog whose controls need less room than its title is as wide as the title bar needs: the title at a bold
// desktop font and four title-bar buttons; one given a narrow size before it is shown widens too.
TEST(DialogWindowTest, ADialogIsAsWideAsItsTitleNeeds) {
  QFont bold = QApplication::font();
  bold.setBold(true);
  for (const bool resized : {false, true}) {
    DialogBase d;
    DialogWindow w(d);
    w.setWindowTitle("Multiply-charged Spectrum Deconvolution Options");
    auto* layout = new QVBoxLayout(&w);
    layout->addWidget(w.add(IDOK, new QPushButton("OK", &w)));
    if (resized) w.resize(60, 40);
    ASSERT_TRUE(d.Create(TargetHandle{}));
    QApplication::processEvents();
    EXPECT_GE(w.width(), QFontMetrics(bold).horizontalAdvance(w.windowTitle()) + 4 * 24) << "resized " << resized;
    d.DestroyWindow();
  }
}

// A width stepped by its arrows.
struct StepDialog : DialogBase {
  int width = 5;
  StepDialog() {
    onNotify(IDC_SPIN, Notify::deltaPos, [this](const Notification& n) {
      UpdateData(TRUE);
      width += 2 * n.delta;
      UpdateData(FALSE);
      n.handled = true;
    });
  }
  void DoDataExchange(DataExchange* dx) override { DDX_Text(dx, IDC_WIDTH, width); }
};

// A dialog's title is the one its logic sets, when it opens and again while it is shown.
struct MarkedDialog : DialogBase {
  MarkedDialog() {
    onNotify(IDC_AUTO, Notify::clicked, [this](const Notification&) { setTitle("Edit Segment *"); });
  }
  BOOL OnInitDialog() override {
    setTitle("Edit Segment");
    return DialogBase::OnInitDialog();
  }
};

TEST(DialogWindowTest, TheTitleFollowsTheDialogWhileShown) {
  MarkedDialog d;
  DialogWindow w(d);
  auto* layout = new QVBoxLayout(&w);
  auto* change = w.add(IDC_AUTO, new QPushButton("Change", &w));
  layout->addWidget(change);
  ASSERT_TRUE(d.Create(TargetHandle{}));
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  EXPECT_EQ(w.windowTitle(), "Edit Segment");
  PressOn(change);
  ReleaseOn(change);
  QApplication::processEvents();
  EXPECT_EQ(w.windowTitle(), "Edit Segment *");
  d.DestroyWindow();
}

// Spin arrows are one control with their field wherever a layout puts the two side by side: inside the field's
// right end, as tall as the field, and the field's text stops short of them.
TEST(DialogWindowTest, SpinArrowsSitInsideTheirFieldsEnd) {
  const std::vector<std::pair<const char*, std::function<void(DialogWindow&, QLineEdit*, SpinArrows*)>>> layouts = {
      {"grid",
       [](DialogWindow& w, QLineEdit* field, SpinArrows* arrows) {
         auto* grid = new QGridLayout(&w);
         grid->addWidget(new QLabel("Spectrum #", &w), 0, 0);
         grid->addWidget(field, 0, 1);
         grid->addWidget(arrows, 0, 2);
         grid->addWidget(new QLineEdit(&w), 1, 1, 1, 2);
       }},
      {"group box",
       [](DialogWindow& w, QLineEdit* field, SpinArrows* arrows) {
         auto* outer = new QVBoxLayout(&w);
         auto* box = new QGroupBox("Peak Label Setup", &w);
         auto* grid = new QGridLayout(box);
         grid->addWidget(new QLabel("Size", &w), 0, 0);
         grid->addWidget(field, 0, 1);
         grid->addWidget(arrows, 0, 2);
         outer->addWidget(box);
       }},
      {"row",
       [](DialogWindow& w, QLineEdit* field, SpinArrows* arrows) {
         auto* outer = new QVBoxLayout(&w);
         auto* row = new QHBoxLayout;
         row->addWidget(new QLabel("Charge", &w));
         row->addWidget(field);
         row->addWidget(arrows);
         row->addWidget(new QLabel("Points", &w));
         outer->addLayout(row);
       }},
  };
  for (const auto& [name, build] : layouts) {
    StepDialog d;
    DialogWindow w(d);
    auto* field = w.add(IDC_WIDTH, new QLineEdit(&w));
    auto* arrows = w.add(IDC_SPIN, new SpinArrows(&w));
    build(w, field, arrows);
    ASSERT_TRUE(d.Create(TargetHandle{}));
    QApplication::processEvents();
    const QRect f(field->mapTo(&w, QPoint()), field->size());
    const QRect a(arrows->mapTo(&w, QPoint()), arrows->size());
    EXPECT_TRUE(f.contains(a)) << name;
    EXPECT_EQ(a.right(), f.right()) << name;
    EXPECT_EQ(a.top(), f.top()) << name;
    EXPECT_EQ(a.height(), f.height()) << name;
    EXPECT_GE(field->textMargins().right(), a.width()) << name;
    EXPECT_TRUE(arrows->isVisible()) << name;
    // The arrows still step the field.
    QTest::mouseClick(arrows->findChildren<QToolButton*>().front(), Qt::LeftButton);
    EXPECT_EQ(field->text(), "7") << name;
    d.DestroyWindow();
  }
}

TEST(DialogWindowTest, ControlsExchangeThroughTheirWidgets) {
  WidthDialog d;
  WidthWindow w(d);
  ASSERT_TRUE(d.Create(TargetHandle{}));
  EXPECT_EQ(w.findChild<QLineEdit*>()->text(), "5");
  EXPECT_TRUE(w.findChild<QCheckBox*>()->isChecked());
  EXPECT_EQ(d.GetCheckedRadioButton(IDC_LOW, IDC_HIGH), IDC_HIGH);
  EXPECT_EQ(w.findChild<QComboBox*>()->currentText(), QString::fromUtf8("Lorentzian µ"));
  EXPECT_EQ(d.controls().itemText(IDC_TYPE, 1), "Lorentzian \xB5");

  // The spin's own change is suppressed when the dialog handles the step.
  w.findChild<SpinArrows*>()->step(+1);
  EXPECT_EQ(w.findChild<QLineEdit*>()->text(), "7");
  EXPECT_EQ(d.controls().pos(IDC_SPIN), 0);

  w.findChild<QLineEdit*>()->setText("12x");
  d.CheckRadioButton(IDC_LOW, IDC_HIGH, IDC_LOW);
  EXPECT_TRUE(d.UpdateData(TRUE));
  EXPECT_EQ(d.width, 12);
  EXPECT_EQ(d.level, 0);

  w.findChild<QLineEdit*>()->setText("2");
  ScriptedBoxes boxes;
  boxes.expect("Please enter an integer between 3 and 1000.");
  EXPECT_FALSE(d.UpdateData(TRUE));
  EXPECT_EQ(w.focusId(), IDC_WIDTH);
  d.DestroyWindow();
}

TEST(DialogWindowTest, ReportListsKeepItemDataSelectionAndReportClicks) {
  WidthDialog d;
  WidthWindow w(d);
  d.Create(TargetHandle{});
  Controls& c = d.controls();
  // A list starts without columns: those inserted are all it shows.
  EXPECT_EQ(c.columnCount(IDC_LIST), 0);
  c.insertColumn(IDC_LIST, 0, "Label", 80);
  c.insertColumn(IDC_LIST, 1, "x", 60);
  const QTreeWidgetItem* titles = static_cast<ReportList*>(w.control(IDC_LIST))->headerItem();
  ASSERT_EQ(titles->columnCount(), 2);
  EXPECT_EQ(titles->text(0), "Label");
  EXPECT_EQ(titles->text(1), "x");
  for (int i = 0; i < 3; ++i) {
    const int row = c.insertItem(IDC_LIST, -1, "row" + std::to_string(i));
    c.setItemText(IDC_LIST, row, 1, std::to_string(i * 10));
    c.setItemData(IDC_LIST, row, 100 + i);
  }
  static_cast<ReportList*>(w.control(IDC_LIST))->setMultipleSelection(true);
  c.setSelected(IDC_LIST, 0, true);
  c.setSelected(IDC_LIST, 2, true);
  EXPECT_EQ(c.selectedItems(IDC_LIST), (std::vector<int>{0, 2}));
  EXPECT_EQ(c.itemData(IDC_LIST, 2), 102);
  EXPECT_EQ(c.itemText(IDC_LIST, 1, 1), "10");

  int header = -1, key = 0;
  d.onNotify(IDC_LIST, Notify::headerClick, [&](const Notification& n) { header = n.column; });
  d.onNotify(IDC_LIST, Notify::key, [&](const Notification& n) { key = n.key; });
  emit static_cast<ReportList*>(w.control(IDC_LIST))->header()->sectionClicked(1);
  QTest::keyClick(w.control(IDC_LIST), Qt::Key_Delete);
  EXPECT_EQ(header, 1);
  EXPECT_EQ(key, 0x2E);
  c.deleteItem(IDC_LIST, 0);
  EXPECT_EQ(c.itemCount(IDC_LIST), 2);
  d.DestroyWindow();
}

// A report list reports a click as the desktop's list views do: once when the left button goes up after going down
// in the list, with the row under it (-1 on no row), also at the end of a drag over rows; the second press of a
// double click is reported as the double click alone.
TEST(DialogWindowTest, AReportListReportsEachClickOnceWithTheRowUnderTheMouse) {
  DialogBase d;
  DialogWindow w(d);
  auto* list = w.add(IDC_LIST, new ReportList(&w));
  (new QVBoxLayout(&w))->addWidget(list);
  list->setMultipleSelection(true);
  w.resize(300, 300);
  ASSERT_TRUE(d.Create(TargetHandle{}));
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  Controls& c = d.controls();
  c.insertColumn(IDC_LIST, 0, "Range", 80);
  for (int i = 0; i < 3; ++i) c.insertItem(IDC_LIST, -1, "row" + std::to_string(i));
  std::vector<std::pair<Notify, int>> heard;
  for (Notify code : {Notify::clicked, Notify::doubleClicked})
    d.onNotify(IDC_LIST, code, [&heard](const Notification& n) { heard.emplace_back(n.code, n.item); });
  QWidget* area = list->viewport();
  const auto row = [list](int i) { return list->visualItemRect(list->topLevelItem(i)).center(); };
  const QPoint below(row(2).x(), list->visualItemRect(list->topLevelItem(2)).bottom() + 8);
  ASSERT_EQ(list->itemAt(below), nullptr);
  const auto press = [area](QPoint at) { QTest::mousePress(area, Qt::LeftButton, {}, at); };
  const auto release = [area](QPoint at) { QTest::mouseRelease(area, Qt::LeftButton, {}, at); };
  using Heard = std::vector<std::pair<Notify, int>>;
  const struct {
    const char* name;
    std::function<void()> act;
    Heard heard;
    std::vector<int> selected;
  } cases[] = {
      {"a click on a row", [&] { press(row(1)); release(row(1)); }, {{Notify::clicked, 1}}, {1}},
      {"a click on the row already selected", [&] { press(row(1)); release(row(1)); }, {{Notify::clicked, 1}}, {1}},
      {"a click on no row", [&] { press(below); release(below); }, {{Notify::clicked, -1}}, {}},
      {"a drag from the first row to the last",
       [&] {
         press(row(0));
         QTest::mouseMove(area, row(1));
         QTest::mouseMove(area, row(2));
         release(row(2));
       },
       {{Notify::clicked, 2}},
       {0, 1, 2}},
      {"a double click on a row",
       [&] { QTest::mouseDClick(w.windowHandle(), Qt::LeftButton, {}, area->mapTo(&w, row(0))); },
       {{Notify::clicked, 0}, {Notify::doubleClicked, 0}},
       {0}},
      {"a right click", [&] { QTest::mouseClick(area, Qt::RightButton, {}, row(2)); }, {}, {2}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    heard.clear();
    k.act();
    EXPECT_EQ(heard, k.heard);
    EXPECT_EQ(c.selectedItems(IDC_LIST), k.selected);
  }
  d.DestroyWindow();
}

TEST(DialogWindowTest, ModalRunEndsWithTheButtonsCodeAndF1ReachesHelp) {
  WidthDialog d;
  WidthWindow w(d);
  QTimer::singleShot(0, &w, [&] {
    QTest::keyClick(&w, Qt::Key_F1);
    w.findChild<QLineEdit*>()->setText("9");
    static_cast<QPushButton*>(w.control(IDOK))->click();
  });
  EXPECT_EQ(d.DoModal(), IDOK);
  EXPECT_EQ(d.width, 9);
  EXPECT_EQ(d.helped, 1);

  QTimer::singleShot(0, &w, [&] { QTest::keyClick(&w, Qt::Key_Escape); });
  EXPECT_EQ(d.DoModal(), IDCANCEL);
}

// Three radio groups side by side under one parent, as the dialogs lay them out: the data exchange names two, a
// CheckRadioButton the third. A click changes only its own group; the dialog may still clear any radio.
TEST(DialogWindowTest, AClickedRadioChangesOnlyItsOwnGroup) {
  constexpr int kPeak[] = {1101, 1102}, kMethod[] = {1103, 1104}, kUnit[] = {1105, 1106, 1107};
  struct GroupsDialog : DialogBase {
    int peak = 1, method = 0;
    BOOL OnInitDialog() override {
      DialogBase::OnInitDialog();
      CheckRadioButton(1105, 1107, 1106);
      return TRUE;
    }
    void DoDataExchange(DataExchange* dx) override {
      DDX_Radio(dx, {1101, 1102}, peak);
      DDX_Radio(dx, {1103, 1104}, method);
    }
  } d;
  DialogWindow w(d);
  auto* layout = new QVBoxLayout(&w);
  for (int id : {1101, 1102, 1103, 1104, 1105, 1106, 1107})
    layout->addWidget(w.add(id, new QRadioButton(QString::number(id), &w)));
  ASSERT_TRUE(d.Create(TargetHandle{}));
  const auto checked = [&] {
    std::vector<int> on;
    for (int id = 1101; id <= 1107; ++id)
      if (d.IsDlgButtonChecked(id)) on.push_back(id);
    return on;
  };
  ASSERT_EQ(checked(), (std::vector<int>{kPeak[1], kMethod[0], kUnit[1]}));
  const struct {
    int click;
    std::vector<int> after;
  } cases[] = {{kMethod[1], {kPeak[1], kMethod[1], kUnit[1]}},
               {kPeak[0], {kPeak[0], kMethod[1], kUnit[1]}},
               {kUnit[2], {kPeak[0], kMethod[1], kUnit[2]}},
               {kUnit[2], {kPeak[0], kMethod[1], kUnit[2]}},
               {kMethod[0], {kPeak[0], kMethod[0], kUnit[2]}}};
  for (const auto& c : cases) {
    QWidget* radio = w.control(c.click);
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(8, radio->height() / 2));
    EXPECT_EQ(checked(), c.after) << c.click;
  }
  d.CheckDlgButton(kUnit[2], 0);
  EXPECT_EQ(d.GetCheckedRadioButton(kUnit[0], kUnit[2]), 0);
  d.DestroyWindow();
}

// A digits-only edit refuses any other key where it is typed and says so; it takes any key again once released.
TEST(DialogWindowTest, ADigitsOnlyEditRefusesOtherKeysVisibly) {
  WidthDialog d;
  WidthWindow w(d);
  ASSERT_TRUE(d.Create(TargetHandle{}));
  auto* edit = static_cast<QLineEdit*>(w.control(IDC_WIDTH));
  w.activateWindow();
  edit->setFocus();
  SetDigitsOnly(d.controls(), IDC_WIDTH, true);
  edit->clear();
  QTest::keyClicks(edit, "0.");
  EXPECT_EQ(edit->text(), "0");
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), kDigitsOnlyText);
  QToolTip::hideText();
  SetDigitsOnly(d.controls(), IDC_WIDTH, false);
  edit->clear();
  QTest::keyClicks(edit, "0.5");
  EXPECT_EQ(d.GetDlgItemText(IDC_WIDTH), "0.5");
  d.DestroyWindow();
}

// Text typed into an editable combo is what the dialog reads, not the item chosen before.
TEST(DialogWindowTest, TypingIntoAComboLeavesNoItemSelected) {
  WidthDialog d;
  DialogWindow w(d);
  auto* combo = w.add(IDC_TYPE, new QComboBox(&w));
  combo->setEditable(true);
  ASSERT_TRUE(d.Create(TargetHandle{}));
  Controls& c = d.controls();
  c.insertItem(IDC_TYPE, -1, "C6H6");
  c.insertItem(IDC_TYPE, -1, "H2O");
  c.setCurSel(IDC_TYPE, 1);
  EXPECT_EQ(c.curSel(IDC_TYPE), 1);
  combo->lineEdit()->selectAll();
  QTest::keyClicks(combo->lineEdit(), "CH4");
  EXPECT_EQ(c.curSel(IDC_TYPE), -1);
  EXPECT_EQ(c.text(IDC_TYPE), "CH4");
  combo->lineEdit()->selectAll();
  QTest::keyClicks(combo->lineEdit(), "C6H6");
  EXPECT_EQ(c.itemText(IDC_TYPE, c.curSel(IDC_TYPE)), "C6H6") << "the text of an item";
  d.DestroyWindow();
}

}  // namespace

namespace {

// A static text's "&" is its mnemonic: shown underlined, never as a character, and its key reaches the control
// after the label.
TEST(DialogWindowTest, StaticTextsShowTheirMnemonicsAndTheKeyReachesTheNextControl) {
  const struct {
    const char* text;
    bool controlAfter;
    const char* shown;  // the label's text once shown
    bool buddy;
  } cases[] = {
      {"&S/N Threshold", true, "&S/N Threshold", true},
      {"%&Centroid", true, "%&Centroid", true},
      {"Mass && charge", true, "Mass & charge", false},
      {"&Last", false, "Last", false},
      {"Plain", true, "Plain", false},
  };
  for (const auto& c : cases) {
    WidthDialog dialog;
    DialogWindow window(dialog);
    auto* layout = new QVBoxLayout(&window);
    auto* other = window.add(IDC_LOW, new QLineEdit(&window));  // before the label: never its mnemonic's target
    layout->addWidget(other);
    auto* label = window.add(77, new QLabel(c.text, &window));
    layout->addWidget(label);
    QLineEdit* edit = nullptr;
    if (c.controlAfter) layout->addWidget(edit = window.add(IDC_WIDTH, new QLineEdit(&window)));
    window.show();
    EXPECT_EQ(label->text().toStdString(), c.shown) << c.text;
    EXPECT_EQ(label->buddy(), c.buddy ? edit : nullptr) << c.text;
    if (!c.buddy) continue;
    // The window's copy of the text keeps its marks, as the dialog set it.
    EXPECT_EQ(window.text(77), c.text);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    other->setFocus();
    const QChar key = label->text()[label->text().indexOf('&') + 1];
    QTest::keyClick(&window, static_cast<Qt::Key>(key.toUpper().unicode()), Qt::AltModifier);
    EXPECT_TRUE(edit->hasFocus()) << c.text;
  }
}

// Without the program's help a dialog's Help button is shown disabled, whether it carries the dialog's Help id or
// one of the framework's help commands; other buttons stay as they are.
TEST(DialogWindowTest, TheHelpButtonIsDisabledWhileThereIsNoHelp) {
  for (const int id : {IDHELP, static_cast<int>(ID_HELP), static_cast<int>(ID_HELP_INDEX)}) {
    for (const bool available : {true, false}) {
      SCOPED_TRACE(::testing::Message() << id << (available ? " with help" : " without help"));
      SetHelpAvailable([available] { return available; });
      WidthDialog dialog;
      DialogWindow window(dialog);
      auto* help = window.add(id, new QPushButton("&Help", &window));
      auto* ok = window.add(IDOK, new QPushButton("OK", &window));
      window.show();
      EXPECT_EQ(help->isEnabled(), available);
      EXPECT_TRUE(ok->isEnabled());
    }
  }
  SetHelpAvailable(nullptr);
  EXPECT_TRUE(HelpAvailable());
}

// A modeless dialog that comes back where it was closed, as the tools remember their places.
struct PlacedDialog : DialogBase {
  int x = -1, y = -1;
  BOOL OnInitDialog() override {
    RestorePosition(x, y);
    return DialogBase::OnInitDialog();
  }
};

// Its window is laid out, so its size is only settled as it is shown.
struct PlacedWindow : DialogWindow {
  explicit PlacedWindow(PlacedDialog& d) : DialogWindow(d) {
    auto* layout = new QVBoxLayout(this);
    for (int id : {IDC_WIDTH, IDC_LOW, IDC_HIGH}) layout->addWidget(add(id, new QLineEdit(this)));
  }
};

TEST(DialogWindowTest, AReopenedDialogKeepsItsPlaceAndStaysOnTheScreen) {
  PlacedDialog d;
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const auto visit = [&d] {
    PlacedWindow w(d);
    EXPECT_TRUE(d.Create(TargetHandle{}));
    QApplication::processEvents();
    const ScreenPoint at = d.position();
    const QRect frame = w.frameGeometry();
    d.DestroyWindow();
    d.x = at.x;
    d.y = at.y;
    return frame;
  };
  // The frame's corner is the place: ten visits leave it where the person put it.
  d.x = screen.left() + 40;
  d.y = screen.top() + 50;
  for (int i = 0; i < 10; ++i) {
    const QRect frame = visit();
    EXPECT_EQ(frame.topLeft(), QPoint(screen.left() + 40, screen.top() + 50)) << "visit " << i;
  }
  // A place kept from a bigger screen, or one whose dialog would hang off this one, comes back onto it.
  const QPoint kept[] = {{screen.right() - 10, screen.bottom() - 10}, {screen.right() - 10, screen.top() + 50}};
  for (const QPoint p : kept) {
    d.x = p.x();
    d.y = p.y();
    const QRect frame = visit();
    EXPECT_TRUE(screen.contains(frame)) << p.x() << "," << p.y() << " frame " << frame.x() << "," << frame.y() << " "
                                        << frame.width() << "x" << frame.height();
  }
}

// The dialog hears each control lose the focus before the next one gains it, however a person moves it: a click,
// Tab, a click on a button (before its click) or a check box, another window taking it and giving it back. A
// window of the dialog's own only borrows it; a move the dialog makes while its window is not active is heard at
// once; a closing window reports nothing.
TEST(DialogWindowTest, TheDialogHearsTheFocusLeaveOneControlBeforeTheNextGainsIt) {
  constexpr int kFirst = 1201, kSecond = 1202, kButton = 1203, kCheck = 1204;
  struct FocusDialog : DialogBase {
    std::vector<std::string> heard;
    std::function<void()> onClick;
    FocusDialog() {
      for (int id : {kFirst, kSecond, kButton, kCheck}) {
        onNotify(id, Notify::setFocus, [this, id](const Notification&) { heard.push_back("+" + std::to_string(id)); });
        onNotify(id, Notify::killFocus, [this, id](const Notification&) { heard.push_back("-" + std::to_string(id)); });
      }
      onNotify(kButton, Notify::clicked, [this](const Notification&) {
        heard.push_back("click");
        if (onClick) onClick();
      });
    }
  } d;
  DialogWindow w(d);
  auto* layout = new QVBoxLayout(&w);
  auto* first = w.add(kFirst, new QLineEdit(&w));
  auto* second = w.add(kSecond, new QLineEdit(&w));
  auto* button = w.add(kButton, new QPushButton("Go", &w));
  auto* check = w.add(kCheck, new QCheckBox("Both", &w));
  for (QWidget* c : std::initializer_list<QWidget*>{first, second, button, check}) layout->addWidget(c);
  button->setDefault(true);
  QWidget other;
  other.resize(100, 50);
  const auto activate = [](QWidget* window) {
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  };
  const auto click = [](QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(std::min(8, widget->width() / 2), widget->height() / 2));
  };

  ASSERT_TRUE(d.Create(TargetHandle{}));
  activate(&w);
  ASSERT_EQ(d.heard, (std::vector<std::string>{"+1201"}));
  d.heard.clear();
  const struct {
    const char* move;
    std::function<void()> act;
    std::vector<std::string> heard;
  } cases[] = {
      {"Tab", [&] { QTest::keyClick(first, Qt::Key_Tab); }, {"-1201", "+1202"}},
      {"click on a button", [&] { click(button); }, {"-1202", "+1203", "click"}},
      {"click into a field", [&] { click(first); }, {"-1203", "+1201"}},
      {"click on a check box", [&] { click(check); }, {"-1201", "+1204"}},
      {"Shift+Tab", [&] { QTest::keyClick(check, Qt::Key_Backtab, Qt::ShiftModifier); }, {"-1204", "+1203"}},
      {"another window", [&] { activate(&other); }, {"-1203"}},
      {"back", [&] { activate(&w); }, {"+1203"}},
      {"click into a field", [&] { click(second); }, {"-1203", "+1202"}},
      // Enter presses the default button while the field keeps the focus; the box it opens borrows the focus.
      {"a box of the dialog's own",
       [&] {
         d.onClick = [&] {
           QDialog box(&w);
           auto* field = new QLineEdit(&box);
           QTimer::singleShot(0, &box, [&] {
             box.activateWindow();
             EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == field; }));
             box.accept();
           });
           box.exec();
         };
         QTest::keyClick(second, Qt::Key_Return);
         d.onClick = nullptr;
         activate(&w);  // as the desktop gives the dialog back its activation
         EXPECT_EQ(QApplication::focusWidget(), second);
       },
       {"click"}},
      {"another window", [&] { activate(&other); }, {"-1202"}},
      {"the dialog moves it while another window is active", [&] { d.GotoDlgCtrl(kFirst); }, {"+1201"}},
      {"back", [&] { activate(&w); }, {}},
      {"closing", [&] { d.DestroyWindow(); QApplication::processEvents(); }, {}},
  };
  for (const auto& c : cases) {
    c.act();
    EXPECT_EQ(d.heard, c.heard) << c.move;
    d.heard.clear();
  }
}

// A field that refuses to be left, under a person's mouse on a desktop: a press on a button shows the one message
// in a real box (which takes the button's release), puts the focus back in the field and leaves the button neither
// clicked nor drawn pressed. Cancel and the window's close discard without checking the field.
TEST(DialogWindowTest, AFieldRefusedOnLeavingUnderARealMouseShowsOneMessageAndPressesNothing) {
  constexpr int kAdd = 1301;
  struct LeaveDialog : DialogBase {
    int width = 5;
    int adds = 0;
    LeaveDialog() {
      onNotify(IDC_WIDTH, Notify::killFocus, [this](const Notification&) { UpdateData(TRUE); });
      onNotify(kAdd, Notify::clicked, [this](const Notification&) { ++adds; });
    }
    void DoDataExchange(DataExchange* dx) override {
      DDX_Text(dx, IDC_WIDTH, width);
      DDV_MinMaxInt(dx, width, 3, 1000);
    }
  };
  enum class Act { pressAdd, pressCancel, closeWindow };
  const struct {
    const char* name;
    Act act;
    size_t boxes;
    bool open;
  } cases[] = {
      {"a press on Add", Act::pressAdd, 1, true},
      {"a press on Cancel", Act::pressCancel, 0, false},
      {"the window's close", Act::closeWindow, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LeaveDialog d;
    DialogWindow w(d);
    auto* layout = new QVBoxLayout(&w);
    auto* field = w.add(IDC_WIDTH, new QLineEdit(&w));
    auto* add = w.add(kAdd, new QPushButton("Add", &w));
    auto* cancel = w.add(IDCANCEL, new QPushButton("Cancel", &w));
    for (QWidget* control : std::initializer_list<QWidget*>{field, add, cancel}) layout->addWidget(control);
    ASSERT_TRUE(d.Create(TargetHandle{}));
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    d.GotoDlgCtrl(IDC_WIDTH);
    ASSERT_EQ(QApplication::focusWidget(), field);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_2);

    PersonAtBoxes person;
    QPushButton* target = c.act == Act::pressCancel ? cancel : add;
    bool released = false;
    person.whileShown = [&] {
      ReleaseOn(target);
      released = true;
    };
    if (c.act == Act::closeWindow) {
      w.close();
    } else {
      PressOn(target);
      if (!released) ReleaseOn(target);
    }
    QApplication::processEvents();
    ASSERT_EQ(person.texts().size(), c.boxes);
    if (c.boxes) {
      EXPECT_EQ(person.texts().front(), "Please enter an integer between 3 and 1000.");
    }
    EXPECT_EQ(d.adds, 0);
    EXPECT_FALSE(add->isDown());
    EXPECT_EQ(w.isVisible(), c.open);
    if (c.open) {
      EXPECT_EQ(w.focusWidget(), field);
      // The person lets go and clicks Add again once the field holds a width (the desktop gives the dialog back its
      // activation when the box closes).
      w.activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
      QTest::keyClick(field, Qt::Key_Backspace);
      QTest::keyClick(field, Qt::Key_7);
      PressOn(add);
      ReleaseOn(add);
      EXPECT_EQ(d.adds, 1);
      EXPECT_EQ(d.width, 7);
      d.DestroyWindow();
    } else {
      EXPECT_EQ(d.endCode(), IDCANCEL);
    }
  }
}

// A field that refuses to be left for another window, under a person's mouse: the click into the other window shows
// one message, owned by the refusing dialog (a page's sheet), which has the activation back when it closes, with the
// focus in the field; the other window's button is not pressed. Once the field holds a good value the same click
// goes through.
TEST(DialogWindowTest, AFieldRefusedForAnotherWindowIsOneMessageOfItsOwnWindow) {
  struct LeaveDialog : DialogBase {
    int width = 5;
    LeaveDialog() {
      onNotify(IDC_WIDTH, Notify::killFocus, [this](const Notification&) { UpdateData(TRUE); });
    }
    void DoDataExchange(DataExchange* dx) override {
      DDX_Text(dx, IDC_WIDTH, width);
      DDV_MinMaxInt(dx, width, 3, 1000);
    }
  };
  for (const bool page : {false, true}) {
    SCOPED_TRACE(page ? "a page inside a sheet's window" : "a dialog window");
    LeaveDialog d;
    QWidget sheet;  // the window holding the page
    DialogWindow w(d, page ? &sheet : nullptr);
    if (page) {
      w.setWindowFlags(Qt::Widget);
      (new QVBoxLayout(&sheet))->addWidget(&w);
    }
    auto* field = w.add(IDC_WIDTH, new QLineEdit(&w));
    (new QVBoxLayout(&w))->addWidget(field);
    ASSERT_TRUE(d.Create(TargetHandle{}));
    QWidget* refusing = w.window();
    refusing->show();
    refusing->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(refusing));

    QWidget other;
    auto* layout = new QVBoxLayout(&other);
    auto* button = new QPushButton("Pick", &other);
    layout->addWidget(button);
    int picks = 0;
    QObject::connect(button, &QPushButton::clicked, [&picks] { ++picks; });
    other.move(refusing->frameGeometry().topRight() + QPoint(20, 0));
    other.show();
    refusing->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(refusing));

    d.GotoDlgCtrl(IDC_WIDTH);
    ASSERT_EQ(QApplication::focusWidget(), field);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, "2");

    PersonAtBoxes person;
    korvane::ui::testing::ClickInAnotherWindow(button, person);
    EXPECT_FALSE(QTest::qWaitFor([&] { return person.texts().size() > 1; }, 300)) << "the box came back";
    ASSERT_EQ(person.texts(), std::vector<std::string>{"Please enter an integer between 3 and 1000."});
    EXPECT_EQ(person.owners().front(), refusing);
    EXPECT_EQ(picks, 0);
    EXPECT_FALSE(button->isDown());
    EXPECT_TRUE(QTest::qWaitForWindowActive(refusing));
    EXPECT_EQ(QApplication::focusWidget(), field);

    // The person puts a width in and clicks again.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, "7");
    person.clear();
    korvane::ui::testing::ClickInAnotherWindow(button, person);
    EXPECT_TRUE(person.texts().empty());
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(d.width, 7);
    EXPECT_TRUE(other.isActiveWindow());
    d.DestroyWindow();
  }
}

// A move from a control of one dialog to a control of another (two pages side by side) is heard by the dialog left
// before the dialog entered, whichever of them was made first.
TEST(DialogWindowTest, AMoveBetweenTwoDialogsIsHeardByTheOneLeftFirst) {
  std::vector<std::string> heard;
  struct Logged : DialogBase {
    Logged(std::vector<std::string>& heard, std::string name) {
      onNotify(IDC_WIDTH, Notify::setFocus, [&heard, name](const Notification&) { heard.push_back("+" + name); });
      onNotify(IDC_WIDTH, Notify::killFocus, [&heard, name](const Notification&) { heard.push_back("-" + name); });
    }
  };
  Logged a(heard, "A"), b(heard, "B");
  QWidget top;
  auto* row = new QHBoxLayout(&top);
  DialogWindow windowB(b, &top);  // made first
  DialogWindow windowA(a, &top);
  for (DialogWindow* w : {&windowA, &windowB}) {
    w->setWindowFlags(Qt::Widget);
    (new QVBoxLayout(w))->addWidget(w->add(IDC_WIDTH, new QLineEdit(w)));
    row->addWidget(w);
    w->show();
  }
  top.show();
  top.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&top));
  QWidget* fieldA = windowA.control(IDC_WIDTH);
  QWidget* fieldB = windowB.control(IDC_WIDTH);
  PressOn(fieldA);
  ReleaseOn(fieldA);
  heard.clear();
  const struct {
    QWidget* to;
    std::vector<std::string> heard;
  } moves[] = {{fieldB, {"-A", "+B"}}, {fieldA, {"-B", "+A"}}};
  for (const auto& m : moves) {
    PressOn(m.to);
    ReleaseOn(m.to);
    EXPECT_EQ(heard, m.heard);
    heard.clear();
  }
}

}  // namespace

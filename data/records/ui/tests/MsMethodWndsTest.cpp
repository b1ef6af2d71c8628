/*
 * Runs the dialogs inside their Qt windows and checks that widgets and dialog logic stay in step
 * in both directions. A window is built around its dialog object first, and Create then fills it;
 * control ids link the two sides. Input arrives as Qt key and mouse events, widget clicks or edits
 * of a grid's model, and the outcome is read from the dialog, the method, the configuration or the
 * widgets. Calls to drain let queued work finish before the checks. Qt models count rows and
 * columns from 0, while the dialogs' grids, segments and events count from 1.
 */
#include "data/records/tests/RecordTestSupport.h"
#include "data/records/ui/MsMethodWnds.h"
#include "data/records/ui/QtPrintSurface.h"
#include "data/records/ui/VXGridWnd.h"
#include "data/records/ui/VXStorageWnds.h"
#include "data/records/ui/tests/MsMethodTestSupport.h"
#include "platform/ui/testing/ModalScript.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <gtest/gtest.h>

using namespace korvane::ui;
using Ed = MsMethodEditDlg;

namespace {

// Gives null when the id is unknown or the widget is of another type, so a test that uses the
// result directly depends on both being right.
template <class W>
W* Control(DialogWindow& window, int id) {
  return qobject_cast<W*>(window.control(id));
}

// Sends only the release of Enter, straight to the widget, without a press or keyboard focus. The
// settings fields take over their text on this event. sendEvent returns after delivery, so the
// event can live on the stack.
void ReleaseEnter(QWidget* w) {
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

// The editor in its shown window.
struct ShownEditor {
  // The window gets a size and is shown, and pending events are processed, so that the cells have
  // real positions before a test clicks on them. The check is an EXPECT because the ASSERT macros
  // cannot be used in a constructor.
  ShownEditor() {
    window.resize(700, 700);
    EXPECT_TRUE(editor.Create(TargetHandle{}));
    window.show();
    QApplication::processEvents();
  }
  ~ShownEditor() { editor.DestroyWindow(); }
  // The window holds on to the editor, so the editor is declared first: it is built before the
  // window and destroyed after it.
  Ed editor;
  MsMethodEditWnd window{editor};
};

// A new method starts as one segment of ten minutes, is titled Untitled and already carries the
// star.
TEST(MsMethodWndsTest, TheEditorWindowShowsTheMethodAndPrintsItToAPdf) {
  QTemporaryDir dir;
  Ed editor;
  MsMethodEditWnd window(editor);
  window.resize(700, 700);
  ASSERT_TRUE(editor.Create(TargetHandle{}));
  EXPECT_EQ(window.windowTitle(), "MS Method Editor - Untitled *");
  EXPECT_EQ(Control<QLineEdit>(window, Ed::IDC_RUNTIME)->text(), "00:10:00");
  EXPECT_EQ(Control<QLineEdit>(window, Ed::IDC_SEGMENTS)->text(), "1");
  EXPECT_TRUE(Control<QCheckBox>(window, Ed::IDC_RESET_CONTACTS)->isChecked());
  EXPECT_FALSE(Control<QPushButton>(window, Ed::IDC_VIEW_BIC)->isEnabled());

  // Enter in the segment count reads it; the rows follow.
  int fileDialogs = 0;
  // Replaces the file dialog with a counter. If Enter also pressed a button that asks for a file,
  // the count would no longer be 0.
  editor.m_fileDialog = [&](const Ed::FileRequest&) {
    ++fileDialogs;
    return std::string();
  };
  QLineEdit* segments = Control<QLineEdit>(window, Ed::IDC_SEGMENTS);
  segments->setText("3");
  QTest::keyClick(segments, Qt::Key_Return);  // reads the count and presses no button
  drain();
  EXPECT_EQ(editor.Method().GetNumSegments(), 3u);
  EXPECT_EQ(fileDialogs, 0);
  EXPECT_FALSE(editor.ended());
  auto* row = dynamic_cast<VXMsMethodGridWnd*>(window.control(Ed::IDC_SEGMENT_GRID));
  ASSERT_NE(row, nullptr);
  // The row has one column per segment, so column index 2 carries the label "# 3".
  EXPECT_EQ(row->model()->columnCount(), 3);
  EXPECT_EQ(row->model()->index(0, 2).data().toString(), "# 3");
  // Keys move through the segments: left from 1 wraps to the last.
  row->setFocus();
  QTest::keyClick(row, Qt::Key_Left);
  EXPECT_EQ(editor.CurrentSegment(), 3u);
  // Tab moves forward and wraps as well, here from segment 3 to segment 1.
  QTest::keyClick(row, Qt::Key_Tab);
  EXPECT_EQ(editor.CurrentSegment(), 1u);

  const std::string pdf = dir.filePath("method.pdf").toStdString();
  // Replaces the printer choice with a surface that writes to the given path, so that no print
  // dialog opens.
  editor.m_choosePrinter = [&]() -> std::unique_ptr<VXPrintSurface> {
    return QtPrintSurface::Choose("method", nullptr, pdf);
  };
  Control<QPushButton>(window, Ed::IDC_PRINT)->click();
  std::ifstream in(pdf, std::ios::binary);
  // The buffer starts as five zero bytes, so a missing or shorter file fails the comparison. A PDF
  // begins with the characters "%PDF-".
  std::string head(5, '\0');
  in.read(head.data(), 5);
  EXPECT_EQ(head, "%PDF-");
  editor.DestroyWindow();
}

// Takes the sub-dialogs in turn and moves at least one value between each window and its dialog.
TEST(MsMethodWndsTest, SubDialogWindowsCarryTheirControlsAndMoveValues) {
  CInstrumentConfig config;
  msmtest::FillSettingsConfig(config);
  recordtest::MessageRecorder messages;
  MsInstrumentSettingsDlg settings;
  settings.SetConfiguration(&config, "run1.bic");
  MsInstrumentSettingsWnd sw(settings);
  ASSERT_TRUE(settings.Create(TargetHandle{}));
  EXPECT_EQ(sw.windowTitle(), "Settings Dialog - [Originated From: run1.bic]");
  // Control 25122 edits parameter 6001. Its test value of 6.001 is shown with two decimals as
  // "6.00".
  QLineEdit* tip = Control<QLineEdit>(sw, 25122);
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->text(), "6.00");
  tip->setText("12.5");
  // Setting the text alone does not store it; the Enter release does, and it also adds the star to
  // the title.
  ReleaseEnter(tip);
  drain();
  double v = 0;
  ASSERT_TRUE(InstGetValue(config, 6001, v));
  EXPECT_EQ(v, 12.5);
  EXPECT_EQ(sw.windowTitle(), "Settings Dialog - [Originated From: run1.bic] *");
  settings.DestroyWindow();

  IOContactTable table = IOContactTable::Default();
  MsContactOutDlg contact;
  contact.SetContactTable(&table);
  contact.SetTitleText("ContactOut Settings for Segment #1");
  MsContactOutWnd cw(contact);
  ASSERT_TRUE(contact.Create(TargetHandle{}));
  EXPECT_EQ(cw.windowTitle(), "ContactOut Settings for Segment #1");
  // This is the first radio of the third contact row, which the default table leaves disabled.
  EXPECT_FALSE(cw.control(25357)->isEnabled());
  // Clicking the first radio of row 1 selects Open. The star appears at once, while the table is
  // read only after OK.
  Control<QAbstractButton>(cw, 25345)->click();
  EXPECT_EQ(cw.windowTitle(), "ContactOut Settings for Segment #1 *");
  Control<QPushButton>(cw, IDOK)->click();
  EXPECT_EQ(table.state[0], static_cast<uint32_t>(IO_CONTACT_OPEN));
  EXPECT_EQ(table.state[1], static_cast<uint32_t>(IO_CONTACT_IGNORE));

  MsMethodEvntSwitchDlg sdlg(MsMethodEvntSwitchDlg::kMass);
  MsMethodEvntSwitchWnd swin(sdlg);
  ASSERT_TRUE(sdlg.Create(TargetHandle{}));
  auto* grid = dynamic_cast<VXGridWnd*>(swin.control(MsMethodEvntSwitchDlg::IDC_GRID));
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->model()->rowCount(), 10);
  // Model column 1 is the dialog's grid column 2, the threshold, which is hidden here.
  EXPECT_TRUE(grid->isColumnHidden(1));
  EXPECT_EQ(grid->model()->headerData(2, Qt::Horizontal).toString(), "Tolerance(AMU)");
  // Writing to the model has to reach the dialog's own grid: model cell (0, 0) is grid cell (1,
  // 1).
  grid->model()->setData(grid->model()->index(0, 0), "321.5");
  EXPECT_EQ(sdlg.Grid().GetValue(1, 1), "321.5");
  // A release in the current row's header allows removing; the removal takes that row only.
  QHeaderView* header = grid->verticalHeader();
  // Section 1 is the second row, so removing it leaves the 321.5 in the first row for the mass
  // table checked below.
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(4, header->sectionViewportPosition(1) + 4));
  EXPECT_TRUE(swin.control(MsMethodEvntSwitchDlg::IDC_REMOVE_ROWS)->isEnabled());
  Control<QPushButton>(swin, MsMethodEvntSwitchDlg::IDC_REMOVE_ROWS)->click();
  EXPECT_EQ(sdlg.Grid().GetRowCount(), 9);
  EXPECT_EQ(grid->model()->rowCount(), 9);
  // Releasing the button over an ordinary cell, not a row header, disables Remove again.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(2, 0)).center());
  EXPECT_FALSE(swin.control(MsMethodEvntSwitchDlg::IDC_REMOVE_ROWS)->isEnabled());
  Control<QPushButton>(swin, MsMethodEvntSwitchDlg::IDC_OK)->click();
  // Nine rows remain, but only the first has a value other than zero, so the mass table gets one
  // entry.
  ASSERT_EQ(sdlg.GetMassTable().count(), 1u);
  EXPECT_EQ(sdlg.GetMassTable().mass[0], 321.5);

  MsMethodEvntTypeDlg tdlg;
  // Bit 24 of the mask is the one that checks the first tag box.
  tdlg.SetEventMask(0x01000001u);
  MsMethodEvntTypeWnd twin(tdlg);
  ASSERT_TRUE(tdlg.Create(TargetHandle{}));
  EXPECT_TRUE(Control<QCheckBox>(twin, MsMethodEvntTypeDlg::IDC_TAG1)->isChecked());
  EXPECT_EQ(Control<QCheckBox>(twin, MsMethodEvntTypeDlg::IDC_CID)->text(), "In-source &CID");

  MassPairTableDlg pairs;
  MassPairTableWnd pwin(pairs);
  ASSERT_TRUE(pairs.Create(TargetHandle{}));
  auto* pairGrid = pwin.findChild<VXGridWnd*>();
  ASSERT_NE(pairGrid, nullptr);
  // Model columns 1 and 2 are the mass pair's columns 2 and 3. The pair 1000.5 and 999 then gives
  // 1000.5 in the fifth column.
  pairGrid->model()->setData(pairGrid->model()->index(0, 1), "1000.5");
  pairGrid->model()->setData(pairGrid->model()->index(0, 2), "999");
  Control<QPushButton>(pwin, MassPairTableDlg::IDC_CALCULATE)->click();
  EXPECT_EQ(pairGrid->model()->index(0, 4).data().toString(), "1000.5");

  const std::vector<_MsMethodErrorTable> refs{{2, 0}};
  MsMethodEditErrorDlg edlg;
  edlg.SetMessageText("Referenced");
  edlg.SetReferences(1, refs.data());
  MsMethodEditErrorWnd ewin(edlg);
  ASSERT_TRUE(edlg.Create(TargetHandle{}));
  EXPECT_EQ(Control<QLabel>(ewin, MsMethodEditErrorDlg::IDC_TEXT)->text(), "Referenced");
  // The error dialog's cancel button is labelled Close.
  EXPECT_EQ(Control<QPushButton>(ewin, IDCANCEL)->text(), "Close");
}

// Every window carries the controls its dialog addresses, under the dialog's ids, of the right kind and text.
enum class Kind { Edit, Button, Check, Radio, Combo, Label, Grid, List, Spin };

// One expected control: the id it must be found under, the sort of widget it must be and, where it
// matters, its caption.
struct ControlCase {
  int id;
  Kind kind;
  const char* text;  // nullptr: not checked
};

// Returns void because the ASSERT macros need that. A failed ASSERT leaves this helper and skips
// the rest of the list, but the calling test goes on with its next window.
void ExpectControls(DialogWindow& window, const char* name, std::initializer_list<ControlCase> cases) {
  for (const ControlCase& c : cases) {
    // Adds the window name and control id to a failure message, since these checks share the same
    // few lines.
    SCOPED_TRACE(std::string(name) + " " + std::to_string(c.id));
    QWidget* w = window.control(c.id);
    ASSERT_NE(w, nullptr);
    QString text;
    switch (c.kind) {
      case Kind::Edit:
        EXPECT_NE(qobject_cast<QLineEdit*>(w), nullptr);
        break;
      case Kind::Button:
        EXPECT_NE(qobject_cast<QPushButton*>(w), nullptr);
        break;
      case Kind::Check:
        EXPECT_NE(qobject_cast<QCheckBox*>(w), nullptr);
        break;
      case Kind::Radio:
        EXPECT_NE(qobject_cast<QRadioButton*>(w), nullptr);
        break;
      case Kind::Combo:
        EXPECT_NE(qobject_cast<QComboBox*>(w), nullptr);
        break;
      case Kind::Label:
        // An ASSERT here, because the label is dereferenced on the next line.
        ASSERT_NE(qobject_cast<QLabel*>(w), nullptr);
        text = qobject_cast<QLabel*>(w)->text();
        break;
      case Kind::Grid:
        EXPECT_NE(dynamic_cast<VXGridWnd*>(w), nullptr);
        break;
      case Kind::List:
        // The list may be any Qt item view, as its exact class does not matter to the dialog.
        EXPECT_NE(qobject_cast<QAbstractItemView*>(w), nullptr);
        break;
      case Kind::Spin:
        // This holds for any widget, so for a spin control the test amounts to its presence under
        // the id.
        EXPECT_TRUE(w->isWidgetType());
        break;
    }
    // Push buttons, check boxes and radio buttons share this base class, so their captions are
    // read in one place. Edits, grids, combos, lists and spins leave the text empty, and their
    // cases pass nullptr.
    if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
    if (c.text) {
      EXPECT_EQ(text.toStdString(), c.text);
    }
  }
}

// Guards the ids: the dialogs find their controls by number, so a window that lacks one or uses
// another widget type would break the link. Captions are compared with their ampersands, which
// mark the keyboard shortcut.
TEST(MsMethodWndsTest, EveryWindowCarriesItsControlsUnderTheirIds) {
  using K = Kind;
  Ed editor;
  MsMethodEditWnd ew(editor);
  ASSERT_TRUE(editor.Create(TargetHandle{}));
  ExpectControls(ew, "editor",
                 {{25124, K::Edit, nullptr},
                  {25126, K::Edit, nullptr},
                  {25128, K::Spin, nullptr},
                  {25145, K::Edit, nullptr},
                  {25147, K::Edit, nullptr},
                  {25149, K::Spin, nullptr},
                  {25198, K::Grid, nullptr},
                  {25199, K::Grid, nullptr},
                  {25343, K::Check, "Contact Out"},
                  {25344, K::Button, "Set ..."},
                  {25355, K::Check, "Set all Contact Outs to Open at end"},
                  {25163, K::Check, "Data Acquisition"},
                  {25165, K::Check, "Contact Out"},
                  {25328, K::Button, "Set ..."},
                  {25167, K::Radio, "Repeat"},
                  {25169, K::Radio, "Only Once"},
                  {25161, K::Check, "Instrument Setting"},
                  {25153, K::Button, "Import BIC File"},
                  {25116, K::Button, "View/Edit Settings"},
                  {25295, K::Button, "Export BIC File"},
                  {25173, K::Button, "Set ..."},
                  {25170, K::Radio, "Always Go To"},
                  {25171, K::Radio, "Conditional"},
                  {25114, K::Combo, nullptr},
                  {25115, K::Combo, nullptr},
                  {25159, K::Button, "Condition ..."},
                  {25118, K::Combo, nullptr},
                  {25119, K::Combo, nullptr},
                  {25121, K::Combo, nullptr},
                  {25123, K::Combo, nullptr},
                  {25130, K::Button, "Save"},
                  {25306, K::Button, "Save As ..."},
                  {25376, K::Button, "Print ..."},
                  {25132, K::Button, "Close"}});
  // The digit 9 in a Qt input mask demands a digit, so both time fields keep the form of two
  // digits, colon, two digits, colon, two digits.
  EXPECT_EQ(Control<QLineEdit>(ew, 25124)->inputMask(), "99:99:99");
  EXPECT_EQ(Control<QLineEdit>(ew, 25145)->inputMask(), "99:99:99");
  editor.DestroyWindow();

  CInstrumentConfig config;
  // The settings window is opened on a full configuration, so that its fields have parameters
  // behind them.
  msmtest::FillSettingsConfig(config);
  MsInstrumentSettingsDlg settings;
  settings.SetConfiguration(&config, "run1.bic");
  MsInstrumentSettingsWnd sw(settings);
  ASSERT_TRUE(settings.Create(TargetHandle{}));
  for (int id : {25122, 25125, 25127, 25129, 25131, 25133, 25135, 25137, 25139, 25142,
                 25144, 25146, 25148, 25150, 25152, 25154, 25160, 25162, 25164, 25166})
    ExpectControls(sw, "settings", {{id, K::Edit, nullptr}});
  ExpectControls(sw, "settings",
                 {{25296, K::Check, "Acc&umulate spectra"},
                  {25297, K::Check, "Centr&oid spectra"},
                  {25308, K::Radio, "&Positive"},
                  {25309, K::Radio, "&Negative"},
                  {25298, K::Button, "Inst Peak &Detection"},
                  {25168, K::Button, "&Save to MSM"},
                  {IDCANCEL, K::Button, "Cancel"}});
  settings.DestroyWindow();

  IOContactTable table = IOContactTable::Default();
  MsContactOutDlg contact;
  contact.SetContactTable(&table);
  MsContactOutWnd cw(contact);
  ASSERT_TRUE(contact.Create(TargetHandle{}));
  // The rows' first ids are six apart and each row uses three, for example 25351 to 25353. The
  // error window below uses 25353 for its label, so an id is unique only within its window.
  for (int first : {25345, 25351, 25357, 25363, 25369, 25375})
    for (int c = 0; c < 3; ++c) ExpectControls(cw, "contact", {{first + c, K::Radio, nullptr}});
  ExpectControls(cw, "contact", {{IDOK, K::Button, "OK"}, {IDCANCEL, K::Button, "Cancel"}});

  MsMethodEvntSwitchDlg sdlg(MsMethodEvntSwitchDlg::kMass);
  MsMethodEvntSwitchWnd swin(sdlg);
  ASSERT_TRUE(sdlg.Create(TargetHandle{}));
  ExpectControls(swin, "switch",
                 {{25178, K::Radio, "Contact in"},
                  {25180, K::Combo, nullptr},
                  {25181, K::Radio, "TIC"},
                  {25184, K::Edit, nullptr},
                  {25307, K::Label, "count"},
                  {25182, K::Radio, "BPI"},
                  {25187, K::Edit, nullptr},
                  {25186, K::Label, "count"},
                  {25183, K::Radio, "Mass"},
                  {25374, K::Button, "Inst Peak Detection"},
                  {25175, K::Spin, nullptr},
                  {25176, K::Spin, nullptr},
                  {25200, K::Grid, nullptr},
                  {25185, K::Button, "OK"},
                  {IDCANCEL, K::Button, "Cancel"}});
  // The combo offers three contact inputs.
  EXPECT_EQ(Control<QComboBox>(swin, 25180)->count(), 3);

  MsMethodEvntTypeDlg tdlg;
  MsMethodEvntTypeWnd twin(tdlg);
  ASSERT_TRUE(tdlg.Create(TargetHandle{}));
  ExpectControls(twin, "tags",
                 {{25196, K::Check, "&Negative polarity"},
                  {25197, K::Check, "In-source &CID"},
                  {IDOK, K::Button, "OK"},
                  {IDCANCEL, K::Button, "Cancel"}});
  // The tag boxes have the ids 25188 to 25195. The caption is a temporary string, and its c_str
  // pointer stays valid because the temporary lives until the call to ExpectControls has returned.
  for (int k = 1; k <= 8; ++k)
    ExpectControls(twin, "tags", {{25187 + k, K::Check, ("Event Tag " + std::to_string(k)).c_str()}});

  MassPairTableDlg pairs;
  MassPairTableWnd pwin(pairs);
  ASSERT_TRUE(pairs.Create(TargetHandle{}));
  ExpectControls(pwin, "pairs", {{25299, K::Button, "Clear"}, {25300, K::Button, "Calculate"}});

  MsMethodEditErrorDlg edlg;
  MsMethodEditErrorWnd ewin(edlg);
  // No message or references are set, so the list and label have to exist even when there is
  // nothing to show.
  ASSERT_TRUE(edlg.Create(TargetHandle{}));
  ExpectControls(ewin, "error", {{25350, K::List, nullptr}, {25353, K::Label, nullptr}});

  VXStoragePropDlg pdlg;
  VXStoragePropWnd pw(pdlg);
  ASSERT_TRUE(pdlg.Create(TargetHandle{}));
  for (int id : {25101, 25102, 25104, 25106, 25100, 25108, 25109, 25110})
    ExpectControls(pw, "property", {{id, K::Edit, nullptr}});
  ExpectControls(pw, "property", {{IDOK, K::Button, "OK"}, {IDCANCEL, K::Button, "Cancel"}});

  VXStorageCvtDlg cdlg;
  VXStorageCvtWnd cvw(cdlg);
  ASSERT_TRUE(cdlg.Create(TargetHandle{}));
  ExpectControls(cvw, "convert",
                 {{25107, K::Label, nullptr},
                  {IDOK, K::Button, "OK"},
                  {25105, K::Button, "Set &Property"},
                  {IDCANCEL, K::Button, "Cancel"}});
}

// Dragging the current segment's cell edge sets its duration as its share of the row; the later segment moves.
// A click on a cell of the segment row makes that segment current: its event count and its events show; a click on
// the event row makes that event current.
TEST(MsMethodWndsTest, AClickOnASegmentOrEventCellMakesItCurrent) {
  // The window has to be shown, because the clicks are aimed at the cells' positions on screen.
  ShownEditor shown;
  Ed& editor = shown.editor;
  MsMethodEditWnd& window = shown.window;
  // Types as a user would: selecting the old text first makes the keys replace it, and Enter makes
  // the editor read the field.
  const auto enter = [](QLineEdit* field, const char* text) {
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
    drain();
  };
  QLineEdit* segments = Control<QLineEdit>(window, Ed::IDC_SEGMENTS);
  QLineEdit* events = Control<QLineEdit>(window, Ed::IDC_EVENTS);
  enter(segments, "2");
  auto* segmentRow = dynamic_cast<VXMsMethodGridWnd*>(window.control(Ed::IDC_SEGMENT_GRID));
  auto* eventRow = dynamic_cast<VXMsMethodGridWnd*>(window.control(Ed::IDC_EVENT_GRID));
  ASSERT_NE(segmentRow, nullptr);
  ASSERT_NE(eventRow, nullptr);
  // Segment 2, reached by key, gets three events.
  segmentRow->setFocus();
  QTest::keyClick(segmentRow, Qt::Key_Tab);
  ASSERT_EQ(editor.CurrentSegment(), 2u);
  enter(events, "3");
  ASSERT_EQ(eventRow->model()->columnCount(), 3);

  // Clicks the middle of a cell, well away from its edges, where a press would start a drag. The
  // position is relative to the viewport, so the event goes there and not to the table.
  const auto click = [](QTableView* row, int column) {
    QTest::mouseClick(row->viewport(), Qt::LeftButton, {}, row->visualRect(row->model()->index(0, column)).center());
    drain();
  };
  click(segmentRow, 0);
  EXPECT_EQ(editor.CurrentSegment(), 1u);
  // Segment 1 still has its single event, so both the count field and the event row have to
  // shrink.
  EXPECT_EQ(events->text(), "1");
  EXPECT_EQ(eventRow->model()->columnCount(), 1);
  click(segmentRow, 1);
  EXPECT_EQ(editor.CurrentSegment(), 2u);
  // Coming back to segment 2 brings back its three events, so the count is kept per segment and
  // not lost when another is shown.
  EXPECT_EQ(events->text(), "3");
  EXPECT_EQ(eventRow->model()->columnCount(), 3);
  click(eventRow, 2);
  // Column index 2 is event 3, as events count from 1.
  EXPECT_EQ(editor.CurrentEvent(), 3u);
  click(eventRow, 0);
  EXPECT_EQ(editor.CurrentEvent(), 1u);
}

// The contact input chosen in the Condition dialog becomes the event's branch input, and the dialog opened again
// shows it chosen.
TEST(MsMethodWndsTest, TheContactInputChosenInTheConditionDialogIsTheEventsInput) {
  ShownEditor shown;
  Ed& editor = shown.editor;
  MsMethodEditWnd& window = shown.window;
  // Clicks six pixels from the left edge because a Qt radio button reacts on its mark and caption,
  // not on empty space to the right, where the middle of a wide one may fall.
  const auto clickOn = [&](int id) {
    QWidget* w = window.control(id);
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2));
    drain();
  };
  // Choosing Conditional gives the event a contact switch on input 22 before the Condition dialog
  // has been opened.
  clickOn(Ed::IDC_CONDITIONAL);
  const VXMsEvent* ev = editor.Method().GetCurrentEvent();
  ASSERT_NE(ev, nullptr);
  ASSERT_EQ(ev->GetEventSwitchMode(), static_cast<uint32_t>(EVENT_SWITCH_CONTACT));
  ASSERT_EQ(ev->GetContactIn(), 22u);

  using Sw = MsMethodEvntSwitchDlg;
  // The number of Down presses is also the expected list index, and the input is 22 plus that
  // index: two presses select input 24.
  struct Case {
    int downs;
    UBHID input;
  };
  // The order makes each case a real change: from the initial 22 to 24, then to 23 and back to 22.
  const Case cases[] = {{2, 24}, {1, 23}, {0, 22}};
  for (const Case& c : cases) {
    // The script is registered before the click because the click that opens a modal dialog comes
    // back only after the dialog has closed.
    korvane::ui::testing::OnModal<DialogWindow>([&c](DialogWindow& dialog) {
      auto* list = Control<QComboBox>(dialog, Sw::IDC_CONTACT_LIST);
      // Home puts the selection on the first entry whatever the previous case left, so the number
      // of Down presses fixes the index.
      QTest::keyClick(list, Qt::Key_Home);
      for (int i = 0; i < c.downs; ++i) QTest::keyClick(list, Qt::Key_Down);
      QTest::mouseClick(dialog.control(Sw::IDC_OK), Qt::LeftButton);
    });
    clickOn(Ed::IDC_CONDITION);
    EXPECT_EQ(ev->GetContactIn(), c.input) << c.downs;
    EXPECT_EQ(ev->GetEventSwitchMode(), static_cast<uint32_t>(EVENT_SWITCH_CONTACT));

    // Starts at -1, which is no expected index, so the check fails if the script never runs.
    int shown = -1;
    korvane::ui::testing::OnModal<DialogWindow>([&shown](DialogWindow& dialog) {
      shown = Control<QComboBox>(dialog, Sw::IDC_CONTACT_LIST)->currentIndex();
      // The second opening only looks at the selection and leaves by Cancel, so it stores nothing.
      QTest::mouseClick(dialog.control(IDCANCEL), Qt::LeftButton);
    });
    clickOn(Ed::IDC_CONDITION);
    EXPECT_EQ(shown, c.downs);
  }
}

TEST(MsMethodWndsTest, DraggingASegmentCellEdgeSetsTheDuration) {
  Ed editor;
  MsMethodEditWnd window(editor);
  window.resize(700, 700);
  ASSERT_TRUE(editor.Create(TargetHandle{}));
  QLineEdit* segments = Control<QLineEdit>(window, Ed::IDC_SEGMENTS);
  segments->setText("2");
  QTest::keyClick(segments, Qt::Key_Return);
  drain();
  ASSERT_EQ(editor.Method().GetNumSegments(), 2u);
  window.show();
  QApplication::processEvents();
  auto* row = dynamic_cast<VXMsMethodGridWnd*>(window.control(Ed::IDC_SEGMENT_GRID));
  ASSERT_NE(row, nullptr);
  // The viewport width is read once before the drags and serves as the full length of the time
  // scale below.
  const int client = row->viewport()->width();
  // Presses on the right edge of a column, moves by dx and releases. The events are built by hand
  // to control the exact position and the buttons held.
  const auto drag = [&](int column, int dx) {
    const int edge = row->columnViewportPosition(column) + row->columnWidth(column);
    const auto send = [&](QEvent::Type type, int x, Qt::MouseButtons buttons) {
      QMouseEvent e(type, QPointF(x, 5), row->viewport()->mapToGlobal(QPointF(x, 5)), Qt::LeftButton, buttons,
                    Qt::NoModifier);
      QApplication::sendEvent(row->viewport(), &e);
    };
    send(QEvent::MouseButtonPress, edge, Qt::LeftButton);
    send(QEvent::MouseMove, edge + dx, Qt::LeftButton);
    // On release the held buttons are none, since Qt reports the state after the event.
    send(QEvent::MouseButtonRelease, edge + dx, Qt::NoButton);
  };
  float total = 0;
  editor.Method().GetTotalTime(total);
  // Two segments of ten minutes each make the 20 minutes that the row stands for.
  ASSERT_FLOAT_EQ(total, 20.0f);
  // The second segment is not the current one: its width changes, no duration does.
  const int second = row->columnWidth(1);
  drag(1, -10);
  EXPECT_EQ(row->columnWidth(1), second - 10);
  EXPECT_FLOAT_EQ(editor.Method().GetSegmentAt(1)->GetDuration(), 10.0f);
  EXPECT_EQ(editor.CurrentSegment(), 1u);  // a drag selects nothing

  const int width = row->columnWidth(0) + 40;
  drag(0, 40);
  EXPECT_EQ(row->columnWidth(0), width);
  // The duration is the cell's share of the row, which is the viewport width less 2 pixels. With a
  // viewport of 402 and a cell of 240, that is 240 / 400 * 20 = 12 minutes. The casts prevent an
  // integer division, which would give 0.
  const float minutes = static_cast<float>(width) / static_cast<float>(client - 2) * 20.0f;
  EXPECT_FLOAT_EQ(editor.Method().GetSegmentAt(0)->GetDuration(), minutes);
  // The second segment starts where the first one ends, so its start time equals the new duration.
  EXPECT_FLOAT_EQ(editor.Method().GetSegmentAt(1)->GetRetTime(), minutes);
  EXPECT_TRUE(editor.IsModified());
  editor.DestroyWindow();
}

}  // namespace

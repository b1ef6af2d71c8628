#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <gtest/gtest.h>

#include "platform/ui/core/MessageBox.h"
#include "platform/ui/testing/ScriptedBoxes.h"
#include "platform/vba/MacroRuntime.h"
#include "platform/vba/ui/MacroEditor.h"
#include "platform/vba/ui/MacrosWindow.h"

namespace {

using korvane::ui::testing::ScriptedBoxes;
using korvane::vba::MacroEditor;
using korvane::vba::MacroRuntime;
using korvane::vba::MacrosWindow;

class EditorTest : public ::testing::Test {
 protected:
  EditorTest() {
    rt.SetProjectName("KorvaneProject");
    rt.AddModule("Macros", "Sub First()\nEnd Sub\n\nSub Second()\n\t' Says hello\nDim a\na = 1\nEnd Sub\n");
    rt.AddModule("Broken", "Sub Bad()\nIf\nEnd Sub\n");
    hooks.run = [this](const std::string& name) {
      runs.push_back(name);
      const size_t dot = name.find('.');
      return rt.Run(name.substr(0, dot), name.substr(dot + 1));
    };
    hooks.save = [this] { ++saves; };
  }
  MacroRuntime rt;
  MacroEditor::Hooks hooks;
  std::vector<std::string> runs;
  int saves = 0;
};

TEST_F(EditorTest, CheckListsErrorsAndRunTakesTheSubAtTheCursor) {
  MacroEditor editor(rt, hooks);
  EXPECT_EQ(editor.windowTitle(), "Macro Editor - KorvaneProject");
  ASSERT_EQ(editor.moduleList()->count(), 2);
  const std::vector<std::string> errors = editor.Check();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("Broken: line 2, column ", 0), 0u) << errors[0];
  // A double click on the error shows its module at its line.
  emit editor.errorList()->itemDoubleClicked(editor.errorList()->item(0));
  EXPECT_EQ(editor.currentModule(), 1);
  EXPECT_EQ(editor.editor(1)->textCursor().blockNumber(), 1);

  // F5 on line 6 runs Second; on line 1 First.
  editor.GoTo("Macros", 6);
  EXPECT_EQ(editor.RunAtCursor(), S_OK);
  editor.GoTo("Macros", 1);
  EXPECT_EQ(editor.RunAtCursor(), S_OK);
  EXPECT_EQ(runs, (std::vector<std::string>{"Macros.Second", "Macros.First"}));
  EXPECT_EQ(editor.position()->text(), "Ln 1, Col 12");
  // A run-time error selects its line.
  editor.editor(0)->setPlainText("Sub Third()\nDim a\na = 1 / 0\nEnd Sub\n");
  EXPECT_EQ(rt.ModuleText(0), "Sub Third()\nDim a\na = 1 / 0\nEnd Sub\n");
  editor.GoTo("Macros", 1);
  EXPECT_EQ(editor.RunAtCursor(), DISP_E_EXCEPTION);
  EXPECT_EQ(editor.editor(0)->textCursor().blockNumber(), 2);
  editor.Save();
  EXPECT_EQ(saves, 1);
}

TEST_F(EditorTest, DebugPrintWritesToTheEditorsOutputWhileItExists) {
  std::string elsewhere;
  {
    MacroEditor editor(rt, hooks);
    editor.editor(0)->setPlainText("Sub Third()\nDebug.Print \"a\"; 1\nDebug.Print \"b\";\nDebug.Print 2.5\nEnd Sub\n");
    editor.GoTo("Macros", 1);
    EXPECT_EQ(editor.RunAtCursor(), S_OK);
    EXPECT_EQ(editor.output()->toPlainText().toStdString(), "a 1 \nb 2.5 \n");
  }
  // Without the editor the runtime's own output (standard error unless set) takes it.
  rt.SetDebugOutput([&](const std::string& text) { elsewhere += text; });
  EXPECT_EQ(rt.Run("Macros", "Third"), S_OK);
  EXPECT_EQ(elsewhere, "a 1 \r\nb 2.5 \r\n");
}

TEST_F(EditorTest, ModulesAreAddedRenamedAndRemovedByTheirRules) {
  MacroEditor editor(rt, hooks);
  EXPECT_FALSE(editor.AddModule("macros"));  // taken, ignoring case
  EXPECT_FALSE(editor.AddModule("1x"));
  EXPECT_TRUE(editor.AddModule("Tools"));
  EXPECT_EQ(editor.moduleList()->count(), 3);
  EXPECT_FALSE(editor.RenameModule(2, "BROKEN"));
  EXPECT_TRUE(editor.RenameModule(2, "More"));
  EXPECT_EQ(rt.ModuleName(2), "More");
  EXPECT_TRUE(editor.RemoveModule(1));
  EXPECT_EQ(editor.moduleList()->count(), 2);
  EXPECT_EQ(rt.ModuleName(1), "More");
}

TEST_F(EditorTest, RecordedLinesAppearInTheReadOnlyModule) {
  MacroEditor editor(rt, hooks);
  rt.SetRecordListener([&](size_t m, std::string_view line) { editor.OnRecordedLine(m, line); });
  ASSERT_EQ(rt.BeginRecording("Macros", "Rec"), S_OK);
  editor.Reload();
  editor.SetRecording(rt.RecordingModule());
  EXPECT_TRUE(editor.editor(0)->isReadOnly());
  EXPECT_FALSE(editor.editor(1)->isReadOnly());
  for (int i = 0; i < 3; ++i) ASSERT_EQ(rt.RecordLine("\tApplication.Ping \xB5"), S_OK);
  // The editor shows exactly the module's text.
  EXPECT_EQ(editor.editor(0)->toPlainText().toStdString(), rt.ModuleText(0));
  EXPECT_NE(rt.ModuleText(0).find("Sub Rec()\n\tApplication.Ping \xC2\xB5\n"), std::string::npos);
  rt.StopRecording();
  editor.SetRecording(-1);
  EXPECT_FALSE(editor.editor(0)->isReadOnly());
}

TEST_F(EditorTest, MacrosDialogListsPublicSubsWithTheirDescriptionsAndDeletes) {
  rt.AddModule("Other", "Private Sub Hidden()\nEnd Sub\nSub Shown()\nEnd Sub\n");
  MacrosWindow::Hooks h;
  std::vector<std::string> ran;
  h.run = [&](const std::string& name) {
    ran.push_back(name);
    return S_OK;
  };
  MacrosWindow window(rt, h, "Other");
  ASSERT_EQ(window.list()->count(), 4);  // Private Subs are not listed
  EXPECT_EQ(window.list()->item(3)->text(), "Other.Shown");
  EXPECT_EQ(window.selected(), "Other.Shown");
  window.list()->setCurrentRow(1);
  EXPECT_EQ(window.description()->text(), "Says hello");
  window.Run();
  EXPECT_EQ(ran, std::vector<std::string>{"Macros.Second"});
  {
    ScriptedBoxes boxes;
    boxes.expect("Delete macro Macros.Second?", korvane::ui::IDNO);
    EXPECT_FALSE(window.Delete());
  }
  {
    ScriptedBoxes boxes;
    boxes.expect("Delete macro Macros.Second?", korvane::ui::IDYES);
    EXPECT_TRUE(window.Delete());
  }
  EXPECT_EQ(rt.ModuleText(0), "Sub First()\nEnd Sub\n");
  EXPECT_EQ(window.list()->count(), 3);
  EXPECT_EQ(window.selected(), "Macros.First");
}

}  // namespace

// Dialogs without a window system: the logic, control ids, data exchange, owner messages and end codes. A window
// host (the Qt dialog window) attaches to show it; without one the dialog runs headless on `MemoryControls`.
#pragma once

#include "platform/ui/core/Commands.h"
#include "platform/ui/core/Controls.h"
#include "platform/ui/core/Messages.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace korvane::ui {

inline constexpr int IDHELP = 9;

class DataExchange;
class DialogBase;

// What a control reports to its dialog.
enum class Notify {
  clicked,        // button, check, radio, or a click in a report list (item: the row under the mouse, -1 for none)
  doubleClicked,  // list item (item set) or button
  changed,        // edit text changed
  setFocus,
  killFocus,
  selChange,    // combo, list box, report-list selection or focus changed
  headerClick,  // report-list column header (column set)
  key,          // report-list key (key set)
  deltaPos,     // spin arrow (delta set); set `handled` to suppress the spin's own change
  scroll        // slider moved (pos in `item`)
};

struct Notification {
  int id = 0;
  Notify code = Notify::clicked;
  int item = -1;
  int column = -1;
  int delta = 0;
  int key = 0;
  mutable bool handled = false;
};

struct ScreenPoint {
  int x = 0, y = 0;
};

// The window side of a dialog.
class DialogHost {
 public:
  virtual ~DialogHost() = default;
  // Shows the dialog modally: runs OnInitDialog, then events until EndDialog; returns the end code.
  virtual int runModal(DialogBase& dialog) = 0;
  // Shows the dialog modelessly; runs OnInitDialog. False when the window cannot be made.
  virtual bool createModeless(DialogBase& dialog) = 0;
  // Ends a modal run (or hides a modeless dialog) with the code.
  virtual void end(DialogBase& dialog, int code) = 0;
  virtual void destroyWindow(DialogBase& dialog) = 0;
  virtual bool hasWindow() const = 0;
  virtual void setVisible(bool visible) = 0;
  virtual bool isVisible() const = 0;
  // Out of sight while a dialog opened from it shows (true), then back at its place (false); a modal run of its
  // own goes on meanwhile.
  virtual void setAside(bool aside) = 0;
  // Centres on the owner window when there is one and `onOwner` is set, else on the screen.
  virtual void centerWindow(bool onOwner) = 0;
  virtual ScreenPoint position() const = 0;
  virtual void move(int x, int y) = 0;
  virtual ScreenPoint screenSize() const = 0;
  virtual void setTitle(std::string_view title) = 0;
  virtual Controls& controls() = 0;
};

// A dialog's logic. Derive, register control notifications with `onNotify`, exchange data in DoDataExchange.
class DialogBase : public CmdTarget {
 public:
  explicit DialogBase(UINT templateId = 0);
  ~DialogBase() override;

  UINT templateId() const { return templateId_; }

  // Modal run; returns the end code (IDOK, IDCANCEL or what EndDialog gave). Headless: OnInitDialog, then the
  // headless script, then the end code (IDCANCEL when the script did not end the dialog).
  int DoModal();
  // Modeless run with an owner that receives its messages.
  bool Create(TargetHandle owner);
  void EndDialog(int code);
  bool ended() const { return ended_; }
  int endCode() const { return endCode_; }
  void DestroyWindow();
  bool hasWindow() const;

  virtual BOOL OnInitDialog();  // UpdateData(FALSE); TRUE
  virtual void OnOK();          // UpdateData(TRUE), then EndDialog(IDOK) when it succeeded
  virtual void OnCancel();      // EndDialog(IDCANCEL)
  // F1 and the Help button. A dialog that adds no help of its own gets the framework's: the program's help at the
  // dialog's topic (kHelpTopicBase plus its template id). The program says where that goes; until it does, nothing
  // opens.
  virtual void OnHelp() { DefaultHelp(); }
  static constexpr UINT kHelpTopicBase = 0x20000;
  static void SetDefaultHelp(std::function<void(UINT topic)> show);
  void DefaultHelp() const;
  virtual void DoDataExchange(DataExchange* dx) {}
  // Saves (TRUE) or loads (FALSE) the members through DoDataExchange. A failed check shows its text, focuses the
  // control and makes this FALSE; members saved before the failure keep their new values.
  BOOL UpdateData(BOOL saveAndValidate = TRUE);
  // False while the dialog has no controls to exchange with (a sheet page not yet shown): loads then only keep the
  // members and saves succeed without reading.
  virtual bool controlsExist() const { return true; }

  // The owner: messages go there; also centring and the hidden parent dialog.
  void setOwner(TargetHandle owner) { owner_ = owner; }
  TargetHandle owner() const { return owner_; }
  LRESULT sendToOwner(UINT id, WPARAM wParam = 0, LPARAM lParam = 0);
  bool postToOwner(UINT id, WPARAM wParam = 0, LPARAM lParam = 0);
  // A parent dialog hidden while this one is shown, and shown again after.
  void hideWhileShown(DialogBase* parentDialog) { hiddenParent_ = parentDialog; }

  // Window side.
  void attachHost(DialogHost* host) { host_ = host; }
  DialogHost* host() const { return host_; }
  Controls& controls();
  // The headless controls (also in use whenever no host is attached).
  MemoryControls& memoryControls() { return memory_; }
  void setHeadlessScript(std::function<void(DialogBase&)> script) { script_ = std::move(script); }

  void setTitle(std::string_view title);
  void ShowWindow(bool visible);
  bool IsWindowVisible() const;
  void CenterWindow(bool onOwner = true);
  ScreenPoint position() const;
  // Moves to (x, y) only when both lie above 0 and below the screen size; false (nothing moved) otherwise.
  bool RestorePosition(int x, int y);

  // Controls by id.
  std::string GetDlgItemText(int id) const;
  void SetDlgItemText(int id, std::string_view text);
  void EnableControl(int id, bool on = true);
  void ShowControl(int id, bool on = true);
  void GotoDlgCtrl(int id);
  int IsDlgButtonChecked(int id) const;
  void CheckDlgButton(int id, int check);
  // Checks `id` and clears the other buttons of first..last.
  void CheckRadioButton(int first, int last, int id);
  // The checked button of first..last, or 0.
  int GetCheckedRadioButton(int first, int last) const;

  // Control notifications. IDOK, IDCANCEL and IDHELP clicks default to OnOK, OnCancel and OnHelp.
  using NotifyHandler = std::function<void(const Notification&)>;
  void onNotify(int id, Notify code, NotifyHandler handler);
  // Delivers a notification from a control (the window side or a test). True when a handler took it.
  bool notify(const Notification& n);
  bool notify(int id, Notify code) { return notify(Notification{id, code}); }

 private:
  void SetAside(bool aside);
  UINT templateId_;
  DialogHost* host_ = nullptr;
  MemoryControls memory_;
  TargetHandle owner_;
  DialogBase* hiddenParent_ = nullptr;
  std::function<void(DialogBase&)> script_;
  bool ended_ = false;
  int endCode_ = 0;
  bool headlessVisible_ = false;
  ScreenPoint headlessPos_;
  struct NotifyKey {
    int id;
    Notify code;
    bool operator<(const NotifyKey& o) const { return id != o.id ? id < o.id : code < o.code; }
  };
  std::map<NotifyKey, NotifyHandler> notifyHandlers_;
};

}  // namespace korvane::ui

// Property sheets: pages in order, each a dialog whose window is made the first time it is shown. A page never
// shown keeps its loaded values and saves successfully; leaving a page validates it and a failed leave keeps it.
#pragma once

#include "platform/ui/core/Dialog.h"

#include <functional>
#include <string>
#include <vector>

namespace korvane::ui {

class PropertySheet;

class PropertyPage : public DialogBase {
 public:
  explicit PropertyPage(UINT templateId = 0, std::string caption = {});
  const std::string& caption() const { return caption_; }
  PropertySheet* sheet() const { return sheet_; }
  // True once the page's window (or headless state) was made by showing it.
  bool created() const { return created_; }
  bool controlsExist() const override { return created_; }

  // Becoming the active page. The first time OnInitDialog has just loaded the controls; shown again, the default
  // loads them from the page's values anew, which may have changed while another page was shown. FALSE refuses.
  virtual BOOL OnSetActive();
  // Leaving the page (or OK/Apply while it is active): the default saves with UpdateData(TRUE).
  virtual BOOL OnKillActive();
  // Apply and OK: the default clears the modified flag and returns TRUE.
  virtual BOOL OnApply();
  void OnOK() override {}
  void OnCancel() override {}
  // Marks the page changed; the sheet's Apply button is enabled while any page is changed.
  void SetModified(bool changed = true);
  bool modified() const { return modified_; }

 private:
  friend class PropertySheet;
  std::string caption_;
  PropertySheet* sheet_ = nullptr;
  bool created_ = false;
  bool firstSetActive_ = true;
  bool modified_ = false;
};

// The window side of a sheet (the Qt sheet window implements it).
class SheetHost {
 public:
  virtual ~SheetHost() = default;
  virtual int runModal(PropertySheet& sheet) = 0;
  virtual bool createModeless(PropertySheet& sheet) = 0;
  virtual void end(PropertySheet& sheet, int code) = 0;
  // Makes the window of a page about to be shown for the first time (attaches its DialogHost).
  virtual void createPageWindow(PropertySheet& sheet, PropertyPage& page) = 0;
  virtual void showPage(int index) = 0;
  virtual void updateButtons() = 0;
  virtual void setTitle(const std::string& caption) { (void)caption; }
};

class PropertySheet : public CmdTarget {
 public:
  explicit PropertySheet(std::string caption = {}, TargetHandle owner = {});
  const std::string& caption() const { return caption_; }
  // A new caption, shown at once by a window already made.
  void SetTitle(std::string caption);
  void setOwner(TargetHandle owner) { owner_ = owner; }
  TargetHandle owner() const { return owner_; }

  void AddPage(PropertyPage* page);
  int GetPageCount() const { return static_cast<int>(pages_.size()); }
  PropertyPage* GetPage(int index) const;
  int GetActiveIndex() const { return active_; }
  PropertyPage* GetActivePage() const { return GetPage(active_); }
  // The page shown first (before a run starts).
  void SetStartPage(int index) { start_ = index; }
  int startPage() const { return start_ >= 0 && start_ < GetPageCount() ? start_ : 0; }

  // Modal run: returns IDOK or IDCANCEL. Headless: the first page is shown, then the headless script runs.
  int DoModal();
  bool Create(TargetHandle owner);
  void setHeadlessScript(std::function<void(PropertySheet&)> script) { script_ = std::move(script); }
  void attachHost(SheetHost* host) { host_ = host; }

  // Switches pages: the active page must leave (OnKillActive) and the new one accept (OnSetActive). False when
  // either refuses; the active page then stays.
  bool SetActivePage(int index);
  // The buttons. OK and Apply validate the active page, then apply every page that was made; a page never shown
  // saves successfully without touching its values. OK ends the run on success, Apply keeps it open.
  bool PressOK();
  bool PressApply();
  void PressCancel();
  void EndDialog(int code);
  bool ended() const { return ended_; }
  int endCode() const { return endCode_; }

  bool applyEnabled() const;
  // After an irreversible change: Cancel becomes Close.
  void CancelToClose() { cancelToClose_ = true; }
  bool cancelIsClose() const { return cancelToClose_; }
  void pageModifiedChanged();

 private:
  bool showPage(int index);
  bool applyAll();

  std::string caption_;
  TargetHandle owner_;
  std::vector<PropertyPage*> pages_;
  int active_ = -1;
  int start_ = 0;
  SheetHost* host_ = nullptr;
  std::function<void(PropertySheet&)> script_;
  bool ended_ = false;
  int endCode_ = 0;
  bool cancelToClose_ = false;
};

}  // namespace korvane::ui

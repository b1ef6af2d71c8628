// Property pages of controls and the frame that shows them. A page is a COM object (IControlPage) whose dialog
// logic is a PropertyPage; the frame puts the pages of the given class ids into a PropertySheet shown in a
// SheetWindow, hands every page the objects, and on Apply or OK applies the dirty pages in order, after the
// focused edit of the active page gave up its value. The stock colour page is built in.
#pragma once

// The component headers come before any Qt header, whose `slots` keyword would break them.
#include "platform/ui/control/Control.h"

#include "platform/ui/DialogWindow.h"
#include "platform/ui/SheetWindow.h"
#include "platform/ui/core/PropertySheet.h"

#include <QSize>
#include <memory>

// {6A1D3C13-5E0B-4F7A-9C2E-7B5D4A0C9E01}
inline constexpr IID IID_IControlPageSite{0x6A1D3C13, 0x5E0B, 0x4F7A, {0x9C, 0x2E, 0x7B, 0x5D, 0x4A, 0x0C, 0x9E, 0x01}};
// {6A1D3C14-5E0B-4F7A-9C2E-7B5D4A0C9E01}
inline constexpr IID IID_IControlPage{0x6A1D3C14, 0x5E0B, 0x4F7A, {0x9C, 0x2E, 0x7B, 0x5D, 0x4A, 0x0C, 0x9E, 0x01}};

inline constexpr DWORD PROPPAGESTATUS_DIRTY = 0x1;
inline constexpr DWORD PROPPAGESTATUS_VALIDATE = 0x2;
inline constexpr DWORD PROPPAGESTATUS_CLEAN = 0x4;

struct ControlPageInfo {
  std::string title;
  std::string description;
  QSize size;  // dialog units
  std::string helpFile;
};

struct IControlPageSite : IUnknown {
  static constexpr IID iid = IID_IControlPageSite;
  // PROPPAGESTATUS_DIRTY: the page is dirty and may be applied; PROPPAGESTATUS_CLEAN: no longer.
  virtual HRESULT OnStatusChange(DWORD flags) = 0;
};

// The standard page operations. Activation, showing and moving are the dialog logic's (Dialog()) and the
// frame's window (BuildWindow lays the controls out on the page's window).
struct IControlPage : IUnknown {
  static constexpr IID iid = IID_IControlPage;
  virtual HRESULT SetPageSite(IControlPageSite* site) = 0;
  virtual HRESULT GetPageInfo(ControlPageInfo* info) = 0;
  virtual HRESULT SetObjects(ULONG count, IUnknown** objects) = 0;
  virtual korvane::ui::PropertyPage* Dialog() = 0;
  virtual void BuildWindow(korvane::ui::DialogWindow& window) = 0;
  virtual HRESULT IsPageDirty() = 0;  // S_OK dirty, S_FALSE clean
  virtual HRESULT Apply() = 0;
  virtual HRESULT Help(const char* helpDir) = 0;
  virtual HRESULT TranslateAccelerator(int key) = 0;
};

namespace korvane::ui {

// The shared part of page classes: objects, site, dirty flag, the dialog's Apply and the focused edit's value.
class ControlPageCore : public PropertyPage {
 public:
  explicit ControlPageCore(UINT templateId, std::string caption = {}) : PropertyPage(templateId, std::move(caption)) {}
  // Tells the site on every change of the dirty state.
  void SetDirty(bool dirty);
  bool dirty() const { return dirty_; }
  const std::vector<com::ComPtr<IUnknown>>& objects() const { return objects_; }
  BOOL OnKillActive() override;
  BOOL OnApply() override;
  // The page's own Apply (every object), after which it is clean.
  virtual HRESULT ApplyObjects() = 0;

 protected:
  HRESULT DoSetSite(IControlPageSite* site);
  HRESULT DoSetObjects(ULONG count, IUnknown** objects);

 private:
  com::ComPtr<IControlPageSite> site_;
  std::vector<com::ComPtr<IUnknown>> objects_;
  bool dirty_ = false;
};

template <class Derived>
class ControlPageObject : public com::ComObject<Derived, IControlPage>, public ControlPageCore {
 public:
  using ControlPageCore::ControlPageCore;
  HRESULT SetPageSite(IControlPageSite* site) override { return DoSetSite(site); }
  HRESULT SetObjects(ULONG count, IUnknown** objects) override { return DoSetObjects(count, objects); }
  PropertyPage* Dialog() override { return this; }
  HRESULT IsPageDirty() override { return dirty() ? S_OK : S_FALSE; }
  HRESULT Apply() override { return ApplyObjects(); }
  HRESULT Help(const char*) override { return E_NOTIMPL; }  // the pages name no help file
  HRESULT TranslateAccelerator(int) override { return S_FALSE; }
};

// The built-in colour page: the first object's colour properties (its property map's entries on this page) by
// name, a colour chooser, and puts by DISPID of the changed colours on Apply.
class StockColorPage : public ControlPageObject<StockColorPage> {
 public:
  static constexpr int kPropertyList = 1;
  static constexpr int kChoose = 2;
  static constexpr int kSample = 3;
  StockColorPage();
  HRESULT GetPageInfo(ControlPageInfo* info) override;
  void BuildWindow(DialogWindow& window) override;
  BOOL OnInitDialog() override;
  HRESULT ApplyObjects() override;

  int propertyCount() const { return static_cast<int>(entries_.size()); }
  const std::string& propertyName(int index) const { return entries_[static_cast<size_t>(index)].name; }
  OLE_COLOR color(int index) const { return entries_[static_cast<size_t>(index)].color; }
  // The chooser's result for a property (the page becomes dirty).
  void SetColor(int index, OLE_COLOR color);

 private:
  struct Entry {
    std::string name;
    DISPID dispid;
    OLE_COLOR color;
    bool changed = false;
  };
  void readObjects();
  void showSample();
  std::vector<Entry> entries_;
};

// The frame of one run: pages created for the objects, the sheet and its window.
class PropertyFrame {
 public:
  PropertyFrame(QWidget* owner, std::string caption);
  ~PropertyFrame();
  // Creates every page (the stock colour page built in, others by class id) and hands each the objects.
  HRESULT Init(std::span<IUnknown* const> objects, std::span<const CLSID> pageClsids);
  PropertySheet& sheet() { return sheet_; }
  SheetWindow& window() { return *window_; }
  int pageCount() const { return static_cast<int>(pages_.size()); }
  IControlPage* page(int index) const { return pages_[static_cast<size_t>(index)].Get(); }
  int Run() { return sheet_.DoModal(); }

 private:
  class Site;
  PropertySheet sheet_;
  std::unique_ptr<SheetWindow> window_;
  std::vector<com::ComPtr<IControlPage>> pages_;
  std::vector<com::ComPtr<IControlPageSite>> sites_;
};

// Shows the pages modally for the objects (the first one fills them); returns the creation's failure or S_OK.
HRESULT ShowPropertyFrame(QWidget* owner, std::string_view caption, std::span<IUnknown* const> objects,
                          std::span<const CLSID> pageClsids);

}  // namespace korvane::ui

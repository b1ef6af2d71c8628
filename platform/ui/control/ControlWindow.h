// The host of one control: creates it by class id, becomes its site, loads or initialises it and lets its window
// fill this one. Answers the ambient colours from its palette (-701 Window, -704 WindowText), hands out a
// DispatchDriver for the control and sinks the control's events by DISPID.
//
//   ControlWindow host;
//   host.Create(CLSID_ZTDataPlot, "plot", WS_VISIBLE, QRect(0, 0, 400, 300), parent, 100);
//   host.OnEvent(1, [](const std::vector<Variant>& args) { ... });   // args in their natural order
//   host.Driver().Put(1, Variant("Title"));
#pragma once

#include "platform/com/DispatchDriver.h"
#include "platform/ui/control/Control.h"

#include <QWidget>
#include <functional>
#include <map>
#include <string>

namespace korvane::ui {

class ControlWindow : public QWidget {
 public:
  using EventHandler = std::function<void(const std::vector<com::Variant>& args)>;

  explicit ControlWindow(QWidget* parent = nullptr);
  ~ControlWindow() override;

  // Creates the control through CoCreateInstance (in-process server, handler or local server) and its window.
  // persistFile: the control loads its properties from it (storage: a compound file with stream "Contents"),
  // else it starts new. No class here is licensed, so a licence key is not needed. Fails with the creation's or
  // the load's HRESULT, leaving no control.
  HRESULT Create(const CLSID& clsid, std::string_view name, DWORD style, const QRect& rect, QWidget* parent, UINT id,
                 const std::string* persistFile = nullptr, bool storage = false, std::string_view licence = {});
  // Unadvises, destroys the control's window and releases it. Safe to call twice.
  void Destroy();
  // Saves the control's properties to a file (replaced whole).
  HRESULT Save(const std::string& path, bool storage);

  bool HasControl() const { return control_ != nullptr; }
  UINT id() const { return id_; }
  IUnknown* ControlUnknown() const { return unknown_.Get(); }
  IWidgetControl* Control() const { return control_.Get(); }
  QWidget* ControlWidget() const;
  // Late-bound calls on the control (an empty driver without one).
  com::DispatchDriver Driver() const { return com::DispatchDriver(dispatch_.Get()); }
  // Called for each firing of the event; replaces an earlier handler of the same DISPID.
  void OnEvent(DISPID dispid, EventHandler handler) { handlers_[dispid] = std::move(handler); }
  // Times the control asked for a repaint without a window.
  int viewChanges() const { return viewChanges_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  class Site;
  class Sink;
  friend class Site;
  friend class Sink;
  QRect controlRect() const;
  void updateExtent();
  void dispatchEvent(DISPID dispid, std::vector<com::Variant> args);

  com::ComPtr<IUnknown> unknown_;
  com::ComPtr<IWidgetControl> control_;
  com::ComPtr<IDispatch> dispatch_;
  com::ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
  com::ComPtr<IControlSite> site_;
  com::ComPtr<IDispatch> sink_;
  std::map<DISPID, EventHandler> handlers_;
  UINT id_ = 0;
  bool border_ = false;
  int viewChanges_ = 0;
};

}  // namespace korvane::ui

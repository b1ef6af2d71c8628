// The data plot's property pages: General (titles and border) and the X and Y axis pages, over the headless
// rules of PageRules.h. Each lays its dialog out in a grid on the frame's page window.
#pragma once

#include "platform/ui/control/PropertyFrame.h"
#include "toolkit/ui/logic/PageRules.h"

class CTitlePage : public korvane::ui::ControlPageObject<CTitlePage> {
 public:
  CTitlePage();
  HRESULT GetPageInfo(ControlPageInfo* info) override;
  void BuildWindow(korvane::ui::DialogWindow& window) override;
  BOOL OnInitDialog() override;
  HRESULT ApplyObjects() override;
  zt::ui::TitlePageRules& rules() { return rules_; }

 private:
  zt::ui::TitlePageRules rules_;
};

template <class Derived, bool Y>
class CAxisPage : public korvane::ui::ControlPageObject<Derived> {
 public:
  CAxisPage();
  HRESULT GetPageInfo(ControlPageInfo* info) override;
  void BuildWindow(korvane::ui::DialogWindow& window) override;
  BOOL OnInitDialog() override;
  HRESULT ApplyObjects() override;
  zt::ui::AxisPageRules& rules() { return rules_; }

 private:
  zt::ui::AxisPageRules rules_;
};

class CXAxisPage : public CAxisPage<CXAxisPage, false> {};
class CYAxisPage : public CAxisPage<CYAxisPage, true> {};

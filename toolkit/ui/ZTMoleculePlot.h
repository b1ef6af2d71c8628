// The molecule plot control: one connection table as a 2-D structure drawing with up to three title lines;
// atoms and bonds follow the mouse and report events, the container selects them and marks bond cleavages with
// their fragment masses. Hover outlines and selection frames are state that the paint draws, so only the
// affected rectangles are updated.
#pragma once

#include "platform/ui/control/Control.h"
#include "toolkit/ZTControlInterfaces.h"
#include "toolkit/ui/logic/MoleculeLayout.h"

#include <QColor>
#include <QRect>
#include <memory>
#include <optional>
#include <string>

namespace zt::ui {

class CZTMoleculePlot : public korvane::ui::ControlObject<CZTMoleculePlot, IZTMoleculePlot> {
 public:
  CZTMoleculePlot();
  ~CZTMoleculePlot() override;
  static const korvane::com::DispatchTable& Dispatch();
  std::vector<CLSID> Pages() const override { return {CLSID_StockColorPage}; }

  void SetTextMeasure(std::shared_ptr<const zt::ui::TextMeasure> measure);
  const MoleculeDepiction& depiction() const { return mol_; }
  int activeAtom() const { return activeAtom_; }
  int activeBond() const { return activeBond_; }

#define ZT_OVERRIDE_PROPERTY(name, id, T) \
  HRESULT get_##name(T* pVal) override;   \
  HRESULT put_##name(T newVal) override;
  ZT_MOLECULE_STOCK_PROPERTIES(ZT_OVERRIDE_PROPERTY)
  ZT_MOLECULE_STOCK_TAIL(ZT_OVERRIDE_PROPERTY)
#undef ZT_OVERRIDE_PROPERTY
  HRESULT get_Window(LONG* pHwnd) override;
  HRESULT get_ConnectionTable(IZTConnectionTable** pVal) override;
  HRESULT put_ConnectionTable(IZTConnectionTable* newVal) override;
  HRESULT get_Title(BSTR* pVal) override;
  HRESULT put_Title(BSTR newVal) override;
  HRESULT get_SubTitle1(BSTR* pVal) override;
  HRESULT put_SubTitle1(BSTR newVal) override;
  HRESULT get_SubTitle2(BSTR* pVal) override;
  HRESULT put_SubTitle2(BSTR newVal) override;
  HRESULT get_TitleColor(LONG* pVal) override;
  HRESULT put_TitleColor(LONG newVal) override;
  HRESULT get_SubTitleColor1(LONG* pVal) override;
  HRESULT put_SubTitleColor1(LONG newVal) override;
  HRESULT get_SubTitleColor2(LONG* pVal) override;
  HRESULT put_SubTitleColor2(LONG newVal) override;
  HRESULT get_MinimumFontHeight(FLOAT* pVal) override;
  HRESULT put_MinimumFontHeight(FLOAT newVal) override;
  HRESULT get_MaximumFontHeight(FLOAT* pVal) override;
  HRESULT put_MaximumFontHeight(FLOAT newVal) override;
  HRESULT get_MaximumBondLength(FLOAT* pVal) override;
  HRESULT put_MaximumBondLength(FLOAT newVal) override;
  HRESULT get_HydrogenDisplay(LONG* pVal) override;
  HRESULT put_HydrogenDisplay(LONG newVal) override;
  HRESULT EnableChopDisplay(VARIANT_BOOL bEnable, LONG decimals) override;
  HRESULT SetBondCleavage(VARIANT_BOOL show, IZTAtom* pAtomFrom, IZTAtom* pAtomTo, double mass, LONG color) override;
  HRESULT EnableAtomNumberDisplay(VARIANT_BOOL bEnable) override;
  HRESULT get_Selectable(VARIANT_BOOL* pVal) override;
  HRESULT put_Selectable(VARIANT_BOOL newVal) override;
  HRESULT get_Selected(VARIANT_BOOL* pVal) override;
  HRESULT put_Selected(VARIANT_BOOL newVal) override;
  HRESULT get_SelectionBorderWidth(LONG* pVal) override;
  HRESULT put_SelectionBorderWidth(LONG newVal) override;
  HRESULT get_ActiveAtoms(VARIANT_BOOL* pVal) override;
  HRESULT put_ActiveAtoms(VARIANT_BOOL newVal) override;
  HRESULT ActiveAtom(LONG* index, VARIANT_BOOL* active) override;
  HRESULT get_AtomSelectionState(LONG index, VARIANT_BOOL* pVal) override;
  HRESULT put_AtomSelectionState(LONG index, VARIANT_BOOL newVal) override;
  HRESULT get_ActiveBonds(VARIANT_BOOL* pVal) override;
  HRESULT put_ActiveBonds(VARIANT_BOOL newVal) override;
  HRESULT get_ActiveChopBonds(VARIANT_BOOL* pVal) override;
  HRESULT put_ActiveChopBonds(VARIANT_BOOL newVal) override;
  HRESULT get_BondSelectionState(LONG atom1, LONG atom2, VARIANT_BOOL* pVal) override;
  HRESULT put_BondSelectionState(LONG atom1, LONG atom2, VARIANT_BOOL newVal) override;
  HRESULT ActiveBond(LONG* from, LONG* to, VARIANT_BOOL* active) override;

  void OnDraw(QPainter& painter, const QRect& bounds) override;
  void OnSize(int width, int height) override;
  void OnMousePress(QMouseEvent& event) override;
  void OnMouseRelease(QMouseEvent& event) override;
  void OnMouseMove(QMouseEvent& event) override;

  // The mouse rules on client pixels (the window's events call these).
  void MouseMove(int x, int y);
  void ButtonDown(bool right, int x, int y);
  void ButtonUp(bool right, int x, int y);

 private:
  // A display property changed: redraw, changed and (when asked) layout invalid.
  void changed(bool layout);
  MolOptions options() const;
  void layoutIfNeeded(const QRect& client, int dpi);
  void setActiveAtom(int atom, int x, int y);
  void setActiveBond(int bond, int x, int y);
  // Updates the window where an atom or bond (with its neighbours) is drawn.
  void updateAtom(int atom);
  void updateBond(int bond);
  QRect atomRect(int atom) const;
  QRect bondRect(int bond) const;
  void paintMolecule(QPainter& p, int dpi);

#define ZT_MEMBER(name, id, T) T m_##name{};
  ZT_MOLECULE_STOCK_PROPERTIES(ZT_MEMBER)
  ZT_MOLECULE_STOCK_TAIL(ZT_MEMBER)
#undef ZT_MEMBER
  korvane::com::ComPtr<IZTConnectionTable> table_;
  std::string title_, subTitle1_, subTitle2_;
  LONG titleColor_ = 0x80000008, subTitleColor1_ = 0x80000008, subTitleColor2_ = 0x80000008;
  float minimumFontHeight_ = 0.1f, maximumFontHeight_ = 0.16f, maximumBondLength_ = 1.0f;
  LONG hydrogenDisplay_ = DisplayNone;
  bool chop_ = false;
  LONG chopDecimals_ = 1;
  bool atomNumbers_ = false;
  bool selectable_ = true, selected_ = false;
  LONG selectionBorderWidth_ = 3;
  bool activeAtoms_ = false, activeBonds_ = false, activeChopBonds_ = false;
  int activeAtom_ = -1, activeBond_ = -1;
  unsigned loads_ = 0;  // molecules loaded: an index taken before an event may belong to an earlier one
  MoleculeDepiction mol_;
  bool layoutValid_ = false;
  QRect client_;
  int dpi_ = 96;
  // The pens' colours, fixed at the first paint.
  struct Pens {
    QColor fore, back, grey, highlight, selection, selectionBack;
    int width = 3;
  };
  std::optional<Pens> pens_;
  std::shared_ptr<const zt::ui::TextMeasure> measure_;
};

}  // namespace zt::ui

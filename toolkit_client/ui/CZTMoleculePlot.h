// Hosts the toolkit's molecule plot and drives it by DISPID.
//   plot.SetConnectionTable(table);          // the connection table's IDispatch
//   LONG atom = -1;
//   if (plot.ActiveAtom(&atom)) ...
#pragma once

#include "toolkit_client/ui/ZTControlWrapper.h"

// Properties with an index are written out by hand below, because the macros cover only those
// without one.
class CZTMoleculePlot : public CZTControlWrapper {
  ZT_DECLARE_WRAPPER(CZTMoleculePlot)

  ZT_WRAP_STOCK_COMMON
  ZT_WRAP_STOCK_DRAW

  ZT_WRAP_OBJECT(ConnectionTable, 1)
  ZT_WRAP_TEXT(Title, 2)
  ZT_WRAP_TEXT(SubTitle1, 3)
  ZT_WRAP_TEXT(SubTitle2, 4)
  ZT_WRAP_LONG(TitleColor, 5)
  ZT_WRAP_LONG(SubTitleColor1, 6)
  ZT_WRAP_LONG(SubTitleColor2, 7)
  ZT_WRAP_FLOAT(MinimumFontHeight, 8)
  ZT_WRAP_FLOAT(MaximumFontHeight, 9)
  ZT_WRAP_FLOAT(MaximumBondLength, 10)
  ZT_WRAP_LONG(HydrogenDisplay, 11)
  void EnableChopDisplay(BOOL enable, LONG decimals) { CallMethod(12, {Bool(enable), Long(decimals)}); }
  // Five arguments are sent each time. A null atom still travels as a VT_DISPATCH holding null, so
  // the later arguments keep their places.
  void SetBondCleavage(BOOL cleave, IDispatch* atom1, IDispatch* atom2, double value, LONG color) {
    CallMethod(13, {Bool(cleave), Object(atom1), Object(atom2), Double(value), Long(color)});
  }
  // A method and not a property, so the setting has no getter here.
  void EnableAtomNumberDisplay(BOOL enable) { CallMethod(14, {Bool(enable)}); }
  ZT_WRAP_BOOL(Selectable, 15)
  ZT_WRAP_BOOL(Selected, 16)
  ZT_WRAP_LONG(SelectionBorderWidth, 17)
  ZT_WRAP_BOOL(ActiveAtoms, 18)
  BOOL ActiveAtom(LONG* atom) { return AsBool(CallMethod(19, {LongRef(atom)})); }
  // The atom is the index of the property and not an output, so it goes by value, unlike in
  // ActiveAtom.
  BOOL GetAtomSelectionState(LONG atom) { return AsBool(GetProp(20, {Long(atom)})); }
  // Shares DISPID 20 with the getter; the index comes first and the new value must be last.
  void SetAtomSelectionState(LONG atom, BOOL newValue) { PutProp(20, {Long(atom), Bool(newValue)}); }
  ZT_WRAP_BOOL(ActiveBonds, 21)
  ZT_WRAP_BOOL(ActiveChopBonds, 22)
  BOOL GetBondSelectionState(LONG atom1, LONG atom2) { return AsBool(GetProp(23, {Long(atom1), Long(atom2)})); }
  // Both atoms form the index: for atoms 3 and 4 with TRUE the control gets 3, 4 and -1.
  void SetBondSelectionState(LONG atom1, LONG atom2, BOOL newValue) {
    PutProp(23, {Long(atom1), Long(atom2), Bool(newValue)});
  }
  // The return value is the control's answer, and the two atoms come back through the pointers.
  BOOL ActiveBond(LONG* atom1, LONG* atom2) { return AsBool(CallMethod(24, {LongRef(atom1), LongRef(atom2)})); }
};

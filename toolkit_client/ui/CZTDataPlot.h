// Hosts the toolkit's data plot and drives it by DISPID.
//   CZTDataPlot plot;
//   plot.Create("Plot", WS_CHILD | WS_VISIBLE, QRect(0, 0, 400, 300), parent, 1001);
//   plot.SetTitleText("MS Spectrum");
#pragma once

#include "toolkit_client/ui/ZTControlWrapper.h"

// The property macros each give a getter and a setter on one DISPID, and both call the control:
// nothing is cached here, so a read shows what the control holds now. The DISPIDs are the contract
// with the control, so a changed number would address another member. Calls made before the
// control exists, or after it is gone, throw.
class CZTDataPlot : public CZTControlWrapper {
  // The macro ends in public access, so the members below are public although the class has no
  // access label of its own.
  ZT_DECLARE_WRAPPER(CZTDataPlot)

  // Stock properties. The data plot offers neither Font, Appearance, MouseIcon nor Picture: those members always
  // fail.
  ZT_WRAP_STOCK_COMMON
  ZT_WRAP_STOCK_DRAW
  ZT_WRAP_DRIVER(Font, -512)
  ZT_WRAP_BOOL(TabStop, -516)
  ZT_WRAP_TEXT(Text, -517)
  ZT_WRAP_TEXT(Caption, -518)
  ZT_WRAP_LONG(Appearance, -520)
  ZT_WRAP_LONG(MousePointer, -521)
  ZT_WRAP_DRIVER(MouseIcon, -522)
  ZT_WRAP_DRIVER(Picture, -523)

  // Titles.
  ZT_WRAP_TEXT(TitleText, 1)
  ZT_WRAP_LONG(TitleColor, 2)
  ZT_WRAP_SHORT(TitleFontHeight, 3)
  ZT_WRAP_LONG(TitleAlignment, 4)
  ZT_WRAP_TEXT(SubTitleText1, 5)
  ZT_WRAP_LONG(SubTitleColor1, 6)
  ZT_WRAP_SHORT(SubTitleFontHeight1, 7)
  ZT_WRAP_LONG(SubTitleAlignment1, 8)
  ZT_WRAP_TEXT(SubTitleText2, 9)
  ZT_WRAP_LONG(SubTitleColor2, 10)
  ZT_WRAP_SHORT(SubTitleFontHeight2, 11)
  ZT_WRAP_LONG(SubTitleAlignment2, 12)

  // X axis.
  ZT_WRAP_TEXT(AxisLabelX, 13)
  ZT_WRAP_LONG(AxisColorX, 14)
  ZT_WRAP_SHORT(AxisLabelFontHeightX, 15)
  ZT_WRAP_LONG(AxisScaleStyleX, 16)
  ZT_WRAP_BOOL(AxisForceZeroX, 17)
  ZT_WRAP_SHORT(AxisTickDecimalPlacesX, 18)
  ZT_WRAP_BOOL(AxisAutoTickX, 19)
  ZT_WRAP_SHORT(AxisMajorTickCountX, 20)
  ZT_WRAP_DOUBLE(AxisMajorTickIncrementX, 21)
  ZT_WRAP_DOUBLE(AxisRangeMinimumX, 22)
  ZT_WRAP_DOUBLE(AxisRangeMaximumX, 23)
  ZT_WRAP_LONG(AxisMajorTickStyleX, 24)
  ZT_WRAP_LONG(AxisMinorTickStyleX, 25)
  ZT_WRAP_SHORT(AxisMajorTickLengthX, 26)
  ZT_WRAP_SHORT(AxisMinorTickLengthX, 27)
  ZT_WRAP_SHORT(AxisMinorTickCountX, 28)
  ZT_WRAP_LONG(AxisRangeStyleX, 29)

  // Y axis.
  ZT_WRAP_TEXT(AxisLabelY, 31)
  ZT_WRAP_LONG(AxisColorY, 32)
  ZT_WRAP_SHORT(AxisLabelFontHeightY, 33)
  ZT_WRAP_LONG(AxisScaleStyleY, 34)
  ZT_WRAP_BOOL(AxisForceZeroY, 35)
  ZT_WRAP_SHORT(AxisTickDecimalPlacesY, 36)
  ZT_WRAP_BOOL(AxisAutoTickY, 37)
  ZT_WRAP_SHORT(AxisMajorTickCountY, 38)
  ZT_WRAP_DOUBLE(AxisMajorTickIncrementY, 39)
  ZT_WRAP_DOUBLE(AxisRangeMinimumY, 40)
  ZT_WRAP_DOUBLE(AxisRangeMaximumY, 41)
  ZT_WRAP_LONG(AxisMajorTickStyleY, 42)
  ZT_WRAP_LONG(AxisMinorTickStyleY, 43)
  ZT_WRAP_SHORT(AxisMajorTickLengthY, 44)
  ZT_WRAP_SHORT(AxisMinorTickLengthY, 45)
  ZT_WRAP_SHORT(AxisMinorTickCountY, 46)
  ZT_WRAP_LONG(AxisRangeStyleY, 47)

  // Data and display.
  ZT_WRAP_BOOL(EnableRedraw, 48)
  // The arrays are lent to the control for the call (never copied on the way in); the arguments are moved, as a
  // braced list would copy each.
  void SetData(const VARIANT& masses, const VARIANT& intensities) {
    // The borrowed variants point at the array fields of masses and intensities, so both must stay
    // alive and unchanged until CallMethod returns. An argument that is not an array by value is
    // copied instead.
    Args args;
    args.push_back(Borrow(masses));
    args.push_back(Borrow(intensities));
    // Moving hands the filled vector on, so the two variants are not copied again.
    CallMethod(49, std::move(args));
  }
  ZT_WRAP_LONG(PlotStyle, 50)
  ZT_WRAP_LONG(DataColorDefault, 51)
  ZT_WRAP_BOOL(AnnotateData, 53)
  ZT_WRAP_SHORT(AnnotationDecimals, 54)
  void RubberBandStart(LONG x, LONG y, LONG style, BOOL constrain) {
    // Arguments are listed in their natural order. A nonzero constrain goes out as -1, the VT_BOOL
    // form of true.
    CallMethod(55, {Long(x), Long(y), Long(style), Bool(constrain)});
  }
  // Takes no position, unlike the start call.
  void RubberBandEnd() { CallMethod(56); }
  void ResetDisplayRangeX() { CallMethod(57); }
  void ResetDisplayRangeY() { CallMethod(58); }
  // These four have DISPIDs of their own and are separate from the axis range properties 22, 23,
  // 40 and 41.
  ZT_WRAP_DOUBLE(DisplayRangeMinimumX, 59)
  ZT_WRAP_DOUBLE(DisplayRangeMaximumX, 60)
  ZT_WRAP_DOUBLE(DisplayRangeMinimumY, 61)
  ZT_WRAP_DOUBLE(DisplayRangeMaximumY, 62)
  ZT_WRAP_BOOL(NotifyTraversal, 63)
  void FindNearestPointX(LONG x, LONG* index, LONG* distance) {
    // The control writes through index and distance during the call, so both must point at live
    // LONGs. The method returns nothing, so the two outputs are the only answer.
    CallMethod(64, {Long(x), LongRef(index), LongRef(distance)});
  }
  // BOOL is wider than the 16-bit VARIANT_BOOL that travels by reference, so inside cannot be lent
  // directly as a LONG pointer can.
  void PixelToWorld(LONG x, LONG y, BOOL* inside, double* worldX, double* worldY);
  void WorldToPixel(double worldX, double worldY, BOOL* inside, LONG* x, LONG* y);
  void SetDataColors(const VARIANT& colors) {
    Args args;
    // Lends the array as SetData does, so colors must outlive the call.
    args.push_back(Borrow(colors));
    CallMethod(67, std::move(args));
  }
  // The index is passed on unchecked; a select of FALSE goes out as 0.
  void SelectPoint(LONG index, BOOL select) { CallMethod(68, {Long(index), Bool(select)}); }
  ZT_WRAP_LONG(SelectionColor, 69)
  void ClearSelectedPoints() { CallMethod(70); }
  void SetColorIndices(const VARIANT& indices) {
    Args args;
    // The array is lent for this call only, and this class keeps no pointer to it.
    args.push_back(Borrow(indices));
    CallMethod(71, std::move(args));
  }
};

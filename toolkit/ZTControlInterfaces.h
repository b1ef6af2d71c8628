// The dual interfaces of the ZTControls server's display controls, in dispatch-id order. The property lists are
// X-macros (name, DISPID, type) so the interface, its dispatch table and the implementation stay in step.
#pragma once

#include "platform/com/OleAuto.h"
#include "toolkit/ZTControls.h"
#include "toolkit/ZTControlsIds.h"
#include "toolkit/ZTMoleculeInterfaces.h"

// Title and axis properties of the data plot: get and put each.
#define ZT_DATAPLOT_PROPERTIES(X)        \
  X(TitleText, 1, BSTR)                  \
  X(TitleColor, 2, LONG)                 \
  X(TitleFontHeight, 3, SHORT)           \
  X(TitleAlignment, 4, LONG)             \
  X(SubTitleText1, 5, BSTR)              \
  X(SubTitleColor1, 6, LONG)             \
  X(SubTitleFontHeight1, 7, SHORT)       \
  X(SubTitleAlignment1, 8, LONG)         \
  X(SubTitleText2, 9, BSTR)              \
  X(SubTitleColor2, 10, LONG)            \
  X(SubTitleFontHeight2, 11, SHORT)      \
  X(SubTitleAlignment2, 12, LONG)        \
  X(AxisLabelX, 13, BSTR)                \
  X(AxisColorX, 14, LONG)                \
  X(AxisLabelFontHeightX, 15, SHORT)     \
  X(AxisScaleStyleX, 16, LONG)           \
  X(AxisForceZeroX, 17, VARIANT_BOOL)    \
  X(AxisTickDecimalPlacesX, 18, SHORT)   \
  X(AxisAutoTickX, 19, VARIANT_BOOL)     \
  X(AxisMajorTickCountX, 20, SHORT)      \
  X(AxisMajorTickIncrementX, 21, double) \
  X(AxisRangeMinimumX, 22, double)       \
  X(AxisRangeMaximumX, 23, double)       \
  X(AxisMajorTickStyleX, 24, LONG)       \
  X(AxisMinorTickStyleX, 25, LONG)       \
  X(AxisMajorTickLengthX, 26, SHORT)     \
  X(AxisMinorTickLengthX, 27, SHORT)     \
  X(AxisMinorTickCountX, 28, SHORT)      \
  X(AxisRangeStyleX, 29, LONG)           \
  X(AxisLabelY, 31, BSTR)                \
  X(AxisColorY, 32, LONG)                \
  X(AxisLabelFontHeightY, 33, SHORT)     \
  X(AxisScaleStyleY, 34, LONG)           \
  X(AxisForceZeroY, 35, VARIANT_BOOL)    \
  X(AxisTickDecimalPlacesY, 36, SHORT)   \
  X(AxisAutoTickY, 37, VARIANT_BOOL)     \
  X(AxisMajorTickCountY, 38, SHORT)      \
  X(AxisMajorTickIncrementY, 39, double) \
  X(AxisRangeMinimumY, 40, double)       \
  X(AxisRangeMaximumY, 41, double)       \
  X(AxisMajorTickStyleY, 42, LONG)       \
  X(AxisMinorTickStyleY, 43, LONG)       \
  X(AxisMajorTickLengthY, 44, SHORT)     \
  X(AxisMinorTickLengthY, 45, SHORT)     \
  X(AxisMinorTickCountY, 46, SHORT)      \
  X(AxisRangeStyleY, 47, LONG)           \
  X(EnableRedraw, 48, VARIANT_BOOL)      \
  X(PlotStyle, 50, LONG)                 \
  X(DataColorDefault, 51, LONG)          \
  X(AnnotateData, 53, VARIANT_BOOL)      \
  X(AnnotationDecimals, 54, SHORT)       \
  X(DisplayRangeMinimumX, 59, double)    \
  X(DisplayRangeMaximumX, 60, double)    \
  X(DisplayRangeMinimumY, 61, double)    \
  X(DisplayRangeMaximumY, 62, double)    \
  X(NotifyTraversal, 63, VARIANT_BOOL)   \
  X(SelectionColor, 69, LONG)

// Stock properties of the controls (get and put; Window is read only and separate).
#define ZT_STOCK_PROPERTIES(X)         \
  X(AutoSize, -500, VARIANT_BOOL)      \
  X(BackColor, -501, LONG)             \
  X(BackStyle, -502, LONG)             \
  X(BorderColor, -503, LONG)           \
  X(BorderStyle, -504, LONG)           \
  X(BorderWidth, -505, LONG)           \
  X(DrawMode, -507, LONG)              \
  X(DrawStyle, -508, LONG)             \
  X(DrawWidth, -509, LONG)             \
  X(FillColor, -510, LONG)             \
  X(FillStyle, -511, LONG)             \
  X(ForeColor, -513, LONG)             \
  X(Enabled, -514, VARIANT_BOOL)       \
  X(TabStop, -516, VARIANT_BOOL)       \
  X(Text, -517, BSTR)                  \
  X(Caption, -518, BSTR)               \
  X(BorderVisible, -519, VARIANT_BOOL) \
  X(MousePointer, -521, LONG)          \
  X(Valid, -524, VARIANT_BOOL)

// Turns one list row into a pair of pure virtual methods: X(BackColor, -501, LONG) gives
// get_BackColor(LONG*) and put_BackColor(LONG). The id is not used in this expansion. Row order
// becomes the order of the methods, so inserting or moving a row shifts the methods after it, and
// clients compiled against the old order would call the wrong ones.
#define ZT_DECLARE_PROPERTY(name, id, T)   \
  virtual HRESULT get_##name(T* pVal) = 0; \
  virtual HRESULT put_##name(T newVal) = 0;

// Dual interface of the data plot: early-bound clients call the methods by position, late-bound
// ones go through IDispatch by id. As usual in COM, a published interface keeps its method order
// and signatures, and new members belong in a new interface with its own IID. Clients end their
// use with Release, not delete.
struct IZTDataPlot : IDispatch {
  // Lets templates find the IID from the interface type alone. The constant on the right has to be
  // usable in a constant expression, or this does not compile.
  static constexpr IID iid = IID_IZTDataPlot;
  // Nineteen rows make 38 methods, so get_Window is the 39th one this interface adds to IDispatch.
  ZT_STOCK_PROPERTIES(ZT_DECLARE_PROPERTY)
  virtual HRESULT get_Window(LONG* pHwnd) = 0;
  // Position and id are separate matters: AxisLabelY is the 30th row of its list but has id 31. An
  // id can therefore not be worked out from a method's place, nor the place from the id.
  ZT_DATAPLOT_PROPERTIES(ZT_DECLARE_PROPERTY)
  virtual HRESULT SetData(VARIANT x, VARIANT y) = 0;
  virtual HRESULT RubberBandStart(LONG x, LONG y, LONG style, VARIANT_BOOL constrain) = 0;
  virtual HRESULT RubberBandEnd() = 0;
  virtual HRESULT ResetDisplayRangeX() = 0;
  virtual HRESULT ResetDisplayRangeY() = 0;
  virtual HRESULT FindNearestPointX(LONG x, LONG* index, LONG* distance) = 0;
  // Coordinates and the inside flag come back through pointers, apart from the HRESULT, so a
  // caller has two things to look at: whether the call succeeded and what inside says.
  virtual HRESULT PixelToWorld(LONG x, LONG y, VARIANT_BOOL* inside, double* wx, double* wy) = 0;
  virtual HRESULT WorldToPixel(double wx, double wy, VARIANT_BOOL* inside, LONG* x, LONG* y) = 0;
  // The VARIANT is passed by value, which copies the structure but not an array it points to.
  // Under the Automation rules the caller still owns and clears the contents, so an implementation
  // that keeps them needs its own copy.
  virtual HRESULT SetDataColors(VARIANT colors) = 0;
  virtual HRESULT SelectPoint(LONG index, VARIANT_BOOL select) = 0;
  virtual HRESULT ClearSelectedPoints() = 0;
  virtual HRESULT SetColorIndices(VARIANT indices) = 0;
};

// Stock properties of the periodic table (Window is read only and separate).
#define ZT_PERIODIC_STOCK_PROPERTIES(X) \
  X(AutoSize, -500, VARIANT_BOOL)       \
  X(BackColor, -501, LONG)              \
  X(BackStyle, -502, LONG)              \
  X(BorderColor, -503, LONG)            \
  X(BorderStyle, -504, LONG)            \
  X(BorderWidth, -505, LONG)            \
  X(FillColor, -510, LONG)              \
  X(FillStyle, -511, LONG)              \
  X(ForeColor, -513, LONG)              \
  X(Enabled, -514, VARIANT_BOOL)        \
  X(BorderVisible, -519, VARIANT_BOOL)  \
  X(Valid, -524, VARIANT_BOOL)

// Has its own, shorter stock list, without the drawing, text and mouse pointer rows of the data
// plot. The twelve rows make 24 methods, with get_Window as the 25th. Changing the data plot's
// list leaves this interface as it is.
struct IZTPeriodicTable : IDispatch {
  static constexpr IID iid = IID_IZTPeriodicTable;
  ZT_PERIODIC_STOCK_PROPERTIES(ZT_DECLARE_PROPERTY)
  virtual HRESULT get_Window(LONG* pHwnd) = 0;
  // Typed as plain IDispatch, so a client that wants a more specific interface asks for it with
  // QueryInterface. By COM rules the pointer handed out carries a reference that the caller
  // releases.
  virtual HRESULT get_ElementIO(IDispatch** pVal) = 0;
  virtual HRESULT put_ElementIO(IDispatch* newVal) = 0;
  virtual HRESULT get_ButtonColor(LONG* pVal) = 0;
  virtual HRESULT put_ButtonColor(LONG newVal) = 0;
  virtual HRESULT get_SelectedColor(LONG* pVal) = 0;
  virtual HRESULT put_SelectedColor(LONG newVal) = 0;
  // A property with an argument: the atomic number comes first and the value last, the order COM
  // expects of a property put. ZT_DECLARE_PROPERTY has no place for the extra argument, so such
  // pairs are written out by hand.
  virtual HRESULT get_ElementSelected(LONG atomicNumber, VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_ElementSelected(LONG atomicNumber, VARIANT_BOOL newVal) = 0;
  virtual HRESULT get_ElementEnabled(LONG atomicNumber, VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_ElementEnabled(LONG atomicNumber, VARIANT_BOOL newVal) = 0;
  virtual HRESULT get_AtomicWeightVisible(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_AtomicWeightVisible(VARIANT_BOOL newVal) = 0;
};

// Has no stock properties and no window. SelectElement, DeselectElement and SetElementRange take
// no element argument; AtomicNumber is the one member through which a client names an element,
// while the isotope methods take their isotope as an argument.
struct IZTIsotopeList : IDispatch {
  static constexpr IID iid = IID_IZTIsotopeList;
  virtual HRESULT get_ElementIO(IDispatch** pVal) = 0;
  virtual HRESULT put_ElementIO(IDispatch* newVal) = 0;
  virtual HRESULT get_AtomicNumber(LONG* pVal) = 0;
  virtual HRESULT put_AtomicNumber(LONG newVal) = 0;
  virtual HRESULT SelectAll() = 0;
  virtual HRESULT DeselectAll() = 0;
  virtual HRESULT SelectElement() = 0;
  virtual HRESULT DeselectElement() = 0;
  virtual HRESULT SelectIsotope(LONG isotope) = 0;
  virtual HRESULT DeselectIsotope(LONG isotope) = 0;
  virtual HRESULT SetElementRange(LONG minimum, LONG maximum) = 0;
  virtual HRESULT SetIsotopeRange(LONG isotope, LONG minimum, LONG maximum) = 0;
};

// Stock properties of the molecule plot, in its interface's order (Window is read only and separate).
#define ZT_MOLECULE_STOCK_PROPERTIES(X) \
  X(AutoSize, -500, VARIANT_BOOL)       \
  X(BackColor, -501, LONG)              \
  X(BackStyle, -502, LONG)              \
  X(BorderColor, -503, LONG)            \
  X(BorderStyle, -504, LONG)            \
  X(BorderWidth, -505, LONG)            \
  X(DrawMode, -507, LONG)               \
  X(DrawStyle, -508, LONG)              \
  X(DrawWidth, -509, LONG)              \
  X(FillColor, -510, LONG)              \
  X(FillStyle, -511, LONG)              \
  X(ForeColor, -513, LONG)              \
  X(Enabled, -514, VARIANT_BOOL)

// Kept apart from the main stock list because get_Window stands between the two in this interface.
// The 13 rows above make 26 methods, so get_Window is the 27th; with both lists joined ahead of
// it, it would move to the 31st place.
#define ZT_MOLECULE_STOCK_TAIL(X)      \
  X(BorderVisible, -519, VARIANT_BOOL) \
  X(Valid, -524, VARIANT_BOOL)

// Order of the methods: the stock list, get_Window, the stock tail, then the members written out
// by hand. Those have no list row here, so their ids have to be kept in step elsewhere.
struct IZTMoleculePlot : IDispatch {
  static constexpr IID iid = IID_IZTMoleculePlot;
  ZT_MOLECULE_STOCK_PROPERTIES(ZT_DECLARE_PROPERTY)
  virtual HRESULT get_Window(LONG* pHwnd) = 0;
  ZT_MOLECULE_STOCK_TAIL(ZT_DECLARE_PROPERTY)
  virtual HRESULT get_ConnectionTable(IZTConnectionTable** pVal) = 0;
  // By COM rules the caller keeps its own reference, and an implementation that stores the pointer
  // adds one.
  virtual HRESULT put_ConnectionTable(IZTConnectionTable* newVal) = 0;
  // By the Automation rules the caller frees the returned string with SysFreeString, while a
  // string passed to a put method still belongs to the caller.
  virtual HRESULT get_Title(BSTR* pVal) = 0;
  virtual HRESULT put_Title(BSTR newVal) = 0;
  virtual HRESULT get_SubTitle1(BSTR* pVal) = 0;
  virtual HRESULT put_SubTitle1(BSTR newVal) = 0;
  virtual HRESULT get_SubTitle2(BSTR* pVal) = 0;
  virtual HRESULT put_SubTitle2(BSTR newVal) = 0;
  virtual HRESULT get_TitleColor(LONG* pVal) = 0;
  virtual HRESULT put_TitleColor(LONG newVal) = 0;
  virtual HRESULT get_SubTitleColor1(LONG* pVal) = 0;
  virtual HRESULT put_SubTitleColor1(LONG newVal) = 0;
  virtual HRESULT get_SubTitleColor2(LONG* pVal) = 0;
  virtual HRESULT put_SubTitleColor2(LONG newVal) = 0;
  virtual HRESULT get_MinimumFontHeight(FLOAT* pVal) = 0;
  virtual HRESULT put_MinimumFontHeight(FLOAT newVal) = 0;
  virtual HRESULT get_MaximumFontHeight(FLOAT* pVal) = 0;
  virtual HRESULT put_MaximumFontHeight(FLOAT newVal) = 0;
  virtual HRESULT get_MaximumBondLength(FLOAT* pVal) = 0;
  virtual HRESULT put_MaximumBondLength(FLOAT newVal) = 0;
  virtual HRESULT get_HydrogenDisplay(LONG* pVal) = 0;  // a HydrogenDisplayType
  virtual HRESULT put_HydrogenDisplay(LONG newVal) = 0;
  virtual HRESULT EnableChopDisplay(VARIANT_BOOL bEnable, LONG decimals) = 0;
  // Names the two atoms by interface pointer, unlike BondSelectionState below, which takes a pair
  // of LONG values.
  virtual HRESULT SetBondCleavage(VARIANT_BOOL show, IZTAtom* pAtomFrom, IZTAtom* pAtomTo, double mass, LONG color) = 0;
  virtual HRESULT EnableAtomNumberDisplay(VARIANT_BOOL bEnable) = 0;
  // VARIANT_BOOL is a 16-bit type whose true value is -1, not 1. Pass VARIANT_TRUE or
  // VARIANT_FALSE, and test results against VARIANT_FALSE.
  virtual HRESULT get_Selectable(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_Selectable(VARIANT_BOOL newVal) = 0;
  virtual HRESULT get_Selected(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_Selected(VARIANT_BOOL newVal) = 0;
  virtual HRESULT get_SelectionBorderWidth(LONG* pVal) = 0;
  virtual HRESULT put_SelectionBorderWidth(LONG newVal) = 0;
  virtual HRESULT get_ActiveAtoms(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_ActiveAtoms(VARIANT_BOOL newVal) = 0;
  // Easily confused with the ActiveAtoms property above: that one is a single flag that can be
  // set, this one is a method that only reports, giving an index and a flag through its pointers.
  // ActiveBond and ActiveBonds differ in the same way.
  virtual HRESULT ActiveAtom(LONG* index, VARIANT_BOOL* active) = 0;
  virtual HRESULT get_AtomSelectionState(LONG index, VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_AtomSelectionState(LONG index, VARIANT_BOOL newVal) = 0;
  virtual HRESULT get_ActiveBonds(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_ActiveBonds(VARIANT_BOOL newVal) = 0;
  virtual HRESULT get_ActiveChopBonds(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_ActiveChopBonds(VARIANT_BOOL newVal) = 0;
  virtual HRESULT get_BondSelectionState(LONG atom1, LONG atom2, VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_BondSelectionState(LONG atom1, LONG atom2, VARIANT_BOOL newVal) = 0;
  virtual HRESULT ActiveBond(LONG* from, LONG* to, VARIANT_BOOL* active) = 0;
};

/*
 * Compares the booleans that four controls describe through IDispatch with a table of what they
 * should describe. Each table row pairs a control with a factory and its expected boolean
 * properties, methods and indexed properties. The test expands a row into full entry names, reads
 * the described entries from a fresh control and compares both lists once sorted. Since the lists
 * must be equal, a boolean that is absent fails the test just as a short described as a boolean
 * does.
 */
#include "platform/com/ComApi.h"
#include "toolkit/tests/DescribedBooleans.h"
#include "toolkit/ui/ZTDataPlot.h"
#include "toolkit/ui/ZTIsotopeList.h"
#include "toolkit/ui/ZTMoleculePlot.h"
#include "toolkit/ui/ZTPeriodicTable.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using korvane::com::ComPtr;
using namespace zt::ui;

namespace {

// Only the IDispatch reference leaves this function and keeps the control alive, as the typed
// pointer is released on return. A control that does not offer IDispatch comes back as null, which
// the test asserts on.
template <class Control, class Interface>
ComPtr<IDispatch> Make() {
  ComPtr<Interface> control;
  EXPECT_EQ(Control::CreateInstance(control.GetAddressOf()), S_OK);
  ComPtr<IDispatch> d;
  control->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(d.GetAddressOf()));
  return d;
}

}  // namespace

// The controls' descriptions give every VARIANT_BOOL, by value, by reference or as a result, as VT_BOOL and no
// other parameter so (the shorts, such as the font heights and tick counts, stay VT_I2).
TEST(ControlDispatch, DescriptionsTellBooleansFromShorts) {
  struct Control {
    std::string name;
    std::function<ComPtr<IDispatch>()> make;
    std::vector<std::string> properties;  // boolean properties: a get result and a put value
    std::vector<std::string> others;      // booleans of methods and of indexed properties
  };
  const std::vector<Control> controls{
      {"ZTDataPlot",
       Make<CZTDataPlot, IZTDataPlot>,
       {"AutoSize", "Enabled", "TabStop", "BorderVisible", "Valid", "AxisForceZeroX", "AxisAutoTickX",
        "AxisForceZeroY", "AxisAutoTickY", "EnableRedraw", "AnnotateData", "NotifyTraversal"},
       {"RubberBandStart 3", "PixelToWorld 2 by reference", "WorldToPixel 2 by reference", "SelectPoint 1"}},
      {"ZTPeriodicTable",
       Make<CZTPeriodicTable, IZTPeriodicTable>,
       {"AutoSize", "Enabled", "BorderVisible", "Valid", "AtomicWeightVisible"},
       {"ElementSelected get result", "ElementSelected put 1", "ElementEnabled get result", "ElementEnabled put 1"}},
      {"ZTIsotopeList", Make<CZTIsotopeList, IZTIsotopeList>, {}, {}},
      {"ZTMoleculePlot",
       Make<CZTMoleculePlot, IZTMoleculePlot>,
       {"AutoSize", "Enabled", "BorderVisible", "Valid", "Selectable", "Selected", "ActiveAtoms", "ActiveBonds",
        "ActiveChopBonds"},
       {"AtomSelectionState get result", "AtomSelectionState put 1", "BondSelectionState get result",
        "BondSelectionState put 2", "EnableChopDisplay 0", "SetBondCleavage 0", "EnableAtomNumberDisplay 0",
        "ActiveAtom result", "ActiveBond result"}},
  };
  for (const Control& c : controls) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> expected;
    // A plain property gives two entries: AutoSize of ZTDataPlot becomes "ZTDataPlot.AutoSize get
    // result" and "ZTDataPlot.AutoSize put 0", the new value being parameter 0.
    for (const std::string& p : c.properties) {
      expected.push_back(c.name + "." + p + " get result");
      expected.push_back(c.name + "." + p + " put 0");
    }
    // These texts already carry their position. An index comes before the value in a put, so
    // ElementSelected has its boolean at 1, and BondSelectionState at 2.
    for (const std::string& o : c.others) expected.push_back(c.name + "." + o);
    ComPtr<IDispatch> d = c.make();
    ASSERT_TRUE(d);
    std::vector<std::string> described = zt::tests::DescribedBooleans(c.name, d.Get());
    // Sorting both makes the order of the table and of the description irrelevant, while an entry
    // described twice still fails.
    std::sort(expected.begin(), expected.end());
    std::sort(described.begin(), described.end());
    EXPECT_EQ(described, expected);
  }
}

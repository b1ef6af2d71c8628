// The ChroSetup and SpecSetup objects over a document's settings, and the peak-settings objects.
#include "app/automation/CAutoApp.h"
#include "app/automation/CAutoColl.h"
#include "app/automation/CAutoDoc.h"
#include "app/automation/CAutoPeaks.h"
#include "app/automation/CAutoSetups.h"
#include "app/automation/CVBAHost.h"
#include "app/automation/testing/FakeAutomationHost.h"
#include "app/document/tests/DocFixture.h"
#include "platform/com/ComPtr.h"
#include "platform/com/DispatchDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using namespace korvane::automation;
using korvane::com::ComPtr;
using korvane::com::DispatchDriver;
using korvane::com::Variant;

namespace {

// Opens a small file and reaches its settings the way a client does, through the document's
// automation object. Tests write through chro and spec and then look either at the same property
// or straight at the document's settings.
class SetupsTest : public doctesting::DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    ASSERT_TRUE(Open(WriteSpc("a")));
    // Must come before Find, which looks the document up among the tracked ones.
    AutoDocuments().TrackDocument(doc.get(), true);
    object = DispatchDriver(AutoDocuments().Find(doc.get()));
    chro = DispatchDriver(object.Get("ChroSetup").pdispVal);
    spec = DispatchDriver(object.Get("SpecSetup").pdispVal);
    ASSERT_TRUE(chro.Get() && spec.Get());
  }
  void TearDown() override {
    // The drivers hold references to automation objects, so they are emptied before automation
    // shuts down, and the document itself goes last.
    chro = spec = object = DispatchDriver();
    ShutdownAutomation();
    DocTest::TearDown();
  }
  std::string RefFile(const std::string& name, const std::vector<double>& masses) {
    std::string text;
    // One line for each mass, in the order given; 300.0 becomes "300.000000" followed by the same
    // fixed fields.
    for (double m : masses) text += std::to_string(m) + "\t1\tr\tref\tC\n";
    return Put(name, text);
  }

  // Runs the lab's macro `name` from the module `text` over the active file; returns what it printed.
  std::string RunLabMacro(const char* name, const char* text) {
    // ActiveDocument in the script is answered from here, so it has to be set before the run.
    autoHost.activeDocument = doc.get();
    CVBAHost host;
    EXPECT_TRUE(InitVBA(host, nullptr, nullptr));
    std::string printed;
    host.Runtime()->SetDebugOutput([&](const std::string& line) { printed += line; });
    EXPECT_EQ(host.Runtime()->AddModule("Lab", text), S_OK);
    EXPECT_EQ(host.Runtime()->Run("Lab", name), S_OK) << host.Runtime()->LastError().text;
    // Ends the runtime while printed still exists. printed is declared after host and so destroyed
    // before it, and the output lambda refers to it.
    host.Shutdown();
    return printed;
  }

  autotesting::FakeAutomationHost autoHost;
  DispatchDriver object, chro, spec;
};

// A write that is not valid leaves the old value and raises no error. Both setups follow the same
// rules.
TEST_F(SetupsTest, SmoothingWritesKeepOnlyValidValues) {
  for (DispatchDriver* setup : {&chro, &spec}) {
    setup->Put("SmoothFilterWidth", Variant(int16_t(7)));
    const struct {
      int16_t written;
      int16_t read;
    } widths[] = {{4, 7}, {3, 3}, {2001, 2001}, {2003, 2001}, {1, 2001}, {2, 2001}, {-5, 2001}};
    // Each row starts from what the one before left, so their order matters. From 7, writing 4 is
    // refused and 7 stays; 3 and 2001 are taken; 2003, 1, 2 and -5 then all leave 2001. The
    // accepted widths are odd and lie between 3 and 2001.
    for (const auto& w : widths) {
      setup->Put("SmoothFilterWidth", Variant(w.written));
      EXPECT_EQ(setup->Get("SmoothFilterWidth").ToLong(), w.read) << w.written;
    }
    // Savitzky-Golay, as a smoothing dialog leaves it: a macro can set only the Gaussian filter.
    doc->m_ChroSettings.SmoothFilterType = doc->m_SpecSettings.SmoothFilterType = 1;
    const struct {
      int16_t written;
      int16_t read;
    } types[] = {{1, 1}, {2, 1}, {-1, 1}, {0, 0}, {1, 0}, {7, 0}};
    // From type 1, only writing 0 changes anything. Once it is 0, the last rows show that writing
    // 1 cannot bring the old type back.
    for (const auto& t : types) {
      setup->Put("SmoothFilterType", Variant(t.written));
      EXPECT_EQ(setup->Get("SmoothFilterType").ToLong(), t.read) << t.written;
    }
    setup->Put("TraceReplaceMode", Variant(int16_t(-3)));
    // This property has no range check: -3 is stored and read back as it is.
    EXPECT_EQ(setup->Get("TraceReplaceMode").ToLong(), -3);
  }
  EXPECT_EQ(doc->m_ChroSettings.SmoothFilterWidth, 2001);
  EXPECT_EQ(doc->m_SpecSettings.TraceReplaceMode, -3);
}

// These properties travel as doubles but are stored as floats, so a value reads back as its
// nearest float: 0.1 becomes 0.10000000149011612.
TEST_F(SetupsTest, FloatFieldsAreNarrowedWithoutUndefinedBehaviour) {
  chro.Put("NoiseFilterCoefficient", Variant(0.1));
  EXPECT_EQ(chro.Get("NoiseFilterCoefficient").dblVal, 0.10000000149011612);
  spec.Put("PeakDeconvolutionLeftWidth", Variant(0.3));
  EXPECT_EQ(spec.Get("PeakDeconvolutionLeftWidth").dblVal, 0.30000001192092896);
  EXPECT_EQ(doc->m_SpecSettings.PeakModel.leftWidth, 0.3f);
  // Far beyond the largest float, about 3.4e38. A plain conversion of such a double is undefined
  // in C++, so the expected result is infinity with the sign of the value written.
  chro.Put("BaselineFitDegree", Variant(1e300));
  EXPECT_EQ(chro.Get("BaselineFitDegree").dblVal, INFINITY);
  chro.Put("BaselineFitDegree", Variant(-1e300));
  EXPECT_EQ(chro.Get("BaselineFitDegree").dblVal, -INFINITY);
  chro.Put("BaselineFitFlexibility", Variant(NAN));
  EXPECT_TRUE(std::isnan(chro.Get("BaselineFitFlexibility").dblVal));
  // Larger than a 16-bit integer can hold, 32767, so a short anywhere on the way to the setting
  // would change the number.
  chro.Put("BaselineFitPeakWidth", Variant(int32_t(40000)));
  EXPECT_EQ(doc->m_ChroSettings.KPXBaselinePeakWidth, 40000);
}

TEST_F(SetupsTest, IndividualTracesAndIntensityTypeAreMapped) {
  // Any non-zero number counts as true and is stored as 1, so 5 does not survive as 5.
  chro.Put("XICIndividualTraces", Variant(int32_t(5)));
  EXPECT_TRUE(chro.Get("XICIndividualTraces").ToBool());
  EXPECT_EQ(doc->m_ChroSettings.ExMassIon.extractionType, 1);
  chro.Put("XICIndividualTraces", Variant(false));
  EXPECT_EQ(doc->m_ChroSettings.ExMassIon.extractionType, 0);

  // The property and the stored setting use opposite numbers: 0 is stored as 1, and anything else
  // as 0. Writing 7 therefore stores 0 and reads back as 1.
  const struct {
    int16_t written;
    int32_t stored;
    int16_t read;
  } types[] = {{0, 1, 0}, {1, 0, 1}, {7, 0, 1}};
  for (const auto& t : types) {
    spec.Put("AutoCalIntenType", Variant(t.written));
    EXPECT_EQ(doc->m_SpecSettings.AutoRecal.intenThresType, t.stored) << t.written;
    EXPECT_EQ(spec.Get("AutoCalIntenType").ToLong(), t.read) << t.written;
  }
}

// One resolution property stands for two stored values, and ElementCalcResType picks which: 0 the
// dalton value, 1 the ppm value. Writing 0.005 under type 0 leaves the 10 ppm alone, and switching
// to type 1 brings that 10 back without a new write.
TEST_F(SetupsTest, ElementResolutionFollowsTheUnit) {
  doc->m_SpecSettings.ElemComp.resPPM = 10.0;
  spec.Put("ElementCalcResType", Variant(int16_t(0)));
  spec.Put("ElementCalcResolution", Variant(0.005));
  EXPECT_EQ(doc->m_SpecSettings.ElemComp.resDalton, 0.005);
  EXPECT_EQ(doc->m_SpecSettings.ElemComp.resPPM, 10.0);
  spec.Put("ElementCalcResType", Variant(int16_t(1)));
  EXPECT_EQ(spec.Get("ElementCalcResolution").dblVal, 10.0);
  spec.Put("DeisotopeBaseFormula", Variant("C2H4"));
  EXPECT_EQ(doc->m_SpecSettings.DeisoRepeatFormula, "C2H4");
  EXPECT_EQ(spec.Get("DeisotopeBaseFormula").ToString(), "C2H4");
}

// A lab's macro on the active file reads the most results the elemental composition keeps, the file's own value
// first, then the one it set.
TEST_F(SetupsTest, AMacroReadsAndSetsTheElementalCompositionResultMaximum) {
  EXPECT_EQ(RunLabMacro("Most",
                        "Sub Most()\n"
                        "  With ActiveDocument.SpecSetup\n"
                        "    Debug.Print .ElementCalcResultMax\n"
                        "    .ElementCalcResultMax = 25\n"
                        "    Debug.Print .ElementCalcResultMax\n"
                        "  End With\n"
                        "End Sub\n"),
            " 100 \r\n 25 \r\n");
  // The macro host is already shut down here, so the value is in the document's settings and not
  // just in the script's object.
  EXPECT_EQ(doc->m_SpecSettings.ElemComp.maxResult, 25);
}

// A macro keeps the file's SpecSetup: while the file is open it reads back the recalibration tolerance unit it
// set; once the macro has closed the file the same object reads 0.
TEST_F(SetupsTest, AMacroReadsTheRecalibrationToleranceUnitUntilItClosesTheFile) {
  EXPECT_EQ(RunLabMacro("Tolerance",
                        "Sub Tolerance()\n"
                        "  Dim d, s\n"
                        "  Set d = ActiveDocument\n"
                        "  Set s = d.SpecSetup\n"
                        "  s.AutoCalMassTolType = 1\n"
                        "  Debug.Print s.AutoCalMassTolType\n"
                        "  d.Close\n"
                        "  Debug.Print s.AutoCalMassTolType\n"
                        "End Sub\n"),
            " 1 \r\n 0 \r\n");
}

TEST_F(SetupsTest, ReferenceMassFiles) {
  const auto& recal = doc->m_SpecSettings.AutoRecal;
  std::vector<double> fourteen;
  // Written from 1400 down to 100 on purpose. The result keeps 100 to 1000, so the masses are
  // sorted before the list is cut to ten; cutting first would have kept 1400 to 500.
  for (int i = 14; i >= 1; --i) fourteen.push_back(100.0 * i);
  const std::string many = RefFile("many.ref", fourteen);
  spec.Put("AutoCalRefFilename", Variant(many));
  ASSERT_EQ(recal.refMasses.size(), 10u);
  EXPECT_EQ(recal.refMasses.front().mass, 100.0);
  EXPECT_EQ(recal.refMasses.back().mass, 1000.0);
  EXPECT_EQ(spec.Get("AutoCalRefFilename").ToString(), many);
  // Reading the file must not leave the host marked as being inside an automation call.
  EXPECT_FALSE(autoHost.inAutomationCall);

  spec.Put("AutoCalRefFilename", Variant(RefFile("three.ref", {300.0, 100.0, 200.0})));
  EXPECT_EQ(recal.refMasses.size(), 3u);

  // A file that cannot be read keeps the name and the masses in use together.
  const std::string kept = recal.refFile;
  // A folder with a reference file's name exists but cannot be read as one, a different failure
  // from the missing file.
  std::filesystem::create_directories(std::string(dir / "folder.ref"));
  for (const std::string& bad : {std::string(dir / "missing.ref"), std::string(dir / "folder.ref")}) {
    spec.Put("AutoCalRefFilename", Variant(bad));
    EXPECT_EQ(recal.refFile, kept) << bad;
    EXPECT_EQ(recal.refMasses.size(), 3u) << bad;
  }
  // An empty name is not a failed read: it clears the file name and the masses together.
  spec.Put("AutoCalRefFilename", Variant(""));
  EXPECT_EQ(recal.refFile, "");
  EXPECT_TRUE(recal.refMasses.empty());
}

TEST_F(SetupsTest, NamesAndDetachedObjects) {
  EXPECT_EQ(chro.Get("Name").ToString(), "a.spc - ChroView Preferences");
  EXPECT_EQ(spec.Get("Name").ToString(), "a.spc - SpecView Preferences");
  EXPECT_EQ(spec.Get("Parent").pdispVal, object.Get());
  EXPECT_EQ(spec.Get("Application").pdispVal, nullptr) << "no Application object exists yet";
  // Closing the document and ending its tracking cuts the automation objects off, though this test
  // still holds them. From here on they answer with neutral values: a name without the file, zero,
  // empty text and no parent.
  doc->OnCloseDocument();
  AutoDocuments().TrackDocument(doc.get(), false);  // as the program's document host does
  EXPECT_EQ(object.Get("ChroSetup").pdispVal, nullptr);
  EXPECT_EQ(chro.Get("Name").ToString(), "ChroView Preferences");
  EXPECT_EQ(spec.Get("SmoothFilterWidth").ToLong(), 0);
  EXPECT_EQ(spec.Get("DeisotopeAdductFormula").ToString(), "");
  EXPECT_EQ(spec.Get("Parent").pdispVal, nullptr);
  // These writes have no document to reach. The test passes if neither throws.
  spec.Put("SmoothFilterWidth", Variant(int16_t(9)));
  spec.Put("AutoCalRefFilename", Variant(""));
}

// A view object's stand-in for the peak-settings objects.
struct ViewStandIn : PeakSettingsParent {
  IDispatch* ParentDispatch() override { return nullptr; }
  std::string ParentName() override { return "a.spc - ChroView"; }
  IDualAutoApp* AppObject() override { return nullptr; }
};

// The peak properties exist so that scripts using them keep running: a write succeeds and changes
// nothing, and a read gives a fixed value, such as 0 after writing 5 or true after writing false.
TEST(PeakSettingsTest, PeakPropertiesReadConstantsAndIgnoreWrites) {
  ComPtr<IDualAutoChroPeak> chroPeaks;
  ASSERT_EQ(CAutoChroPeak::CreateInstance(chroPeaks.GetAddressOf()), S_OK);
  ComPtr<IDualAutoSpecPeak> specPeaks;
  ASSERT_EQ(CAutoSpecPeak::CreateInstance(specPeaks.GetAddressOf()), S_OK);
  DispatchDriver c(chroPeaks.Get()), s(specPeaks.Get());
  c.Put("PeakMinPoints", Variant(int16_t(5)));
  EXPECT_EQ(c.Get("PeakMinPoints").ToLong(), 0);
  c.Put("PeakLabelsEnabled", Variant(false));
  EXPECT_TRUE(c.Get("PeakLabelsEnabled").ToBool());
  s.Put("PeakLabelThreshold", Variant(0.5));
  EXPECT_EQ(s.Get("PeakLabelThreshold").dblVal, 0.0);
  EXPECT_EQ(c.Get("PeakThresholdPercent").dblVal, 0.0) << "reachable by name though not published";
  LONG global = 0;
  EXPECT_EQ(chroPeaks->get_PeakSettingsGlobal(&global), S_OK);
  EXPECT_EQ(global, 1);

  EXPECT_EQ(c.Get("Name").ToString(), "Peak Settings");
  ViewStandIn view;
  // The view is a local that is destroyed before the peak object, so the parent is set back to
  // null below while the view still exists.
  static_cast<CAutoChroPeak*>(chroPeaks.Get())->SetParent(&view);
  // The parent's name is put in front; without a parent the name is just "Peak Settings".
  EXPECT_EQ(c.Get("Name").ToString(), "a.spc - ChroView Peak Settings");
  static_cast<CAutoChroPeak*>(chroPeaks.Get())->SetParent(nullptr);
  EXPECT_EQ(c.Get("Parent").pdispVal, nullptr);

  // Only Parent, Application and Name are published.
  const struct {
    const korvane::com::DispatchTable* table;
    DISPID firstPublished;
  } tables[] = {{&CAutoChroPeak::Dispatch(), 11}, {&CAutoSpecPeak::Dispatch(), 13}};
  // An entry is hidden exactly when its id is below the first published one. Ids 11 and 12 are
  // therefore visible in the first table and hidden in the second, whose published ids start at
  // 13.
  for (const auto& t : tables)
    for (const auto& e : t.table->Entries()) EXPECT_EQ(e.hidden, e.id < t.firstPublished) << e.id;
}

}  // namespace

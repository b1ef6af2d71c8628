// The calibration, settings and instrument-information operations for storage types 0 to 8: the generic types
// of each operation reach a recording back-end, the others give the operation's failure answer without touching
// it. Types 5 and 8 are the real MALDI and TOF/TOF back-ends; an operation they do not offer fails there too.
#include "data/analysis/VXT2DAnalysis.h"
#include "data/analysis/tests/T2DTestFixture.h"
#include "data/analysis/tests/ExpectedRoutes.h"
#include "data/analysis/tests/WrapperFixture.h"

#include <functional>
#include <sstream>

namespace {

using wrapperfixture::RecordingAnalysis;
using wrapperfixture::WrapperProbe;
namespace routes = expected_routes;

// Each value is followed by a space, the last one too: Show(13, 21) gives "13 21 ", and a zero
// with an empty string gives "0  " with two spaces. The expected texts in the table end
// accordingly.
template <class... T>
std::string Show(const T&... values) {
  std::ostringstream out;
  ((out << values << ' '), ...);
  return out.str();
}

// The recording back-end with the services of these operations, each answering its own number.
class ServiceRecording : public RecordingAnalysis {
 public:
  // Sets the state behind operations without an override here, with values the table can
  // recognise: dead time 13, version sw-9, and segment, subsegment and subevent 3, 4 and 5. The
  // base constructor must already have filled m_acqEngine, which is copied here.
  explicit ServiceRecording(unsigned type) : RecordingAnalysis(type) {
    m_calEngine.reset(m_acqEngine->Copy());
    m_recalibrated = TRUE;
    m_origCalExists = TRUE;
    m_tdcDeadTime = 13;
    m_softwareVersion = "sw-9";
    m_currentSegment = 3;
    m_curSpec.sub.subsegment = 4;
    m_curSpec.sub.subevent = 5;
  }
  // The text is 26 characters long, 21 in the first line and 5 in the second, CR LF included.
  // RestoreSettingsData is expected to give that length in its text form and two entries in its
  // map form.
  int GetSettingsData(std::string& text) override {
    text = "Version\\Version=3.1\r\nk=v\r\n";
    return Rec("GetSettingsData", 1);
  }
  int SaveSettingsData(const std::string&) override { return Rec("SaveSettingsData", 71); }
  int GetSpecPeakLabel(std::string& text) override {
    text = "s";
    return Rec("GetSpecPeakLabel", 72);
  }
  int SaveSpecPeakLabel(const std::string&) override { return Rec("SaveSpecPeakLabel", 73); }
  int GetChroPeakLabel(std::string& text) override {
    text = "c";
    return Rec("GetChroPeakLabel", 74);
  }
  int SaveChroPeakLabel(const std::string&) override { return Rec("SaveChroPeakLabel", 75); }
  // The overloads differ only in the pointer type of their argument; separate names and numbers
  // show which one the wrapper picked.
  int SaveNewCalibConst(const double*) override { return Rec("SaveNewCalibConst(constants)", 76); }
  int SaveNewCalibConst(const char*) override { return Rec("SaveNewCalibConst(path)", 77); }
  int ReadNewCalibConst(const char*, std::string&, int, int) override { return Rec("ReadNewCalibConst(text)", 78); }
  int ReadNewCalibConst(const char*, double*, int, int) override { return Rec("ReadNewCalibConst(constants)", 79); }
  unsigned long GetConfigString(unsigned, std::string&) override { return Rec("GetConfigString", 80); }
  int GetInstrumentMode() override { return Rec("GetInstrumentMode", 81); }
  // Returns nothing, so the 1 in the expected "1 date " is the wrapper's own success answer; only
  // the text comes from here.
  void GetFileDateTime(std::string& text, time_t*) override {
    Rec("GetFileDateTime", 0);
    text = "date";
  }
  // A null result looks the same as the answer of a type without a route. The table therefore
  // leaves the answer of this operation and of the two method lookups empty, and the test checks
  // the recorded calls instead.
  CInstrumentConfig* GetInstrumentConfig(const unsigned&, const unsigned&) override {
    Rec("GetInstrumentConfig", 0);
    return nullptr;
  }
  VXMsMethod* GetMsMethodConfig(unsigned) override {
    Rec("GetMsMethodConfig", 0);
    return nullptr;
  }
  LcMethod* GetLcMethodConfig(unsigned) override {
    Rec("GetLcMethodConfig", 0);
    return nullptr;
  }
  int ReadRawChroData(unsigned char*&, unsigned&) override { return Rec("ReadRawChroData", 82); }
  int GetRawInstrumentConfig(unsigned, unsigned char*&, unsigned&) override {
    return Rec("GetRawInstrumentConfig", 83);
  }
  int ReadRawLogData(unsigned char*&, unsigned&) override { return Rec("ReadRawLogData", 84); }
  int GetRawSegmentData(unsigned char*&, unsigned&) override { return Rec("GetRawSegmentData", 85); }
  int SaveRawSegmentData(const SEGMENTRECORD_V40*&, const unsigned&) override {
    return Rec("SaveRawSegmentData(records)", 86);
  }
  int SaveRawSegmentData(unsigned char*, unsigned) override { return Rec("SaveRawSegmentData(bytes)", 87); }
};

using Call = std::function<std::string(VXAnalysisWrapper&)>;

// The test's folder, for the operations that write a file.
std::string g_folder;

// One operation with its expected outcome per storage type. Where one of the two flags is true the
// call is still made on the real back-end, but its result is not compared. An answer equal to the
// failure text would not show whether the back-end was reached, so such a row leaves the answer
// empty.
struct Route {
  const char* op;
  uint32_t generic;  // the generic back-end's types
  bool maldi;        // type 5 is served by the MALDI back-end
  bool t2d;          // type 8 is served by the TOF/TOF back-end
  Call call;
  std::string failure;  // where no back-end serves the call
  std::string answer;   // the recording back-end's answer ("": any, as long as it was called)
};

// Turns an engine pointer into "1 " or "0 ". The null test is stored before the delete, so the
// pointer is not read afterwards. owned is false for GetAnalysisCalEngine, whose engine must not
// be deleted here.
std::string Engine(VXAnalysisCalEngine* engine, bool owned) {
  const bool made = engine != nullptr;
  if (owned) delete engine;
  return Show(made);
}

std::vector<Route> Routes() {
  using W = VXAnalysisWrapper;
  // Static storage lets the lambdas use these without a capture and keeps them alive after
  // Routes() has returned, which is when the calls run.
  static unsigned char* bytes = nullptr;
  static unsigned size = 0;
  static const SEGMENTRECORD_V40* records = nullptr;
  return {
      // ---- calibration ----
      {"GetOrigCalib", routes::kOrigCalib, true, true, [](W& w) { return Engine(w.GetOrigCalib(), true); }, "0 ", "1 "},
      {"GetCurrentCalEngine", routes::kCurrentCalEngine, true, true,
       [](W& w) { return Engine(w.GetCurrentCalEngine(), true); }, "0 ", "1 "},
      {"GetAnalysisCalEngine", routes::kAnalysisCalEngine, false, true,
       [](W& w) { return Engine(w.GetAnalysisCalEngine(), false); }, "0 ", "1 "},
      {"GetOrigCalibConst", routes::kOrigCalib, false, false,
       [](W& w) {
         double c[8] = {};
         return Show(w.GetOrigCalibConst(c));
       },
       "0 ", "1 "},
      {"DoesOrigCalExist", routes::kOrigCalExists, true, true, [](W& w) { return Show(w.DoesOrigCalExist()); }, "0 ",
       "1 "},
      {"MassRecalibrated", routes::kCalibConstants, true, true, [](W& w) { return Show(w.MassRecalibrated()); }, "0 ",
       "1 "},
      {"SetNewCalibConst", routes::kCalibConstants, true, true,
       [](W& w) {
         // The wrapper call has no result to show, so both texts of the row are empty and the
         // recorded calls decide the outcome. The engine is held by this lambda until the call is
         // over.
         auto engine = vantortest::EngineFor(vantortest::MaldiContext(), 0);
         w.SetNewCalibConst(engine.get());
         return std::string();
       },
       "", ""},
      {"SaveNewCalibConst(path)", routes::kCalibConstants, false, false,
       [](W& w) { return Show(w.SaveNewCalibConst((g_folder + "/x.cal").c_str())); }, "0 ", "77 "},
      {"SaveNewCalibConst(constants)", routes::kCalibConstants, false, false,
       [](W& w) {
         const double c[2] = {1, 2};
         return Show(w.SaveNewCalibConst(c));
       },
       "0 ", "76 "},
      {"ReadNewCalibConst(text)", routes::kCalibConstants, false, true,
       [](W& w) {
         std::string text;
         return Show(w.ReadNewCalibConst("missing.cal", text, 0, 0));
       },
       "0 ", "78 "},
      {"ReadNewCalibConst(constants)", routes::kCalibConstants, false, false,
       [](W& w) {
         double c[2] = {};
         return Show(w.ReadNewCalibConst("missing.cal", c, 0, 0));
       },
       "0 ", "79 "},
      {"TDC dead time", routes::kTdcDeadTime, false, false,
       [](W& w) {
         // Reading, setting and reading again checks both directions. A routed type answers 13
         // from the constructor of ServiceRecording and then 21; the others answer -1 twice, so
         // the set leaves no trace.
         const int before = w.GetTDCDeadTime();
         w.SetTDCDeadtime(21);
         return Show(before, w.GetTDCDeadTime());
       },
       "-1 -1 ", "13 21 "},
      {"TDC saturation correction", routes::kTdcSaturation, false, false,
       [](W& w) {
         // The recording back-end starts at 1, so setting 0 is a visible change. Without a route
         // both reads give 0, which means that only the first read tells the two cases apart.
         const int before = w.GetTDCSaturationCorrectionOn();
         w.SetTDCSaturationCorrectionOn(0);
         return Show(before, w.GetTDCSaturationCorrectionOn());
       },
       "0 0 ", "1 0 "},
      // ---- settings and labels ----
      {"SaveSettingsData", routes::kSaveSettings, true, true,
       [](W& w) {
         VXStringList lines = {"a\\b=1\r\n"};
         return Show(w.SaveSettingsData(lines, ""));
       },
       "0 ", "71 "},
      {"RestoreSettingsData(map)", routes::kRestoreSettings, true, true,
       [](W& w) {
         VXStringMap map;
         const int r = w.RestoreSettingsData(&map, "", 0);
         return Show(r, map.size());
       },
       "0 0 ", "1 2 "},
      {"RestoreSettingsData(text)", routes::kRestoreSettings, true, false,
       [](W& w) {
         // The old content makes clearing visible: after a failure the size must be 0 and not 3.
         std::string text = "old";
         const int r = w.RestoreSettingsData(text, "", 0);
         return Show(r, text.size());
       },
       "0 0 ", "1 26 "},
      {"SaveSpecPeakLabel", routes::kLabels, true, true, [](W& w) { return Show(w.SaveSpecPeakLabel("A;B", "")); },
       "0 ", "73 "},
      {"GetSpecPeakLabel", routes::kLabels, true, true,
       [](W& w) {
         std::string text = "old";
         const int r = w.GetSpecPeakLabel(text, "", 0);
         return Show(r, text);
       },
       "0  ", "72 s "},
      {"SaveChroPeakLabel", routes::kLabels, false, true, [](W& w) { return Show(w.SaveChroPeakLabel("A;B", "")); },
       "0 ", "75 "},
      {"GetChroPeakLabel", routes::kLabels, false, true,
       [](W& w) {
         std::string text = "old";
         const int r = w.GetChroPeakLabel(text, "");
         return Show(r, text);
       },
       "0  ", "74 c "},
      // ---- instrument information ----
      {"GetInstrumentMode", routes::kInstrumentMode, true, true, [](W& w) { return Show(w.GetInstrumentMode()); }, "0 ",
       "81 "},
      {"GetSoftwareVersion", routes::kComments, true, false,
       [](W& w) {
         // Unlike the label reads, where a failure clears the text, a failed version read must
         // leave the caller's text alone, hence "0 old ". The file date below follows the same
         // rule.
         std::string text = "old";
         const int r = w.GetSoftwareVersion(text);
         return Show(r, text);
       },
       "0 old ", "1 sw-9 "},
      {"GetFileDateTime", routes::kFileDateTime, true, false,
       [](W& w) {
         std::string text = "old";
         const int r = w.GetFileDateTime(text, nullptr);
         return Show(r, text);
       },
       "0 old ", "1 date "},
      {"GetMsMethodConfig", routes::kMethods, false, false,
       [](W& w) { return Show(w.GetMsMethodConfig(0) != nullptr); }, "0 ", ""},
      {"GetLcMethodConfig", routes::kMethods, false, false,
       [](W& w) { return Show(w.GetLcMethodConfig(0) != nullptr); }, "0 ", ""},
      {"GetInstrumentConfig", routes::kInstrumentConfig, false, false,
       [](W& w) {
         const unsigned segment = 0, event = 0;
         return Show(w.GetInstrumentConfig(segment, event) != nullptr);
       },
       "0 ", ""},
      {"SaveConfiguration", routes::kTypes<4>, true, false,
       [](W& w) { return Show(w.SaveConfiguration(g_folder + "/x.cfg")); }, "0 ", ""},
      {"GetRawInstrumentConfig", routes::kRawData, false, false,
       [](W& w) { return Show(w.GetRawInstrumentConfig(0, bytes, size)); }, "0 ", "83 "},
      {"GetConfigString", routes::kConfigString, true, false,
       [](W& w) {
         std::string text;
         return Show(w.GetConfigString(0, text));
       },
       "0 ", "80 "},
      {"GetRawSegments", routes::kRawData, false, false,
       [](W& w) {
         SEGMENTRECORD_V40 buffer[2];
         SEGMENTRECORD_V40* p = buffer;
         return Show(w.GetRawSegments(p));
       },
       "0 ", "1 "},
      {"SaveRawSegmentData(records)", routes::kRawData, false, false,
       [](W& w) {
         const unsigned count = 0;
         return Show(w.SaveRawSegmentData(records, count));
       },
       "0 ", "86 "},
      {"GetRawSegmentData", routes::kGeneric, false, false, [](W& w) { return Show(w.GetRawSegmentData(bytes, size)); },
       "0 ", "85 "},
      {"SaveRawSegmentData(bytes)", routes::kGeneric, false, false,
       [](W& w) { return Show(w.SaveRawSegmentData(bytes, 0)); }, "0 ", "87 "},
      {"ReadRawChroData", routes::kRawData, false, false, [](W& w) { return Show(w.ReadRawChroData(bytes, size)); },
       "0 ", "82 "},
      {"ReadRawLogData", routes::kRawData, false, false, [](W& w) { return Show(w.ReadRawLogData(bytes, size)); }, "0 ",
       "84 "},
      {"segment numbers", routes::kSegmentNumbers, false, false,
       [](W& w) { return Show(w.GetCurrentSpecSegment(), w.GetMsMethodSegmentNo(), w.GetMsMethodEventNo()); }, "0 0 0 ",
       "3 4 5 "},
  };
}

class WrapperInfoRouting : public t2dtest::T2DServerTest {
 protected:
  // The base set-up runs before registryDir_ is used. The handler is installed before the files
  // are written, so messages from the writing count as well.
  void SetUp() override {
    T2DServerTest::SetUp();
    VXRDataMessages::SetMessageHandler([this](int, const std::string& text) { messages.push_back(text); });
    maldi = wrapperfixture::WriteMaldiCompound(registryDir_.string(), "maldi", 3);
    t2d = WriteRecords("run.t2d", 3);
    g_folder = registryDir_.string();
  }
  // The handler captures this, so it has to go before the fixture is destroyed; a later message
  // would otherwise reach a dead object.
  void TearDown() override {
    VXRDataMessages::SetMessageHandler(nullptr);
    T2DServerTest::TearDown();
  }

  std::string maldi, t2d;
  std::vector<std::string> messages;
};

// Each row runs on a new wrapper for each of the nine types, so a call that changes the back-end,
// such as setting the dead time, cannot influence the next run.
TEST_F(WrapperInfoRouting, EveryOperationReachesTheBackEndsOfItsTypesOnly) {
  for (const Route& route : Routes()) {
    for (unsigned type = 0; type <= 8; ++type) {
      SCOPED_TRACE(std::string(route.op) + ", type " + std::to_string(type));
      WrapperProbe w;
      // Stays null for types 0, 5 and 8, which have no recording back-end. For the others it only
      // watches an object handed over to the wrapper, so it must not outlive w.
      ServiceRecording* fake = nullptr;
      if (type == 5) {
        ASSERT_EQ(w.OpenAnalysis(maldi.c_str(), 0), 1);
      } else if (type == 8) {
        ASSERT_EQ(w.OpenAnalysis(t2d.c_str(), 0), 1);
      } else if (type != 0) {
        auto analysis = std::make_unique<ServiceRecording>(type);
        fake = analysis.get();
        w.AttachGeneric(std::move(analysis));
        // Attaching may already call the back-end; emptying the list makes sure that only the
        // calls of the route itself count.
        fake->calls.clear();
      }
      // The expectations below are looked up by type, so they mean nothing if the wrapper took the
      // data for another one.
      ASSERT_EQ(w.RouteType(), type);
      const std::string got = route.call(w);
      // SaveSettingsData shows the three outcomes: a type in its set must give "71 "; type 7 is
      // not in the set and must give "0 " with no recorded call; types 5 and 8 have their flags
      // set and are not compared.
      if (fake && routes::Has(route.generic, type)) {
        if (route.answer.empty())
          EXPECT_FALSE(fake->calls.empty()) << "the back-end was not called";
        else
          EXPECT_EQ(got, route.answer);
      } else if ((type == 5 && route.maldi) || (type == 8 && route.t2d)) {
        // served by the back-end's own operation
      } else {
        EXPECT_EQ(got, route.failure);
        if (fake) {
          // The message is built only when the check fails, that is when the list has an entry, so
          // front() is not called on an empty list.
          EXPECT_TRUE(fake->calls.empty()) << fake->calls.front();
        }
      }
    }
  }
  // Refused operations must answer quietly, without sending a message.
  EXPECT_TRUE(messages.empty());
}

// The gaps of the sets: type 7 saves no settings and carries no calibration constants, type 6 has no sample
// numbers, and only types 3 and 4 answer electrospray parameters.
TEST_F(WrapperInfoRouting, TheSetsKeepTheirGaps) {
  EXPECT_FALSE(routes::Has(routes::kSaveSettings, 7));
  EXPECT_TRUE(routes::Has(routes::kRestoreSettings, 7));
  EXPECT_FALSE(routes::Has(routes::kCalibConstants, 7));
  EXPECT_TRUE(routes::Has(routes::kAnalysisCalEngine, 7));
  EXPECT_FALSE(routes::Has(routes::kSampleNumbers, 6));
  EXPECT_FALSE(routes::Has(routes::kConfigString, 6));
  // The parentheses around the set keep the comma between its template arguments from splitting
  // the macro's arguments.
  EXPECT_EQ(routes::kEsiParameters, (routes::kTypes<3, 4>));
  EXPECT_EQ(routes::kTdcDeadTime, (routes::kTypes<2, 3, 4>));
}

}  // namespace

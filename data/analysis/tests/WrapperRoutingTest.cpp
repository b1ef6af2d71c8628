// Every facade operation of the file level, the reads and the results for storage types 0 to 8 (type 4 with
// diode-array and mass data, and a type-5 file held by the generic back-end): the generic types reach a
// recording back-end, the others give the operation's failure answer without touching it. Types 5 and 8 are
// served by the real MALDI and TOF/TOF back-ends; the operations they do not offer must fail there too.
#include "data/analysis/VXT2DAnalysis.h"
#include "data/analysis/tests/T2DTestFixture.h"
#include "data/analysis/tests/ExpectedRoutes.h"
#include "data/analysis/tests/WrapperFixture.h"

#include <algorithm>
#include <cfloat>
#include <functional>
#include <sstream>

namespace {

using wrapperfixture::RecordingAnalysis;
using wrapperfixture::WrapperProbe;
namespace routes = expected_routes;

// Joins the values into one text, each followed by a space, so expected answers end in a space and
// an empty string shows as a lone space: Show(0, "", true) gives "0  1 ". A bool prints as 0 or 1.
// Doubles print with the stream's default precision, which is why the DBL_MAX expectations below
// are built with Show itself instead of being typed out.
template <class... T>
std::string Show(const T&... values) {
  std::ostringstream out;
  ((out << values << ' '), ...);
  return out.str();
}

using Call = std::function<std::string(VXAnalysisWrapper&, WrapperDataType)>;

// One row of the routing table: an operation, the storage types whose back-end serves it, and the
// texts its call must give. `call` folds the return value and the chosen output arguments into one
// string, so a single comparison covers both. A new facade operation needs a row in Routes() to be
// checked here.
struct Route {
  const char* op;
  uint32_t generic;  // the generic back-end's types
  bool maldi;        // type 5 reaches the MALDI back-end
  bool t2d;          // type 8 reaches the TOF/TOF back-end
  Call call;
  std::string failure;   // the answer where no back-end serves the call
  std::string answer;    // the recording back-end's answer ("" : any answer, as long as it was called)
  std::string dad = {};  // the answer for type 4 with diode-array data ("" : the same as for mass data)
};

// Builds the table by value. The lambdas that use the local arrays capture them by copy, so the
// pointers they pass stay valid after this function has returned. Those that hand a captured array
// to an operation as output are `mutable`, since captured copies are const otherwise. Such a copy
// lives as long as its row and keeps what an earlier call wrote into it.
std::vector<Route> Routes() {
  double x[16] = {}, y[16] = {}, z[16] = {};
  unsigned long events[16] = {};
  const double lows[] = {90.0}, highs[] = {410.0};
  // Shared body for the GetSpectrumData row. The answer "1 3 5 6 " reads as result 1, three
  // points, then the first two intensities 5 and 6; with diode-array data "28 2 0 0 " means the
  // arrays kept their initial zeros.
  const auto spectrumData = [](VXAnalysisWrapper& w, WrapperDataType d) {
    // Callers size their arrays by the spectrum size.
    unsigned long n = std::max<unsigned long>(w.GetSpectrumSize(d), 16);
    std::vector<double> xs(n), ys(n);
    VXAnalysisCalEngine* engine = nullptr;
    std::string text = "old";
    const int r = w.GetSpectrumData(d, xs.data(), ys.data(), &n, engine, &text);
    // The engine pointer starts as null, so this delete is harmless when the call hands none back.
    // The caller releases the engine.
    delete engine;
    // After a failure the count and the arrays stay out of the text, so the failure answer is a
    // plain "0 " whatever n was.
    return r ? Show(r, n, ys[0], ys[1]) : Show(r);
  };
  return {
      {"Convert", routes::kConvert, false, false,
       [](VXAnalysisWrapper& w, WrapperDataType) { return Show(w.Convert("x", 0, 0)); }, "0 ", "61 "},
      {"summary setters", routes::kSummarySetters, false, false,
       [](VXAnalysisWrapper& w, WrapperDataType) {
         // The setters share one signature, which lets the braced list deduce a single
         // member-pointer type; a setter with another signature would not compile here. They
         // return nothing to compare, so both expected texts are empty and the recorded calls
         // alone decide whether the row passes.
         for (auto set :
              {&VXAnalysisWrapper::SetStorageTitle, &VXAnalysisWrapper::SetSampleName, &VXAnalysisWrapper::SetAuthor,
               &VXAnalysisWrapper::SetSampleType, &VXAnalysisWrapper::SetComments, &VXAnalysisWrapper::SetLastSavedBy,
               &VXAnalysisWrapper::SetCreateAppName, &VXAnalysisWrapper::SetCompanyName,
               &VXAnalysisWrapper::SetManagerName})
           (w.*set)("text");
         return std::string();
       },
       "", ""},
      {"GetInstrConfigType", routes::kInstrConfigType, true, false,
       [](VXAnalysisWrapper& w, WrapperDataType) { return Show(w.GetInstrConfigType()); }, "0 ", "3 "},
      {"GetNumSegments", routes::kGeneric, false, false,
       [](VXAnalysisWrapper& w, WrapperDataType) { return Show(w.GetNumSegments()); }, "0 ", "2 "},
      {"GetFileInfo", routes::kGeneric, true, true,
       [](VXAnalysisWrapper& w, WrapperDataType) {
         // The path is returned without Show, so "recorded" and "none" have no trailing space. A
         // null pointer is the failure answer.
         const CFileInfo* info = w.GetFileInfo();
         return info ? info->m_path : std::string("none");
       },
       "none", "recorded"},
      {"GetNumSpectra", routes::kReads, true, true,
       [](VXAnalysisWrapper& w, WrapperDataType d) { return Show(w.GetNumSpectra(d)); }, "0 ", "7 ", "21 "},
      {"GetSpectrumIndex", routes::kReads, true, true,
       [](VXAnalysisWrapper& w, WrapperDataType d) { return Show(w.GetSpectrumIndex(d)); }, "0 ", "3 ", "22 "},
      {"SetCurSpectrum", routes::kReads, true, true,
       [](VXAnalysisWrapper& w, WrapperDataType d) { return Show(w.SetCurSpectrum(d, 2)); }, "0 ", "2 ", "23 "},
      {"GetSpectrumTime", routes::kReads, false, false,
       [](VXAnalysisWrapper& w, WrapperDataType d) { return Show(w.GetSpectrumTime(d)); }, "0 ", "2.5 ", "24 "},
      {"GetSpecTimeAtIndex", routes::kReads, false, false,
       [](VXAnalysisWrapper& w, WrapperDataType d) { return Show(w.GetSpecTimeAtIndex(d, 1)); }, "0 ", "1.5 ", "25 "},
      {"GetSpecIndexAtTime", routes::kReads, false, false,
       [](VXAnalysisWrapper& w, WrapperDataType d) { return Show(w.GetSpecIndexAtTime(d, 3.6)); }, "0 ", "3 ", "26 "},
      {"GetSpectrumSize", routes::kReads, true, true,
       [](VXAnalysisWrapper& w, WrapperDataType d) { return Show(w.GetSpectrumSize(d)); }, "0 ", "11 ", "27 "},
      {"GetSpectrumData", routes::kReads, true, true, spectrumData, "0 ", "1 3 5 6 ", "28 2 0 0 "},
      {"GetSpectrumBasePeak", routes::kReads, false, false,
       [](VXAnalysisWrapper& w, WrapperDataType d) {
         // The -7 start values show whether the outputs were written. This operation must
         // overwrite them with zeros when it is not served, hence "0 0 " as its failure text.
         double bx = -7, by = -7;
         w.GetSpectrumBasePeak(d, &bx, &by);
         return Show(bx, by);
       },
       "0 0 ", "123 456 ", "29 30 "},
      {"IsSpectrumCentroid", routes::kReads, false, false,
       [](VXAnalysisWrapper& w, WrapperDataType) { return Show(w.IsSpectrumCentroid()); }, "0 ", "1 "},
      {"GetSpectrumAcqRange", routes::kReads, true, true,
       [](VXAnalysisWrapper& w, WrapperDataType d) {
         // Unlike the base peak, a range that is not served leaves both outputs alone: the failure
         // text keeps the two -7 values after the 0.
         double low = -7, high = -7;
         const int r = w.GetSpectrumAcqRange(d, low, high);
         return Show(r, low, high);
       },
       "0 -7 -7 ", "1 100 900 ", "1 31 32 "},
      {"GetNumChroCh", routes::kReads, true, false,
       [](VXAnalysisWrapper& w, WrapperDataType d) { return Show(w.GetNumChroCh(d)); }, "0 ", "2 ", "33 "},
      {"GetChroChSize", routes::kReads, true, false,
       [](VXAnalysisWrapper& w, WrapperDataType d) { return Show(w.GetChroChSize(d, 0), w.GetChroChSize(d, 2)); },
       "0 0 ", "5 0 ", "34 34 "},
      {"GetChroChData", routes::kReads, true, false,
       [=](VXAnalysisWrapper& w, WrapperDataType d) mutable { return Show(w.GetChroChData(d, 1, x, y, z, events)); },
       "0 ", "41 ", "35 "},
      {"GetChroChMax", routes::kReads, true, false,
       [](VXAnalysisWrapper& w, WrapperDataType d) { return Show(w.GetChroChMax(d, 0), w.GetChroChMax(d, 2)); }, "0 0 ",
       Show(9, -DBL_MAX), "36 36 "},
      {"GetChroChMin", routes::kReads, true, false,
       [](VXAnalysisWrapper& w, WrapperDataType d) { return Show(w.GetChroChMin(d, 0), w.GetChroChMin(d, 2)); }, "0 0 ",
       Show(1, DBL_MAX), "37 37 "},
      {"GetChroChName", routes::kReads, true, false,
       [](VXAnalysisWrapper& w, WrapperDataType d) {
         // Asks for a channel that the recording back-end has (1) and one it lacks (5). Show takes
         // its arguments by reference and prints after the second lookup has run, so `none`
         // appears as that lookup left it: "-" for mass data, "DAD" for diode-array data.
         std::string name = "-", none = "-";
         const int r = w.GetChroChName(d, 1, name);
         return Show(r, name, w.GetChroChName(d, 5, none), none);
       },
       "0 - 0 - ", "1 BPI 0 - ", "1 DAD 1 DAD "},
      {"GetChroEventAt", routes::kReads, false, false,
       [](VXAnalysisWrapper& w, WrapperDataType) { return Show(w.GetChroEventAt(2), w.GetChroEventAt(5)); }, "0 0 ",
       "12 4294967295 "},
      {"GetBaseMassAt", routes::kReads, false, false,
       [](VXAnalysisWrapper& w, WrapperDataType) { return Show(w.GetBaseMassAt(2), w.GetBaseMassAt(0)); }, "0 0 ",
       "102 -1 "},
      {"GetDADSpectrumStartWaveLength", routes::kDad, false, false,
       [](VXAnalysisWrapper& w, WrapperDataType) { return Show(w.GetDADSpectrumStartWaveLength()); }, "4294967295 ",
       "38 "},
      {"GetDADSpectrumWaveLengthStep", routes::kDad, false, false,
       [](VXAnalysisWrapper& w, WrapperDataType) { return Show(w.GetDADSpectrumWaveLengthStep()); }, "4294967295 ",
       "39 "},
      {"HasDADSpectrum", routes::kDad, false, false,
       [](VXAnalysisWrapper& w, WrapperDataType) { return Show(w.HasDADSpectrum(0)); }, "0 ", "40 "},
      {"CombineSpectra", routes::kCombineSpectra, true, false,
       [](VXAnalysisWrapper& w, WrapperDataType) {
         // The operation allocates both arrays and the caller frees them with delete[]. All three
         // pointers start as null, so the clean-up also works when nothing was served. The
         // expected answer is empty, so for a generic type the row asks just that the back-end was
         // called.
         double* cx = nullptr;
         double* cy = nullptr;
         unsigned long n = 0;
         VXAnalysisCalEngine* engine = nullptr;
         std::string text = "old";
         RangeInt range{0, 1};
         const int r = w.CombineSpectra(&cx, &cy, &n, engine, &text, &range, 1, nullptr, 0, 0, 0, 0.5);
         delete[] cx;
         delete[] cy;
         delete engine;
         return Show(r);
       },
       "0 ", ""},
      {"GetCombineSpectraSize", routes::kCombineSpectraSize, true, false,
       [](VXAnalysisWrapper& w, WrapperDataType) {
         // No return value is looked at, so the outputs carry the verdict: -7 -7 means untouched,
         // 100 900 is the recording back-end's range.
         double low = -7, high = -7;
         w.GetCombineSpectraSize(&low, &high);
         return Show(low, high);
       },
       "-7 -7 ", "100 900 "},
      {"GetCombineSpectraBitmap", routes::kCombineSpectraBitmap, true, false,
       [](VXAnalysisWrapper& w, WrapperDataType) {
         // The null check is stored before the bitmap is freed, as the pointer must not be used
         // afterwards. When the call is not served, the result is null and maxY keeps its -7,
         // giving "0 -7 ".
         double maxY = -7;
         unsigned char* bitmap = w.GetCombineSpectraBitmap(1, 2, 90.0, 410.0, 8, 16, 0, 1000, maxY);
         const bool made = bitmap != nullptr;
         delete[] bitmap;
         return Show(made, maxY);
       },
       "0 -7 ", ""},
      {"GetXIC", routes::kXic, true, false,
       [=](VXAnalysisWrapper& w, WrapperDataType) {
         // One mass range, 90 to 410, goes with one output row. The row is a local vector because
         // the lambda is not mutable and its captured arrays are const.
         std::vector<double> out(16);
         double* outs[] = {out.data()};
         double maximum = -7;
         return Show(w.GetXIC(lows, highs, 1, outs, &maximum, 0));
       },
       "0 ", ""},
      {"GetXAC", routes::kXac, false, false,
       [=](VXAnalysisWrapper& w, WrapperDataType) {
         std::vector<double> out(16);
         double* outs[] = {out.data()};
         double maximum = -7;
         return Show(w.GetXAC(lows, highs, 1, outs, &maximum, 0));
       },
       "0 ", "42 "},
      {"SaveSpecDataFile (constants)", routes::kSaveSpecConstants, false, false,
       [=](VXAnalysisWrapper& w, WrapperDataType) {
         // SaveSpecDataFile has two overloads, told apart by their last arguments. The two
         // integers after the constants select this one, and the answer 60 instead of 59 proves
         // that the call went to it.
         const double constants[2] = {1.0, 2.0};
         return Show(w.SaveSpecDataFile("", x, y, 2, "", 1.0, 2.0, constants, 0, 0));
       },
       "0 ", "60 "},
      {"SaveSpecDataFile (engine)", routes::kSaveSpecEngine, true, false,
       [=](VXAnalysisWrapper& w, WrapperDataType) {
         // The string list and the final text select the other overload, whose recorded answer is
         // 59.
         return Show(w.SaveSpecDataFile("", x, y, 2, "", 1.0, 2.0, nullptr, 0, VXStringList{}, ""));
       },
       "0 ", "59 "},
      {"SaveChroDataFile", routes::kSaveChro, false, false,
       [=](VXAnalysisWrapper& w, WrapperDataType) { return Show(w.SaveChroDataFile("", x, y, 2, "")); }, "0 ", "62 "},
      {"GetNumResultSpcs", routes::kResults, true, false,
       [](VXAnalysisWrapper& w, WrapperDataType) {
         // The 99 must survive an operation that is not served ("0 99 "), while the recording
         // back-end replaces it with 4.
         unsigned long n = 99;
         const int r = w.GetNumResultSpcs(&n);
         return Show(r, n);
       },
       "0 99 ", "46 4 "},
      {"GetResultSpcList", routes::kResults, true, false,
       [](VXAnalysisWrapper& w, WrapperDataType) {
         // Starts as null so that the delete[] is harmless when no array is handed back.
         std::string* names = nullptr;
         const int r = w.GetResultSpcList(names, 0);
         delete[] names;
         return Show(r);
       },
       "0 ", "47 "},
      {"GetNumResultChros", routes::kResults, false, false,
       [](VXAnalysisWrapper& w, WrapperDataType) {
         unsigned long n = 99;
         const int r = w.GetNumResultChros(&n);
         return Show(r, n);
       },
       "0 99 ", "48 5 "},
      {"GetResultChroList", routes::kResults, false, false,
       [](VXAnalysisWrapper& w, WrapperDataType) {
         std::string* names = nullptr;
         return Show(w.GetResultChroList(names, 0));
       },
       "0 ", "49 "},
      {"ReadResultSpectrum (text)", routes::kResults, true, false,
       [=](VXAnalysisWrapper& w, WrapperDataType) mutable {
         // The log starts as "old" and must come back empty even where no back-end serves the
         // call. The failure text "0  1 " reads as result 0, an empty description, and an empty
         // log.
         unsigned long n = 16;
         VXAnalysisCalEngine* engine = nullptr;
         std::string description, settings, log = "old";
         const int r = w.ReadResultSpectrum(x, y, &n, "absent", engine, description, settings, log);
         delete engine;
         return Show(r, description, log.empty());
       },
       "0  1 ", "44 recorded result 1 "},
      {"ReadResultSpectrum (map)", routes::kResults, true, false,
       [=](VXAnalysisWrapper& w, WrapperDataType) mutable {
         // Passing the map by pointer selects the second overload. The map starts with one entry
         // and must end with none in both expected answers, so stale settings do not outlive a
         // failed read.
         unsigned long n = 16;
         VXAnalysisCalEngine* engine = nullptr;
         std::string description, log = "old";
         VXStringMap map = {{"a", "b"}};
         const int r = w.ReadResultSpectrum(x, y, &n, "absent", engine, description, &map, log);
         delete engine;
         return Show(r, map.size(), log.empty());
       },
       "0 0 1 ", "44 0 1 "},
      {"ReadResultSpectrumXRange", routes::kResults, true, false,
       [](VXAnalysisWrapper& w, WrapperDataType) {
         double low = -7, high = -7;
         const int r = w.ReadResultSpectrumXRange(&low, &high);
         return Show(r);
       },
       "0 ", "43 "},
      {"GetResultSpectrumBasePeak", routes::kResults, false, false,
       [](VXAnalysisWrapper& w, WrapperDataType) {
         // As with GetSpectrumBasePeak, the failure path must write zeros over the -7 start
         // values. GetResultChroMax and GetResultChroMin below must leave theirs as they are.
         double bx = -7, by = -7;
         const int r = w.GetResultSpectrumBasePeak(&bx, &by);
         return Show(r, bx, by);
       },
       "0 0 0 ", "1 51 52 "},
      {"IsResultSpectrumCentroid", routes::kResults, true, false,
       [](VXAnalysisWrapper& w, WrapperDataType) { return Show(w.IsResultSpectrumCentroid()); }, "0 ", "53 "},
      {"GetResultChroSize", routes::kResults, false, false,
       [](VXAnalysisWrapper& w, WrapperDataType) {
         unsigned long size = 99;
         const int r = w.GetResultChroSize("c", size, 0);
         return Show(r, size);
       },
       "0 99 ", "50 6 "},
      {"ReadResultChromatogram", routes::kResults, false, false,
       [=](VXAnalysisWrapper& w, WrapperDataType) mutable {
         std::string title;
         return Show(w.ReadResultChromatogram(x, y, z, events, "c", title));
       },
       "0 ", "45 "},
      {"GetResultChroName", routes::kResults, false, false,
       [](VXAnalysisWrapper& w, WrapperDataType) {
         std::string name = "-";
         const int r = w.GetResultChroName(name);
         return Show(r, name);
       },
       "0 - ", "54 chro "},
      {"GetResultChroMax", routes::kResults, false, false,
       [](VXAnalysisWrapper& w, WrapperDataType) {
         double v = -7;
         const int r = w.GetResultChroMax(v);
         return Show(r, v);
       },
       "0 -7 ", "55 55.5 "},
      {"GetResultChroMin", routes::kResults, false, false,
       [](VXAnalysisWrapper& w, WrapperDataType) {
         double v = -7;
         const int r = w.GetResultChroMin(v);
         return Show(r, v);
       },
       "0 -7 ", "56 56.5 "},
      {"DeleteResultSpec", routes::kResults, true, false,
       [](VXAnalysisWrapper& w, WrapperDataType) { return Show(w.DeleteResultSpec("absent")); }, "0 ", "57 "},
      {"DeleteResultChro", routes::kResults, false, false,
       [](VXAnalysisWrapper& w, WrapperDataType) { return Show(w.DeleteResultChro("absent")); }, "0 ", "58 "},
  };
}

// How a facade of one storage type is made.
struct Kind {
  const char* what;
  unsigned type;  // the routing type
  WrapperDataType data;
  bool recording;  // a recording back-end with `header` as its storage type
  // Can differ from the routing type: the generic back-end with header 5 is routed as type 4. Not
  // used when `recording` is false.
  unsigned header;
};

// Supplies the tests with a MALDI compound file, a TOF/TOF file and a record of the messages sent
// out while a test runs.
class WrapperRouting : public t2dtest::T2DServerTest {
 protected:
  // Returns a facade in the state that `kind` describes. Type 0 matches no branch and stays
  // unopened. `fake` is null unless a recording back-end is attached; the facade owns that object,
  // so the pointer is good just as long as the returned facade lives. Failed opens use EXPECT
  // because ASSERT cannot be used in a function that returns a value; the caller asserts the
  // routing type next.
  std::unique_ptr<WrapperProbe> Make(const Kind& kind, RecordingAnalysis*& fake) {
    auto w = std::make_unique<WrapperProbe>();
    fake = nullptr;
    if (kind.recording) {
      auto analysis = std::make_unique<RecordingAnalysis>(kind.header);
      // Taken before the move, which leaves `analysis` empty.
      fake = analysis.get();
      w->AttachGeneric(std::move(analysis));
    } else if (kind.type == 5) {
      EXPECT_EQ(w->OpenAnalysis(maldi.c_str(), 0), 1);
    } else if (kind.type == 8) {
      EXPECT_EQ(w->OpenAnalysis(t2d.c_str(), 0), 1);
    }
    return w;
  }

  void SetUp() override {
    T2DServerTest::SetUp();
    // The handler captures this fixture, so TearDown has to remove it before the fixture goes
    // away.
    VXRDataMessages::SetMessageHandler([this](int, const std::string& text) { messages.push_back(text); });
    maldi = wrapperfixture::WriteMaldiCompound(registryDir_.string(), "maldi", 3);
    t2d = WriteRecords("run.t2d", 3);
  }
  void TearDown() override {
    VXRDataMessages::SetMessageHandler(nullptr);
    T2DServerTest::TearDown();
  }

  std::string maldi, t2d;
  // Message texts in order of arrival; the handler's integer argument is dropped.
  std::vector<std::string> messages;
};

// Runs each row of the table against a fresh facade of each kind, so no pair sees what another
// left behind. The expected text follows from the kind: the recording back-end's answer where the
// row's generic set has the routing type, no check of the text where the real MALDI or TOF/TOF
// back-end serves the call, and the failure answer in the remaining cases.
TEST_F(WrapperRouting, EveryOperationReachesTheBackEndsOfItsTypesOnly) {
  const Kind kinds[] = {
      {"unopened", 0, WRAPPER_MS_DATA, false, 0},
      {"type 1", 1, WRAPPER_MS_DATA, true, 1},
      {"type 2", 2, WRAPPER_MS_DATA, true, 2},
      {"type 3", 3, WRAPPER_MS_DATA, true, 3},
      {"type 3 asking for diode-array data", 3, WRAPPER_DAD_DATA, true, 3},
      {"type 4, mass data", 4, WRAPPER_MS_DATA, true, 4},
      {"type 4, diode-array data", 4, WRAPPER_DAD_DATA, true, 4},
      {"type 5", 5, WRAPPER_MS_DATA, false, 5},
      {"type 5 held by the generic back-end", 4, WRAPPER_MS_DATA, true, 5},
      {"type 6", 6, WRAPPER_MS_DATA, true, 6},
      {"type 7", 7, WRAPPER_MS_DATA, true, 7},
      {"type 8", 8, WRAPPER_MS_DATA, false, 8},
  };
  for (const Route& route : Routes()) {
    for (const Kind& kind : kinds) {
      SCOPED_TRACE(std::string(route.op) + ", " + kind.what);
      RecordingAnalysis* fake = nullptr;
      auto w = Make(kind, fake);
      // Stops the test if the facade was not set up as the kind says; the branches below would
      // otherwise compare against the wrong expectation.
      ASSERT_EQ(w->RouteType(), kind.type);
      // Drops calls recorded while the facade was set up, so that what remains comes from the
      // operation itself.
      if (fake) fake->calls.clear();
      const std::string got = route.call(*w, kind.data);
      // Diode-array answers apply to type 4 alone. Type 3 asked for diode-array data must give the
      // mass answer: GetNumSpectra gives "7 " there, and "21 " for type 4.
      const bool dad = kind.data == WRAPPER_DAD_DATA && kind.type == 4 && !route.dad.empty();
      if (kind.recording && routes::Has(route.generic, kind.type)) {
        // Fails just when the row has no exact answer and nothing was recorded. Where an exact
        // answer is given, the comparison below stands in for this check.
        EXPECT_FALSE(fake->calls.empty() && route.answer.empty()) << "the back-end was not called";
        if (dad) {
          EXPECT_EQ(got, route.dad);
        } else if (!route.answer.empty()) {
          EXPECT_EQ(got, route.answer);
        }
      } else if ((kind.type == 5 && route.maldi) || (kind.type == 8 && route.t2d)) {
        // served by the back-end's own operation
      } else {
        // Also reached by the unopened facade and by real files of types 5 and 8 for operations
        // they lack: GetNumSegments on a TOF/TOF file must give "0 ".
        EXPECT_EQ(got, route.failure);
        if (fake) {
          // The streamed text is evaluated only when the expectation fails, so front() is not
          // called on an empty list.
          EXPECT_TRUE(fake->calls.empty()) << fake->calls.front();
        }
      }
    }
  }
  // Neither the opens nor the operations that are not served may send a message; failure is told
  // by the return value alone.
  EXPECT_TRUE(messages.empty());
}

TEST_F(WrapperRouting, TOFTOFFilesOpenWhateverTheCaseOfTheirExtension) {
  // The name differs from run.t2d in more than case, so the two files stay separate on file
  // systems that ignore case.
  const std::string upper = WriteRecords("RUN2.T2D", 2);
  for (const std::string& path : {t2d, upper}) {
    SCOPED_TRACE(path);
    WrapperProbe w;
    ASSERT_EQ(w.OpenAnalysis(path.c_str(), 0), 1);
    EXPECT_EQ(w.GetStorageType(), 8u);
    EXPECT_NE(w.T2D(), nullptr);
    ASSERT_NE(w.GetFileInfo(), nullptr);
    // The path is kept as it was passed in, with its case unchanged.
    EXPECT_EQ(w.GetFileInfo()->m_path, path);
  }
  // Has to come before the refused file below, whose open adds a message.
  EXPECT_TRUE(messages.empty());
  // A file the reader refuses is a failed open, not a missing back-end.
  const std::string bad = Write("bad.t2d", std::vector<uint8_t>(64, 0xAB));
  WrapperProbe w;
  EXPECT_EQ(w.OpenAnalysis(bad.c_str(), 0), 0);
  EXPECT_EQ(w.GetOpenFailure(), WrapperOpenFailure::kOpenFailed);
  // The list was empty until this open, so the comparison also proves that the failure is reported
  // exactly once.
  EXPECT_EQ(messages, std::vector<std::string>{"Failed to open " + bad});
}

}  // namespace

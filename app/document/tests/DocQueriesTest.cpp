// Trace and data-file queries, the active trace, caller-given trace data, and the two information panes.
#include "app/document/tests/DocFixture.h"
#include "data/analysis/tests/FlatFixture.h"
#include "peakutil/VXPeakTable.h"
#include "platform/core/Crt.h"

#include <climits>
#include <cmath>
#include <limits>

namespace {

using doctesting::DocTest;

class DocQueries : public DocTest {};

TEST_F(DocQueries, WithoutAFileEveryQueryGivesItsNeutralValue) {
  CKorvaneDoc& d = NewDoc();
  double low = -1.0, high = -1.0;
  d.GetSpectrumAcqRange(1, low, high);
  EXPECT_EQ(low, 0.0);
  EXPECT_EQ(high, 2000.0);
  double value = 7.0;
  long state = 7;
  std::string text = "kept";
  double constants[2] = {0.0, 0.0};
  EXPECT_EQ(d.GetStorageType(), 0u);
  EXPECT_EQ(d.GetInstrumentMode(), 0);
  EXPECT_FALSE(d.IsTOFTOFData());
  EXPECT_EQ(d.GetNumSpectra(1), 0u);
  EXPECT_EQ(d.GetSpectrumIndex(0), 0);
  EXPECT_EQ(d.SetCurSpectrum(1, 3), 0);
  EXPECT_EQ(d.GetSpecIndexAtTime(1, 2.0), 0);
  EXPECT_EQ(d.GetBaseMassAt(2), 0.0);
  EXPECT_FALSE(d.IsChroChannelAvailable(1, 0));
  EXPECT_FALSE(d.HasDADSpectrum(0));
  EXPECT_EQ(d.GetFileInfo(), nullptr);
  EXPECT_STREQ(d.GetFileName(), "");
  EXPECT_EQ(d.GetNumSegments(), 0);
  EXPECT_FALSE(d.IsSpectrumInSegment(0, 0));
  EXPECT_EQ(d.GetBinSize(), 1.0);
  EXPECT_FALSE(d.GetOrigCalibConst(constants));
  EXPECT_FALSE(d.IsMsMethodConfigured(0));
  EXPECT_EQ(d.GetCurrentCalEngine(), nullptr);
  EXPECT_FALSE(d.GetInstrumentSetting(INSTPARAM_BIN_SIZE, 0, value));
  EXPECT_FALSE(d.GetInstrumentState(INSTPARAM_BIN_SIZE, 0, state));
  EXPECT_FALSE(d.GetInstrumentString(static_cast<StringParams>(0), 0, &text));
  EXPECT_FALSE(d.GetTDCSaturationCorrection());
  d.GetComments(text);
  EXPECT_EQ(text, "kept");
  EXPECT_EQ(d.GetSpecLinearFactor(0), 0.0);
  EXPECT_EQ(d.GetTitleText(), "");
  EXPECT_EQ(d.GetChroTraceCount(), 1);
  EXPECT_EQ(d.GetSpecTraceCount(), 1);
  EXPECT_EQ(d.GetSampleInfoText(0), "Acquisition Time: \nComments: \nInjection Volume: 0.00\nSample Amount: 0.00\n");
  d.GetInstrumentSettingsText(0, text);
  EXPECT_EQ(text, "");
}

TEST_F(DocQueries, TraceOperationsRefuseIndicesOutsideTheEightTraces) {
  ASSERT_TRUE(Open(WriteSpc("acq")));
  for (int bad : {-1, 8, INT_MAX, INT_MIN}) {
    SCOPED_TRACE(bad);
    double* out = reinterpret_cast<double*>(&bad);
    EXPECT_EQ(doc->GetSpecXData(bad, &out), 0);
    EXPECT_EQ(out, nullptr);
    out = reinterpret_cast<double*>(&bad);
    EXPECT_EQ(doc->GetChroYData(bad, &out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(doc->GetSpecTraceSize(bad), 0);
    EXPECT_EQ(doc->GetChroTraceSize(bad), 0);
    EXPECT_EQ(doc->GetSpecMaxY(bad), 0.0);
    EXPECT_EQ(doc->GetSpecBaseX(bad), 0.0);
    EXPECT_EQ(doc->GetChroMaxY(bad), 0.0);
    EXPECT_EQ(doc->GetChroMinY(bad), 0.0);
    EXPECT_EQ(doc->GetSpecCalEngine(bad, 0), nullptr);
    EXPECT_EQ(doc->GetSpecTraceTitle(bad), "");
    EXPECT_EQ(doc->GetSpecTraceShortTitle(bad), "");
    EXPECT_EQ(doc->GetChroTraceTitle(bad), "");
    EXPECT_EQ(doc->GetSpecUseResolutionFlag(bad), 0);
    EXPECT_EQ(doc->GetSpecLinearFactor(bad), 0.0);
    EXPECT_FALSE(doc->IsSpecCentroid(bad));
    EXPECT_FALSE(doc->IsChroBaselineToZero(bad));
    EXPECT_EQ(doc->GetChroXVal(bad, 0), 0.0);
    EXPECT_EQ(doc->GetChroTimeXVal(bad, 0), 0.0);
    EXPECT_EQ(doc->GetChroScanXVal(bad, 0), 0.0);
    EXPECT_FALSE(doc->CopySpecTrace(0, bad));
    EXPECT_FALSE(doc->CopyChroTrace(bad, 0));
    EXPECT_EQ(doc->DetectSpecPeaks(bad), 0);
    EXPECT_EQ(doc->DetectChroPeaks(bad), 0);
    EXPECT_FALSE(doc->CreateSpecDefaultSegment(bad));
    VXPeakTable table;
    table.AddPeak(VXPeakTableElement(42.0));
    doc->GetSpecPeakTable(bad, table);
    doc->GetChroPeakTable(bad, table);
    ASSERT_EQ(table.GetNumPeaks(), 1);
    VXPeakTableList list;
    doc->SetSpecPeakTableList(bad, list);
    doc->GetSpecPeakTableList(bad, list);
  }
  EXPECT_TRUE(doc->CopySpecTrace(5, 5));
  EXPECT_TRUE(doc->CopyChroTrace(7, 7));
}

TEST_F(DocQueries, CopiesAndArraysBelongToTheCaller) {
  ASSERT_TRUE(Open(WriteSpc("acq")));
  ASSERT_TRUE(doc->CopySpecTrace(0, 6));
  EXPECT_EQ(doc->GetSpecTraceTitle(6), doc->GetSpecTraceTitle(0));
  double* x = nullptr;
  ASSERT_EQ(doc->GetSpecXData(6, &x), 4);
  ASSERT_NE(x, nullptr);
  EXPECT_DOUBLE_EQ(x[3], 400.0);
  x[3] = -1.0;  // a copy: the trace keeps its data
  EXPECT_DOUBLE_EQ(doc->SpecTrace(6).GetXVal(3), 400.0);
  delete[] x;
  double* y = reinterpret_cast<double*>(&x);
  EXPECT_EQ(doc->GetSpecYData(5, &y), 0);  // an empty trace
  EXPECT_EQ(y, nullptr);
  VXPeakTable table;
  table.AddPeak(VXPeakTableElement(42.0));
  doc->GetSpecPeakTable(5, table);
  EXPECT_EQ(table.GetNumPeaks(), 0);  // the empty trace's table
  ASSERT_TRUE(doc->CopyChroTrace(0, 2));
  EXPECT_EQ(doc->GetChroTraceTitle(2), "TIC");
}

TEST_F(DocQueries, TheActiveTraceAndItsKind) {
  CKorvaneDoc& d = NewDoc(false);
  EXPECT_EQ(d.GetActiveSpecTrace(FALSE), -1);
  EXPECT_EQ(d.GetActiveChroTrace(FALSE), -1);
  EXPECT_TRUE(d.IsActiveTraceMS(TRUE));
  EXPECT_EQ(d.GetActiveTraceTitle(0), " ");
  EXPECT_EQ(d.GetSpecGraphCount(), 0);
  d.AddView(&chroView);
  EXPECT_EQ(d.GetActiveSpecTrace(FALSE), -1);  // only a chromatogram view
  d.AddView(&specView);
  specView.graphCount = 3;
  EXPECT_EQ(d.GetSpecGraphCount(), 3);

  chroView.activeTrace = 2;
  specView.activeTrace = 4;
  d.ChroTrace(2).SetTraceType(6);
  d.SpecTrace(4).SetTraceType(9);
  d.ChroTrace(2).SetTraceTitle("ChA Absorbance");
  EXPECT_FALSE(d.IsActiveTraceMS(TRUE));  // the absorbance chromatogram decides
  EXPECT_TRUE(d.IsActiveTraceMS(FALSE));
  specView.activeTrace = -1;
  EXPECT_FALSE(d.IsActiveTraceMS(FALSE));  // falls back to the chromatogram
  EXPECT_EQ(d.GetActiveTraceTitle(1), "ChA Absorbance");
  EXPECT_EQ(d.GetActiveTraceTitle(0), " ");
  EXPECT_EQ(d.GetActiveTraceTitle(2), " ");
  EXPECT_EQ(d.GetActiveTraceTitle(-1), " ");
}

TEST_F(DocQueries, TraceCountsNeedTwoChromatogramAndThreeSpectrumPoints) {
  CKorvaneDoc& d = NewDoc();
  const double x[] = {1.0, 2.0, 3.0};
  const double y[] = {3.0, 1.0, 2.0};
  chroView.activeTrace = 4;
  ASSERT_TRUE(d.SetChroTraceData(x, y, 2));
  EXPECT_EQ(d.GetChroTraceCount(), 5);
  specView.activeTrace = 6;
  ASSERT_TRUE(d.SetSpecTraceData(x, y, 2));
  EXPECT_EQ(d.GetSpecTraceCount(), 1);
  ASSERT_TRUE(d.SetSpecTraceData(x, y, 3));
  EXPECT_EQ(d.GetSpecTraceCount(), 7);
}

TEST_F(DocQueries, CallerDataBecomesTheActiveTrace) {
  CKorvaneDoc& d = NewDoc();
  chroView.activeTrace = 1;
  specView.activeTrace = 2;
  const double x[] = {10.0, 20.0, 30.0};
  const double y[] = {3.0, 1.0, 2.0};
  ASSERT_TRUE(d.SetChroTraceData(x, y, 3));
  EXPECT_EQ(d.GetChroTraceTitle(1), "Chro ");
  EXPECT_EQ(d.GetChroMaxY(1), 3.0);
  EXPECT_EQ(d.GetChroMinY(1), 1.0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(d.GetChroScanXVal(1, i), i + 1.0);
    EXPECT_EQ(d.GetChroTimeXVal(1, i), x[i]);
  }
  EXPECT_EQ(chroView.hints, std::vector<uint32_t>{0x20000001u});
  EXPECT_TRUE(d.GetChroHistoryTitles()->empty());

  specView.hints.clear();
  ASSERT_TRUE(d.SetSpecTraceData(x, y, 3));
  EXPECT_EQ(d.GetSpecTraceTitle(2), "Spec [BP = 10.0, 3]");
  double low = 0.0, high = 0.0;
  d.GetSpecAcqRange(2, low, high);
  EXPECT_EQ(low, 10.0);
  EXPECT_EQ(high, 30.0);
  EXPECT_EQ(specView.hints, std::vector<uint32_t>{0x10000002u});
  EXPECT_EQ(*d.GetSpecHistoryTitles(), std::vector<std::string>{"Spec [BP = 10.0, 3]"});
}

TEST_F(DocQueries, CallerDataMustBeUsable) {
  CKorvaneDoc& d = NewDoc();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double good[] = {1.0, 2.0, 3.0};
  const double withNaN[] = {1.0, nan, 3.0};
  const double unsorted[] = {1.0, 3.0, 2.0};
  struct Case {
    const double* x;
    long n;
  };
  for (const Case& c : {Case{good, 0}, Case{good, -1}, Case{withNaN, 3}, Case{unsorted, 3}, Case{nullptr, 3}}) {
    EXPECT_FALSE(d.SetSpecTraceData(c.x, good, c.n));
    EXPECT_FALSE(d.SetChroTraceData(c.x, good, c.n));
  }
  EXPECT_FALSE(d.SetSpecTraceData(good, nullptr, 3));
  EXPECT_EQ(d.GetSpecTraceSize(0), 0);
  EXPECT_EQ(d.GetChroTraceSize(0), 0);
  specView.activeTrace = 8;  // no active trace
  EXPECT_FALSE(d.SetSpecTraceData(good, good, 3));
}

class DocFileQueries : public DocTest {
 protected:
  std::string WriteSegmentedSpc() {
    Put("seg.sec", flatfixture::AcquisitionSec().Str());
    return WriteSpc("seg");
  }
};

TEST_F(DocFileQueries, SegmentsCountTheirSpectraFromOne) {
  ASSERT_TRUE(Open(WriteSegmentedSpc()));
  ASSERT_EQ(doc->GetNumSegments(), 2);
  struct Case {
    unsigned spectrum, segment;
    bool in;
  };
  const Case cases[] = {{0, 0, true},  {1, 0, true},  {2, 0, false}, {2, 1, true},
                        {0, 1, false}, {3, 1, false}, {0, 2, false}};
  for (const Case& c : cases) EXPECT_EQ(doc->IsSpectrumInSegment(c.spectrum, c.segment) != 0, c.in) << c.spectrum;

  ASSERT_TRUE(Open(WriteSpc("plain")));
  EXPECT_EQ(doc->GetNumSegments(), 0);
  for (unsigned spectrum : {0u, 2u, 99u}) EXPECT_TRUE(doc->IsSpectrumInSegment(spectrum, 5));
}

TEST_F(DocFileQueries, FileFactsComeFromTheAnalysis) {
  const std::string path = WriteSpc("acq");
  ASSERT_TRUE(Open(path));
  EXPECT_EQ(doc->GetStorageType(), 3u);
  EXPECT_EQ(doc->GetNumSpectra(1), 3u);
  EXPECT_STREQ(doc->GetFileName(), path.c_str());
  EXPECT_TRUE(doc->IsChroChannelAvailable(1, 0));
  EXPECT_FALSE(doc->IsChroChannelAvailable(1, 9));
  EXPECT_FALSE(doc->IsChroChannelAvailable(1, -1));
  EXPECT_EQ(doc->GetSpecIndexAtTime(1, 2.0), doc->GetAnalysis()->GetSpecIndexAtTime(WRAPPER_MS_DATA, 2.0));
}

TEST_F(DocFileQueries, TheDiodeArrayKindOfAFileWithoutItHasTheDefaultRange) {
  ASSERT_TRUE(Open(Record("esi")));
  EXPECT_EQ(doc->GetStorageType(), 4u);
  double low = -1.0, high = -1.0;
  doc->GetSpectrumAcqRange(0, low, high);
  EXPECT_EQ(low, 0.0);
  EXPECT_EQ(high, 2000.0);
  EXPECT_FALSE(doc->IsChroChannelAvailable(0, 0));
  doc->GetSpectrumAcqRange(1, low, high);
  EXPECT_LT(low, high);
  EXPECT_NE(high, 2000.0);
}

TEST_F(DocFileQueries, TheSaturationCorrectionSwitchRecordsItsMacroAndShowsInLaterTitles) {
  ASSERT_TRUE(Open(WriteSpc("acq")));
  host.macroLines.clear();
  doc->SetTDCSaturationCorrection(FALSE);
  EXPECT_FALSE(doc->GetTDCSaturationCorrection());
  EXPECT_EQ(doc->GetSpecTraceTitle(0).rfind("Osprey Spec #1 ASC[", 0), 0u);  // loaded traces stay
  doc->OnNextSpectrum();
  EXPECT_EQ(doc->GetSpecTraceTitle(0).rfind("Osprey Spec #2[", 0), 0u);
  doc->SetTDCSaturationCorrection(TRUE);
  EXPECT_EQ(host.macroLines,
            (std::vector<std::string>{"\t' Turn on/off automatic TDC saturation correction",
                                      "\tActiveDocument.SpecView.AutoTDCSaturationCorrectionOn = False",
                                      "\t' Display next spectrum from current spectrum",
                                      "\tActiveDocument.SpecView.SetSpectrumNext",
                                      "\t' Turn on/off automatic TDC saturation correction",
                                      "\tActiveDocument.SpecView.AutoTDCSaturationCorrectionOn = True"}));
}

class DocPanes : public DocTest {};

TEST_F(DocPanes, SampleInformationOfASegmentedAcquisition) {
  Put("seg.sec", flatfixture::AcquisitionSec().Str());
  ASSERT_TRUE(Open(WriteSpc("seg")));
  const std::string text = doc->GetSampleInfoText(0);
  EXPECT_NE(text.find("Sample ID: S-1\nRack Number: R1\nVial Number: V7\nInjection Volume: 5.50\n"
                      "Sample Amount: 2.50\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(doc->GetSampleID(2), "S-2");
  EXPECT_DOUBLE_EQ(doc->GetDilutionFactor(0), 1.5);
  EXPECT_DOUBLE_EQ(doc->GetISTDAmount(0), 0.25);
}

TEST_F(DocPanes, TheResultCommentShowsOnceAndTrailingBreaksAreCut) {
  const std::string path = Put(
      "note.rs1", flatfixture::ResultSpectrum({100.0f, 200.0f, 300.0f}, {1.0f, 5.0f, 2.0f}, false, false,
                                              flatfixture::kAcqDate, "a note\r\n", 100.0, 300.0, flatfixture::kAcqLog)
                      .Str());
  ASSERT_TRUE(Open(path));
  std::string comment;
  doc->GetComments(comment);
  EXPECT_EQ(comment, "a note");
  doc->m_strResultComments = "stored title";
  EXPECT_NE(doc->GetSampleInfoText(0).find("Comments: stored title\n"), std::string::npos);
  EXPECT_NE(doc->GetSampleInfoText(0).find("Comments: a note\n"), std::string::npos);
  EXPECT_TRUE(doc->m_strResultComments.empty());

  const std::string blank =
      Put("blank.rs1", flatfixture::ResultSpectrum({100.0f, 200.0f, 300.0f}, {1.0f, 5.0f, 2.0f}, false, false,
                                                   flatfixture::kAcqDate, "kept ", 100.0, 300.0, flatfixture::kAcqLog)
                           .Str());
  ASSERT_TRUE(Open(blank));
  doc->GetComments(comment);
  EXPECT_EQ(comment, "kept ");
}

TEST_F(DocPanes, AdditionalInformationIsTheActiveViewsProcessingRecord) {
  ASSERT_TRUE(Open(WriteSpc("acq")));
  ASSERT_TRUE(doc->RunChroProcessing(ProcessingStep{0, 0, "=>BC", {}, {}, false},
                                     [](std::vector<double>&, std::vector<double>&) { return true; }));
  doc->ChroTrace(0).m_history.Import("<Process>chromatogram step</Process>");
  doc->SpecTrace(0).m_history.Import("<Process>spectrum step</Process>");
  std::string chroRecord, specRecord;
  doc->ChroTrace(0).m_history.Export(&chroRecord);
  doc->SpecTrace(0).m_history.Export(&specRecord);

  host.activeView = &chroView;
  std::string text = doc->GetSampleInfoText(0);
  if (!chroRecord.empty()) {
    EXPECT_NE(text.find("\nAdditional Info:\n" + chroRecord), std::string::npos) << text;
  }
  host.activeView = &specView;
  text = doc->GetSampleInfoText(0);
  if (!specRecord.empty()) {
    EXPECT_NE(text.find("\nAdditional Info:\n" + specRecord), std::string::npos) << text;
  }
  host.activeView = nullptr;
  EXPECT_EQ(doc->GetSampleInfoText(0).find("Additional Info"), std::string::npos);
}

TEST_F(DocPanes, AnotherFilesActiveViewGivesWayToThisFilesSpectrumView) {
  ASSERT_TRUE(Open(WriteSpc("acq")));
  doc->SpecTrace(0).m_history.Import("<Process>this file's step</Process>");
  doc->SpecTrace(3).m_history.Import("<Process>another slot's step</Process>");
  std::string own, other;
  doc->SpecTrace(0).m_history.Export(&own);
  doc->SpecTrace(3).m_history.Export(&other);
  ASSERT_FALSE(own.empty());
  ASSERT_NE(own, other);
  specView.activeTrace = 0;
  doctesting::FakeSpecView elsewhere;  // the active view of another open file, on its slot 3
  elsewhere.activeTrace = 3;
  host.activeView = &elsewhere;
  const std::string text = doc->GetSampleInfoText(0);
  EXPECT_NE(text.find("\nAdditional Info:\n" + own), std::string::npos) << text;
  EXPECT_EQ(text.find(other), std::string::npos) << text;
  host.activeView = nullptr;
}

TEST_F(DocPanes, PanesAreFilledWhileTheStatusBarSaysSo) {
  ASSERT_TRUE(Open(WriteSpc("acq")));
  host.statusTexts.clear();
  bar.calls.clear();
  doc->UpdateInstrumentSettingsPane(1);
  EXPECT_EQ(bar.calls, (std::vector<std::string>{"SetInstrumentSettingText", "SetSampleInfoText"}));
  EXPECT_EQ(host.statusTexts,
            (std::vector<std::string>{"Updating Instrument Settings ...", "", "Updating Sample Information ...", ""}));
  std::string text;
  doc->GetInstrumentSettingsText(1, text);
  EXPECT_EQ(bar.instrumentSetting, text);
  host.outputBar = nullptr;
  doc->UpdateInstrumentSettingsPane(0);  // no output bar: nothing to fill
}

}  // namespace

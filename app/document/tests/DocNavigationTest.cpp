// Loading spectra and chromatogram channels into traces, and stepping through the spectra.
#include "app/document/tests/DocFixture.h"
#include "data/analysis/tests/FlatFixture.h"

#include <climits>

namespace {

using doctesting::DocTest;
using korvane::ui::CmdUI;

class DocNavigation : public DocTest {
 protected:
  void OpenAcquisition() {
    ASSERT_TRUE(Open(WriteSpc("acq")));
    host.macroLines.clear();
    specView.hints.clear();
    bar.calls.clear();
  }
  bool Enabled(UINT id) {
    CmdUI ui(id);
    EXPECT_TRUE(doc->OnCmdMsg(id, &ui));
    return ui.enabled().value_or(true);
  }
};

TEST_F(DocNavigation, NextAndPreviousStepThroughTheSpectraUntilTheEnds) {
  OpenAcquisition();
  const std::vector<std::string> next = {"\t' Display next spectrum from current spectrum",
                                         "\tActiveDocument.SpecView.SetSpectrumNext"};
  const std::vector<std::string> previous = {"\t' Display previous spectrum from current spectrum",
                                             "\tActiveDocument.SpecView.SetSpectrumPrevious"};
  EXPECT_FALSE(Enabled(ID_PREVIOUS_SPECTRUM));
  EXPECT_TRUE(Enabled(ID_NEXT_SPECTRUM));
  doc->OnPreviousSpectrum();  // on spectrum 0: only the macro lines
  EXPECT_EQ(host.macroLines, previous);
  EXPECT_TRUE(specView.hints.empty());

  host.macroLines.clear();
  doc->OnCmdMsg(ID_NEXT_SPECTRUM, nullptr);
  EXPECT_EQ(host.macroLines, next);
  EXPECT_EQ(doc->GetSpectrumIndex(1), 1);
  EXPECT_EQ(doc->GetSpecTraceTitle(0).rfind("Osprey Spec #2 ASC[", 0), 0u);
  EXPECT_EQ(specView.hints, std::vector<uint32_t>{0x10000000u});
  EXPECT_EQ(bar.calls, (std::vector<std::string>{"SetInstrumentSettingText", "SetSampleInfoText"}));

  doc->OnNextSpectrum();
  EXPECT_EQ(doc->GetSpectrumIndex(1), 2);
  EXPECT_FALSE(Enabled(ID_NEXT_SPECTRUM));
  const std::string last = doc->GetSpecTraceTitle(0);
  host.macroLines.clear();
  specView.hints.clear();
  doc->OnNextSpectrum();  // past the end: macro lines only
  EXPECT_EQ(host.macroLines, next);
  EXPECT_EQ(doc->GetSpecTraceTitle(0), last);
  EXPECT_TRUE(specView.hints.empty());

  doc->OnPreviousSpectrum();
  EXPECT_EQ(doc->GetSpectrumIndex(1), 1);
  EXPECT_TRUE(Enabled(ID_PREVIOUS_SPECTRUM));
}

TEST_F(DocNavigation, NavigationGoesToTheActiveSpectrumTrace) {
  OpenAcquisition();
  specView.activeTrace = 5;
  doc->OnNextSpectrum();
  EXPECT_EQ(doc->GetSpecTraceSize(5), 4);
  EXPECT_EQ(specView.hints, std::vector<uint32_t>{0x10000005u});
  // A view that answers outside 0..7 has no active trace: nothing is loaded.
  for (int bad : {-1, 8, INT_MAX}) {
    specView.activeTrace = bad;
    specView.hints.clear();
    doc->OnNextSpectrum();
    EXPECT_TRUE(specView.hints.empty()) << bad;
    EXPECT_EQ(doc->GetActiveSpecTrace(FALSE), -1) << bad;
  }
}

TEST_F(DocNavigation, SpectrumAtRecordsTheChosenNumberAndNothingOnCancel) {
  OpenAcquisition();
  dialogs.spectrumAnswers = {2, std::nullopt};
  doc->OnCmdMsg(ID_SPECTRUM_AT, nullptr);
  EXPECT_EQ(dialogs.selectSpectrumRuns, (std::vector<std::pair<int, int>>{{3, 0}}));
  EXPECT_EQ(host.macroLines, (std::vector<std::string>{"\t' Display spectrum of a specified number",
                                                       "\tActiveDocument.SpecView.SetSpectrumAt 3"}));
  EXPECT_EQ(doc->GetSpectrumIndex(1), 2);
  host.macroLines.clear();
  doc->OnSpectrumAt();
  EXPECT_TRUE(host.macroLines.empty());
  EXPECT_EQ(doc->GetSpectrumIndex(1), 2);
  EXPECT_TRUE(Enabled(ID_SPECTRUM_AT));
}

TEST_F(DocNavigation, ShowSpectrumAtRefusesNumbersOutsideTheFile) {
  OpenAcquisition();
  const std::string title = doc->GetSpecTraceTitle(0);
  for (long bad : {3L, -1L, static_cast<long>(INT_MAX)}) EXPECT_FALSE(doc->ShowSpectrumAt(bad, FALSE)) << bad;
  EXPECT_EQ(doc->GetSpecTraceTitle(0), title);
  EXPECT_TRUE(specView.hints.empty());

  // With a new trace asked for, the view names where the spectrum goes.
  specView.newTraceIndex = 3;
  EXPECT_TRUE(doc->ShowSpectrumAt(1, TRUE));
  EXPECT_EQ(specView.newTraceAsked.back(), true);
  EXPECT_EQ(doc->GetSpecTraceTitle(3).rfind("Osprey Spec #2 ASC[", 0), 0u);
  EXPECT_EQ(specView.hints, std::vector<uint32_t>{0x10000003u});
}

TEST_F(DocNavigation, SpectrumAtIsDisabledForResultFiles) {
  ASSERT_TRUE(Open(WriteResultSpectrum("res.rs1")));
  EXPECT_FALSE(Enabled(ID_SPECTRUM_AT));
}

TEST_F(DocNavigation, LoadingRefusesBadTracesChannelsAndSpectra) {
  OpenAcquisition();
  const std::string spec = doc->GetSpecTraceTitle(0);
  for (int bad : {-1, 8, INT_MAX}) {
    EXPECT_FALSE(doc->LoadSpectrum(1, bad, 0)) << bad;
    EXPECT_FALSE(doc->LoadChromatogram(1, 0, 0, bad, TRUE, 0.0)) << bad;
    EXPECT_FALSE(doc->LoadChromatogram(1, 0, bad, 0, TRUE, 0.0)) << bad;
  }
  EXPECT_FALSE(doc->LoadSpectrum(1, 0, 3));
  EXPECT_EQ(doc->GetSpecTraceTitle(0), spec);
  for (int channel : {-1, 9, 100, INT_MAX}) EXPECT_FALSE(doc->LoadChromatogram(1, channel, 0, 1, TRUE, 0.0));
  EXPECT_EQ(doc->GetChroTraceSize(1), 0);

  CKorvaneDoc& empty = NewDoc();
  EXPECT_FALSE(empty.LoadSpectrum(1, 0, 0));
  EXPECT_FALSE(empty.LoadChromatogram(1, 0, 0, 0, TRUE, 0.0));
}

// A damaged file whose last spectrum claims more points than any file holds: loading it and a mass-difference
// extraction over the spectra are refused with a message before anything is allocated; the trace keeps its data.
TEST_F(DocNavigation, APointCountBeyondWhatTheFileHoldsIsRefusedWithAMessage) {
  flatfixture::Bytes spc = flatfixture::AcquisitionSpc();
  spc.PokeAt<uint32_t>(512 + 2 * 64 + 16, 0xFFFFFFFFu);  // the third sub-header's point count
  Put("acq.cgm", flatfixture::AcquisitionCgm().Str());
  ASSERT_TRUE(Open(Put("acq.spc", spc.Str())));
  const std::string title = doc->GetSpecTraceTitle(0);
  const double delta[] = {100.0}, tolerance[] = {0.5};
  {
    korvane::ui::testing::ScriptedBoxes boxes;
    boxes.expect("The data file reports more points than it can hold; it may be damaged.");
    EXPECT_FALSE(doc->LoadSpectrum(1, 0, 2));
    boxes.expect("The data file reports more points than it can hold; it may be damaged.");
    EXPECT_FALSE(doc->SetExtractedIonChro(2, 0, 4, delta, tolerance, 1, FALSE));
  }
  EXPECT_EQ(doc->GetSpecTraceTitle(0), title);
  EXPECT_TRUE(doc->LoadSpectrum(1, 0, 1));
}

TEST_F(DocNavigation, ChannelsTakeTheSettingsTraceAndTheTimeOffset) {
  OpenAcquisition();
  VXPeakTableList settings;
  doc->GetChroPeakTableList(0, settings);
  settings.AddDetectionSetting(0);
  doc->SetChroPeakTableList(0, settings);
  const int segments = settings.GetNumDetectionSettings();

  ASSERT_TRUE(doc->LoadChromatogram(1, 3, 0, 3, TRUE, 0.0));
  EXPECT_EQ(doc->GetChroTraceTitle(3), "UV");
  VXPeakTableList copied;
  doc->GetChroPeakTableList(3, copied);
  EXPECT_EQ(copied.GetNumDetectionSettings(), segments);

  // Times and spectrum numbers move together, by the offset and by the index of the spectrum nearest to it.
  const long index = doc->GetSpecIndexAtTime(1, 0.04);
  ASSERT_GT(index, 0);
  ASSERT_TRUE(doc->LoadChromatogram(1, 3, 2, 2, TRUE, -0.04));
  EXPECT_EQ(doc->GetChroTraceTitle(2), "UV-0.04");
  EXPECT_DOUBLE_EQ(doc->GetChroTimeXVal(2, 0), doc->GetChroTimeXVal(3, 0) - 0.04);
  EXPECT_DOUBLE_EQ(doc->GetChroScanXVal(2, 0), doc->GetChroScanXVal(3, 0) - index);
  ASSERT_TRUE(doc->LoadChromatogram(1, 4, 2, 4, FALSE, 0.04));
  EXPECT_EQ(doc->GetChroTraceTitle(4), "Air Temp+0.04");
  EXPECT_FALSE(doc->IsChroBaselineToZero(4));
  EXPECT_DOUBLE_EQ(doc->GetChroScanXVal(4, 0), doc->GetChroScanXVal(3, 0) + index);
  EXPECT_EQ(doc->GetChroTraceCount(), 5);
}

TEST_F(DocNavigation, DiodeArrayChannelsAreNamedByTheirLetter) {
  OpenAcquisition();  // this back-end serves its channels for either kind
  ASSERT_TRUE(doc->LoadChromatogram(0, 5, 0, 1, FALSE, 0.0));
  EXPECT_EQ(doc->GetChroTraceTitle(1), "ChA Absorbance");
  EXPECT_EQ(doc->ChroTrace(1).GetTraceType(), 6u);
  ASSERT_TRUE(doc->LoadChromatogram(0, 4, 0, 2, FALSE, 0.0));
  EXPECT_EQ(doc->GetChroTraceTitle(2), "Air Temp");
}

}  // namespace

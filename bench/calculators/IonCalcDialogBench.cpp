// The ion calculator's dialogs: Induce Fragmentation through the dialog beside the engine and table loads alone,
// the print blocks built and sliced, and User-defined Amino Acids following a typed name. The program folder and
// the toolkit server are set up by the main of FragmentationBench.cpp.
#include <string>

#include <benchmark/benchmark.h>

#include "bench/calculators/TrypticPeptides.h"
#include "data/calculators/AATableInfo.h"
#include "data/calculators/CalculatorServices.h"
#include "data/calculators/IonResultTables.h"
#include "data/calculators/SequenceInfo.h"
#include "data/calculators/ui/logic/CIonFragmCalcDlg.h"
#include "data/calculators/ui/logic/CUserDefAAsDlg.h"
#include "data/calculators/ui/logic/IonCalcPrintOut.h"
#include "toolkit_client/CZTElementIO.h"

namespace {

// Times the ion calculator's dialog against the same engine and table loads called directly, then
// the print text and the lookup of a typed amino-acid name. The dialogs are driven by hand: a
// benchmark sets the control's text, calls the change handler and then the command, in the order a
// user would cause them. The first two benchmarks share this peptide and one set of options, so
// their difference is the dialog's own cost. The last one extends the global amino-acid table and
// has to rebuild it afterwards.
const std::string& Peptide50() {
  static const std::string peptide = calcbench::SeededProtein(50, 50).replace(0, 3, "RKH");
  return peptide;
}

// Every series, charges up to 6, internal fragments.
CIonFragmCalcDlgSettings EverySeries() {
  CIonFragmCalcDlgSettings s;
  s.SetOptsDlgData(1, 1, 6, 1.0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1);
  return s;
}

void BM_IonCalcFragmentThroughDialog(benchmark::State& state) {
  const CIonFragmCalcDlgSettings settings = EverySeries();
  CIonFragmCalcDlg calc(korvane::ui::TargetHandle{}, &settings);
  calc.Create();
  calc.SetDlgItemText(CIonFragmCalcDlg::IDC_SEQUENCE, Peptide50());
  // The handler is called explicitly so that the dialog has taken in the new sequence before the
  // button's command runs.
  calc.OnChangeEditSequence();
  for (auto _ : state) {
    calc.OnBtnFragment();
    benchmark::DoNotOptimize(calc.IonsTable().GetNumRows());
  }
  state.counters["rows"] = calc.IonsTable().GetNumRows() + calc.InternalTable().GetNumRows();
}
BENCHMARK(BM_IonCalcFragmentThroughDialog)->Unit(benchmark::kMillisecond);

void BM_IonCalcFragmentAlone(benchmark::State& state) {
  const CIonFragmCalcDlgSettings settings = EverySeries();
  CIonsTableData ions;
  CIntrnlFragmTableData internal;
  for (auto _ : state) {
    // The sequence object is new on each iteration, while the two tables are reloaded in place.
    CSequenceInfo info;
    // The options go in as one mask taken from the settings, and the closing 6 repeats the highest
    // charge that EverySeries sets.
    CIonFragmCalcServices::InduceFragmentation(info, Peptide50(), settings.GetIonCalcOptsFlag(), 0, 0, 0, 1, 1, 1, 6);
    ions.ReloadData(info);
    internal.ReloadData(info);
    benchmark::DoNotOptimize(ions.GetNumRows());
  }
  state.counters["rows"] = ions.GetNumRows() + internal.GetNumRows();
}
BENCHMARK(BM_IonCalcFragmentAlone)->Unit(benchmark::kMillisecond);

// Args: residues (the text grows with them), characters per line.
void BM_IonCalcPrintBlocks(benchmark::State& state) {
  CIonFragmCalcDlgSettings settings;
  // Differs from EverySeries in two places: the highest charge is 3 instead of 6, and the
  // fifteenth value is 0.
  settings.SetOptsDlgData(1, 1, 3, 1.0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1);
  CIonFragmCalcDlg calc(korvane::ui::TargetHandle{}, &settings);
  calc.Create();
  calc.SetDlgItemText(CIonFragmCalcDlg::IDC_SEQUENCE, calcbench::SeededProtein(static_cast<size_t>(state.range(0)), 7));
  calc.OnChangeEditSequence();
  // Fragmentation runs once here, so the loop measures only the making and cutting of text from
  // finished tables.
  calc.OnBtnFragment();
  const int charsPerLine = static_cast<int>(state.range(1));
  size_t characters = 0;
  for (auto _ : state) {
    TextBlock first, second;
    SetCtrlTextOutput(calc.PrintInputs(), calc.IonsTable(), calc.InternalTable(), first, second);
    // SetPageDelimIdxs works out the cut positions for the given line width and CutIntoSlices
    // applies them. Only the first block is cut; the second is built but not sliced.
    const std::vector<TextBlock> slices = CutIntoSlices(first, SetPageDelimIdxs(first, charsPerLine));
    benchmark::DoNotOptimize(slices.size());
    // Starts again on each iteration, so the counter is the size of one first block, without line
    // ends.
    characters = 0;
    for (const std::string& line : first) characters += line.size();
  }
  state.counters["characters"] = static_cast<double>(characters);
}
BENCHMARK(BM_IonCalcPrintBlocks)
    ->Args({50, 80})
    ->Args({500, 80})
    ->Args({50, 20})
    ->Args({500, 20})
    ->Unit(benchmark::kMicrosecond);

// Arg: user rows added to the table; the typed name is the last row's, in another letter case.
void BM_UserAAsFollowTypedName(benchmark::State& state) {
  const int userRows = static_cast<int>(state.range(0));
  {
    // The scope releases the element table before timing starts; the rows made with it stay in the
    // global list.
    CZTElementIO io;
    CUserDefAAsServices::InitZTElemTable(&io, "");
    for (int i = 0; i < userRows; ++i) {
      CAATableInfoItem item;
      item.SetValues(&io, 0, "User" + std::to_string(i), "C" + std::to_string(3 + i % 7) + "H5NO2", "CH3O", 50.0, "", 0,
                     0, "OH", "");
      g_AATableInfoList.AddItem(item);
    }
  }
  // With 100 rows the typed text is USER99 while the row is named User99, so a match has to ignore
  // case. As the row added last, it is also the furthest from the front of the list.
  const std::string typed = "USER" + std::to_string(userRows - 1);
  {
    // The scope closes the dialog before the global table it works with is emptied below.
    CUserDefAAsDlg dialog;
    dialog.OnInitDialog();
    for (auto _ : state) {
      dialog.SetDlgItemText(CUserDefAAsDlg::IDC_NAME, typed);
      dialog.ProcessChangingDefinedAAStr();
      benchmark::DoNotOptimize(dialog.m_dSCAver);
    }
  }
  state.counters["rows"] = g_AATableInfoList.GetListSize();
  // The list is shared, so it is rebuilt without the added rows. Otherwise the run with 1000 rows
  // would start with the 100 of the run before it.
  g_AATableInfoList.DeleteAll();
  CIonFragmCalcServices::InitAATableInfoList();
}
BENCHMARK(BM_UserAAsFollowTypedName)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

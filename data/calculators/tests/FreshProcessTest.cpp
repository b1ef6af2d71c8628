// State that only a fresh process shows: group masses before any load, a table built without the element file.
#include <filesystem>

#include <gtest/gtest.h>

#include "data/calculators/AATableInfo.h"
#include "data/calculators/CalculatorServices.h"
#include "data/calculators/SequenceInfo.h"
#include "data/calculators/tests/CalculatorTestEnv.h"

namespace {

TEST(FreshProcess, WithoutElementFileRowsCarryNoMasses) {
  for (int g = 0; g < eGroupMassCount; ++g) {
    EXPECT_EQ(CUserDefAAsServices::GetGroupMassAver(static_cast<EGroupMass>(g)), 0.0);
    EXPECT_EQ(CUserDefAAsServices::GetGroupMassMono(static_cast<EGroupMass>(g)), 0.0);
  }
  EXPECT_FALSE(CUserDefAAsServices::GroupMassesSet());
  // Without group masses nothing is calculated, not even an empty sequence.
  CSequenceInfo info;
  EXPECT_FALSE(info.CalculateFragmentation("", 0x12, 1, 1, 17, 17, eMassMonoisotopic, 0, 0));
  EXPECT_EQ(info.GetFailure(), eCalcNoMassData);

  std::filesystem::remove(calctest::Folder() + "ZTElements.ini");
  EXPECT_EQ(CIonFragmCalcServices::InitAATableInfoList(), 0);
  ASSERT_EQ(g_AATableInfoList.GetListSize(), 28);
  const CAATableInfoItem& arg = *g_AATableInfoList.GetItem(1);
  EXPECT_EQ(arg.GetSymbol(), 'R');
  EXPECT_EQ(arg.GetAAName(), "");
  EXPECT_EQ(arg.GetMonoisotopicMass(), 0.0);
  EXPECT_EQ(arg.GetSidechainAMono(), -1.0);
  EXPECT_EQ(arg.GetImmoniumIonMass(), 129.114025);
  EXPECT_EQ(arg.GetComponentFlag(), 0x32);
  EXPECT_FALSE(CUserDefAAsServices::GroupMassesSet());

  double aver = 3, mono = 3;
  int pyro = 5;
  EXPECT_FALSE(CIonFragmCalcServices::GetNCtermsAtIndeces(0, &aver, &mono, 0, &aver, &mono, &pyro));
  EXPECT_EQ(mono, 3.0);
  EXPECT_EQ(pyro, 0);
  // Rows without masses refuse the calculation instead of reporting zero-mass ions.
  EXPECT_FALSE(info.CalculateFragmentation("PEPTIDE", 0x12, 1, 1, 17, 17, eMassMonoisotopic, 0, 0));
  EXPECT_EQ(info.GetFailure(), eCalcNoMassData);
  EXPECT_FALSE(CIonFragmCalcServices::InduceFragmentation(info, "PEPTIDE", 0x12, 0, 0, 0, 1, 0, 0, 0));
  EXPECT_EQ(info.GetFailure(), eCalcNoMassData);
  g_AATableInfoList.DeleteAll();
}

}  // namespace

// A sample record carrying a full LC method and an MS method image travels through its own image unchanged.
#include "data/records/AcqSampleInfo.h"
#include "data/records/VXMsMethod.h"

#include <gtest/gtest.h>

namespace {

TEST(SampleRoundTrip, FullLcMethodAndMsMethodTravelWithTheSample) {
  PumpMethodSection pump("G1312A");
  pump.pumpKind = 2;
  pump.enabled = 1;
  // Row i gets 60*i in values[0] and 10*i in values[1], so the rows hold 0/0, 60/10 and 120/20.
  // Swapped or repeated rows would therefore show up when row 2 is compared after the trip.
  for (int i = 0; i < 3; ++i) {
    PumpTimeTable row;
    row.values[0] = 60.0f * static_cast<float>(i);
    row.values[1] = 10.0f * static_cast<float>(i);
    row.values[4] = 1.0f;
    row.contacts->states = {0, 1, 2, 2};
    pump.TimeTableAdd(row);
  }
  DADMethodSection dad("G1315A");
  dad.enabled = 1;
  for (int i = 0; i < 2; ++i) {
    DADTimeTable row;
    row.time = 30.0f * static_cast<float>(i + 1);
    row.wavelength[0] = 260 + i;
    dad.TimeTableAdd(row);
  }

  VXMsMethod ms("sample.msm", 0);
  auto segment = std::make_unique<VXMsSegment>(0.0f, 2.0f, 1);
  segment->AddEvent(std::make_unique<VXMsEvent>(1));
  ms.AddSegment(std::move(segment));
  const std::vector<uint8_t> msImage = ms.FileImage();

  AcqSampleInfo sample;
  sample.qryLcMethod().Update(pump);
  sample.qryLcMethod().Update(dad);
  sample.qryLcMethod().Update(std::string("gradient"));
  // The stream leaves out the first 12 bytes of the file image. RebuildMethod below is given this
  // shorter form, yet FileImage must again produce the whole image, including those 12 bytes.
  sample.SetMSMethodStream(msImage.data() + 12, static_cast<DWORD>(msImage.size() - 12));
  // The buffer takes its length from getSize, so it has to come after the last change to the
  // sample.
  std::vector<uint8_t> image(sample.getSize());
  ASSERT_NE(sample.flatten(image.data(), image.size()), nullptr);

  AcqSampleInfo back;
  ASSERT_NE(back.unflatten(image.data(), image.size()), nullptr);
  ASSERT_TRUE(back.HasLcMethod());
  LcMethod& lc = back.qryLcMethod();
  EXPECT_TRUE(lc == sample.qryLcMethod());
  ASSERT_NE(lc.Pump(), nullptr);
  ASSERT_NE(lc.Dad(), nullptr);
  EXPECT_EQ(lc.Pump()->timeTable.rows.size(), 3u);
  EXPECT_TRUE(*lc.Pump()->timeTable.rows[2] == *pump.timeTable.rows[2]);
  EXPECT_EQ(lc.Dad()->timeTable.rows[1]->wavelength[0], 261);
  BYTE* msData = nullptr;
  DWORD msLength = 0;
  back.GetMSMethodStream(msData, msLength);
  VXMsMethod rebuilt;
  rebuilt.RebuildMethod(msData, msLength);
  EXPECT_EQ(rebuilt.FileImage(), msImage);
  // Flattening the restored sample again compares bytes, which also covers content that the
  // equality checks above do not look at.
  std::vector<uint8_t> again(back.getSize());
  ASSERT_NE(back.flatten(again.data(), again.size()), nullptr);
  EXPECT_EQ(again, image);
}

}  // namespace

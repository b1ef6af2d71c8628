// Instrument records at realistic sizes: a configuration of 300 parameters (about 36 KB) and of 3,000, its
// settings text, a sample table of 100 records with 64 KB streams, and diode-array packing of 1,024 values.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/records/AcqSampleTable.h"
#include "data/records/CInstrumentConfig.h"
#include "data/records/DADDataXferObject.h"
#include "data/records/VXMapIterator.h"

namespace {

// Parameters of every numeric kind, with labels and units of ordinary length.
std::unique_ptr<CInstrumentConfig> Config(int n) {
  auto c = std::make_unique<CInstrumentConfig>();
  const uint32_t types[] = {2, 3, 10, 11, 14, 16, 17, 17};
  for (int i = 0; i < n; ++i) {
    const uint32_t id = i < 6 ? static_cast<uint32_t>(6001 + i) : static_cast<uint32_t>(10000 + 13 * i);
    auto p = std::make_unique<CEsiExprParam>(id, types[i % 8]);
    p->GetName() = "Instrument parameter " + std::to_string(i);
    p->GetUnits() = "V";
    p->SetFlags(0xFF);
    p->StoreInt(OSPREY_PARAM_CLASS_MAX, 1000);
    p->StoreInt(OSPREY_PARAM_CLASS_SET, 1);
    p->StoreInt(OSPREY_PARAM_CLASS_GET, 1);
    if (types[i % 8] >= 16) {
      p->StoreFloat(OSPREY_PARAM_CLASS_MAX, 1000.0);
      p->StoreFloat(OSPREY_PARAM_CLASS_SET, 1.5);
      p->StoreFloat(OSPREY_PARAM_CLASS_GET, 1.5);
    }
    c->AddParameter(std::move(p));
  }
  return c;
}

void BM_ConfigFlatten(benchmark::State& state) {
  auto c = Config(static_cast<int>(state.range(0)));
  std::vector<uint8_t> image(c->getSize());
  for (auto _ : state) benchmark::DoNotOptimize(c->flatten(image.data(), image.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.size()));
  state.counters["bytes"] = static_cast<double>(image.size());
}

void BM_ConfigUnflatten(benchmark::State& state) {
  auto c = Config(static_cast<int>(state.range(0)));
  std::vector<uint8_t> image(c->getSize());
  c->flatten(image.data(), image.size());
  CInstrumentConfig back;
  for (auto _ : state) benchmark::DoNotOptimize(back.unflatten(image.data(), image.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.size()));
}

void BM_ConfigCopy(benchmark::State& state) {
  auto c = Config(static_cast<int>(state.range(0)));
  CInstrumentConfig copy;
  for (auto _ : state) benchmark::DoNotOptimize(copy.CopyConfiguration(*c));
}

void BM_ConfigTransfer(benchmark::State& state) {
  auto source = Config(static_cast<int>(state.range(0)));
  auto dest = Config(static_cast<int>(state.range(0)));
  OspreyParameterList none;
  for (auto _ : state) benchmark::DoNotOptimize(dest->TransferConfiguration(source.get(), none));
}

void BM_DescribeAndReceive(benchmark::State& state) {
  auto c = Config(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto values = c->DescribeSetValues();
    c->ReceiveGetValues(*values);
    // The receive clears the set marks; put them back so every round describes all parameters.
    for (auto pos = c->GetConfigStartPosition(); pos;) {
      uint32_t id;
      CEsiExprParam* p;
      c->GetNextConfigAssoc(pos, id, p);
      p->SetFlag(CEsiExprParam::kHasBeenSet, true);
    }
  }
}

void BM_SettingsText(benchmark::State& state) {
  auto c = Config(300);
  std::string text;
  for (auto _ : state) benchmark::DoNotOptimize(c->BuildConfigParmsIntoString(text, 3));
}

AcqSampleTable Table() {
  std::vector<uint8_t> stream(64 << 10);
  for (size_t i = 0; i < stream.size(); ++i) stream[i] = static_cast<uint8_t>(i * 31);
  AcqSampleTable t;
  for (int i = 0; i < 100; ++i) {
    AcqSampleInfo r;
    r.qrySampID() = "Sample " + std::to_string(i);
    r.SetInstrBICStream(stream.data(), static_cast<DWORD>(stream.size()));
    r.SetMSMethodStream(stream.data(), static_cast<DWORD>(stream.size()));
    t.Add(r);
  }
  return t;
}

void BM_SampleTableFlatten(benchmark::State& state) {
  AcqSampleTable t = Table();
  std::vector<uint8_t> image(t.getSize());
  for (auto _ : state) benchmark::DoNotOptimize(t.flatten(image.data(), image.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.size()));
}

void BM_SampleTableUnflatten(benchmark::State& state) {
  AcqSampleTable t = Table();
  std::vector<uint8_t> image(t.getSize());
  t.flatten(image.data(), image.size());
  AcqSampleTable(t).unflatten(image.data(), image.size());  // warm the heap once, as a running program has
  for (auto _ : state) {
    AcqSampleTable back;
    benchmark::DoNotOptimize(back.unflatten(image.data(), image.size()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.size()));
}

// The floor: copying the same bytes into a fresh buffer.
void BM_SampleTableCopyFloor(benchmark::State& state) {
  AcqSampleTable t = Table();
  std::vector<uint8_t> image(t.getSize());
  t.flatten(image.data(), image.size());
  std::vector<uint8_t>(image.size()).swap(image);  // warm the heap once, as above
  t.flatten(image.data(), image.size());
  for (auto _ : state) {
    std::vector<uint8_t> copy(image.size());
    std::memcpy(copy.data(), image.data(), image.size());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.size()));
}

void BM_DiodeArrayPackUnpack(benchmark::State& state) {
  _tagDADChromatogram chro{};
  _tagDADSpectrum spec;
  spec.count = 1024;
  spec.values.assign(1024, 7);
  _tagDADChromatogram c{};
  _tagDADSpectrum s;
  for (auto _ : state) {
    VARIANT v;
    VariantInit(&v);
    DADDataXferObject(&chro, &spec).GetVariantArray(&v);
    DADDataXferObject x(&v);
    x.GetChroData(c);
    x.GetSpecData(s);
    VariantClear(&v);
  }
}

}  // namespace

BENCHMARK(BM_ConfigFlatten)->Arg(300)->Arg(3000);
BENCHMARK(BM_ConfigUnflatten)->Arg(300)->Arg(3000);
BENCHMARK(BM_ConfigCopy)->Arg(300)->Arg(3000);
BENCHMARK(BM_ConfigTransfer)->Arg(300)->Arg(3000);
BENCHMARK(BM_DescribeAndReceive)->Arg(300)->Arg(3000);
BENCHMARK(BM_SettingsText);
BENCHMARK(BM_SampleTableFlatten);
BENCHMARK(BM_SampleTableUnflatten);
BENCHMARK(BM_SampleTableCopyFloor);
BENCHMARK(BM_DiodeArrayPackUnpack);
BENCHMARK_MAIN();

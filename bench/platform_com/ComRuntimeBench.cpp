// The component runtime's hot paths: reading a SAFEARRAY of doubles, creating objects through a cached class
// object, and Invoke of a two-argument method.
#include <benchmark/benchmark.h>

#include <numeric>
#include <vector>

#include "platform/com/Dispatch.h"
#include "platform/com/SafeArray.h"

using namespace korvane::com;

namespace {

constexpr size_t kCount = 1'000'000;

// The baseline for the two array benchmarks below: the same million additions over the same
// values, so the difference in time is the cost of access.
void BM_VectorSum(benchmark::State& state) {
  std::vector<double> v(kCount);
  std::iota(v.begin(), v.end(), 0.0);
  for (auto _ : state) {
    double sum = 0;
    for (size_t i = 0; i < v.size(); ++i) sum += v[i];
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_VectorSum)->Unit(benchmark::kMillisecond);

// Holds 0 to 999,999 like the vector above, so each of the three loops adds up to 499,999,500,000,
// which a double holds exactly.
SafeArray MakeArray() {
  SafeArray a = SafeArray::Vector(VT_R8, kCount);
  SafeArrayData<double> d(a);
  std::iota(d.begin(), d.end(), 0.0);
  return a;
}

void BM_SafeArrayAccessDataSum(benchmark::State& state) {
  SafeArray a = MakeArray();
  for (auto _ : state) {
    double* data = nullptr;
    SafeArrayAccessData(a.Get(), reinterpret_cast<void**>(&data));
    // Bounds are inclusive, hence the + 1: 0 to 999,999 gives 1,000,000 elements. The starting
    // values 0 and -1 describe an empty array, so n would be 0 if neither call wrote a bound.
    LONG lb = 0, ub = -1;
    SafeArrayGetLBound(a.Get(), 1, &lb);
    SafeArrayGetUBound(a.Get(), 1, &ub);
    const size_t n = static_cast<size_t>(ub - lb + 1);
    double sum = 0;
    for (size_t i = 0; i < n; ++i) sum += data[i];
    benchmark::DoNotOptimize(sum);  // before the call, so the sum need not live in a call-saved register
    SafeArrayUnaccessData(a.Get());
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_SafeArrayAccessDataSum)->Unit(benchmark::kMillisecond);

void BM_SafeArrayGetElementSum(benchmark::State& state) {
  SafeArray a = MakeArray();
  for (auto _ : state) {
    double sum = 0;
    // One runtime call per element, with the index passed by address and the value copied out,
    // against a single access call per pass above.
    for (LONG i = 0; i < static_cast<LONG>(kCount); ++i) {
      double x;
      SafeArrayGetElement(a.Get(), &i, &x);
      sum += x;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_SafeArrayGetElementSum)->Unit(benchmark::kMillisecond);

constexpr IID IID_IBenchAdder{0xBE000001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
struct IBenchAdder : IDispatch {
  static constexpr IID iid = IID_IBenchAdder;
  virtual HRESULT Add(LONG a, LONG b, LONG* sum) = 0;
};

class BenchAdder : public DispatchObject<BenchAdder, IBenchAdder> {
 public:
  static const DispatchTable& Dispatch() {
    // Built once, on the first call. The number 1 given to Add here is the member id that
    // BM_InvokeTwoArguments passes to Invoke, so the two must change together; Retval makes the
    // trailing sum pointer the result instead of a third argument.
    static const DispatchTable table{DispatchBuilder<IBenchAdder>::Method("Add", 1, &IBenchAdder::Add).Retval()};
    return table;
  }
  HRESULT Add(LONG a, LONG b, LONG* sum) override {
    *sum = a + b;
    return S_OK;
  }
};

// The class object of the creation benchmark: each CreateInstance call makes a new BenchAdder and
// passes on its result code unchanged.
class AdderFactory : public ComObject<AdderFactory, IClassFactory> {
 public:
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    return BenchAdder::CreateInstance(outer, riid, ppv);
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

void BM_CreateReleaseCachedClassObject(benchmark::State& state) {
  ComPtr<IClassFactory> factory;
  // The base is named in full because the factory's own three-argument CreateInstance hides the
  // one-argument version inherited from it.
  ComObject<AdderFactory, IClassFactory>::CreateInstance(&factory);
  for (auto _ : state) {
    IBenchAdder* adder = nullptr;
    factory->CreateInstance(nullptr, IID_IBenchAdder, reinterpret_cast<void**>(&adder));
    // The raw pointer owns the one reference that creation handed out, so this release destroys
    // the object and each pass covers a whole lifetime.
    adder->Release();
  }
}
BENCHMARK(BM_CreateReleaseCachedClassObject);

void BM_InvokeTwoArguments(benchmark::State& state) {
  ComPtr<IBenchAdder> adder;
  BenchAdder::CreateInstance(&adder);
  VARIANT args[2];
  VariantInit(&args[0]);
  VariantInit(&args[1]);
  args[0].vt = args[1].vt = VT_I4;
  // COM passes arguments last first, so args[0] is b and args[1] is a: the call is Add(40, 2) and
  // the result 42.
  args[0].lVal = 2;
  args[1].lVal = 40;
  DISPPARAMS params{args, nullptr, 2, 0};
  for (auto _ : state) {
    VARIANT result;
    // The variant is set up afresh on each pass and not cleared afterwards, since a LONG result
    // owns no memory.
    VariantInit(&result);
    adder->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
    benchmark::DoNotOptimize(result.lVal);
  }
}
BENCHMARK(BM_InvokeTwoArguments);

}  // namespace

BENCHMARK_MAIN();

// The molecule plot on generated molecules of 500 and 2,000 atoms (naphthalene units joined by chains, with 2-D
// coordinates) into an 800 x 600 image: loading the table, laying out and painting should grow linearly; 1,000
// hover moves afterwards run no layout.
#include "toolkit/molecule/CConnectionTable.h"
#include "toolkit/server/ZTConnectionTable.h"
#include "toolkit/ui/ZTMoleculePlot.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

using korvane::com::ComPtr;

namespace {

// Units of 20 atoms: two fused hexagons and a ten-atom zig-zag chain (every fifth an oxygen) running to the next
// unit; ten units to a row.
ComPtr<IZTConnectionTable> Molecule(int units) {
  auto table = std::make_unique<CConnectionTable>();
  table->SetAtomCount(units * 20);
  const double h = std::sqrt(3.0) / 2.0;
  const double ring[10][2] = {{h, 0.5},  {0, 1},     {-h, 0.5},    {-h, -0.5},    {0, -1},
                              {h, -0.5}, {2 * h, 1}, {3 * h, 0.5}, {3 * h, -0.5}, {2 * h, -1}};
  const int ringBonds[11][3] = {{0, 1, 2}, {1, 2, 1}, {2, 3, 2}, {3, 4, 1}, {4, 5, 2}, {5, 0, 1},
                                {0, 6, 1}, {6, 7, 2}, {7, 8, 1}, {8, 9, 2}, {9, 5, 1}};
  const double width = 3 * h + 11 * h;
  std::vector<std::array<int, 3>> bonds;
  for (int u = 0; u < units; ++u) {
    const double ox = (u % 10) * width, oy = -(u / 10) * 5.0;
    const int first = u * 20;
    auto place = [&](int index, double x, double y, int number, const char* symbol) {
      auto atom = std::make_unique<CAtom>();
      atom->SetAtomicNumber(number);
      atom->SetSymbol(symbol);
      atom->SetX(static_cast<float>(ox + x));
      atom->SetY(static_cast<float>(oy + y));
      atom->SetIndex(index);
      table->SetAtom(index, std::move(atom));
    };
    for (int k = 0; k < 10; ++k) place(first + k, ring[k][0], ring[k][1], 6, "C");
    for (const auto& b : ringBonds) bonds.push_back({first + b[0], first + b[1], b[2]});
    for (int k = 0; k < 10; ++k) {
      const bool oxygen = k % 5 == 4;
      place(first + 10 + k, 3 * h + (k + 1) * h, k % 2 ? 0.5 : 0.0, oxygen ? 8 : 6, oxygen ? "O" : "C");
      bonds.push_back({k == 0 ? first + 7 : first + 9 + k, first + 10 + k, 1});
    }
    if (u % 10 != 9 && u + 1 < units) bonds.push_back({first + 19, first + 22, 1});  // into the next unit's ring
  }
  for (const auto& b : bonds) {
    CAtom* from = table->GetAtom(b[0]);
    CAtom* to = table->GetAtom(b[1]);
    auto bond = std::make_unique<CBond>(from, to);
    bond->SetType(static_cast<int16_t>(b[2]));
    auto reverse = std::make_unique<CBond>(*bond);
    reverse->SetFromAtom(to);
    reverse->SetToAtom(from);
    table->AddBond(std::move(bond));
    table->AddBond(std::move(reverse));
  }
  IZTConnectionTable* created = nullptr;
  ZTConnectionTable::CreateInstance(&created);
  static_cast<ZTConnectionTable*>(created)->Replace(std::move(table));
  ComPtr<IZTConnectionTable> held;
  held.Attach(created);
  return held;
}

// Setting the table, then the first paint (which lays out) into 800 x 600.
void BM_MoleculePlotLoadLayoutPaint(benchmark::State& state) {
  const int atoms = static_cast<int>(state.range(0));
  ComPtr<IZTConnectionTable> table = Molecule(atoms / 20);
  QImage image(800, 600, QImage::Format_RGB32);
  ComPtr<IZTMoleculePlot> plot;
  zt::ui::CZTMoleculePlot::CreateInstance(plot.GetAddressOf());
  auto* object = static_cast<zt::ui::CZTMoleculePlot*>(plot.Get());
  for (auto _ : state) {
    plot->put_ConnectionTable(nullptr);
    plot->put_ConnectionTable(table.Get());
    QPainter p(&image);
    object->Draw(p, image.rect());
    benchmark::DoNotOptimize(image.bits());
  }
  if (!object->depiction().valid) state.SkipWithError("not laid out");
  state.SetItemsProcessed(state.iterations() * atoms);
}
BENCHMARK(BM_MoleculePlotLoadLayoutPaint)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

// 1,000 hover moves across the drawing with atoms and bonds active: the layout count must not move.
void BM_MoleculePlotHoverMoves(benchmark::State& state) {
  ComPtr<IZTConnectionTable> table = Molecule(100);
  ComPtr<IZTMoleculePlot> plot;
  zt::ui::CZTMoleculePlot::CreateInstance(plot.GetAddressOf());
  auto* object = static_cast<zt::ui::CZTMoleculePlot*>(plot.Get());
  plot->put_ConnectionTable(table.Get());
  plot->put_ActiveAtoms(VARIANT_TRUE);
  plot->put_ActiveBonds(VARIANT_TRUE);
  QImage image(800, 600, QImage::Format_RGB32);
  {
    QPainter p(&image);
    object->Draw(p, image.rect());
  }
  const int layouts = object->depiction().layouts;
  for (auto _ : state)
    for (int i = 0; i < 1000; ++i) object->MouseMove(i % 800, 100 + (i * 7) % 400);
  state.counters["layouts"] = object->depiction().layouts - layouts;
}
BENCHMARK(BM_MoleculePlotHoverMoves)->Unit(benchmark::kMillisecond);

}  // namespace

#include "toolkit/molecule/CRingFinder.h"

#include "toolkit/molecule/CConnectionTable.h"

#include <algorithm>
#include <set>

namespace {

thread_local bool t_lastBounded = false;

struct Graph {
  std::vector<CAtom*> atoms;              // by index; null for an empty slot
  std::vector<std::vector<int32_t>> out;  // to-atom indices of each atom's records, in list order, once each
  std::vector<int> recordCount;           // bond records of each atom
};

Graph BuildGraph(CConnectionTable& table) {
  Graph g;
  const int32_t n = table.GetAtomCount();
  g.atoms.resize(static_cast<size_t>(n));
  g.out.resize(static_cast<size_t>(n));
  g.recordCount.assign(static_cast<size_t>(n), 0);
  for (int32_t i = 0; i < n; ++i) g.atoms[static_cast<size_t>(i)] = table.GetAtom(i);
  for (int32_t i = 0; i < n; ++i) {
    CAtom* atom = g.atoms[static_cast<size_t>(i)];
    if (!atom) continue;
    g.recordCount[static_cast<size_t>(i)] = atom->BondCount();
    for (int k = 0; k < atom->BondCount(); ++k) {
      const CAtom* to = atom->GetBond(k)->GetToAtom();
      if (!to) continue;
      const int32_t j = to->GetIndex();
      if (j < 0 || j >= n || g.atoms[static_cast<size_t>(j)] != to || j == i) continue;
      auto& list = g.out[static_cast<size_t>(i)];
      if (std::find(list.begin(), list.end(), j) == list.end()) list.push_back(j);
    }
  }
  return g;
}

// Atoms on some ring when every record has its reverse: those touching an edge that is not a bridge.
// False when some record has no reverse: then which atoms lie on rings is not known in advance.
bool AtomsOnRings(const Graph& g, std::vector<char>& onRing) {
  const size_t n = g.out.size();
  for (size_t i = 0; i < n; ++i)
    for (int32_t j : g.out[i]) {
      const auto& back = g.out[static_cast<size_t>(j)];
      if (std::find(back.begin(), back.end(), static_cast<int32_t>(i)) == back.end()) return false;
    }
  onRing.assign(n, 0);
  // Tarjan's bridges, iteratively: a tree edge p-v is a bridge when nothing below v reaches above it.
  std::vector<int32_t> disc(n, -1), low(n, 0), parent(n, -1);
  int32_t time = 0;
  struct Frame { int32_t v; size_t next; };
  std::vector<Frame> stack;
  for (size_t root = 0; root < n; ++root) {
    if (disc[root] >= 0) continue;
    disc[root] = low[root] = time++;
    stack.push_back({static_cast<int32_t>(root), 0});
    while (!stack.empty()) {
      Frame& f = stack.back();
      const auto v = static_cast<size_t>(f.v);
      if (f.next < g.out[v].size()) {
        const auto w = static_cast<size_t>(g.out[v][f.next++]);
        if (static_cast<int32_t>(w) == parent[v]) continue;
        if (disc[w] < 0) {
          parent[w] = f.v;
          disc[w] = low[w] = time++;
          stack.push_back({static_cast<int32_t>(w), 0});
        } else {
          low[v] = std::min(low[v], disc[w]);
        }
      } else {
        stack.pop_back();
        if (parent[v] >= 0) low[static_cast<size_t>(parent[v])] = std::min(low[static_cast<size_t>(parent[v])], low[v]);
      }
    }
  }
  for (size_t v = 0; v < n; ++v)
    for (int32_t wi : g.out[v]) {
      const auto w = static_cast<size_t>(wi);
      const bool bridge = (parent[w] == static_cast<int32_t>(v) && low[w] > disc[v]) ||
                          (parent[v] == wi && low[v] > disc[w]);
      if (!bridge) onRing[v] = onRing[w] = 1;
    }
  return true;
}

// Enumerates the simple cycles of exactly `size` atoms whose lowest index is their start, following records.
class CycleSearch {
public:
  CycleSearch(const Graph& g, int64_t budget) : m_g(g), m_budget(budget), m_onPath(g.out.size(), 0) {}

  bool Run(int size, std::set<std::vector<int32_t>>& found) {
    m_size = size;
    m_found = &found;
    for (size_t s = 0; s < m_g.out.size(); ++s) {
      if (m_g.recordCount[s] <= 1) continue;
      m_start = static_cast<int32_t>(s);
      m_path.assign(1, m_start);
      m_onPath[s] = 1;
      const bool ok = Visit(-1, m_start);
      m_onPath[s] = 0;
      if (!ok) return false;
    }
    return true;
  }

private:
  bool Visit(int32_t previous, int32_t current) {
    if (--m_budget < 0) return false;
    for (int32_t nb : m_g.out[static_cast<size_t>(current)]) {
      if (nb == previous) continue;
      if (nb == m_start) {
        if (static_cast<int>(m_path.size()) == m_size) {
          std::vector<int32_t> ring = m_path;
          std::sort(ring.begin(), ring.end());
          m_found->insert(std::move(ring));
        }
        continue;
      }
      if (nb < m_start || m_onPath[static_cast<size_t>(nb)] || m_g.recordCount[static_cast<size_t>(nb)] <= 1) continue;
      if (static_cast<int>(m_path.size()) >= m_size) continue;
      m_onPath[static_cast<size_t>(nb)] = 1;
      m_path.push_back(nb);
      const bool ok = Visit(current, nb);
      m_path.pop_back();
      m_onPath[static_cast<size_t>(nb)] = 0;
      if (!ok) return false;
    }
    return true;
  }

  const Graph& m_g;
  int64_t m_budget;
  std::vector<char> m_onPath;
  std::vector<int32_t> m_path;
  int32_t m_start = 0;
  int m_size = 0;
  std::set<std::vector<int32_t>>* m_found = nullptr;
};

}  // namespace

bool CRingFinder::LastSearchWasBounded() { return t_lastBounded; }

bool CRingFinder::FindRings(CConnectionTable* table, int64_t workBound) {
  t_lastBounded = false;
  if (!table) return false;
  const Graph g = BuildGraph(*table);
  const size_t n = g.atoms.size();
  for (CAtom* atom : g.atoms)
    if (atom)
      for (int k = 0; k < atom->BondCount(); ++k) atom->GetBond(k)->SetCyclic(false);

  std::vector<char> target;
  const bool targetKnown = AtomsOnRings(g, target);

  // Rings by increasing size; a ring is kept when it has an atom outside all strictly smaller rings.
  std::vector<std::vector<int32_t>> kept;
  std::vector<char> covered(n, 0);
  CycleSearch search(g, workBound);
  for (size_t size = 3; size <= n; ++size) {
    if (targetKnown) {
      bool done = true;
      for (size_t i = 0; i < n && done; ++i)
        if (target[i] && !covered[i]) done = false;
      if (done) break;
    }
    std::set<std::vector<int32_t>> found;
    const bool complete = search.Run(static_cast<int>(size), found);
    for (const auto& ring : found) {
      bool hasNewAtom = false;
      for (int32_t a : ring)
        if (!covered[static_cast<size_t>(a)]) hasNewAtom = true;
      if (hasNewAtom) kept.push_back(ring);
    }
    for (const auto& ring : found)
      for (int32_t a : ring) covered[static_cast<size_t>(a)] = 1;
    if (!complete) {
      t_lastBounded = true;
      break;
    }
  }

  CRingTrails trails;
  for (const auto& ring : kept) {
    auto trail = std::make_unique<CRingTrail>();
    for (int32_t a : ring) trail->atoms.push_back(g.atoms[static_cast<size_t>(a)]);
    trails.rings.push_back(std::move(trail));
  }

  for (auto& trail : trails.rings) {
    // Cycle order: from the lowest index, repeatedly the first remaining atom connected to the last one taken.
    std::vector<CAtom*> remaining(trail->atoms.begin() + 1, trail->atoms.end());
    std::vector<CAtom*> ordered{trail->atoms.front()};
    while (!remaining.empty()) {
      auto it = std::find_if(remaining.begin(), remaining.end(),
                             [&](CAtom* a) { return ordered.back()->IsConnectedTo(a); });
      if (it == remaining.end()) break;  // cannot be chained further: the rest is not marked
      ordered.push_back(*it);
      remaining.erase(it);
    }
    trail->atoms = ordered;
    if (ordered.size() < 2) continue;
    auto mark = [](CAtom* a, CAtom* b) {
      for (int k = 0; k < a->BondCount(); ++k)
        if (a->GetBond(k)->GetToAtom() == b) {
          a->GetBond(k)->SetCyclic(true);
          return;
        }
    };
    for (size_t i = 0; i < ordered.size(); ++i) {
      CAtom* a = ordered[i];
      CAtom* b = ordered[(i + 1) % ordered.size()];
      mark(a, b);
      mark(b, a);
    }
  }
  return true;
}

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

bool RecordsAreMutual(const Graph& g) {
  for (size_t i = 0; i < g.out.size(); ++i)
    for (int32_t j : g.out[i]) {
      const auto& back = g.out[static_cast<size_t>(j)];
      if (std::find(back.begin(), back.end(), static_cast<int32_t>(i)) == back.end()) return false;
    }
  return true;
}

// Neighbours of each atom through a record held by either end.
std::vector<std::vector<int32_t>> Undirected(const Graph& g) {
  std::vector<std::vector<int32_t>> adj(g.out.size());
  for (size_t i = 0; i < g.out.size(); ++i)
    for (int32_t j : g.out[i]) {
      adj[i].push_back(j);
      adj[static_cast<size_t>(j)].push_back(static_cast<int32_t>(i));
    }
  for (auto& list : adj) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
  }
  return adj;
}

struct Component {
  std::vector<int32_t> atoms;  // ascending
  size_t edges = 0;
};

// Biconnected components of the graph with the direction of the records ignored, by Tarjan's edge stack.
// Every simple cycle lies wholly inside one of them, and a component of a single edge (a bridge) holds none,
// so those are left out.
std::vector<Component> RingComponents(const std::vector<std::vector<int32_t>>& adj) {
  const size_t n = adj.size();

  std::vector<Component> components;
  std::vector<int32_t> disc(n, -1), low(n, 0), parent(n, -1), stamp(n, -1);
  std::vector<std::pair<int32_t, int32_t>> edges;
  int32_t time = 0, popped = 0;
  struct Frame {
    int32_t v;
    size_t next;
  };
  std::vector<Frame> stack;
  auto popComponent = [&](int32_t p, int32_t v) {
    Component c;
    const int32_t id = popped++;
    auto take = [&](int32_t a) {
      if (stamp[static_cast<size_t>(a)] != id) {
        stamp[static_cast<size_t>(a)] = id;
        c.atoms.push_back(a);
      }
    };
    while (!edges.empty()) {
      const auto e = edges.back();
      edges.pop_back();
      ++c.edges;
      take(e.first);
      take(e.second);
      if (e.first == p && e.second == v) break;
    }
    if (c.edges < 2) return;
    std::sort(c.atoms.begin(), c.atoms.end());
    components.push_back(std::move(c));
  };
  for (size_t root = 0; root < n; ++root) {
    if (disc[root] >= 0) continue;
    disc[root] = low[root] = time++;
    stack.push_back({static_cast<int32_t>(root), 0});
    while (!stack.empty()) {
      Frame& f = stack.back();
      const auto v = static_cast<size_t>(f.v);
      if (f.next < adj[v].size()) {
        const int32_t w = adj[v][f.next++];
        const auto wi = static_cast<size_t>(w);
        if (w == parent[v]) continue;
        if (disc[wi] < 0) {
          parent[wi] = f.v;
          disc[wi] = low[wi] = time++;
          edges.push_back({f.v, w});
          stack.push_back({w, 0});
        } else if (disc[wi] < disc[v]) {  // a back edge, stacked once from its lower end
          low[v] = std::min(low[v], disc[wi]);
          edges.push_back({f.v, w});
        }
      } else {
        stack.pop_back();
        const int32_t p = parent[v];
        if (p < 0) continue;
        const auto pi = static_cast<size_t>(p);
        low[pi] = std::min(low[pi], low[v]);
        if (low[v] >= disc[pi]) popComponent(p, static_cast<int32_t>(v));
      }
    }
  }
  return components;
}

// A component with as many edges as atoms is one simple cycle. The search would find it when every atom has
// more than one record and the records lead all the way round in one direction; returns the atom set or nothing.
std::vector<int32_t> SingleCycle(const Graph& g, const std::vector<std::vector<int32_t>>& adj, const Component& c,
                                 const std::vector<int32_t>& member, int32_t id) {
  auto linked = [&](int32_t a, int32_t b) {
    const auto& list = g.out[static_cast<size_t>(a)];
    return std::find(list.begin(), list.end(), b) != list.end();
  };
  // Each atom has exactly two neighbours inside the component: walk round from the lowest.
  std::vector<int32_t> order{c.atoms.front()};
  order.reserve(c.atoms.size());
  int32_t previous = -1;
  while (order.size() < c.atoms.size()) {
    const int32_t current = order.back();
    int32_t next = -1;
    for (int32_t a : adj[static_cast<size_t>(current)])
      if (a != previous && member[static_cast<size_t>(a)] == id) {
        next = a;
        break;
      }
    if (next < 0) return {};
    previous = current;
    order.push_back(next);
  }
  bool forward = true, backward = true;
  for (size_t i = 0; i < order.size(); ++i) {
    const int32_t a = order[i], b = order[(i + 1) % order.size()];
    if (g.recordCount[static_cast<size_t>(a)] <= 1) return {};
    forward = forward && linked(a, b);
    backward = backward && linked(b, a);
  }
  if (!forward && !backward) return {};
  return c.atoms;
}

// Enumerates the simple cycles of exactly `size` atoms inside one component whose lowest index is their
// start, following records in their stored direction.
class CycleSearch {
 public:
  CycleSearch(const Graph& g, const std::vector<int32_t>& member, std::vector<char>& onPath, int64_t& budget)
      : m_g(g), m_member(member), m_onPath(onPath), m_budget(budget) {}

  bool Run(const Component& c, int32_t id, int size, std::set<std::vector<int32_t>>& found) {
    m_id = id;
    m_size = size;
    m_found = &found;
    for (int32_t s : c.atoms) {
      if (m_g.recordCount[static_cast<size_t>(s)] <= 1) continue;
      m_start = s;
      m_path.assign(1, m_start);
      m_onPath[static_cast<size_t>(s)] = 1;
      const bool ok = Visit(-1, m_start);
      m_onPath[static_cast<size_t>(s)] = 0;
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
      const auto k = static_cast<size_t>(nb);
      if (nb < m_start || m_member[k] != m_id || m_onPath[k] || m_g.recordCount[k] <= 1) continue;
      if (static_cast<int>(m_path.size()) >= m_size) continue;
      m_onPath[k] = 1;
      m_path.push_back(nb);
      const bool ok = Visit(current, nb);
      m_path.pop_back();
      m_onPath[k] = 0;
      if (!ok) return false;
    }
    return true;
  }

  const Graph& m_g;
  const std::vector<int32_t>& m_member;
  std::vector<char>& m_onPath;
  int64_t& m_budget;
  std::vector<int32_t> m_path;
  int32_t m_start = 0;
  int32_t m_id = 0;
  int m_size = 0;
  std::set<std::vector<int32_t>>* m_found = nullptr;
};

// The same search over a component whose every record has its reverse, with each run of two-neighbour atoms
// contracted into one chain between branch atoms (three or more neighbours in the component). The cycles are
// the same, but a long chain costs one step instead of one per atom, so large rings fused to small ones stay
// cheap. Every cycle of a component that is not itself one cycle passes through a branch atom; each is found from
// its lowest branch atom.
class ChainSearch {
 public:
  ChainSearch(const std::vector<std::vector<int32_t>>& adj, const std::vector<int32_t>& member,
              std::vector<char>& onPath, int64_t& budget)
      : m_adj(adj), m_member(member), m_onPath(onPath), m_budget(budget) {}

  void Contract(const Component& c, int32_t id) {
    m_chains.clear();
    m_branches.clear();
    m_incident.clear();
    auto inside = [&](int32_t a) { return m_member[static_cast<size_t>(a)] == id; };
    auto degree = [&](int32_t a) {
      return std::count_if(m_adj[static_cast<size_t>(a)].begin(), m_adj[static_cast<size_t>(a)].end(), inside);
    };
    m_branchIndex.resize(m_adj.size(), -1);
    for (int32_t a : c.atoms)
      if (degree(a) >= 3) {
        m_branchIndex[static_cast<size_t>(a)] = static_cast<int32_t>(m_branches.size());
        m_branches.push_back(a);
      }
    m_incident.resize(m_branches.size());
    for (size_t bi = 0; bi < m_branches.size(); ++bi) {
      const int32_t u = m_branches[bi];
      for (int32_t first : m_adj[static_cast<size_t>(u)]) {
        if (!inside(first)) continue;
        Chain chain{u, -1, {}};
        int32_t previous = u, current = first;
        while (degree(current) == 2) {
          chain.interior.push_back(current);
          const auto& nbs = m_adj[static_cast<size_t>(current)];
          const int32_t next =
              *std::find_if(nbs.begin(), nbs.end(), [&](int32_t a) { return a != previous && inside(a); });
          previous = current;
          current = next;
        }
        chain.v = current;
        // Each chain is met from both ends: keep it from its lower end (a chain from an atom back to itself
        // would make that atom a cut point, but is kept once all the same).
        if (chain.v < u) continue;
        if (chain.v == u && chain.interior.front() > chain.interior.back()) continue;
        m_chains.push_back(std::move(chain));
      }
    }
    for (size_t ci = 0; ci < m_chains.size(); ++ci) {
      m_incident[BranchIndex(m_chains[ci].u)].push_back(static_cast<int32_t>(ci));
      m_incident[BranchIndex(m_chains[ci].v)].push_back(static_cast<int32_t>(ci));
    }
  }

  bool Run(int size, std::set<std::vector<int32_t>>& found) {
    m_size = size;
    m_found = &found;
    for (int32_t s : m_branches) {
      m_start = s;
      m_onPath[static_cast<size_t>(s)] = 1;
      const bool ok = Visit(-1, s, 0);
      m_onPath[static_cast<size_t>(s)] = 0;
      if (!ok) return false;
    }
    return true;
  }

 private:
  struct Chain {
    int32_t u, v;
    std::vector<int32_t> interior;
  };

  size_t BranchIndex(int32_t atom) const { return static_cast<size_t>(m_branchIndex[static_cast<size_t>(atom)]); }

  // `length` counts the bonds walked so far, which on closing is the ring's atom count.
  bool Visit(int32_t previousChain, int32_t current, int length) {
    if (--m_budget < 0) return false;
    for (int32_t ci : m_incident[BranchIndex(current)]) {
      if (ci == previousChain) continue;
      const Chain& chain = m_chains[static_cast<size_t>(ci)];
      const int32_t other = chain.u == current ? chain.v : chain.u;
      const int reached = length + static_cast<int>(chain.interior.size()) + 1;
      if (other == m_start) {
        if (reached == m_size) {
          m_path.push_back(ci);
          Record();
          m_path.pop_back();
        }
        continue;
      }
      if (other < m_start || m_onPath[static_cast<size_t>(other)] || reached >= m_size) continue;
      m_onPath[static_cast<size_t>(other)] = 1;
      m_path.push_back(ci);
      const bool ok = Visit(ci, other, reached);
      m_path.pop_back();
      m_onPath[static_cast<size_t>(other)] = 0;
      if (!ok) return false;
    }
    return true;
  }

  void Record() {
    std::vector<int32_t> ring;
    ring.reserve(static_cast<size_t>(m_size));
    for (int32_t ci : m_path) {
      const Chain& chain = m_chains[static_cast<size_t>(ci)];
      ring.push_back(chain.u);
      ring.insert(ring.end(), chain.interior.begin(), chain.interior.end());
    }
    // Each branch atom of the ring is the start of exactly one of its chains in one direction or the other;
    // collect all ends and drop the repeats.
    for (int32_t ci : m_path) ring.push_back(m_chains[static_cast<size_t>(ci)].v);
    std::sort(ring.begin(), ring.end());
    ring.erase(std::unique(ring.begin(), ring.end()), ring.end());
    m_found->insert(std::move(ring));
  }

  const std::vector<std::vector<int32_t>>& m_adj;
  const std::vector<int32_t>& m_member;
  std::vector<char>& m_onPath;
  int64_t& m_budget;
  std::vector<Chain> m_chains;
  std::vector<int32_t> m_branches;     // ascending
  std::vector<int32_t> m_branchIndex;  // position in m_branches, by atom index
  std::vector<std::vector<int32_t>> m_incident;
  std::vector<int32_t> m_path;  // chain ids
  int32_t m_start = 0;
  int m_size = 0;
  std::set<std::vector<int32_t>>* m_found = nullptr;
};

// The candidate rings of every component: single cycles directly, the rest by the bounded search by increasing
// size (over chains when every record has its reverse, over atoms otherwise). With mutual records every atom of a component lies on one of its cycles, so a component's search ends
// once its rings cover its atoms: any larger ring there is covered by smaller ones. Returns false when the
// work bound stopped the search.
bool CollectRings(const Graph& g, int64_t workBound, std::set<std::vector<int32_t>>& rings) {
  const bool mutual = RecordsAreMutual(g);
  const auto adj = Undirected(g);
  std::vector<Component> components = RingComponents(adj);
  // Smaller components first, so one pathological ring system cannot starve the ordinary ones.
  std::stable_sort(components.begin(), components.end(),
                   [](const Component& a, const Component& b) { return a.edges < b.edges; });
  std::vector<int32_t> member(g.out.size(), -1);
  std::vector<char> covered(g.out.size(), 0);
  std::vector<char> onPath(g.out.size(), 0);
  int64_t budget = workBound;
  CycleSearch atomSearch(g, member, onPath, budget);
  ChainSearch chainSearch(adj, member, onPath, budget);
  bool complete = true;
  for (size_t i = 0; i < components.size(); ++i) {
    const Component& c = components[i];
    const auto id = static_cast<int32_t>(i);
    for (int32_t a : c.atoms) member[static_cast<size_t>(a)] = id;
    if (c.edges == c.atoms.size()) {
      auto ring = SingleCycle(g, adj, c, member, id);
      if (!ring.empty()) rings.insert(std::move(ring));
      continue;
    }
    if (!complete) continue;
    for (int32_t a : c.atoms) covered[static_cast<size_t>(a)] = 0;
    size_t uncovered = c.atoms.size();
    if (mutual) chainSearch.Contract(c, id);
    for (size_t size = 3; size <= c.atoms.size(); ++size) {
      if (mutual && uncovered == 0) break;
      std::set<std::vector<int32_t>> found;
      complete = mutual ? chainSearch.Run(static_cast<int>(size), found)
                        : atomSearch.Run(c, id, static_cast<int>(size), found);
      for (const auto& ring : found)
        for (int32_t a : ring)
          if (!covered[static_cast<size_t>(a)]) {
            covered[static_cast<size_t>(a)] = 1;
            --uncovered;
          }
      rings.insert(found.begin(), found.end());
      if (!complete) break;
    }
  }
  return complete;
}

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

  std::set<std::vector<int32_t>> found;
  t_lastBounded = !CollectRings(g, workBound, found);

  // By increasing size, a ring is kept when it has an atom outside all strictly smaller rings.
  std::vector<std::vector<int32_t>> rings(found.begin(), found.end());
  std::stable_sort(rings.begin(), rings.end(), [](const auto& x, const auto& y) { return x.size() < y.size(); });
  std::vector<std::vector<int32_t>> kept;
  std::vector<char> covered(n, 0);
  for (size_t first = 0; first < rings.size();) {
    size_t last = first;
    while (last < rings.size() && rings[last].size() == rings[first].size()) ++last;
    for (size_t r = first; r < last; ++r)
      if (std::any_of(rings[r].begin(), rings[r].end(), [&](int32_t a) { return !covered[static_cast<size_t>(a)]; }))
        kept.push_back(rings[r]);
    for (size_t r = first; r < last; ++r)
      for (int32_t a : rings[r]) covered[static_cast<size_t>(a)] = 1;
    first = last;
  }

  CRingTrails trails;
  for (const auto& ring : kept) {
    auto trail = std::make_unique<CRingTrail>();
    for (int32_t a : ring) trail->atoms.push_back(g.atoms[static_cast<size_t>(a)]);
    trails.rings.push_back(std::move(trail));
  }

  std::vector<int32_t> remaining(n, -1);  // the ring being ordered, for its atoms not yet taken
  for (size_t r = 0; r < trails.rings.size(); ++r) {
    auto& trail = trails.rings[r];
    // Cycle order: from the lowest index, repeatedly the lowest-index remaining atom connected to the last one
    // taken, which is the first such atom in index order.
    const auto stamp = static_cast<int32_t>(r);
    for (int32_t a : kept[r]) remaining[static_cast<size_t>(a)] = stamp;
    std::vector<CAtom*> ordered{trail->atoms.front()};
    remaining[static_cast<size_t>(kept[r].front())] = -1;
    while (ordered.size() < trail->atoms.size()) {
      CAtom* last = ordered.back();
      int32_t next = -1;
      for (int k = 0; k < last->BondCount(); ++k) {
        const CBond* bond = last->GetBond(k);
        const CAtom* other = bond->GetFromAtom() == last ? bond->GetToAtom()
                             : bond->GetToAtom() == last ? bond->GetFromAtom()
                                                         : nullptr;
        if (!other) continue;
        const int32_t j = other->GetIndex();
        if (j >= 0 && static_cast<size_t>(j) < n && g.atoms[static_cast<size_t>(j)] == other &&
            remaining[static_cast<size_t>(j)] == stamp && (next < 0 || j < next))
          next = j;
      }
      if (next < 0) break;  // cannot be chained further: the rest is not marked
      remaining[static_cast<size_t>(next)] = -1;
      ordered.push_back(g.atoms[static_cast<size_t>(next)]);
    }
    for (int32_t a : kept[r]) remaining[static_cast<size_t>(a)] = -1;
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

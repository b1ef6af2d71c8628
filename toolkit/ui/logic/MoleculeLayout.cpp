/*
 * Turns a connection table into pixel geometry in two stages. Load copies atoms and bonds from the
 * COM objects into plain records, and Layout can then run repeatedly on those records without the
 * table. Layout places the atoms provisionally, derives font sizes from the average bond length,
 * measures the labels, gives up room for them, places the atoms again and finally builds and clips
 * the bond lines. Each step reads pixel values written by the one before, so their order matters.
 * Bonds name atoms by index, so the atom and bond vectors have to be changed together.
 */
#include "toolkit/ui/logic/MoleculeLayout.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/core/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

using korvane::com::Bstr;
using korvane::com::ComPtr;

namespace zt::ui {

namespace {

constexpr double kPi = 3.14159265358979323846;

// An atom's index, or -1 when the call fails.
LONG IndexOf(IZTAtom* atom) {
  LONG index = -1;
  if (!atom || FAILED(atom->get_index(&index))) return -1;
  return index;
}

// A result of -1 never equals a loop index in Load, so a missing attachment point marks no atom.
LONG AttachmentIndex(IZTConnectionTable* table, SHORT which) {
  ComPtr<IZTAtom> atom;
  if (FAILED(table->get_AttachmentPoint(which, atom.GetAddressOf()))) return -1;
  return IndexOf(atom.Get());
}

// A charge of 2 gives "+2", -3 gives "-3" and 0 gives an empty text. Widening to 64 bits before
// the negation keeps the lowest int value defined.
std::string ChargeText(int c) {
  if (c == 1) return "+";
  if (c == -1) return "-";
  if (c >= 2) return "+" + std::to_string(c);
  if (c <= -2) return "-" + std::to_string(-static_cast<int64_t>(c));
  return {};
}

// Cuts towards zero, so 2.7 gives 2 and -2.7 gives -2. The comparisons are written negated so that
// NaN fails the first one and comes back as 0.
int Trunc(double v) {
  // Layout values are finite and bounded by the client here; the clamp keeps a stray one defined.
  if (!(v > -2e9)) return v != v ? 0 : -2000000000;
  if (!(v < 2e9)) return 2000000000;
  return static_cast<int>(v);
}

// The coordinates become double before the subtraction, so distant points cannot overflow int.
// Points (0, 0) and (3, 4) give 5.
int RoundedLength(int x1, int y1, int x2, int y2) {
  return Trunc(std::lround(std::hypot(double(x2) - x1, double(y2) - y1)));
}

// Right and bottom are exclusive: a box from 10 to 20 holds 10 but not 20.
bool Inside(const PixelRect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Moves the end (inside r) of the segment towards far (outside r) to where it leaves r: on a vertical edge the
// edge's x and an interpolated y, on a horizontal edge the edge's y and an interpolated x.
void CutEnd(const PixelRect& r, int farX, int farY, int& endX, int& endY) {
  const double dx = double(farX) - endX, dy = double(farY) - endY;
  // t is the fraction of the way to the far point at which the first edge is met; 2.0 means none
  // found yet. With a box 0..10 both ways, end (5, 5) and far (25, 15), the right edge gives 5/20
  // = 0.25 and the bottom 5/10 = 0.5, so the right edge wins and the end becomes (10, 7).
  double t = 2.0;
  int edgeX = 0, edgeY = 0;
  bool vertical = false;
  // The sign test picks the edge that lies ahead and also keeps a zero dx from being divided by.
  // The comma expressions belong to the if as one statement.
  if (dx < 0 && (r.left - endX) / dx < t) t = (r.left - endX) / dx, edgeX = r.left, vertical = true;
  if (dx > 0 && (r.right - endX) / dx < t) t = (r.right - endX) / dx, edgeX = r.right, vertical = true;
  if (dy < 0 && (r.top - endY) / dy < t) t = (r.top - endY) / dy, edgeY = r.top, vertical = false;
  if (dy > 0 && (r.bottom - endY) / dy < t) t = (r.bottom - endY) / dy, edgeY = r.bottom, vertical = false;
  // Beyond 1 the edge lies past the far point, so the segment never leaves the box and the end
  // stays.
  if (t > 1.0) return;
  if (vertical) {
    endY = Trunc(endY + t * dy);
    endX = edgeX;
  } else {
    endX = Trunc(endX + t * dx);
    endY = edgeY;
  }
}

}  // namespace

// The 64-bit product cannot overflow. 32 * 96 / 72 is 42.67 and gives 43; -2.5 gives -3. A zero
// divisor returns -1.
int MulDivRound(int a, int b, int c) {
  if (c == 0) return -1;
  const double q = double(int64_t{a} * b) / c;
  return static_cast<int>(q < 0 ? -std::floor(-q + 0.5) : std::floor(q + 0.5));
}

// Everything is emptied first, so a null table leaves no atoms or bonds, while enabled keeps its
// previous value. New records also drop any selection, cleavage marks and colours set on the old
// ones.
void MoleculeDepiction::Load(IZTConnectionTable* table) {
  atoms.clear();
  bonds.clear();
  valid = false;
  hasTable = table != nullptr;
  width = height = 0;
  if (!table) return;
  LONG n = 0;
  if (FAILED(table->get_AtomCount(&n)) || n < 0) n = 0;
  const LONG attach1 = AttachmentIndex(table, 0), attach2 = AttachmentIndex(table, 1);
  atoms.resize(static_cast<size_t>(n));
  // Keeps the atom interfaces alive by index, so the bond passes below can revisit them without
  // asking the table again.
  std::vector<ComPtr<IZTAtom>> handles(static_cast<size_t>(n));
  for (LONG i = 0; i < n; ++i) {
    MolAtom& a = atoms[static_cast<size_t>(i)];
    ComPtr<IZTAtom>& atom = handles[static_cast<size_t>(i)];
    // A failed fetch leaves a default record in its slot, so record indexes still match the
    // table's indexes.
    if (FAILED(table->get_Atom(i, atom.GetAddressOf())) || !atom) continue;
    FLOAT x = 0, y = 0, z = 0;
    atom->GetCoordinates(&x, &y, &z);
    a.x = x;
    // Pixel rows grow downwards, so y is negated to put atoms with a larger table y higher up.
    a.y = -y;
    Bstr symbol;
    atom->get_Symbol(symbol.Out());
    a.label = symbol.ToAnsi();
    SHORT charge = 0;
    atom->get_chargeState(&charge);
    a.label += ChargeText(charge);
    LONG z_ = 0;
    atom->get_AtomicNumber(&z_);
    a.hydrogenRelated = z_ == 1;
    if (a.label == "R#") a.label = "R1";
    if (i == attach1) a.attachment = 1;
    // When both attachment points name the same atom, the second one wins.
    if (i == attach2) a.attachment = 2;
    SHORT h = 0;
    a.hydrogens = SUCCEEDED(atom->get_HydrogenCount(&h)) ? h : 0;
    SHORT bondCount = 0;
    atom->BondCount(&bondCount);
    // An atom without bonds counts as terminal too.
    a.terminal = bondCount <= 1;
    // Tested on the label with its charge, so "C+" counts as hetero and gets drawn although a
    // plain "C" would not.
    a.hetero = a.label != "C" && a.label != "H";
  }

  // Extent: shifted so that the minimum is 0. A zero extent is treated like one within 1e-6 of the origin.
  if (n > 0) {
    float minX = atoms[0].x, maxX = atoms[0].x, minY = atoms[0].y, maxY = atoms[0].y;
    for (const MolAtom& a : atoms) {
      minX = std::min(minX, a.x);
      maxX = std::max(maxX, a.x);
      minY = std::min(minY, a.y);
      maxY = std::max(maxY, a.y);
    }
    width = double(maxX) - minX;
    height = double(maxY) - minY;
    // Layout divides by both extents. A molecule lying flat along x has height 0; with 1e-6 its
    // vertical ratio becomes huge and the horizontal one decides the scale. The negated test also
    // catches NaN.
    if (!(width > 1e-6 || width < -1e-6)) width = 1e-6;
    if (!(height > 1e-6 || height < -1e-6)) height = 1e-6;
    for (MolAtom& a : atoms) {
      a.x -= minX;
      a.y -= minY;
    }
  }

  // Visits the bonds of one atom, passing over a missing atom and bonds that cannot be fetched, so
  // the visitors get a non-null bond.
  auto forEachBond = [&](LONG i, auto&& visit) {
    IZTAtom* atom = handles[static_cast<size_t>(i)].Get();
    if (!atom) return;
    SHORT count = 0;
    atom->BondCount(&count);
    for (SHORT j = 0; j < count; ++j) {
      ComPtr<IZTBond> bond;
      if (FAILED(atom->Bond(j, bond.GetAddressOf())) || !bond) continue;
      visit(bond.Get());
    }
  };
  // Indexes outside the table (a renumbered atom) are left out.
  auto valid_ = [n](LONG index) { return index >= 0 && index < n; };
  for (LONG i = 0; i < n; ++i) {
    if (!atoms[static_cast<size_t>(i)].hydrogenRelated) continue;
    forEachBond(i, [&](IZTBond* bond) {
      ComPtr<IZTAtom> from, to;
      bond->get_FromAtom(from.GetAddressOf());
      bond->get_ToAtom(to.GetAddressOf());
      for (LONG e : {IndexOf(from.Get()), IndexOf(to.Get())})
        if (valid_(e)) atoms[static_cast<size_t>(e)].hydrogenRelated = true;
    });
  }
  for (LONG i = 0; i < n; ++i) {
    forEachBond(i, [&](IZTBond* bond) {
      ComPtr<IZTAtom> to;
      bond->get_ToAtom(to.GetAddressOf());
      const LONG e = IndexOf(to.Get());
      // Keeps a bond when it is visited from an atom with a lower index than its to-atom. This
      // gives from < to and drops bonds to the same atom as well as the view from the to-atom
      // itself.
      if (!valid_(e) || e <= i) return;
      MolBond b;
      b.from = i;
      b.to = e;
      FLOAT order = 1.0f;
      if (FAILED(bond->get_Order(&order))) order = 1.0f;
      // Rounds to whole lines: an order of 1.5 gives 2 and 1.4 gives 1. An order below 0.5 gives 0
      // lines, which clipBonds passes over.
      b.lines = std::clamp(Trunc(double(order) + 0.5), 0, 3);
      VARIANT_BOOL cyclic = VARIANT_FALSE;
      bond->get_Cyclic(&cyclic);
      b.cyclic = cyclic == VARIANT_TRUE;
      bonds.push_back(b);
    });
  }
  VARIANT_BOOL on = VARIANT_TRUE;
  table->get_Enabled(&on);
  enabled = on == VARIANT_TRUE;
}

// Rewrites display and shown from the loaded label at each call, so switching options back and
// forth leaves no remains of an earlier text.
void MoleculeDepiction::BuildDisplayTexts(const MolOptions& options) {
  for (size_t i = 0; i < atoms.size(); ++i) {
    MolAtom& a = atoms[i];
    if (options.atomNumbers) {
      a.shown = true;
      // Numbers are the zero-based record indexes: a plain carbon at index 4 reads "4", a nitrogen
      // there "N4".
      a.display = (a.hydrogenRelated || a.hetero) ? a.label + std::to_string(i) : std::to_string(i);
      continue;
    }
    a.shown = a.hydrogenRelated || a.hetero;
    a.display = a.label;
    // Whether the hydrogen count is appended, which is separate from whether the atom is drawn.
    bool gets = false;
    switch (options.hydrogenDisplay) {
      case DisplayHetero:
        gets = a.hetero;
        break;
      case DisplayTerminal:
        gets = a.terminal;
        break;
      case DisplayHeteroAndTerminal:
        gets = a.hetero || a.terminal;
        break;
      case DisplayAll:
        gets = a.hydrogens >= 1;
        break;
      default:
        break;
    }
    // A terminal carbon is otherwise hidden, so these modes have to show it for a text such as
    // "CH3" to appear.
    if ((options.hydrogenDisplay == DisplayTerminal || options.hydrogenDisplay == DisplayHeteroAndTerminal) &&
        a.terminal)
      a.shown = true;
    if (options.hydrogenDisplay == DisplayAll && a.hydrogens >= 1) a.shown = true;
    if (gets && a.hydrogens == 1) a.display = a.label + "H";
    if (gets && a.hydrogens > 1) a.display = a.label + "H" + std::to_string(a.hydrogens);
  }
  // Runs after the loop above because that loop assigns display afresh, in the numbered mode as
  // well.
  for (MolAtom& a : atoms) {
    if (a.attachment == 1) a.display += "*";
    if (a.attachment == 2) a.display += "*\"";
    if (a.attachment) a.shown = true;
  }
}

// Rebuilds the centre lines too, which discards any offsets and cuts of a previous layout. It must
// therefore run before the bond geometry is built.
void MoleculeDepiction::placeAtoms(double scale, int x0, int y0) {
  for (MolAtom& a : atoms) {
    a.px = x0 + Trunc(scale * a.x);
    a.py = y0 + Trunc(scale * a.y);
  }
  centreLines();
}

// Which atom owns the first end is decided by pixel x here, and clipBonds repeats the same
// comparison; the two have to stay alike.
void MoleculeDepiction::centreLines() {
  for (MolBond& b : bonds) {
    const MolAtom &f = atoms[static_cast<size_t>(b.from)], &t = atoms[static_cast<size_t>(b.to)];
    // The atom of smaller pixel x first; the to-atom first when they share one.
    if (f.px < t.px)
      b.line[0] = {f.px, f.py, t.px, t.py};
    else
      b.line[0] = {t.px, t.py, f.px, f.py};
    // clipBonds may have cleared this in an earlier layout.
    b.drawable = true;
  }
}

// Reads line[0] while it is still the centre line, so it has to run before buildBondGeometry
// shifts it. The division drops the fraction: lengths 10 and 11 average to 10. Without bonds the
// -1 makes the caller use the maximum length.
int MoleculeDepiction::averageBondLength() const {
  if (bonds.empty()) return -1;
  int64_t sum = 0;
  for (const MolBond& b : bonds) sum += RoundedLength(b.line[0].x1, b.line[0].y1, b.line[0].x2, b.line[0].y2);
  return static_cast<int>(sum / static_cast<int64_t>(bonds.size()));
}

bool MoleculeDepiction::Layout(const PixelRect& client, int dpi, const MolOptions& options,
                               const TextMeasure& measure) {
  // Counts failed attempts as well. valid is cleared next, so each early return leaves the layout
  // marked unusable.
  ++layouts;
  valid = false;
  // 1. Titles.
  titleLines = !options.subTitle2.empty() ? 3 : !options.subTitle1.empty() ? 2 : !options.title.empty() ? 1 : 0;
  // 2. Sizes from inches.
  const int maxBond = Trunc(dpi * double(options.maximumBondLength));
  const int maxLabel = Trunc(dpi * double(options.maximumFontHeight));
  // At 96 dpi the default heights become 9 and 15 pixels. std::clamp below requires its lower
  // bound not to exceed the upper one.
  const int minLabel = std::min(Trunc(dpi * double(options.minimumFontHeight)), maxLabel);  // the maximum wins
  // 3. Title block.
  int T = 0;
  titleHeight = subTitleHeight = 0;
  if (titleLines > 0) {
    titleHeight = measure.Measure("X", {}, 9, false, dpi).height;
    if (!options.title.empty()) T = titleHeight;
    if (!options.subTitle1.empty() || !options.subTitle2.empty()) {
      subTitleHeight = measure.Measure("X", {}, 8, false, dpi).height;
      // A subtitle reserves the rows above it even if they are empty. With a title row of 15 and
      // subtitle rows of 13, a second subtitle makes the block 15 + 2 * 13 = 41 pixels high.
      if (!options.subTitle1.empty()) T = titleHeight + subTitleHeight;
      if (!options.subTitle2.empty()) T = titleHeight + 2 * subTitleHeight;
    }
  }
  // 4. Area.
  area = PixelRect{client.left + 2, client.top + 1, client.right - 2, client.bottom - 1};
  if (options.selectable) {
    const int b = options.selectionBorderWidth;
    area = PixelRect{area.left + b, area.top + b, area.right - b, area.bottom - b};
  }
  // Taken before the inner margins are applied, so the title text starts further out than the
  // molecule. For a 400 x 300 client with the default border and no titles, the text starts at (5,
  // 4) and the atoms at (10, 9), leaving 380 x 282.
  textX = area.left;
  textY = area.top;
  area.left += 5;
  area.right -= 5;
  area.bottom -= 5;
  area.top += T + 5;
  int W = area.right - area.left, H = area.bottom - area.top;
  if (atoms.empty() || W <= 0 || H <= 0) return false;
  // A coordinate that is not finite cannot be placed.
  for (const MolAtom& a : atoms)
    if (!std::isfinite(a.x) || !std::isfinite(a.y)) return false;

  const bool several = atoms.size() >= 2;
  // The smaller ratio lets both directions fit without distortion: 380 x 282 pixels for an extent
  // of 4 x 2 gives min(141, 95) = 95. A single atom has no real extent, hence the fixed 1.0.
  auto scaleFor = [&](int w, int h) { return several ? std::min(double(h) / height, double(w) / width) : 1.0; };
  // 5. Scale and place.
  double s = scaleFor(W, H);
  placeAtoms(s, area.left, area.top);
  // 6. Average bond length; with no bond (fewer than two atoms, or a salt) the maximum.
  auto fitBonds = [&](int w, int h, bool centred) {
    if (centred) placeAtoms(s, Trunc((w - s * width) / 2 + area.left), Trunc((h - s * height) / 2 + area.top));
    int A = several ? averageBondLength() : maxBond;
    if (A < 0) A = maxBond;
    // Bonds longer than the maximum shrink the whole drawing. With scale 95, average 120 and
    // maximum 96, the scale becomes 95 * 96 / 120 = 76 and the smaller drawing is centred. s is
    // captured by reference, so the change lasts beyond the call.
    if (maxBond < A && A > 0) {
      s = s * maxBond / A;
      placeAtoms(s, Trunc((w - s * width) / 2 + area.left), Trunc((h - s * height) / 2 + area.top));
      A = maxBond;
    }
    averageBond = A;
  };
  // A provisional placement whose average bond length sets the label height. At 96 dpi an average
  // of 30 gives 43 * 30 * 0.008 = 10.32, so 10 pixels, before the limits apply.
  fitBonds(W, H, false);
  // 7. Fonts.
  labelHeight = std::clamp(Trunc(MulDivRound(32, dpi, 72) * double(averageBond) * 0.008), minLabel, maxLabel);
  cleavageHeight = std::max(Trunc(labelHeight * 0.5), minLabel);
  // Converts pixels back to points for the measurer: 15 pixels at 96 dpi are 11.25, so 11. The
  // lower limit of 1 keeps a tiny label from asking for a zero size.
  const int labelPoints = std::max(1, MulDivRound(labelHeight, 72, dpi));
  radius = measure.Measure("X", {}, labelPoints, false, dpi).height / 4;
  // 8. Texts and the room they need.
  BuildDisplayTexts(options);
  bool any = false;
  PixelRect u{};
  for (MolAtom& a : atoms) {
    if (!a.shown) continue;
    const TextExtent e = measure.Measure(a.display, {}, labelPoints, false, dpi);
    a.textWidth = e.width;
    a.textHeight = e.height;
    const PixelRect r{a.px - (e.width + 3) / 2, a.py - (e.height + 3) / 2, a.px + (e.width + 3) / 2,
                      a.py + (e.height + 3) / 2};
    u = any ? PixelRect{std::min(u.left, r.left), std::min(u.top, r.top), std::max(u.right, r.right),
                        std::max(u.bottom, r.bottom)}
            : r;
    any = true;
  }
  // A label sticking out 6 pixels on the left moves the area's left edge in by 6 and takes 12 off
  // the width, leaving the same room on the opposite side. Top and height work alike.
  if (any) {
    if (u.left < area.left) {
      const int over = area.left - u.left;
      area.left += over;
      W -= 2 * over;
    }
    if (u.top < area.top) {
      const int over = area.top - u.top;
      area.top += over;
      H -= 2 * over;
    }
    if (u.right > area.right) area.right = u.right;
    if (u.bottom > area.bottom) area.bottom = u.bottom;
  }
  // 9. Final placement.
  if (W <= 0 || H <= 0) return false;
  // Starts again from the reduced room, discarding any shrinking of the first pass; fitBonds
  // applies it anew if needed. The font and text sizes measured before are kept.
  if (several) s = scaleFor(W, H);
  fitBonds(W, H, true);
  // 10. Boxes.
  for (MolAtom& a : atoms) {
    if (a.shown)
      a.box =
          PixelRect{a.px - a.textWidth / 2, a.py - a.textHeight / 2, a.px + a.textWidth / 2, a.py + a.textHeight / 2};
    else
      a.box = PixelRect{a.px - radius, a.py - radius, a.px + radius, a.py + radius};
    // Serves both hit testing and line clipping, so the 3 pixels are also the gap between a label
    // and its bonds.
    a.hitBox = PixelRect{a.box.left - 3, a.box.top - 3, a.box.right + 3, a.box.bottom + 3};
  }
  // 11 - 13.
  buildBondGeometry();
  // Needs the final offset lines, while the hit polygons and midpoints must come from uncut ones,
  // so clipping goes last.
  clipBonds();
  valid = true;
  return true;
}

void MoleculeDepiction::buildBondGeometry() {
  for (MolBond& b : bonds) {
    // A copy, because line[0] is overwritten below for some double bonds while the centre line is
    // still needed.
    const MolLine c = b.line[0];
    const double a = std::atan2(double(c.y1) - c.y2, double(c.x1) - c.x2);
    const double L = std::hypot(double(c.x2) - c.x1, double(c.y2) - c.y1);
    // Half the width of the clickable strip, in proportion to the length: a single bond 100 pixels
    // long reacts up to 10 pixels to either side, a double one up to 18.
    const double w = (b.lines == 2 ? 0.18 : b.lines == 3 ? 0.22 : 0.1) * L;
    const double up = a + kPi / 2, down = a - kPi / 2;
    auto at = [](int x, int y, double angle, double d) {
      return PixelPoint{Trunc(x + d * std::cos(angle)), Trunc(y + d * std::sin(angle))};
    };
    b.hit = {at(c.x1, c.y1, up, w), at(c.x2, c.y2, up, w), at(c.x2, c.y2, down, w), at(c.x1, c.y1, down, w),
             at(c.x1, c.y1, up, w)};
    b.midX = (c.x1 + c.x2) / 2;
    b.midY = (c.y1 + c.y2) / 2;
    b.midBox = PixelRect{b.midX - radius, b.midY - radius, b.midX + radius, b.midY + radius};
    // A zero-length bond keeps its text unturned; a vertical one turns it by 90 degrees like any other slope.
    if (b.lines == 1 && !b.cyclic && (c.x1 != c.x2 || c.y1 != c.y2))
      b.angle = static_cast<float>(std::atan((double(c.y2) - c.y1) / (double(c.x1) - c.x2)) * 57.29578);
    else
      b.angle = 0;

    // For a length of 100, the two lines of a plain double bond lie 10 pixels either side of the
    // centre, and the outer lines of a triple bond 15.
    const double k = 0.1 * L, q = 0.15 * L;
    auto offset = [&](const MolLine& l, double angle, double d) {
      return MolLine{Trunc(l.x1 + d * std::cos(angle)), Trunc(l.y1 + d * std::sin(angle)),
                     Trunc(l.x2 + d * std::cos(angle)), Trunc(l.y2 + d * std::sin(angle))};
    };
    if (b.lines == 2) {
      // The other cyclic bond at the to-atom, when it is the only one.
      int other = -1, count = 0;
      if (b.cyclic)
        for (size_t j = 0; j < bonds.size(); ++j) {
          const MolBond& o = bonds[j];
          if (&o == &b || !o.cyclic || (o.from != b.to && o.to != b.to)) continue;
          other = o.from == b.to ? o.to : o.from;
          ++count;
        }
      // With exactly one neighbouring ring bond the side to draw on is clear: the centre line
      // stays and a shorter second line goes on the far atom's side. Where several ring bonds
      // meet, or none, the symmetric pair is used.
      if (b.cyclic && count == 1) {
        const MolAtom& far = atoms[static_cast<size_t>(other)];
        // The side of the far atom: the sign of the cross product against the centre line.
        const double cross =
            (double(c.x2) - c.x1) * (double(far.py) - c.y1) - (double(c.y2) - c.y1) * (double(far.px) - c.x1);
        // Tells which sign the cross product has on the up side. For a line (0, 0) to (100, 0), up
        // points to smaller y and n1 is -100; a far atom at (150, -80) gives -8000, the same sign,
        // so up is chosen.
        const double n1 = (double(c.x2) - c.x1) * std::sin(up) - (double(c.y2) - c.y1) * std::cos(up);
        const MolLine o = offset(c, (cross > 0) == (n1 > 0) ? up : down, 2 * k);
        const double dx = double(o.x2) - o.x1, dy = double(o.y2) - o.y1;
        // Drops a tenth at both ends, so the inner line of a 100 pixel bond is 80 long.
        b.line[1] = MolLine{int(std::lround(o.x1 + 0.1 * dx)), int(std::lround(o.y1 + 0.1 * dy)),
                            int(std::lround(o.x1 + 0.9 * dx)), int(std::lround(o.y1 + 0.9 * dy))};
      } else {
        b.line[1] = offset(c, down, k);
        b.line[0] = offset(c, up, k);
      }
    } else if (b.lines == 3) {
      b.line[1] = offset(c, up, q);
      b.line[2] = offset(c, down, q);
    }
  }
}

// Cuts the lines back where they run into a drawn label, then evens out the ends of multiple
// lines. Bonds between two undrawn atoms stay whole.
void MoleculeDepiction::clipBonds() {
  for (MolBond& b : bonds) {
    if (b.lines < 1) continue;
    const MolAtom &f = atoms[static_cast<size_t>(b.from)], &t = atoms[static_cast<size_t>(b.to)];
    if (!f.shown && !t.shown) continue;
    if (f.shown && t.shown) {
      const PixelRect& r = t.hitBox;
      const std::pair<int, int> corners[] = {
          {r.left, r.top}, {r.right - 1, r.top}, {r.left, r.bottom - 1}, {r.right - 1, r.bottom - 1}};
      bool overlap = false;
      for (auto [x, y] : corners) overlap = overlap || Inside(f.hitBox, x, y);
      // A corner of one label's box inside the other's leaves no room for a line, so the bond is
      // marked as not drawable and left uncut.
      if (overlap) {
        b.drawable = false;
        continue;
      }
    }
    // Each end of a line lies at one of the two atoms.
    const MolAtom& first = f.px < t.px ? f : t;
    const MolAtom& second = f.px < t.px ? t : f;
    const int n = b.lines;
    // The uncut lines are kept because their midpoints are the fixed points from which the halves
    // are measured below.
    std::array<MolLine, 3> before = b.line;
    bool cutFirst = false, cutSecond = false;
    for (int i = 0; i < n; ++i) {
      MolLine& l = b.line[static_cast<size_t>(i)];
      // Cuts only if the line really leaves the box; with both ends inside there is no crossing to
      // cut at.
      if (first.shown && Inside(first.hitBox, l.x1, l.y1) && !Inside(first.hitBox, l.x2, l.y2)) {
        CutEnd(first.hitBox, l.x2, l.y2, l.x1, l.y1);
        cutFirst = true;
      }
      if (second.shown && Inside(second.hitBox, l.x2, l.y2) && !Inside(second.hitBox, l.x1, l.y1)) {
        CutEnd(second.hitBox, l.x1, l.y1, l.x2, l.y2);
        cutSecond = true;
      }
    }
    if (n < 2) continue;
    // Every line's half at a cut end is cut back to the shortest such half.
    for (int end = 0; end < 2; ++end) {
      // End 0 belongs to the first atom and end 1 to the second; an end that no label cut is left
      // alone.
      if (end == 0 ? !cutFirst : !cutSecond) continue;
      double shortest = std::numeric_limits<double>::max();
      for (int i = 0; i < n; ++i) {
        const MolLine& o = before[static_cast<size_t>(i)];
        const MolLine& l = b.line[static_cast<size_t>(i)];
        const double mx = (o.x1 + o.x2) / 2.0, my = (o.y1 + o.y2) / 2.0;
        const double half = end == 0 ? std::hypot(l.x1 - mx, l.y1 - my) : std::hypot(l.x2 - mx, l.y2 - my);
        shortest = std::min(shortest, half);
      }
      for (int i = 0; i < n; ++i) {
        const MolLine& o = before[static_cast<size_t>(i)];
        MolLine& l = b.line[static_cast<size_t>(i)];
        const double mx = (o.x1 + o.x2) / 2.0, my = (o.y1 + o.y2) / 2.0;
        int& ex = end == 0 ? l.x1 : l.x2;
        int& ey = end == 0 ? l.y1 : l.y2;
        const double half = std::hypot(ex - mx, ey - my);
        // Slanted parallel lines meet a box at different depths. With halves of 40 and 30 pixels,
        // the longer one is scaled by 0.75 so that both stop level. The second test prevents a
        // division by zero.
        if (half > shortest && half > 0) {
          ex = Trunc(mx + (ex - mx) * shortest / half);
          ey = Trunc(my + (ey - my) * shortest / half);
        }
      }
    }
  }
}

// Where hit boxes overlap, the lower index wins. valid is not checked, so a finished layout is
// needed first.
int MoleculeDepiction::AtomAt(int x, int y) const {
  for (size_t i = 0; i < atoms.size(); ++i)
    if (Inside(atoms[i].hitBox, x, y)) return static_cast<int>(i);
  return -1;
}

bool MoleculeDepiction::BondContains(const MolBond& bond, int x, int y) const {
  // Non-zero winding number of the closed polygon.
  int winding = 0;
  // Stops one short because the last point repeats the first, which closes the outline without
  // wrapping the index.
  for (size_t i = 0; i + 1 < bond.hit.size(); ++i) {
    const PixelPoint a = bond.hit[i], b = bond.hit[i + 1];
    const int64_t cross = int64_t(b.x - a.x) * (y - a.y) - int64_t(x - a.x) * (b.y - a.y);
    // An edge counts at its smaller y but not at its larger one, so a corner shared by two edges
    // is not counted twice and level edges never count.
    if (a.y <= y) {
      if (b.y > y && cross > 0) ++winding;
    } else if (b.y <= y && cross < 0) {
      --winding;
    }
  }
  return winding != 0;
}

}  // namespace zt::ui

// The molecule plot's depiction without a window: display records copied from a connection table, display texts,
// and the layout into a client rectangle (atom boxes, bond lines clipped at labels, hit polygons, midpoints and
// angles of cleavage texts). All sizes are device pixels.
//   MoleculeDepiction d;
//   d.Load(table);                                        // only when another table is set
//   d.Layout(PixelRect{0, 0, 400, 300}, 96, options, measure);
//   if (d.valid) for (const MolBond& b : d.bonds) ...
#pragma once

#include "toolkit/ZTMoleculeInterfaces.h"
#include "toolkit/ui/logic/PlotLogic.h"

#include <array>
#include <string>
#include <vector>

namespace zt::ui {

struct MolAtom {
  std::string label;    // symbol plus charge text
  std::string display;  // the text drawn, built at each layout
  int hydrogens = 0;
  int attachment = 0;  // 0 none, 1 or 2: first or second attachment point
  bool terminal = false;
  bool hetero = false;
  bool hydrogenRelated = false;
  int textWidth = 0, textHeight = 0;
  PixelRect box;
  bool selected = false;
  bool shown = false;
  PixelRect hitBox;
  float x = 0;
  int px = 0;
  float y = 0;
  int py = 0;
};

struct MolLine {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool operator==(const MolLine&) const = default;
};

struct MolBond {
  std::array<PixelPoint, 5> hit{};  // four corners and the first again
  PixelRect midBox;
  bool drawable = true;
  bool selected = false;
  bool cyclic = false;
  int from = 0, to = 0;  // from < to
  int lines = 1;         // 0..3
  int midX = 0, midY = 0;
  std::array<MolLine, 3> line{};
  float angle = 0;
  bool cleavage = false;
  double value1 = 0, value2 = 0;  // from-to and to-from
  int32_t color1 = -1, color2 = -1;
};

// The control's properties the layout reads.
struct MolOptions {
  std::string title, subTitle1, subTitle2;
  float minimumFontHeight = 0.1f, maximumFontHeight = 0.16f, maximumBondLength = 1.0f;  // inches
  int hydrogenDisplay = DisplayNone;
  bool atomNumbers = false;
  bool selectable = true;
  int selectionBorderWidth = 3;
};

class MoleculeDepiction {
 public:
  // Copies the table into the records (null: empties them). The layout becomes invalid.
  void Load(IZTConnectionTable* table);
  // Lays the records out in client (device pixels at dpi vertical pixels per inch). False when the layout stays
  // invalid: no atoms, no room, or a coordinate that is not finite.
  bool Layout(const PixelRect& client, int dpi, const MolOptions& options, const TextMeasure& measure);
  // The display texts (also run by Layout).
  void BuildDisplayTexts(const MolOptions& options);

  // The first atom whose hit box holds the point, or -1.
  int AtomAt(int x, int y) const;
  // Whether the point lies in the bond's hit polygon (winding fill).
  bool BondContains(const MolBond& bond, int x, int y) const;

  std::vector<MolAtom> atoms;
  std::vector<MolBond> bonds;
  bool hasTable = false;
  bool enabled = true;
  bool valid = false;
  double width = 0, height = 0;  // extent of the shifted coordinates
  // The drawing area (after margins and labels), the text origin and the title block.
  PixelRect area;
  int textX = 0, textY = 0;
  int titleLines = 0, titleHeight = 0, subTitleHeight = 0;
  // Fonts as pixel heights: label (F) and cleavage text; r the atom radius.
  int labelHeight = 0, cleavageHeight = 0, radius = 0;
  int averageBond = 0;
  // How many layouts ran (hover moves must not lay out).
  int layouts = 0;

 private:
  void placeAtoms(double scale, int x0, int y0);
  int averageBondLength() const;
  void centreLines();
  void buildBondGeometry();
  void clipBonds();
};

// a * b / c rounded as the platform's MulDiv does: a * b / c to the nearest, halves away from zero.
int MulDivRound(int a, int b, int c);

}  // namespace zt::ui

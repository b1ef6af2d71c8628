#include "app/shell/logic/FrameMenus.h"

namespace korvane::shell {

using korvane::ui::Menu;
using korvane::ui::MenuItemSpec;

namespace {

constexpr UINT P = Menu::kPopupId;
const MenuItemSpec kSeparator{0, ""};

MenuItemSpec Popup(const char* text, std::vector<MenuItemSpec> items) { return {P, text, std::move(items)}; }

// The frame's own File items around the data frames' ones.
std::vector<MenuItemSpec> FileMenu(FrameMenuKind kind) {
  std::vector<MenuItemSpec> items = {{5249, "&Open...\tCtrl+O"}};
  const bool spectrum = kind == FrameMenuKind::Spectrum;
  if (kind != FrameMenuKind::Main) {
    items.insert(items.end(), {
        {5095, "Close &All"},
        spectrum ? MenuItemSpec{5056, "&Restore Chromatogram Window"} : MenuItemSpec{5055, "&Restore Spectrum Window"},
        kSeparator,
        Popup("Import", {{5213, spectrum ? "ASCII Spectrum ..." : "ASCII Chromatogram ..."}}),
        Popup("&Export",
              {{spectrum ? 5244u : 5243u, spectrum ? "ASCII Spectrum ..." : "ASCII Chromatogram ..."},
               {5264, spectrum ? "&Result Spectrum ..." : "&Result Chromatogram ..."},
               {5135, "Ca&libration ..."},
               {5136, "Con&figuration ..."},
               kSeparator,
               {5092, "ASCII &Text ..."},
               {5269, "JCAMP-DX"},
               {5120, "&Centroid ..."},
               {5128, "&New Data Format..."}}),
        Popup(spectrum ? "&Result Spectrum" : "&Result Chromatogram",
              {{5139, "Open ..."}, {57604, "Save &As..."}, {5140, "Delete ..."}}),
        kSeparator,
        {5037, "Save Graphic/Processing Settings As ..."},
        {5039, "Restore Graphic/Processing Settings ..."},
        {5147, "Save Processing Settings As ..."},
        {5146, "Restore Processing Settings ..."},
        {5150, "Save Graphic Settings As ..."},
        {5149, "Restore Graphic Settings ..."},
        {5130, "&Revert to Last Saved Graphic Setting"},
        {5131, "Revert to Last Saved Graphic/Processing Settings"},
    });
  }
  items.push_back(Popup(kSettingFilesText, {{5232, kSettingFilesText}}));
  if (kind != FrameMenuKind::Main) {
    items.insert(items.end(), {kSeparator,
                               {5230, "Print View ..."},
                               {5118, "Prin&t Active Trace ..."},
                               {57607, "&Print File with Instrument Settings...\tCtrl+P"},
                               {5117, "Print All Views ..."}});
  }
  items.insert(items.end(), {{57606, "P&rint Setup..."}, kSeparator, {57616, "Recent File"}, kSeparator,
                             {57665, "E&xit"}});
  return items;
}

MenuItemSpec EditMenu(bool spectrum) {
  std::vector<MenuItemSpec> copy = {
      {5087, "Trace &Image"}, {5090, "Trace &Data"}, {5091, "&Displayed Peaks"}, {5254, "&All Peaks"}};
  if (spectrum) copy.push_back({5255, "&Mass List"});
  return Popup("&Edit", {Popup("&Copy", std::move(copy)), Popup("&Paste", {{5256, "Trace &Data"}})});
}

MenuItemSpec ViewMenu() {
  return Popup("&View", {{5036, "&Output Window"}, {59393, "&Status Bar"}, {59392, "&Toolbar ..."}});
}

MenuItemSpec ToolsMenu(bool main) {
  return Popup("&Tools", {{5210, "Processing &History Options..."},
                          {5068, "&Customize Toolbar ..."},
                          {5044, main ? "Customize Tool &Menu ..." : "Customi&ze Tool Menu ..."},
                          kSeparator,
                          {5157, "&Visual Basic Editor...\tAlt+F11"},
                          {5177, "&Macros...\tAlt+F8"},
                          {5178, "R&ecord New Macro..."},
                          {5179, "S&top Macro Recording"},
                          {5180, "&Assign Macro..."},
                          {5246, "A&utomatic Macros ..."}});
}

MenuItemSpec WindowMenu(bool main) {
  std::vector<MenuItemSpec> items = {{57651, "Tile &Horizontal"}, {57652, "Tile &Vertical"}, {57650, "&Cascade"}};
  if (!main) items.insert(items.end(), {kSeparator, {5040, "Tabbed Window"}, {5041, "Show Tab Icon"}});
  items.insert(items.end(), {kSeparator, {5245, "Activate File..."}});
  return Popup("&Window", std::move(items));
}

MenuItemSpec HelpMenu() {
  return Popup("&Help", {{5273, "&Contents and Index"}, {5268, "A&utomation Help"}, kSeparator,
                         {57664, "&About Korvane..."}});
}

// The trace-slot and layout commands both views share under Display.
std::vector<MenuItemSpec> TraceLayoutItems(bool spectrum) {
  return {{spectrum ? 5057u : 5018u, "&Add/Remove Traces ..."},
          {5192, "&Duplicate Active Trace"},
          {5193, "Re&move Inactive Traces"},
          Popup("Di&vide Active Trace", {{5194, "To Two"}, {5195, "To Three"}, {5196, "To Four"}}),
          kSeparator,
          {28022, "&Overlay Traces"},
          {5067, "&Link Traces"},
          {5145, "&Link View"},
          kSeparator,
          {5023, "&Graphic Options ..."},
          {5027, "&X Range ..."},
          {5028, "&Y Range ..."},
          {5122, "&White Background"},
          {5123, "&Dark Background"},
          kSeparator,
          Popup("&Spectrum", {{5000, spectrum ? "At ..." : "&Spectrum # ..."},
                              {5001, "&Next Spectrum"},
                              {5002, "&Previous Spectrum"}})};
}

std::vector<MenuItemSpec> SpectrumMenus() {
  return {
      Popup("&File", FileMenu(FrameMenuKind::Spectrum)),
      EditMenu(true),
      ViewMenu(),
      Popup("Pea&ks", {{5126, "&Peak Detection..."},
                       {5104, "Peak &Label ..."},
                       {5148, "&Filter Peak List ..."},
                       {5132, "&Insert Peak..."},
                       kSeparator,
                       {5060, "&Resolution Calculator ..."},
                       {5061, "&S/N Calculator ..."},
                       kSeparator,
                       {5175, "Peak &Deisotoping ..."},
                       {5212, "Gaussian Fit"},
                       {5228, "Reduce Peaks..."},
                       {5242, "S/&N Peak Detection..."}}),
      Popup("&Process",
            {Popup("&Mass Calibration", {{5142, "&Manual Calibration ..."},
                                         {5143, "&Automatic Calibration ..."},
                                         {5201, "PS&D Calibration..."},
                                         kSeparator,
                                         {5086, "&Import Calibration ..."},
                                         {5208, "&Revert To Instrument Calibration"},
                                         {5073, "A&pply Calibration"},
                                         {5266, "Apply Calibration &To All"},
                                         kSeparator,
                                         {5251, "&Edit/Create Reference File..."}}),
             Popup("Auto Calibrate &State", {{5151, "O&n"}, {5156, "O&ff"}}),
             {5206, "PS&D Processing..."},
             kSeparator,
             {5101, "Smoothing ..."},
             {5176, "Noise &Filter/Smooth ..."},
             {5153, "Noise &Reduction ..."},
             {5214, "Notch Filter..."},
             {5154, "&Baseline Correction"},
             {5231, "Advanced Baseline Correction ..."},
             {5102, "Base&line Offset ..."},
             {5084, "&Centroiding"},
             {5227, "Derivative"},
             {5199, "&Truncate Spectrum ..."},
             Popup("A&uto Saturation Correction", {{5197, "O&n"}, {5198, "O&ff"}}),
             kSeparator,
             {5013, "&Add/Subtract Spectra ..."},
             {5248, "Dual Spectral Trace Arithmetic ..."},
             {5191, "Single-Charge Conversion ..."},
             Popup(kMultipleChargePopupText, {{5082, "Mass &Deconvolution ..."}}),
             {5080, "&Convert to Zero-charge Spectrum ..."},
             Popup("Peak Decon&volution", {{5203, "&Generate Model..."}, {5205, "Perform &Deconvolution..."}}),
             kSeparator,
             Popup(kHistoryPopupText, {{5168, "TempTrace1"}, kSeparator, {5161, "&Remove History ..."}})}),
      ToolsMenu(false),
      Popup("&Applications", {{5124, "&Isotope Calculator ..."},
                              {5096, "&Elemental Composition ..."},
                              {5174, "Elemental &Targeting ..."},
                              {5200, "Ion &Fragmentation Calculator ..."},
                              {5271, "P&rotein Calculator..."},
                              kSeparator,
                              {5141, "&Periodic Table ..."}}),
      Popup("&Display", TraceLayoutItems(true)),
      WindowMenu(false),
      HelpMenu(),
  };
}

std::vector<MenuItemSpec> ChromatogramMenus() {
  std::vector<MenuItemSpec> display = TraceLayoutItems(false);
  display.insert(display.begin(), {{5029, "&TIC"},
                                   {5024, "&BPI"},
                                   {5079, "&UV"},
                                   {5078, "&Air Temperature"},
                                   {5077, "Analyzer &Temperature"},
                                   {5076, "&Spray Tip Potential"},
                                   {5075, "&Nozzle Temperature"},
                                   {5258, "DAD T&AC"},
                                   {5259, "DAD Channel &A"},
                                   {5260, "DAD Channel &B"},
                                   {5261, "DAD Channel &C"},
                                   {5262, "DAD Channel &D"},
                                   {5263, "DAD Channel &E"},
                                   {5064, "Extracted &Ion ..."},
                                   {5267, "Extracted Absorbance ..."},
                                   kSeparator,
                                   {5054, "Spectrum &Number"},
                                   {5053, "&Time"},
                                   kSeparator});
  return {
      Popup("&File", FileMenu(FrameMenuKind::Chromatogram)),
      EditMenu(false),
      ViewMenu(),
      Popup("Pea&ks", {{5126, "&Peak Detection..."},
                       {5104, "Peak &Label ..."},
                       {5265, "&Insert Peak..."},
                       kSeparator,
                       {5061, "&S/N Calculator ..."}}),
      Popup("&Process", {{5101, "Smoothing ..."},
                         {5176, "Noise &Filter/Smooth ..."},
                         {5153, "Noise &Reduction ..."},
                         {5214, "Notch Filter..."},
                         {5154, "&Baseline Correction"},
                         {5231, "Advanced Baseline Correction ..."},
                         {5102, "Base&line Offset ..."},
                         kSeparator,
                         Popup("&Mass Calibration",
                               {{5073, "A&pply Calibration"}, {5266, "Apply Calibration &To All"}}),
                         {5119, "&Event Tag Filtering ..."},
                         {5127, "Realign UV Trace ..."},
                         {5013, "&Add/Subtract Spectra ..."},
                         kSeparator,
                         Popup(kHistoryPopupText, {{5162, "TempTrace1"}, kSeparator, {5159, "&Remove History ..."}})}),
      ToolsMenu(false),
      Popup("&Applications", {{5141, "&Periodic Table ..."}}),
      Popup("&Display", std::move(display)),
      WindowMenu(false),
      HelpMenu(),
  };
}

void Collect(const std::vector<MenuItemSpec>& items, std::vector<UINT>& out) {
  for (const MenuItemSpec& item : items) {
    if (item.id == P || !item.items.empty())
      Collect(item.items, out);
    else if (item.id != 0)
      out.push_back(item.id);
  }
}

}  // namespace

std::vector<MenuItemSpec> FrameMenus(FrameMenuKind kind) {
  if (kind == FrameMenuKind::Spectrum) return SpectrumMenus();
  if (kind == FrameMenuKind::Chromatogram) return ChromatogramMenus();
  return {Popup("&File", FileMenu(FrameMenuKind::Main)), ViewMenu(), ToolsMenu(true), WindowMenu(true), HelpMenu()};
}

std::vector<UINT> MenuCommands(const std::vector<MenuItemSpec>& menus) {
  std::vector<UINT> out;
  Collect(menus, out);
  return out;
}

}  // namespace korvane::shell

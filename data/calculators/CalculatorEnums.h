// The calculators' enumerations; each value equals the item index of its combo box.
#pragma once

enum EMass { eMassAverage = 0, eMassMonoisotopic = 1 };

enum ECystines { eCys = 0, eCam = 1, eCbx = 2, eCbd = 3, eCpe = 4 };

// Hydrogen, acetyl, pyroGlu, carbamyl, thiocarbamyl-phenyl.
enum ENTerm { eNTermH = 0, eNTermAcetyl = 1, eNTermPyroGlu = 2, eNTermCarbamyl = 3, eNTermPTC = 4 };

enum ECTerm { eCTermFreeAcid = 0, eCTermAmide = 1 };

enum EMHType { eMHPlus = 0, eM = 1, eMHMinus = 2 };

enum ETolerType { eTolerDa = 0, eTolerPpm = 1 };

enum EProteinFragmInterpretMode {
  eEnzymeSpecific = 0,
  eSemiSpecific = 1,
  eNonSpecific = 2,
  eFullInterpretation = 3,
};

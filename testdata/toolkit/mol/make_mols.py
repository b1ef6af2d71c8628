#!/usr/bin/env python3
"""Writes the MOL fixtures of the molecule tests and expected.tsv with their formulas and monoisotopic masses.

The expected values are computed here, independently of the program: implicit hydrogens from the default
valence plus the charge, raised by 2 until the bond orders fit (aromatic bonds count 1.5), and the masses of the
most abundant isotope of each element (published atomic masses)."""

MONO = {"H": 1.00782503207, "C": 12.0, "N": 14.0030740048, "O": 15.99491461956, "F": 18.99840322,
        "P": 30.97376163, "S": 31.97207100, "Cl": 34.96885268, "Br": 78.9183371, "I": 126.904473,
        "Si": 27.9769265325, "B": 11.0093054, "Na": 22.9897692809}
ISOTOPE = {("H", 2): 2.01410177785, ("H", 3): 3.0160492777, ("C", 13): 13.0033548378, ("N", 15): 15.0001088982,
           ("O", 18): 17.9991610}
NOMINAL = {"H": 1, "C": 12, "N": 14, "O": 16, "S": 32, "Cl": 35}
VALENCE = {"H": 1, "B": 3, "C": 4, "N": 3, "O": 2, "F": 1, "Na": 1, "Si": 4, "P": 5, "S": 2, "Cl": 1, "Br": 1, "I": 1}
ORDER = {1: 1.0, 2: 2.0, 3: 3.0, 4: 1.5}


def ring(n, start=0, order=1):
    return [(start + i, start + (i + 1) % n, order) for i in range(n)]


def chain(n, start=0):
    return [(start + i, start + i + 1, 1) for i in range(n - 1)]


def aromatic6(start=0):
    return [(start + i, start + (i + 1) % 6, 4) for i in range(6)]


# name: (atoms, bonds, charges {atom: charge}, isotopes {atom: mass number}, header first line)
MOLECULES = {
    "methane": (["C"], [], {}, {}),
    "ethane": (["C", "C"], chain(2), {}, {}),
    "propane": (["C"] * 3, chain(3), {}, {}),
    "hexane": (["C"] * 6, chain(6), {}, {}),
    "isobutane": (["C"] * 4, [(0, 1, 1), (0, 2, 1), (0, 3, 1)], {}, {}),
    "neopentane": (["C"] * 5, [(0, 1, 1), (0, 2, 1), (0, 3, 1), (0, 4, 1)], {}, {}),
    "ethanol": (["C", "C", "O"], chain(3), {}, {}),
    "acetic_acid": (["C", "C", "O", "O"], [(0, 1, 1), (1, 2, 2), (1, 3, 1)], {}, {}),
    "acetate": (["C", "C", "O", "O"], [(0, 1, 1), (1, 2, 2), (1, 3, 1)], {3: -1}, {}),
    "acetonitrile": (["C", "C", "N"], [(0, 1, 1), (1, 2, 3)], {}, {}),
    "glycine": (["N", "C", "C", "O", "O"], [(0, 1, 1), (1, 2, 1), (2, 3, 2), (2, 4, 1)], {}, {}),
    "ammonium": (["N"], [], {0: 1}, {}),
    "methylammonium": (["C", "N"], chain(2), {1: 1}, {}),
    "chloroform": (["C", "Cl", "Cl", "Cl"], [(0, 1, 1), (0, 2, 1), (0, 3, 1)], {}, {}),
    "dimethyl_sulfoxide": (["C", "S", "C", "O"], [(0, 1, 1), (1, 2, 1), (1, 3, 2)], {}, {}),
    "phosphoric_acid": (["P", "O", "O", "O", "O"], [(0, 1, 2), (0, 2, 1), (0, 3, 1), (0, 4, 1)], {}, {}),
    "cyclopropane": (["C"] * 3, ring(3), {}, {}),
    "cyclohexane": (["C"] * 6, ring(6), {}, {}),
    "benzene": (["C"] * 6, aromatic6(), {}, {}),
    "toluene": (["C"] * 7, aromatic6() + [(0, 6, 1)], {}, {}),
    "phenol": (["C"] * 6 + ["O"], aromatic6() + [(0, 6, 1)], {}, {}),
    "pyridine": (["N"] + ["C"] * 5, aromatic6(), {}, {}),
    "naphthalene": (["C"] * 10, [(i, (i + 1) % 10, 4) for i in range(10)] + [(0, 5, 4)], {}, {}),
    "bicyclooctane": (["C"] * 8, [(0, 2, 1), (2, 3, 1), (3, 1, 1), (0, 4, 1), (4, 5, 1), (5, 1, 1), (0, 6, 1),
                                  (6, 7, 1), (7, 1, 1)], {}, {}),
    "cubane": (["C"] * 8, [(i, i ^ b, 1) for i in range(8) for b in (1, 2, 4) if i ^ b > i], {}, {}),
    "gonane": (["C"] * 17, [(0, 1, 1), (1, 2, 1), (2, 3, 1), (3, 4, 1), (4, 5, 1), (5, 0, 1),
                            (4, 6, 1), (6, 7, 1), (7, 8, 1), (8, 9, 1), (9, 5, 1),
                            (8, 10, 1), (10, 11, 1), (11, 12, 1), (12, 13, 1), (13, 9, 1),
                            (12, 14, 1), (14, 15, 1), (15, 16, 1), (16, 13, 1)], {}, {}),
    "carbon13_methanol": (["C", "O"], chain(2), {}, {0: 13}),
    "heavy_water": (["O", "D", "D"], [(0, 1, 1), (0, 2, 1)], {}, {}),
    "o18_water": (["O"], [], {}, {0: 18}),
    "n15_ammonia": (["N"], [], {}, {0: 15}),
    "chloride": (["Cl"], [], {0: -1}, {}),
    "bromobenzene": (["C"] * 6 + ["Br"], aromatic6() + [(0, 6, 1)], {}, {}),
}


def isotope_of(symbol):
    if symbol == "D":
        return "H", 2
    if symbol == "T":
        return "H", 3
    return symbol, None


def expected(atoms, bonds, charges, isotopes):
    counts = {}
    mono = 0.0
    for i, sym in enumerate(atoms):
        element, mass_number = isotope_of(sym)
        if i in isotopes:
            mass_number = isotopes[i]
        s = sum(ORDER[o] for a, b, o in bonds if i in (a, b))
        v = VALENCE.get(element, 0) + charges.get(i, 0)
        while v < s:
            v += 2
        h = int(v - s)
        key = f"{mass_number}{element}" if mass_number else element
        counts[key] = counts.get(key, 0) + 1
        counts["H"] = counts.get("H", 0) + h
        mono += (ISOTOPE[(element, mass_number)] if mass_number else MONO[element]) + h * MONO["H"]
    counts = {k: v for k, v in counts.items() if v}
    return counts, mono


def mol_text(name, atoms, bonds, charges, isotopes):
    lines = [name, "  Korvane test fixture", ""]
    lines.append(f"{len(atoms):3d}{len(bonds):3d}  0  0  0  0  0  0  0  0999 V2000")
    for i, sym in enumerate(atoms):
        code = {1: 3, 2: 2, 3: 1, -1: 5, -2: 6, -3: 7}.get(charges.get(i, 0), 0)
        lines.append(f"{i * 1.2:10.4f}{0.0:10.4f}{0.0:10.4f} {sym:<3} 0{code:3d}  0  0  0  0  0  0  0  0  0  0")
    for a, b, o in bonds:
        lines.append(f"{a + 1:3d}{b + 1:3d}{o:3d}  0  0  0  0")
    if isotopes:
        entries = "".join(f" {a + 1:3d} {m:3d}" for a, m in isotopes.items())
        lines.append(f"M  ISO{len(isotopes):3d}{entries}")
    lines.append("M  END")
    return "\n".join(lines) + "\n"


def main():
    rows = []
    for name, (atoms, bonds, charges, isotopes) in MOLECULES.items():
        with open(f"{name}.mol", "w", newline="\n") as f:
            f.write(mol_text(name, atoms, bonds, charges, isotopes))
        counts, mono = expected(atoms, bonds, charges, isotopes)
        formula = " ".join(f"{k}{v}" for k, v in sorted(counts.items()))
        rows.append(f"{name}\t{formula}\t{mono:.8f}")
    with open("expected.tsv", "w", newline="\n") as f:
        f.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()

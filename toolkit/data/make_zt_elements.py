#!/usr/bin/python3
"""Writes ZTElements.ini: the element table from the NIST isotope masses and abundances that Debian's
python3-periodictable carries, and the superatom sections, in the table's ini row format.

Abundances are written in percent with six decimals (the reader accepts any common scale), so the file keeps the
full precision of the published data. Elements without natural isotopes get their most stable isotope at 100 %;
elements whose isotope masses are not known are left out.

Run: /usr/bin/python3 toolkit/data/make_zt_elements.py > toolkit/data/ZTElements.ini
"""
import sys

import periodictable as pt

# Typical bonding valence by atomic number, as used for double-bond equivalents; 2 for the transition metals.
VALENCE = {1: 1, 2: 0, 3: 1, 4: 2, 5: 3, 6: 4, 7: 3, 8: 2, 9: 1, 10: 0, 11: 1, 12: 2, 13: 3, 14: 4, 15: 3, 16: 2,
           17: 1, 18: 0, 19: 1, 20: 2, 21: 3, 31: 3, 32: 4, 33: 3, 34: 2, 35: 1, 36: 0, 37: 1, 38: 2, 39: 3,
           49: 3, 50: 4, 51: 3, 52: 2, 53: 1, 54: 0, 55: 1, 56: 2, 81: 3, 82: 2, 83: 3, 84: 2, 85: 1, 86: 0,
           87: 1, 88: 2}


def valence(z):
    if z in VALENCE:
        return VALENCE[z]
    if 57 <= z <= 71 or 89 <= z <= 103:
        return 3
    return 2


AMINO_ACIDS = [
    ("Glycine", "Gly", "C2H3NO"), ("Alanine", "Ala", "C3H5NO"), ("Serine", "Ser", "C3H5NO2"),
    ("Proline", "Pro", "C5H7NO"), ("Valine", "Val", "C5H9NO"), ("Threonine", "Thr", "C4H7NO2"),
    ("Cysteine", "Cys", "C3H5NOS"), ("Leucine", "Leu", "C6H11NO"), ("Isoleucine", "Ile", "C6H11NO"),
    ("Asparagine", "Asn", "C4H6N2O2"), ("Aspartic Acid", "Asp", "C4H5NO3"), ("Glutamine", "Gln", "C5H8N2O2"),
    ("Lysine", "Lys", "C6H12N2O"), ("Glutamic Acid", "Glu", "C5H7NO3"), ("Methionine", "Met", "C5H9NOS"),
    ("Histidine", "His", "C6H7N3O"), ("Phenylalanine", "Phe", "C9H9NO"), ("Arginine", "Arg", "C6H12N4O"),
    ("Tyrosine", "Tyr", "C9H9NO2"), ("Tryptophan", "Trp", "C11H10N2O"),
]

CARBOHYDRATES = [
    ("Hexose", "Hex", "C6H10O5"), ("Deoxyhexose", "dHex", "C6H10O4"), ("Pentose", "Pent", "C5H8O4"),
    ("N-Acetylhexosamine", "HexNAc", "C8H13NO5"), ("Hexuronic Acid", "HexA", "C6H8O6"),
    ("N-Acetylneuraminic Acid", "NeuAc", "C11H17NO8"), ("N-Glycolylneuraminic Acid", "NeuGc", "C11H17NO9"),
]


def element_rows():
    for el in pt.elements:
        if el.number == 0:
            continue
        isotopes = [el[i] for i in el.isotopes]
        natural = [(i.mass, i.abundance) for i in isotopes if i.abundance > 0]
        if not natural:
            stable = [i for i in isotopes if i.isotope == int(round(el.mass)) and i.mass > 0]
            if not stable:
                continue
            natural = [(stable[0].mass, 100.0)]
        name = el.name.capitalize()
        value = "%-*s %4d, %2d, %3d" % (18 - len(el.symbol), name + ",", el.number, valence(el.number), len(natural))
        for mass, abundance in natural:
            value += ", %14.9f,%11.6f" % (mass, abundance)
        yield el.symbol, value


def section(name, comment, rows):
    out = ["", "[%s]" % name, ";", ";" + comment, ";"]
    out += ["%s=%s" % (k, v) for k, v in rows]
    return out


def superatom_rows(table):
    for name, alias, formula in table:
        yield name, "%-12s %-20s %2d" % (alias + ",", formula + ",", 2)


def main():
    lines = section("Element Table",
                    "Symbol=Name, Atomic Number, Valence, Isotope Count, Mass1, Abund1, Mass2, Abund2, Mass3, "
                    "Abund3, ...", element_rows())
    lines += section("Amino Acids", "Superatom=Alias, Formula, Valence", superatom_rows(AMINO_ACIDS))
    lines += section("Carbohydrate", "Superatom=Alias, Formula, Valence", superatom_rows(CARBOHYDRATES))
    sys.stdout.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()

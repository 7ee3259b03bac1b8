#!/usr/bin/python3
# The catalogue checker on the lab's own files and on one-cell corruptions
# of them: check_catalogue_rules.py CHECKER DIR
#
# The lab's files pass and the counts are printed. Each corruption changes
# one cell of one row (found by its key) and must be refused with a line
# naming that row's line number, its key, the column and the rule.

import shutil
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path
import children

# (file, key of the row, column, new text, rule the checker must name[,
# the column it names when that is not the changed one])
CORRUPTIONS = [
    ("cdb.csv", "Na", "CName", "Na^", "code"),
    ("cdb.csv", "NaCl", "Type", "Powder", "type"),
    ("cdb.csv", "NaCl", "State", "2", "state"),
    ("cdb.csv", "Litmus", "State", "2", "state"),
    ("cdb.csv", "NaCl", "Avaliable", "3", "shelf"),
    ("cdb.csv", "Fe", "Density2", "0", "positive"),
    ("cdb.csv", "O2", "KH", "-0.9", "positive"),
    ("cdb.csv", "Fe", "KH", "warm", "number"),
    ("cdb.csv", "H2O", "BP", "0", "mp-bp"),
    ("cdb.csv", "CO2", "BP", "-56.6", "mp-bp"),
    ("cdb.csv", "NaCl", "Solubility", "-1", "solubility"),
    ("cdb.csv", "H2O", "Solubility", "1", "solubility"),
    ("cdb.csv", "AgCl", "Solubility", "0.00019", "solubility"),
    ("cdb.csv", "Fe", "Solubility", "5000", "solubility"),
    ("cdb.csv", "CuSO4", "Color4", "16777216", "colour"),
    ("cdb.csv", "CuSO4", "Color1", "1.5", "colour"),
    ("cdb.csv", "CuSO4", "Alpha4", "1.5", "alpha"),
    ("cdb.csv", "Fe", "restitution", "2", "physics"),
    ("cdb.csv", "NaCl", "Mm", "60", "molar-mass"),
    ("cdb.csv", "CH3COOH", "PKH", "2", "acid-base"),
    ("cdb.csv", "H2SO4", "PMH", "3", "acid-base"),
    ("cdb.csv", "NaOH", "PMOH", "0.5", "acid-base"),
    ("cdb.csv", "HCl", "PMOH", "1", "acid-base"),
    ("cdb.csv", "AgCl", "PKOH", "1e-5", "acid-base"),
    ("cdb.csv", "H2O", "Korean", "mul", "script"),
    ("cdb.csv", "Na", "Japanese", "Natrium", "script"),
    ("cdb.csv", "Fe", "SimplifiedChinese", "", "script"),
    ("cdb.csv", "NaCl", "TraditionalChinese", "氯化钠", "traditional"),
    ("cdb.csv", "KCl", "Name", "NaCl", "resolves"),
    ("cdb.csv", "Litmus", "Solubility", "0", "required"),
    ("cdb.csv", "CO2", "Type", "Solid", "shelf", "CName"),
    ("cdb.csv", "(NH4)2SO4", "Avaliable", "1", "shelf", "CName"),
    ("cdb.csv", "Fe", "Name", "Iron, metal", "columns"),
    ("cdb.csv", "Fe", "Name", 'Iron "pure"', "quotes"),
    ("rdb.csv", "Zn_HCl", "Key", "HCl_Zn", "key"),
    ("rdb.csv", "HCl_NaOH", "State", "4-1", "key"),
    ("rdb.csv", "Zn_HCl", "Reactants", "Zn-HCl-H2O", "reactants"),
    ("rdb.csv", "Zn_HCl", "Products", "ZnCl2-H3", "unknown-code"),
    ("rdb.csv", "Zn_HCl", "Products", "ZnCl2-H_2", "code"),
    ("rdb.csv", "Zn_HCl", "Speed", "0", "speed"),
    ("rdb.csv", "Zn_HCl", "Modulus", "1-2-1", "coefficients"),
    ("rdb.csv", "Zn_HCl", "Modulus", "1-2-0-1", "coefficients"),
    ("rdb.csv", "Zn_HCl", "Modulus", "1-1-1-1", "balance"),
    ("rdb.csv", "Zn_HCl", "Temp", "-10-100", "temperature"),
    ("rdb.csv", "Zn_HCl", "Temp", "100-20", "temperature"),
    ("rdb.csv", "Zn_HCl", "State", "1", "states"),
    ("rdb.csv", "Na_H2O", "State", "1-4", "states"),
    ("rdb.csv", "O2_H2", "Key", "O2_H2", "key"),
    ("rdb.csv", "Zn_HCl", "Effect", "Fizz", "effect"),
    ("rdb.csv", "Zn_HCl", "EffectColor", "-1", "colour"),
    ("rdb.csv", "Zn_HCl", "Rek", "hot", "number"),
    ("rdb.csv", "Mg_HCl", "Key", "Zn_HCl", "duplicate"),
    ("cdb.csv", "FeCl3", "PKH", "", "ph-class"),
    ("cdb.csv", "Na2CO3", "PKOH", "", "ph-class"),
    ("cdb.csv", "NaCl", "PKH", "1e-5", "ph-class"),
    ("cdb.csv", "CuSO4", "PKOH", "1e-8", "ph-class"),
    ("rdb.csv", "HCl_NaOH", "Rek", "94", "heat"),
    ("rdb.csv", "AgNO3_NaCl", "Rek", "-65", "heat"),
    ("rdb.csv", "AgNO3_NaCl", "Speed", "0.15", "outcome"),
    ("rdb.csv", "Zn_HCl", "Speed", "0.03", "outcome"),
    ("rdb.csv", "Na_H2O", "Rek", "-369", "outcome"),
]


def run(checker, folder):
    return children.run([checker, str(folder)], capture_output=True, text=True)


def corrupt(source, target, file, key, column, text):
    """Copies both files, changing one cell; returns the row's line number and key."""
    for name in ("cdb.csv", "rdb.csv"):
        shutil.copy(source / name, target / name)
    lines = (source / file).read_text(encoding="utf-8").split("\n")
    header = lines[0].split(",")
    index = header.index(column)
    wanted = key
    if file == "rdb.csv" and column == "Key" and key == "O2_H2":
        wanted = "H2_O2"   # the pair of gases, written the wrong way round
    for number, line in enumerate(lines[1:], start=2):
        fields = line.split(",")
        if fields[0] == wanted:
            fields[index] = text
            lines[number - 1] = ",".join(fields)
            (target / file).write_text("\n".join(lines), encoding="utf-8")
            return number, text if column == "Key" else wanted
    raise SystemExit(f"no row {wanted} in {file}")


def main(checker, folder):
    folder = Path(folder)
    failures = []
    clean = run(checker, folder)
    if clean.returncode != 0:
        failures.append(f"the lab's catalogue is refused:\n{clean.stderr}")
    out = clean.stdout.split("\n")
    if not (out[0].startswith("chemicals: ") and out[1].startswith("reactions: ")):
        failures.append(f"no counts printed: {clean.stdout!r}")
    else:
        chemicals = int(out[0].split()[1])
        reactions = int(out[1].split()[1])
        if chemicals < 100 or reactions < 150:
            failures.append(f"{chemicals} chemicals and {reactions} reactions, fewer than 100 and 150")
        for section in ("Gas", "Liquid", "Solid"):
            if f"{section} " not in out[0]:
                failures.append(f"no count of the {section} section: {out[0]}")
    def refused(case):
        file, key, column, text, rule, *named = case
        with tempfile.TemporaryDirectory() as scratch:
            row, shown = corrupt(folder, Path(scratch), file, key, column, text)
            result = run(checker, scratch)
        column_named = named[0] if named else "-" if rule in ("columns", "quotes") else column
        expected = f"{file} row {row} ({shown}), column {column_named}: rule {rule}:"
        if result.returncode != 1 or expected not in result.stderr:
            return f"{file} {key} {column}={text!r}: wanted '{expected}', got status {result.returncode}:\n{result.stderr}"
        return None

    with ThreadPoolExecutor(max_workers=4) as pool:
        failures += [f for f in pool.map(refused, CORRUPTIONS) if f]
    for failure in failures:
        print(failure)
    print(f"{len(CORRUPTIONS)} corruptions, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))

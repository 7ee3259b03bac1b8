#!/usr/bin/python3
# Reads every *.css file of a folder (in name order) with tinycss2 and
# prints, per file, "S <file>", then per rule "R" and its selector names
# (split at commas, blanks around them dropped) separated by tabs, then
# per declaration "D<tab>name<tab>value" (the value without its blanks
# around it).
import os
import sys

import tinycss2

folder = sys.argv[1]
for name in sorted(os.listdir(folder)):
    if not name.endswith(".css"):
        continue
    with open(os.path.join(folder, name), encoding="utf-8") as f:
        text = f.read()
    print("S\t" + name)
    for rule in tinycss2.parse_stylesheet(text, skip_comments=True, skip_whitespace=True):
        if rule.type != "qualified-rule":
            print("E\t" + rule.type)
            continue
        selectors = [s.strip() for s in tinycss2.serialize(rule.prelude).split(",")]
        print("R\t" + "\t".join(selectors))
        for d in tinycss2.parse_declaration_list(rule.content, skip_comments=True, skip_whitespace=True):
            if d.type != "declaration":
                print("E\t" + d.type)
                continue
            print("D\t" + d.name + "\t" + tinycss2.serialize(d.value).strip())

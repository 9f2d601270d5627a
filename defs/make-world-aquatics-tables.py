#!/usr/bin/env python3
"""Writes the world-aquatics points tables (.len) from the public base times.

    defs/make-world-aquatics-tables.py ../shared/corpus/points defs/

Reads baseTime_LCM.csv and baseTime_SCM.csv (the 2025 tables, with relays) and baseTimes_2016.js
(the 2016 tables). The LCM csv lists "4x100FR" twice; the second row is the 4 x 200 m freestyle.
"""
import json
import os
import re
import sys

STROKES = {"FR": "fr", "FREE": "fr", "BK": "ba", "BACK": "ba", "BR": "br", "BREAST": "br",
           "FLY": "de", "MIX": "me", "MEDLEY": "me"}


def time_text(seconds):
    hundredths = round(seconds * 100)
    minutes, rest = divmod(hundredths, 6000)
    if minutes:
        return "%d:%02d.%02d" % (minutes, rest // 100, rest % 100)
    return "%d.%02d" % (rest // 100, rest % 100)


def from_csv(path):
    men, women = {}, {}
    for line in open(path, encoding="utf-8").read().splitlines()[1:]:
        if not line.strip():
            continue
        key, m, w = line.split(",")
        parts = re.fullmatch(r"(?:(\d)x)?(\d+)([A-Z]+)", key)
        relay, distance, stroke = parts.group(1), int(parts.group(2)), STROKES[parts.group(3)]
        name = ("%s_%d_%s" % (relay, distance, stroke)) if relay else ("%d_%s" % (distance, stroke))
        if name in men and name == "4_100_fr":
            name = "4_200_fr"
        men[name], women[name] = float(m), float(w)
    return men, women


def from_js(path, course):
    text = open(path, encoding="utf-8").read()
    rows = json.loads(text[text.index("["):].rstrip().rstrip(";"))
    men, women = {}, {}
    for r in rows:
        if r["course"] != course:
            continue
        stroke = STROKES[r["stroke"]]
        name = ("%d_%d_%s" % (r["relay"], r["distance"], stroke)) if r["relay"] > 1 else (
            "%d_%s" % (r["distance"], stroke))
        (men if r["gender"] == "M" else women)[name] = float(r["basetime"])
    return men, women


def write(path, year, course, men, women):
    pool = "long course (50 m)" if course == "LCM" else "short course (25 m)"
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("; Built by make-world-aquatics-tables.py from public base times; do not edit by hand.\n")
        f.write("[Header]\n")
        f.write("Formula=WORLDAQUATICS\n")
        f.write("Title=World Aquatics Points %s %d\n" % (course, year))
        f.write("Info=points = trunc(1000 x (base / time)^3), times in hundredths; %s base times %d\n" % (pool, year))
        f.write("LenexName=AQUA Point Scoring\n")
        f.write("LenexVersion=%d\n" % year)
        f.write("Course=%s\n" % course)
        for section, table in (("MEN", men), ("WOMEN", women)):
            f.write("\n[%s]\n" % section)
            for key in sorted(table, key=lambda k: (k.count("_"), [int(x) if x.isdigit() else x for x in k.split("_")])):
                f.write("%s=%s\n" % (key, time_text(table[key])))


def main():
    src, out = sys.argv[1], sys.argv[2]
    for course in ("LCM", "SCM"):
        men, women = from_csv(os.path.join(src, "baseTime_%s.csv" % course))
        write(os.path.join(out, "worldaquatics-2025-%s.len" % course.lower()), 2025, course, men, women)
        men, women = from_js(os.path.join(src, "baseTimes_2016.js"), course)
        write(os.path.join(out, "worldaquatics-2016-%s.len" % course.lower()), 2016, course, men, women)


if __name__ == "__main__":
    main()

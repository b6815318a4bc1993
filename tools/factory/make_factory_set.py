#!/usr/bin/env python3
"""Writes the factory set into resources/factory/ from the design table, through cv9-patch.

  python3 tools/factory/make_factory_set.py [--build BUILD] [--level [--jobs N]]

Every patch starts from the Init patch (cv9-patch write --load builtin:init), gets the settings of
its row and the patch volume of levels.json, and is tagged with its row's tags. With --level the
set is written, rendered and measured by cv9-factory-report, and each patch volume is moved so
that its phrase's integrated loudness (ITU-R BS.1770) meets the set's target, as far as the peaks of
its phrase (the report's and the factory-set test's brief one) and of its chord allow (levels.json is rewritten; run it again without --level to check
that the files do not change). The table of resources/factory/README.md is rewritten from the
design table.
"""

import argparse
import concurrent.futures
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import factory_values as fv  # noqa: E402
from factory_design import all_rows, pitch_of  # noqa: E402
from factory_maps import MAPS, target  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
FACTORY = os.path.join(ROOT, "resources", "factory")
LEVELS = os.path.join(HERE, "levels.json")
PITCHES = os.path.join(HERE, "pitches.json")  # the pitch column, read by the report and the factory-set test
TARGET_LUFS = -16.0  # integrated loudness of the category phrase (cv9-factory-report's "lufs")
PEAK_FLOOR_DB = -11.5  # the phrase's highest sample, at least (bright, steady leads peak low for their loudness)
PEAK_CEILING_DB = -2.0  # the phrase's highest sample
CHORD_CEILING_DB = -1.5  # the chord's highest sample at 1x and 4x (the rule is -1 dBFS)
# Effects that give a patch its stereo image (the engine has no per-voice pan): each with the slot
# value that must be on for it to widen (index into the eight values, or None when it always does).
WIDENING = {"synthchorus": None, "studiochorus": None, "digitalchorus": None, "delay": None, "reverb": None,
            "pitchchorus": None, "phaser": 5, "flanger": 4}
WIDTH_WORDS = ("fat", "wide", "stereo", "ensemble", "unison", "choir", "strings", "brass")
MAPS_MARK = "## The MIDI maps"
TABLE_MARK = "## The patches"


def tone_sets(curves, base, tone):
    sets = {}
    for key, value in tone.items():
        index = base + fv.TONE[key]
        if key in fv.ENUMS:
            sets[index] = fv.enum_value(key, value)
        elif key in fv.CURVED:
            sets[index] = curves.normalized(fv.UPPER_TONE + fv.TONE[key], value)
        else:
            sets[index] = float(value)
    return sets


def patch_block_sets(curves, base, block):
    sets = {}
    for key, value in block.items():
        index = base + fv.PATCH[key]
        if key in fv.ENUMS:
            sets[index] = fv.enum_value(key, value)
        elif key in fv.CURVED:
            sets[index] = curves.normalized(fv.UPPER_PATCH + fv.PATCH[key], value)
        else:
            sets[index] = float(value)
    return sets


def parameter_sets(curves, spec, volume_db):
    sets = {}
    sets[3] = fv.enum_value("keymode", spec.get("keymode", "whole"))
    if "split" in spec:
        sets[4] = (spec["split"] - 21) / 87.0
    if "balance" in spec:
        sets[5] = spec["balance"]
    sets[169] = fv.enum_value("stereo", spec.get("stereo", "mix"))
    sets[168] = max(0.0, min(1.0, (volume_db + 12.0) / 24.0))
    upper = spec.get("up", {})
    sets.update(tone_sets(curves, fv.UPPER_TONE, upper))
    sets.update(tone_sets(curves, fv.LOWER_TONE, spec.get("lo", upper)))
    block = spec.get("p", {})
    sets.update(patch_block_sets(curves, fv.UPPER_PATCH, block))
    sets.update(patch_block_sets(curves, fv.LOWER_PATCH, {**block, **spec.get("lp", {})}))
    for slot, (kind, values) in enumerate(spec.get("fx", [])):
        type_index = 117 + 9 * slot
        sets[type_index] = fv.FX_TYPES[kind] / 15.0
        for k, v in enumerate(values):
            sets[type_index + 1 + k] = max(0.0, min(1.0, float(v)))
    return sets


def relative_path(row):
    return f"{row['folder']}/{row['name']}.cvp"


def write_patch(tool, curves, row, levels, out_root):
    path = os.path.join(out_root, relative_path(row))
    sets = parameter_sets(curves, row["spec"], levels.get(relative_path(row), 0.0))
    args = [tool, "write", path, "--load", "builtin:init"]
    for index in sorted(sets):
        args += ["--set", f"{index}={sets[index]:.6f}"]
    subprocess.run(args, check=True)
    if row["tags"]:
        subprocess.run([tool, "tag", path, *row["tags"]], check=True)


def write_set(tool, curves, rows, levels, out_root):
    for row in rows:
        os.makedirs(os.path.dirname(os.path.join(out_root, relative_path(row))), exist_ok=True)
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        for done in [pool.submit(write_patch, tool, curves, row, levels, out_root) for row in rows]:
            done.result()


def measure(report_tool, folder, jobs):
    """Measures every patch under folder with `jobs` report processes side by side."""
    files = sorted(os.path.relpath(os.path.join(d, f), folder)
                   for d, _, names in os.walk(folder) for f in names if f.endswith(".cvp"))
    measured = {}
    with tempfile.TemporaryDirectory() as work:
        def run(k):
            part = os.path.join(work, f"in{k}")
            for rel in files[k::jobs]:
                os.makedirs(os.path.dirname(os.path.join(part, rel)), exist_ok=True)
                shutil.copy(os.path.join(folder, rel), os.path.join(part, rel))
            out = os.path.join(work, f"out{k}")
            subprocess.run([report_tool, "--from", part, "--out", out, "--measure-only"], check=True,
                           stdout=subprocess.DEVNULL)
            with open(os.path.join(out, "measurements.json"), encoding="utf-8") as f:
                return json.load(f)
        with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
            for part in pool.map(run, range(min(jobs, len(files)))):
                measured.update({m["path"]: m for m in part})
    return measured


def level(tool, report_tool, curves, rows, levels, jobs):
    """Moves each patch volume towards the target; after the first pass only the patches that moved
    are measured again."""
    pending = rows
    for _ in range(4):
        with tempfile.TemporaryDirectory() as folder:
            write_set(tool, curves, pending, levels, folder)
            measured = measure(report_tool, folder, jobs)
        moved = []
        for row in pending:
            key = relative_path(row)
            m = measured[key]
            now = levels.get(key, 0.0)
            # The report's phrase and the test's brief one: their mean loudness, the peaks of both.
            lufs = 0.5 * (m["lufs"] + m["briefLufs"])
            high, low = max(m["peakDb"], m["briefPeakDb"]), min(m["peakDb"], m["briefPeakDb"])
            step = min(max(TARGET_LUFS - lufs, PEAK_FLOOR_DB - low), PEAK_CEILING_DB - high,
                       CHORD_CEILING_DB - m.get("chordPeakDb", -300.0))
            new = round(max(-12.0, min(12.0, now + step)), 1)
            levels[key] = new
            if abs(new - now) >= 0.3:
                moved.append(row)
        if not moved:
            break
        pending = moved
    return levels


def write_maps(tool):
    for name, controls in MAPS.items():
        ccs = [cc for cc, _, _, _ in controls]
        if len(set(ccs)) != len(ccs):
            sys.exit(f"make_factory_set: {name} gives one controller twice")
        args = [tool, "map", os.path.join(FACTORY, name)]
        for cc, _, tone, member in controls:
            args += ["--cc", f"{target(tone, member)}={cc}"]
        subprocess.run(args, check=True)


def maps_section():
    lines = [MAPS_MARK, "",
             "Two maps at the top of the library assign the panel controls of the SYSTEM-1m to the",
             "parameters that do the same job, by the control change numbers of its published MIDI",
             "implementation (`tools/factory/factory_maps.py`). \"SYSTEM-1m Map\" puts the whole panel on",
             "the upper tone (the tone a whole patch plays) plus glide and the assign mode. \"SYSTEM-1m Map",
             "dual layers\" plays two layers from the one panel: oscillator 1, the low-pass filter and the",
             "filter envelope shape the upper tone; oscillator 2, the high-pass knob (as the lower tone's",
             "cutoff), the amp tone knob (as its resonance) and the amp envelope shape the lower tone; the",
             "two oscillator levels balance the layers. Load one with MIDI learn's LOAD.", ""]
    for name, controls in MAPS.items():
        # The parameter names as the written map declares them.
        with open(os.path.join(FACTORY, name), encoding="utf-8") as f:
            declared = {a["paramIdx"]: a["paramName"] for a in json.load(f)["assignments"] if "paramIdx" in a}
        lines += [f"\"{name}\":", "", "| CC | Control | Parameter |", "|---|---|---|"]
        for cc, control, tone, member in sorted(controls):
            lines.append(f"| {cc} | {control} | {declared[target(tone, member)]} |")
        lines.append("")
    return lines


def image(row):
    """"stereo (the widening effects)" or "mono"."""
    names = [kind for kind, values in row["spec"].get("fx", [])
             if kind in WIDENING and (WIDENING[kind] is None or values[WIDENING[kind]] > 0)]
    return f"stereo ({', '.join(dict.fromkeys(names))})" if names else "mono"


def check_width(rows):
    """A patch whose name or idea promises width gets it from an effect."""
    for row in rows:
        text = f"{row['name']} {row['idea']}".lower()
        if any(w in text for w in WIDTH_WORDS) and image(row) == "mono":
            sys.exit(f"make_factory_set: {relative_path(row)} promises width but has no widening effect")


def write_readme_table(rows):
    readme = os.path.join(FACTORY, "README.md")
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    head = text.split(MAPS_MARK)[0].split(TABLE_MARK)[0].rstrip("\n")
    lines = [head, "", *maps_section(), TABLE_MARK, "",
             "Written by `tools/factory/make_factory_set.py` from its design table; the idea is what the",
             "patch is meant to be, the rest of its settings are in the table's row. Image: the effects that",
             "widen a stereo patch, or mono: basses, most leads, woodwinds and percussion stay mono on",
             "purpose, centred under a mix. Pitch: the partial the patch is tuned by (see the rules).", "",
             "| Folder | Name | Idea | Image | Pitch | Tags |", "|---|---|---|---|---|---|"]
    for row in rows:
        lines.append(f"| {row['folder']} | {row['name']} | {row['idea']} | {image(row)} | {pitch_of(row)[0]} "
                     f"| {', '.join(row['tags'])} |")
    with open(readme, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def write_pitches(rows):
    table = {}
    for row in rows:
        text, ratios = pitch_of(row)
        table[relative_path(row)] = {"pitch": text, "ratios": ratios}
    with open(PITCHES, "w", encoding="utf-8") as f:
        json.dump(table, f, indent=2, sort_keys=True)
        f.write("\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[1])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--level", action="store_true")
    parser.add_argument("--jobs", type=int, default=3, help="report processes side by side while levelling")
    args = parser.parse_args()
    tool = os.path.join(args.build, "tools", "cv9-patch")
    curves = fv.Curves(os.path.join(args.build, "tools", "cv9-dump"))
    rows = all_rows()
    names = [relative_path(r) for r in rows]
    if len(set(names)) != len(names):
        sys.exit("make_factory_set: two rows have the same folder and name")
    check_width(rows)
    levels = {}
    if os.path.exists(LEVELS):
        with open(LEVELS, encoding="utf-8") as f:
            levels = json.load(f)
    if args.level:
        report_tool = os.path.join(args.build, "tools", "cv9-factory-report")
        levels = level(tool, report_tool, curves, rows, levels, args.jobs)
        with open(LEVELS, "w", encoding="utf-8") as f:
            json.dump({k: levels[k] for k in sorted(levels) if k in names}, f, indent=2, sort_keys=True)
            f.write("\n")
    for folder in {r["folder"] for r in rows}:
        shutil.rmtree(os.path.join(FACTORY, folder), ignore_errors=True)
    write_set(tool, curves, rows, levels, FACTORY)
    write_maps(tool)
    write_readme_table(rows)
    write_pitches(rows)
    counts = {}
    for r in rows:
        counts[r["folder"]] = counts.get(r["folder"], 0) + 1
    print(json.dumps({"patches": len(rows), "folders": counts}))


if __name__ == "__main__":
    main()

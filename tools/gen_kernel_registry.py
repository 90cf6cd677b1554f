#!/usr/bin/env python3
"""Generates engine/core/MP_calccl_registry_table.cpp, the kernel registry's
table of 271 operators, from the Markdown text that describes the registry.

The table is long, hand-copying it invites slips, and the Markdown is the
document the rows are reviewed against, so the C++ is produced from it. The
build does not run this script: run it after the registry text changes and
commit the generated file.

Usage:
    gen_kernel_registry.py REGISTRY_MARKDOWN [OUTPUT_CPP]

REGISTRY_MARKDOWN is the Markdown file whose section headed "...: Kernel
registry" holds the table. OUTPUT_CPP defaults to
engine/core/MP_calccl_registry_table.cpp of this repository.
"""

import os
import re
import sys

PREFIX = "MP_calcPixel"
HEADER_CELLS = ["Kernel", "Geometry row", "Curve row", "Radius"]
NONE_MARKS = {"\u2013", "\u2014", "\u2212", "-"}  # en dash, em dash, minus, hyphen
MAX_ROW = 10  # parameter rows 0..10 of MP_Params

# Radius cells and the rule each one becomes.
RADIUS_FORMS = [
    (re.compile(r"^(\d+)$"), "Pixels"),
    (re.compile(r"^R\((\d+)/3\)$"), "SliderThirdScaled"),
    (re.compile(r"^R\((\d+)\)$"), "SliderScaled"),
    (re.compile(r"^S\((\d+)\)$"), "Scaled"),
    (re.compile(r"^P$"), "Slider"),
]

# Rows the registry text gets wrong, mended here so that a regeneration keeps
# the mend: kernel -> (geometry row, curve row). The bokeh operators read six
# slider rows (0..5), their layer row 6 and their region shapes in row 7.
# The stone structure reads its rotation in row 4 and its texture offset in
# row 5, its layer row 6 and its region shapes in row 7.
CORRECTIONS = {
    "BokehBlur": (7, -1),
    "BokehLight": (7, -1),
    "StructureStone": (7, -1),
}

SECTION_HEADING = re.compile(r"^#\s.*:\s*Kernel registry\s*$")


class TableError(Exception):
    pass


def registry_section(lines):
    """Returns the lines of the section headed ': Kernel registry', up to
    the next top-level heading."""
    start = None
    for i, line in enumerate(lines):
        if SECTION_HEADING.match(line):
            if start is not None:
                raise TableError("two sections are headed 'Kernel registry'")
            start = i
    if start is None:
        raise TableError("no section headed 'Kernel registry'")
    end = len(lines)
    for i in range(start + 1, len(lines)):
        if lines[i].startswith("# "):
            end = i
            break
    return lines[start:end]


def cells(line):
    line = line.strip()
    if not (line.startswith("|") and line.endswith("|")):
        return None
    return [c.strip() for c in line[1:-1].split("|")]


def registry_rows(section):
    """The table rows as lists of four cells, in the order of the text."""
    for i, line in enumerate(section):
        if cells(line) == HEADER_CELLS:
            break
    else:
        raise TableError("no table with the columns " + " | ".join(HEADER_CELLS))
    rule = cells(section[i + 1]) if i + 1 < len(section) else None
    if not rule or not all(re.fullmatch(r":?-{3,}:?", c) for c in rule):
        raise TableError("the table header is not followed by its rule line")
    rows = []
    for line in section[i + 2:]:
        row = cells(line)
        if row is None:
            break
        if len(row) != 4:
            raise TableError("row with %d cells: %s" % (len(row), line.strip()))
        rows.append(row)
    return rows


def parameter_row(cell, kernel):
    if cell in NONE_MARKS:
        return -1
    if not re.fullmatch(r"\d+", cell) or int(cell) > MAX_ROW:
        raise TableError("%s: bad row %r" % (kernel, cell))
    return int(cell)


def radius_rule(cell, kernel):
    for pattern, rule in RADIUS_FORMS:
        m = pattern.match(cell)
        if m:
            value = int(m.group(1)) if m.groups() else 0
            if value > 32767:
                raise TableError("%s: radius value %r too large" % (kernel, cell))
            return rule, value
    raise TableError("%s: unknown radius %r" % (kernel, cell))


def parse(markdown):
    entries = []
    seen = set()
    for kernel, geometry, curve, radius in registry_rows(registry_section(markdown.splitlines())):
        if not re.fullmatch(r"[A-Za-z0-9_]+", kernel):
            raise TableError("bad kernel name %r" % kernel)
        if kernel in seen:
            raise TableError("kernel %s listed twice" % kernel)
        seen.add(kernel)
        rule, value = radius_rule(radius, kernel)
        geometry_row, curve_row = parameter_row(geometry, kernel), parameter_row(curve, kernel)
        if kernel in CORRECTIONS:
            geometry_row, curve_row = CORRECTIONS[kernel]
        entries.append((PREFIX + kernel, geometry_row, curve_row, rule, value, radius))
    if not entries:
        raise TableError("the table has no rows")
    names = [e[0] for e in entries]
    for a in names:
        for b in names:
            if a != b and b.startswith(a):
                raise TableError("%s is a leading substring of %s" % (a, b))
    return entries


def render(entries):
    width = max(len(e[0]) for e in entries) + 3
    out = [
        "// Generated by tools/gen_kernel_registry.py from the Markdown table of the",
        "// kernel registry. Do not edit by hand: change the table and run the script.",
        "//",
        "// One row per operator, in the dispatcher's order: full kernel name,",
        "// geometry row, curve row (-1: none) and the rule that gives the radius.",
        "",
        '#include "engine/core/MP_calccl_registry.h"',
        "",
        "using R = MP_KernelRadiusRule;",
        "",
        "const MP_KernelRegistryEntry MP_kernelRegistryTable[] = {",
    ]
    for name, geometry, curve, rule, value, radius in entries:
        quoted = ('"%s",' % name).ljust(width)
        out.append("    {%s %2d, %2d, R::%-18s %3d}, // %s"
                   % (quoted, geometry, curve, rule + ",", value, radius))
    out += [
        "};",
        "",
        "static_assert(sizeof(MP_kernelRegistryTable) / sizeof(MP_kernelRegistryTable[0]) == MP_KERNEL_COUNT,",
        '              "the registry table and MP_KERNEL_COUNT disagree");',
        "",
    ]
    return "\n".join(out)


def main(argv):
    if len(argv) not in (2, 3):
        sys.stderr.write("usage: %s REGISTRY_MARKDOWN [OUTPUT_CPP]\n" % os.path.basename(argv[0]))
        return 2
    root = os.path.dirname(os.path.dirname(os.path.abspath(argv[0])))
    output = argv[2] if len(argv) == 3 else os.path.join(root, "engine", "core", "MP_calccl_registry_table.cpp")
    with open(argv[1], encoding="utf-8") as f:
        markdown = f.read()
    try:
        entries = parse(markdown)
    except TableError as e:
        sys.stderr.write("%s: %s\n" % (argv[1], e))
        return 1
    with open(output, "w", encoding="utf-8", newline="\n") as f:
        f.write(render(entries))
    print("%s: %d kernels" % (output, len(entries)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

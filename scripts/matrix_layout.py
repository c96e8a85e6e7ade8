#!/usr/bin/python3
"""Draws docs/matrix_layout.svg: a VBA array Dim m(0 To 3, 0 To 4) holding the 3 x 4 example
system, first as the macro indexes it, then as it lies in memory (VBA stores arrays column by
column) and as the routine that receives m(1, 1) reads it: each column of R numbers, then one
spare element, a column stride of R + 1.

  matrix_layout.py          writes docs/matrix_layout.svg (make docs)
  matrix_layout.py --check  fails when the committed picture is not the one this draws
"""

import os
import sys

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PICTURE = os.path.join(SOURCE_DIR, "docs", "matrix_layout.svg")

R, C = 3, 4
# The example system 2y = 13, 3x = 20, 3z = 10, in rows 1 to R and columns 1 to C.
SYSTEM = [[0, 2, 0, 13], [3, 0, 0, 20], [0, 0, 3, 10]]

CELL_W, CELL_H = 46, 30
USED, UNUSED, SPARE = "#dbe9f6", "#eeeeee", "#fbe3c8"
FONT = 'font-family="DejaVu Sans, Arial, sans-serif"'


def Value(row, column):
    if row == 0 or column == 0:
        return ""
    return str(SYSTEM[row - 1][column - 1])


def Text(x, y, text, size=12, anchor="middle", weight="normal", colour="#222222"):
    return (f'<text x="{x}" y="{y}" {FONT} font-size="{size}" text-anchor="{anchor}" '
            f'font-weight="{weight}" fill="{colour}">{text}</text>')


def Box(x, y, fill, width=CELL_W, height=CELL_H):
    return (f'<rect x="{x}" y="{y}" width="{width}" height="{height}" fill="{fill}" '
            'stroke="#555555" stroke-width="1"/>')


def Drawing():
    parts = []
    # The array as the macro indexes it.
    left, top = 120, 60
    parts.append(Text(20, 30, "Dim m(0 To 3, 0 To 4) As Double: the macro fills rows 1 to 3, "
                      "columns 1 to 4, and passes m(1, 1)", 14, "start", "bold"))
    parts.append(Text(left - 10, top - 8, "column", 11, "end"))
    for column in range(C + 1):
        parts.append(Text(left + column * CELL_W + CELL_W / 2, top - 8, str(column), 11))
    for row in range(R + 1):
        parts.append(Text(left - 10, top + row * CELL_H + 20, f"row {row}", 11, "end"))
        for column in range(C + 1):
            x, y = left + column * CELL_W, top + row * CELL_H
            # Row 0 of columns 2 to C lies between two columns of the matrix: the spare elements.
            if row and column:
                fill, text = USED, Value(row, column)
            elif row == 0 and column >= 2:
                fill, text = SPARE, "spare"
            else:
                fill, text = UNUSED, "unused"
            parts.append(Box(x, y, fill))
            parts.append(Text(x + CELL_W / 2, y + 20, text, 13 if fill == USED else 9,
                              colour="#222222" if fill == USED else "#888888"))
    legend_x = left + (C + 1) * CELL_W + 40
    for index, (fill, text) in enumerate(((USED, "the matrix: R = 3 rows, C = 4 columns"),
                                          (SPARE, "spare: row 0 of the next column, never "
                                                  "read or written"),
                                          (UNUSED, "before m(1, 1): not the routine's"))):
        parts.append(Box(legend_x, top + index * 36, fill, 24, 20))
        parts.append(Text(legend_x + 34, top + index * 36 + 15, text, 12, "start"))

    # The same array in memory, column after column, and what the routine reads.
    strip_top = top + (R + 1) * CELL_H + 100
    parts.append(Text(20, strip_top - 62, "In memory, column by column. The routine receives M, "
                      "the address of m(1, 1),", 14, "start", "bold"))
    parts.append(Text(20, strip_top - 42, "and reads row i, column j (from 0) at "
                      "M[i + j × (R + 1)]: a column stride of R + 1 = 4", 14, "start", "bold"))
    x = 20
    offset = -(R + 1) - 1  # m(0, 0) lies five elements before m(1, 1)
    for column in range(C + 1):
        first_x = None
        for row in range(R + 1):
            if offset < 0:
                fill = UNUSED
            elif row == 0:
                fill = SPARE
            else:
                fill = USED
            parts.append(Box(x, strip_top, fill))
            parts.append(Text(x + CELL_W / 2, strip_top + 20, Value(row, column)))
            parts.append(Text(x + CELL_W / 2, strip_top + CELL_H + 16, f"m({row},{column})", 9))
            if offset >= 0:
                parts.append(Text(x + CELL_W / 2, strip_top - 8, f"M[{offset}]", 10,
                                  colour="#1f4e79"))
            if row == 1 and column >= 1:
                first_x = x
            x += CELL_W
            offset += 1
        if column >= 1:
            # A bracket under the column's R numbers.
            end_x = first_x + R * CELL_W
            bracket_y = strip_top + CELL_H + 26
            parts.append(f'<path d="M {first_x + 3} {bracket_y} v 6 H {end_x - 3} v -6" '
                         'fill="none" stroke="#1f4e79" stroke-width="1.5"/>')
            parts.append(Text((first_x + end_x) / 2, bracket_y + 22,
                              f"column {column}: M[{(column - 1) * (R + 1)}]–"
                              f"M[{(column - 1) * (R + 1) + R - 1}]", 11, colour="#1f4e79"))
    width = x + 20
    height = strip_top + CELL_H + 80
    header = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
              f'viewBox="0 0 {width} {height}">\n'
              '<!-- Written by scripts/matrix_layout.py (make docs); edit that, not this. -->\n'
              f'<rect width="{width}" height="{height}" fill="#ffffff"/>')
    return header + "\n" + "\n".join(parts) + "\n</svg>\n"


def main():
    drawing = Drawing()
    if "--check" in sys.argv[1:]:
        with open(PICTURE, encoding="utf-8") as stream:
            if stream.read() != drawing:
                print(f"{PICTURE} is not what scripts/matrix_layout.py draws; run make docs")
                return 1
        print(f"{PICTURE} is current")
        return 0
    with open(PICTURE, "w", encoding="utf-8") as stream:
        stream.write(drawing)
    print(f"wrote {PICTURE}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

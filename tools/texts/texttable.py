"""Reading and writing the text table source (Source/uic/ui/texts/texts.tsv).

One row per text id: the id, then one column per language in the order of
the Language enum. Cells escape a line break as \\n, a tab as \\t and a
backslash as \\\\. An empty Canadian French cell takes the French text.
"""

import csv
import io

LANGUAGES = ["en", "fr", "fr_CA", "es", "pt", "de", "sv", "ru", "it", "ja"]
TEXT_COUNT = 1336
NO_STRING_ID = 1334  # the one id without a string


# Cell escapes of the source file: a line break, a tab and the backslash.
TSV_ESCAPES = {"\\": "\\\\", "\t": "\\t", "\n": "\\n"}
_TSV_UNESCAPES = {code[1]: ch for ch, code in TSV_ESCAPES.items()}


def unescape(cell):
    out = []
    i = 0
    while i < len(cell):
        if cell[i] == "\\" and i + 1 < len(cell):
            ch = _TSV_UNESCAPES.get(cell[i + 1])
            if ch is None:
                raise ValueError("unknown escape \\%s in %r" % (cell[i + 1], cell))
            out.append(ch)
            i += 2
        else:
            out.append(cell[i])
            i += 1
    return "".join(out)


def escape(text):
    return "".join(TSV_ESCAPES.get(ch, ch) for ch in text)


def read_table(path):
    """Returns {id: [text per language]} with escapes resolved; raises on a malformed file."""
    rows = {}
    with open(path, encoding="utf-8", newline="") as f:
        lines = f.read().split("\n")
    if not lines or lines[0].split("\t") != ["id"] + LANGUAGES:
        raise ValueError("%s: the first line must be the column names: %s" % (path, "\t".join(["id"] + LANGUAGES)))
    for number, line in enumerate(lines[1:], start=2):
        if line == "" or line.startswith("#"):
            continue
        cells = line.split("\t")
        if len(cells) != 1 + len(LANGUAGES):
            raise ValueError("%s:%d: %d columns, expected %d" % (path, number, len(cells), 1 + len(LANGUAGES)))
        try:
            text_id = int(cells[0])
        except ValueError:
            raise ValueError("%s:%d: bad id %r" % (path, number, cells[0]))
        if not 0 <= text_id < TEXT_COUNT or text_id == NO_STRING_ID:
            raise ValueError("%s:%d: id %d is not a text id with a string" % (path, number, text_id))
        if text_id in rows:
            raise ValueError("%s:%d: id %d twice" % (path, number, text_id))
        try:
            rows[text_id] = [unescape(c) for c in cells[1:]]
        except ValueError as e:
            raise ValueError("%s:%d: %s" % (path, number, e))
    return rows


def write_table(path, rows):
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write("\t".join(["id"] + LANGUAGES) + "\n")
        for text_id in sorted(rows):
            f.write("\t".join([str(text_id)] + [escape(t) for t in rows[text_id]]) + "\n")


def read_quoted(path):
    """The reviewed list of quoted English texts: id TAB text (escaped) per line."""
    out = {}
    with open(path, encoding="utf-8", newline="") as f:
        for number, line in enumerate(f.read().split("\n"), start=1):
            if line == "" or line.startswith("#"):
                continue
            cells = line.split("\t")
            if len(cells) != 2:
                raise ValueError("%s:%d: expected id and text" % (path, number))
            out[int(cells[0])] = unescape(cells[1])
    return out

#!/usr/bin/env python3
"""Lists candidate (text id, English text) pairs quoted in the system's
description files, for review by hand.

    extract_quoted.py FILE... > candidates.tsv

Each candidate line: kind, id, text (escaped as in texts.tsv), file:line,
and the context (for a table row, the table's header first). Kinds, from
strong to weak:
  text-before   text 123 "TEXT", texts 12 "A", 13 "B"
  text-after    "TEXT" (text 123 ...)
  num-after     "TEXT" (123) / "TEXT" (123, ...)
  num-before    123 "TEXT" outside a "text" phrase
  row-key       | 123 | "TEXT" | (the number keys the table row)
Numbers next to quotes are often not text ids (steps, signals, screens,
parameters, error codes): the output is a list to review, never the truth.
"""

import re
import sys

QUOTE = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
TEXT_BEFORE = re.compile(r'\btexts?\s+(?:id\s+)?(\d{1,4})\s*(?:,\s*the [^"]{0,60})?$')
LIST_BEFORE = re.compile(r'(?:^|[,;(]\s*|\band\s+|\bor\s+)(\d{1,4})\s*$')
NUM_BEFORE = re.compile(r'(?<![\w.-])(\d{1,4})\s*(?:\|\s*)?$')
TEXT_AFTER = re.compile(r'^\s*\(\s*texts?\s+(\d{1,4})\b')
NUM_AFTER = re.compile(r'^\s*\((\d{1,4})(?:[,;)]| ")')


def table_header(lines, index):
    """The header row of the markdown table holding line `index`, if any."""
    i = index
    while i > 0 and lines[i - 1].startswith("|"):
        i -= 1
    if i < index and lines[i].startswith("|"):
        return lines[i].strip()
    return ""


def candidates(path):
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for index, line in enumerate(lines):
        # The last "text N" phrase that a list of "N "TEXT"" pairs continues.
        quotes = list(QUOTE.finditer(line))
        for k, m in enumerate(quotes):
            text = m.group(1)
            before = line[max(0, m.start() - 120):m.start()]
            after = line[m.end():m.end() + 40]
            kind = None
            text_id = None
            hit = TEXT_BEFORE.search(before)
            if hit:
                kind, text_id = "text-before", hit.group(1)
            else:
                hit = TEXT_AFTER.search(after)
                if hit:
                    kind, text_id = "text-after", hit.group(1)
                else:
                    hit = NUM_AFTER.search(after)
                    if hit:
                        kind, text_id = "num-after", hit.group(1)
                    else:
                        hit = LIST_BEFORE.search(before) or NUM_BEFORE.search(before)
                        if hit:
                            # A list continuing a "text N" phrase of the same sentence.
                            start = line.rfind(".", 0, m.start()) + 1
                            phrase = line[start:m.start()]
                            if re.search(r'\btexts?\s+\d', phrase):
                                kind = "text-list"
                            elif re.search(r'\|\s*$', before):
                                kind = "row-key"  # the row's first cell: a step, code or id
                            else:
                                kind = "num-before"
                            text_id = hit.group(1)
            if kind is None:
                continue
            context = line[max(0, m.start() - 100):m.end() + 60].replace("\t", " ")
            header = table_header(lines, index) if line.startswith("|") else ""
            if header:
                context = header + " >> " + context
            yield kind, int(text_id), text, "%s:%d" % (path.split("/")[-1], index + 1), context


def main(argv):
    for path in argv[1:]:
        for kind, text_id, text, where, context in candidates(path):
            sys.stdout.write("\t".join([kind, str(text_id), text, where, context]) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

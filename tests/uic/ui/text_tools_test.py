#!/usr/bin/env python3
"""The text table source reader and the generator's fallbacks."""

import os
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True

TOOLS = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../../tools/texts")
sys.path.insert(0, TOOLS)
import gen_text_table  # noqa: E402
import texttable  # noqa: E402

HEADER = "\t".join(["id"] + texttable.LANGUAGES) + "\n"


def row(text_id, *cells):
    cells = list(cells) + [""] * (len(texttable.LANGUAGES) - len(cells))
    return "\t".join([str(text_id)] + cells) + "\n"


class SourceFile(unittest.TestCase):
    def write(self, content):
        f = tempfile.NamedTemporaryFile("w", encoding="utf-8", suffix=".tsv", delete=False)
        f.write(content)
        f.close()
        self.addCleanup(os.unlink, f.name)
        return f.name

    def test_escapes_round_trip(self):
        text = "A\\B\tC\nD \"E\" °F日本"
        self.assertEqual(texttable.unescape(texttable.escape(text)), text)
        self.assertEqual(texttable.unescape("TWO\\nLINES"), "TWO\nLINES")

    def test_malformed_files_are_refused_with_their_line(self):
        cases = {
            "no header": row(1, "A"),
            "short row": HEADER + "5\tA\tB\n",
            "bad id": HEADER + row("x1", "A"),
            "id beyond the table": HEADER + row(texttable.TEXT_COUNT, "A"),
            "the id without a string": HEADER + row(1334, "A"),
            "twice": HEADER + row(7, "A") + row(7, "B"),
            "unknown escape": HEADER + row(8, "A\\q"),
        }
        for name, content in cases.items():
            with self.subTest(name):
                with self.assertRaises(ValueError):
                    texttable.read_table(self.write(content))

    def test_generator_fails_on_a_bad_source(self):
        bad = self.write(HEADER + "5\tA\n")
        out = bad + ".cpp"
        result = subprocess.run([sys.executable, os.path.join(TOOLS, "gen_text_table.py"), bad, out],
                                capture_output=True, text=True)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn(":2:", result.stderr)
        self.assertFalse(os.path.exists(out))

    def test_fallbacks(self):
        rows = texttable.read_table(self.write(
            HEADER + row(3, "OFF", "ARRÊT", "", "", "DESLIGADO") + row(981) + row(10, "ON", "MARCHE", "OUVERT")))
        table = gen_text_table.resolve(rows)
        lang = texttable.LANGUAGES.index
        self.assertEqual(table[lang("fr_CA")][3], "ARRÊT")   # Canadian French takes the French text
        self.assertEqual(table[lang("fr_CA")][10], "OUVERT")
        self.assertEqual(table[lang("es")][3], "OFF")        # not translated yet: English
        self.assertEqual(table[lang("pt")][3], "DESLIGADO")
        self.assertEqual(table[lang("ja")][981], "")         # the empty text stays empty
        self.assertIsNone(table[lang("de")][4])              # no row: no string
        self.assertEqual(len(table), len(texttable.LANGUAGES))
        self.assertTrue(all(len(c) == texttable.TEXT_COUNT for c in table))

    def test_c_literals_escape_what_cpp_needs(self):
        self.assertEqual(gen_text_table.c_literal('A"B\\C\nD??='), '"A\\"B\\\\C\\nD\\?\\?="')


if __name__ == "__main__":
    unittest.main()

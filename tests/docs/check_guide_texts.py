#!/usr/bin/env python3
"""The Chinese guide quotes the programs' texts as they show them.

Every text the guide puts in 「」 must be one the programs show: a string of
the dialog's resource script, or a string literal or printf format of their
sources (tests left out). A format's %d stands for a number and %s for any
text; a literal joined to something else with + stands for itself followed
or preceded by any text. Leading and trailing spaces (ASCII and U+3000) are
the buttons' padding and are not compared. Every line of a ```log block must
be a scan log line: the log's line format around one of those texts.

Besides, every button caption of the dialog must be quoted somewhere, so
that the guide explains each button.

Usage: check_guide_texts.py SOURCE_ROOT GUIDE.md...
Exit status 0 when all holds; 1 with a line for each fault otherwise.
"""
import os
import re
import sys

PROGRAM_DIRS = ["program", "sign/tool"]
RESOURCE = "program/res/torvane.rc"
PAD = " \u3000"

CPP_TOKEN = re.compile(
    r'//[^\n]*|/\*.*?\*/|\'(?:[^\'\\\n]|\\.)*\'|(?:u8|u|U|L)?"((?:[^"\\\n]|\\.)*)"', re.S)
ESCAPES = {"n": "\n", "r": "\r", "t": "\t", "\\": "\\", '"': '"', "'": "'", "0": "\0"}
FORMAT = re.compile(r"%(?:%|[-+ 0#]*\d*(?:\.\d+)?(?:ll|l|h|z)?([dius]|c))")


def unescape(body):
    return re.sub(r"\\(.)", lambda m: ESCAPES.get(m.group(1), m.group(1)), body)


def cpp_texts(text):
    """String literals of C++ source; adjacent ones joined; + joins marked."""
    found = []
    tokens = [m for m in CPP_TOKEN.finditer(text) if m.group(1) is not None]
    i = 0
    while i < len(tokens):
        start, end, body = tokens[i].start(), tokens[i].end(), unescape(tokens[i].group(1))
        while i + 1 < len(tokens) and not text[end:tokens[i + 1].start()].strip():
            i += 1
            body += unescape(tokens[i].group(1))
            end = tokens[i].end()
        before = text[:start].rstrip().endswith("+")
        after = text[end:].lstrip().startswith("+")
        found.append(body)
        if before or after:
            found.append(("%s" if before else "") + body.replace("%", "%%") + ("%s" if after else ""))
        i += 1
    return found


def rc_texts(text):
    """Quoted strings of a resource script ("" is a quotation mark)."""
    return [m.group(1).replace('""', '"') for m in re.finditer(r'"((?:[^"\n]|"")*)"', text)]


def button_captions(text):
    return [m.group(1).replace('""', '"')
            for m in re.finditer(r'^\s*PUSHBUTTON\s+"((?:[^"\n]|"")*)"', text, re.M)]


def pattern(text):
    """A regular expression for the text a literal or format shows."""
    out, at = [], 0
    for m in FORMAT.finditer(text):
        out.append(re.escape(text[at:m.start()]))
        conv = m.group(1)
        out.append("%" if conv is None else r"-?\d+" if conv in "diu" else "." if conv == "c" else ".+")
        at = m.end()
    out.append(re.escape(text[at:]))
    return "".join(out)


def raw_texts(root):
    texts = rc_texts(open(os.path.join(root, RESOURCE), encoding="utf-8").read())
    for folder in PROGRAM_DIRS:
        for here, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if name.endswith((".cpp", ".h")) and "_test" not in name:
                    texts += cpp_texts(open(os.path.join(here, name), encoding="utf-8").read())
    return texts


def program_texts(root):
    texts = {t.strip(PAD) for t in raw_texts(root) if t.strip(PAD)}
    return [(t, re.compile(pattern(t), re.S)) for t in sorted(texts)]


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    root, guides = sys.argv[1], sys.argv[2:]
    texts = program_texts(root)
    faults, quoted = [], set()
    # The scan log's line format, taken from the program like the texts.
    formats = [t for t in raw_texts(root) if re.fullmatch(r"%04d(_%02d){5} ", t)]
    if not formats:
        faults.append("the scan log's line format is not in the program's sources")
        formats = ["\0"]
    log_line = re.compile(pattern(formats[0]) + "(.*)")

    def shown(quote):
        return any(p.fullmatch(quote) for _, p in texts)

    for guide in guides:
        content = open(guide, encoding="utf-8").read()
        for number, line in enumerate(content.splitlines(), 1):
            for m in re.finditer("「([^」]*)」", line):
                quote = m.group(1).strip(PAD)
                quoted.add(quote)
                if not shown(quote):
                    faults.append(f"{guide}:{number}: 「{m.group(1)}」 is not a text the programs show")
        for block in re.finditer(r"^```log\n(.*?)^```", content, re.M | re.S):
            first = content[:block.start()].count("\n") + 2
            for offset, line in enumerate(block.group(1).splitlines()):
                m = log_line.fullmatch(line)
                if not m or not shown(m.group(1)):
                    faults.append(f"{guide}:{first + offset}: not a scan log line: {line}")
    resource = open(os.path.join(root, RESOURCE), encoding="utf-8").read()
    for caption in button_captions(resource):
        if caption.strip(PAD) not in quoted:
            faults.append(f"the button 「{caption.strip(PAD)}」 is not quoted in the guide")
    for fault in faults:
        print(fault)
    if not faults:
        print(f"the guide's quotes are all the programs' texts ({len(quoted)} texts)")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

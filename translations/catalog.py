#!/usr/bin/env python3
"""Camlark's translations: the check that every text the program shows has an entry in each
catalog, and the C++ file that carries the compiled catalogs and the composed texts' patterns.

  catalog.py check ROOT CATALOG...          every shown text is translated, marks kept
  catalog.py embed OUTPUT PATTERNS_TS (LANGUAGE QM)...
"""
import re
import sys
import xml.etree.ElementTree as ElementTree
from pathlib import Path

# Where the texts a window shows are written: the resource table, the application's folders and
# the window layer's own texts (its system menu, its prompts).
SCANNED = ["resources", "shell", "devices", "preview", "stills", "recording", "platform/window"]
NOT_SHOWN = "translations/not_shown.txt"

LITERAL = re.compile(r'((?:\bu"(?:[^"\\\n]|\\.)*"\s*)+)')
PIECE = re.compile(r'u"((?:[^"\\\n]|\\.)*)"')
ESCAPE = re.compile(r'\\(u[0-9A-Fa-f]{4}|x[0-9A-Fa-f]{2}|.)')
PLACEHOLDER = re.compile(r"%(?:\d+|[-0-9.]*(?:ll|l|I64)?[sdiuxXcf])")
ARGUMENT = re.compile(r"%\d+")


def unescape(text):
    simple = {"n": "\n", "t": "\t", '"': '"', "\\": "\\", "'": "'", "0": "\0"}

    def one(match):
        code = match.group(1)
        if code[0] in "ux" and len(code) > 1:
            return chr(int(code[1:], 16))
        return simple.get(code, code)

    return ESCAPE.sub(one, text)


def strip_comments(code):
    code = re.sub(r"/\*.*?\*/", " ", code, flags=re.S)
    return re.sub(r'//[^\n"]*$', "", code, flags=re.M)


def literals(path):
    """The u"" literals of one file, adjacent ones joined as the compiler joins them."""
    code = strip_comments(path.read_text(encoding="utf-8"))
    for match in LITERAL.finditer(code):
        yield unescape("".join(PIECE.findall(match.group(1))))


def not_shown(root):
    """The texts that never reach a window (names, keys, formats of data), and whole files."""
    texts, files = set(), set()
    for line in (root / NOT_SHOWN).read_text(encoding="utf-8").splitlines():
        if line.startswith("#") or not line.strip():
            continue
        if line.startswith("file: "):
            files.add(line[len("file: "):].strip())
        else:
            texts.add(unescape(line))
    return texts, files


def shown_texts(root):
    """Each text a window may show, with the first file it is written in."""
    skipped_texts, skipped_files = not_shown(root)
    found = {}
    for folder in SCANNED:
        for path in sorted((root / folder).rglob("*")):
            relative = path.relative_to(root).as_posix()
            if path.suffix not in (".cpp", ".h", ".in") or relative in skipped_files:
                continue
            for text in literals(path):
                if re.search(r"[A-Za-z]", text) and text not in skipped_texts:
                    found.setdefault(text, relative)
    return found


def messages(catalog):
    tree = ElementTree.parse(catalog)
    for message in tree.iter("message"):
        translation = message.find("translation")
        yield message.findtext("source") or "", translation


def accelerators(text):
    return len(re.findall(r"&(?!&)", text.replace("&&", "")))


def marks(text):
    """What a translation keeps of its source: placeholders, accelerator, shortcut, line breaks."""
    printf = [p for p in PLACEHOLDER.findall(text) if not ARGUMENT.fullmatch(p)]
    arguments = sorted(ARGUMENT.findall(text))
    shortcut = text.split("\t", 1)[1] if "\t" in text else None
    return printf, arguments, accelerators(text), shortcut, text.count("\n")


def check(root, catalogs):
    texts = shown_texts(root)
    faults = []
    for catalog in catalogs:
        entries = {}
        for source, translation in messages(catalog):
            if translation is None or translation.get("type") in ("unfinished", "obsolete") \
                    or not (translation.text or ""):
                faults.append(f"{catalog.name}: no translation of {source!r}")
                continue
            entries[source] = translation.text
            if marks(source) != marks(translation.text):
                faults.append(f"{catalog.name}: {translation.text!r} does not keep the "
                              f"placeholders, accelerator, shortcut and line breaks of {source!r}")
            if ARGUMENT.search(source) and not ARGUMENT.sub("", source):
                faults.append(f"{catalog.name}: {source!r} has no text of its own")
        for text, where in texts.items():
            if text not in entries and not any(text in source for source in entries):
                faults.append(f"{catalog.name}: no entry for {text!r} ({where})")
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"{len(faults)} texts without a proper translation; add them to the catalogs "
              "in translations/ (see translations/README.md)", file=sys.stderr)
    return 1 if faults else 0


def cxx_string(text):
    return '"' + "".join(
        c if c.isalnum() or c in " .,:;!?()[]{}<>+-*/=_'#@$^|~`" else "\\%03o" % b
        for c in text for b in c.encode("utf-8")) + '"'


def embed(output, patterns_from, pairs):
    patterns = sorted({source for source, _ in messages(patterns_from) if ARGUMENT.search(source)},
                      key=lambda s: (-len(ARGUMENT.sub("", s)), s))
    lines = ["// Made by translations/catalog.py from the catalogs: do not edit.",
             '#include "platform/window/translations.h"', "", "namespace {", ""]
    for index, (_, qm) in enumerate(pairs):
        data = Path(qm).read_bytes()
        body = ",".join(str(b) for b in data)
        lines.append(f"const unsigned char kCatalog{index}[] = {{{body}}};")
    lines += ["", "} // namespace", "", "namespace platform::window {", "",
              "const std::vector<TranslationCatalog>& ApplicationTranslations() {",
              "    static const std::vector<TranslationCatalog> catalogs {"]
    for index, (language, _) in enumerate(pairs):
        lines.append(f'        {{ "{language}", kCatalog{index}, sizeof kCatalog{index} }},')
    lines += ["    };", "    return catalogs;", "}", "",
              "const std::vector<const char*>& ComposedTextPatterns() {",
              "    static const std::vector<const char*> patterns {"]
    lines += [f"        {cxx_string(p)}," for p in patterns]
    lines += ["    };", "    return patterns;", "}", "", "} // namespace platform::window", ""]
    text = "\n".join(lines)
    target = Path(output)
    if not target.exists() or target.read_text(encoding="utf-8") != text:
        target.write_text(text, encoding="utf-8")
    return 0


def main(arguments):
    if len(arguments) >= 3 and arguments[0] == "check":
        return check(Path(arguments[1]), [Path(c) for c in arguments[2:]])
    if len(arguments) >= 5 and arguments[0] == "embed" and len(arguments) % 2 == 1:
        rest = arguments[3:]
        return embed(arguments[1], arguments[2], list(zip(rest[0::2], rest[1::2])))
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

#!/usr/bin/env python3
"""The catalog check on small trees of its own: it passes a complete catalog, and names each text
that has no entry and each translation that loses a placeholder, an accelerator, a shortcut or a
line break."""
import subprocess
import sys
import tempfile
from pathlib import Path
from xml.sax.saxutils import escape

CATALOG = sys.argv[1]

SOURCE = r'''
const char16_t* kMenu = u"&File";
const char16_t* kShortcut = u"&Full Screen\tF11";
CString Told(const CString& name) {
    return u"The camera \"" + name + u"\" has stopped "
           u"working.";
}
const char16_t* kNotShown = u"FriendlyName";
'''

COMPLETE = [("&File", "&Datei"), ("&Full Screen\tF11", "&Vollbild\tF11"),
            ("The camera \"%1\" has stopped working.", "Die Kamera „%1“ funktioniert nicht mehr."),
            ("Line one\nline two", "Zeile eins\nZeile zwei")]

# Each case: what is changed, and the words the check must say.
CASES = [
    ("complete", {}, None, []),
    ("a text without an entry", {"source_extra": 'auto x = u"A brand new text";'}, None,
     ["no entry for 'A brand new text'"]),
    ("a joined literal without an entry", {"drop": "The camera \"%1\" has stopped working."}, None,
     ["no entry for '\" has stopped working.'"]),
    ("an accelerator lost", {"translate": ("&File", "Datei")}, None, ["'Datei' does not keep"]),
    ("a placeholder lost", {"translate": ("The camera \"%1\" has stopped working.",
                                          "Die Kamera funktioniert nicht mehr.")}, None,
     ["'Die Kamera funktioniert nicht mehr.' does not keep"]),
    ("a shortcut changed", {"translate": ("&Full Screen\tF11", "&Vollbild\tF12")}, None,
     ["does not keep"]),
    ("a line break lost", {"translate": ("Line one\nline two", "Zeile eins Zeile zwei")}, None,
     ["'Zeile eins Zeile zwei' does not keep"]),
    ("an unfinished entry", {"unfinished": "&File"}, None, ["no translation of '&File'"]),
]


def catalog_text(entries, unfinished):
    lines = ['<?xml version="1.0" encoding="utf-8"?>', '<TS version="2.1" language="de_DE">',
             "<context>", "<name>Camlark</name>"]
    for source, translation in entries:
        kind = ' type="unfinished"' if source == unfinished else ""
        lines += ["<message>", f"<source>{escape(source)}</source>",
                  f"<translation{kind}>{escape(translation)}</translation>", "</message>"]
    return "\n".join(lines + ["</context>", "</TS>", ""])


def run(case):
    name, change, _, expected = case
    with tempfile.TemporaryDirectory() as folder:
        root = Path(folder)
        for sub in ["resources", "shell", "devices", "preview", "stills", "recording",
                    "platform/window", "translations"]:
            (root / sub).mkdir(parents=True)
        (root / "shell/texts.cpp").write_text(SOURCE + change.get("source_extra", ""))
        (root / "translations/not_shown.txt").write_text("# names\nFriendlyName\n")
        entries = [(s, t) for s, t in COMPLETE if s != change.get("drop")]
        if "translate" in change:
            entries = [(s, change["translate"][1] if s == change["translate"][0] else t)
                       for s, t in entries]
        catalog = root / "translations/camlark_de.ts"
        catalog.write_text(catalog_text(entries, change.get("unfinished")), encoding="utf-8")
        result = subprocess.run([sys.executable, CATALOG, "check", str(root), str(catalog)],
                                capture_output=True, text=True)
    faults = []
    if (result.returncode == 0) != (not expected):
        faults.append(f"{name}: exit status {result.returncode}")
    faults += [f"{name}: the check does not say {word!r}:\n{result.stderr}"
               for word in expected if word not in result.stderr]
    return faults


def main():
    faults = [fault for case in CASES for fault in run(case)]
    for fault in faults:
        print(fault)
    print(f"{len(CASES) - len({f.split(':')[0] for f in faults})} passed, "
          f"{len({f.split(':')[0] for f in faults})} failed")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

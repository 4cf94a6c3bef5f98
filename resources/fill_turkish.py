#!/usr/bin/env python3
"""Fills turkish.ts from a dictionary of English source texts to Turkish translations.

Run after `cmake --build <dir> --target kolix_resources_lupdate` has added new texts:
    resources/fill_turkish.py resources/turkish.ts resources/turkish_texts.py
Texts without an entry stay unfinished, so lrelease reports them.
"""
import runpy
import sys
import xml.etree.ElementTree as ET


def main(ts_path, dictionary_path):
    texts = runpy.run_path(dictionary_path)["T"]
    tree = ET.parse(ts_path)
    missing = set()
    for message in tree.getroot().iter("message"):
        source = message.find("source").text or ""
        translation = message.find("translation")
        if source in texts:
            translation.text = texts[source]
            translation.attrib.pop("type", None)
        else:
            missing.add(source)
    ET.indent(tree, space="    ")
    with open(ts_path, "wb") as out:
        out.write(b'<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n')
        tree.write(out, encoding="utf-8", xml_declaration=False)
        out.write(b"\n")
    for source in sorted(missing):
        print("untranslated:", repr(source))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])

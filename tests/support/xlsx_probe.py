#!/usr/bin/python3
"""An independent reader and writer of .xlsx files for the tests (openpyxl).

  xlsx_probe.py dump FILE     prints {"sheets": [{"name": ..., "cells": {"A1": [type, text]},
                              "cached": {"C1": text}}], "names": {name: value}, "properties": {name: text},
                              "selected": [sheet names], "active": sheet name, "entries": [zip entry names],
                              "sheetIds": [numbers], "pids": [numbers]}
  xlsx_probe.py sample FILE   writes a workbook as another program would
  xlsx_probe.py foreign FILE  writes a workbook with a date, numbers, a formula with its cached
                              value, a style, a column width, a chart and a defined name
  xlsx_probe.py parts FILE    prints {part name: sha256 of its bytes}
  xlsx_probe.py variant KIND SOURCE FILE
                              writes SOURCE again with the parts that list its sheets and parts
                              written another way (KIND: see VARIANTS and variant())
  xlsx_probe.py pack FILE     writes the zip entries [[name, text], ...] read as JSON from the
                              standard input, in that order (names may repeat)
  xlsx_probe.py serve         runs the commands above one after the other, each asked as one JSON
                              line {"args": [...], "input": text} on the standard input and answered
                              as one JSON line {"ok": bool, "out": text, "error": text}: a test
                              pays Python's and openpyxl's start once, not at every probe
"""
import io
import datetime
import hashlib
import json
import re
import shutil
import sys
import tempfile
import zipfile
from xml.etree import ElementTree

import openpyxl


CUSTOM_NS = "http://schemas.openxmlformats.org/officeDocument/2006/custom-properties"
MAIN_NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
TRANSITIONAL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
STRICT = "http://purl.oclc.org/ooxml/officeDocument/relationships/"
VARIANT_NS = "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes"


def dump(path):
    book = openpyxl.load_workbook(path)
    values = openpyxl.load_workbook(path, data_only=True)
    sheets = []
    for ws in book.worksheets:
        cells = {}
        cached = {}
        for row in ws.iter_rows():
            for cell in row:
                if cell.value is not None:
                    cells[cell.coordinate] = [cell.data_type, str(cell.value)]
                if cell.data_type == "f":
                    cached[cell.coordinate] = str(values[ws.title][cell.coordinate].value)
        sheets.append({"name": ws.title, "cells": cells, "cached": cached})
    names = {name.name: name.attr_text for name in book.defined_names.definedName}
    properties = {}
    pids = []
    with zipfile.ZipFile(path) as package:
        entries = package.namelist()
        custom = custom_part(package)
        if custom:
            # By the namespaces, whatever prefixes the file uses.
            root = ElementTree.fromstring(package.read(custom))
            for prop in root.findall("{%s}property" % CUSTOM_NS):
                pids.append(int(prop.get("pid")))
                value = prop.find("{%s}lpwstr" % VARIANT_NS)
                if value is not None:
                    properties[prop.get("name")] = value.text or ""
        workbook = ElementTree.fromstring(package.read("xl/workbook.xml"))
        sheet_ids = [int(sheet.get("sheetId")) for sheet in workbook.iter("{%s}sheet" % MAIN_NS)]
    json.dump({"sheets": sheets, "names": names, "properties": properties,
               "selected": [ws.title for ws in book.worksheets if ws.sheet_view.tabSelected],
               "active": book.active.title if book.active is not None else "",
               "entries": entries, "sheetIds": sheet_ids, "pids": pids}, sys.stdout)


def custom_part(package):
    """The custom properties part: the one a relation of either type names, else the part
    docProps/custom.xml in any case."""
    names = {name.lower(): name for name in package.namelist()}
    rels = ElementTree.fromstring(package.read("_rels/.rels"))
    for rel in rels.iter("{http://schemas.openxmlformats.org/package/2006/relationships}Relationship"):
        if rel.get("Type") in (CUSTOM_TYPE, STRICT + "customProperties"):
            target = rel.get("Target").lstrip("/").lower()
            if target in names:
                return names[target]
    return names.get("docprops/custom.xml")


def pack(path):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as dst:
        for name, text in json.load(sys.stdin):
            dst.writestr(name, text.encode("utf-8"))


def parts(path):
    with zipfile.ZipFile(path) as package:
        package.testzip()
        json.dump({name: hashlib.sha256(package.read(name)).hexdigest() for name in package.namelist()},
                  sys.stdout)


def foreign(path):
    """Sheet "Site": A1 the date 2024-03-01, B1 242, C1 =B1*2 with its cached
    value 484, A2 "bold" in bold, column B 30 wide, a bar chart of B1:C1;
    the defined name "Total" for Site!$C$1; sheet "Notes" A1 "keep"; sheet
    "Zone" A1 "old zone" and Z500 "stale"; a calculation chain."""
    from openpyxl.chart import BarChart, Reference
    from openpyxl.styles import Font
    from openpyxl.workbook.defined_name import DefinedName
    book = openpyxl.Workbook()
    site = book.active
    site.title = "Site"
    site["A1"] = datetime.date(2024, 3, 1)
    site["B1"] = 242
    site["C1"] = "=B1*2"
    site["A2"] = "bold"
    site["A2"].font = Font(bold=True)
    site.column_dimensions["B"].width = 30
    chart = BarChart()
    chart.add_data(Reference(site, min_col=2, max_col=3, min_row=1, max_row=1), from_rows=True)
    site.add_chart(chart, "E5")
    book.defined_names.append(DefinedName("Total", attr_text="Site!$C$1"))
    book.create_sheet("Notes")["A1"] = "keep"
    zone = book.create_sheet("Zone")
    zone["A1"] = "old zone"
    zone["Z500"] = "stale"
    book.save(path)
    with zipfile.ZipFile(path) as src:
        names = src.namelist()
        files = {name: src.read(name) for name in names}
    # A spreadsheet program stores a formula with the value it last computed.
    sheet = "xl/worksheets/sheet1.xml"
    files[sheet] = re.sub(rb'<f>B1\*2</f><v\s*/?>(</v>)?', b'<f>B1*2</f><v>484</v>', files[sheet])
    # ... and the chain of its formula cells.
    names.append("xl/calcChain.xml")
    files["xl/calcChain.xml"] = (b'<calcChain xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
                                 b'<c r="C1" i="1"/></calcChain>')
    files["xl/_rels/workbook.xml.rels"] = files["xl/_rels/workbook.xml.rels"].replace(
        b"</Relationships>",
        b'<Relationship Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain" '
        b'Target="calcChain.xml" Id="rIdCalc"/></Relationships>')
    files["[Content_Types].xml"] = files["[Content_Types].xml"].replace(
        b"</Types>",
        b'<Override PartName="/xl/calcChain.xml" '
        b'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml"/></Types>')
    with tempfile.NamedTemporaryFile(suffix=".xlsx", delete=False) as tmp:
        with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED) as dst:
            for name in names:
                dst.writestr(name, files[name])
    shutil.move(tmp.name, path)


SHARED_TYPE = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings"
SHARED_CONTENT = "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"
RICH_RUNS = ('<si><r><rPr><b/></rPr><t xml:space="preserve">Rich </t></r>'
             '<r><t>text</t></r><rPh sb="0" eb="4"><t>ignored</t></rPh></si>')


def share_strings(files):
    """Moves the inline strings of the sheets (but "plain") into a shared string
    table, "Rich text" as formatted runs followed by a phonetic run, as a
    spreadsheet program stores them."""
    table = []

    def to_shared(match):
        text = match.group(2)
        if text == "plain":
            return match.group(0)
        table.append(RICH_RUNS if text == "Rich text" else "<si><t>%s</t></si>" % text)
        return '<c r="%s" t="s"><v>%d</v></c>' % (match.group(1), len(table) - 1)

    pattern = re.compile(r'<c r="([A-Z]+[0-9]+)" t="inlineStr"><is><t>([^<]*)</t></is></c>')
    for name in list(files):
        if name.startswith("xl/worksheets/"):
            files[name] = pattern.sub(to_shared, files[name].decode("utf-8")).encode("utf-8")
    files["xl/sharedStrings.xml"] = (
        '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="%d" uniqueCount="%d">%s</sst>'
        % (len(table), len(table), "".join(table))).encode("utf-8")
    rels = files["xl/_rels/workbook.xml.rels"].decode("utf-8")
    files["xl/_rels/workbook.xml.rels"] = rels.replace(
        "</Relationships>",
        '<Relationship Type="%s" Target="sharedStrings.xml" Id="rIdShared"/></Relationships>' % SHARED_TYPE
    ).encode("utf-8")
    types = files["[Content_Types].xml"].decode("utf-8")
    files["[Content_Types].xml"] = types.replace(
        "</Types>", '<Override PartName="/xl/sharedStrings.xml" ContentType="%s"/></Types>' % SHARED_CONTENT
    ).encode("utf-8")


def sample(path):
    book = openpyxl.Workbook()
    first = book.active
    first.title = "Devices"
    first["A1"] = "Rich text"
    first["B1"] = 42
    first["C1"] = 3.5
    first["D1"] = True
    first["A3"] = "plain"
    first["C3"] = -7
    second = book.create_sheet("Second")
    second["B2"] = "two"
    book.create_sheet("Third")
    book.save(path)
    with zipfile.ZipFile(path) as src:
        names = src.namelist()
        files = {name: src.read(name) for name in names}
    share_strings(files)
    with tempfile.NamedTemporaryFile(suffix=".xlsx", delete=False) as tmp:
        with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED) as dst:
            for name in names + ["xl/sharedStrings.xml"]:
                dst.writestr(name, files[name])
    shutil.move(tmp.name, path)


# The parts that list the sheets and parts of a workbook: the ones the program edits.
LISTS = ("[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels", "docProps/custom.xml")
DECLARATION = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
TAG = re.compile(r'<(/?)([A-Za-z_][\w.-]*)(?=[\s/>])')
ATTRIBUTES = re.compile(r'<([A-Za-z_][\w.:-]*)((?:\s+[\w.:-]+="[^"]*")+)\s*(/?)>')


def without_declaration(text):
    return re.sub(r'^\s*<\?xml[^>]*\?>\s*', '', text)


def prefixed(text):
    """Every element of the default namespace under the prefix "x"."""
    text = TAG.sub(lambda m: "<%sx:%s" % (m.group(1), m.group(2)), text)
    return text.replace(' xmlns="', ' xmlns:x="')


def quoted_reversed(text):
    """Attributes in single quotes, in the reverse order."""
    def turn(match):
        pairs = re.findall(r'([\w.:-]+)="([^"]*)"', match.group(2))
        return "<%s %s%s>" % (match.group(1), " ".join("%s='%s'" % pair for pair in reversed(pairs)),
                              match.group(3))
    return ATTRIBUTES.sub(turn, text)


def commented(text):
    """A comment and an instruction that hold tags, before the end tag of the root."""
    end = text.rindex("</")
    return text[:end] + '<!-- </Types></Relationships> <sheet/> --><?qov a="<b>"?>' + text[end:]


VARIANTS = {
    # A line break between every two tags and after the root, as LibreOffice ends its lists.
    "line breaks": lambda t: DECLARATION + "\n" + without_declaration(t).replace("><", ">\n<") + "\n",
    # Spaces and tabs between tags, inside end tags and before "/>"; no line end at all.
    "spaces": lambda t: re.sub(r"</([^>]+)>", r"</\1  >",
                               without_declaration(t).replace("><", ">\t  <").replace("/>", "  />")),
    "prefixed namespace": lambda t: DECLARATION + prefixed(without_declaration(t)),
    "CRLF line ends": lambda t: DECLARATION + "\r\n" + without_declaration(t).replace("><", ">\r\n  <") + "\r\n",
    "single quotes, attributes reversed, byte order mark":
        lambda t: "\ufeff<?xml version='1.0' encoding='UTF-8'?>" + quoted_reversed(without_declaration(t)),
    "comments holding tags": lambda t: DECLARATION + commented(without_declaration(t)),
    "UTF-16": lambda t: '<?xml version="1.0" encoding="UTF-16" standalone="yes"?>\r\n' + without_declaration(t),
}
CUSTOM_CONTENT = "application/vnd.openxmlformats-officedocument.custom-properties+xml"
CUSTOM_TYPE = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/custom-properties"


def add_text(files, name, end, markup):
    files[name] = files[name].replace(end.encode(), (markup + end).encode(), 1)


def add_custom(names, files, name, relation_type=None, override=None, pid=2):
    """A custom properties part holding another program's property "Checked by"."""
    names.append(name)
    files[name] = ('<Properties xmlns="%s" xmlns:vt="%s"><property fmtid="{D5CDD505-2E9C-101B-9397-08002B2CF9AE}" '
                   'pid="%d" name="Checked by"><vt:lpwstr>QA</vt:lpwstr></property></Properties>'
                   % (CUSTOM_NS, VARIANT_NS, pid)).encode()
    if relation_type:
        add_text(files, "_rels/.rels", "</Relationships>",
                 '<Relationship Id="rIdCustom" Type="%s" Target="%s"/>' % (relation_type, name))
    if override:
        add_text(files, "[Content_Types].xml", "</Types>",
                 '<Override PartName="%s" ContentType="%s"/>' % (override, CUSTOM_CONTENT))


def strict_types(text):
    """Every relation type of the office document in its Strict form."""
    names = {"custom-properties": "customProperties", "extended-properties": "extendedProperties"}
    return re.sub(r'Type="%s([\w-]+)"' % re.escape(TRANSITIONAL),
                  lambda m: 'Type="%s%s"' % (STRICT, names.get(m.group(1), m.group(1))), text)


def variant(kind, source, path):
    with zipfile.ZipFile(source) as src:
        names = src.namelist()
        files = {name: src.read(name) for name in names}
    if kind == "Strict relation types":
        add_custom(names, files, "docProps/custom.xml", CUSTOM_TYPE, "/docProps/custom.xml")
        for name in names:
            if name.endswith(".rels"):
                files[name] = strict_types(files[name].decode("utf-8")).encode("utf-8")
    elif kind == "custom properties no relation names":
        add_custom(names, files, "docProps/custom.xml", override="/docProps/custom.xml")
    elif kind == "part names differing in case":
        # The properties part, no relation naming it, and the content types name parts in other cases.
        add_custom(names, files, "docProps/Custom.xml", override="/DOCPROPS/CUSTOM.XML")
        types = files["[Content_Types].xml"].decode("utf-8")
        files["[Content_Types].xml"] = types.replace('"/xl/worksheets/sheet3.xml"', '"/XL/Worksheets/Sheet3.XML"').encode()
        files["xl/_rels/workbook.xml.rels"] = files["xl/_rels/workbook.xml.rels"].replace(
            b'Target="calcChain.xml"', b'Target="CalcChain.XML"')
    elif kind == "two selected sheets":
        # Site and Notes selected as a group, Notes the active sheet.
        for name in ("xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"):
            files[name] = re.sub(rb'<sheetView ', b'<sheetView tabSelected="1" ', files[name], count=1)
        files["xl/workbook.xml"] = files["xl/workbook.xml"].replace(b'activeTab="0"', b'activeTab="1"')
    elif kind == "ids at 2147483647":
        files["xl/workbook.xml"] = files["xl/workbook.xml"].replace(b'sheetId="3"', b'sheetId="2147483647"')
        add_custom(names, files, "docProps/custom.xml", CUSTOM_TYPE, "/docProps/custom.xml", pid=2147483647)
    elif kind == "empty custom properties":
        # A custom properties part with nothing in it, written as an empty element.
        names.append("docProps/custom.xml")
        files["docProps/custom.xml"] = ('<Properties xmlns="%s" xmlns:vt="%s"/>' % (CUSTOM_NS, VARIANT_NS)).encode()
        files["_rels/.rels"] = files["_rels/.rels"].replace(
            b"</Relationships>",
            b'<Relationship Id="rIdCustom" Type="%s" Target="docProps/custom.xml"/></Relationships>'
            % CUSTOM_TYPE.encode())
        files["[Content_Types].xml"] = files["[Content_Types].xml"].replace(
            b"</Types>", b'<Override PartName="/docProps/custom.xml" ContentType="%s"/></Types>' % CUSTOM_CONTENT.encode())
    else:
        for name in LISTS:
            if name in files:
                files[name] = VARIANTS[kind](files[name].decode("utf-8-sig")).encode(
                    "utf-16" if kind == "UTF-16" else "utf-8")
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as dst:
        for name in names:
            dst.writestr(name, files[name])


def run(args):
    if args[0] == "variant":
        variant(args[1], args[2], args[3])
    else:
        {"dump": dump, "sample": sample, "foreign": foreign, "parts": parts, "pack": pack}[args[0]](args[1])


def serve():
    answers = sys.stdout
    for line in sys.stdin:
        ask = json.loads(line)
        out = io.StringIO()
        sys.stdin, sys.stdout = io.StringIO(ask.get("input", "")), out
        try:
            run(ask["args"])
            answer = {"ok": True, "out": out.getvalue(), "error": ""}
        except Exception as error:  # the test reads the reason; the probe goes on
            answer = {"ok": False, "out": out.getvalue(), "error": "%s: %s" % (type(error).__name__, error)}
        finally:
            sys.stdin, sys.stdout = sys.__stdin__, answers
        answers.write(json.dumps(answer) + "\n")
        answers.flush()


if __name__ == "__main__":
    if sys.argv[1] == "serve":
        serve()
    else:
        run(sys.argv[1:])

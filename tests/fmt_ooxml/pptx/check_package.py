#!/usr/bin/python3
"""Independent checks of a written .pptx package.

    check_package.py PACKAGE SCHEMA_DIR

Every part must pass `xmllint --noout`; every part has a content type; every internal relationship
points to an existing part; every non-empty r:id / r:embed of a part is declared in its
relationships; p:cNvPr ids are unique per slide and animation targets name one of them; p:sldId
ids are unique and at least 256. Then each part, after markup-compatibility preprocessing
(attributes of the namespaces its mc:Ignorable lists, and mc:Ignorable itself, removed), must pass
`xmllint --schema` against the schema for its root element. Problems go to stdout, one a line;
the exit status is 1 when there is any.
"""
import os
import posixpath
import subprocess
import sys
import tempfile
import zipfile

from lxml import etree

NS_P = "http://schemas.openxmlformats.org/presentationml/2006/main"
NS_A = "http://schemas.openxmlformats.org/drawingml/2006/main"
NS_R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
NS_MC = "http://schemas.openxmlformats.org/markup-compatibility/2006"
NS_RELS = "http://schemas.openxmlformats.org/package/2006/relationships"
NS_CT = "http://schemas.openxmlformats.org/package/2006/content-types"
NS_CP = "http://schemas.openxmlformats.org/package/2006/metadata/core-properties"

SCHEMA_OF_ROOT = {
    NS_P: "pml.xsd",
    NS_A: "dml.xsd",
    NS_RELS: "opc-relationships.xsd",
    NS_CT: "opc-contentTypes.xsd",
    NS_CP: "opc-coreProperties.xsd",
    "http://schemas.openxmlformats.org/drawingml/2006/chart": "chart.xsd",
}

problems = []


def problem(text):
    problems.append(text)


def rels_source(rels_name):
    folder, name = posixpath.split(rels_name)
    base = posixpath.dirname(folder)  # drop "_rels"
    return posixpath.join(base, name[: -len(".rels")]) if base else name[: -len(".rels")]


def resolve(source, target):
    if target.startswith("/"):
        return target[1:]
    return posixpath.normpath(posixpath.join(posixpath.dirname(source), target))


def mc_preprocess(root):
    """Drops what a consumer drops for namespaces it does not understand (the markup-compatibility rules of ECMA-376)."""
    for element in root.iter(etree.Element):
        ignorable = element.get("{%s}Ignorable" % NS_MC)
        if ignorable is None:
            continue
        uris = {element.nsmap.get(prefix) for prefix in ignorable.split()}
        uris.discard(None)
        for node in element.iter(etree.Element):
            for name in list(node.attrib):
                if name.startswith("{") and name[1:].split("}")[0] in uris:
                    del node.attrib[name]
        del element.attrib["{%s}Ignorable" % NS_MC]
    for element in root.iter(etree.Element):
        for name in list(element.attrib):
            if name.startswith("{%s}" % NS_MC):
                problem("markup-compatibility attribute left: " + name)


def xmllint_failures(options, paths):
    """The paths xmllint rejects, each with its stderr. One run takes every path; only when it
    fails is each path run alone, so that every message belongs to one part."""
    if not paths:
        return {}
    if subprocess.run(["xmllint", "--noout"] + options + paths, capture_output=True).returncode == 0:
        return {}
    failures = {}
    for path in paths:
        run = subprocess.run(["xmllint", "--noout"] + options + [path], capture_output=True, text=True)
        if run.returncode != 0:
            failures[path] = run.stderr
    return failures


def main():
    package, schema_dir = sys.argv[1], sys.argv[2]
    with zipfile.ZipFile(package) as z:
        names = [n for n in z.namelist() if not n.endswith("/")]
        data = {n: z.read(n) for n in names}
    with tempfile.TemporaryDirectory(prefix="kstv-pptx-check-") as work:
        check(names, data, schema_dir, work)
    for text in problems:
        print(text)
    return 1 if problems else 0


def check(names, data, schema_dir, work):
    docs = {}
    written = {}
    for i, name in enumerate(names):
        if name.endswith(".xml") or name.endswith(".rels"):
            path = os.path.join(work, "part%d.xml" % i)
            with open(path, "wb") as f:
                f.write(data[name])
            written[name] = path
    ill_formed = xmllint_failures([], list(written.values()))
    for name, path in written.items():
        if path in ill_formed:
            problem("%s: not well-formed: %s" % (name, ill_formed[path].strip().splitlines()[:1]))
            continue
        docs[name] = etree.fromstring(data[name])

    # Content types.
    types = docs.get("[Content_Types].xml")
    if types is None:
        problem("no [Content_Types].xml")
    else:
        defaults = {d.get("Extension").lower() for d in types.findall("{%s}Default" % NS_CT)}
        overrides = {o.get("PartName").lower() for o in types.findall("{%s}Override" % NS_CT)}
        for name in names:
            if name == "[Content_Types].xml":
                continue
            ext = name.rsplit(".", 1)[-1].lower() if "." in name else ""
            if ("/" + name).lower() not in overrides and ext not in defaults:
                problem("%s: no content type" % name)
        for o in overrides:
            if not any(("/" + n).lower() == o for n in names):
                problem("override for missing part %s" % o)

    # Relationships.
    declared = {}
    for name, doc in docs.items():
        if not name.endswith(".rels"):
            continue
        source = rels_source(name)
        ids = declared.setdefault(source, set())
        for rel in doc.findall("{%s}Relationship" % NS_RELS):
            ids.add(rel.get("Id"))
            if rel.get("TargetMode") == "External":
                continue
            target = resolve(source, rel.get("Target"))
            if target not in data:
                problem("%s: %s points to missing part %s" % (name, rel.get("Id"), target))
    for name, doc in docs.items():
        if name.endswith(".rels"):
            continue
        for element in doc.iter(etree.Element):
            for attr in ("id", "embed", "link"):
                value = element.get("{%s}%s" % (NS_R, attr))
                if value and value not in declared.get(name, set()):
                    problem("%s: r:%s %s is not declared" % (name, attr, value))

    # Element ids and slide ids.
    for name, doc in docs.items():
        if not name.startswith("ppt/slides/") or not name.endswith(".xml"):
            continue
        ids = [e.get("id") for e in doc.iter("{%s}cNvPr" % NS_P)]
        if len(ids) != len(set(ids)):
            problem("%s: duplicate p:cNvPr ids %s" % (name, ids))
        for target in doc.iter("{%s}spTgt" % NS_P):
            if target.get("spid") not in ids:
                problem("%s: animation target %s is no element" % (name, target.get("spid")))
    presentation = docs.get("ppt/presentation.xml")
    if presentation is not None:
        slide_ids = [int(e.get("id")) for e in presentation.iter("{%s}sldId" % NS_P)]
        if len(slide_ids) != len(set(slide_ids)) or any(i < 256 for i in slide_ids):
            problem("bad p:sldId ids %s" % slide_ids)

    # Schemas, after markup-compatibility preprocessing; one xmllint run for the parts of each.
    by_schema = {}
    for i, (name, doc) in enumerate(sorted(docs.items())):
        schema = SCHEMA_OF_ROOT.get(etree.QName(doc).namespace)
        if schema is None:
            problem("%s: no schema for root %s" % (name, doc.tag))
            continue
        mc_preprocess(doc)
        path = os.path.join(work, "mc%d.xml" % i)
        with open(path, "wb") as f:
            f.write(etree.tostring(doc, xml_declaration=True, encoding="UTF-8"))
        by_schema.setdefault(schema, []).append((name, path))
    for schema, parts in sorted(by_schema.items()):
        invalid = xmllint_failures(["--schema", os.path.join(schema_dir, schema)], [path for _, path in parts])
        for name, path in parts:
            if path not in invalid:
                continue
            for line in invalid[path].strip().splitlines()[:5]:
                if not line.endswith("validates") and "fails to validate" not in line:
                    problem("%s: %s" % (name, line.replace(path, name)))
            if not any(p.startswith(name + ":") for p in problems):
                problem("%s: fails to validate" % name)


if __name__ == "__main__":
    sys.exit(main())

# Compares a workbook that make_roundtrip_book.py wrote with the one Calc saved from it, item by
# item, through openpyxl and the zip reader; prints one line per item: "<item> ok" or
# "<item> MISMATCH <original> <saved>".
# Usage: check_roundtrip_book.py ORIGINAL SAVED [skip-item ...]
import hashlib
import sys
import zipfile

import openpyxl


def media(path):
    with zipfile.ZipFile(path) as z:
        return sorted(hashlib.sha256(z.read(n)).hexdigest() for n in z.namelist() if n.startswith("xl/media/"))


def anchor(obj):
    a = obj.anchor
    return (a._from.col, a._from.row) if hasattr(a, "_from") else None


def series(chart):
    out = []
    for s in chart.series:
        cat = s.cat.numRef or s.cat.strRef if s.cat else None
        out.append((s.val.numRef.f, cat.f if cat else None))
    return out


def items(path, values):
    wb = openpyxl.load_workbook(path)
    s, f = wb["S"], wb["F"]
    v = values["F"]
    dv = sorted((str(d.sqref), d.type, d.operator, d.formula1, d.formula2, d.error, d.prompt)
                for d in s.data_validations.dataValidation)
    cf = sorted((str(rng.sqref), r.type, r.operator, tuple(r.formula or ()))
                for rng in s.conditional_formatting for r in rng.rules)
    return {
        "note": (s["A1"].comment.text if s["A1"].comment else None),
        "validation": dv,
        "conditional formats": cf,
        "hidden row 4": bool(s.row_dimensions[4].hidden),
        "hidden column D": bool(s.column_dimensions["D"].hidden),
        "hyperlink": s["E1"].hyperlink.target if s["E1"].hyperlink else None,
        "pictures": sorted(anchor(i) for i in s._images),
        "picture bytes": media(path),
        "charts": sorted((type(c).__name__, anchor(c), series(c)) for c in s._charts),
        "number formats": [f.cell(r, 1).number_format for r in range(1, 11)],
        "default font": (wb._fonts[0].name, float(wb._fonts[0].sz)),
        "wrap": bool(f["C1"].alignment.wrap_text),
        "values": [[s.cell(r, c).value for c in (1, 2)] for r in range(1, 7)],
        "formulas": [f["D1"].value, f["D2"].value, f["D3"].value],
        "logical constant": f["D4"].value,
        "cached results": [v["D1"].value, v["D2"].value, v["D3"].value],
    }


def main():
    original, saved, skip = sys.argv[1], sys.argv[2], set(sys.argv[3:])
    want = items(original, {"F": openpyxl.load_workbook(original, data_only=True)["F"]})
    got = items(saved, {"F": openpyxl.load_workbook(saved, data_only=True)["F"]})
    # openpyxl stores no cached results; these are what the formulas give.
    want["cached results"] = ["yes", "#DIV/0!", True]
    for name in want:
        if name in skip:
            continue
        if want[name] == got[name]:
            print(name, "ok")
        else:
            print(name, "MISMATCH", repr(want[name]), repr(got[name]))


main()

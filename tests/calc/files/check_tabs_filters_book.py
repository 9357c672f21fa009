# Reads a workbook's tab colours, AutoFilters, hidden rows (1 to 12) and filter range names with
# openpyxl and the zip reader. Given two workbooks, compares them item by item, one line each:
# "<item> ok" or "<item> MISMATCH <original> <saved>" (a theme colour counts as the colour the
# workbook's theme part gives it). Given one, prints "<item>: <value>" lines.
# Usage: check_tabs_filters_book.py ORIGINAL SAVED | check_tabs_filters_book.py WORKBOOK
import re
import sys
import zipfile

import openpyxl


SCHEME = ["lt1", "dk1", "lt2", "dk2", "accent1", "accent2", "accent3", "accent4", "accent5", "accent6", "hlink",
          "folHlink"]


def theme_rgb(path, index):
    with zipfile.ZipFile(path) as z:
        theme = z.read("xl/theme/theme1.xml").decode()
    m = re.search(r"<a:%s>\s*<a:(?:srgbClr val|sysClr [^>]*lastClr)=\"([0-9A-Fa-f]{6})\"" % SCHEME[index], theme)
    return m.group(1).upper() if m else None


def tab(path, ws):
    c = ws.sheet_properties.tabColor
    if c is None:
        return None
    if c.type == "theme" and not c.tint:
        return theme_rgb(path, c.theme)
    return c.rgb[-6:] if c.type == "rgb" else (c.type, c.value)


def filter_columns(auto_filter):
    """The filter's columns, sorted: [colId, kind, ...] as the lines print them."""
    out = []
    for fc in auto_filter.filterColumn:
        item = [fc.colId]
        if fc.filters is not None:
            item += ["values", sorted(fc.filters.filter), bool(fc.filters.blank)]
        if fc.customFilters is not None:
            item += ["custom", bool(fc.customFilters._and),
                     [(c.operator or "equal", c.val) for c in fc.customFilters.customFilter]]
        if fc.dynamicFilter is not None:
            item += ["dynamic", fc.dynamicFilter.type]
        out.append(item)
    return sorted(out)


def filter_names(path):
    with zipfile.ZipFile(path) as z:
        return z.read("xl/workbook.xml").decode().count("_xlnm._FilterDatabase")


def items(path):
    wb = openpyxl.load_workbook(path)
    out = {}
    for ws in wb.worksheets:
        out[ws.title + " tab colour"] = tab(path, ws)
        out[ws.title + " filter range"] = ws.auto_filter.ref
        out[ws.title + " filter columns"] = filter_columns(ws.auto_filter)
        out[ws.title + " hidden rows"] = [r for r in range(1, 13) if ws.row_dimensions[r].hidden]
    out["filter range names"] = filter_names(path)
    return out


def main():
    if len(sys.argv) == 2:
        for name, value in sorted(items(sys.argv[1]).items()):
            print(name + ":", repr(value))
        return
    original, saved = sys.argv[1], sys.argv[2]
    want = items(original)
    got = items(saved)
    for name in sorted(set(want) | set(got)):
        if want.get(name) == got.get(name):
            print(name, "ok")
        else:
            print(name, "MISMATCH", repr(want.get(name)), repr(got.get(name)))


if __name__ == "__main__":
    main()

// The three sample ribbons: spreadsheet, word processor, presentation program.
#include "ribbon/samples.hpp"

#include <string>
#include <vector>

namespace kestova::ui::internal {

namespace {

// Adds to tab 1 as the ribbon calls do, group by group.
class SampleBuilder {
public:
    // The builder holds a reference to the ribbon, so it must not outlive it; the sample functions
    // below keep it as a local for one run. Each chained call returns the same builder, which
    // makes the order of the calls the order in which groups and items are added.
    explicit SampleBuilder(Ribbon& r) : r_(r) {}
    SampleBuilder& group(const char* caption) {
        // The index that add_group answers is remembered as the target of the items and the
        // launcher that follow. Opening another group moves the target on, and there is no way
        // back to an earlier one.
        group_ = r_.add_group(1, caption);
        return *this;
    }
    SampleBuilder& big(const char* command, uint16_t icon, const char* label, int32_t width, bool dropdown) {
        RibbonItem item;
        // The kind has to be set here, because a fresh RibbonItem is what small() uses unchanged
        // for an icon button. No row is given, so the item keeps the default one.
        item.kind = RibbonItemKind::big_button;
        item.command = command;
        item.icon = icon;
        item.label = label;
        item.width = width;
        item.dropdown = dropdown ? 1 : 0;
        return add(item);
    }
    // A small icon button: command (icon, row, drop-down).
    SampleBuilder& small(const char* command, uint16_t icon, int32_t row, bool dropdown) {
        // Kind, label, text and width are left at the defaults of RibbonItem, so a change of those
        // defaults alters every small button of the samples.
        RibbonItem item;
        item.command = command;
        item.icon = icon;
        item.row = row;
        item.dropdown = dropdown ? 1 : 0;
        return add(item);
    }
    SampleBuilder& combo(const char* command, const char* text, int32_t width, int32_t row) {
        RibbonItem item;
        item.kind = RibbonItemKind::combo;
        item.command = command;
        item.text = text;
        item.width = width;
        item.row = row;
        // A combo is marked as a drop-down in all cases, so unlike big() and small() it takes no
        // parameter for it.
        item.dropdown = 1;
        return add(item);
    }
    SampleBuilder& style(const char* command, const char* label, int32_t width) {
        RibbonItem item;
        // Only command, label and width are set besides the kind; a style box gets no icon, row or
        // drop-down here.
        item.kind = RibbonItemKind::style_box;
        item.command = command;
        item.label = label;
        item.width = width;
        return add(item);
    }
    SampleBuilder& launcher(const char* command) {
        // Acts on the group opened last, so it belongs in the chain after group() and before the
        // next one.
        r_.set_group_launcher(1, group_, command);
        return *this;
    }

private:
    // The common end of the item calls. It needs a group opened first: before that group_ is still
    // -1, and that value would go to add_item as the group index.
    SampleBuilder& add(const RibbonItem& item) {
        r_.add_item(1, group_, item);
        return *this;
    }
    Ribbon& r_;
    int32_t group_ = -1;
};

void word_processor(Ribbon& r) {
    // The tabs come first because the builder addresses tab 1 in each call; the second argument
    // makes that same tab the active one.
    r.set_tabs({"Archivo", "Inicio", "Insertar", "Diseno", "Disposicion", "Referencias", "Revisar", "Vista"}, 1);
    SampleBuilder b(r);
    b.group("Portapapeles")
        .big("edit.paste", 1, "Pegar", 54, true)
        .small("edit.cut", 2, 0, false)
        .small("edit.copy", 3, 1, false)
        .small("edit.brush", 4, 1, false)
        .launcher("clip.dialog");
    // Fifteen items: two combos and four buttons in row 0, nine buttons in row 1. Within a row the
    // order of the calls is the order of adding.
    b.group("Fuente")
        .combo("font.family", "Aptos", 96, 0)
        .combo("font.size", "12", 34, 0)
        .small("font.bigger", 35, 0, false)
        .small("font.smaller", 36, 0, false)
        .small("font.case", 11, 0, true)
        .small("font.clear", 12, 0, false)
        .small("font.bold", 5, 1, false)
        .small("font.italic", 6, 1, false)
        .small("font.under", 7, 1, true)
        .small("font.strike", 8, 1, false)
        .small("font.sub", 9, 1, false)
        .small("font.super", 10, 1, false)
        .small("font.texteffects", 15, 1, true)
        .small("font.highlight", 14, 1, true)
        .small("font.color", 13, 1, true)
        .launcher("font.dialog");
    // Fourteen small buttons, seven in each row, with row 0 completed before row 1 begins.
    b.group("Parrafo")
        .small("par.bullets", 16, 0, true)
        .small("par.number", 17, 0, true)
        .small("par.multi", 18, 0, true)
        .small("par.indentdec", 19, 0, false)
        .small("par.indentinc", 20, 0, false)
        .small("par.sort", 21, 0, false)
        .small("par.marks", 22, 0, false)
        .small("par.left", 23, 1, false)
        .small("par.center", 24, 1, false)
        .small("par.right", 25, 1, false)
        .small("par.justify", 26, 1, false)
        .small("par.linespace", 27, 1, true)
        .small("par.shading", 28, 1, true)
        .small("par.borders", 29, 1, true)
        .launcher("par.dialog");
    // Four boxes of width 86 ask for 344 in total, before any spacing.
    b.group("Estilos")
        .style("style.normal", "Normal", 86)
        .style("style.nospacing", "Sin espaciado", 86)
        .style("style.h1", "Titulo 1", 86)
        .style("style.h2", "Titulo 2", 86)
        .launcher("style.pane");
    // Icons are not unique to a command: find and replace share icon 30, and select takes icon 22,
    // which the paragraph marks button also uses. Commands must therefore be told apart by their
    // names.
    b.group("Edicion")
        .small("edit.find", 30, 0, true)
        .small("edit.replace", 30, 1, false)
        .small("edit.select", 22, 1, true);
}

void presentation(Ribbon& r) {
    r.set_tabs({"Archivo", "Inicio", "Insertar", "Diseno", "Transiciones", "Presentacion", "Vista", "Asistente"}, 1);
    SampleBuilder b(r);
    b.group("Portapapeles")
        .small("edit.paste", 1, 0, true)
        .small("edit.cut", 2, 0, false)
        .small("edit.copy", 3, 1, false)
        .small("edit.brush", 4, 1, false);
    // The duplicate and delete buttons reuse icons 3 and 2, the ones of copy and cut in the group
    // before.
    b.group("Diapositivas")
        .big("slide.new", 42, "Nueva diapositiva", 96, true)
        .small("slide.layout", 51, 0, true)
        .small("slide.duplicate", 3, 0, false)
        .small("slide.delete", 2, 1, false);
    b.group("Fuente")
        .combo("font.family", "Calibri", 96, 0)
        .combo("font.size", "18", 34, 0)
        .small("font.grow", 35, 0, false)
        .small("font.shrink", 36, 0, false)
        .small("font.changecase", 11, 0, true)
        .small("font.clearformat", 12, 0, false)
        .small("font.bold", 5, 1, false)
        .small("font.italic", 6, 1, false)
        .small("font.under", 7, 1, false)
        .small("font.strike", 8, 1, false)
        .small("font.highlight", 14, 1, true)
        .small("font.color", 13, 1, true);
    b.group("Parrafo")
        .small("para.bullets", 16, 0, true)
        .small("para.numbers", 17, 0, true)
        .small("para.indentdec", 19, 0, false)
        .small("para.indentinc", 20, 0, false)
        .small("para.linespacing", 27, 0, true)
        .small("al.left", 23, 1, false)
        .small("al.center", 24, 1, false)
        .small("al.right", 25, 1, false)
        .small("para.justify", 26, 1, false);
    b.group("Dibujo").small("draw.shapes", 39, 0, true).small("draw.textbox", 44, 1, false);
    b.group("Edicion")
        .small("edit.find", 30, 0, false)
        .small("edit.replace", 30, 1, false)
        .small("edit.selectall", 22, 1, false);
}

// The only variant with English captions. Unlike the word processor, it sets no group launchers.
void spreadsheet(Ribbon& r) {
    r.set_tabs({"File", "Home", "Insert", "Page Layout", "Formulas", "Data", "View"}, 1);
    SampleBuilder b(r);
    b.group("Clipboard")
        .small("edit.paste", 1, 0, true)
        .small("edit.cut", 2, 0, false)
        .small("edit.copy", 3, 1, false)
        .small("edit.brush", 4, 1, false);
    b.group("Font")
        .combo("font.family", "Calibri", 96, 0)
        .combo("font.size", "11", 34, 0)
        .small("font.bold", 5, 1, false)
        .small("font.italic", 6, 1, false)
        .small("font.under", 7, 1, false)
        .small("font.strike", 8, 1, false)
        .small("font.color", 13, 1, true)
        .small("font.fill", 14, 1, true)
        .small("font.borders", 29, 1, true);
    // Icons 23 to 25 appear twice, in row 0 for top, middle and bottom and in row 1 for left,
    // center and right.
    b.group("Alignment")
        .small("al.top", 23, 0, false)
        .small("al.middle", 24, 0, false)
        .small("al.bottom", 25, 0, false)
        .small("al.indentdec", 19, 0, false)
        .small("al.indentinc", 20, 0, false)
        .small("al.left", 23, 1, false)
        .small("al.center", 24, 1, false)
        .small("al.right", 25, 1, false);
    // From here on the groups hold big buttons only, six in four groups, so rows play no part in
    // them.
    b.group("Number").big("fmt.menu", 55, "Number", 80, true);
    b.group("Styles")
        .big("format.cf", 56, "Conditional", 88, false)
        .big("ins.table", 38, "Format as Table", 96, false)
        .big("cell.styles", 58, "Cell Styles", 88, false);
    b.group("Cells").big("cells.menu", 57, "Cells", 76, true);
    b.group("Editing").big("editing.menu", 30, "Editing", 76, true);
}

}  // namespace

void build_sample_ribbon(Ribbon& ribbon, SampleVariant variant) {
    // There is no default case: a value outside the enumeration leaves the ribbon as it was,
    // without tabs being set.
    switch (variant) {
    case SampleVariant::word_processor: word_processor(ribbon); break;
    case SampleVariant::presentation: presentation(ribbon); break;
    case SampleVariant::spreadsheet: spreadsheet(ribbon); break;
    }
}

SampleVariant sample_variant(const int32_t* user, bool& dark) {
    const int32_t value = user != nullptr ? *user : 0;
    // The theme is chosen from the number itself, before it is reduced to a variant. So 0 and 3
    // both give the spreadsheet, but 0 draws it dark and 3 light, while 1 and 2 are light as well.
    dark = value == 0;
    if (value == 1) return SampleVariant::word_processor;
    if (value == 2) return SampleVariant::presentation;
    return SampleVariant::spreadsheet;
}

}  // namespace kestova::ui::internal

// The command table and the ribbon table: sizes, distinct ids each with its handler, the
// known-command list, and the dispatcher's exact lookup with macro capture first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "command_table.hpp"
#include "main_window.hpp"
#include "ribbon_table.hpp"
#include "slides_support.hpp"

namespace kestova::slides::test {
namespace {

TEST(CommandTable, SizesAndKnownList) {
    std::set<std::string> ids;
    // insert reports false for an id that is already in the set, so a duplicate is named in the
    // failure.
    for (const CommandEntry& e : command_table()) EXPECT_TRUE(ids.insert(e.id).second) << e.id;
    EXPECT_EQ(ids.size(), 372u);
    const std::vector<std::string>& known = known_commands();
    // The known list is shorter than the table by 8, the macro commands listed below: they have
    // table entries but do not count as known.
    EXPECT_EQ(known.size(), 364u);
    EXPECT_TRUE(std::is_sorted(known.begin(), known.end()));
    for (const char* id : {"tools.recordmacro", "tools.record", "MacroRecorder", "tools.runmacro", "tools.playmacro",
                           "tools.editmacro", "tools.macroedit", "EditMacro"}) {
        EXPECT_NE(find_command(id), nullptr) << id;
        EXPECT_FALSE(is_known_command(id)) << id;
    }
    EXPECT_TRUE(is_known_command("slide.new"));
    EXPECT_TRUE(is_known_command("FontDialog"));
    EXPECT_FALSE(is_known_command("Slide.new"));
    EXPECT_FALSE(is_known_command(""));
}

TEST(CommandTable, SharedHandlersGetTheirArguments) {
    // One handler can serve several ids, and the argument tells it which variant to run. A wrong
    // number here would silently run another variant.
    struct Case {
        const char* id;
        int32_t argument;
    } cases[] = {{"trn.none", 0}, {"trn.cut", 0},    {"trn.wipe", 3},     {"font.shrink", -2},
                 {"view.sorter", 2}, {"ai.outline", 13}, {"anim.emph.pulse", 4}, {"ins.video", 1}};
    for (const Case& c : cases) {
        const CommandEntry* e = find_command(c.id);
        ASSERT_NE(e, nullptr) << c.id;
        EXPECT_EQ(e->argument, c.argument) << c.id;
    }
    // "trn.none" and "trn.cut" agree in both handler and argument, so they do the same thing.
    EXPECT_EQ(find_command("trn.none")->handler, find_command("trn.cut")->handler);
    EXPECT_EQ(find_command("slide.delete")->handler, find_command("slide.delete2")->handler);
}

TEST(RibbonTable, GroupsItemsAndIds) {
    size_t items = 0;
    std::set<std::string> ids;
    std::set<int32_t> tabs;
    for (const RibbonGroup& g : ribbon_groups()) {
        tabs.insert(g.tab);
        for (const RibbonItem& item : g.items) {
            ++items;
            ids.insert(item.command);
            // A ribbon item refers to its command by id only, so an id missing from the table
            // would give a button that does nothing.
            EXPECT_NE(find_command(item.command), nullptr) << item.command;
            // These two kinds need a label in both languages.
            if (item.kind == ItemKind::Big || item.kind == ItemKind::Text) {
                EXPECT_STRNE(item.label_en, "") << item.command;
                EXPECT_STRNE(item.label_es, "") << item.command;
            }
            if (item.kind == ItemKind::SmallNamed) {
                EXPECT_NE(item.icon_name, nullptr) << item.command;
            }
        }
    }
    EXPECT_EQ(ribbon_groups().size(), 38u);
    EXPECT_EQ(items, 206u);
    // As many distinct ids as items: no command sits on the ribbon twice.
    EXPECT_EQ(ids.size(), 206u);
    EXPECT_EQ(tabs.size(), 8u);
    EXPECT_EQ(ribbon_groups().back().tab, 7);
}

TEST(Dispatcher, ExactIdsAndMacroCaptureBeforeTheLookup) {
    MainWindow w;
    w.deck.insert_slide(0, 1);
    w.on_command("SLIDE.NEW");
    w.on_command(nullptr);
    w.on_command("no.such.command");
    // Wrong case, null and an unknown id leave both the deck and the undo stack untouched.
    EXPECT_EQ(w.deck.slides.size(), 1u);
    EXPECT_TRUE(w.undo_stack.empty());
    w.on_command("slide.new");
    EXPECT_EQ(w.deck.slides.size(), 2u);

    // Capture comes before the lookup, so even an unknown id becomes a step. The macro command
    // itself and the empty id are left out.
    w.macro_recording = true;
    w.on_command("no.such.command");
    w.on_command("tools.runmacro");
    w.on_command("");
    w.on_command("trn.fade");
    EXPECT_EQ(w.macro_steps, (std::vector<std::string>{"no.such.command", "trn.fade"}));
    // Commands run during playback are not captured, otherwise playing a macro would extend it.
    w.macro_playing = true;
    w.on_command("slide.new");
    EXPECT_EQ(w.macro_steps.size(), 2u);
    w.macro_playing = false;
    // 512 steps is the limit: a further command is not added.
    w.macro_steps.assign(512, "slide.new");
    w.on_command("trn.fade");
    EXPECT_EQ(w.macro_steps.size(), 512u);
}

TEST(Dispatcher, EveryIdHasAHandlerAndOtherSpellingsDoNothing) {
    for (const CommandEntry& e : command_table()) EXPECT_NE(e.handler, nullptr) << e.id;
    MainWindow w;
    w.deck.insert_slide(0, 1);
    w.selected_box = 0;
    // The capture starts after the setup, so the empty text expected below covers only the calls
    // that follow. The slide was inserted directly into the deck, which leaves no undo entry
    // either.
    LogCapture log;
    for (const CommandEntry& e : command_table()) {
        std::string shouted = e.id;
        // The cast to unsigned char is needed because toupper is undefined for negative char
        // values.
        for (char& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (find_command(shouted) != nullptr) continue;  // "GridVisible" and the like
        w.on_command(shouted.c_str());  // not an id: nothing at all
    }
    w.on_command("no.such.command");
    w.on_command("");
    w.on_command(nullptr);
    EXPECT_TRUE(w.undo_stack.empty());
    EXPECT_FALSE(w.dirty);
    EXPECT_EQ(log.text(), "");
}

TEST(Dispatcher, SmallHandlers) {
    MainWindow w;
    w.deck.insert_slide(0, 1);
    w.selected_box = 0;
    // Each call moves the anchor one step and wraps: 0, 1, 2 and back to 0.
    for (int32_t expected : {1, 2, 0}) {
        w.on_command("para.textalign");
        EXPECT_EQ(w.deck.slides[0].boxes[0].anchor, expected);
    }
    w.on_command("view.outline");
    EXPECT_EQ(w.view_mode, 1);
    // Switching to the outline drops the box selection.
    EXPECT_EQ(w.selected_box, -1);

    // Distribute: three shapes by their centres; two shapes do nothing.
    Slide& s = w.deck.slides[0];
    // With a width of 0.2 the centres are 0.1, 0.2 and 0.7. The middle one must move to (0.1 +
    // 0.7) / 2 = 0.4, which puts its left edge at 0.3.
    for (float x : {0.0f, 0.1f, 0.6f}) {
        Shape shape;
        shape.x = x;
        shape.w = 0.2f;
        shape.h = 0.1f;
        s.shapes.push_back(shape);
    }
    const size_t entries = w.undo_stack.size();
    w.selected_shapes = {0, 2};
    w.on_command("al.disth");
    EXPECT_EQ(w.undo_stack.size(), entries);
    // Index 9 has no shape and must be ignored. The three valid ones are distributed as a single
    // undo step, with no vertical movement.
    w.selected_shapes = {0, 1, 2, 9};
    w.on_command("al.disth");
    EXPECT_NEAR(w.deck.slides[0].shapes[1].x, 0.3f, 1e-6);
    EXPECT_FLOAT_EQ(w.deck.slides[0].shapes[1].y, 0.0f);
    EXPECT_EQ(w.undo_stack.size(), entries + 1);
}

}  // namespace
}  // namespace kestova::slides::test

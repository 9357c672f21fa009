// Every command id of these dialogs, aliases included, reaches its dialog through the dispatcher.
#include "motion_support.hpp"

namespace kestova::slides::test {
namespace {

using CommandIds = DialogWindow;

// Each id runs alone against one answer, so exactly one recorded dialog with the right title shows
// that the id is known and reaches the same dialog as its aliases.
TEST_F(CommandIds, EachAliasOpensItsDialog) {
    struct Case {
        std::vector<const char*> ids;
        const char* title;
    } cases[] = {
        {{"anim.options", "anim.effectopts", "anim.timing"}, "Animation Options"},
        {{"anim.pane", "anim.animationpane"}, "Animation Pane"},
        {{"anim.custom", "anim.add", "CustomAnimation"}, "Add Animation"},
        {{"anim.emphasis"}, "Emphasis"},
        {{"anim.exit"}, "Exit"},
        {{"anim.order"}, "Animation Order"},
        {{"anim.motionpath", "anim.motionPath", "anim.path"}, "Motion Paths"},
        {{"draw.fill", "draw.area", "FormatArea"}, "Fill / Area"},
        {{"draw.fillcolor", "draw.shapefill"}, "Fill Color"},
        {{"draw.transparency", "draw.transparence", "InteractiveTransparence"}, "Transparency"},
        {{"draw.formatline", "draw.line", "FormatLine"}, "Line / Fill"},
        {{"draw.linestyle", "draw.dash", "XLineStyle"}, "Line Style"},
        {{"draw.arrowends", "draw.arrows", "LineEndStyle"}, "Arrow Ends"},
        {{"draw.position", "draw.size", "draw.transform", "TransformDialog"}, "Position & Size — Shape"},
        {{"draw.rotate"}, "Rotate"},
        {{"show.custom", "show.customshow"}, "Custom Slideshow"},
        {{"show.setupdialog", "show.setupshow", "PresentationDialog"}, "Set Up Slide Show"},
        {{"trn.options", "trn.effectopts"}, "Transition Options"},
    };
    // The one object has to satisfy all the commands: kind 2 accepts arrow ends, and the entrance
    // effect keeps the options from ending in a message and the order command from adding Appear
    // with an undo entry.
    const int32_t arrow = add_shape(0.1f, 0.1f, 0.3f, 0.1f, 2);
    shape(arrow).entrance_effect = 1;
    shape(arrow).anim_order = 1;
    select_shapes({arrow});
    for (const Case& c : cases)
        for (const char* id : c.ids) {
            SCOPED_TRACE(id);
            // Dropping the dialogs seen so far lets the size check below count this id's alone.
            dialogs.clear();
            dialogs.queue(escape());
            run(id);
            ASSERT_EQ(dialogs.seen().size(), 1u);
            EXPECT_EQ(dialogs.seen()[0].title, c.title);
        }
    // The line colour menu is a popup, dismissed here with Escape.
    dialogs.clear();
    // The key has to wait in the queue before the command runs, because the menu reads it while it
    // is open.
    press(nullptr, SDLK_ESCAPE);
    run("draw.linecolor");
    EXPECT_TRUE(dialogs.seen().empty());
    // The stack was not cleared after any command, so this covers the whole table: opening and
    // cancelling a dialog leaves no entry.
    EXPECT_TRUE(w.undo_stack.empty());
    EXPECT_EQ(shape(arrow).entrance_effect, 1);
}

// The three lists are recorded in the order the commands run, so lists[0] is the pane, lists[1]
// the callouts and lists[2] the transparency steps. The user's own text "Hola" appears
// untranslated among the Spanish words.
TEST_F(CommandIds, SpanishTexts) {
    w.spanish = true;
    const int32_t s = add_shape(0.1f, 0.1f, 0.3f, 0.1f);
    // An emphasis alone makes the row show the dash and the translated suffix, and trigger 2 on
    // the box covers the abbreviated "after previous".
    shape(s).emphasis_effect = 2;
    shape(s).anim_order = 1;
    add_box("Hola");
    slide().boxes[0].entrance_effect = 3;
    slide().boxes[0].anim_order = 2;
    slide().boxes[0].anim_trigger = 2;
    select_shapes({s});
    dialogs.queue(escape());
    run("anim.pane");
    dialogs.queue(escape());
    run("ins.callouts");
    dialogs.queue(escape());
    run("draw.transparency");
    const std::vector<ShownDialog> lists = shown("list");
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(lists[0].title, "Panel de animación");
    EXPECT_EQ(lists[0].rows, (std::vector<std::string>{"1. Forma 1 — - +Énfasis (Al clic)", "2. Hola — Volar (Tras ant.)"}));
    EXPECT_EQ(lists[1].title, "Llamadas");
    EXPECT_EQ(lists[1].rows, (std::vector<std::string>{"Llamada rectangular", "Llamada redondeada", "Llamada de nube"}));
    EXPECT_EQ(lists[2].rows.front(), "0% (opaco)");
    // With nothing selected the same command that opens the form shows a message, which covers the
    // translated title and text.
    select_shapes({});
    run("draw.position");
    ASSERT_EQ(shown("message").size(), 1u);
    EXPECT_EQ(shown("message")[0].title, "Posición y tamaño");
    EXPECT_EQ(shown("message")[0].text, "Selecciona una forma, imagen o cuadro de texto.");
}

}  // namespace
}  // namespace kestova::slides::test

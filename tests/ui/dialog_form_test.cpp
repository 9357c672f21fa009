// The form dialog and its choice drop-down, answered through the test seam.
#include <cstring>

#include "dialog_support.hpp"
#include "dialogs/dialog_window.hpp"
#include "dialogs/choice_list.hpp"

namespace kstv::test {
namespace {

// Drives the modal form dialog with scripted input and checks what it writes back into the
// caller's field records. A DialogScript is set up first, because kstv_ui_form_dialog blocks until
// the script's keys, clicks or quit end it; the return value is 1 for accepted and 0 for cancelled
// or refused. The records are both input and output: they give the starting values and take the
// new ones only on acceptance. Choice rows open a drop-down that holds the keyboard while it is
// open, and the last test checks that list's model without a window.
class FormTest : public DialogTest {};

// The leading number is the row kind: 0 for text, 1 for a check box, 2 for a choice. The buffer
// supplies the starting text and receives the result, so it must outlive the dialog call.
kstv_ui_form_field text_field(const char* label, char* buffer, int32_t capacity) {
    return {0, label, buffer, capacity, 0, nullptr, 0};
}
kstv_ui_form_field check_field(const char* label, int32_t checked) { return {1, label, nullptr, 0, checked, nullptr, 0}; }
// The choices are one string split at semicolons, and selected is a zero-based index into them.
kstv_ui_form_field choice_field(const char* label, const char* choices, int32_t selected) {
    return {2, label, nullptr, 0, 0, choices, selected};
}

// Capacity counts the terminator. The first text has 1 + 2 + 3 = 6 bytes: capacity 7 holds it
// whole, while capacity 4 leaves 3 bytes, so the first two characters stay and the third is
// dropped. Unlike the prompts, a form shortens a long answer and still returns 1.
TEST_F(FormTest, TextWriteBackIsCutAtACharacterBoundary) {
    struct Case {
        const char* name;
        const char* typed;
        bool backspace;
        int32_t capacity;
        const char* out;
    } cases[] = {
        {"1, 2 and 3 bytes into 4", "a\xC3\xA9\xE6\xBC\xA2", false, 4, "a\xC3\xA9"},
        {"all fit", "a\xC3\xA9\xE6\xBC\xA2", false, 7, "a\xC3\xA9\xE6\xBC\xA2"},
        {"backspace removes the whole emoji", "a\xF0\x9F\x98\x80", true, 16, "a"},
        {"an emoji that does not fit goes whole", "ab\xF0\x9F\x98\x80", false, 5, "ab"},
        {"capacity 1 gets nothing", "abc", false, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, because old text would come back as the field's starting value.
        // Its 16 bytes cover the largest capacity in the table.
        char buffer[16] = "";
        kstv_ui_form_field fields[] = {text_field("Name", buffer, c.capacity)};
        DialogScript script([&](kstv_ui_window* d) {
            kstv_ui_test_text(d, c.typed, 0);
            if (c.backspace) press_key(d, SDLK_BACKSPACE);
            press_key(d, SDLK_RETURN);
        });
        EXPECT_EQ(kstv_ui_form_dialog(nullptr, "Form", fields, 1), 1);
        EXPECT_STREQ(buffer, c.out);
        EXPECT_EQ(script.class_name, "KestovaDialogWindow");
    }
}

TEST_F(FormTest, FocusWrapsAndEnterAcceptsEvenOnCancel) {
    char buffer[8] = "old";
    kstv_ui_form_field fields[] = {text_field("A", buffer, sizeof buffer), check_field("B", 0)};
    DialogScript script([](kstv_ui_window* d) {
        // The caret starts behind the existing text and nothing is selected, so "old" becomes
        // "old!". A prompt differs here: typing there replaces its initial text.
        kstv_ui_test_text(d, "!", 0);
        press_key(d, SDLK_TAB, KMOD_LSHIFT);  // row 0 back to Cancel
        press_key(d, SDLK_RETURN);
    });
    EXPECT_EQ(kstv_ui_form_dialog(nullptr, nullptr, fields, 2), 1);
    EXPECT_EQ(script.title, "Dialog");
    EXPECT_STREQ(buffer, "old!");
    // Tab from Cancel comes back to row 0; Space on Cancel cancels.
    DialogScript again([](kstv_ui_window* d) {
        // The focus ring is the rows in order, then OK, then Cancel. This script answers the
        // second dialog although the first one is still in scope.
        keys(d, {SDLK_TAB, SDLK_TAB, SDLK_TAB, SDLK_TAB});  // row 1, OK, Cancel, row 0
        kstv_ui_test_text(d, "?", 0);
        keys(d, {SDLK_TAB, SDLK_SPACE});  // row 1: toggles
        keys(d, {SDLK_TAB, SDLK_TAB, SDLK_SPACE});  // OK, Cancel: cancels
    });
    EXPECT_EQ(kstv_ui_form_dialog(nullptr, nullptr, fields, 2), 0);
    // The "?" would have fitted into the 8 bytes, so the unchanged text shows that cancelling
    // discards edits and not that the buffer was full.
    EXPECT_STREQ(buffer, "old!");
    EXPECT_EQ(fields[1].checked, 0);
}

TEST_F(FormTest, EscapeLeavesEveryRecordUnchanged) {
    char buffer[8] = "keep";
    kstv_ui_form_field fields[] = {text_field("A", buffer, sizeof buffer), check_field("B", 1),
                                   choice_field("C", "x;y;z", 2)};
    DialogScript script([](kstv_ui_window* d) {
        kstv_ui_test_text(d, "changed", 0);
        // Tab and Space clear the check box, then Tab and Space open the drop-down on the choice
        // row.
        keys(d, {SDLK_TAB, SDLK_SPACE, SDLK_TAB, SDLK_SPACE});
        // Enter must go to the open list here; if the form took it, the dialog would be accepted
        // and return 1 instead of 0.
        keys(d, {SDLK_UP, SDLK_RETURN});  // picks y in the drop-down
        press_key(d, SDLK_ESCAPE);
    });
    EXPECT_EQ(kstv_ui_form_dialog(nullptr, "F", fields, 3), 0);
    EXPECT_STREQ(buffer, "keep");
    EXPECT_EQ(fields[1].checked, 1);
    EXPECT_EQ(fields[2].selected, 2);
}

TEST_F(FormTest, RowsOfEveryKindWriteBack) {
    char unknown[8] = "ignored";
    kstv_ui_form_field fields[] = {
        {7, "Odd", unknown, sizeof unknown, 0, nullptr, 0},  // an unknown kind: a text field that starts empty
        check_field("Check", 0),
        choice_field("Low", "a;b;c", -5),
        choice_field("High", "a;b;c", 99),
        choice_field("Empties", ";", 1),
        choice_field("None", "", 3),
    };
    DialogScript script([](kstv_ui_window* d) {
        kstv_ui_test_text(d, "typed", 0);
        // Enter accepts the form from the check box row, so the four choice rows are never visited
        // and still get written back.
        keys(d, {SDLK_TAB, SDLK_SPACE, SDLK_RETURN});
    });
    EXPECT_EQ(kstv_ui_form_dialog(nullptr, "F", fields, 6), 1);
    EXPECT_STREQ(unknown, "typed");
    EXPECT_EQ(fields[1].checked, 1);
    // An index out of range is clamped, and the clamped value reaches the record: -5 becomes 0,
    // and 99 becomes 2, the last of three.
    EXPECT_EQ(fields[2].selected, 0);
    EXPECT_EQ(fields[3].selected, 2);
    // A lone semicolon separates two empty choices, so index 1 is valid and stays. The empty
    // string below leaves no index to keep, and 3 becomes 0.
    EXPECT_EQ(fields[4].selected, 1);
    EXPECT_EQ(fields[5].selected, 0);
}

TEST_F(FormTest, ChoiceDropDownPicksWithTheKeys) {
    std::string list;
    // The separator goes before every item but the first, since a trailing one would add an empty
    // choice.
    for (int i = 0; i < 20; ++i) list += (i ? ";" : "") + std::string("item ") + std::to_string(i);
    kstv_ui_form_field fields[] = {choice_field("Pick", list.c_str(), 15)};
    DialogScript script([](kstv_ui_window* d) {
        press_key(d, SDLK_SPACE);  // opens the list: the keyboard goes to it
        // The null window sends the keys to whatever holds the keyboard, here the list. Down moves
        // from 15 to 16 and Enter picks it; the form needs an Enter of its own afterwards.
        keys(nullptr, {SDLK_DOWN, SDLK_RETURN});
        press_key(d, SDLK_RETURN);
    });
    EXPECT_EQ(kstv_ui_form_dialog(nullptr, "F", fields, 1), 1);
    EXPECT_EQ(fields[0].selected, 16);
}

TEST_F(FormTest, PressOnCancelWhileTheListIsOpenCancelsTheForm) {
    kstv_ui_form_field fields[] = {choice_field("Pick", "a;b;c", 0)};
    // One row: buttons at 14 + 26 + 18 = 58; Cancel at 388 - 88 - 14 = 286; title bar 28.
    DialogScript script([](kstv_ui_window* d) {
        press_key(d, SDLK_SPACE);
        // Moves the highlight to "b" without picking it. Only a pick changes the row, which is why
        // both runs end with index 0.
        press_key(nullptr, SDLK_DOWN);
        click(d, 286 + 10, 28 + 58 + 10);
    });
    EXPECT_EQ(kstv_ui_form_dialog(nullptr, "F", fields, 1), 0);
    EXPECT_EQ(fields[0].selected, 0);
    // A press on OK closes the list without a choice, then accepts.
    DialogScript ok([](kstv_ui_window* d) {
        press_key(d, SDLK_SPACE);
        press_key(nullptr, SDLK_DOWN);
        // OK lies left of Cancel by one button width of 88 and a gap of 8, so it starts at 190.
        click(d, 286 - 8 - 88 + 10, 28 + 58 + 10);
    });
    EXPECT_EQ(kstv_ui_form_dialog(nullptr, "F", fields, 1), 1);
    EXPECT_EQ(fields[0].selected, 0);
}

TEST_F(FormTest, ClicksOnRowsAndLabels) {
    char buffer[8] = "";
    kstv_ui_form_field fields[] = {check_field("Bold", 0), text_field("Name", buffer, sizeof buffer)};
    // Row 0 at y 14, row 1 at 50 (plus the 28-pixel title bar); the label column starts at 14.
    DialogScript script([](kstv_ui_window* d) {
        click(d, 20, 28 + 14 + 10);   // the check box's label area toggles it
        click(d, 20, 28 + 50 + 10);   // a text field's label does nothing
        kstv_ui_test_text(d, "x", 0); // still on row 0: goes nowhere
        // At x 160 the click is past the label column and on the edit field, so the "y" typed next
        // arrives there.
        click(d, 160, 28 + 50 + 10);  // the field itself takes the focus
        kstv_ui_test_text(d, "y", 0);
        press_key(d, SDLK_RETURN);
    });
    EXPECT_EQ(kstv_ui_form_dialog(nullptr, "F", fields, 2), 1);
    EXPECT_EQ(fields[0].checked, 1);
    EXPECT_STREQ(buffer, "y");
}

TEST_F(FormTest, ArgumentsAndEmptyForms) {
    DialogScript none([](kstv_ui_window* d) { press_key(d, SDLK_RETURN); });
    // A negative count, or a null array with a positive count, returns 0 before a window appears.
    // Had one appeared, the scripted Enter would have made the result 1.
    EXPECT_EQ(kstv_ui_form_dialog(nullptr, "F", nullptr, -1), 0);
    EXPECT_EQ(kstv_ui_form_dialog(nullptr, "F", nullptr, 2), 0);
    EXPECT_EQ(none.shown, 0);
    // No rows: OK has the focus, Space accepts.
    DialogScript empty([](kstv_ui_window* d) { press_key(d, SDLK_SPACE); });
    EXPECT_EQ(kstv_ui_form_dialog(nullptr, "F", nullptr, 0), 1);
    EXPECT_EQ(empty.shown, 1);
}

TEST_F(FormTest, QuitCancelsTheFormAndIsHandedOn) {
    char buffer[8] = "same";
    kstv_ui_form_field fields[] = {text_field("A", buffer, sizeof buffer), choice_field("C", "a;b", 0)};
    DialogScript script([](kstv_ui_window* d) {
        keys(d, {SDLK_TAB, SDLK_SPACE});  // the drop-down opens, and the quit reaches its loop
        kestova::ui::internal::post_quit(5);
    });
    EXPECT_EQ(kstv_ui_form_dialog(nullptr, "F", fields, 2), 0);
    // The quit passes through two nested loops, the drop-down's and the form's, and must keep its
    // code 5 on the way out.
    EXPECT_EQ(kstv_ui_run_event_loop(), 5);
}

TEST(ChoiceListModel, OpensAtTheTopAndScrollsOnTheFirstMove) {
    using kestova::ui::internal::ChoiceListModel;
    // Twenty items with number 15 current: 12 rows are visible and the view starts at 0, so the
    // current item is out of sight at first.
    ChoiceListModel m(20, 15);
    EXPECT_EQ(m.first, 0);
    EXPECT_EQ(m.visible, 12);
    EXPECT_EQ(m.current, 15);
    int32_t picked = -7;
    EXPECT_FALSE(m.key(SDLK_DOWN, picked));
    EXPECT_EQ(m.current, 16);
    // The view moves just far enough to show item 16 on its last row: 16 - 12 + 1 = 5.
    EXPECT_EQ(m.first, 5);
    m.wheel(-10);
    // The last full page starts at 20 - 12 = 8. Scrolling moves the view and leaves the current
    // item alone.
    EXPECT_EQ(m.first, 8);  // never past the last full page
    EXPECT_EQ(m.current, 16);
    EXPECT_TRUE(m.key(SDLK_RETURN, picked));
    EXPECT_EQ(picked, 16);
    ChoiceListModel one(1, 5);
    EXPECT_EQ(one.visible, 1);
    EXPECT_EQ(one.current, 0);
    ChoiceListModel empty(0, 0);
    EXPECT_EQ(empty.current, -1);
    // The return value says whether the list is finished. Enter with nothing to pick keeps it
    // open, while Escape closes it and reports -1.
    EXPECT_FALSE(empty.key(SDLK_RETURN, picked));
    EXPECT_TRUE(empty.key(SDLK_ESCAPE, picked));
    EXPECT_EQ(picked, -1);
}

}  // namespace
}  // namespace kstv::test

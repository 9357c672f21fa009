# The dialogs' tests: the widget kit's models and every dialog driven through the test seam on
# SDL's offscreen driver. They link the static copy of kstv_ui to reach the widget kit.
kstv_test(ui_dialogs
  SOURCES
    dialog_color_test.cpp
    dialog_file_test.cpp
    dialog_form_test.cpp
    dialog_frame_test.cpp
    dialog_list_test.cpp
    dialog_editor_test.cpp
    dialog_prompt_test.cpp
    dialog_widgets_test.cpp
  LINKS kstv_ui_internal
  ENVIRONMENT SDL_VIDEODRIVER=offscreen)

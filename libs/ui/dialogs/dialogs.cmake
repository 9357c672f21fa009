# The toolkit's modal dialogs: the widget kit, the dialog frame and its modal run, and each dialog.
target_sources(kstv_ui PRIVATE
  dialogs/choice_list.cpp
  dialogs/color_picker.cpp
  dialogs/dialog_text.cpp
  dialogs/dialog_window.cpp
  dialogs/file_dialog.cpp
  dialogs/folder_listing.cpp
  dialogs/form_dialog.cpp
  dialogs/label_button.cpp
  dialogs/list_dialog.cpp
  dialogs/modal_run.cpp
  dialogs/prompts.cpp
  dialogs/scroll_list.cpp
  dialogs/text_edit.cpp
  dialogs/text_editor.cpp)

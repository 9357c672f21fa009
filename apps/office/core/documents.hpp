// Documents and the programs that open them: the kind of a file by its name, the program of each
// kind, the file helpers the launcher's flows share, and the shell operations of the folder menu
// (clipboard, desktop link, properties).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kestova::shell {

// 0 word processor, 1 spreadsheet, 2 presentation, 3 anything else (opened by the word processor).
using FileKind = int32_t;

// The lower-cased extension of the path's file name (from its last "." on, the dot included);
// "" for "." and "..", for a name whose only dot is its first character and for a name without one.
std::string extension_of(const std::string& path);

// The kind by extension: .docx .doc .rtf .txt 0; .xlsx .xls .csv 1; .pptx .ppt 2; else 3.
FileKind file_kind_of(const std::string& path);

// "Documento"/"Document", "Hoja de calculo"/"Spreadsheet", "Presentacion"/"Presentation",
// "Archivo"/"File".
std::string kind_label(FileKind kind, bool spanish);

// "Kestova-Writer", "Kestova-Calc" or "Kestova-Slides" (kind 3 and unknown kinds: Writer).
const char* program_exe_for_kind(FileKind kind);

// The card colour of a kind.
uint32_t kind_colour(FileKind kind);

// The file name part of a path (after its last "/"), and the folder before it.
std::string file_name_of(const std::string& path);
std::string parent_of(const std::string& path);

// The modification time as 100-nanosecond ticks since 1601-01-01 UTC.
int64_t file_time_ticks(const struct stat& st);

// The whole regular file into `bytes`; false when it cannot be opened or read, is not a regular
// file, or is 2 GiB or larger.
bool read_whole_file(const std::string& path, std::vector<unsigned char>& bytes);

// Creates `path` only when nothing is there (O_EXCL|O_NOFOLLOW, mode 0666 less the umask, or
// `mode`), writes every byte, fsyncs and closes. On any failure the partial file is removed and
// false is returned; an existing file is never touched.
bool write_new_file(const std::string& path, const void* data, std::size_t length, mode_t mode = 0666);

// "file://" followed by the percent-encoded absolute path ("/" kept).
std::string file_uri(const std::string& path);

// The path of a "file://" address (with an empty or "localhost" host), or "" when it is not one.
std::string path_from_file_uri(const std::string& uri);

// Clipboard formats of Cut and Copy.
inline constexpr const char* kUriListFormat = "text/uri-list";
inline constexpr const char* kCopiedFilesFormat = "x-special/gnome-copied-files";

// Puts the path on the clipboard as a file list: text/uri-list, and the copied-files item that
// file managers read ("cut" or "copy", a line feed, the address). False when the clipboard
// refused it.
bool copy_path_to_clipboard(const std::string& path, bool cut);

// The desktop folder: XDG_DESKTOP_DIR when set, else ~/Desktop.
std::string desktop_dir();

// Writes "<desktop>/<name>.desktop", a Type=Link entry to the path's address, replacing an earlier
// one of that name. `name` is the folder's name; false when it cannot be written.
bool create_desktop_shortcut(const std::string& target, const std::string& name);

// The desktop entry text for a link to `target` named `name` (escaped for the format).
std::string desktop_link_text(const std::string& target, const std::string& name);

// Opens the folder in the user's file manager (xdg-open, no shell).
void show_properties(const std::string& path);

}  // namespace kestova::shell

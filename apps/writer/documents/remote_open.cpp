/*
 * Downloads a document in a background task and opens it in the editor on the UI thread.
 * start_remote_open checks the address and hands a runner to run_download, which writes into a
 * fresh temporary folder and asks remote_content_is_document about the result. Task and editor
 * share one job: the task fills it under the job's lock, sets done and requests a repaint, and
 * complete_remote_open then loads and deletes the file. drop_job cancels before it takes that
 * lock, which settles whether the task or the editor removes the file of an abandoned job.
 */
#include "remote_open.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <list>
#include <memory>

#include "app_shell/default_log.hpp"
#include "app_shell/text_case.hpp"
#include "assistant/task_payloads.hpp"
#include "docx_files.hpp"
#include "file_commands.hpp"
#include "kstv_io.h"
#include "kstv_net.h"
#include "kstv_platform/folders.hpp"
#include "kstv_task.h"
#include "output_system.hpp"
#include "ui_language.hpp"

namespace kestova::writer {

namespace {

// What one download task owns besides the job it shares with the editor.
struct RemoteRunner {
    // Shared, so the job outlives the editor's reset of its own pointer while the task still runs.
    std::shared_ptr<TextEditor::RemoteOpenJob> job;
    std::string extension;
    bool spanish = true;
    kstv_ui_window* window = nullptr;
    // Set by run_download before the transfer starts, because on_progress reads it.
    kstv_cancel_token* token = nullptr;
    // Set by on_progress and read once the download call has returned, to tell a refused size from
    // another failure.
    bool too_large = false;
    // The seam's download entry, taken on the UI thread when the task is made.
    decltype(OutputSystem::download) download = nullptr;
};

// The files go before the folder, since this kind of remove does not delete a folder that still
// holds something. Errors land in ec and are ignored, so a file that was not written is no
// problem. An empty path means nothing was created.
void remove_download(const std::string& path) {
    if (path.empty()) return;
    std::error_code ec;
    const std::filesystem::path file(path);
    std::filesystem::remove(file, ec);
    std::filesystem::remove(file.string() + ".part", ec);
    std::filesystem::remove(file.parent_path(), ec);  // the private folder, when empty
}

// Returns 0 to stop the transfer and 1 to go on. The announced total is tested along with the
// received bytes, so a large file can be refused before it has arrived. Exactly 67,108,864 bytes
// still pass.
int32_t on_progress(uint64_t received, uint64_t total, void* user) {
    auto* runner = static_cast<RemoteRunner*>(user);
    if (received > kRemoteDownloadCap || total > kRemoteDownloadCap) {
        runner->too_large = true;
        return 0;
    }
    return kstv_cancel_token_is_cancelled(runner->token) != 0 ? 0 : 1;
}

// The task body. It takes the runner over from the payload, so the runner is freed on return, and
// it reports through the shared job.
int32_t run_download(kstv_cancel_token* token, void* user) {
    const std::unique_ptr<RemoteRunner> owned = assistant::take_payload<RemoteRunner>(user);
    RemoteRunner* runner = owned.get();
    runner->token = token;
    auto& job = *runner->job;
    const char* tr_failed = ui_c_text(runner->spanish, "download_failed");
    std::string error, path;
    bool ok = false;
    try {
        // mkdtemp overwrites the six X characters in place, so the string must be writable and the
        // file path can be built only afterwards.
        std::string folder = kstv::platform::temp_dir() + "/kestova-writer-remote-XXXXXX";
        if (::mkdtemp(folder.data()) == nullptr) {
            error = tr_failed;
        } else {
            path = folder + "/download" + runner->extension;
            char message[256] = "";
            const auto download = runner->download != nullptr ? runner->download : &kstv_net_download_ex;
            const int32_t r = download(job.address.c_str(), path.c_str(), &on_progress, runner, message, sizeof message,
                                       KSTV_DOWNLOAD_ANY_HTTPS);
            // A cancel and an exceeded size both stop the transfer through on_progress, so they
            // are tested before r; otherwise the user would see the message of an aborted transfer
            // in place of the real reason.
            if (kstv_cancel_token_is_cancelled(token) != 0) error = ui_c_text(runner->spanish, "cancelled");
            else if (runner->too_large)
                error = ui_c_text(runner->spanish, "document_larger_than");
            else if (r != 0) error = message[0] != '\0' ? message : tr_failed;
            else if (!remote_content_is_document(path, runner->extension))
                error = fill_ui_text(ui_text(runner->spanish, "content_not_document"), {{"extension", runner->extension}});
            else ok = true;
        }
    } catch (...) {
        // An exception that left this function would skip the block that sets done, and
        // complete_remote_open would go on waiting for the job.
        error = ui_c_text(runner->spanish, "unexpected_error");
        ok = false;
    }
    // The path is still empty when the folder could not be made, and remove_download then does
    // nothing.
    if (!ok) {
        remove_download(path);
        path.clear();
    }
    {
        std::lock_guard lock(job.lock);
        // A job the editor let go of while it ran is nobody's: its file goes now. The editor
        // cancels before it takes this lock, so either this sees the cancel or the editor sees
        // the finished job (and removes the file itself).
        if (ok && kstv_cancel_token_is_cancelled(token) != 0) {
            remove_download(path);
            path.clear();
            ok = false;
            error = ui_c_text(runner->spanish, "cancelled");
        }
        // The results are written under the same lock as done, so a reader that finds done set
        // also finds the other three complete.
        job.temp_path = path;
        job.ok = ok;
        job.error = error;
        job.done = true;
    }
    // Requested after failures too, since the error text reaches the user through the completion
    // step.
    kstv_ui_request_repaint(runner->window);
    return ok ? 0 : 1;
}

// For " ab \n" a is 1 and b is 2, so two characters are kept. Text of blanks alone gives an empty
// string.
std::string trimmed(const std::string& text) {
    const size_t a = text.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    const size_t b = text.find_last_not_of(" \t\r\n");
    return text.substr(a, b - a + 1);
}

// Lets go of the editor's job. With `discard`, a download that finished but was never opened
// (its editor moved on before a paint took it) is deleted here.
void drop_job(TextEditor& e, bool discard) {
    // The pointer is cleared after the release, so a second call finds no task and skips this
    // step.
    if (e.remote_task != nullptr) {
        kstv_task_cancel(e.remote_task);
        kstv_task_release(e.remote_task);
        e.remote_task = nullptr;
    }
    // A job that is not done yet is left to the task, which finds the cancel when it takes the
    // lock and deletes its own file.
    if (discard && e.remote_job) {
        std::lock_guard lock(e.remote_job->lock);
        if (e.remote_job->done && !e.remote_job->temp_path.empty()) {
            remove_download(e.remote_job->temp_path);
            e.remote_job->temp_path.clear();
        }
    }
    // The guard's scope has ended by here, so the mutex is not destroyed while it is held. A
    // running task keeps its own share of the job.
    e.remote_job.reset();
}

}  // namespace

bool url_text_is_safe(const std::string& address) {
    if (address.empty() || address.size() > 2048) return false;
    for (const char ch : address) {
        const auto c = static_cast<unsigned char>(ch);
        // The comparison needs the unsigned value: where char is signed, a byte such as 0xE9 would
        // be negative and count as a control character. Bytes from 128 up are accepted.
        if (c <= 32 || c == 127) return false;
        if (c < 128 && std::string_view("\"'<>\\^`{|}").find(static_cast<char>(c)) != std::string_view::npos)
            return false;
    }
    return true;
}

bool url_has_http_scheme(const std::string& address) {
    // Eight characters are the length of the longer prefix, so the rest of the address need not be
    // converted.
    const std::string lower = app::to_lower(address.substr(0, 8));
    return lower.rfind("https://", 0) == 0 || lower.rfind("http://", 0) == 0;
}

std::string url_extension(const std::string& address) {
    // The query and fragment go first because they may hold slashes and dots of their own:
    // "a/Report.v2.DOCX?x=b.rtf" gives ".docx". A name without a dot, or with one at its end,
    // gives an empty string.
    std::string path = address.substr(0, address.find_first_of("?#"));
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos) path = path.substr(slash + 1);
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot + 1 == path.size()) return {};
    return app::to_lower(path.substr(dot));
}

bool remote_content_is_document(const std::string& path, const std::string& extension) {
    if (extension == ".rtf") {
        size_t size = 0;
        // The call without a buffer only asks for the size, and KSTV_ERR_FAILURE is the answer
        // expected from it; any other result refuses the file. The second call then reads into a
        // buffer of that size.
        if (kstv_io_read_file(path.c_str(), nullptr, &size, nullptr) != KSTV_ERR_FAILURE || size < 5 ||
            size > kRemoteDownloadCap)
            return false;
        std::string bytes(size, '\0');
        if (kstv_io_read_file(path.c_str(), reinterpret_cast<uint8_t*>(bytes.data()), &size, nullptr) != KSTV_OK)
            return false;
        return bytes.rfind("{\\rtf", 0) == 0 || bytes.find("\\rtf1") != std::string::npos;
    }
    kstv_zip_reader* zip = nullptr;
    if (kstv_zip_reader_open(path.c_str(), &zip, nullptr) != KSTV_OK || zip == nullptr) return false;
    // The other two kinds are zip archives, recognised by their main part: "content.xml" for .odt
    // and "word/document.xml" for .docx. A size of 0 or below refuses the file.
    const int64_t size = kstv_zip_reader_entry_size(zip, extension == ".odt" ? "content.xml" : "word/document.xml");
    kstv_zip_reader_close(zip);
    return size > 0;
}

// The checks come before the running job is dropped, so a refused address leaves an earlier
// download alone.
bool start_remote_open(TextEditor& e, const std::string& address) {
    const char* title = e.tr("open_from_url");
    auto refuse = [&](const char* text) {
        if (e.window != nullptr) kstv_ui_message_box(e.window, title, text);
        return false;
    };
    if (!url_text_is_safe(address) || !url_has_http_scheme(address))
        return refuse(e.tr("invalid_url_use"));
    const std::string extension = url_extension(address);
    if (extension != ".docx" && extension != ".rtf" && extension != ".odt")
        return refuse(e.tr("unsupported_extension_url"));
    if (kstv_net_available() == 0)
        return refuse(e.tr("build_has_no"));
    if (kstv_task_scheduler_is_initialized() == 0)
        return refuse(e.tr("no_task_scheduler"));
    if (kstv::platform::temp_dir().empty())
        return refuse(e.tr("could_not_access"));
    // From here on the new request replaces the old one, whose finished but unopened file is
    // deleted as well.
    drop_job(e, true);
    e.remote_status.clear();
    auto job = std::make_shared<TextEditor::RemoteOpenJob>();
    job->address = address;
    auto owned = std::make_unique<RemoteRunner>();
    owned->job = job;
    owned->extension = extension;
    owned->spanish = e.is_spanish();
    owned->download = output_system().download;
    owned->window = e.window;
    kstv_task* task = nullptr;
    // The runner is moved into the task. The editor gets the job and task only after a successful
    // submit, so a failed one leaves no job that would be waited for.
    if (assistant::submit_payload(&run_download, std::move(owned), KSTV_TASK_PRIORITY_NORMAL, -1, &task, nullptr) !=
        KSTV_OK)
        return refuse(e.tr("could_not_start"));
    e.remote_job = job;
    e.remote_task = task;
    e.remote_status = e.tr("downloading_lead") + address;
    e.repaint();
    return true;
}

void open_remote(MainWindow& w) {
    if (w.window == nullptr || !w.editor) return;
    if (!w.confirm_discard("unsaved_changes")) return;
    TextEditor& e = *w.editor;
    char answer[4096] = "";
    int32_t length = 0;
    kstv_ui_prompt_text(w.window, e.tr("open_from_url"), e.tr("https_address_document"),
                        "https://", answer, sizeof answer, &length);
    // A negative length would turn into a huge size_t, so it is raised to 0.
    const std::string address = trimmed(std::string(answer, static_cast<size_t>(std::max(length, 0))));
    if (address.empty() || address == "https://") return;
    start_remote_open(e, address);
}

bool complete_remote_open(TextEditor& e) {
    if (!e.remote_job) return false;
    // This copy keeps the job alive after drop_job has reset the editor's pointer; its address is
    // still needed for the log.
    std::shared_ptr<TextEditor::RemoteOpenJob> job = e.remote_job;
    bool ok = false;
    std::string error, path;
    {
        std::lock_guard lock(job->lock);
        // An unfinished job stays in place, so this can be called again on a later paint.
        if (!job->done) return false;
        ok = job->ok;
        error = job->error;
        path = job->temp_path;
    }
    // Without discard, because the file is still to be loaded; it is deleted further down.
    drop_job(e, false);
    if (ok) {
        const std::string extension = path_extension(path);
        const DocumentServices& services = document_services();
        // An unset loader counts as a document that did not open.
        const bool opened = extension == ".docx" ? services.load_docx && services.load_docx(e, path)
                                                 : services.load_by_extension && services.load_by_extension(e, path);
        if (opened) {
            // The loaded file is about to be deleted, so its path must not remain as the
            // document's own.
            e.path.clear();
            e.scroll_y = 0;
            e.remote_status = e.partial_import.empty()
                                  ? std::string()
                                  : std::string(e.tr("opened_in_part_lead")) + e.partial_import;
            app::default_log().info("open_remote: opened '{}'", job->address);
        } else {
            e.remote_status = e.tr("open_url_failed");
            app::default_log().info("open_remote: downloaded '{}' failed to parse", job->address);
        }
        // Runs whether or not the document could be loaded.
        remove_download(path);
    } else {
        e.remote_status = e.tr("open_url_failed_lead") + error;
        app::default_log().error("open_remote: '{}' failed: {}", job->address, error);
    }
    e.repaint();
    return true;
}

}  // namespace kestova::writer

/*
 * Sends one regular file to a CUPS printer and returns the job id, 0 when no destination is found,
 * or -1 for other failures. The file is checked and the destination looked up before a job exists,
 * so those refusals leave nothing in the queue. After that the job is created, its document
 * started, filled in chunks and finished, and a failure after creation cancels the job.
 */
#include "kstv_platform/print.hpp"

#include <cups/cups.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace kstv::platform {

namespace {

constexpr size_t kChunkBytes = 64 * 1024;

int fail(std::string* error, const std::string& why) {
    if (error != nullptr) *error = why;
    return -1;
}

std::string cups_text() {
    const char* text = cupsLastErrorString();
    return text != nullptr && *text != '\0' ? text : "unknown CUPS error";
}

// Closes the descriptor and frees the destination however the job ends.
struct JobInputs {
    // -1 and null mean not yet acquired, so the destructor can run after any early return.
    int fd = -1;
    cups_dest_t* dest = nullptr;
    ~JobInputs() {
        if (fd >= 0) ::close(fd);
        if (dest != nullptr) cupsFreeDests(1, dest);
    }
};

// Sends the open file as the one document of a new job on the destination; the job id or -1.
int send_document(JobInputs& in, const std::string& path, const std::string& title, std::string* error) {
    const char* name = in.dest->name;
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, name, title.c_str(), in.dest->num_options, in.dest->options);
    if (job <= 0) return fail(error, "print " + path + ": " + cups_text());
    const char* doc = std::strrchr(path.c_str(), '/');
    doc = doc != nullptr ? doc + 1 : path.c_str();
    // The server detects the file type itself, and the final 1 marks this as the job's last
    // document.
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, name, job, doc, CUPS_FORMAT_AUTO, 1) != HTTP_STATUS_CONTINUE) {
        // The text is copied before the cancel, because that is a CUPS request too and replaces
        // the last error.
        const std::string why = cups_text();
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name, job, 0);
        return fail(error, "print " + path + ": " + why);
    }
    std::vector<char> chunk(kChunkBytes);
    for (;;) {
        const ssize_t n = ::read(in.fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const std::string why = std::strerror(errno);
            // The document request is ended first, so that the same connection can then carry the
            // cancel.
            cupsFinishDocument(CUPS_HTTP_DEFAULT, name);
            cupsCancelJob2(CUPS_HTTP_DEFAULT, name, job, 0);
            return fail(error, "cannot read " + path + ": " + why);
        }
        if (n == 0) break;
        if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, chunk.data(), static_cast<size_t>(n)) != HTTP_STATUS_CONTINUE) {
            const std::string why = cups_text();
            cupsFinishDocument(CUPS_HTTP_DEFAULT, name);
            cupsCancelJob2(CUPS_HTTP_DEFAULT, name, job, 0);
            return fail(error, "print " + path + ": " + why);
        }
    }
    // The codes up to this one are the successful ones, including jobs accepted with attributes
    // ignored or substituted.
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, name) > IPP_STATUS_OK_CONFLICTING) {
        const std::string why = cups_text();
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name, job, 0);
        return fail(error, "print " + path + ": " + why);
    }
    return job;
}

}  // namespace

int print_file(const std::string& path, const std::string& destination, const std::string& title,
               std::string* error) {
    JobInputs in;
    // The file is opened first and only once: a FIFO or device in its place is refused without
    // blocking, and what is checked is what is sent.
    in.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (in.fd < 0) return fail(error, "cannot read " + path + ": " + std::strerror(errno));
    struct stat st {};
    if (::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode)) return fail(error, "cannot read " + path + ": not a regular file");

    // A null name asks CUPS for the default destination.
    in.dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, destination.empty() ? nullptr : destination.c_str(), nullptr);
    if (in.dest == nullptr) {
        // 0 lets the caller tell a missing printer from a failed job; real job ids are positive.
        if (error != nullptr) *error = destination.empty() ? "no default printer" : "no printer named " + destination;
        return 0;
    }
    return send_document(in, path, title, error);
}

}  // namespace kstv::platform

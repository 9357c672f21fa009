/*
 * Writes the bytes of a PDF to a file or to memory and keeps the offset of each numbered object
 * for the cross-reference table. Callers reserve a number, begin the object, write its body and
 * end it; the table comes after the objects, and a file is then committed. A failure is remembered
 * and turns later writes into no-ops, so callers can check once at the end.
 */
#include "pdf_output.hpp"

#include <cstdio>
#include <new>

#include "number_format.hpp"

namespace kstv::pdf {

PdfOutput::PdfOutput() = default;

PdfOutput::PdfOutput(const std::string& path) : to_file_(true) { failed_ = !file_.open(path); }

void PdfOutput::write(std::string_view bytes) {
    if (failed_ || bytes.empty()) return;
    if (to_file_) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), file_.stream()) != bytes.size()) {
            failed_ = true;
            return;
        }
    } else {
        try {
            memory_.append(bytes);
        } catch (const std::bad_alloc&) {
            failed_ = true;
            return;
        }
    }
    // Reached after a complete write, so size_ stays the offset at which the next byte will land.
    size_ += bytes.size();
}

// Object numbers start at 1, so number n has its offset in slot n - 1.
int PdfOutput::reserve() {
    offsets_.push_back(kUnwritten);
    return static_cast<int>(offsets_.size());
}

void PdfOutput::begin_object(int number) {
    if (number < 1 || static_cast<std::size_t>(number) > offsets_.size()) return;
    // Taken before the header is written, because the table must point at the start of "N 0 obj".
    offsets_[static_cast<std::size_t>(number) - 1] = size_;
    std::string header;
    append_int(header, number);
    header += " 0 obj\n";
    write(header);
}

// The entries must begin with "<<" and be left open, as the closing ">>" is added here. /Length
// counts the data alone, without the line feed before endstream.
void PdfOutput::stream_object(int number, std::string_view entries, std::string_view data) {
    begin_object(number);
    std::string head(entries);
    head += " /Length ";
    append_int(head, static_cast<std::int64_t>(data.size()));
    head += " >>\nstream\n";
    write(head);
    write(data);
    write("\nendstream\n");
    end_object();
}

std::vector<int> PdfOutput::unwritten() const {
    std::vector<int> numbers;
    for (std::size_t i = 0; i < offsets_.size(); ++i)
        if (offsets_[i] == kUnwritten) numbers.push_back(static_cast<int>(i) + 1);
    return numbers;
}

void PdfOutput::write_xref_and_trailer(int root, int info) {
    // Read before anything is appended, as startxref must give the position of the word xref.
    const std::uint64_t xref = size_;
    std::string out = "xref\n0 ";
    // Counts one more than the objects, for entry 0, the head of the free list: three objects give
    // 4. The entries must be exactly 20 bytes long, hence the space before each line feed.
    append_int(out, static_cast<std::int64_t>(offsets_.size() + 1));
    out += "\n0000000000 65535 f \n";
    for (const std::uint64_t offset : offsets_) {
        char entry[32];
        // Every object is written before the table; an unwritten one is listed as free.
        if (offset == kUnwritten) std::snprintf(entry, sizeof entry, "0000000000 65535 f \n");
        else std::snprintf(entry, sizeof entry, "%010llu 00000 n \n", static_cast<unsigned long long>(offset));
        out += entry;
    }
    out += "trailer\n<< /Size ";
    append_int(out, static_cast<std::int64_t>(offsets_.size() + 1));
    out += " /Root ";
    append_int(out, root);
    out += " 0 R";
    if (info > 0) {
        out += " /Info ";
        append_int(out, info);
        out += " 0 R";
    }
    out += " >>\nstartxref\n";
    append_int(out, static_cast<std::int64_t>(xref));
    out += "\n%%EOF\n";
    write(out);
}

bool PdfOutput::commit() {
    if (!to_file_) return !failed_;
    if (failed_) return false;
    if (!file_.commit()) failed_ = true;
    return !failed_;
}

// Works for memory alone. Numbers reserved after the mark are dropped, while older ones written
// after it become unwritten again: with a mark at 500, an object at 620 loses its offset.
void PdfOutput::rewind(const Mark& mark) {
    if (to_file_ || mark.size > size_) return;
    memory_.resize(static_cast<std::size_t>(mark.size));
    size_ = mark.size;
    if (offsets_.size() > mark.objects) offsets_.resize(mark.objects);
    for (std::uint64_t& offset : offsets_)
        if (offset != kUnwritten && offset >= mark.size) offset = kUnwritten;
    failed_ = mark.failed;
}

}  // namespace kstv::pdf

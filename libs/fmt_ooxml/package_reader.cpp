/*
 * Loads parts of a zip package into memory under size limits, parses them as XML and follows
 * relationships from one part to another. A read first looks at the declared size, then charges it
 * to the shared report and only then allocates and inflates. Failures come back as a status
 * instead of an exception, and those worth telling the user are also noted in the report. The path
 * helpers below turn a relationship target into an entry name that can be read the same way.
 */
#include "package_reader.hpp"

#include <spdlog/spdlog.h>

#include <cstring>
#include <new>

namespace kestova::ooxml {

// An entry without a size: missing, or present with unreadable information.
PartBytes Package::size_unknown(const std::string& name) {
    PartBytes part;
    kstv_error error{};
    size_t length = 0;
    // Asks for the entry without a buffer, only to learn the error code. KSTV_ERR_IO is taken as
    // an entry that exists but cannot be read; other results leave the default status, missing,
    // and add no note.
    if (kstv_zip_reader_read_entry(reader_, name.c_str(), nullptr, &length, &error) != KSTV_ERR_IO) return part;
    report_.skipped(name + " unreadable");
    part.status = PartStatus::unreadable;
    return part;
}

PartBytes Package::read_part(const std::string& name) {
    PartBytes part;
    const int64_t declared = kstv_zip_reader_entry_size(reader_, name.c_str());
    // Tested before the negative sizes, so that this special value ends as refused and not as a
    // missing entry.
    if (declared == KSTV_ZIP_ENTRY_TOO_LARGE) {
        spdlog::warn("kstv_ooxml: zip entry '{}' declares more than {} bytes (cap {}), refusing", name,
                     KSTV_ZIP_MAX_ENTRY_SIZE, kPartCap);
        report_.skipped(name + " over the part size cap");
        part.status = PartStatus::refused;
        return part;
    }
    if (declared < 0) return size_unknown(name);
    const auto size = static_cast<uint64_t>(declared);
    if (size > kPartCap) {
        spdlog::warn("kstv_ooxml: zip entry '{}' declares {} bytes (cap {}), refusing", name, size, kPartCap);
        report_.skipped(name + " over the part size cap");
        part.status = PartStatus::refused;
        return part;
    }
    // Compares with what is left instead of adding to the sum. With 900000000 bytes used,
    // 173741824 remain, so a part of 200000000 is refused although it is under the part cap. The
    // subtraction cannot wrap while bytes are counted only after this check.
    if (size > kImportBudget - report_.budget_used()) {
        spdlog::warn("kstv_ooxml: zip entry '{}' ({} bytes) exceeds import budget (used {} of {}), refusing", name,
                     size, report_.budget_used(), kImportBudget);
        report_.skipped(name + " over the import budget");
        part.status = PartStatus::refused;
        return part;
    }
    // Counted before the read, so a part that fails to inflate still uses up its share.
    report_.count(size);
    // An empty entry returns with the default status, missing, and leaves no note in the report.
    if (size == 0) return part;
    // Left uninitialised: the zip reader overwrites every byte it reports.
    part.data.reset(new (std::nothrow) char[size]);
    if (!part.data) {
        spdlog::warn("kstv_ooxml: zip entry '{}' allocation failed ({} bytes)", name, size);
        report_.skipped(name + " could not be allocated");
        part.status = PartStatus::refused;
        return part;
    }
    // Passed in as the capacity of the buffer and read back as the number of bytes delivered.
    size_t length = static_cast<size_t>(size);
    if (kstv_zip_reader_read_entry(reader_, name.c_str(), reinterpret_cast<uint8_t*>(part.data.get()), &length,
                                   nullptr) != KSTV_OK) {
        // Drops a partly filled buffer, so a failed part never carries bytes.
        part.data.reset();
        report_.skipped(name + " unreadable");
        part.status = PartStatus::unreadable;
        return part;
    }
    part.size = length;
    part.status = length == 0 ? PartStatus::missing : PartStatus::ok;
    return part;
}

void Package::read_xml(const std::string& name, XmlPart& out) { parse_xml(read_part(name), out); }

void Package::parse_xml(PartBytes bytes, XmlPart& out) {
    // The bytes move into the result before parsing, because the tree will point into that buffer
    // and the two have to live equally long.
    out.bytes = std::move(bytes);
    out.status = out.bytes.status;
    if (!out.bytes.ok()) return;
    // Default options keep DOCTYPE out of the tree and leave entity references of a DTD as text;
    // text stored in its element saves a node per value.
    const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_embed_pcdata;
    // Parsing in place rewrites the buffer, so the bytes no longer hold the original text
    // afterwards.
    const pugi::xml_parse_result parsed =
        out.doc.load_buffer_inplace(out.bytes.data.get(), out.bytes.size, options, pugi::encoding_auto);
    // A partial tree may remain in the document after an error, so callers have to look at the
    // status first.
    if (!parsed) out.status = PartStatus::malformed;
}

std::string part_folder(const std::string& part) {
    const std::size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash);
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels", and an empty name gives "_rels/.rels", the
// relationships of the package itself.
std::string relationships_part_name(const std::string& part) {
    const std::size_t slash = part.rfind('/');
    const std::string name = slash == std::string::npos ? part : part.substr(slash + 1);
    const std::string folder = part_folder(part);
    return folder.empty() ? "_rels/" + name + ".rels" : folder + "/_rels/" + name + ".rels";
}

// Resolves a target against the folder of the part that names it: "../drawings/drawing1.xml" seen
// from "xl/worksheets/sheet1.xml" becomes "xl/drawings/drawing1.xml".
std::string resolve_part_target(const std::string& source_part, const std::string& target) {
    if (target.empty()) return {};
    if (target[0] == '/') return target.substr(1);
    const std::string folder = part_folder(source_part);
    const std::string joined = folder.empty() ? target : folder + "/" + target;
    std::vector<std::string> kept;
    std::size_t start = 0;
    while (start <= joined.size()) {
        std::size_t end = joined.find('/', start);
        if (end == std::string::npos) end = joined.size();
        const std::string segment = joined.substr(start, end - start);
        if (segment == "..") {
            // A ".." with nothing left to remove is ignored, so the result cannot climb above the
            // package root.
            if (!kept.empty()) kept.pop_back();
        } else if (!segment.empty() && segment != ".") {
            kept.push_back(segment);
        }
        start = end + 1;
    }
    std::string result;
    for (const std::string& segment : kept) {
        if (!result.empty()) result += '/';
        result += segment;
    }
    return result;
}

std::vector<XlsxRelationship> read_relationships(Package& package, const std::string& rels_part) {
    std::vector<XlsxRelationship> list;
    XmlPart part;
    package.read_xml(rels_part, part);
    if (!part.ok()) return list;
    // A missing attribute reads as an empty string, so incomplete entries stay in the list.
    for (pugi::xml_node rel = part.doc.child("Relationships").child("Relationship"); rel;
         rel = rel.next_sibling("Relationship"))
        list.push_back({rel.attribute("Id").value(), rel.attribute("Type").value(), rel.attribute("Target").value(),
                        rel.attribute("TargetMode").value()});
    return list;
}

// Requires a slash before the name, so a type ending in "/comments" matches "comments" while one
// ending in "/xcomments" does not. The size test keeps the index of that slash in range.
bool relationship_type_is(const std::string& type, std::string_view name) {
    return type.size() > name.size() && type.compare(type.size() - name.size(), name.size(), name) == 0 &&
           type[type.size() - name.size() - 1] == '/';
}

std::string related_part(const std::string& source_part, const std::vector<XlsxRelationship>& rels,
                         std::string_view type_name) {
    for (const XlsxRelationship& rel : rels)
        if (relationship_type_is(rel.type, type_name) && rel.mode != "External")
            return resolve_part_target(source_part, rel.target);
    return {};
}

const char* status_text(PartStatus status) {
    switch (status) {
        case PartStatus::ok: return "read";
        case PartStatus::missing: return "missing";
        case PartStatus::refused: return "refused";
        case PartStatus::unreadable: return "unreadable";
        case PartStatus::malformed: return "not well-formed";
    }
    return "unknown";
}

}  // namespace kestova::ooxml

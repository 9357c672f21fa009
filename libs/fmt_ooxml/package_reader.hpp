// One opened package: parts read whole under the part cap and the call's budget, relationship
// parts, and the resolution of relationship targets into part names. Part names are the archive's
// entry names ("/"-separated, case as stored, no leading "/"); a target is never opened as a file
// or fetched as a URL, only looked up among the entries.
#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "import_report.hpp"
#include "kstv_io.h"

namespace kestova::ooxml {

enum class PartStatus {
    ok,
    missing,     // no such entry, or an entry of no bytes
    refused,     // over the part cap or the budget, or no memory for it
    unreadable,  // the archive could not deliver its bytes (corrupt data, lying sizes)
    malformed,   // read, but not well-formed XML
};

// The bytes of one part. A part of 0 bytes comes back as missing.
struct PartBytes {
    PartStatus status = PartStatus::missing;
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    bool ok() const { return status == PartStatus::ok; }
};

// A part parsed as XML. The document points into the bytes, which it keeps alive.
struct XmlPart {
    PartStatus status = PartStatus::missing;
    PartBytes bytes;
    pugi::xml_document doc;
    bool ok() const { return status == PartStatus::ok; }
};

struct XlsxRelationship {
    std::string id;
    std::string type;
    std::string target;
    std::string mode;  // "External" for a target outside the package
};

class Package {
public:
    Package(kstv_zip_reader* reader, ImportReport& report) : reader_(reader), report_(report) {}

    // The whole uncompressed content of one part, after its declared size passed the cap and the
    // budget. Refusals and failed reads are logged (refusals only) and noted in the report.
    PartBytes read_part(const std::string& name);
    // read_part, then an XML parse that keeps whitespace-only text of elements without child
    // elements (a cell holding " ") and expands no entity declarations.
    void read_xml(const std::string& name, XmlPart& out);
    // The parse step of read_xml, for bytes already read.
    static void parse_xml(PartBytes bytes, XmlPart& out);

    ImportReport& report() { return report_; }

private:
    PartBytes size_unknown(const std::string& name);

    kstv_zip_reader* reader_;
    ImportReport& report_;
};

std::string part_folder(const std::string& part);
std::string relationships_part_name(const std::string& part);
std::string resolve_part_target(const std::string& source_part, const std::string& target);
// The Relationship entries of a relationship part in document order; empty when it cannot be read.
std::vector<XlsxRelationship> read_relationships(Package& package, const std::string& rels_part);

// True when a relationship type names `name` ("drawing", "comments"): its last path segment, in
// the transitional and the strict namespaces alike.
bool relationship_type_is(const std::string& type, std::string_view name);
// The target part of the first relationship of that type, "" when there is none (external
// targets are no parts).
std::string related_part(const std::string& source_part, const std::vector<XlsxRelationship>& rels,
                         std::string_view type_name);

// The text of a status for "partial import:" notes ("missing", "refused", ...).
const char* status_text(PartStatus status);

}  // namespace kestova::ooxml

// The writer framework: a set file is our header followed by a family's
// section, written line by line from the reference model. Each family adds
// one writer function and one line in the family table (families.cpp).
#pragma once

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tools/model.hpp"

namespace kelvor::tools {

// What a writer is asked for; families read the options that concern them.
struct SetOptions {
    std::string name;                 // set name in the header (default: family key)
    int members = 0;                  // highest member number (nmem)
    int order_pdf = 1;
    int order_alphas = 1;
    // family-specific options from the command line, "--key=value"
    std::map<std::string, std::string> extra;
    // the extra keys a writer has asked for; any other is refused after writing
    mutable std::set<std::string> consulted;

    std::string option(const std::string& key, const std::string& fallback) const;
    double option(const std::string& key, double fallback) const;
    int option(const std::string& key, int fallback) const;
};

// The header keys of a set file, written in order before "section".
struct SetHeader {
    std::vector<std::pair<std::string, std::string>> entries;
    void set(std::string key, std::string value);  // replaces an earlier value
    void add(std::string key, std::string value);  // repeatable keys (description, parameters)
};

// A number as a header or label value: the shortest text that reads back
// as the same double.
std::string format_number(double v);

// The header keys every family writes alike: name (default: the backend key),
// backend, a description saying what kind of synthetic set it is, the orders,
// the model's alpha_s and masses, and for a set with error members how they
// give the uncertainty (pairs: hessian; otherwise symmhessian). The writer adds
// its ranges and q2fit, and replaces errors where its family differs.
SetHeader model_header(const ReferenceModel& model, const SetOptions& options,
                       std::string_view backend, std::string_view kind);

// An open set file: the header, then section lines.
class SetFile {
public:
    explicit SetFile(std::FILE* out) : out_(out) {}
    void header(const SetHeader& header);   // writes "KELVOR-SET 1", the keys, "section"
    void line(std::string_view text);       // one section line
    std::FILE* stream() const { return out_; }

private:
    std::FILE* out_;
};

using FamilyWriter = void (*)(const ReferenceModel& model, const SetOptions& options,
                              SetFile& file);

struct Family {
    std::string_view key;           // the backend key of the header
    FamilyWriter write;
    std::string_view summary;       // one line for --help
};

// The family table; nullptr for an unknown key.
const Family* find_family(std::string_view key);
const std::vector<Family>& families();

// The model a set is written from: the given one with the --model-KEY options
// of its shape applied (model-gluon-power, model-sea-power,
// model-valence-power, model-up-valence-tail, model-down-valence-tail,
// model-strange, model-charm, model-spread, and model-alphas-mz for
// alpha_s(M_Z)); a value
// outside the plausible range of ModelShape is refused.
ReferenceModel model_of(const ReferenceModel& model, const SetOptions& options);

// Writes a whole set to path, from model_of(model, options); false (and a
// message on stderr) if it cannot.
bool write_set(const std::string& family, const std::string& path,
               const SetOptions& options, const ReferenceModel& model = {});

}  // namespace kelvor::tools

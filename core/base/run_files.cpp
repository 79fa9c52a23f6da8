/*
 * Turns the names of a run's files into paths. It trims blanks, tests for unused slots, and puts
 * the master file's input or output folder in front of a name, cut to its recorded length. It
 * finds fixed-name entries by name and use, and recognises exchange-folder names by their shape.
 * fixed_path sends each entry through input_path or output_path by its folder; a working-folder
 * entry stays its bare name.
 */
#include "core/base/run_files.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace velm {

namespace {

bool blank(char c) {
    return c == ' ' || c == '\t';
}

// The name without the blanks around it.
std::string_view trimmed(std::string_view name) {
    while (!name.empty() && blank(name.front())) name.remove_prefix(1);
    while (!name.empty() && blank(name.back())) name.remove_suffix(1);
    return name;
}

// The folder prefix of the master file's directory line, cut to its length.
std::string prefix(const std::string& path, int length) {
    // A length of zero or less gives no folder at all; a length beyond the path keeps the whole
    // path.
    return length > 0 ? path.substr(0, std::min(path.size(), static_cast<std::size_t>(length)))
                      : std::string();
}

} // namespace

bool slot_unused(std::string_view name) {
    const std::string_view t = trimmed(name);
    if (t.empty()) return true;
    constexpr std::string_view kUnusedName = "none";
    return t.size() == kUnusedName.size() &&
           std::equal(t.begin(), t.end(), kUnusedName.begin(), [](char a, char b) {
               // Only the name's character is lowered, so the constant must stay lowercase; " NONE
               // " and "None" both match.
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

std::string input_path(const Sim& s, std::string_view name) {
    // Unlike output_path, the input name is not trimmed, so blanks around it stay part of the
    // path.
    return prefix(s.filenam.path1, s.pathnam.lpath[1]) + std::string(name);
}

std::string output_path(const Sim& s, std::string_view name) {
    return prefix(s.filenam.path2, s.pathnam.lpath[2]) + std::string(trimmed(name));
}

const FixedFile& fixed_file(std::string_view name, RunFileUse use) {
    // A name may appear with both uses or in two folders; the first entry in list order with the
    // asked use is returned.
    for (const FixedFile& f : kFixedFiles)
        if (f.use == use && name == f.name) return f;
    throw std::logic_error("no fixed-name file " + std::string(name));
}

std::string fixed_path(const Sim& s, const FixedFile& f) {
    switch (f.folder) {
    case RunFolder::input:
        return input_path(s, f.name);
    case RunFolder::output:
        return output_path(s, f.name);
    case RunFolder::working:
        break;
    }
    return f.name;
}

int exchange_file_number(std::string_view name, std::string_view ending) {
    constexpr std::size_t kDigits = 7;
    // The length check comes first, so indexing below stays in range: "t0000600.sig" is 1 + 7 + 4
    // = 12 characters.
    if (name.size() != 1 + kDigits + ending.size() || name.front() != 't' ||
        !name.ends_with(ending))
        return -1;
    int n = 0;
    for (std::size_t k = 1; k <= kDigits; ++k) {
        if (name[k] < '0' || name[k] > '9') return -1;
        // Seven digits give at most 9999999, well within int.
        n = 10 * n + (name[k] - '0');
    }
    return n;
}

std::optional<ExchangeFile> exchange_file(std::string_view file_name) {
    for (int k = 1; k <= kAtmsPrograms; ++k)
        if (file_name == "atms" + std::to_string(k) + ".exe")
            return ExchangeFile{RunFileUse::read, "a management program the run starts"};
    if (exchange_file_number(file_name, ".sig") >= 0)
        return ExchangeFile{RunFileUse::read, "a signal state file of the external controller"};
    // The length test needs at least one character after "signals.".
    if (file_name.starts_with("signals.") && file_name.size() > 8)
        return ExchangeFile{RunFileUse::read, "a per-plan signal file"};
    if (exchange_file_number(file_name, ".det") >= 0)
        return ExchangeFile{RunFileUse::written, "a detector exchange report"};
    return std::nullopt;
}

} // namespace velm

/*
 * Builds the default file map of a language folder and writes such a map to disk. The transducers,
 * tree and phoneme set are built in memory, keyed by file name, so tests can replace or add
 * entries before write_language_files puts them in a folder.
 */
#include "support/language_files.hpp"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "support/dtree_writer.hpp"
#include "support/fst_writer.hpp"
#include "support/phoneme_xml.hpp"

namespace Orvanel::test {

// write_count keeps its default of true, so a zero part count follows the single part.
std::string fst_bytes(std::string_view description) { return fst_file({description}); }

// The table is empty; the only arc, "*:*", loops on final state 0, so each input symbol is copied.
std::string identity_fst() { return fst_bytes("symbols:\nfinal: 0\n0 -> 0 *:*\n"); }

language_file_set base_language_files() {
    language_file_set files;
    for (const char* name : {"tok.fst", "key.fst", "numbers.fst", "gpos.fst", "syl.fst", "spell.fst", "msg.fst"})
        files[name] = identity_fst();
    // Ids run from A=2 to c=7; the copy arc comes first because arcs keep their line order.
    files["downcase.fst"] = fst_bytes(
        "symbols: A B C a b c\nfinal: 0\n0 -> 0 *:*\n0 -> 0 A:a\n0 -> 0 B:b\n0 -> 0 C:c\n"
        "0 -> 0 a:a\n0 -> 0 b:b\n0 -> 0 c:c\n");
    // A single leaf, so every question about phrasing yields "NB".
    files["phrasing.dt"] = write_dtree(leaf(dt_text("NB"))).bytes();
    files["phonemes.xml"] = phoneme_xml({{{"name", "a"}, {"vc", "+"}},
                                         {{"name", "b"}, {"vc", "-"}},
                                         {{"name", "c"}, {"vc", "-"}},
                                         {{"name", "pau"}, {"vc", "-"}}});
    files["labelling.xml"] = "<labelling><format/></labelling>";
    return files;
}

std::string write_language_files(const std::string& folder, const language_file_set& files) {
    const std::filesystem::path base(folder);
    std::filesystem::create_directories(base);
    // Map order writes the files by name; existing files are truncated. The first failure throws,
    // and files written before it stay on disk.
    for (const auto& [name, content] : files) {
        std::ofstream out(base / name, std::ios::binary);
        out << content;
        // Checking after the write catches a failed open as well as a failed write.
        if (!out) throw std::runtime_error("cannot write " + (base / name).string());
    }
    return folder;
}

}  // namespace Orvanel::test

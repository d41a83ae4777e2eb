/*
 * Macedonian front end. It loads g2p.fst and lseq.fst, which must exist, and stress_marks.fst,
 * which may be absent. Each word is then transcribed by the first path that applies.
 */
#include "languages/macedonian.hpp"

#include <iterator>

#include "core/unicode.hpp"
#include "languages/front_end_files.hpp"

namespace Orvanel {

macedonian::macedonian(const macedonian_info& info, const language_components& components)
    : language(info, components),
      info_(&info),
      g2p_fst_(load_language_fst(info, "g2p.fst")),
      lseq_fst_(load_language_fst(info, "lseq.fst")),
      stress_marks_fst_(load_optional_language_fst(info, "stress_marks.fst")) {}

const language_info& macedonian::get_info() const { return *info_; }

std::vector<std::string> macedonian::transcribe_word(const item& word) const {
    const std::string& name = word.get_name();
    // Words marked "lseq" skip stress marking altogether.
    if (word.has_feature("lseq")) return translate_letters(lseq_fst_, name);
    std::vector<std::string> letters;
    split_into_code_points(name, letters);
    if (stress_marks_fst_) {
        std::vector<std::string> marked;
        // When stress_marks.fst rejects the letters, whatever it wrote into marked is dropped and
        // g2p.fst reads the plain letters instead.
        if (stress_marks_fst_->translate(letters.begin(), letters.end(), std::back_inserter(marked)))
            return translate_symbols(g2p_fst_, marked);
    }
    return translate_symbols(g2p_fst_, letters);
}

}  // namespace Orvanel

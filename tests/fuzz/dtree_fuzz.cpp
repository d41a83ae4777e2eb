// Loads a decision tree from the input and walks it with answers that depend on
// the feature names, so every kind of question meets every kind of value.
#include "core/dtree.hpp"
#include "core/exception.hpp"

#include <cstdint>
#include <string_view>
#include <typeinfo>

namespace {

class hashed_features : public Orvanel::dtree::features {
public:
    explicit hashed_features(unsigned seed) : seed_(seed) {}
    Orvanel::value eval(const std::string& name) const override {
        unsigned h = seed_;
        for (unsigned char c : name) h = h * 31 + c;
        switch (h % 4) {
            case 0: return {};
            case 1: return Orvanel::value(h % 70000);
            case 2: return Orvanel::value(std::to_string(h % 10));
            default: return Orvanel::value(name);
        }
    }

private:
    unsigned seed_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const auto root = Orvanel::load_dtree_from_bytes(bytes);
        for (unsigned seed = 0; seed < 4; ++seed) {
            try {
                (void)Orvanel::dtree::walk(*root, hashed_features(seed));
            } catch (const std::bad_cast&) {
            }
        }
    } catch (const Orvanel::file_format_error&) {
    }
    return 0;
}

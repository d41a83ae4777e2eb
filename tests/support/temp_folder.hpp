// A fresh folder under the system's temporary folder, removed with its content
// when the helper goes out of scope.
#pragma once

#include <string>

namespace Orvanel::test {

class temp_folder {
public:
    temp_folder();
    ~temp_folder();
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;

    const std::string& path() const { return path_; }
    // path() joined with a relative name.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // Writes a file (creating its parent folders) and returns its path.
    std::string write(const std::string& name, const std::string& content) const;
    // Creates a folder (and its parents) and returns its path.
    std::string make_folder(const std::string& name) const;

private:
    std::string path_;
};

// The whole content of a file, or an empty string when it cannot be read.
std::string read_text(const std::string& path);

}  // namespace Orvanel::test

// orvanel-demo-data FOLDER BASE_URL
// Writes the demo package directory ("app_server.json"), the language and voice
// archives and the screen-reader add-on into FOLDER, for the local data server
// to serve under BASE_URL (the archives' addresses are BASE_URL + "/" + name).
// Also writes "broken.zip", bytes that are no zip archive, for failure tests.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "support/demo_packages.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: orvanel-demo-data FOLDER BASE_URL\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    try {
        std::filesystem::create_directories(folder);
        const auto put = [&folder](const std::string& name, const std::string& content) {
            const auto path = folder / name;
            const auto temporary = folder / (name + ".new");
            {
                std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
                out << content;
                out.close();
                if (!out) throw std::runtime_error("Unable to write " + temporary.string());
            }
            std::filesystem::rename(temporary, path);
        };
        Orvanel::test::write_demo_packages(Orvanel::test::standard_demo(), argv[2], put);
        put("broken.zip", "these bytes are not a zip archive");
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}

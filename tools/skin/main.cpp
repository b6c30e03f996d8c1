// tarvel-skin: makes a skin picture from its description.
//   tarvel-skin DESCRIPTION.skin OUTPUT.png
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "canvas.h"
#include "description.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tarvel-skin DESCRIPTION.skin OUTPUT.png\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "tarvel-skin: cannot read %s\n", argv[1]);
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string path = argv[1];
    size_t slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Included files are looked up beside the description, by a plain name only.
    IncludeLoader load = [&folder](const std::string& file, std::string* out) {
        if (file.empty() || file.find('/') != std::string::npos || file[0] == '.') return false;
        std::ifstream included(folder + file, std::ios::binary);
        if (!included) return false;
        std::ostringstream content;
        content << included.rdbuf();
        *out = content.str();
        return true;
    };
    Canvas canvas;
    std::string error;
    if (!RunDescription(name, text.str(), load, &canvas, &error)) {
        std::fprintf(stderr, "tarvel-skin: %s\n", error.c_str());
        return 1;
    }
    // Written beside the target first, so a failed write never leaves half a picture behind.
    std::string temporary = std::string(argv[2]) + ".part";
    if (!WritePng(canvas, temporary, &error) || std::rename(temporary.c_str(), argv[2]) != 0) {
        std::remove(temporary.c_str());
        std::fprintf(stderr, "tarvel-skin: %s\n", error.empty() ? "cannot write the picture" : error.c_str());
        return 1;
    }
    return 0;
}

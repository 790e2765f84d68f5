// A scratch folder for tests that write files; removed with everything in it at the end.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

class TTempDir {
public:
    TTempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zanbolo-XXXXXX").string();
        FPath = mkdtemp(&pattern[0]) ? pattern : throw std::runtime_error("mkdtemp failed");
    }
    ~TTempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::string& Path() const { return FPath; }

    // Writes bytes to the file name (native, relative to the folder) and returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const {
        const std::string path = FPath + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

private:
    std::string FPath;
};

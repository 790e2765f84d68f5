// Running the replay tool from a test and reading what it printed and wrote: its output and
// exit status, its JSON event lines, and the PNG pictures it saves.
#pragma once

#include <png.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace replay_run {

inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct TRun {
    std::string Output;
    int Status = -1;
};

inline TRun RunTool(const std::string& dir, const std::string& args, const char* redirect) {
    // The time limit makes a run that hangs fail instead of stopping the suite.
    const std::string command = "cd '" + dir +
                                "' && timeout 120 '" ZANBOLO_BINARY_DIR "/zanbolo-replay' " + args +
                                " " + redirect;
    TRun run;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            run.Output.append(buffer, n);
        const int status = pclose(pipe);
        run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return run;
}

// A PNG as rows of red, green and blue bytes.
struct TPicture {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Rgb;
    const uint8_t* At(int x, int y) const { return &Rgb[(size_t(y) * Width + x) * 3]; }
};

inline TPicture ReadPng(const std::string& path) {
    TPicture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
    image.format = PNG_FORMAT_RGB;
    picture.Rgb.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, picture.Rgb.data(), 0, nullptr)) {
        picture.Width = int(image.width);
        picture.Height = int(image.height);
    }
    return picture;
}

// The value of a field of a JSON event line as written (a quoted string, a number or a
// list), or "" where the event has no such field.
inline std::string Field(const std::string& event, const std::string& field) {
    const std::string key = "\"" + field + "\":";
    const size_t start = event.find(key);
    if (start == std::string::npos) return "";
    // The value ends at the first comma or brace outside quotes and brackets.
    size_t end = start + key.size();
    int depth = 0;
    bool quoted = false;
    for (; end < event.size(); ++end) {
        const char c = event[end];
        if (quoted) {
            if (c == '\\') {
                ++end;
            } else if (c == '"') {
                quoted = false;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == '[') {
            ++depth;
        } else if (c == ']') {
            --depth;
        } else if ((c == ',' || c == '}') && depth == 0) {
            break;
        }
    }
    return event.substr(start + key.size(), end - start - key.size());
}

// That field of every event of a kind, in order.
inline std::vector<std::string> Fields(const std::vector<std::string>& events,
                                       const std::string& kind, const std::string& field) {
    std::vector<std::string> values;
    for (const std::string& event : events) {
        if (event.find("\"ev\":\"" + kind + "\"") != std::string::npos)
            values.push_back(Field(event, field));
    }
    return values;
}

}  // namespace replay_run

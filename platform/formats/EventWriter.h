// JSON text: the replay tool's output (and the web page's, when asked), one object a line,
// written to standard output as soon as it is complete.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// text as a quoted JSON string: '"', '\\' and the control characters escaped (\n, \r and
// \t by name, the others as \u00XX); every other byte is copied as it is.
std::string JsonString(const std::string& text);

// One JSON object a line: {"t":..., "ev":"...", more fields}.
class TEventWriter {
public:
    TEventWriter& Begin(uint32_t time, const char* event) {
        FLine = "{\"t\":" + std::to_string(time) + ",\"ev\":\"" + event + "\"";
        return *this;
    }
    TEventWriter& Field(const char* name, const std::string& utf8) {
        FLine += std::string(",\"") + name + "\":" + JsonString(utf8);
        return *this;
    }
    TEventWriter& Field(const char* name, long long number) {
        FLine += std::string(",\"") + name + "\":" + std::to_string(number);
        return *this;
    }
    TEventWriter& List(const char* name, const std::vector<std::string>& utf8) {
        FLine += std::string(",\"") + name + "\":[";
        for (size_t i = 0; i < utf8.size(); ++i) FLine += (i ? "," : "") + JsonString(utf8[i]);
        FLine += "]";
        return *this;
    }
    void End() { Print(FLine + "}\n"); }
    // A JSON object made elsewhere ("{...}", such as a recorded sound call), with the time
    // put first, as one line.
    void Object(uint32_t time, const std::string& object) {
        Print("{\"t\":" + std::to_string(time) + "," + object.substr(1) + "\n");
    }

private:
    static void Print(const std::string& line) {
        std::fputs(line.c_str(), stdout);
        std::fflush(stdout);
    }
    std::string FLine;
};

#include "SoundFileReader.h"

#include "Exceptions.h"
#include "Files.h"
#include "Tell.h"

bool TSoundFileReader::Read(const std::string& path, size_t maxBytes, TCheck check,
                            std::vector<uint8_t>& bytes) {
    try {
        bytes = ReadFileBytes(path, maxBytes);
    } catch (const Exception& error) {
        bytes.clear();
        Report(path, error.what());
        return false;
    }
    const std::string why = check(bytes.data(), bytes.size());
    if (why.empty()) return true;
    Report(path, "not played, " + why);
    bytes.clear();
    return false;
}

void TSoundFileReader::Report(const std::string& path, const std::string& what) {
    if (!FReported.insert(path + '\n' + what).second) return;
    const std::string shown = VisibleNuls(path);  // as an error's message shows it
    const std::string line = what.compare(0, shown.size(), shown) == 0 ? what : shown + ": " + what;
    Tell(VisibleNuls(line) + "; playing silence");
}

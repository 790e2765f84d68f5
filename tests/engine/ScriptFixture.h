// The script engine's tests: scripts written to a scratch folder and loaded, and a log of
// everything the handlers were handed.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Application.h"
#include "Exceptions.h"
#include "HeadlessSystem.h"
#include "MivoScript.h"
#include "MivoUtility.h"
#include "MyCrypt.h"
#include "ResetForTests.h"
#include "ShiftJis.h"
#include "TempDir.h"

inline const std::string kWideAt = "\x81\x97";  // ＠
inline const std::string kHyou = "\x95\x5C";    // 表: its second byte is '\'

inline std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// Everything the handlers saw, in order: "page:a|b", "text:a", "break", "cmd:#midi|a.mid".
inline std::vector<std::string> Log;

inline std::string Joined(const TStringDynArray& words) {
    std::string text;
    for (size_t i = 0; i < words.size(); ++i) text += (i ? "|" : "") + words[i];
    return text;
}

inline void RecordPage(const TStringDynArray& page) { Log.push_back("page:" + Joined(page)); }
inline void RecordText(const std::string& text) { Log.push_back("text:" + text); }
inline void RecordBreak() { Log.push_back("break"); }
inline void RecordCommand(const TStringDynArray& words) { Log.push_back("cmd:" + Joined(words)); }
inline void RecordOther(const TStringDynArray& words) { Log.push_back("other:" + Joined(words)); }

class MivoScriptTest : public testing::Test {
protected:
    void SetUp() override {
        ResetForTests();
        Log.clear();
    }

    // A script on the given file lines (each ended by LF), in page mode with 4 lines a page.
    std::unique_ptr<TMivoScript> Load(const std::vector<std::string>& lines, int pageSize = 4) {
        return LoadBytes(JoinLines(lines), pageSize);
    }
    std::unique_ptr<TMivoScript> LoadBytes(const std::string& bytes, int pageSize = 4) {
        auto script = std::make_unique<TMivoScript>(FDir.Write("story.txt", bytes), false);
        script->SetLinesPerPage(pageSize);
        script->SetPageHandler(RecordPage);
        return script;
    }
    std::vector<std::string> StoredLines(const std::string& bytes, bool scrambled = false) {
        TMivoScript script(FDir.Write("story.txt", bytes), scrambled);
        const TScriptUnit& unit = script.Units().at(0);
        EXPECT_EQ(unit.Count, static_cast<int32_t>(unit.Lines.size()));
        EXPECT_EQ(unit.Position, 0);
        return unit.Lines;
    }
    // The log of the given number of Advances.
    static std::vector<std::string> Run(TMivoScript& script, int advances) {
        for (int i = 0; i < advances; ++i) script.Advance();
        return Log;
    }

    TTempDir FDir;
};

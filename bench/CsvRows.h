#pragma once

// The comma-separated rows of the import benchmarks: rows of 12 columns (unique id, title, start,
// duration, parent, colour, tags, links, summary and three role columns over 200 entity names;
// every tenth row names an earlier row as its parent), and the mapping of every column.

#include <cstdint>
#include <cstdio>
#include <string>

namespace bench {

// A day of the 20th century as "1900-01-01".
inline std::string DayText(int64_t row)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(1900 + (row / 336) % 100),
                  static_cast<int>(1 + (row / 28) % 12), static_cast<int>(1 + row % 28));
    return text;
}

inline std::string ImportRows(int64_t rows)
{
    static const char* const kColors[] = {"Red", "Blue", "Green", "Teal"};
    std::string text = "ID,Title,Start,Duration,Parent,Color,Tags,Links,Summary,Participant,Observer,Location\r\n";
    for (int64_t i = 0; i < rows; ++i) {
        const std::string id = "u" + std::to_string(i);
        text += id + ",Event " + std::to_string(i) + "," + DayText(i) + "," + std::to_string(1 + i % 5) + " days,";
        // Every tenth row hangs below a row seven earlier, which is never a child itself.
        text += (i % 10 == 0 && i >= 7) ? "u" + std::to_string(i - 7) : "";
        text += std::string(",") + kColors[i % 4] + ",tag" + std::to_string(i % 20) + "|tag" +
                std::to_string((i + 3) % 20) + ",https://example.org/" + id + ",\"Summary of " + id + "\",P" +
                std::to_string(i % 100) + "|P" + std::to_string((i + 31) % 100) + ",O" + std::to_string(i % 50) + ",L" +
                std::to_string((i * 7) % 50) + "\r\n";
    }
    return text;
}

inline const char* const kImportMapping =
    R"([{"header":"ID","option":"Unique ID"},{"header":"Title","option":"Title"},)"
    R"({"header":"Start","option":"Start"},{"header":"Duration","option":"Duration"},)"
    R"({"header":"Parent","option":"Parent"},{"header":"Color","option":"Color"},)"
    R"({"header":"Tags","option":"Tags"},{"header":"Links","option":"Links"},)"
    R"({"header":"Summary","option":"Summary"},{"header":"Participant","option":"Participant"},)"
    R"({"header":"Observer","option":"Observer"},{"header":"Location","option":"Location"}])";

}  // namespace bench

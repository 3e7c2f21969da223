#pragma once
// Collects every debug trace line while alive.

#include <string>
#include <string_view>
#include <vector>

class TraceCapture {
public:
    TraceCapture();
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    std::vector<std::string> lines() const;
    // True when some line contains the text.
    bool contains(std::string_view text) const;
    // Number of lines that contain the text.
    int count(std::string_view text) const;
    void clear();
};

#pragma once

// The call record shared by the fake engine objects. Every fake writes one line per call, such
// as "Properties.SetInt(Codec::Video::kWidth, 1920)" or "Player.Seek(12, 1)", so that a test can
// check what the tool passed and in which order. Fakes of one timeline (or one factory) share
// one log, so the order across facets is visible. Any thread.

#include <QString>
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Kest/Runtime/KestKey.h"

class FakeKestCallLog {
  public:
    void add(std::string line) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(line));
    }
    std::vector<std::string> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        calls_.clear();
    }
    bool contains(const std::string& line) const {
        std::lock_guard lock(mutex_);
        return std::find(calls_.begin(), calls_.end(), line) != calls_.end();
    }
    // Number of lines that start with `prefix`.
    int count(const std::string& prefix) const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [&](const auto& c) {
            return c.compare(0, prefix.size(), prefix) == 0;
        }));
    }
    // The lines that start with `prefix`, in order.
    std::vector<std::string> matching(const std::string& prefix) const {
        std::lock_guard lock(mutex_);
        std::vector<std::string> out;
        for (const auto& c : calls_) {
            if (c.compare(0, prefix.size(), prefix) == 0)
                out.push_back(c);
        }
        return out;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

using FakeKestLogPtr = std::shared_ptr<FakeKestCallLog>;

// printf-style line.
inline std::string fakeKestFormat(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// A wide string as UTF-8 for a log line; "(null)" for null.
inline std::string fakeKestText(const wchar_t* text) {
    if (!text)
        return "(null)";
    return QString::fromWCharArray(text).toStdString();
}

// The key's name as written in KestKey.h ("Codec::Video::kWidth"), or its number in hex.
std::string fakeKestKeyName(KestPropertyKey key);

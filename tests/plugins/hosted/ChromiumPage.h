// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace quillane::test {

// A headless Chromium driven over its DevTools pipe (file descriptors 3 and 4), enough to load a
// page, watch for script errors, evaluate expressions and click with the mouse.
class ChromiumPage {
public:
    // Nothing when Chromium is not installed or does not start.
    static std::unique_ptr<ChromiumPage> launch(std::string *why = nullptr);
    ~ChromiumPage();

    bool navigate(const std::string &url, std::chrono::seconds timeout = std::chrono::seconds(30));
    std::optional<nlohmann::json> evaluate(const std::string &expression);
    bool click(double x, double y);
    std::optional<std::vector<std::uint8_t>> screenshot();
    // Uncaught exceptions and console errors seen so far.
    const std::vector<std::string> &scriptErrors() const { return errors_; }

private:
    ChromiumPage() = default;
    std::optional<nlohmann::json> call(const std::string &method, nlohmann::json params,
        bool inPage = true, std::chrono::seconds timeout = std::chrono::seconds(30));
    bool send(const nlohmann::json &message);
    std::optional<nlohmann::json> receive(std::chrono::milliseconds timeout);
    void noteEvent(const nlohmann::json &event);

    int pid_ = -1;
    int toBrowser_ = -1;
    int fromBrowser_ = -1;
    int nextID_ = 1;
    std::string session_;
    std::string buffer_;
    std::vector<std::string> errors_;
    std::vector<nlohmann::json> events_;
    std::filesystem::path profile_;
};

} // namespace quillane::test

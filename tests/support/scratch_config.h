// A scratch folder of the test's own for the settings file, named by
// XDG_CONFIG_HOME while the object lives: the game's writes never reach the
// machine's own settings. The folder and the variable are put back after.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include "settings/settings_text.h"

class ScratchConfig {
 public:
  ScratchConfig() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bramblebeat-config-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) {
      folder_ = pattern;
    }
    if (const char* saved = std::getenv("XDG_CONFIG_HOME")) {
      saved_ = saved;
    }
    setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
  }
  ~ScratchConfig() {
    saved_ ? setenv("XDG_CONFIG_HOME", saved_->c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  ScratchConfig(const ScratchConfig&) = delete;
  ScratchConfig& operator=(const ScratchConfig&) = delete;

  [[nodiscard]] const std::filesystem::path& folder() const { return folder_; }
  [[nodiscard]] std::filesystem::path settingsFile() const { return folder_ / "bramblebeat" / "settings.ini"; }
  // The settings file's text; empty when there is none.
  [[nodiscard]] std::string settingsText() const {
    std::ifstream in(settingsFile(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  std::filesystem::path folder_;
  std::optional<std::string> saved_;
};

// The same for the plays the results keep: XDG_DATA_HOME names a scratch
// folder of the object's own while it lives, so every test starts with no
// earlier play and none reaches the machine's own.
class ScratchData {
 public:
  ScratchData() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bramblebeat-data-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) {
      folder_ = pattern;
    }
    if (const char* saved = std::getenv("XDG_DATA_HOME")) {
      saved_ = saved;
    }
    setenv("XDG_DATA_HOME", folder_.c_str(), 1);
  }
  ~ScratchData() {
    saved_ ? setenv("XDG_DATA_HOME", saved_->c_str(), 1) : unsetenv("XDG_DATA_HOME");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  ScratchData(const ScratchData&) = delete;
  ScratchData& operator=(const ScratchData&) = delete;

  [[nodiscard]] std::filesystem::path playsFile() const { return folder_ / "bramblebeat" / "plays.tsv"; }

 private:
  std::filesystem::path folder_;
  std::optional<std::string> saved_;
};

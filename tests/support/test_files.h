// Whole files in and out, for pages, expected texts and images.
#pragma once

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

inline void WriteWholeFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A page of a folder of test cases: its file name without ".vyh", and its path.
struct NamedPage {
  std::string name;
  std::filesystem::path page;
};

// The pages (*.vyh) of a folder, by name.
inline std::vector<NamedPage> PagesIn(const std::filesystem::path& folder) {
  std::vector<NamedPage> pages;
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".vyh") pages.push_back({entry.path().stem().string(), entry.path()});
  }
  std::sort(pages.begin(), pages.end(), [](const NamedPage& a, const NamedPage& b) { return a.name < b.name; });
  return pages;
}

// A page's name as a test's name: letters and digits kept, anything else "_".
inline std::string CaseNameOf(const NamedPage& page) {
  std::string name = page.name;
  std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return name;
}

// A page's name in a failing test's report.
inline void PrintTo(const NamedPage& page, std::ostream* out) { *out << page.name; }

#pragma once
// A settings file in the profile (INI) format, read and written key by key like the profile
// functions: section and key names match without regard to letter case; a write changes one
// line (or adds the key or the section) and keeps every other line as it was.
#include <string>

class IniFile {
public:
    explicit IniFile(std::string path) : path_(std::move(path)) {}
    const std::string& FileName() const { return path_; }
    bool Exists() const;
    // The key's value (blanks around it trimmed), or defaultValue when the file, the section or
    // the key is missing. A key with an empty value gives the empty text.
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;
    // Sets one key, creating the file or the section when missing. Raises EWriteError
    // "Unable to write to <path>" when the file cannot be written.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);

private:
    std::string path_;
};
